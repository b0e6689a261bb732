// The replay harness: a real deck read through READ_DECK, the arrays of the
// mesh read-back laid out in WORK from the deck's counts, and the set-up
// order of a family run on them (card replay, node renumbering, boundary
// conditions).  Families do this through their pointer tables; until they
// exist the tests use this tiny layout.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "tests/support/fixture.hpp"

namespace mesh_test {

// WORK slices of one set-up, sized from the deck's counts.
struct SetupLayout {
  tharsil::ReplayArrays arrays;
  std::span<int32_t> bc_fixed;  // paired with arrays.node_state
  std::span<int32_t> ibn, ifr;  // 2·INODE each
  std::span<double> normals;    // 2·IDIM·INODE
};

// Clears WORK and lays out the arrays one after the other.
SetupLayout lay_out_work();

// The set-up order on the deck just read: replay of the card list,
// RENUM_ELEM (when the list still holds input numbers) and BCDSBAK.
tharsil::MeshReadState run_setup(SetupLayout& w);

// Fixture: writes the deck as "case.thr" in the test's directory, answers
// the deck choice with "1" and reads it with READ_DECK.
class DeckFixture : public testing_support::RunFixture {
 protected:
  void read_deck(const std::string& text);
};

}  // namespace mesh_test
