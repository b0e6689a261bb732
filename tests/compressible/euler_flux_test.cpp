// The Euler flux of one state and the element's nodal flux vectors.
#include "solver/compressible/euler_flux.hpp"

#include "solver/compressible/family/node_sides.hpp"
#include "tests/compressible/gas_cases.hpp"

namespace tharsil {
namespace {

using namespace gas_test;

class EulerFlux : public GasFixture {};

TEST_F(EulerFlux, HandValuesInOneTwoAndThreeDimensions) {
  struct Case {
    int idim;
    St U;
    std::array<double, 3> n;
    std::vector<double> F;
    double p;
  };
  // GAM 1.4 exactly: rho 2, p 1.5 -> rho e = 3.75
  const Case cases[] = {
      // u = 3, n = 2: un = 6
      {1, {2, 6, 12.75}, {2, 0, 0}, {12, 39, 85.5}, 1.5},
      // u = (1, 2), n = (1, -1): un = -1
      {2, {2, 2, 4, 8.75}, {1, -1, 0}, {-2, -0.5, -5.5, -10.25}, 1.5},
      // u = (1, 0, -1), n = (0.5, 2, 1): un = -0.5
      {3, {2, 2, 0, -2, 5.75}, {0.5, 2, 1}, {-1, -0.25, 3, 2.5, -3.625}, 1.5},
  };
  for (const Case& c : cases) {
    gas_run(c.idim);
    C.GAM = 1.4;
    double F[MAXDEF] = {};
    EUL_FLUX(c.U.data(), F, c.n[0], c.n[1], c.n[2]);
    expect_close(F, c.F.data(), C.IDEF, 1e-14, "F");
    EXPECT_DOUBLE_EQ(C.PWAL, c.p);
  }
}

TEST_F(EulerFlux, NodalVectorsAreTheFluxesAlongTheAxes) {
  // ten nodes: the table takes elements of up to 27
  for (int idim : {1, 2, 3}) {
    gas_run(idim);
    const int npe = 10;
    std::vector<double> ucons;
    std::vector<int32_t> list;
    for (int i = 1; i <= npe; ++i) {
      const St U = state(1.0 + 0.1 * i, {0.3 * i, -0.2 + 0.05 * i, 0.1 * i}, 0.7 + 0.02 * i);
      ucons.insert(ucons.end(), U.begin(), U.begin() + C.IDEF);
      list.push_back(npe + 1 - i);  // reversed order: vectors follow the node list
    }
    EMATK.a.fill(-99.0);
    FLUX_JAC(0, list, ucons, npe);
    for (int i = 1; i <= npe; ++i) {
      const double* U = ucons.data() + (list[i - 1] - 1) * C.IDEF;
      for (int k = 1; k <= C.IDEF; ++k) EXPECT_EQ(EMATK(i, k, 1), U[k - 1]);
      for (int d = 0; d < 3; ++d) {
        double n[3] = {0, 0, 0}, F[MAXDEF];
        n[d] = 1.0;
        EUL_FLUX(U, F, n[0], n[1], n[2]);
        for (int k = 1; k <= C.IDEF; ++k) {
          const double want = d < idim ? F[k - 1] : 0.0;
          EXPECT_NEAR(EMATK(i, k, 2 + d), want, 1e-14) << idim << " node " << i << " k " << k;
        }
      }
      for (int k = 1; k <= C.IDEF; ++k) {
        EXPECT_EQ(EMATK(i, k, 5), 0.0);
        EXPECT_EQ(EMATK(i, k, 6), 0.0);  // planar run: no source vector
      }
    }
  }
}

TEST_F(EulerFlux, FluxSumsAreTheNodalTableSumsBitForBit) {
  // The predictor's sums from the nodal vectors formed from the node sides
  // against the same sums over FLUX_JAC's table, in one, two and three
  // dimensions, planar and axisymmetric (the source enters with kt in three
  // dimensions); ten nodes, and the four of a planar quadrilateral, whose
  // nodes are taken in the lanes at once.
  struct Case {
    int idim, axial;
    double kt;
    int npe;
  } cases[] = {{1, 0, 0.0, 10}, {2, 0, 0.0, 10}, {2, 1, 0.0, 10},
               {3, 0, 0.0, 10}, {3, 1, 0.7, 10}, {2, 0, 0.0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "idim " << c.idim << " axial " << c.axial << " npe "
                                    << c.npe);
    gas_run(c.idim);
    C.IAXIAL = c.axial;
    const LaneElement x(c.npe);
    const ElemIntegrals el = x.integrals();
    double m[MAXDEF], dv[MAXDEF];
    C.INODE = x.npe;
    const gas::NodeSides sides = pgas::form_node_sides(x.ucons, false);
    flux_sums(0, x.list, x.ucons, sides, el, c.kt, m, dv);
    FLUX_JAC(0, x.list, x.ucons, x.npe);
    for (int i = 1; i <= C.IDEF; ++i) {
      double wm = 0, wd = 0;
      for (int k = 1; k <= x.npe; ++k) {
        wm += EMATK(k, i, 1) * x.A[k - 1];
        double d = EMATK(k, i, 2) * x.B[k - 1];
        if (c.idim >= 2) d += EMATK(k, i, 3) * x.Cy[k - 1];
        if (c.idim == 3) d += (EMATK(k, i, 4) + c.kt * EMATK(k, i, 6)) * x.D[k - 1];
        wd += d;
      }
      EXPECT_EQ(m[i - 1], wm) << "component " << i;
      EXPECT_EQ(dv[i - 1], wd) << "component " << i;
    }
  }
}

TEST_F(EulerFlux, AxisymmetricSourceVectorCarriesTheRadialVelocity) {
  C.IAXIAL = 1;
  C.GAM = 1.4;
  const St U = {2, 2, 4, 8.75};  // rho 2, u 1, v 2, p 1.5
  const std::vector<int32_t> list = {1};
  FLUX_JAC(0, list, std::span<const double>(U.data(), 4), 1);
  const double want[] = {4, 4, 8, 20.5};  // (rho v, rho u v, rho v^2, (E + p) v)
  for (int k = 1; k <= 4; ++k) EXPECT_DOUBLE_EQ(EMATK(1, k, 6), want[k - 1]) << k;
}

TEST_F(EulerFlux, StateSizeOutsideTheCompressibleLayoutsStops) {
  C.IDEF = 6;
  double U[6] = {1, 0, 0, 0, 0, 2.5}, F[6];
  EXPECT_THROW(EUL_FLUX(U, F, 1, 0, 0), rt::Stop);
  EXPECT_NE(screen().find("IDEF = 6"), std::string::npos);
}

}  // namespace
}  // namespace tharsil
