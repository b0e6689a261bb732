// One-dimensional line elements: the worked values of the two-, three- and
// four-node kinds, planar and radial.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/run_state.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {
namespace {

struct LineCase {
  const char* name;
  int itype, iaxial;
  std::vector<double> x;
  void (*run)();
  double volume;
  std::vector<double> a1j, b1j, d1j;         // empty: not checked
  std::vector<double> slot18, slot3, slot9;  // row by row; empty: not checked
};

class LineCaseTest : public ::testing::TestWithParam<LineCase> {};

void expect_rel(double got, double want, const char* what, int i) {
  EXPECT_NEAR(got, want, 1e-7 * std::max(1.0, std::fabs(want))) << what << " " << i;
}

TEST_P(LineCaseTest, MatchesTheWorkedValues) {
  const LineCase& t = GetParam();
  rt::reset_run_state();
  C.ITYPE = Problem{t.itype};
  C.IAXIAL = t.iaxial;
  const int n = static_cast<int>(t.x.size());
  for (int m = 1; m <= n; ++m) EW.XX(m) = t.x[static_cast<std::size_t>(m - 1)];
  t.run();
  EXPECT_EQ(EW.NPE, n);
  expect_rel(EW.VOLUME, t.volume, "VOLUME", 0);
  for (int j = 1; j <= static_cast<int>(t.a1j.size()); ++j)
    expect_rel(EW.A1J(j), t.a1j[j - 1], "A1J", j);
  for (int j = 1; j <= static_cast<int>(t.b1j.size()); ++j)
    expect_rel(EW.B1J(j), t.b1j[j - 1], "B1J", j);
  for (int j = 1; j <= static_cast<int>(t.d1j.size()); ++j)
    expect_rel(EW.D1J(j), t.d1j[j - 1], "D1J", j);
  auto slot = [&](int s, const std::vector<double>& rows) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const int i = static_cast<int>(k) / n + 1, j = static_cast<int>(k) % n + 1;
      expect_rel(EW.SHPMAT[static_cast<std::size_t>(s)](i, j), rows[k], "slot", s);
    }
  };
  slot(18, t.slot18);
  slot(3, t.slot3);
  slot(9, t.slot9);
}

const LineCase kLines[] = {
    {"l2_planar",
     2,
     0,
     {0, 2},
     [] { ELEM_L2(EW.XX, element_use(C)); },
     2,
     {1, 1},
     {-1, 1},
     {0, 0},
     {2.0 / 3, 1.0 / 3, 1.0 / 3, 2.0 / 3},
     {0.5, -0.5, -0.5, 0.5},
     {-0.5, 0.5, -0.5, 0.5}},
    {"l2_right_to_left", 2, 0, {2, 0}, [] { ELEM_L2(EW.XX, element_use(C)); }, 2, {1, 1}, {1, -1}, {}, {}, {}, {}},
    {"l2_radius_weighted", 4, 1, {1, 3}, [] { ELEM_L2(EW.XX, element_use(C)); }, 4, {}, {}, {}, {}, {}, {}},
    {"l2_compressible_radial",
     2,
     1,
     {1, 3},
     [] { ELEM_L2(EW.XX, element_use(C)); },
     2,
     {1, 1},
     {},
     {0.5, 0.5},
     {},
     {},
     {}},
    // two points only: slot 18 (2, 2) is 2 (2/3)^2 = 8/9, not the exact 16/15
    {"l3_two_points", 2, 0, {-1, 0, 1}, [] { ELEM_L3(EW.XX, element_use(C)); }, 2, {}, {}, {}, {}, {}, {}},
    {"l4_cubic",
     2,
     0,
     {0, 1, 2, 3},
     [] { ELEM_L4(EW.XX, element_use(C)); },
     3,
     {0.375, 1.125, 1.125, 0.375},
     {-1, 0, 0, 1},
     {},
     {},
     {},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, LineCaseTest, ::testing::ValuesIn(kLines),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LineElements, QuadraticMassWithTwoPointsAndOnlyItsSlotsTouched) {
  rt::reset_run_state();
  for (auto& s : EW.SHPMAT) s.fill(7.0);
  EW.XX(1) = -1;
  EW.XX(2) = 0;
  EW.XX(3) = 1;
  ELEM_L3(EW.XX, element_use(C));
  EXPECT_NEAR(EW.SHPMAT[18](2, 2), 8.0 / 9.0, 1e-14);
  EXPECT_EQ(EW.NGU, 2);
  for (int s = 0; s < NSLOTS; ++s) {
    if (s == 3 || s == 9 || s == 18) continue;
    EXPECT_EQ(EW.SHPMAT[static_cast<std::size_t>(s)](1, 1), 7.0) << "slot " << s;
  }
  EXPECT_EQ(EW.SHPMAT[18](4, 4), 7.0);  // beyond NPE
}

TEST(LineElements, ZeroLengthIsReportedNamingTheElement) {
  rt::reset_run_state();
  EW.XX(1) = EW.XX(2) = 1.5;
  EW.IM = 12;
  EW.STOP_ON_BAD = false;
  ELEM_L2(EW.XX, element_use(C));
  EXPECT_EQ(EW.BADEL, ELEM_BAD_JACOBIAN | ELEM_BAD_VOLUME);
}

}  // namespace
}  // namespace tharsil
