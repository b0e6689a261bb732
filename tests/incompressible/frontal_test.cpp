// The frontal solver against a dense LU, exact Laplace solutions, the spill
// identity and its refusals.
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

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

class FrontalTest : public testing_support::RunFixture {
 public:
  int count_lines(const std::string& text) const {
    int n = 0;
    for (const auto& l : screen_lines())
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  bool screen_has(const std::string& text) const { return count_lines(text) > 0; }
  // The same with every run of blanks taken as one (free-format lines).
  bool screen_words(const std::string& text) const {
    const std::string want = squeeze(text);
    for (const auto& l : screen_lines())
      if (squeeze(l).find(want) != std::string::npos) return true;
    return false;
  }
  static std::string squeeze(const std::string& s) {
    std::string o;
    for (char ch : s)
      if (ch != ' ' || o.empty() || o.back() != ' ') o += ch;
    return o;
  }
};

// The call ends the run with the failure status.
template <class F>
void expect_failure(F&& f) {
  try {
    f();
    ADD_FAILURE() << "no stop";
  } catch (const rt::Stop& st) {
    EXPECT_EQ(st.status, 1);
  }
}

std::vector<int32_t> dof_pattern(int32_t nodes, int32_t lo, int32_t hi) {
  std::vector<int32_t> d(static_cast<std::size_t>(nodes));
  for (int32_t i = 0; i < nodes; ++i)
    d[static_cast<std::size_t>(i)] = lo + (i * 7 + 3) % (hi - lo + 1);
  return d;
}

// A patch whose elements go through the solver without records (the
// matrices are drawn), in shuffled order when `seed` is not 0.
Mesh drawn_patch(Kind kind, int nx, int ny, int nz, unsigned seed) {
  Mesh m = patch(kind, nx, ny, nz);
  if (seed != 0) m = shuffled(m, seed);
  m.idim = 1;
  m.coords.resize(m.coords.size() / static_cast<std::size_t>(kind == Kind::Line2  ? 1
                                                             : kind >= Kind::Hex8 ? 3
                                                                                  : 2));
  return m;
}

// ------------------------------------------------- against the dense LU ---

struct LuCase {
  const char* what;
  Kind kind;
  int nx, ny, nz;
  int32_t lo, hi;  // unknowns per node drawn from lo..hi
  bool prescribe;  // every fifth unknown prescribed
  bool shuffle;    // elements in shuffled order
  int zero_node;   // a node given no unknowns (0: none)
};

class FrontalLu : public FrontalTest, public ::testing::WithParamInterface<LuCase> {};

TEST_P(FrontalLu, MatchesDenseSolve) {
  const LuCase& c = GetParam();
  const Mesh m = drawn_patch(c.kind, c.nx, c.ny, c.nz, c.shuffle ? 11 : 0);
  std::vector<int32_t> dof = dof_pattern(m.nodes(), c.lo, c.hi);
  if (c.zero_node > 0) dof[static_cast<std::size_t>(c.zero_node - 1)] = 0;
  System s = with_dofs(m, dof);
  for (std::size_t q = 0; q < s.start.size(); ++q) {
    s.start[q] = 0.25 * double(q % 9) - 1.0;
    if (c.prescribe && q % 5 == 2) s.fixed[q] = 1;
  }
  Prepared p;
  prepare(p, s);
  FRONT_HEAT(p.system(), random_element);
  const std::vector<double> ref = dense_solution(s, random_element);
  ASSERT_EQ(ref.size(), p.eq_sol.size());
  double err = 0;
  for (std::size_t q = 0; q < ref.size(); ++q) err = std::max(err, std::abs(p.eq_sol[q] - ref[q]));
  EXPECT_LT(err / max_abs(ref), 1e-12) << c.what;
  EXPECT_TRUE(screen_words("KFRONT= 0")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Patches, FrontalLu,
    ::testing::Values(LuCase{"Chain1", Kind::Line2, 9, 1, 1, 1, 1, false, false, 0},
                      LuCase{"Chain5Prescribed", Kind::Line2, 7, 1, 1, 5, 5, true, false, 0},
                      LuCase{"Tri3", Kind::Tri3, 3, 3, 1, 1, 3, false, false, 0},
                      LuCase{"Quad4Shuffled", Kind::Quad4, 4, 3, 1, 1, 4, true, true, 0},
                      LuCase{"Tri6", Kind::Tri6, 2, 2, 1, 2, 3, true, false, 0},
                      LuCase{"Quad8NodeInNoElement", Kind::Quad8, 2, 2, 1, 1, 3, false, true, 0},
                      LuCase{"Quad9ZeroUnknownNode", Kind::Quad9, 2, 2, 1, 1, 5, true, false, 7},
                      LuCase{"Hex8", Kind::Hex8, 2, 2, 2, 1, 3, true, true, 0},
                      LuCase{"Hex20", Kind::Hex20, 2, 1, 1, 1, 2, true, false, 0},
                      LuCase{"Hex27Mixed89", Kind::Hex27, 1, 1, 1, 3, 3, false, false, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// A 27-node hexahedron with four unknowns at its corners and three elsewhere:
// 89 equations in one element.
TEST_F(FrontalTest, MixedHexahedronOf89Equations) {
  Mesh m = patch(Kind::Hex27, 1, 1, 1);
  m.idim = 1;
  m.coords.resize(27);
  std::vector<int32_t> dof(27, 3);
  for (int32_t corner : {1, 3, 7, 9, 19, 21, 25, 27}) dof[static_cast<std::size_t>(corner - 1)] = 4;
  System s = with_dofs(m, dof);
  Prepared p;
  prepare(p, s);
  EXPECT_EQ(FR.MAXNEQ, 89);
  FRONT_HEAT(p.system(), random_element);
  const std::vector<double> ref = dense_solution(s, random_element);
  for (std::size_t q = 0; q < ref.size(); ++q)
    EXPECT_NEAR(p.eq_sol[q], ref[q], 1e-12 * max_abs(ref));
}

// ------------------------------------------ the same bits as before ---

// FNV-1a over the bytes of n doubles.
uint64_t fingerprint(const double* v, std::size_t n) {
  uint64_t h = 1469598103934665603ULL;
  const auto* b = reinterpret_cast<const unsigned char*>(v);
  for (std::size_t i = 0; i < n * sizeof(double); ++i) h = (h ^ b[i]) * 1099511628211ULL;
  return h;
}

// The answers and the in-core equation records of systems whose fronts are
// wide enough for every path of the elimination (rows left untouched for
// many pivots, positions freed and taken again, elements of many pivots),
// fingerprinted bit for bit as the one-pivot-at-a-time elimination gave
// them: how the updates are grouped may not change a bit of either, nor
// how many threads share the rows of a wide front (each case is solved on
// 1, 3 and 8 threads, and the "Team" case once more from inside a parallel
// region, whose team is then one thread; the front of "Quad4Wide" passes
// the 1024 unknowns from which the ring is deeper, that of the "Team" case
// the 512 from which the rows are shared out).  The elimination runs in the
// deck's order (the shuffled ones would be renumbered), whose fronts these
// are.
struct BitsCase {
  const char* what;
  Kind kind;
  int nx, ny, nz;
  int32_t lo, hi;  // unknowns per node drawn from lo..hi
  bool shuffle;
  uint64_t solution, records;
};

class FrontalBits : public FrontalTest, public ::testing::WithParamInterface<BitsCase> {};

TEST_P(FrontalBits, SameAnswersAndRecords) {
  const BitsCase& c = GetParam();
  const Mesh m = drawn_patch(c.kind, c.nx, c.ny, c.nz, c.shuffle ? 5 : 0);
  System s = with_dofs(m, dof_pattern(m.nodes(), c.lo, c.hi));
  for (std::size_t q = 0; q < s.start.size(); ++q) {
    s.start[q] = 0.5 * double(q % 5) - 1.0;
    if (q % 11 == 4) s.fixed[q] = 1;
  }
  const bool team = std::string(c.what).find("Team") != std::string::npos;
  // 0: on 8 threads asked for, but from inside a region of two
  for (int threads : {1, 3, 8, 0}) {
    if (threads == 0 && !team) continue;
#ifdef _OPENMP
    omp_set_num_threads(threads == 0 ? 8 : threads);
#endif
    Prepared p;
    FRONT_RENUMBER = false;
    prepare(p, s);
    FRONT_RENUMBER = true;
    ASSERT_EQ(FR.IFDISK, 0);
    if (std::string(c.what).find("Wide") != std::string::npos) {
      ASSERT_GT(FR.MAXWAV, 1024);  // the deeper ring
    }
    if (team) {
      ASSERT_GT(FR.MAXWAV, 512);  // rows shared out to the team
    }
    if (threads == 0) {
#ifdef _OPENMP
      omp_set_max_active_levels(1);
#pragma omp parallel num_threads(2)
#pragma omp master  // the deck's control block is the calling thread's
#endif
      FRONT_HEAT(p.system(), random_element);
    } else {
      FRONT_HEAT(p.system(), random_element);
    }
#ifdef _OPENMP
    omp_set_num_threads(1);
#endif
    const uint64_t sol = fingerprint(p.eq_sol.data(), p.eq_sol.size());
    const uint64_t rec = fingerprint(p.front.eq_store.data(), static_cast<std::size_t>(FR.KEL));
    EXPECT_EQ(sol, c.solution) << c.what << " on " << threads << " threads" << std::hex << " 0x"
                               << sol;
    EXPECT_EQ(rec, c.records) << c.what << " on " << threads << " threads" << std::hex << " 0x"
                              << rec;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fronts, FrontalBits,
    ::testing::Values(BitsCase{"Quad4", Kind::Quad4, 40, 30, 1, 1, 1, false, 0xfe6ddccc5f215f01ULL,
                               0xaf93d9c53a81b3aeULL},
                      BitsCase{"Quad4ShuffledTwoOrThree", Kind::Quad4, 12, 10, 1, 2, 3, true,
                               0x0f2278abab073a31ULL, 0x58cc59309d3ea361ULL},
                      BitsCase{"Quad9OneToThree", Kind::Quad9, 8, 7, 1, 1, 3, false,
                               0x8435beab3a8441b9ULL, 0x1935e18bf3c01dd8ULL},
                      BitsCase{"Tri6Shuffled", Kind::Tri6, 6, 6, 1, 1, 2, true,
                               0x555808aa7574d59eULL, 0x44dd29a5bac94086ULL},
                      BitsCase{"Hex8", Kind::Hex8, 6, 5, 4, 1, 2, false, 0x91b6846c29862798ULL,
                               0xd5d8d0f8534232ceULL},
                      BitsCase{"Hex27Shuffled", Kind::Hex27, 2, 2, 2, 2, 3, true,
                               0x3743686135e6e831ULL, 0xb48c2b7bcb7b1b79ULL},
                      BitsCase{"Quad4Wide", Kind::Quad4, 1150, 2, 1, 1, 1, false,
                               0x9559bf4e6359e7a6ULL, 0xaff3ae70380caa21ULL},
                      BitsCase{"Quad4LongOneToThree", Kind::Quad4, 80, 4, 1, 1, 3, false,
                               0x2da3b9353f580911ULL, 0xf88e0064903c8583ULL},
                      BitsCase{"Quad4TeamShuffledTwoOrThree", Kind::Quad4, 300, 3, 1, 2, 3, true,
                               0x2ae51147a7d58a75ULL, 0xfe3fc046f7da1aceULL}),
    [](const auto& info) { return std::string(info.param.what); });

// ------------------------------------------------------ pre-pass figures ---

// 4 x 4 quadrilaterals numbered row by row, 25 nodes, one unknown each.
// Along the first row of elements the front holds 4, 5, 6, 7 equations when
// nodes 1, 2, 3 and then 4 and 5 leave: 11 + 13 + 15 + 2 x 17 = 73 doubles.
// The two middle rows each eliminate at widths 7, 7, 7, 7 + 7: 85 doubles.
// The last row leaves two nodes per element at widths 7, 6, 5 and all four
// at 4: 34 + 30 + 26 + 44 = 134.  KEL = 73 + 2 x 85 + 134 = 377, the widest
// front 7 (MAXWAV 8), 25 stored equations (KELIMI 27).
TEST_F(FrontalTest, PrePassFiguresOfAQuadPatch) {
  System s = with_dofs(patch(Kind::Quad4, 4, 4), std::vector<int32_t>(25, 1));
  Prepared p;
  prepare(p, s);
  EXPECT_EQ(FR.KEL, 377);
  EXPECT_EQ(FR.MAXWAV, 8);
  EXPECT_EQ(FR.KELIMI, 27);
  EXPECT_EQ(FR.WIDEST_STORED, 7);
  EXPECT_TRUE(screen_words("NUMBER OF INFORMATION STORE, KEL= 377"));
  EXPECT_TRUE(screen_words("WAVE FRONT LEFT IN CORE NFRONT = 0"));
  EXPECT_TRUE(screen_words("MAXIMUM WAVE FRONT, MAXWAV= 8"));
  EXPECT_TRUE(screen_words("NUMBER OF EQUATIONS STORE, KELIMI= 27"));
  // progress after elements 5, 8 and 10 (NEM/3, NEM/2, 2 NEM/3)
  EXPECT_EQ(count_lines("IM="), 3);

  // prescribed unknowns are eliminated but never stored: the boundary
  // nodes of the patch (16 of 25) leave 9 stored equations
  for (int32_t i = 0; i < 25; ++i) {
    const int x = i % 5, y = i / 5;
    if (x == 0 || x == 4 || y == 0 || y == 4) s.fixed[static_cast<std::size_t>(i)] = 1;
  }
  fresh();
  prepare(p, s);
  EXPECT_EQ(FR.KELIMI, 11);
}

// ------------------------------------------------ exact linear solutions ---

struct ExactCase {
  const char* what;
  Kind kind;
  int n;
  int32_t nstor;
};

class FrontalExact : public FrontalTest, public ::testing::WithParamInterface<ExactCase> {};

// Laplace with Dirichlet data u = 1 + 2x - 3y (+ 4z): the linear field is in
// every element's space, so the discrete solution is exact at every node.
TEST_P(FrontalExact, LinearFieldReproduced) {
  const ExactCase& c = GetParam();
  Mesh m = patch(c.kind, c.n, c.n, c.n);
  distort(m, c.n, 0.25, 5);
  System s = with_dofs(m, std::vector<int32_t>(static_cast<std::size_t>(m.nodes()), 1));
  const int d = m.idim;
  auto exact = [&](int32_t i) {
    const double* x = &m.coords[static_cast<std::size_t>(i * d)];
    return 1 + 2 * x[0] - 3 * x[1] + (d == 3 ? 4 * x[2] : 0.0);
  };
  for (int32_t i = 0; i < m.nodes(); ++i) {
    bool edge = false;
    for (int k = 0; k < d; ++k) {
      const double x = m.coords[static_cast<std::size_t>(i * d + k)];
      edge = edge || x < 1e-12 || x > 1 - 1e-12;
    }
    s.start[static_cast<std::size_t>(i)] = edge ? exact(i) : 0.0;
    s.fixed[static_cast<std::size_t>(i)] = edge ? 1 : 0;
  }
  Prepared p;
  prepare(p, s, c.nstor);
  FRONT_HEAT(p.system(), laplace_element);
  for (int32_t i = 0; i < m.nodes(); ++i)
    ASSERT_NEAR(p.eq_sol[static_cast<std::size_t>(i)], exact(i), 1e-11)
        << c.what << " node " << i + 1;
  EXPECT_GT(C.RESMAX, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Meshes, FrontalExact,
                         ::testing::Values(ExactCase{"Quad4InMemory", Kind::Quad4, 9, 0},
                                           ExactCase{"Quad4Streamed", Kind::Quad4, 9, 1},
                                           ExactCase{"Quad4Recomputed", Kind::Quad4, 9, 2},
                                           ExactCase{"Hex8InMemory", Kind::Hex8, 4, 0},
                                           ExactCase{"Hex8Recomputed", Kind::Hex8, 4, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

// A second solve from the answer changes nothing: RESMAX is the absolute
// largest change, here zero to round-off.
TEST_F(FrontalTest, SecondSolveChangesNothing) {
  Mesh m = patch(Kind::Line2, 6);
  System s = with_dofs(m, std::vector<int32_t>(7, 2));
  Prepared p;
  prepare(p, s);
  FRONT_USER(p.system(), random_element);
  const std::vector<double> first = p.eq_sol;
  FRONT_USER(p.system(), random_element);
  EXPECT_LT(C.RESMAX, 1e-13);
  for (std::size_t q = 0; q < first.size(); ++q) EXPECT_NEAR(p.eq_sol[q], first[q], 1e-13);
}

// ---------------------------------------------------------- the spill ---

// Poisson with a unit source on n x n quadrilaterals, zero on the boundary,
// solved with the store in core and again with the word budget lowered so
// that it spills: the answers are bit-identical.
void spill_identity(FrontalTest& t, int n, bool check_lines) {
  Mesh m = patch(Kind::Quad4, n, n);
  System s = with_dofs(m, std::vector<int32_t>(static_cast<std::size_t>(m.nodes()), 1));
  for (int32_t i = 0; i < m.nodes(); ++i) {
    const double x = m.coords[static_cast<std::size_t>(2 * i)],
                 y = m.coords[static_cast<std::size_t>(2 * i + 1)];
    s.fixed[static_cast<std::size_t>(i)] =
        (x < 1e-12 || x > 1 - 1e-12 || y < 1e-12 || y > 1 - 1e-12) ? 1 : 0;
  }
  auto poisson = [](const ElementCall& c) {
    laplace_element(c);
    for (int32_t i = 1; i <= c.neq; ++i) c.elrhs[static_cast<std::size_t>(i - 1)] = EW.A1J(i);
  };
  set_card(12, "frt.case");
  Prepared core;
  FRONT_FILE_OPEN();
  prepare(core, s, 2);
  ASSERT_EQ(FR.IFDISK, 0);
  EXPECT_FALSE(rt::units::is_open(U.IFRNT));
  EXPECT_FALSE(std::filesystem::exists("frt.case"));
  FRONT_HEAT(core.system(), poisson);
  const double res_core = C.RESMAX;
  EXPECT_EQ(t.count_lines("DATA BEING STORED IN DISK"), 0);

  // a budget that holds the front arrays and a quarter of the store
  C.MAXWORDS = static_cast<int32_t>(FR.LFRNT[5] + FR.KEL);
  Prepared spill;
  FRONT_FILE_OPEN();
  prepare(spill, s, 2);
  ASSERT_EQ(FR.IFDISK, 1);
  EXPECT_EQ(FR.KELCOR, FR.KEL / 4);
  EXPECT_TRUE(rt::units::is_open(U.IFRNT));
  FRONT_HEAT(spill.system(), poisson);
  EXPECT_EQ(C.RESMAX, res_core);
  ASSERT_EQ(spill.eq_sol.size(), core.eq_sol.size());
  for (std::size_t q = 0; q < core.eq_sol.size(); ++q)
    ASSERT_EQ(spill.eq_sol[q], core.eq_sol[q]) << "equation " << q + 1;
  if (check_lines) {
    EXPECT_GE(t.count_lines("DATA BEING STORED IN DISK"), 3);
    EXPECT_GE(t.count_lines("NQ1="), 3);
  }
  EXPECT_TRUE(rt::units::is_open(U.IFRNT));
  EXPECT_FALSE(std::filesystem::exists("frt.case")) << "the spill file has no name";
  FRONT_FILE_CLOSE();
  EXPECT_FALSE(rt::units::is_open(U.IFRNT));
}

TEST_F(FrontalTest, SpilledStoreGivesTheSameAnswers) { spill_identity(*this, 24, true); }

TEST_F(FrontalTest, SpilledStoreOnALargeSystem) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "long under the address sanitizer";
#endif
  spill_identity(*this, 200, true);
}

// A store that fits in core closes the spill file at once, except in the
// explicit run, whose later solves (another front, the stream function) may
// spill: there the file stays open until the run closes it.
TEST_F(FrontalTest, StoreInCoreClosesTheSpillFileExceptInTheExplicitRun) {
  for (const FrontFamily f : {FrontFamily::Heat, FrontFamily::Inc, FrontFamily::IncExplicit}) {
    fresh();
    set_card(12, "frt.case");
    FRONT_FILE_OPEN();
    System s = with_dofs(patch(Kind::Quad4, 4, 4), std::vector<int32_t>(25, 1));
    Prepared p;
    prepare(p, s, 2, f);
    ASSERT_EQ(FR.IFDISK, 0);
    EXPECT_EQ(rt::units::is_open(U.IFRNT), f == FrontFamily::IncExplicit) << int(f);
    FRONT_FILE_CLOSE();
    EXPECT_FALSE(rt::units::is_open(U.IFRNT));
  }
}

// ---------------------------------------------------------- edge cases ---

TEST_F(FrontalTest, EveryUnknownPrescribedStoresNothing) {
  System s = with_dofs(patch(Kind::Quad4, 2, 2), std::vector<int32_t>(9, 2));
  for (std::size_t q = 0; q < s.start.size(); ++q) {
    s.start[q] = double(q) + 0.5;
    s.fixed[q] = 1;
  }
  Prepared p;
  prepare(p, s);
  EXPECT_EQ(FR.KEL, 0);
  EXPECT_EQ(FR.KELIMI, 2);
  C.RESMAX = 99;
  FRONT_HEAT(p.system(), random_element);
  EXPECT_EQ(C.RESMAX, 0.0);
  EXPECT_EQ(FR.LOCATION, 0);
  for (std::size_t q = 0; q < s.start.size(); ++q) EXPECT_EQ(p.eq_sol[q], s.start[q]);
  EXPECT_TRUE(screen_words("MAXIMUM ERROR = 0.0"));
}

TEST_F(FrontalTest, NoElementsOrNoUnknownsIsNoSolve) {
  System s = with_dofs(patch(Kind::Line2, 3), std::vector<int32_t>(4, 0));
  Prepared p;
  prepare(p, s);
  C.RESMAX = 5;
  FRONT_HEAT(p.system(), random_element);
  EXPECT_EQ(C.RESMAX, 0.0);
  EXPECT_TRUE(screen_words("LOCATION  = 0"));
}

// Element progress: NEM = 12 every second element, NEM = 4 only the last.
TEST_F(FrontalTest, ProgressLinesEveryFifthOfTheElements) {
  for (const auto& [nem, lines] : {std::pair{12, 6}, std::pair{4, 1}}) {
    fresh();
    System s = with_dofs(patch(Kind::Line2, nem),
                         std::vector<int32_t>(static_cast<std::size_t>(nem + 1), 1));
    Prepared p;
    prepare(p, s);
    FRONT_GRID(p.system(), random_element);
    EXPECT_EQ(count_lines("processed element number ="), lines) << nem;
  }
}

// ------------------------------------------------------------ pivots ---

// Two nodes of one unknown in one element, with the matrix given.
System pair_system() { return with_dofs(patch(Kind::Line2, 1), {1, 1}); }

TEST_F(FrontalTest, ZeroLeadingPivotIsSwappedAway) {
  System s = pair_system();
  auto routine = [](const ElementCall& c) {
    const double a[4] = {0, 1, 1, 1};  // x2 = 3, x1 + x2 = 5
    std::copy(a, a + 4, c.elmat.begin());
    c.elrhs[0] = 3;
    c.elrhs[1] = 5;
  };
  Prepared p;
  prepare(p, s);
  FRONT_INC(p.system(), routine);
  EXPECT_DOUBLE_EQ(p.eq_sol[0], 2.0);
  EXPECT_DOUBLE_EQ(p.eq_sol[1], 3.0);
}

TEST_F(FrontalTest, ZeroLastPivotStopsWithTheDump) {
  System s = pair_system();
  auto routine = [](const ElementCall& c) {
    std::fill(c.elmat.begin(), c.elmat.end(), 1.0);
    c.elrhs[0] = 1;
    c.elrhs[1] = 2;
  };
  Prepared p;
  prepare(p, s);
  expect_failure([&] { FRONT_INC(p.system(), routine); });
  EXPECT_TRUE(screen_has("The following equations can be elinimated from wave front"));
  EXPECT_TRUE(screen_has("Grobal equation number has problem =        2"));
  EXPECT_TRUE(screen_has("The stiffness matrix is approaching singular"));
  EXPECT_TRUE(screen_has("at equation 2, node 2, unknown 1"));
}

TEST_F(FrontalTest, NotANumberFromTheElementRoutineStops) {
  System s = with_dofs(patch(Kind::Line2, 4), std::vector<int32_t>(5, 1));
  auto routine = [](const ElementCall& c) {
    random_element(c);
    if (c.e == 3) c.elmat[1] = std::numeric_limits<double>::quiet_NaN();
  };
  Prepared p;
  prepare(p, s);
  EXPECT_THROW(FRONT_HEAT(p.system(), routine), rt::Stop);
  EXPECT_TRUE(screen_has("element routine of element 3 gives a coefficient that is not a number"));
}

// The same stop in a front wide enough for the threads: the team ends, the
// stop reaches the caller, and the next solve runs the team again.
TEST_F(FrontalTest, StopInAThreadedSolveEndsItsTeam) {
  System s = with_dofs(patch(Kind::Quad4, 1150, 2), std::vector<int32_t>(1151 * 3, 1));
  auto routine = [](const ElementCall& c) {
    random_element(c);
    if (c.e == 2000) c.elmat[1] = std::numeric_limits<double>::quiet_NaN();
  };
  Prepared p;
  FRONT_RENUMBER = false;  // the strip's long front is the point here
  prepare(p, s);
  FRONT_RENUMBER = true;
  ASSERT_GT(FR.MAXWAV, 1024);
#ifdef _OPENMP
  omp_set_num_threads(3);
#endif
  EXPECT_THROW(FRONT_HEAT(p.system(), routine), rt::Stop);
  EXPECT_TRUE(
      screen_has("element routine of element 2000 gives a coefficient that is not a number"));
  FRONT_HEAT(p.system(), random_element);
#ifdef _OPENMP
  omp_set_num_threads(1);
#endif
  EXPECT_TRUE(screen_has("BACK SUBSTITUTE"));
}

// ----------------------------------------------------------- refusals ---

TEST_F(FrontalTest, FrontLeftAfterTheLastElementStops) {
  System s = with_dofs(patch(Kind::Line2, 3), std::vector<int32_t>(4, 1));
  Prepared p;
  prepare(p, s);
  p.node_last[3] = 9;  // node 4 never seen to leave
  EXPECT_THROW(FRONT_HEAT(p.system(), random_element), rt::Stop);
  EXPECT_TRUE(screen_words("BACK SUBSTITUTE  KFRONT= 1"));
  EXPECT_TRUE(screen_has("The first is equation 4 (node 4, unknown 1)"));
}

TEST_F(FrontalTest, FrontOverflowStops) {
  System s = with_dofs(patch(Kind::Quad4, 3, 3), std::vector<int32_t>(16, 1));
  Prepared p;
  prepare(p, s);
  p.front.figures.MAXWAV -= 3;  // a layout narrower than the fronts
  EXPECT_THROW(FRONT_HEAT(p.system(), random_element), rt::Stop);
  EXPECT_TRUE(screen_has("Number of element being processed ="));
  EXPECT_TRUE(screen_has("Maximum unknowns limited for wave front matrix ="));
}

TEST_F(FrontalTest, StageOneShortOfWordsStops) {
  System s = with_dofs(patch(Kind::Line2, 3), std::vector<int32_t>(4, 1));
  C.MAXWORDS = 5;
  Prepared p;
  expect_failure([&] { prepare(p, s); });
  EXPECT_TRUE(screen_has("*************** Insufficient memory **************"));
  EXPECT_TRUE(screen_has("memory needed =       52 bytes"));
  // the coefficients are recomputed: MEMORY = 1 would not help
  EXPECT_FALSE(screen_has("Try using"));
  EXPECT_TRUE(screen_has("The frontal arrays do not fit by 8 words"));
}

TEST_F(FrontalTest, InsufficientMemoryWidensItsFieldsAndAdvisesWhenItHelps) {
  System s = with_dofs(patch(Kind::Line2, 3), std::vector<int32_t>(4, 1));
  s.mesh.idim = 1;
  C.MAXWORDS = 30'000'000;
  C.NSTOR = 0;
  C.MEMTOL = 1000;
  FR = FrontFigures{};
  FR.NTDOF = 4;
  C.LOFRNT = 29'999'999;
  C.NLAST = 1;
  EXPECT_THROW(front_stage1(FrontFamily::Heat), rt::Stop);
  EXPECT_TRUE(screen_has(" memory needed = 120000044 bytes"));
  EXPECT_TRUE(screen_has(" Try using , MEMORY = 1 , parameter"));
  fresh();
  C.NLAST = 1;
  C.NSTOR = 0;
  C.MEMTOL = 1000;
  FR.NTDOF = 4;
  C.LOFRNT = 29'999'999;
  C.MAXWORDS = 30'000'000;
  EXPECT_THROW(front_stage1(FrontFamily::Inc), rt::Stop);
  EXPECT_TRUE(screen_has("**** Insufficient memory *****"));
  EXPECT_TRUE(screen_words("memory needed = 120000044 bytes"));
  EXPECT_TRUE(screen_has("Try using , MEMORY = 1 , parameter"));
  EXPECT_TRUE(screen_has("PROGRAM STOP AT SUB.WATCK2"));
}

TEST_F(FrontalTest, RecordLongerThanTheInCoreBlockIsRefused) {
  // one triangle: three records of 9 doubles, a quarter store of 6
  Mesh m = patch(Kind::Tri3, 1, 1);
  m.elems.resize(1);
  m.idim = 1;
  m.coords.resize(4);
  System s = with_dofs(m, {1, 1, 0, 1});
  C.MAXWORDS = 100;
  Prepared p;
  EXPECT_THROW(prepare(p, s), rt::Stop);
  EXPECT_TRUE(screen_has("a front of 3 equations makes records of 9 doubles"));
  EXPECT_TRUE(screen_has("The store needs 1113 words to stay in core; 100 are provided"));
}

// The spill file is named by the card list and stays in the working
// directory; a name leading outside is refused before anything is opened.
TEST_F(FrontalTest, SpillFileNameLeadingOutsideIsRefused) {
  for (const char* name : {"../frt.case", "/tmp/frt.case"}) {
    fresh();
    set_card(12, name);
    expect_failure([] { FRONT_FILE_OPEN(); });
    EXPECT_TRUE(screen_has("does not name a file in the working directory")) << name;
    EXPECT_FALSE(rt::units::is_open(U.IFRNT));
  }
  EXPECT_FALSE(std::filesystem::exists("../frt.case"));
}

// Stage 2 reports and traces the slices, in the texts of each member: the
// implicit incompressible run's formatted lines, the explicit run's
// free-format words and megabytes (screen, then log) and its trace with the
// node lists' words.
TEST_F(FrontalTest, StageTwoReportAndTrace) {
  struct Case {
    FrontFamily family;
    std::vector<std::string> has, lacks;
  };
  const std::vector<Case> cases = {
      {FrontFamily::Inc,
       {"IN SUBROUTINE, WATCK2, NLAST= 1", "in watck3, kLAST= 8",
        "MEMORY USED BY SOURCE CODE = 969 WORDS"},
       {"velck3", "MEMORY SPACE USED"}},
      {FrontFamily::IncExplicit,
       {"velck3, NLAST= 1 LOFR= 31 LOBC= 35", "MEMORY SPACE USED BY SOURCE CODE = 969 WORDS",
        "MEMORY NEEDED IS = 0 MEGA-BYTE"},
       {"WATCK2", "watck3", "MEMORY USED BY"}},
  };
  for (const Case& c : cases) {
    fresh();
    C.IADPRT = 1;
    C.LOFR = 31;
    C.LOBC = 35;
    System s = with_dofs(patch(Kind::Quad4, 4, 4), std::vector<int32_t>(25, 1));
    Prepared p;
    prepare(p, s, 2, c.family);
    // FIXED_EQ 26 words, KEEP_POS and KHED 8 each, MHED 28, the front 16 and
    // 128 words, the store 754: the layout ends at word 969
    EXPECT_EQ(IADR.at(7), 969);
    EXPECT_EQ(FR.MEMUSE, 969);
    for (const std::string& t : c.has) EXPECT_TRUE(screen_words(t)) << t << "\n" << screen();
    for (const std::string& t : c.lacks) EXPECT_FALSE(screen_words(t)) << t << "\n" << screen();
  }
  // the explicit run's stop names its routine; its log's advice ends with one more blank
  fresh();
  C.MAXWORDS = 300;  // the spilled store's layout ends at word 403
  System s = with_dofs(patch(Kind::Quad4, 4, 4), std::vector<int32_t>(25, 1));
  Prepared p;
  EXPECT_THROW(prepare(p, s, 0, FrontFamily::IncExplicit), rt::Stop);
  EXPECT_TRUE(screen_words("PROGRAM STOP AT sub.velck3")) << screen();
  EXPECT_NE(log().find("Try using , MEMORY = 1 , parameter \n"), std::string::npos) << log();
  EXPECT_NE(screen().find("Try using , MEMORY = 1 , parameter\n"), std::string::npos);
}

}  // namespace
}  // namespace tharsil
