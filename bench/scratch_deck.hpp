// A deck read in a scratch directory of its own, with the screen, log and
// keyboard in memory and all run state fresh; the directory goes when the
// object does.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/driver/deck.hpp"

namespace bench_deck {

class ScratchDeck {
 public:
  ScratchDeck(const std::string& name, const std::string& text)
      : home_(std::filesystem::current_path()) {
    char tmpl[] = "/tmp/tharsil-bench-XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : ".";
    std::filesystem::current_path(dir_);
    rt::units::reset();
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    rt::units::open_memory(5, "1\n");
    rt::units::set_next_free(42);
    rt::reset_run_state();
    std::ofstream(name + ".thr") << text;
    tharsil::READ_DECK();
  }
  ~ScratchDeck() {
    rt::units::reset();
    std::error_code ec;
    std::filesystem::current_path(home_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchDeck(const ScratchDeck&) = delete;
  ScratchDeck& operator=(const ScratchDeck&) = delete;

 private:
  std::filesystem::path home_;
  std::string dir_;
};

}  // namespace bench_deck
