// Boundary element stress: the wall distance, the law of the wall and the
// nodal viscous forces with the wall factor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/wall_stress.hpp"
#include "solver/element/workspace.hpp"
#include "tests/element/store_mesh.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

using store_mesh::HandMesh;
using store_mesh::Point;

// A stand-in for the viscous kernels: FV(k, i) = k + 10 i, GV(k, i) = 100 k,
// HV(k, i) = -i, and the ratio it is told to leave.
struct Seen {
  int32_t npe = -1;
  double volume = 0, yavg = 0, ratio_in = 0;
  int calls = 0;
};
Seen seen;
double leave_ratio = 0.5;

void fake_kernel(std::span<const double>, std::span<const int32_t>, int32_t,
                 std::span<double, MAXVFLUX> FV, std::span<double, MAXVFLUX> GV,
                 std::span<double, MAXVFLUX> HV, std::span<double, 2> ELAVG) {
  seen.npe = EW.NPE;
  seen.volume = EW.VOLUME;
  seen.yavg = EW.YAVG;
  seen.ratio_in = ELAVG[1];
  ++seen.calls;
  const int idef = C.IDEF;
  for (int i = 1; i <= EW.NPE; ++i)
    for (int k = 1; k <= idef; ++k) {
      const std::size_t at = static_cast<std::size_t>((i - 1) * idef + k - 1);
      FV[at] = k + 10.0 * i;
      GV[at] = 100.0 * k;
      HV[at] = -i;
    }
  if (leave_ratio >= 0) ELAVG[1] = leave_ratio;
}

class WallStress : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    C.GAM = sp(1.4f);
    C.VISC = 1.8e-5;
    C.TC2 = sp(110.4f);
    C.Reft = 288.0;
    C.Refu = 50.0;
    C.Refl = 1.0;
    C.Redn = 1.2;
    seen = Seen{};
    leave_ratio = 0.5;
  }

  // One element with its own nodes and a uniform gas state of velocity vel
  // (density 1, dimensionless temperature 1).
  void element(int dim, std::vector<Point> pts, Point vel) {
    mesh_ = HandMesh{};
    mesh_.dim = dim;
    mesh_.add(std::move(pts));
    mesh_.finish();
    C.IDIM = C.NDIM1 = dim;
    C.IDEF = dim + 2;
    C.KMIDEF = C.IDEF;
    C.NPE = static_cast<int32_t>(mesh_.elems[0].size());
    EW.IM = 1;
    U_.assign(static_cast<std::size_t>(C.NPE) * C.KMIDEF, 0.0);
    for (int m = 0; m < C.NPE; ++m) {
      double* u = U_.data() + m * C.KMIDEF;
      const double rho = 1.0, p = 1.0 / C.GAM;
      u[0] = rho;
      double q2 = 0;
      for (int c = 0; c < dim; ++c) {
        u[1 + c] = rho * vel[static_cast<std::size_t>(c)];
        q2 += vel[static_cast<std::size_t>(c)] * vel[static_cast<std::size_t>(c)];
      }
      u[C.IDEF - 1] = p / (C.GAM - 1.0) + 0.5 * rho * q2;
    }
  }
  double mut(const WallFace& f) {
    waldrg(U_, mesh_.node_list, mesh_.coords, 0, f);
    return WSW.ELAVG[0];
  }

  HandMesh mesh_;
  std::vector<double> U_;
};

// The thin quadrilateral [0, 1] x [0, h] with its wall along y = 0 (side 1-2).
std::vector<Point> strip(double h) { return {{0, 0, 0}, {1, 0, 0}, {1, h, 0}, {0, h, 0}}; }
const int32_t kBottom[] = {1, 2};
WallFace bottom() { return {{0.0, -1.0, 0.0}, kBottom}; }

TEST_F(WallStress, TheWallDistanceIsTheNearestNodeOffTheFace) {
  element(2, strip(0.01), {1, 0, 0});
  EXPECT_NEAR(wall_distance(mesh_.node_list, mesh_.coords, 0, bottom()), 0.01, 1e-15);
  // the unit cube on its face z = 0, the area vector not of unit length
  element(3,
          {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
          {1, 0, 0});
  const int32_t face[] = {1, 2, 3, 4};
  EXPECT_NEAR(wall_distance(mesh_.node_list, mesh_.coords, 0, {{0, 0, -4.0}, face}), 1.0, 1e-15);
  // a tetrahedron over a slanted face: the apex's distance to the face's plane
  element(3, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {1, 0, 0});
  const int32_t slant[] = {2, 3, 4};
  const double d = wall_distance(mesh_.node_list, mesh_.coords, 0, {{1, 1, 1}, slant});
  EXPECT_NEAR(d, 2.0 / std::sqrt(3.0), 1e-14);
  // no face direction: no distance
  EXPECT_EQ(wall_distance(mesh_.node_list, mesh_.coords, 0, {{0, 0, 0}, slant}), 0.0);
}

TEST_F(WallStress, TheLinearSublayerAddsNoTurbulentViscosity) {
  element(2, strip(0.01), {1e-4, 0, 0});
  EXPECT_NEAR(mut(bottom()), 0.0, 1e-12 * C.VISC);
  EXPECT_DOUBLE_EQ(WSW.YWALL, 0.01);
}

TEST_F(WallStress, TheLogLayerFrictionSatisfiesTheLawOfTheWall) {
  element(2, strip(0.01), {0.1, 0.03, 0});  // the normal component plays no part
  const double mu_t = mut(bottom());
  const double mu = C.VISC;  // temperature 1
  const double Ut = 0.1 * C.Refu, y = 0.01, rd = C.Redn;
  const double tau = (mu_t + mu) * Ut / y;
  const double ut = std::sqrt(tau / rd);
  const double yp = ut * y * rd / mu;
  ASSERT_GT(yp, 30.0);
  ASSERT_LT(yp, 350.0);
  EXPECT_NEAR(Ut / ut, 2.4390244115186124 * std::log(yp) + 5.25, 1e-4);
  EXPECT_GT(mu_t, 0.0);
  EXPECT_TRUE(screen().empty()) << screen();
}

TEST_F(WallStress, NoSlipSpeedOrNoNormalGivesNoFriction) {
  element(2, strip(0.01), {0, 2.0, 0});  // flow straight through the wall
  EXPECT_EQ(mut(bottom()), 0.0);
  element(2, strip(0.01), {1, 0, 0});
  EXPECT_EQ(mut({{0, 0, 0}, kBottom}), 0.0);
  // every node on the face (a collapsed element): no distance, no friction
  element(2, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {1, 0, 0});
  const int32_t all[] = {1, 2, 3, 4};
  EXPECT_EQ(mut({{0, -1, 0}, all}), 0.0);
  EXPECT_TRUE(screen().empty()) << screen();
}

TEST_F(WallStress, ALargeYPlusIsReportedAndTheLastValuesKept) {
  element(2, strip(0.01), {1000, 0, 0});
  EXPECT_NEAR(mut(bottom()), 0.0, 1e-12 * C.VISC);
  const auto l = screen_lines();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " Warning! y_plus value too large");
  EXPECT_EQ(l[2].substr(0, 27), " element numbe =         1 ");
  EXPECT_NE(l[2].find(" y_plus = "), std::string::npos);
}

TEST_F(WallStress, AVanishingDensityStopsTheRun) {
  element(2, strip(0.01), {1, 0, 0});
  for (int m = 0; m < 4; ++m) U_[static_cast<std::size_t>(m * C.KMIDEF)] = 1e-30;
  EXPECT_THROW(mut(bottom()), rt::Stop);
  EXPECT_NE(screen().find("In subroutine waldrg"), std::string::npos);
  EXPECT_NE(screen().find("Element Density is too small, density = "), std::string::npos);
  EXPECT_NE(screen().find("Element number =        1"), std::string::npos);
}

TEST_F(WallStress, NodalForcesAreTheKernelsMomentumRowsTimesTheWallFactor) {
  struct Case {
    int dim;
    std::vector<Point> pts;
    std::vector<int32_t> face;
    Point normal;
    int integrated;  // nodes the kernel sees: what the element routine leaves in NPE
  };
  const std::vector<Case> cases = {
      {2, strip(0.5), {1, 2}, {0, -1, 0}, 4},
      {3,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
       {1, 2, 3, 4},
       {0, 0, -1},
       8},
      {2, store_mesh::plane_element(store_mesh::plane_kind(10), 0), {1, 2, 3, 4}, {0, -1, 0}, -1},
  };
  const ViscousKernels kernels{fake_kernel, fake_kernel};
  for (auto c : cases) {
    if (c.integrated < 0) {  // the ten-node triangle routine decides
      for (int m = 1; m <= 10; ++m) EW.XX(m) = c.pts[m - 1][0], EW.YY(m) = c.pts[m - 1][1];
      ELEM_T10(EW.XX, EW.YY, element_use(C));
      c.integrated = EW.NPE;
    }
    element(c.dim, c.pts, {1, 0, 0});
    const int npe = C.NPE, nd = C.NDIM1, idef = C.IDEF;
    std::vector<double> vf(static_cast<std::size_t>(npe * nd), 99.0);
    seen = Seen{};
    ELMSTRESS(mesh_.node_list, U_, mesh_.coords, vf, 0, {c.normal, c.face}, kernels,
              element_use(C));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.npe, c.integrated);
    EXPECT_GT(seen.volume, 0.0) << "the element is integrated before the kernel";
    for (int i = 1; i <= npe; ++i)
      for (int k = 1; k <= nd; ++k) {
        const double want =
            i <= c.integrated ? ((k + 1) + 10.0 * i + 100.0 * (k + 1) - i) * 1.5 : 0.0;
        EXPECT_DOUBLE_EQ(vf[static_cast<std::size_t>((i - 1) * nd + k - 1)], want)
            << "npe " << npe << " node " << i << " component " << k;
      }
    EXPECT_EQ(static_cast<int>(vf.size()), npe * nd);
    (void)idef;
  }
}

TEST_F(WallStress, TheAxisymmetricKernelGetsTheMeanRadiusAndTheWallFunctionsRatio) {
  C.IAXIAL = 1;
  leave_ratio = -1;  // the axisymmetric kernel leaves the ratio alone
  element(2, {{0, 1, 0}, {1, 1, 0}, {1, 1.01, 0}, {0, 1.01, 0}}, {1, 0, 0});
  std::vector<double> vf(8, 0.0);
  ELMSTRESS(mesh_.node_list, U_, mesh_.coords, vf, 0, bottom(), {nullptr, fake_kernel},
            element_use(C));
  EXPECT_DOUBLE_EQ(seen.yavg, 1.005);
  EXPECT_GT(WSW.ELAVG[0], 0.0);
  EXPECT_DOUBLE_EQ(seen.ratio_in, WSW.ELAVG[0] / C.VISC);
  EXPECT_DOUBLE_EQ(vf[0], ((2 + 10.0 + 200.0 - 1) * (1 + WSW.ELAVG[0] / C.VISC)));
  // without a kernel for the run's geometry the call is refused
  EXPECT_THROW(ELMSTRESS(mesh_.node_list, U_, mesh_.coords, vf, 0, bottom(), {fake_kernel, nullptr},
                         element_use(C)),
               rt::Stop);
}

}  // namespace
}  // namespace tharsil
