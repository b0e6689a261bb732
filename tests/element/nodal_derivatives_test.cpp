// Shape-function derivatives at the nodes of every kind and the nodal
// temperature gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/nodal_derivatives.hpp"
#include "solver/element/workspace.hpp"
#include "tests/element/store_mesh.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

namespace sk = solid_kinds;
using store_mesh::Point;

struct NodalCase {
  const char* name;
  int dim, npe;
  int apex;  // pyramid apex node, 0 for none
  std::vector<Point> (*element)();
};

std::vector<Point> plane(int npe) {
  return store_mesh::plane_element(store_mesh::plane_kind(npe), 0.0);
}

const std::vector<NodalCase>& nodal_cases() {
  static const std::vector<NodalCase> c = {
      {"T3", 2, 3, 0, [] { return plane(3); }},
      {"Q4", 2, 4, 0, [] { return plane(4); }},
      {"Q5", 2, 5, 0, [] { return plane(5); }},
      {"T6", 2, 6, 0, [] { return plane(6); }},
      {"T7", 2, 7, 0, [] { return plane(7); }},
      {"Q8", 2, 8, 0, [] { return plane(8); }},
      {"Q9", 2, 9, 0, [] { return plane(9); }},
      {"TE4", 3, 4, 0, [] { return store_mesh::solid_element(sk::tet4(), false, 0); }},
      {"PY5", 3, 5, 5, [] { return store_mesh::solid_element(sk::pyr5(), true, 0); }},
      {"PR6", 3, 6, 0, [] { return store_mesh::solid_element(sk::prism6(), false, 0); }},
      {"HE8", 3, 8, 0, [] { return store_mesh::solid_element(sk::hex8(), false, 0); }},
      {"TE10", 3, 10, 0, [] { return store_mesh::solid_element(sk::tet10(), false, 0); }},
      {"PY13", 3, 13, 13, [] { return store_mesh::solid_element(sk::pyr13(), true, 0); }},
      {"PR15", 3, 15, 0, [] { return store_mesh::solid_element(sk::prism15(), false, 0); }},
      {"PR18", 3, 18, 0, [] { return store_mesh::solid_element(sk::prism18(), false, 0); }},
      {"HE20", 3, 20, 0, [] { return store_mesh::solid_element(sk::hex20(), false, 0); }},
      {"HE27", 3, 27, 0, [] { return store_mesh::solid_element(sk::hex27(), false, 0); }},
  };
  return c;
}

void place(const std::vector<Point>& p) {
  for (std::size_t m = 0; m < p.size(); ++m) {
    EW.XX.v[m] = p[m][0];
    EW.YY.v[m] = p[m][1];
    EW.ZZ.v[m] = p[m][2];
  }
}

TEST(NodalDerivatives, EveryKindDifferentiatesLinearFieldsExactlyAtEveryNode) {
  for (const auto& k : nodal_cases()) {
    reset_element_work();
    const auto pts = k.element();
    ASSERT_EQ(static_cast<int>(pts.size()), k.npe) << k.name;
    place(pts);
    EW.NPE = k.npe;
    ASSERT_TRUE(run_nodal_derivatives(k.dim, k.npe)) << k.name;
    for (int i = 1; i <= k.npe; ++i)
      for (int s = 0; s < k.dim; ++s) {
        double sum = 0, scale = 0;
        double lin[3] = {0, 0, 0};
        for (int j = 1; j <= k.npe; ++j) {
          const double d = EW.SHPMAT[static_cast<std::size_t>(s)](i, j);
          ASSERT_TRUE(std::isfinite(d))
              << k.name << " node " << i << (i == k.apex ? " (apex)" : "");
          sum += d;
          scale += std::fabs(d);
          for (int t = 0; t < k.dim; ++t)
            lin[t] += d * pts[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(t)];
        }
        const double tol = 1e-12 * std::max(1.0, scale);
        EXPECT_NEAR(sum, 0.0, tol) << k.name << " row " << i << " slot " << s;
        for (int t = 0; t < k.dim; ++t)
          EXPECT_NEAR(lin[t], s == t ? 1.0 : 0.0, 10 * tol)
              << k.name << " row " << i << " slot " << s << " coordinate " << t;
      }
  }
}

TEST(NodalDerivatives, OnlyTheElementsRowsAndColumnsAreWritten) {
  for (const auto& k : nodal_cases()) {
    reset_element_work();
    for (int s = 0; s < 3; ++s) EW.SHPMAT[static_cast<std::size_t>(s)].fill(7.0);
    place(k.element());
    EW.NPE = k.npe;
    run_nodal_derivatives(k.dim, k.npe);
    for (int s = 0; s < 3; ++s) {
      const Mat27& m = EW.SHPMAT[static_cast<std::size_t>(s)];
      if (k.npe < MAXNPE) {
        EXPECT_EQ(m(k.npe + 1, 1), 7.0) << k.name;
        EXPECT_EQ(m(1, k.npe + 1), 7.0) << k.name;
      }
      if (s == 2 && k.dim == 2) {
        EXPECT_EQ(m(1, 1), 7.0) << k.name << ": slot 2 is not the plane kinds'";
      }
    }
  }
}

TEST(NodalDerivatives, TheWorkedValues) {
  rt::reset_run_state();
  // the 4-node square at its reference positions, in either orientation
  const double sx[] = {-1, 1, 1, -1}, sy[] = {-1, -1, 1, 1};
  for (int m = 1; m <= 4; ++m) EW.XX(m) = sx[m - 1], EW.YY(m) = sy[m - 1];
  NDER_Q4(EW.XX, EW.YY);
  const Mat27 &S0 = EW.SHPMAT[0], &S1 = EW.SHPMAT[1];
  EXPECT_DOUBLE_EQ(S0(1, 1), -0.5);
  EXPECT_DOUBLE_EQ(S0(1, 2), 0.5);
  EXPECT_DOUBLE_EQ(S0(1, 3), 0.0);
  EXPECT_DOUBLE_EQ(S0(1, 4), 0.0);
  EXPECT_DOUBLE_EQ(S1(1, 1), -0.5);
  EXPECT_DOUBLE_EQ(S1(1, 4), 0.5);
  const double rx[] = {-1, -1, 1, 1}, ry[] = {-1, 1, 1, -1};
  for (int m = 1; m <= 4; ++m) EW.XX(m) = rx[m - 1], EW.YY(m) = ry[m - 1];
  NDER_Q4(EW.XX, EW.YY);
  EXPECT_DOUBLE_EQ(S0(1, 1), -0.5);
  EXPECT_DOUBLE_EQ(S1(1, 1), -0.5);
  EXPECT_DOUBLE_EQ(S0(1, 4), 0.5);
  EXPECT_DOUBLE_EQ(S1(1, 2), 0.5);

  // the 7-node triangle at its reference positions: row 7 at the centroid
  const double T = 1.0 / 3.0;
  const double tx[] = {1, .5, 0, 0, 0, .5, T}, ty[] = {0, .5, 1, .5, 0, 0, T};
  for (int m = 1; m <= 7; ++m) EW.XX(m) = tx[m - 1], EW.YY(m) = ty[m - 1];
  NDER_T7(EW.XX, EW.YY);
  const double row7[] = {T, 4 * T, 0, -4 * T, -T, 0, 0};
  for (int j = 1; j <= 7; ++j) EXPECT_NEAR(S0(7, j), row7[j - 1], 1e-14) << "column " << j;

  // the 20-node hexahedron at its reference positions: row 14 at (0, -1, 1)
  const auto h = sk::hex20();
  for (int m = 1; m <= 20; ++m) {
    EW.XX(m) = h[static_cast<std::size_t>(m - 1)][0];
    EW.YY(m) = h[static_cast<std::size_t>(m - 1)][1];
    EW.ZZ(m) = h[static_cast<std::size_t>(m - 1)][2];
  }
  NDER_HE20(EW.XX, EW.YY, EW.ZZ);
  EXPECT_NEAR(S0(14, 14), 0.0, 1e-15);
  EXPECT_NEAR(S0(14, 13), -0.5, 1e-15);
}

TEST(NodalDerivatives, EitherOrientationGivesTheSameDerivatives) {
  for (const auto& k : plane_kinds::plane_kinds()) {
    if (k.npe == 10 || k.npe == 12) continue;
    reset_element_work();
    NodeVec x, y;
    plane_kinds::distorted_nodes(k, x, y);
    EW.XX = x;
    EW.YY = y;
    run_nodal_derivatives(2, k.npe);
    const Mat27 a0 = EW.SHPMAT[0], a1 = EW.SHPMAT[1];
    for (int m = 1; m <= k.npe; ++m) {
      EW.XX(m) = x(k.reversed[static_cast<std::size_t>(m - 1)]);
      EW.YY(m) = y(k.reversed[static_cast<std::size_t>(m - 1)]);
    }
    run_nodal_derivatives(2, k.npe);
    for (int i = 1; i <= k.npe; ++i)
      for (int j = 1; j <= k.npe; ++j) {
        const int ri = k.reversed[static_cast<std::size_t>(i - 1)],
                  rj = k.reversed[static_cast<std::size_t>(j - 1)];
        EXPECT_NEAR(EW.SHPMAT[0](i, j), a0(ri, rj), 1e-12) << k.name;
        EXPECT_NEAR(EW.SHPMAT[1](i, j), a1(ri, rj), 1e-12) << k.name;
      }
  }
}

// ------------------------------------------------------------ NODDERIV ---

class NodalGradient : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    C.GAM = sp(1.4f);
    C.CP = 2.5;
    C.CONDUT = 0.04;
    C.VISC = 1.8e-5;
    C.Redn = 1.2;
    C.Refu = 3.0;
    C.Refl = 0.5;
    C.Reft = 1.5;
  }
  double D() const { return (C.Redn * C.Refu * C.Refl) * (C.VISC * C.CP) / (C.VISC * C.CONDUT); }

  // One element of the kind with states from f(x, y, z) -> conservative state.
  template <class F>
  void element(const NodalCase& k, int kmidef, F state) {
    mesh_ = store_mesh::HandMesh{};
    mesh_.dim = k.dim;
    mesh_.add(k.element());
    mesh_.finish();
    C.NDIM1 = k.dim;
    C.KMIDEF = kmidef;
    C.NPE = k.npe;
    U_.assign(static_cast<std::size_t>(k.npe) * kmidef, 0.0);
    for (int m = 1; m <= k.npe; ++m) {
      const double* x = mesh_.coords.data() + (m - 1) * k.dim;
      state(x[0], x[1], k.dim == 3 ? x[2] : 0.0, U_.data() + (m - 1) * kmidef);
    }
  }
  std::array<double, 3> gradient(int lnod) {
    std::array<double, 3> g{9, 9, 9};
    C.LNOD = lnod;
    NODDERIV(mesh_.node_list, U_, mesh_.coords, g, 0, C.ITYPE == Problem::inco_heat);
    return g;
  }
  store_mesh::HandMesh mesh_;
  std::vector<double> U_;
};

TEST_F(NodalGradient, AUniformStateHasNoGradient) {
  C.ITYPE = Problem::compressible;
  for (const auto& k : nodal_cases()) {
    C.IDEF = k.dim + 2;
    element(k, C.IDEF + 2, [&](double, double, double, double* u) {
      u[0] = 1.3;
      u[1] = 0.4;
      u[2] = -0.2;
      if (k.dim == 3) u[3] = 0.1;
      u[C.IDEF - 1] = 2.9;
    });
    for (int l = 1; l <= k.npe; ++l) {
      const auto g = gradient(l);
      for (int c = 0; c < k.dim; ++c) EXPECT_NEAR(g[c], 0.0, 1e-9) << k.name << " node " << l;
      if (k.dim == 2) {
        EXPECT_EQ(g[2], 9.0) << "only NDIM1 components are written";
      }
    }
  }
}

TEST_F(NodalGradient, ALinearTemperatureGivesItsSlopeOverTheConductionFactor) {
  const double cx = 0.7, cy = -0.3, cz = 0.25;
  for (const auto& k : nodal_cases()) {
    // flow with heat: the temperature follows the velocity components
    C.ITYPE = Problem::inco_heat;
    C.IDEF = k.dim + 2;
    element(k, C.IDEF, [&](double x, double y, double z, double* u) {
      u[k.dim] = cx * x + (k.dim >= 2 ? cy * y : 0.0) + (k.dim == 3 ? cz * z : 0.0);
    });
    for (int l = 1; l <= k.npe; ++l) {
      const auto g = gradient(l);
      EXPECT_NEAR(g[0], cx / D(), 1e-9) << k.name << " node " << l;
      EXPECT_NEAR(g[1], cy / D(), 1e-9) << k.name << " node " << l;
      if (k.dim == 3) {
        EXPECT_NEAR(g[2], cz / D(), 1e-9) << k.name << " node " << l;
      }
    }
    // compressible gas at rest with that temperature: T = gam (gam - 1) e
    C.ITYPE = Problem::compressible;
    element(k, C.IDEF + 1, [&](double x, double y, double z, double* u) {
      const double t = 1.0 + cx * x + cy * y + (k.dim == 3 ? cz * z : 0.0);
      u[0] = 1.1;
      u[C.IDEF - 1] = u[0] * t / (C.GAM * (C.GAM - 1.0));
    });
    const double a = C.CP * C.Reft / (C.Refu * C.Refu * D());
    const auto g = gradient(1);
    EXPECT_NEAR(g[0], a * cx, 1e-9) << k.name;
    EXPECT_NEAR(g[1], a * cy, 1e-9) << k.name;
  }
}

TEST_F(NodalGradient, NoNodesOrNoKindGiveZero) {
  C.ITYPE = Problem::inco_heat;
  C.IDEF = 4;
  element(nodal_cases()[1], 4, [](double x, double, double, double* u) { u[2] = x; });
  C.NPE = 0;
  auto g = gradient(1);
  EXPECT_EQ(g[0], 0.0);
  EXPECT_EQ(g[1], 0.0);
  // a ten-node plane element has no derivative routine
  mesh_ = store_mesh::HandMesh{};
  mesh_.dim = 2;
  mesh_.add(plane(10));
  mesh_.finish();
  U_.assign(40, 1.0);
  C.NPE = 10;
  for (auto& s : EW.SHPMAT) s.fill(5.0);
  g = gradient(1);
  EXPECT_EQ(g[0], 0.0);
  EXPECT_EQ(g[1], 0.0);
  // a node outside the element is refused
  C.NPE = 4;
  mesh_ = store_mesh::HandMesh{};
  mesh_.dim = 2;
  mesh_.add(plane(4));
  mesh_.finish();
  U_.assign(16, 1.0);
  EXPECT_THROW(gradient(5), rt::Stop);
}

}  // namespace
}  // namespace tharsil
