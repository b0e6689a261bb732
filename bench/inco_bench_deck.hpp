// The start of an incompressible benchmark run: fresh run state, the screen
// and log in memory, the deck written in the working directory and read.
#pragma once
#include <fstream>

#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "tests/e2e/inco_decks.hpp"

namespace inco_bench {

inline void read_deck(const inco_decks::Deck& d) {
  using namespace tharsil;
  rt::units::reset();
  rt::units::open_memory(6);
  rt::units::open_memory(10);
  rt::units::open_memory(5, "1\n");
  rt::units::set_next_free(42);
  rt::reset_run_state();
  std::ofstream(d.name + ".thr") << d.text();
  READ_DECK();
}

}  // namespace inco_bench
