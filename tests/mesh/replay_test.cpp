// The card-list replay: blocks no reader takes are passed over, a family's
// reader gets its cards with their sizes, a reader running into the next
// block stops the run; and a real deck read through READ_DECK and replayed
// in WORK gives its element table, coordinates, initial values and
// boundary-condition flags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/driver/deck.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "tests/mesh/replay_harness.hpp"

namespace {

using namespace tharsil;
using mesh_test::DeckFixture;

template <class T>
std::vector<T> first(std::span<T> s, std::size_t n) {
  return std::vector<T>(s.begin(), s.begin() + static_cast<long>(n));
}

// ------------------------------------------------------------ the replay

class Replay : public DeckFixture {
 protected:
  // Nodes, a surface no reader takes, elements, initial values and a
  // periodic pair, in this order.
  void read_mixed_deck(const char* anal) {
    read_deck(std::string("*exec\nanal = ") + anal +
              "\nfile = mix\n"
              "*node\n5 0.0 0.0\n6 1.0 0.0\n7 0.0 1.0\n8 1.0 1.0\n"
              "*surf\n1 2 5 6 7\n2 1 6 8\n"
              "*elem\n1\n5 6 7\n2\n6 8 7\n"
              "*init\n5 8 1 300.0\n"
              "*pbcd\n5 6\n"
              "*endd\n");
  }
};

TEST_F(Replay, BlocksNoReaderTakesArePassedOver) {
  for (const char* anal :
       {"heat", "scal"}) {  // the heat run reads its initial values, the other passes them over
    read_mixed_deck(anal);
    ASSERT_EQ(C.NCARD, 55) << anal;
    EXPECT_EQ(card(52).substr(0, 32), "SURF               2           2") << anal;
    auto w = mesh_test::lay_out_work();
    const MeshReadState st = mesh_test::run_setup(w);
    EXPECT_TRUE(st.internal_nodes) << anal;
    EXPECT_EQ(first(w.arrays.node_list, 6), (std::vector<int32_t>{1, 2, 3, 2, 4, 3})) << anal;
    EXPECT_EQ(first(w.arrays.peri_pairs, 2), (std::vector<int32_t>{1, 2})) << anal;
    if (C.ITYPE == Problem::heat) {
      EXPECT_EQ(first(w.arrays.node_state, 4), std::vector<double>(4, 300.0 / C.Redn)) << anal;
    }
    EXPECT_FALSE(exists("mix.tmp")) << "the section file is deleted after the replay";
    TearDown();
    SetUp();
  }
}

TEST_F(Replay, FamilyReaderGetsItsCardsWithTheirSizes) {
  read_mixed_deck("heat");
  auto w = mesh_test::lay_out_work();
  std::vector<std::string> seen;
  std::vector<int32_t> surface;
  replay_cards(w.arrays, [&](const CardBlock& b, MeshReadState& st) {
    seen.push_back(b.name + " " + std::to_string(b.records) + " " + std::to_string(b.lines));
    if (b.name == "SURF") {
      for (int64_t r = 0; r < b.records; ++r) {
        int32_t i1 = 0, i2 = 0, n = 0, a = 0, c = 0, d = 0;
        rt::read(U.ISECT, records::surf_format(), {i1, i2, n, a, c, d});
        surface.insert(surface.end(), {i1, n, a});
      }
      return true;
    }
    if (b.name == "XINI") {
      EXPECT_TRUE(st.internal_nodes);  // the mesh is in place before the initial values
      return true;                     // read by the family: its block is passed over
    }
    return false;
  });
  EXPECT_EQ(seen,
            (std::vector<std::string>{"NODE 4 4", "SURF 2 2", "ELEM 2 4", "XINI 1 1", "PBCD 1 1"}));
  EXPECT_EQ(surface, (std::vector<int32_t>{1, 3, 5, 2, 2, 6}));
  EXPECT_EQ(first(w.arrays.peri_pairs, 2), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(first(w.arrays.node_state, 4), std::vector<double>(4, 0.0))
      << "the family took the initial values";
}

TEST_F(Replay, ReaderRunningIntoTheNextBlockStops) {
  read_mixed_deck("heat");
  auto w = mesh_test::lay_out_work();
  try {
    replay_cards(w.arrays, [](const CardBlock& b, MeshReadState&) {
      if (b.name != "SURF") return false;
      std::string line;
      for (int k = 0; k < 3; ++k) rt::units::read_line(U.ISECT, line);
      return true;
    });
    ADD_FAILURE() << "the replay did not stop";
  } catch (const rt::Stop&) {
    EXPECT_NE(
        screen().find(
            " The reader of card 52 (SURF) read 3 lines of the section file; its block has 2."),
        std::string::npos)
        << screen();
  }
}

TEST_F(Replay, CardsWithoutSizesReadTheSectionCounts) {
  rt::units::open(U.ISECT, "run.tmp");
  C.IDIM = 2;
  C.SCALAR = C.Refl = 1.0;
  append_card("NODE");  // a writer that keeps no size in its card
  for (int n = 1; n <= 3; ++n) rt::write(U.ISECT, records::node_format(), {n, 2, double(n), 0.5});
  append_card("ELEM");
  rt::write(U.ISECT, records::elem_format(), {4, 3, 3, 1, 2, 1, 0, 0});
  C.INODE = C.NOMAX = 3;
  C.NEM = 1;
  C.NEMAX = 4;
  C.NCONN = 3;
  auto w = mesh_test::lay_out_work();
  replay_cards(w.arrays);
  EXPECT_EQ(first(w.arrays.node_list, 3), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(w.arrays.elem_map[3], 1);
  EXPECT_EQ(first(w.arrays.node_coord, 6), (std::vector<double>{1.0, 0.5, 2.0, 0.5, 3.0, 0.5}));
  EXPECT_FALSE(exists("run.tmp"));
}

TEST_F(Replay, EmptyCardListReadsNothing) {
  rt::units::open(U.ISECT, "run.tmp");
  const MeshReadState st = replay_cards(ReplayArrays{});
  EXPECT_FALSE(st.internal_nodes);
  EXPECT_EQ(st.elems + st.nodes, 0);
  EXPECT_FALSE(rt::units::is_open(U.ISECT));
  EXPECT_FALSE(exists("run.tmp"));
}

// ------------------------------------------------------------ a real deck

// A compressible planar deck: unsorted, gapped node numbers with one node no
// element uses, coordinates scaled by 2 / 4, initial values over 1..NOMAX
// and boundary conditions by node number.
const char* kChannelDeck =
    "*titl\n"
    "Replay of a small channel\n"
    "*exec\n"
    "anal = comp\n"
    "file = case\n"
    "*prop\n"
    "scalar = 2.0\n"
    "*flcn\n"
    "refl = 4.0\n"
    "redn = 1.2\n"
    "repr = 1.0e5\n"
    "*node\n"
    "30 0.0 0.0\n10 4.0 0.0\n20 4.0 4.0\n50 0.0 4.0\n40 8.0 0.0\n60 9.0 9.0\n"
    "*elem\n"
    "1\n30 10 20 50\n"
    "2\n10 40 20\n"
    "*face\n"
    "1 2 1 1 1\n"
    "*init\n"
    "1 60 1 1.2 100.0 0.0 0.0 1.0e5\n"
    "*bcds\n"
    "30 0.0 vy\n"
    "10 20 10 50.0 ux\n"
    "40 1.0 cnyf\n"
    "*endd\n";

TEST_F(DeckFixture, ChannelDeckReadAndReplayed) {
  read_deck(kChannelDeck);
  ASSERT_EQ(C.ITYPE, Problem::compressible);
  ASSERT_EQ(C.KMIDEF, 4);
  ASSERT_EQ(C.SCALAR, 2.0);
  ASSERT_EQ(C.Refl, 4.0);
  auto w = mesh_test::lay_out_work();
  mesh_test::run_setup(w);
  const auto& r = w.arrays;

  // element table: NPE, start pointers; internal nodes in record order
  EXPECT_EQ(C.NEM, 2);
  EXPECT_EQ(r.elem_table[0], 4);
  EXPECT_EQ(r.elem_table[1], 3);
  EXPECT_EQ(r.elem_table[4], 0);
  EXPECT_EQ(r.elem_table[5], 4);
  EXPECT_EQ(first(r.node_list, 7), (std::vector<int32_t>{1, 2, 3, 4, 2, 5, 3}));
  EXPECT_EQ(C.INODE, 5);
  EXPECT_EQ(first(r.node_number, 5), (std::vector<int32_t>{30, 10, 20, 50, 40}));
  std::vector<int32_t> map(60, 0);
  for (int i = 0; i < 5; ++i)
    map[static_cast<std::size_t>(r.node_number[static_cast<std::size_t>(i)] - 1)] = i + 1;
  EXPECT_EQ(first(r.node_map, 60), map) << "node 60, used by no element, leads nowhere";
  // coordinates x SCALAR / Refl
  EXPECT_EQ(first(r.node_coord, 10),
            (std::vector<double>{0.0, 0.0, 2.0, 0.0, 2.0, 2.0, 0.0, 2.0, 4.0, 0.0}));
  EXPECT_EQ(C.XMAX, 4.5);
  // faces
  EXPECT_EQ(first(r.faces.elem, 2), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(first(r.faces.side, 2), (std::vector<int32_t>{1, 1}));

  // initial values: conservative, normalised by the reference values
  const double rho = 1.2 / C.Redn, u = 100.0 * (1.0 / C.Refu), p = 1.0e5 / (C.GAM * C.Repr);
  const double e = rho * 0.5 * (u * u) + p / (C.GAM - 1.0);
  const std::size_t inode = 5;
  std::vector<double> rows;
  for (std::size_t i = 0; i < inode; ++i) rows.insert(rows.end(), {rho, rho * u, 0.0, e});
  // boundary conditions: v of node 30 (1), rho u of nodes 10 and 20 (2, 3)
  rows[2] = 0.0;
  rows[4 + 1] = rows[8 + 1] = 50.0 / (C.Redn * C.Refu);
  std::vector<int32_t> flags(4 * inode, 0);
  flags[2] = flags[4 + 1] = flags[8 + 1] = 1;
  const auto state = first(r.node_state, 4 * inode);
  for (std::size_t k = 0; k < rows.size(); ++k)
    EXPECT_DOUBLE_EQ(state[k], rows[k]) << "word " << k + 1;
  EXPECT_EQ(first(w.bc_fixed, 4 * inode), flags);
  // the far-field normal of node 40 (internal 5)
  EXPECT_EQ(w.ifr[inode + 4], 1);
  EXPECT_EQ(w.normals[2 * 4 + 1], 1.0);
  EXPECT_FALSE(exists("case.tmp"));
  EXPECT_FALSE(exists("bcds.tmp"));
}

}  // namespace
