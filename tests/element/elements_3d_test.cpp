// Three-dimensional element routines: the worked values of each kind, the
// incompressible second passes, the gas branch of the eight-node hexahedron,
// the determinant dumps and the report of a degenerate element.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/workspace.hpp"
#include "tests/element/solid_kinds.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

namespace sk = solid_kinds;
using Routine = SolidRoutine*;

// Puts the kind's canonical element (pyramids: the right pyramid) into the
// workspace, mapped by x -> s x + t.
void place(const sk::Nodes& nodes, bool pyramid, double s = 1.0, double t = 0.0) {
  for (int m = 1; m <= static_cast<int>(nodes.size()); ++m) {
    auto u = nodes[static_cast<std::size_t>(m - 1)];
    if (pyramid) u = sk::pyramid_point(u);
    EW.XX(m) = s * u[0] + t;
    EW.YY(m) = s * u[1] + t;
    EW.ZZ(m) = s * u[2] + t;
  }
}

// A distorted element: the canonical one sheared and moved, every node shaken.
void place_distorted(const sk::Nodes& nodes, bool pyramid, unsigned seed = 1) {
  place(nodes, pyramid);
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> d(-0.05, 0.05);
  for (int m = 1; m <= static_cast<int>(nodes.size()); ++m) {
    const double x = EW.XX(m), y = EW.YY(m), z = EW.ZZ(m);
    EW.XX(m) = 1.2 * x + 0.2 * y + 0.3 + d(g);
    EW.YY(m) = -0.1 * x + 0.9 * y + 0.2 * z + d(g);
    EW.ZZ(m) = 0.1 * y + 1.1 * z - 0.4 + d(g);
  }
}

void fresh(int itype, int mono) {
  rt::reset_run_state();
  C.ITYPE = Problem{itype};
  C.MONO = Method{mono};
  C.IDIM = 3;
}

// ---------------------------------------------------------------------------
// Worked values on the canonical elements.

struct Worked {
  const char* name;
  int itype;
  Routine run;
  sk::Nodes nodes;
  bool pyramid;
  double scale, shift;  // x -> scale x + shift
  double volume;
  std::vector<double> a1j;
  double tol;  // relative
};

std::vector<double> hex27_a1j() {
  std::vector<double> a;
  for (const auto& n : sk::hex27()) {
    const int zeros = (n[0] == 0) + (n[1] == 0) + (n[2] == 0);
    a.push_back(std::pow(4.0, zeros) / 27.0);
  }
  return a;
}

const double V4 = 0.1666666716337204;

const Worked kWorked[] = {
    {"tet4", 2, Tri4d, sk::tet4(), false, 1, 0, V4, {V4 / 4, V4 / 4, V4 / 4, V4 / 4}, 1e-15},
    {"tet10",
     2,
     tri10d,
     sk::tet10(),
     false,
     1,
     0,
     1.0 / 6,
     {-1.0 / 120, 1.0 / 30, -1.0 / 120, 1.0 / 30, -1.0 / 120, 1.0 / 30, 1.0 / 30, 1.0 / 30,
      1.0 / 30, -1.0 / 120},
     1e-7},
    {"pyr5", 2, Tri5d, sk::pyr5(), true, 1, 0, 8.0 / 3, {0.5, 0.5, 0.5, 0.5, 2.0 / 3}, 1e-14},
    {"prism6", 2, tri6d, sk::prism6(), false, 1, 0, 1, std::vector<double>(6, 1.0 / 6), 1e-14},
    {"hex8_unit_cube", 2, ELEM_HE8, sk::hex8(), false, 0.5, 0.5, 1, std::vector<double>(8, 0.125),
     1e-14},
    {"hex8_unit_cube_inco", 1, ELEM_HE8, sk::hex8(), false, 0.5, 0.5, 1,
     std::vector<double>(8, 0.125), 1e-14},
    {"pyr13_three_points",
     2,
     ELEM_PY13,
     sk::pyr13(),
     true,
     1,
     0,
     8.0 / 3,
     {-11.0 / 30, 2.0 / 3, -11.0 / 30, 2.0 / 3, -11.0 / 30, 2.0 / 3, -11.0 / 30, 2.0 / 3, 0.4, 0.4,
      0.4, 0.4, -2.0 / 15},
     1e-13},
    {"pyr13_two_points",
     1,
     ELEM_PY13,
     sk::pyr13(),
     true,
     1,
     0,
     8.0 / 3,
     {-7.0 / 18, 2.0 / 3, -7.0 / 18, 2.0 / 3, -7.0 / 18, 2.0 / 3, -7.0 / 18, 2.0 / 3, 4.0 / 9,
      4.0 / 9, 4.0 / 9, 4.0 / 9, -2.0 / 9},
     1e-13},
    {"prism15",
     2,
     Q4D15,
     sk::prism15(),
     false,
     1,
     0,
     1,
     {-1.0 / 9, 1.0 / 6, -1.0 / 9, 1.0 / 6, -1.0 / 9, 1.0 / 6, 2.0 / 9, 2.0 / 9, 2.0 / 9, -1.0 / 9,
      1.0 / 6, -1.0 / 9, 1.0 / 6, -1.0 / 9, 1.0 / 6},
     1e-14},
    {"prism18",
     2,
     TRI18D,
     sk::prism18(),
     false,
     1,
     0,
     1,
     {0, 1.0 / 18, 0, 1.0 / 18, 1.0 / 18, 0, 0, 2.0 / 9, 0, 2.0 / 9, 2.0 / 9, 0, 0, 1.0 / 18, 0,
      1.0 / 18, 1.0 / 18, 0},
     1e-14},
    {"hex20",
     2,
     ELEM_HE20,
     sk::hex20(),
     false,
     1,
     0,
     8,
     {-1,      4.0 / 3, -1, 4.0 / 3, -1, 4.0 / 3, -1, 4.0 / 3, 4.0 / 3, 4.0 / 3,
      4.0 / 3, 4.0 / 3, -1, 4.0 / 3, -1, 4.0 / 3, -1, 4.0 / 3, -1,      4.0 / 3},
     1e-14},
    {"hex27", 2, ELEM_HE27, sk::hex27(), false, 1, 0, 8, hex27_a1j(), 1e-14},
    // the heat, user and grid families get the compressible rules
    {"hex8_heat", 4, ELEM_HE8, sk::hex8(), false, 0.5, 0.5, 1, std::vector<double>(8, 0.125),
     1e-14},
    {"prism6_heat", 4, tri6d, sk::prism6(), false, 1, 0, 1, std::vector<double>(6, 1.0 / 6), 1e-14},
    {"tet10_heat",
     4,
     tri10d,
     sk::tet10(),
     false,
     1,
     0,
     1.0 / 6,
     {-1.0 / 120, 1.0 / 30, -1.0 / 120, 1.0 / 30, -1.0 / 120, 1.0 / 30, 1.0 / 30, 1.0 / 30,
      1.0 / 30, -1.0 / 120},
     1e-7},
    {"prism18_heat",
     7,
     TRI18D,
     sk::prism18(),
     false,
     1,
     0,
     1,
     {0, 1.0 / 18, 0, 1.0 / 18, 1.0 / 18, 0, 0, 2.0 / 9, 0, 2.0 / 9, 2.0 / 9, 0, 0, 1.0 / 18, 0,
      1.0 / 18, 1.0 / 18, 0},
     1e-14},
};

class WorkedTest : public ::testing::TestWithParam<Worked> {};

TEST_P(WorkedTest, VolumeAndA1JOfTheCanonicalElement) {
  const Worked& w = GetParam();
  fresh(w.itype, 2);
  place(w.nodes, w.pyramid, w.scale, w.shift);
  w.run(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(EW.NPE, static_cast<int>(w.nodes.size()));
  EXPECT_NEAR(EW.VOLUME, w.volume, w.tol * w.volume);
  for (int j = 1; j <= EW.NPE; ++j)
    EXPECT_NEAR(EW.A1J(j), w.a1j[static_cast<std::size_t>(j - 1)], w.tol * w.volume)
        << "node " << j;
  double s18 = 0;
  for (int i = 1; i <= EW.NPE; ++i)
    for (int j = 1; j <= EW.NPE; ++j) s18 += EW.SHPMAT[18](i, j);
  EXPECT_NEAR(s18, w.volume, std::max(3 * w.tol, 1e-13) * w.volume);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkedTest, ::testing::ValuesIn(kWorked),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Tetrahedron, UnitRightTetrahedronOnePointMass) {
  fresh(2, 2);
  place(sk::tet4(), false);
  Tri4d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(EW.DJCO, 1.0);
  EXPECT_EQ(EW.NTU, 1);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(EW.SHPMAT[18](i, j), V4 / 16, 1e-17);
  // other orientation: negative determinant, the same volume
  std::swap(EW.XX(1), EW.XX(2));
  std::swap(EW.YY(1), EW.YY(2));
  Tri4d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(EW.DJCO, -1.0);
  EXPECT_EQ(EW.VOLUME, V4);
}

TEST(Hexahedron, TwentySevenNodeMirroredCubeHasNegativeDeterminant) {
  fresh(2, 2);
  place(sk::hex27(), false);
  for (int m = 1; m <= 27; ++m) EW.YY(m) = -EW.YY(m);  // eta reversed
  EW.NPE = 5;                                          // the routine sets its own count
  ELEM_HE27(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(EW.NPE, 27);
  EXPECT_NEAR(EW.DJCO, -1.0, 1e-14);
  EXPECT_NEAR(EW.VOLUME, 8.0, 1e-13);
  const auto a = hex27_a1j();
  for (int j = 1; j <= 27; ++j) EXPECT_NEAR(EW.A1J(j), a[static_cast<std::size_t>(j - 1)], 1e-13);
}

// ---------------------------------------------------------------------------
// Second passes of the incompressible types.

struct Quadratic {
  const char* name;
  Routine run;
  sk::Nodes nodes;
  bool pyramid;
  std::vector<int> pressure;  // pressure nodes
  int ngu3, ntu3;             // rule counts after a MONO 3 call (0: not set by the kind)
  bool shared_pmm;            // PMM of the workspace
};

const Quadratic kQuadratic[] = {
    {"tet10", tri10d, sk::tet10(), false, {1, 3, 5, 10}, 0, 1, true},
    {"pyr13", ELEM_PY13, sk::pyr13(), true, {1, 3, 5, 7, 13}, 1, 0, false},
    {"prism15", Q4D15, sk::prism15(), false, {1, 3, 5, 10, 12, 14}, 1, 1, false},
    {"prism18", TRI18D, sk::prism18(), false, {1, 3, 6, 13, 15, 18}, 1, 1, false},
    {"hex20", ELEM_HE20, sk::hex20(), false, {1, 3, 5, 7, 13, 15, 17, 19}, 2, 0, false},
    {"hex27", ELEM_HE27, sk::hex27(), false, {1, 3, 7, 9, 19, 21, 25, 27}, 2, 0, true},
};

class SecondPass : public ::testing::TestWithParam<Quadratic> {
 protected:
  void run(int itype, int mono, double fill = 7.0) {
    const Quadratic& q = GetParam();
    fresh(itype, mono);
    place_distorted(q.nodes, q.pyramid);
    for (int s = 12; s <= 17; ++s) EW.SHPMAT[static_cast<std::size_t>(s)].fill(fill);
    q.run(EW.XX, EW.YY, EW.ZZ, element_use(C));
    ASSERT_EQ(EW.BADEL, ELEM_SOUND);
  }
  bool is_pressure(int j) const {
    for (int p : GetParam().pressure)
      if (p == j) return true;
    return false;
  }
  int n() const { return static_cast<int>(GetParam().nodes.size()); }
};

TEST_P(SecondPass, CompressibleLeavesTheSecondPassSlots) {
  run(2, 2);
  for (int s = 12; s <= 17; ++s) EXPECT_EQ(EW.SHPMAT[static_cast<std::size_t>(s)](1, 1), 7.0);
}

TEST_P(SecondPass, OtherMethodsClearTheSecondPassSlots) {
  run(1, 2);
  for (int s = 12; s <= 17; ++s)
    for (int i = 1; i <= n(); ++i)
      for (int j = 1; j <= n(); ++j) EXPECT_EQ(EW.SHPMAT[static_cast<std::size_t>(s)](i, j), 0.0);
}

// Incompressible flow with heat transfer keeps the same second-pass slots
// (the pyramid's main rule, and so its reduced one, depends on the type).
TEST_P(SecondPass, HeatTransferTypeFillsTheSameSlots) {
  if (std::string(GetParam().name) == "pyr13") {
    run(5, 3);
    EXPECT_EQ(EW.NGU, 2);
    EXPECT_NE(EW.SHPMAT[12](1, 1), 7.0);
    return;
  }
  for (int mono : {3, 5, 7}) {
    run(1, mono);
    const std::array<Mat27, 6> inco = {EW.SHPMAT[12], EW.SHPMAT[13], EW.SHPMAT[14],
                                       EW.SHPMAT[15], EW.SHPMAT[16], EW.SHPMAT[17]};
    run(5, mono);
    for (int k = 0; k < 6; ++k)
      for (int i = 1; i <= n(); ++i)
        for (int j = 1; j <= n(); ++j)
          EXPECT_EQ(EW.SHPMAT[static_cast<std::size_t>(12 + k)](i, j),
                    inco[static_cast<std::size_t>(k)](i, j))
              << "MONO " << mono << " slot " << 12 + k;
  }
}

TEST_P(SecondPass, ReducedPenaltyUsesTheLowerRule) {
  run(1, 3);
  const Quadratic& q = GetParam();
  if (q.ngu3) {
    EXPECT_EQ(EW.NGU, q.ngu3);
  }
  if (q.ntu3) {
    EXPECT_EQ(EW.NTU, q.ntu3);
  }
  for (int i = 1; i <= n(); ++i) {
    double row = 0;
    for (int j = 1; j <= n(); ++j) {
      row += EW.SHPMAT[12](i, j);
      EXPECT_NEAR(EW.SHPMAT[12](i, j), EW.SHPMAT[12](j, i), 1e-12);
    }
    EXPECT_NEAR(row, 0.0, 1e-11);
  }
}

TEST_P(SecondPass, MixedTermsLiveOnThePressureNodes) {
  run(1, 5);
  for (int j = 1; j <= n(); ++j) {
    double col = 0;
    for (int s = 12; s <= 14; ++s)
      for (int i = 1; i <= n(); ++i) col += std::fabs(EW.SHPMAT[static_cast<std::size_t>(s)](i, j));
    if (is_pressure(j)) {
      EXPECT_GT(col, 1e-3) << "node " << j;
    } else {
      EXPECT_EQ(col, 0.0) << "node " << j;
    }
  }
  for (int s = 15; s <= 17; ++s)
    for (int i = 1; i <= n(); ++i)
      for (int j = 1; j <= n(); ++j) EXPECT_EQ(EW.SHPMAT[static_cast<std::size_t>(s)](i, j), 0.0);
}

TEST_P(SecondPass, ConsistentPenaltyIsSymmetricWithZeroRowSums) {
  run(1, 7);
  for (int s = 12; s <= 17; ++s)
    for (int a = 1; a <= n(); ++a) {
      double row = 0, size = 0;
      for (int b = 1; b <= n(); ++b) {
        row += EW.SHPMAT[static_cast<std::size_t>(s)](a, b);
        size += std::fabs(EW.SHPMAT[static_cast<std::size_t>(s)](a, b));
      }
      EXPECT_NEAR(row, 0.0, 1e-10 * (1 + size)) << "slot " << s << " row " << a;
    }
  for (int s = 12; s <= 14; ++s)
    for (int a = 1; a <= n(); ++a)
      for (int b = 1; b < a; ++b)
        EXPECT_NEAR(EW.SHPMAT[static_cast<std::size_t>(s)](a, b),
                    EW.SHPMAT[static_cast<std::size_t>(s)](b, a), 1e-10);
  if (GetParam().shared_pmm) {
    for (int a = 1; a <= n(); ++a)
      for (int b = 1; b <= n(); ++b)
        if (!is_pressure(a) || !is_pressure(b)) {
          EXPECT_EQ(EW.PMM(a, b), 0.0);
        }
  }
}

// The consistent-penalty terms scale with the element's size (slot 12 ~ L).
// A tiny element keeps them, and the pyramid's terms are those of a regular
// pressure mass matrix.
TEST_P(SecondPass, ConsistentPenaltyScalesWithTheElement) {
  const Quadratic& q = GetParam();
  fresh(1, 7);
  place(q.nodes, q.pyramid);
  q.run(EW.XX, EW.YY, EW.ZZ, element_use(C));
  const Mat27 unit = EW.SHPMAT[12];
  double big = 0;
  for (int a = 1; a <= n(); ++a)
    for (int b = 1; b <= n(); ++b) big = std::max(big, std::fabs(unit(a, b)));
  ASSERT_GT(big, 0.1);
  for (double s : {1.0e-4, 10.0}) {
    place(q.nodes, q.pyramid, s, 0.0);
    q.run(EW.XX, EW.YY, EW.ZZ, element_use(C));
    for (int a = 1; a <= n(); ++a)
      for (int b = 1; b <= n(); ++b)
        EXPECT_NEAR(EW.SHPMAT[12](a, b), s * unit(a, b), 1e-9 * s * big)
            << "scale " << s << " (" << a << ", " << b << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SecondPass, ::testing::ValuesIn(kQuadratic),
                         [](const auto& i) { return std::string(i.param.name); });

// The pyramid's second pass has one point for every method: its pressure
// mass matrix has rank one, and the consistent penalty comes out as the
// one-point penalty terms, at any element size.
TEST(Pyramid, ConsistentPenaltyOfTheOnePointRuleIsTheReducedPenalty) {
  for (double s : {1.0, 1.0e3, 1.0e-3}) {
    fresh(1, 3);
    place_distorted(sk::pyr13(), true, 4);
    for (int m = 1; m <= 13; ++m) {
      EW.XX(m) *= s;
      EW.YY(m) *= s;
      EW.ZZ(m) *= s;
    }
    const NodeVec X = EW.XX, Y = EW.YY, Z = EW.ZZ;
    ELEM_PY13(X, Y, Z, element_use(C));
    const std::array<Mat27, 6> reduced = {EW.SHPMAT[12], EW.SHPMAT[13], EW.SHPMAT[14],
                                          EW.SHPMAT[15], EW.SHPMAT[16], EW.SHPMAT[17]};
    C.MONO = Method::wing_conical;
    ELEM_PY13(X, Y, Z, element_use(C));
    EXPECT_EQ(EW.NGU, 1);
    for (int k = 0; k < 6; ++k) {
      double big = 0;
      for (double v : reduced[static_cast<std::size_t>(k)].a) big = std::max(big, std::fabs(v));
      for (int a = 1; a <= 13; ++a)
        for (int b = 1; b <= 13; ++b)
          EXPECT_NEAR(EW.SHPMAT[static_cast<std::size_t>(12 + k)](a, b),
                      reduced[static_cast<std::size_t>(k)](a, b), 1e-9 * big)
              << "scale " << s << " slot " << 12 + k;
    }
  }
}

TEST(LinearKinds, IncompressibleReducedTerms) {
  // hexahedron: one point at the centre, weight 8
  fresh(1, 3);
  place(sk::hex8(), false, 0.5, 0.5);
  ELEM_HE8(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(EW.NGU, 1);
  const auto h = sk::hex8();
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 8; ++j)
      EXPECT_NEAR(EW.SHPMAT[12](i, j), h[i - 1][0] * h[j - 1][0] / 16, 1e-15);
  // prism: 2 x 3 points, then the centroid at zeta = 0 with weight 0.5 x 2
  fresh(1, 3);
  place(sk::prism6(), false);
  tri6d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(EW.NGU, 1);
  EXPECT_EQ(EW.NTU, 1);
  const double dxi[6] = {0.5, 0, -0.5, 0.5, 0, -0.5};
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(EW.SHPMAT[12](i, j), dxi[i - 1] * dxi[j - 1], 1e-15);
  // tetrahedron: its one point gives the penalty terms of slots 3 to 8
  fresh(1, 3);
  place_distorted(sk::tet4(), false);
  Tri4d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      for (int s = 0; s < 6; ++s)
        EXPECT_EQ(EW.SHPMAT[static_cast<std::size_t>(12 + s)](i, j),
                  EW.SHPMAT[static_cast<std::size_t>(3 + s)](i, j));
  // pyramid: the centre point
  fresh(1, 3);
  place(sk::pyr5(), true);
  for (auto& s : EW.SHPMAT) s.fill(7.0);
  Tri5d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(EW.NGU, 1);
  double row = 0;
  for (int j = 1; j <= 5; ++j) row += EW.SHPMAT[14](1, j);
  EXPECT_NEAR(row, 0.0, 1e-15);
  EXPECT_GT(EW.SHPMAT[14](5, 5), 0.0);
}

TEST(Hexahedron, GasBranchLengthScales) {
  fresh(2, 2);
  place(sk::hex8(), false, 0.5, 0.5);  // unit cube
  for (auto& s : EW.SHPMAT) s.fill(7.0);
  ELEM_HE8(EW.XX, EW.YY, EW.ZZ, element_use(C));
  for (int j = 1; j <= 8; ++j) {
    EXPECT_DOUBLE_EQ(EW.DX(j), 0.5);
    EXPECT_DOUBLE_EQ(EW.DY(j), 0.5);
    EXPECT_DOUBLE_EQ(EW.DZ(j), 0.5);
    double sum[3] = {0, 0, 0}, lin[3] = {0, 0, 0};
    for (int n = 1; n <= 8; ++n) {
      sum[0] += EW.SHPMAT[0](j, n);
      sum[1] += EW.SHPMAT[1](j, n);
      sum[2] += EW.SHPMAT[2](j, n);
      lin[0] += EW.SHPMAT[0](j, n) * EW.XX(n);
      lin[1] += EW.SHPMAT[1](j, n) * EW.YY(n);
      lin[2] += EW.SHPMAT[2](j, n) * EW.ZZ(n);
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(sum[c], 0.0, 1e-15);
      EXPECT_NEAR(lin[c], 0.5, 1e-15);
    }
  }
  EXPECT_EQ(EW.SHPMAT[12](1, 1), 7.0);  // no second pass when compressible
  // other methods: no gas branch
  fresh(2, 5);
  for (auto& s : EW.SHPMAT) s.fill(7.0);
  place(sk::hex8(), false, 0.5, 0.5);
  ELEM_HE8(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(EW.SHPMAT[0](1, 1), 7.0);
}

// ---------------------------------------------------------------------------
// Determinant dumps and the degenerate-element report.

class Dumps : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    C.ITYPE = Problem::compressible;
    C.MONO = Method::gas;
    C.IDIM = 3;
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
  // The canonical element squashed flat into the plane z = 0.
  static void flat(const sk::Nodes& nodes, bool pyramid) {
    place(nodes, pyramid);
    for (int m = 1; m <= static_cast<int>(nodes.size()); ++m) EW.ZZ(m) = 0.0;
  }
};

TEST_F(Dumps, FlatTetrahedronDumpsOncePerPairOnBothUnits) {
  flat(sk::tet4(), false);
  EW.IM = 31;
  EW.STOP_ON_BAD = false;
  Tri4d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(count(screen(), "In Tri4d"), 16);
  EXPECT_EQ(count(log(), "In Tri4d"), 16);
  EXPECT_EQ(count(screen(), " vl3 ="), 16);
  EXPECT_EQ(EW.VOLUME, 0.0);
  EXPECT_EQ(EW.BADEL, ELEM_BAD_JACOBIAN | ELEM_BAD_VOLUME);
  // The first dump, screen then log.
  const auto lines = screen_lines();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], " In Tri4d");
  EXPECT_NE(lines[1].find("IM="), std::string::npos);
  EXPECT_NE(lines[1].find("31"), std::string::npos);
  EXPECT_EQ(lines[3].rfind(" XX=", 0), 0u);
}

TEST_F(Dumps, ChosenElementIsDumpedWhateverItsDeterminant) {
  place(sk::tet4(), false);
  C.NEMOPT = 8;
  EW.IM = 8;
  Tri4d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(count(screen(), "In Tri4d"), 16);
  EXPECT_EQ(EW.BADEL, ELEM_SOUND);
  EW.IM = 9;
  Tri4d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(count(screen(), "In Tri4d"), 16);
  C.NEMOPT = 0;  // no element chosen: element 0 is not dumped either
  EW.IM = 0;
  Tri4d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(count(screen(), "In Tri4d"), 16);
  C.NEMOPT = 9;
  EW.IM = 9;
  place(sk::tet10(), false);
  tri10d(EW.XX, EW.YY, EW.ZZ, element_use(C));  // other kinds never do
  EXPECT_EQ(count(screen(), "In "), 16);
}

TEST_F(Dumps, QuadraticTetrahedronDumpsPerPointAndPair) {
  flat(sk::tet10(), false);
  EW.STOP_ON_BAD = false;
  tri10d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(count(screen(), "In tri10d"), 400);
  EXPECT_EQ(count(log(), "In tri10d"), 400);
  EXPECT_EQ(count(screen(), "NTU="), 400);
}

TEST_F(Dumps, QuadraticPrismsDumpOnTheScreenOnly) {
  flat(sk::prism15(), false);
  EW.STOP_ON_BAD = false;
  Q4D15(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(count(screen(), "IN Q4D15"), 225 * 6);
  EXPECT_EQ(count(screen(), " NGU="), 225 * 6);
  EXPECT_EQ(count(log(), "IN Q4D15"), 0);
  flat(sk::prism18(), false);
  TRI18D(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(count(screen(), "IN TRI18D"), 324 * 6);
}

TEST_F(Dumps, PyramidAndPrismDumpLayouts) {
  flat(sk::pyr5(), true);
  EW.STOP_ON_BAD = false;
  Tri5d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(count(screen(), "In Tri5d"), 25 * 27);
  EXPECT_EQ(count(screen(), "\n NGU="), 25 * 27);
  EXPECT_EQ(count(log(), "\n  NGU="), 25 * 27);

  flat(sk::prism6(), false);
  EW.IM = 5;
  tri6d(EW.XX, EW.YY, EW.ZZ, element_use(C));
  EXPECT_EQ(count(log(), "In tri6d, im="), 36 * 9);
  EXPECT_NE(screen().find("\n X=  1.00E+00   0.00E+00   0.00E+00   1.00E+00"), std::string::npos);
  // ES10.2 fields, each followed by one blank
  EXPECT_NE(screen().find("\n Z=  0.00E+00   0.00E+00   0.00E+00   0.00E+00   0.00E+00   0.00E+00"),
            std::string::npos);
}

TEST_F(Dumps, DegenerateElementStopsTheRunNamingIt) {
  place(sk::hex20(), false);
  for (int m = 1; m <= 20; ++m) EW.XX(m) = 0.0;  // no extent in x
  EW.IM = 77;
  EXPECT_THROW(ELEM_HE20(EW.XX, EW.YY, EW.ZZ, element_use(C)), rt::Stop);
  EXPECT_NE(screen().find("Degenerate element 77 (ELEM_HE20"), std::string::npos) << screen();
  EXPECT_NE(log().find("Degenerate element 77"), std::string::npos);
}

}  // namespace
}  // namespace tharsil
