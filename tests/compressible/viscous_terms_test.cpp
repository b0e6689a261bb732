// The viscous kernels on single elements: what they write, the fractional-step
// clearing, the axisymmetric terms and the values they leave behind.
#include "solver/compressible/viscous_terms.hpp"

#include <cmath>

#include "runtime/message.hpp"

#include "solver/compressible/viscous_stress.hpp"
#include "solver/element/element_kinds.hpp"
#include "tests/compressible/gas_cases.hpp"
#include "tests/support/same_bits.hpp"

namespace tharsil {
namespace {

using namespace gas_test;

class ViscousTerms : public GasFixture {
 protected:
  // One element of the kind with a general smooth state at its nodes.
  void element(int idim, int npe, double yshift = 0.0) {
    gas_run(idim);
    C.VISC = 0.01;
    p = idim == 3 ? solid_patch(1) : plane_patch(1, npe);
    for (std::size_t i = 1; i < p.coords.size(); i += static_cast<std::size_t>(idim))
      p.coords[i] += yshift;
    ucons.clear();
    for (int n = 1; n <= p.nodes(); ++n) {
      const double x = p.x(n, 0), y = p.x(n, 1), z = idim == 3 ? p.x(n, 2) : 0.0;
      const St U =
          state(1.0 + 0.1 * x, {0.3 * y * y - 0.1 * x, 0.2 * x * y + 0.1, 0.1 * z * x - 0.2 * y},
                0.8 + 0.1 * x * y);
      ucons.insert(ucons.end(), U.begin(), U.begin() + C.IDEF);
    }
    integrate(p, 0);
  }
  void run_pl() { VISC_PL(ucons, FV, GV, HV, p.list, 0, matrices_of(EW), elavg); }
  void run_ax() {
    EW.YAVG = 0;
    for (int l = 1; l <= EW.NPE; ++l) EW.YAVG += EW.YY(l) / EW.NPE;
    VISC_AX(ucons, FV, GV, HV, p.list, 0, matrices_of(EW));
  }

  Patch p;
  std::vector<double> ucons;
  std::array<double, 2> elavg = {0, 0};
};

TEST_F(ViscousTerms, EntriesWrittenByKind) {
  // triangle, IDEF 4: FV, GV entries 2..4 of three nodes, HV zero; hexahedron,
  // IDEF 5: every entry but the mass row
  element(2, 3);
  FV.fill(9);
  GV.fill(9);
  HV.fill(9);
  run_pl();
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) {
      const int q = i * 4 + k;
      if (k == 0) {
        EXPECT_EQ(FV[q], 0.0);
        EXPECT_EQ(GV[q], 0.0);
      } else {
        EXPECT_NE(FV[q], 0.0) << q;
        EXPECT_NE(GV[q], 0.0) << q;
      }
      EXPECT_EQ(HV[q], 0.0) << q;
    }
  EXPECT_EQ(FV[12], 9.0) << "entries past the element are left alone";
  element(3, 8);
  run_pl();
  for (int q = 0; q < 40; ++q) {
    if (q % 5 == 0) {
      EXPECT_EQ(FV[q] + GV[q] + HV[q], 0.0);
    } else {
      EXPECT_NE(FV[q], 0.0) << q;
      EXPECT_NE(GV[q], 0.0) << q;
      EXPECT_NE(HV[q], 0.0) << q;
    }
  }
}

TEST_F(ViscousTerms, NoNodesTouchNothing) {
  element(2, 4);
  FV.fill(3);
  C.Renold = 123;
  elavg = {5, 6};
  ElemMatrices m = matrices_of(EW);
  m.NPE = 0;
  VISC_PL(ucons, FV, GV, HV, p.list, 0, m, elavg);
  VISC_AX(ucons, FV, GV, HV, p.list, 0, m);
  EXPECT_EQ(FV[0], 3.0);
  EXPECT_EQ(C.Renold, 123.0);
  EXPECT_EQ(elavg[1], 6.0);
}

TEST_F(ViscousTerms, RepeatedCallsOverwrite) {
  element(2, 4);
  run_pl();
  const auto first = FV;
  run_pl();
  EXPECT_EQ(FV, first);
}

TEST_F(ViscousTerms, LeavesTheReynoldsNumberAndTheViscosityRatio) {
  element(2, 4);
  C.Redn = 2.0;
  C.Refl = 0.5;
  C.Refu = 3.0;
  elavg = {0.04, 0};
  run_pl();
  EXPECT_DOUBLE_EQ(C.Renold, 2.0 * 3.0 * 0.5 / 0.01);
  // the ratio uses the molecular viscosity of the last node
  const double* q = ucons.data() + (p.list[3] - 1) * C.IDEF;
  const double rho = q[0], u = q[1] / rho, v = q[2] / rho;
  const double T = C.GAM * (C.GAM - 1) * (q[3] - 0.5 * rho * (u * u + v * v)) / rho;
  const double S = C.TC2 / C.Reft, mu = 0.01 * (1 + S) * T * std::sqrt(T) / (T + S);
  EXPECT_NEAR(elavg[1], 0.04 / mu, 1e-12 * (0.04 / mu));
  C.Renold = 0;
  C.IAXIAL = 1;
  run_ax();
  EXPECT_DOUBLE_EQ(C.Renold, 2.0 * 3.0 * 0.5 / 0.01);
}

TEST_F(ViscousTerms, StressMovesMomentumAndEnergyBetweenTheNodesAndMakesNone) {
  // At one temperature (one viscosity) in a sheared flow, the viscous fluxes
  // of the element's nodes sum to zero in every equation: the work of the
  // stress carries energy from node to node.  With each node's own velocity
  // in the work, the energy sum was the element's dissipation, taken out of
  // the energy instead of turned into heat.
  const struct { int idim, npe; } kinds[] = {{2, 3}, {2, 4}, {3, 8}};
  for (const auto& k : kinds) {
    element(k.idim, k.npe);
    for (int n = 1; n <= p.nodes(); ++n) {
      const double rho = 1.0 + 0.1 * p.x(n, 0);
      const St U = state(rho, {0.4 * p.x(n, 1), -0.3 * p.x(n, 0), 0.2 * p.x(n, 1)}, 0.8 * rho);
      std::copy(U.begin(), U.begin() + C.IDEF, ucons.begin() + (n - 1) * C.IDEF);
    }
    run_pl();
    for (int q = 1; q < C.IDEF; ++q) {
      double sum = 0, size = 0;
      for (int i = 0; i < k.npe; ++i) {
        const double f = FV[i * C.IDEF + q] + GV[i * C.IDEF + q] + HV[i * C.IDEF + q];
        sum += f;
        size += std::abs(f);
      }
      EXPECT_GT(size, 1e-4) << k.npe << " nodes, equation " << q + 1;
      EXPECT_NEAR(sum, 0.0, 1e-13) << k.npe << " nodes, equation " << q + 1;
    }
  }
}

TEST_F(ViscousTerms, FractionalStepClearsTheXPairsInPlace) {
  element(2, 4);
  C.IFRAC = 1;
  const Mat27 slot4 = EW.SHPMAT[4];
  run_pl();
  const auto first = GV;
  for (int s : {3, 6, 7, 9})
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) EXPECT_EQ(EW.SHPMAT[s](i, j), 0.0) << s << " " << i << j;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(EW.SHPMAT[4](i, j), slot4(i, j));
  // transposed entries (j, i), j > i, were still there during node i's pass:
  // the second call, on the cleared slots, differs
  run_pl();
  const auto second = GV;
  C.IFRAC = 0;
  run_pl();
  EXPECT_EQ(GV, second);
  EXPECT_NE(first, second);
}

TEST_F(ViscousTerms, AxisymmetricWithoutRadialVelocity) {
  // v = 0: no radial source sr, and tau_xx, tau_yy lose their v / r parts, so
  // they match the planar kernel on the same radius-weighted matrices
  element(2, 4, 1.0);
  C.IAXIAL = 1;
  integrate(p, 0);
  for (int n = 1; n <= p.nodes(); ++n) {
    double* q = ucons.data() + (n - 1) * C.IDEF;
    q[3] -= 0.5 * q[2] * q[2] / q[0];
    q[2] = 0;
  }
  run_ax();
  const auto fa = FV, ga = GV, ha = HV;
  run_pl();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ha[i * 4 + 2], 0.0) << i;
    EXPECT_EQ(ha[i * 4], 0.0) << i;
    for (int k : {1, 2}) {
      EXPECT_NEAR(fa[i * 4 + k], FV[i * 4 + k], 1e-12) << i << " " << k;
      EXPECT_NEAR(ga[i * 4 + k], GV[i * 4 + k], 1e-12) << i << " " << k;
    }
  }
  EXPECT_NE(ha[1], 0.0);
}

TEST_F(ViscousTerms, AxisymmetricUniformStateKeepsTheRadiusTerms) {
  element(2, 4, 1.0);
  C.IAXIAL = 1;
  integrate(p, 0);
  for (int n = 1; n <= p.nodes(); ++n) {
    const St U = state(1.0, {0.2, 0.3, 0}, 0.9);
    std::copy(U.begin(), U.begin() + 4, ucons.begin() + (n - 1) * 4);
  }
  run_ax();
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(std::abs(FV[i * 4 + 1]), 1e-6) << i;  // v / r part of tau_xx
    EXPECT_GT(std::abs(HV[i * 4 + 2]), 1e-6) << i;  // radial source
  }
}

TEST_F(ViscousTerms, OneDimensionalAxisymmetricSources) {
  // 1D spherical line, radial velocity u: only slots 3, 9 and 18 exist
  gas_run(1);
  C.VISC = 0.01;
  C.IAXIAL = 1;
  C.ITYPGE = 2;
  EW.XX(1) = 1.0;
  EW.XX(2) = 1.5;
  ELEM_L2(EW.XX, element_use(C));
  ElemMatrices m;
  m.NPE = 2;
  m.YAVG = 1.25;
  for (int s : {3, 9, 18}) m.SHPMAT[s] = MatView{EW.SHPMAT[s].data(), 1, MAXNPE};
  const St a = state(1.0, {0.2, 0, 0}, 1.0), b = state(1.0, {0.3, 0, 0}, 1.0);
  std::vector<double> u = {a[0], a[1], a[2], b[0], b[1], b[2]};
  const std::vector<int32_t> list = {1, 2};
  VISC_AX(u, FV, GV, HV, list, 0, m);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(GV[i * 3 + 1], 0.0);
    EXPECT_NE(HV[i * 3 + 1], 0.0);
    EXPECT_NE(FV[i * 3 + 1], 0.0);
  }
  m.SHPMAT[9] = MatView{};
  EXPECT_THROW(VISC_AX(u, FV, GV, HV, list, 0, m), rt::Stop);
  EXPECT_NE(screen().find("slot 9"), std::string::npos);
}

// The orders of the normal stresses' cross terms of both families.
struct CrossFirst {
  static constexpr const char* name = "stress";
  static constexpr bool x_first = true;
};
struct OtherFirst {
  static constexpr const char* name = "stress";
  static constexpr bool x_first = false;
};

TEST(PlanarStress, FourNodesInLanesGiveTheNodeByNodeBits) {
  // Arbitrary unsymmetric matrices and node values: each lane must repeat the
  // node's own sums, for every dimension and velocity count, both orders of
  // the cross terms and both layouts of the matrices (workspace columns,
  // record rows).
  constexpr int stride = 7;
  std::array<std::array<double, 16>, 9> rows{};
  std::array<std::array<double, MAXNPE * MAXNPE>, 9> cols{};
  for (int s = 3; s <= 8; ++s)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double v = std::sin(1.7 * s + 0.9 * i - 1.3 * j + 0.1 * i * j) * std::pow(3.0, j - i);
        rows[s][i * 4 + j] = v;
        cols[s][i + j * MAXNPE] = v;
      }
  double u[MAXNPE] = {0.31, -0.7, 1.9, 0.05}, v[MAXNPE] = {-1.1, 0.4, 0.33, 2.2},
         w[MAXNPE] = {0.8, -0.25, 0.6, -1.7}, T[MAXNPE] = {1.0, 1.3, 0.92, 1.11};
  gas::ViscCoefs vc{};
  for (int i = 0; i < 4; ++i) vc.mue[i] = 0.01 * (i + 1.5), vc.kap[i] = 0.02 / (i + 0.7);
  auto check = [&]<int IDIM, int NV, class Terms>() {
    for (bool record : {false, true}) {
      SCOPED_TRACE("dimension " + std::to_string(IDIM) + ", velocities " + std::to_string(NV) +
                   (record ? ", record rows" : ", workspace columns"));
      ElemMatrices el;
      el.NPE = 4;
      for (int s = 3; s <= 8; ++s)
        el.SHPMAT[s] = record ? MatView{rows[s].data(), 4, 1} : MatView{cols[s].data(), 1, MAXNPE};
      double F[2][3][4 * stride];
      for (int k = 0; k < 2; ++k)
        for (auto& a : F[k]) std::fill(std::begin(a), std::end(a), 9.0);
      for (int k = 0; k < 2; ++k)
        gas::planar_stress<IDIM, NV, Terms>({u, v, w, T}, vc, F[k][0], F[k][1], F[k][2], stride, el,
                                            0, k == 0);
      for (int d = 0; d < 3; ++d)
        EXPECT_TRUE(testing_support::same_bits(F[0][d], F[1][d])) << "row " << d;
      EXPECT_NE(F[0][0][stride + 1], 0.0);
    }
  };
  check.template operator()<1, 1, CrossFirst>();
  check.template operator()<2, 2, CrossFirst>();
  check.template operator()<2, 2, OtherFirst>();
  check.template operator()<2, 3, CrossFirst>();
  check.template operator()<2, 3, OtherFirst>();
  check.template operator()<3, 3, CrossFirst>();
  check.template operator()<3, 3, OtherFirst>();
}

}  // namespace
}  // namespace tharsil
