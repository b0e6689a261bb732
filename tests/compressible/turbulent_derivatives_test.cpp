// Velocity gradients at element nodes for the k-epsilon terms: the
// dissipation function and divergence of linear fields on every kind, the
// z-derivatives in two dimensions, and the kinds without a routine.
#include "solver/compressible/turbulent_derivatives.hpp"

#include "solver/compressible/keps_state.hpp"
#include "tests/compressible/turbulence_cases.hpp"

namespace tharsil {
namespace {

using namespace turb_test;

class TurbulentDerivatives : public TurbFixture {
 protected:
  // Velocities of the element's nodes from a field of the coordinates.
  void velocities(const OneElement& e,
                  const std::function<std::array<double, 3>(double, double, double)>& f) {
    for (int j = 1; j <= e.npe; ++j) {
      const auto v = f(e.x(j, 0), e.dim >= 2 ? e.x(j, 1) : 0.0, e.dim == 3 ? e.x(j, 2) : 0.0);
      u[j - 1] = v[0];
      w2[j - 1] = v[1];
      w3[j - 1] = v[2];
    }
  }
  double u[MAXNPE] = {}, w2[MAXNPE] = {}, w3[MAXNPE] = {};
};

struct Field {
  const char* name;
  std::array<double, 3> (*v)(double, double, double);
  double phi, div;
};

TEST_F(TurbulentDerivatives, LinearFieldsOnEveryKind) {
  const double t = keps::TWO_THIRDS;
  const Field fields[] = {
      {"uniform",
       [](double, double, double) {
         return std::array<double, 3>{0.3, -0.2, 0.1};
       },
       0, 0},
      {"shear u = y",
       [](double, double y, double) {
         return std::array<double, 3>{y, 0, 0};
       },
       1, 0},
      {"shear v = 2x",
       [](double x, double, double) {
         return std::array<double, 3>{0, 2 * x, 0};
       },
       4, 0},
      {"dilatation u = x, v = y",
       [](double x, double y, double) {
         return std::array<double, 3>{x, y, 0};
       },
       4 - 4 * t, 2},
      {"rotation u = -y, v = x",
       [](double x, double y, double) {
         return std::array<double, 3>{-y, x, 0};
       },
       0, 0},
  };
  for (const Kind& k : derivative_kinds()) {
    turbulent_run(k.dim);
    const OneElement e = element_at(k.dim, kind_points(k.dim, k.npe));
    ASSERT_TRUE(ELEM_NDERIV(e.list, e.coords, 0, e.npe)) << k.name;
    for (const Field& f : fields) {
      velocities(e, f.v);
      for (int n = 1; n <= e.npe; ++n) {
        const NodeStrain s = NODDISS(n, e.npe, u, w2, w3);
        EXPECT_NEAR(s.PHI, f.phi, 1e-9) << k.name << " " << f.name << " node " << n;
        EXPECT_NEAR(s.DIV, f.div, 1e-9) << k.name << " " << f.name << " node " << n;
      }
    }
    if (k.dim == 3) {  // a shear across z and a three-way dilatation
      velocities(e, [](double x, double, double) { return std::array<double, 3>{0, 0, x}; });
      for (int n = 1; n <= e.npe; ++n)
        EXPECT_NEAR(NODDISS(n, e.npe, u, w2, w3).PHI, 1.0, 1e-9) << k.name;
      velocities(e, [](double x, double y, double z) { return std::array<double, 3>{x, y, z}; });
      for (int n = 1; n <= e.npe; ++n) {
        const NodeStrain s = NODDISS(n, e.npe, u, w2, w3);
        EXPECT_NEAR(s.PHI, 6 - 9 * t, 1e-9) << k.name;
        EXPECT_NEAR(s.DIV, 3.0, 1e-9) << k.name;
      }
    }
  }
}

TEST_F(TurbulentDerivatives, TwoDimensionsIgnoreTheZDerivatives) {
  turbulent_run(2);
  C.IDEF = 5;  // a third velocity component in a plane run
  C.KMIDEF = 7;
  const OneElement e = element_at(2, kind_points(2, 4));
  ELEM_NDERIV(e.list, e.coords, 0, e.npe);
  EW.SHPMAT[2].fill(7.0);
  velocities(e, [](double x, double y, double) { return std::array<double, 3>{y, 0, x * y}; });
  for (int n = 1; n <= e.npe; ++n) {
    const NodeStrain s = NODDISS(n, e.npe, u, w2, w3);
    EXPECT_NEAR(s.PHI, 1.0, 1e-12);
    EXPECT_NEAR(s.DIV, 0.0, 1e-12);
  }
}

TEST_F(TurbulentDerivatives, DerivativesAreFormedOncePerElement) {
  // after ELEM_NDERIV the gradient at every node comes from the same
  // matrices; a second element's call replaces them completely
  turbulent_run(2);
  const OneElement a = element_at(2, kind_points(2, 9));
  ELEM_NDERIV(a.list, a.coords, 0, a.npe);
  const OneElement b = element_at(2, kind_points(2, 3, 5.0));
  ELEM_NDERIV(b.list, b.coords, 0, b.npe);
  velocities(b, [](double x, double y, double) { return std::array<double, 3>{x, y, 0}; });
  for (int n = 1; n <= 3; ++n) EXPECT_NEAR(NODDISS(n, 3, u, w2, w3).DIV, 2.0, 1e-12);
}

TEST_F(TurbulentDerivatives, KindsWithoutARoutineGetZeroDerivatives) {
  // lines, the 10-node triangle and the 12-node quadrilateral: nothing of
  // the element before is read
  struct Case {
    int dim, npe;
  };
  for (const Case c : {Case{1, 2}, Case{1, 3}, Case{2, 10}, Case{2, 12}}) {
    turbulent_run(c.dim);
    OneElement e;
    e.dim = c.dim;
    e.npe = c.npe;
    for (int j = 1; j <= c.npe; ++j) {
      e.list.push_back(j);
      for (int d = 0; d < c.dim; ++d) e.coords.push_back(0.3 * j + d);
    }
    for (int s = 0; s < 3; ++s) EW.SHPMAT[s].fill(5.0);
    EXPECT_FALSE(ELEM_NDERIV(e.list, e.coords, 0, e.npe)) << c.dim << " " << c.npe;
    velocities(e, [](double x, double y, double) { return std::array<double, 3>{x * x, y, 1}; });
    for (int n = 1; n <= c.npe; ++n) {
      const NodeStrain s = NODDISS(n, c.npe, u, w2, w3);
      EXPECT_EQ(s.PHI, 0.0);
      EXPECT_EQ(s.DIV, 0.0);
    }
  }
}

TEST_F(TurbulentDerivatives, BadNodeReferenceStops) {
  turbulent_run(2);
  const std::vector<double> coords = {0, 0, 1, 0, 0, 1};
  const std::vector<int32_t> list = {1, 2, 4};
  EXPECT_THROW(ELEM_NDERIV(list, coords, 0, 3), rt::Stop);
}

}  // namespace
}  // namespace tharsil
