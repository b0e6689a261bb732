// The k-epsilon source and diffusion terms of one element: uniform flow
// leaves the sink alone, pure shear and dilatation produce the dissipation
// function integrated over the element, a vanishing epsilon switches the
// eddy viscosity off, and the time-scale factors and the node trace.
#include "solver/compressible/keps_sources.hpp"

#include "solver/compressible/keps_state.hpp"
#include "tests/compressible/turbulence_cases.hpp"

namespace tharsil {
namespace {

using namespace turb_test;
using testing_support::lines_of;

// Reference scales away from 1, so that a misplaced scale shows.
void scales() {
  C.Refu = 2.0;
  C.Refl = 0.5;
  C.Redn = 1.3;
  C.DT = 0.02;
  C.REFK = C.Refu * C.Refu;
  C.REFE = C.Refu * C.Refu * C.Refu / C.Refl;
}

class KeSources : public TurbFixture {
 protected:
  void run(OneElement& e) {
    if (C.IAXIAL == 1)
      KE_SRC_AX(e.rows, e.list, 0, matrices_of(EW), out);
    else
      KE_SRC_PL(e.rows, e.list, e.coords, 0, matrices_of(EW), out);
  }
  // Element e of a kind with a state per node position.
  OneElement make(int dim, const std::vector<store_mesh::Point>& pts,
                  const std::function<TSt(double, double, double)>& at, int iaxial = 0,
                  int itypge = 1) {
    turbulent_run(dim);
    scales();
    C.IAXIAL = iaxial;
    C.ITYPGE = itypge;
    OneElement e = element_at(dim, pts);
    vol = EW.VOLUME;
    for (int j = 1; j <= e.npe; ++j) a1j[j - 1] = EW.A1J(j);
    e.states(at);
    return e;
  }
  double mut(double rho, double k, double eps) { return keps::eddy_viscosity(rho, k, eps); }
  double sum_pk(int npe) const {
    double s = 0;
    for (int i = 0; i < npe; ++i) s += out.PK[static_cast<std::size_t>(i)];
    return s;
  }
  KeTerms out;
  double vol = 0, a1j[MAXNPE] = {};
};

const double kRho = 1.1, kP = 0.9, kK = 0.02, kEps = 0.05;

TEST_F(KeSources, UniformFlowLeavesOnlyTheSink) {
  struct Case {
    const char* name;
    int dim, npe, iaxial;
  };
  for (const Case c : {Case{"T3", 2, 3, 0}, Case{"Q8", 2, 8, 0}, Case{"HE8", 3, 8, 0},
                       Case{"TE10", 3, 10, 0}, Case{"Q4 axisymmetric", 2, 4, 1}}) {
    const std::array<double, 3> vel = {0.3, c.iaxial ? 0.0 : -0.2, 0.1};
    OneElement e = make(
        c.dim, kind_points(c.dim, c.npe),
        [&](double, double, double) { return tstate(kRho, vel, kP, kK, kEps); }, c.iaxial);
    run(e);
    const double fK = C.Refl / (C.Refu * C.Redn * C.REFK), fE = C.Refl / (C.Refu * C.Redn * C.REFE);
    const double sink = C.REFE * C.Redn * kRho * kEps;  // dimensional rho epsilon
    const double c2 = C.CE2 * (C.REFE / C.REFK) * kEps / kK;
    for (int i = 0; i < c.npe; ++i) {
      double m = 0;  // the integral of N_I (the kinds' mass rules may differ from A1J's)
      for (int j = 1; j <= c.npe; ++j) m += EW.SHPMAT[18](i + 1, j);
      EXPECT_NEAR(m, a1j[i], 1e-6 * std::abs(a1j[i])) << c.name;
      const double k = sink * m * fK, ek = c2 * sink * m * fE;
      EXPECT_NEAR(out.SRCKE[2 * i], k, 1e-9 * std::abs(k)) << c.name << " node " << i + 1;
      EXPECT_NEAR(out.SRCKE[2 * i + 1], ek, 1e-9 * std::abs(ek)) << c.name << " node " << i + 1;
      EXPECT_NEAR(out.PK[i], 0.0, 1e-9 * std::abs(k)) << c.name;
    }
  }
}

TEST_F(KeSources, ShearAndDilatationProduceTheDissipationFunction) {
  // the production of node I is mu_t Phi times the integral of N_I, with
  // Phi = 1 for u = y (at rest or carried along at a speed far above the
  // shear's) and 4 - 4 (2/3) for u = x, v = y (2/3 in single precision);
  // uniform k and epsilon, no dilatation and sink terms: the k term is
  // -|production|
  const double t = keps::TWO_THIRDS;
  struct Field {
    const char* name;
    std::array<double, 3> (*v)(double, double, double);
    double phi;
  };
  const Field fields[] = {
      {"shear",
       [](double, double y, double) {
         return std::array<double, 3>{y, 0, 0};
       },
       1.0},
      {"carried shear",
       [](double, double y, double) {
         return std::array<double, 3>{y + 50.0, -30.0, 0};
       },
       1.0},
      {"dilatation",
       [](double x, double y, double) {
         return std::array<double, 3>{x, y, 0};
       },
       4 - 4 * t},
  };
  for (const Kind& k : {Kind{"T3", 2, 3}, Kind{"Q4", 2, 4}, Kind{"T6", 2, 6}, Kind{"Q9", 2, 9},
                        Kind{"TE4", 3, 4}, Kind{"HE8", 3, 8}, Kind{"PR15", 3, 15}})
    for (const Field& f : fields) {
      OneElement e = make(k.dim, kind_points(k.dim, k.npe), [&](double x, double y, double z) {
        return tstate(kRho, f.v(x, y, z), kP, kK, kEps);
      });
      C.PRD2 = 0;
      C.SINK = 0;
      C.TU = 0.5;  // the free-stream intensity does not scale the production
      run(e);
      const double fK = C.Refl / (C.Refu * C.Redn * C.REFK);
      const double cP = mut(kRho, kK, kEps) * C.Refu * C.Refu / (C.Refl * C.Refl);
      const double want = cP * fK * f.phi * vol;
      EXPECT_NEAR(sum_pk(k.npe), want, 1e-9 * want) << k.name << " " << f.name;
      const double c1 = C.CE1 * (C.REFE / C.REFK) * kEps / kK;
      const double fE = C.Refl / (C.Refu * C.Redn * C.REFE);
      for (int i = 0; i < k.npe; ++i) {
        double m = 0;
        for (int j = 1; j <= k.npe; ++j) m += EW.SHPMAT[18](i + 1, j);
        EXPECT_NEAR(out.PK[i], cP * fK * f.phi * m, 1e-9 * want)
            << k.name << " " << f.name << " " << i + 1;
        EXPECT_NEAR(out.SRCKE[2 * i], -std::abs(out.PK[i]), 1e-9 * want) << k.name << " " << i + 1;
        EXPECT_NEAR(out.PE[i], c1 * out.PK[i] * fE / fK, 1e-9 * want * c1 * fE / fK);
      }
      C.PRD1 = 0;
      run(e);
      EXPECT_EQ(sum_pk(k.npe), 0.0) << k.name << " production switched off";
    }
}

TEST_F(KeSources, AxisymmetricProductionCompletesTheHoopStrain) {
  // far from the axis (r about 100) 1 / YAVG is close to 1 / r at every
  // point, so the element sums come close to the analytic dissipation
  // functions; the pure axial shear has no hoop part at all
  const double t = keps::TWO_THIRDS;
  auto far = [](std::vector<store_mesh::Point> p, int r) {
    for (auto& q : p) q[static_cast<std::size_t>(r)] += 100.0;
    return p;
  };
  struct Case {
    const char* name;
    int dim, npe, itypge;
    std::array<double, 3> (*v)(double, double, double);
    double phi, tol;
  };
  const Case cases[] = {
      {"axial shear u = y", 2, 3, 1,
       [](double, double y, double) {
         return std::array<double, 3>{y - 100, 0, 0};
       },
       1.0, 1e-9},
      {"cylindrical expansion v = r", 2, 4, 1,
       [](double, double y, double) {
         return std::array<double, 3>{0, y, 0};
       },
       2 + 2 - t * 4, 1e-3},
      {"spherical expansion v = r", 2, 4, 2,
       [](double, double y, double) {
         return std::array<double, 3>{0, y, 0};
       },
       2 + 4 - t * 9, 1e-3},
      {"planar, v = y", 2, 6, 0,
       [](double, double y, double) {
         return std::array<double, 3>{0, y, 0};
       },
       2 - t, 1e-9},
      {"line, cylindrical u = r", 1, 2, 1,
       [](double x, double, double) {
         return std::array<double, 3>{x, 0, 0};
       },
       2 + 2 - t * 4, 1e-3},
      {"line, spherical u = r", 1, 3, 2,
       [](double x, double, double) {
         return std::array<double, 3>{x, 0, 0};
       },
       2 + 4 - t * 9, 1e-3},
  };
  for (const Case& c : cases) {
    std::vector<store_mesh::Point> pts;
    if (c.dim == 1) {
      for (int j = 0; j < c.npe; ++j) pts.push_back({100.0 + 0.5 * j / (c.npe - 1), 0, 0});
    } else {
      pts = far(kind_points(2, c.npe), 1);
    }
    OneElement e = make(
        c.dim, pts,
        [&](double x, double y, double z) { return tstate(kRho, c.v(x, y, z), kP, kK, kEps); }, 1,
        c.itypge);
    C.PRD2 = 0;
    C.SINK = 0;
    run(e);
    const double fK = C.Refl / (C.Refu * C.Redn * C.REFK);
    const double cP = mut(kRho, kK, kEps) * C.Refu * C.Refu / (C.Refl * C.Refl);
    const double got = sum_pk(c.npe) / (cP * fK * vol);
    EXPECT_NEAR(got, c.phi, c.tol) << c.name;
    // production is a gain, with its own sign: with uniform k and epsilon
    // and neither sink nor dilatation the k term is minus the production
    for (int i = 0; i < c.npe; ++i)
      EXPECT_NEAR(out.SRCKE[2 * i], -out.PK[i], 1e-9 * std::abs(cP * fK * vol)) << c.name;
  }
}

TEST_F(KeSources, AxisymmetricDilatationTakesTheHoopStrain) {
  // v = r: u_x + v_r + v / r = 2 near r = 100; the dilatation sum is
  // (2/3) rho k times that over the element
  auto pts = kind_points(2, 4);
  for (auto& q : pts) q[1] += 100.0;
  OneElement e = make(
      2, pts,
      [&](double, double y, double) {
        return tstate(kRho, {0, y, 0}, kP, kK, 0.0);
      },
      1);
  C.SINK = 0;
  C.PRD1 = 0;
  run(e);
  double q = 0;
  for (int i = 0; i < e.npe; ++i) q += out.SRCKE[2 * i];
  const double fK = C.Refl / (C.Refu * C.Redn * C.REFK);
  const double want =
      keps::TWO_THIRDS * kRho * kK * C.Refu * C.Redn * C.REFK / C.Refl * 2.0 * vol * fK;
  EXPECT_NEAR(q, want, 1e-3 * want);
}

TEST_F(KeSources, VanishingEpsilonSwitchesTheEddyViscosityOff) {
  // planar: k or epsilon at 1e-25 or below: no production, factor 0;
  // axisymmetric: epsilon at 1e-20 or below: no production, factor 1; k
  // still diffuses with the laminar viscosity, and in planar flow what one
  // node loses the others gain
  for (int iaxial : {0, 1}) {
    OneElement e = make(
        2, kind_points(2, 4),
        [&](double x, double y, double) {
          return tstate(kRho, {y, 0.1 * x, 0}, kP, 0.01 + 0.01 * x, 1e-26);
        },
        iaxial);
    C.SINK = 0;
    C.PRD2 = 0;
    run(e);
    double sum = 0, size = 0;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out.PK[i], 0.0) << iaxial;
      EXPECT_EQ(out.FAC[i], iaxial ? 1.0 : 0.0) << iaxial;
      EXPECT_NE(out.SRCKE[2 * i], 0.0) << iaxial;
      sum += out.SRCKE[2 * i];
      size += std::abs(out.SRCKE[2 * i]);
    }
    if (!iaxial) {
      EXPECT_NEAR(sum, 0.0, 1e-12 * size);
    }
  }
}

TEST_F(KeSources, TimeScaleFactors) {
  // planar: max(dt eps / k, 2 k Phi dt / eps) per node; axisymmetric:
  // 1 + max(2 C_mu k DT / eps, 2 C1 dt eps / k) (scaled); the element keeps
  // its last node's factor
  for (int iaxial : {0, 1}) {
    OneElement e = make(
        2, kind_points(2, 4),
        [&](double x, double y, double) {
          return tstate(kRho, {y, 0, 0}, kP, 0.01 * (1 + 2 * x), kEps);
        },
        iaxial);
    run(e);
    const double dt = C.DT * C.Refl / C.Refu;
    for (int i = 0; i < 4; ++i) {
      const double k = 0.01 * (1 + 2 * e.x(i + 1, 0));
      double want;
      if (iaxial) {
        const double A = 2 * C.CVIS * C.REFK * k * C.DT * C.Refu / (C.REFE * kEps * C.Refl);
        const double B = 2 * C.CE1 * C.REFE * kEps * C.DT * C.Refl / (C.REFK * k * C.Refu);
        want = 1 + std::max(A, B);
      } else {
        const double a = dt * C.REFE * kEps / (C.REFK * k);
        const double b = 2 * C.REFK * C.Refu * C.Refu * 1.0 * dt / (C.Refl * C.Refl * C.REFE);
        want = std::max(a, b);
      }
      EXPECT_NEAR(out.FAC[i], want, 1e-9 * want) << iaxial << " node " << i + 1;
    }
    EXPECT_EQ(out.TKEFAC, out.FAC[3]);
  }
}

TEST_F(KeSources, AxisymmetricTraceOfTheDumpNode) {
  OneElement e = make(
      2, kind_points(2, 3),
      [&](double x, double y, double) {
        return tstate(kRho, {y, 0.1 * x, 0}, kP, kK, kEps);
      },
      1);
  EW.IM = 12;
  C.NODOPT = 0;
  run(e);
  C.NODOPT = 7;  // not in the element
  run(e);
  EXPECT_EQ(screen(), "");
  C.NODOPT = 2;
  run(e);
  const auto s = lines_of(screen()), l = lines_of(log());
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s, l);
  EXPECT_EQ(s[0].substr(0, 14), " im=   12 big=");
  EXPECT_EQ(s[1].substr(0, 8), "  prdk1=");
  EXPECT_EQ(s[2].substr(0, 8), "  prde1=");
}

TEST_F(KeSources, MissingMassMatrixStops) {
  OneElement e = make(2, kind_points(2, 4), [&](double, double, double) {
    return tstate(kRho, {0.1, 0, 0}, kP, kK, kEps);
  });
  ElemMatrices m = matrices_of(EW);
  m.SHPMAT[18] = MatView{};
  EXPECT_THROW(KE_SRC_PL(e.rows, e.list, e.coords, 0, m, out), rt::Stop);
  C.KMIDEF = C.IDEF;  // rows without the turbulence values
  EXPECT_THROW(KE_SRC_PL(e.rows, e.list, e.coords, 0, matrices_of(EW), out), rt::Stop);
}

}  // namespace
}  // namespace tharsil
