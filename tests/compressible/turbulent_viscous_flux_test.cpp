// The turbulent viscous kernels against the laminar ones: without eddy
// viscosity they are the laminar terms; a uniform eddy viscosity scales the
// stresses by (mu + mu_t) / mu and adds CP mu_t / PRNDTT to the conductivity.
#include "solver/compressible/turbulent_viscous_flux.hpp"

#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "tests/compressible/turbulence_cases.hpp"

namespace tharsil {
namespace {

using namespace turb_test;

using Terms = std::array<double, MAXVISC>;

class TurbulentViscous : public TurbFixture {
 protected:
  // The element of a kind with velocity, temperature and turbulence fields.
  OneElement make(int dim, int npe, int iaxial,
                  const std::function<TSt(double, double, double)>& at) {
    turbulent_run(dim);
    C.VISC = 0.01;  // a viscosity the terms show at double precision
    C.Refu = 1.5;
    C.Redn = 0.8;
    C.IAXIAL = iaxial;
    std::vector<store_mesh::Point> pts;
    if (dim == 1) {
      pts = {{1.0, 0, 0}, {1.6, 0, 0}};
      if (npe == 3) pts = {{1.0, 0, 0}, {1.3, 0, 0}, {1.6, 0, 0}};
    } else {
      pts = kind_points(dim, npe);
    }
    OneElement e = element_at(dim, pts);
    e.states(at);
    return e;
  }
  void laminar(OneElement& e, Terms& f, Terms& g, Terms& h) {
    std::array<double, 2> elavg = {0, 0};
    if (C.IAXIAL == 1)
      VISC_AX(e.rows, f, g, h, e.list, 0, matrices_of(EW));
    else
      VISC_PL(e.rows, f, g, h, e.list, 0, matrices_of(EW), elavg);
  }
  double turbulent(OneElement& e, Terms& f, Terms& g, Terms& h) {
    if (C.IAXIAL == 1) return TVISC_AX(e.rows, f, g, h, e.list, 0, matrices_of(EW));
    return TVISC_PL(e.rows, f, g, h, e.list, 0, matrices_of(EW));
  }
  static void expect_same(const Terms& a, const Terms& b, int n, double scale, const char* what) {
    for (int q = 0; q < n; ++q) EXPECT_NEAR(a[q], b[q], 1e-12 * scale) << what << " entry " << q;
  }
  static double largest(const Terms& a) {
    double m = 0;
    for (double x : a) m = std::max(m, std::abs(x));
    return m;
  }
  Terms lf{}, lg{}, lh{}, tf{}, tg{}, th{};
};

struct Case {
  const char* name;
  int dim, npe, iaxial;
};
const Case kCases[] = {{"L2", 1, 2, 0},
                       {"L3", 1, 3, 0},
                       {"T3", 2, 3, 0},
                       {"Q4", 2, 4, 0},
                       {"Q8", 2, 8, 0},
                       {"HE8", 3, 8, 0},
                       {"TE10", 3, 10, 0},
                       {"HE27", 3, 27, 0},
                       {"Q4 axisymmetric", 2, 4, 1},
                       {"T6 axisymmetric", 2, 6, 1},
                       {"L2 spherical", 1, 2, 1}};

TEST_F(TurbulentViscous, WithoutEddyViscosityTheLaminarTerms) {
  // epsilon at 1e-15 or below, or ITURB 0, leaves mu_t out
  for (const Case& c : kCases)
    for (int variant : {0, 1}) {
      OneElement e = make(c.dim, c.npe, c.iaxial, [&](double x, double y, double z) {
        return tstate(1.0 + 0.1 * x,
                      {0.3 * y * y - 0.1 * x, 0.2 * x * y + 0.1, 0.1 * z * x - 0.2 * y},
                      0.8 + 0.1 * x * y, 0.05, variant == 0 ? 1e-16 : 0.01);
      });
      if (variant == 1) C.ITURB = 0;
      C.ITYPGE = c.dim == 1 && c.iaxial ? 2 : 1;
      laminar(e, lf, lg, lh);
      C.Renold = 77.0;
      const double mue = turbulent(e, tf, tg, th);
      const int n = C.IDEF * c.npe;
      const double scale = std::max({largest(lf), largest(lg), largest(lh)});
      expect_same(tf, lf, n, scale, c.name);
      expect_same(tg, lg, n, scale, c.name);
      expect_same(th, lh, n, scale, c.name);
      EXPECT_EQ(C.Renold, 77.0) << "the Reynolds number of the deck stays";
      // the effective viscosity of the last node is returned
      const double* q = e.rows.data() + (c.npe - 1) * C.KMIDEF;
      const int nv = C.IDEF - 2;
      double q2 = 0;
      for (int a = 0; a < nv; ++a) q2 += q[1 + a] * q[1 + a] / (q[0] * q[0]);
      const double T = C.GAM * (C.GAM - 1) * (q[C.IDEF - 1] - 0.5 * q[0] * q2) / q[0];
      EXPECT_NEAR(mue, keps::sutherland(T) / (C.Redn * C.Refu * C.Refl), 1e-14) << c.name;
    }
}

TEST_F(TurbulentViscous, UniformEddyViscosityScalesTheStresses) {
  // uniform temperature, so mu is uniform; epsilon chosen per node for a
  // uniform mu_t: every momentum entry is the laminar one times (mu + mu_t) / mu
  const double mut = 0.03, k = 0.05, Tn = 1.0;
  for (const Case& c : kCases) {
    OneElement e = make(c.dim, c.npe, c.iaxial, [&](double x, double y, double z) {
      const double rho = 1.0 + 0.2 * x + 0.1 * y;
      const double eps = C.CVIS * rho * C.Redn * (C.REFK * k) * (C.REFK * k) / (C.REFE * mut);
      return tstate(rho, {0.3 * y - 0.1 * x, 0.2 * x + 0.1 * z, 0.1 * z - 0.2 * y},
                    rho * Tn / C.GAM, k, eps);
    });
    laminar(e, lf, lg, lh);
    turbulent(e, tf, tg, th);
    const double mu = keps::sutherland(Tn);
    const double f = (mu + mut) / mu;
    const int idef = C.IDEF;
    double scale = std::max({largest(lf), largest(lg), largest(lh)}) * f;
    for (int i = 0; i < c.npe; ++i)
      for (int m = 1; m < idef - 1; ++m) {
        const int q = i * idef + m;
        EXPECT_NEAR(tf[q], f * lf[q], 1e-12 * scale) << c.name << " FV " << q;
        EXPECT_NEAR(tg[q], f * lg[q], 1e-12 * scale) << c.name << " GV " << q;
        EXPECT_NEAR(th[q], f * lh[q], 1e-12 * scale) << c.name << " HV " << q;
      }
  }
}

TEST_F(TurbulentViscous, EddyViscosityAddsConduction) {
  // at rest, with a temperature field and a uniform mu_t, the energy terms
  // are the laminar ones with CONDUT + CP mu_t / PRNDTT
  const double mut = 0.03, k = 0.05;
  for (const Case& c : kCases) {
    OneElement e = make(c.dim, c.npe, c.iaxial, [&](double x, double y, double z) {
      const double rho = 1.0 + 0.2 * x;
      const double eps = C.CVIS * rho * C.Redn * (C.REFK * k) * (C.REFK * k) / (C.REFE * mut);
      return tstate(rho, {0, 0, 0}, 0.7 + 0.2 * x * y + 0.1 * z, k, eps);
    });
    turbulent(e, tf, tg, th);
    C.CONDUT += C.CP * mut / C.PRNDTT;
    laminar(e, lf, lg, lh);
    const double scale = std::max({largest(lf), largest(lg), largest(lh)});
    ASSERT_GT(scale, 0.0) << c.name;
    expect_same(tf, lf, C.IDEF * c.npe, scale, c.name);
    expect_same(tg, lg, C.IDEF * c.npe, scale, c.name);
    expect_same(th, lh, C.IDEF * c.npe, scale, c.name);
  }
}

TEST_F(TurbulentViscous, OneEddyViscosityPerElementConservesMomentum) {
  // uniform temperature, mu_t varying a hundredfold across the element:
  // the planar momentum terms of the nodes sum to zero (what one node loses
  // another gains), and the stresses are the laminar ones scaled by
  // (mu + mean mu_t) / mu
  const double k = 0.05, Tn = 1.0;
  for (const Case& c : kCases) {
    if (c.iaxial) continue;
    OneElement e = make(c.dim, c.npe, 0, [&](double x, double y, double z) {
      const double rho = 1.0;
      const double mut = 0.001 + 0.1 * (x * x + y * y + 0.5 * z * z);
      const double eps = C.CVIS * rho * C.Redn * (C.REFK * k) * (C.REFK * k) / (C.REFE * mut);
      return tstate(rho, {0.3 * y * y - 0.1 * x, 0.2 * x + 0.1 * z, 0.1 * z - 0.2 * y},
                    rho * Tn / C.GAM, k, eps);
    });
    laminar(e, lf, lg, lh);
    turbulent(e, tf, tg, th);
    double mean = 0;
    for (int i = 0; i < c.npe; ++i) {
      const double* q = e.rows.data() + i * C.KMIDEF;
      mean += keps::eddy_viscosity(q[0], q[C.IDEF] / q[0], q[C.IDEF + 1] / q[0]) / c.npe;
    }
    const double f = (keps::sutherland(Tn) + mean) / keps::sutherland(Tn);
    const int idef = C.IDEF;
    const double scale = std::max({largest(tf), largest(tg), largest(th)});
    for (int m = 1; m < idef - 1; ++m) {
      double sum = 0;
      for (int i = 0; i < c.npe; ++i) {
        const int q = i * idef + m;
        sum += tf[q] + tg[q] + th[q];
        EXPECT_NEAR(tf[q], f * lf[q], 1e-12 * scale) << c.name << " FV " << q;
      }
      EXPECT_NEAR(sum, 0.0, 1e-12 * scale) << c.name << " momentum " << m;
    }
  }
}

TEST_F(TurbulentViscous, WallPartnersSetTheElementViscosity) {
  // next to a wall the element takes the mean of its partners' wall-layer
  // viscosities in place of mu + mu_t; zero entries leave the terms alone
  const double Tn = 1.0;
  OneElement e = make(2, 4, 0, [&](double x, double y, double) {
    return tstate(1.0, {0.3 * y - 0.1 * x, 0.2 * x, 0}, 1.0 * Tn / C.GAM, 0.05, 0.3 + x);
  });
  std::vector<double> wall(static_cast<std::size_t>(e.npe), 0.0);
  turbulent(e, lf, lg, lh);
  TVISC_PL(e.rows, tf, tg, th, e.list, 0, matrices_of(EW), wall);
  expect_same(tf, lf, C.IDEF * e.npe, largest(lf), "zero wall entries");
  laminar(e, lf, lg, lh);
  const double mu = keps::sutherland(Tn);
  const auto node = [&](int i) {
    return static_cast<std::size_t>(e.list[static_cast<std::size_t>(i)] - 1);
  };
  wall[node(2)] = 4.0 * mu;
  wall[node(3)] = 6.0 * mu;
  TVISC_PL(e.rows, tf, tg, th, e.list, 0, matrices_of(EW), wall);
  for (int q = 0; q < C.IDEF * e.npe; ++q) {
    if (q % C.IDEF == 0 || q % C.IDEF == C.IDEF - 1) continue;  // mass and energy rows
    EXPECT_NEAR(tf[q], 5.0 * lf[q], 1e-12 * largest(lf)) << q;
    EXPECT_NEAR(tg[q], 5.0 * lg[q], 1e-12 * largest(lg)) << q;
  }
}

TEST_F(TurbulentViscous, NoNodesWriteNothing) {
  OneElement e = make(2, 4, 0, [](double, double, double) {
    return tstate(1, {0.1, 0, 0}, 1, 0.1, 0.1);
  });
  tf.fill(3.0);
  ElemMatrices m = matrices_of(EW);
  m.NPE = 0;
  EXPECT_EQ(TVISC_PL(e.rows, tf, tg, th, e.list, 0, m), 0.0);
  EXPECT_EQ(TVISC_AX(e.rows, tf, tg, th, e.list, 0, m), 0.0);
  EXPECT_EQ(tf[0], 3.0);
}

}  // namespace
}  // namespace tharsil
