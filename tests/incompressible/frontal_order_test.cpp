// The element order of the elimination: a mesh given in a poor order is
// solved in a renumbered one with a narrower front and the answers of the
// deck's order to rounding; a good order, and the records streamed from
// their file, keep the deck's order; elements keep their numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/workspace.hpp"
#include "solver/frontal/frontal.hpp"
#include "tests/incompressible/frontal_harness.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

using namespace frontal_harness;

class FrontalOrder : public testing_support::RunFixture {
 public:
  bool said(const std::string& text) const { return screen().find(text) != std::string::npos; }
};

constexpr const char* kRenumbered = "ELEMENTS RENUMBERED, DECK ORDER MAXWAV=";

// The system of a case: a patch (in shuffled order when seed is not 0),
// lo..hi unknowns per node, every 17th unknown prescribed; with records
// (`laplace`, the coordinates kept, one unknown per node) or drawn matrices.
struct OrderCase {
  const char* what;
  Kind kind;
  int nx, ny, nz;
  unsigned seed;
  int32_t lo, hi;
  bool laplace;
  int32_t nstor;
};

System order_system(const OrderCase& c) {
  Mesh m = patch(c.kind, c.nx, c.ny, c.nz);
  if (c.seed != 0) m = shuffled(m, c.seed);
  if (!c.laplace) {
    const std::size_t d = static_cast<std::size_t>(m.idim);
    m.idim = 1;
    m.coords.resize(m.coords.size() / d);
  }
  std::vector<int32_t> dof(static_cast<std::size_t>(m.nodes()));
  for (std::size_t i = 0; i < dof.size(); ++i)
    dof[i] = c.lo + static_cast<int32_t>((i * 5 + 1) % static_cast<std::size_t>(c.hi - c.lo + 1));
  System s = with_dofs(m, dof);
  for (std::size_t q = 0; q < s.start.size(); ++q) {
    s.start[q] = 0.5 * double(q % 7) - 1.0;
    if (q % 17 == 5) s.fixed[q] = 1;
  }
  return s;
}

// A Laplace system with a source, or the drawn matrices.
void order_element(const ElementCall& c, bool laplace) {
  if (!laplace) return random_element(c);
  laplace_element(c);
  for (int32_t i = 1; i <= c.neq; ++i) c.elrhs[static_cast<std::size_t>(i - 1)] += EW.A1J(i);
}

struct Solved {
  std::vector<double> x;
  int32_t maxwav = 0;
  std::vector<int32_t> calls;  // elements in the order the routine saw them
  int32_t im = 0, npe = 0;     // the element values the solve leaves
  ElementOrderRef order;       // the system's
};

// The prepared system solved.
Solved solve(Prepared& p, const OrderCase& c) {
  Solved out;
  out.maxwav = FR.MAXWAV;
  out.order = p.front.order;
  const int32_t nem = C.NEM;
  FRONT_HEAT(p.system(), [&](const ElementCall& call) {
    // the routine is told the element's own number and nodes
    EXPECT_EQ(call.p, p.elem_table[static_cast<std::size_t>(2 * nem + call.e - 1)]);
    EXPECT_EQ(EW.IM, call.e);
    out.calls.push_back(call.e);
    order_element(call, c.laplace);
  });
  out.x = p.eq_sol;
  out.im = EW.IM;
  out.npe = C.NPE;
  return out;
}

Solved solve(const System& s, const OrderCase& c, bool renumber) {
  FRONT_RENUMBER = renumber;
  Prepared p;
  prepare(p, s, c.nstor);
  FRONT_RENUMBER = true;
  return solve(p, c);
}

class PoorOrder : public FrontalOrder, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PoorOrder, RenumberedToANarrowerFrontAndTheSameAnswers) {
  const OrderCase& c = GetParam();
  const System s = order_system(c);
  const Solved deck = solve(s, c, false);
  EXPECT_FALSE(said(kRenumbered));
  fresh();
  const Solved renum = solve(s, c, true);
  ASSERT_FALSE(deck.order) << c.what;
  ASSERT_TRUE(renum.order) << c.what;
  // a clearly narrower front, said beside the deck order's
  EXPECT_LE(5 * (renum.maxwav - 1), 4 * (deck.maxwav - 1)) << c.what;
  EXPECT_EQ(renum.order->deck_width + 1, deck.maxwav);
  const std::string line = rt::list_text({kRenumbered, deck.maxwav});
  EXPECT_TRUE(said(line)) << line << "\n" << screen();
  EXPECT_NE(log().find(line), std::string::npos);
  EXPECT_TRUE(said(rt::list_text({"MAXIMUM WAVE FRONT, MAXWAV=", renum.maxwav})));
  // every element once, in the renumbered order, leaving element NEM's
  // values as the deck's order does
  EXPECT_EQ(renum.calls, renum.order->elem);
  EXPECT_EQ(renum.im, deck.im) << c.what;
  EXPECT_EQ(renum.npe, deck.npe) << c.what;
  std::vector<int32_t> sorted = renum.calls;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t k = 0; k < sorted.size(); ++k) ASSERT_EQ(sorted[k], int32_t(k + 1));
  ASSERT_EQ(renum.x.size(), deck.x.size());
  const double scale = max_abs(deck.x);
  for (std::size_t q = 0; q < deck.x.size(); ++q)
    ASSERT_LE(std::abs(renum.x[q] - deck.x[q]), 1e-12 * scale) << c.what << " equation " << q + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, PoorOrder,
    ::testing::Values(
        // 32 x 8 squares numbered along the long side: a front of 33 where 9 would do
        OrderCase{"LongRectangleRecomputed", Kind::Quad4, 32, 8, 1, 0, 1, 1, true, 2},
        OrderCase{"LongRectangleInCore", Kind::Quad4, 32, 8, 1, 0, 1, 1, true, 0},
        OrderCase{"LongRectangleOfNineNodeSquares", Kind::Quad9, 24, 5, 1, 0, 1, 3, false, 2},
        OrderCase{"ShuffledSquaresTwoOrThree", Kind::Quad4, 12, 12, 1, 7, 2, 3, false, 2},
        OrderCase{"ShuffledTriangles", Kind::Tri6, 8, 6, 1, 3, 1, 1, true, 0},
        OrderCase{"ShuffledHexahedra", Kind::Hex8, 5, 4, 3, 9, 1, 1, true, 2},
        OrderCase{"ShuffledChain", Kind::Line2, 40, 1, 1, 4, 2, 2, false, 2}),
    [](const auto& info) { return std::string(info.param.what); });

// A pre-pass on the system of the last choice takes its order again (the
// explicit run prepares its solve each step); a system of the same size in
// another order, or the deck's order asked for, gets its own.
TEST_F(FrontalOrder, ChoiceKeptForTheSameSystemOnly) {
  const OrderCase shuffled{"Shuffled", Kind::Quad4, 12, 10, 1, 7, 1, 1, true, 2};
  const OrderCase rows{"RowByRow", Kind::Quad4, 12, 10, 1, 0, 1, 1, true, 2};
  const System a = order_system(shuffled), b = order_system(rows);
  const Solved first = solve(a, shuffled, true);
  ASSERT_FALSE(first.calls.empty());
  ASSERT_TRUE(first.order);
  const Solved again = solve(a, shuffled, true);
  EXPECT_EQ(again.order, first.order) << "the kept order, not a new choice";
  EXPECT_EQ(again.calls, first.calls);
  EXPECT_EQ(again.maxwav, first.maxwav);
  EXPECT_EQ(again.x, first.x);  // the same bits
  const Solved other = solve(b, rows, true);
  EXPECT_FALSE(other.order) << "the row-by-row square keeps its own order";
  std::vector<int32_t> deck(other.calls.size());
  for (std::size_t k = 0; k < deck.size(); ++k) deck[k] = int32_t(k + 1);
  EXPECT_EQ(other.calls, deck);
  EXPECT_EQ(solve(a, shuffled, false).calls, deck) << "the deck's order when asked for";
  EXPECT_EQ(solve(a, shuffled, true).calls, first.calls);
}

// Two systems of the same size prepared one after the other, then solved in the other order: each
// in its own order and with its own figures, to the bits of a solve alone.
TEST_F(FrontalOrder, EachSystemSolvedInItsOwnOrder) {
  const OrderCase shuffled{"Shuffled", Kind::Quad4, 12, 10, 1, 7, 1, 2, false, 2};
  const OrderCase rows{"RowByRow", Kind::Quad4, 12, 10, 1, 0, 1, 2, false, 2};
  const System a = order_system(shuffled), b = order_system(rows);
  const Solved a_alone = solve(a, shuffled, true), b_alone = solve(b, rows, true);
  ASSERT_TRUE(a_alone.order);
  ASSERT_FALSE(b_alone.order);
  const OrderCase* cases[] = {&shuffled, &rows};
  const System* systems[] = {&a, &b};
  const Solved* alone[] = {&a_alone, &b_alone};
  for (const int first : {0, 1}) {
    fresh();
    const int order[] = {first, 1 - first};
    Prepared p[2];
    int32_t widest[2] = {};
    for (const int k : order) {
      // the second system's arrays after the first's, doubles on odd words
      if (k != first) p[k].lofrnt = static_cast<int32_t>(FR.MEMUSE + 1 + FR.MEMUSE % 2);
      prepare(p[k], *systems[k], cases[k]->nstor);
      widest[k] = FR.MAXWAV;
    }
    ASSERT_NE(widest[0], widest[1]);
    for (const int k : {order[1], order[0]}) {
      const Solved now = solve(p[k], *cases[k]);
      EXPECT_EQ(FR.MAXWAV, widest[k]);
      const std::string what = std::string(cases[k]->what) + (k == first ? " prepared first" : "");
      EXPECT_EQ(bool(now.order), bool(alone[k]->order)) << what;
      EXPECT_EQ(now.calls, alone[k]->calls) << what;
      EXPECT_EQ(now.x, alone[k]->x) << what;
    }
  }
}

// Orders that are already good keep the deck's: the pre-pass's figures are
// those of the deck's order and no line is added.
TEST_F(FrontalOrder, GoodOrdersAreKept) {
  const OrderCase cases[] = {
      {"SquareRowByRow", Kind::Quad4, 20, 20, 1, 0, 1, 1, false, 2},
      {"RectangleAcrossItsShortSide", Kind::Quad4, 8, 32, 1, 0, 1, 2, false, 2},
      {"Triangles", Kind::Tri3, 10, 10, 1, 0, 1, 1, false, 2},
      {"NineNodeSquares", Kind::Quad9, 6, 6, 1, 0, 1, 3, false, 2},
      {"Cube", Kind::Hex8, 4, 4, 4, 0, 1, 1, false, 2},
      {"Chain", Kind::Line2, 30, 1, 1, 0, 3, 3, false, 2},
  };
  for (const OrderCase& c : cases) {
    fresh();
    const System s = order_system(c);
    FRONT_RENUMBER = false;
    Prepared p;
    prepare(p, s);
    FRONT_RENUMBER = true;
    const FrontFigures deck = FR;
    fresh();
    prepare(p, s);
    EXPECT_FALSE(p.front.order) << c.what;
    EXPECT_FALSE(said(kRenumbered)) << c.what;
    EXPECT_EQ(FR.MAXWAV, deck.MAXWAV) << c.what;
    EXPECT_EQ(FR.KEL, deck.KEL) << c.what;
  }
}

// The records streamed from their file come in the deck's order only: a
// poor order stays, and the linear field is still reproduced.
TEST_F(FrontalOrder, StreamedRecordsKeepTheDeckOrder) {
  Mesh m = patch(Kind::Quad4, 24, 6);
  System s = with_dofs(m, std::vector<int32_t>(static_cast<std::size_t>(m.nodes()), 1));
  auto exact = [&](int32_t i) {
    return 1 + 2 * m.coords[static_cast<std::size_t>(2 * i)] -
           3 * m.coords[static_cast<std::size_t>(2 * i + 1)];
  };
  for (int32_t i = 0; i < m.nodes(); ++i) {
    const double x = m.coords[static_cast<std::size_t>(2 * i)],
                 y = m.coords[static_cast<std::size_t>(2 * i + 1)];
    const bool edge = x < 1e-12 || x > 1 - 1e-12 || y < 1e-12 || y > 1 - 1e-12;
    s.start[static_cast<std::size_t>(i)] = edge ? exact(i) : 0.0;
    s.fixed[static_cast<std::size_t>(i)] = edge ? 1 : 0;
  }
  Prepared p;
  prepare(p, s, 1);
  EXPECT_FALSE(p.front.order);
  EXPECT_FALSE(said(kRenumbered));
  EXPECT_EQ(FR.MAXWAV, 27);
  FRONT_HEAT(p.system(), laplace_element);
  for (int32_t i = 0; i < m.nodes(); ++i)
    ASSERT_NEAR(p.eq_sol[static_cast<std::size_t>(i)], exact(i), 1e-11) << "node " << i + 1;
  // the same mesh with its records in core is renumbered
  fresh();
  prepare(p, s, 0);
  EXPECT_TRUE(p.front.order);
}

// The renumbered store spills to its file in the layout of every record:
// the answers are the same bits as with the store in core.
TEST_F(FrontalOrder, RenumberedStoreSpillsToTheSameAnswers) {
  const OrderCase c{"Spilled", Kind::Quad4, 48, 12, 1, 0, 1, 1, true, 2};
  const System s = order_system(c);
  set_card(12, "frt.case");
  Prepared core, spill;
  for (Prepared* p : {&core, &spill}) {
    // the second time a budget that holds the front arrays and a quarter of the store
    if (p == &spill) C.MAXWORDS = static_cast<int32_t>(FR.LFRNT[5] + FR.KEL);
    FRONT_FILE_OPEN();
    prepare(*p, s, 2);
    ASSERT_TRUE(p->front.order);
    ASSERT_EQ(FR.IFDISK, p == &spill ? 1 : 0);
    FRONT_HEAT(p->system(), [](const ElementCall& e) { order_element(e, true); });
  }
  EXPECT_TRUE(said("DATA BEING STORED IN DISK"));
  for (std::size_t q = 0; q < core.eq_sol.size(); ++q)
    ASSERT_EQ(spill.eq_sol[q], core.eq_sol[q]) << "equation " << q + 1;
  FRONT_FILE_CLOSE();
}

// Messages name the deck's elements, whatever the order of the elimination.
TEST_F(FrontalOrder, MessagesNameTheDecksElement) {
  const OrderCase c{"Shuffled", Kind::Quad4, 10, 10, 1, 5, 1, 1, false, 2};
  const System s = order_system(c);
  Prepared p;
  prepare(p, s);
  ASSERT_TRUE(p.front.order);
  ASSERT_NE(p.front.order->elem[2], 3);
  auto routine = [](const ElementCall& call) {
    random_element(call);
    if (call.e == 3) call.elmat[1] = std::nan("");
  };
  EXPECT_THROW(FRONT_HEAT(p.system(), routine), rt::Stop);
  EXPECT_TRUE(said("element routine of element 3 gives a coefficient that is not a number"));
}

}  // namespace
}  // namespace tharsil
