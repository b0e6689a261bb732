// Start values of k and epsilon and the per-step check of k-epsilon runs,
// on hand-built node rows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

class TurbStart : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    run(2, 3);
  }
  // A k-epsilon run of `idim` with n nodes at rest (rho 1, p 1).
  void run(int idim, int n) {
    rt::reset_run_state();
    C.ITYPE = Problem::compressible;
    C.ITURB = 1;
    C.IDIM = idim;
    C.IDEF = idim + 2;
    C.KMIDEF = C.IDEF + 2;
    C.INODE = n;
    C.GAM = 1.4;
    C.Nfar = 1;
    C.TU = static_cast<double>(0.01f);
    C.CVIS = static_cast<double>(0.09f);
    C.Refl = 1.0;
    C.Redn = 1.0;
    C.Repr = static_cast<double>(0.714285f);
    C.Refu = std::sqrt(C.GAM * C.Repr / C.Redn);
    C.REFK = C.Refu * C.Refu;
    C.REFE = C.Refu * C.Refu * C.Refu / C.Refl;
    U.assign(static_cast<std::size_t>((C.KMIDEF + 1) * n), 0.0);
    for (int i = 1; i <= n; ++i) set(i, 1.0, {0, 0, 0}, 1.0, 0, 0);
    res.assign(static_cast<std::size_t>(2 * C.KMIDEF * n), 0.0);
    fixed.assign(static_cast<std::size_t>((C.KMIDEF + 1) * n), 0);
    numbers.clear();
    for (int i = 1; i <= n; ++i) numbers.push_back(100 + i);
  }
  double* row(int n) { return U.data() + (n - 1) * C.KMIDEF; }
  void set(int n, double rho, std::array<double, 3> vel, double p, double rk, double re) {
    double* r = row(n);
    double q2 = 0;
    for (int k = 0; k < C.IDIM; ++k) {
      r[1 + k] = rho * vel[static_cast<std::size_t>(k)];
      q2 += vel[static_cast<std::size_t>(k)] * vel[static_cast<std::size_t>(k)];
    }
    r[0] = rho;
    r[C.IDEF - 1] = p / (C.GAM - 1) + 0.5 * rho * q2;
    r[C.IDEF] = rk;
    r[C.IDEF + 1] = re;
  }
  void check() { RESLTB(U, res, {}, fixed, U, far, nfar, numbers); }

  std::vector<double> U, res;
  std::vector<int32_t> fixed, numbers, far;
  int32_t nfar = 0;
};

TEST_F(TurbStart, StartValuesFollowTheLocalSpeedInEveryDimension) {
  for (int idim = 1; idim <= 3; ++idim) {
    run(idim, 3);
    set(1, 1.0, {1, 0, 0}, 1.0, 9, 9);                        // unit speed
    set(2, 2.0, {0.6, idim >= 2 ? 0.8 : 0.0, 0}, 1.0, 9, 9);  // speed 1 (0.6 in 1D), rho 2
    set(3, 1.0, {0, 0, 0}, 1.0, 9, 9);                        // at rest
    TURB_INIT(U);
    const double tu = C.TU;
    const double k1 = 1.5 * tu * tu;  // about 1.5e-4
    EXPECT_NEAR(k1, 1.5e-4, 1e-11);
    EXPECT_DOUBLE_EQ(row(1)[C.IDEF], k1) << idim;
    EXPECT_DOUBLE_EQ(row(1)[C.IDEF + 1], k1)
        << idim;  // |V| rho k with the control section's REFK, REFE
    const double s2 = idim >= 2 ? 1.0 : 0.6;
    EXPECT_DOUBLE_EQ(row(2)[C.IDEF], 1.5 * 2.0 * (tu * s2) * (tu * s2)) << idim;
    EXPECT_NEAR(row(2)[C.IDEF + 1], s2 * row(2)[C.IDEF], 1e-18) << idim;
    EXPECT_EQ(row(3)[C.IDEF], 0.0);
    EXPECT_EQ(row(3)[C.IDEF + 1], 0.0);
    EXPECT_EQ(row(1)[0], 1.0);  // the flow values are left alone
  }
}

TEST_F(TurbStart, StepFiguresTakeTheLaterNodeOnTiesAndClearTheIncrements) {
  set(1, 1.0, {0.5, 0, 0}, 1.0, 1e-4, 1e-4);
  set(2, 1.0, {1.0, 0, 0}, 1.0, 2e-4, 1e-4);
  set(3, 1.0, {1.0, 0, 0}, 1.0, 1e-4, 1e-25);           // epsilon at the floor: no eddy viscosity
  res[0] = 3e-3;                                        // node 1
  res[static_cast<std::size_t>(C.KMIDEF)] = -4e-3;      // node 2
  res[static_cast<std::size_t>(2 * C.KMIDEF)] = 4e-3;   // node 3: ties with node 2
  res[static_cast<std::size_t>(2 * C.KMIDEF + 5)] = 7;  // other entries are cleared too
  check();
  EXPECT_DOUBLE_EQ(C.DRMAX, 4e-3);
  EXPECT_EQ(C.NODRMX, 3);
  const double mach = std::sqrt(1.0 / C.GAM);
  EXPECT_DOUBLE_EQ(C.RL2NRM, mach);
  EXPECT_EQ(C.NODL2, 3);
  EXPECT_DOUBLE_EQ(C.QMAX, std::sqrt((9e-6 + 16e-6 + 16e-6) / 3));
  const double k = 2e-4 * C.REFK;
  EXPECT_DOUBLE_EQ(C.VISMAX, C.CVIS * k * k / (1e-4 * C.REFE));
  for (double r : res) EXPECT_EQ(r, 0.0);
}

TEST_F(TurbStart, ANodeWithoutPositiveDensityAndPressureStopsTheRun) {
  struct Case {
    const char* what;
    double rho, p;
  };
  for (const Case c :
       {Case{"zero pressure", 1.0, 0.0}, Case{"negative density and pressure", -1.0, -1.0},
        Case{"not a number", NAN, 1.0}}) {
    fresh();
    run(2, 3);
    set(2, c.rho, {0, 0, 0}, c.p, 0, 0);
    EXPECT_THROW(check(), rt::Stop) << c.what;
    const auto lines = screen_lines();
    ASSERT_GE(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines[0], "  IN SUB.RESLTB");
    EXPECT_EQ(lines[1].substr(0, 20), "PROBLEM NODE=    102") << c.what;
  }
}

TEST_F(TurbStart, FarFieldNodesTakeTheirPartnersSpecificKAndEpsilon) {
  set(1, 2.0, {0, 0, 0}, 1.0, 0.2, 0.4);  // far-field node
  set(3, 1.0, {0, 0, 0}, 1.0, 0.3, 0.5);  // its partner
  far = {1, 3};
  nfar = 1;
  C.Nfar = 1;  // characteristic fluxes in the residual: the check copies nothing
  check();
  EXPECT_EQ(row(1)[C.IDEF], 0.2);
  KE_PAIR_COPY(U, far, nfar);
  EXPECT_DOUBLE_EQ(row(1)[C.IDEF], 0.6);
  EXPECT_DOUBLE_EQ(row(1)[C.IDEF + 1], 1.0);
  EXPECT_EQ(row(1)[0], 2.0);
  EXPECT_EQ(row(3)[C.IDEF], 0.3);
}

}  // namespace
}  // namespace tharsil
