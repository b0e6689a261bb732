// The log-law wall function: the friction velocity behind partner states
// built from the log law and the viscous sublayer is recovered, a partner
// at rest gets no turbulence, and the stops for bad partners.
#include "solver/compressible/wall_function.hpp"

#include "solver/compressible/keps_state.hpp"
#include "tests/compressible/turbulence_cases.hpp"

namespace tharsil {
namespace {

using namespace turb_test;

constexpr double kInvKappa = 2.4390244115186124;

// U / u_tau at y+ by the law the wall function solves.
double uplus(double yplus) { return yplus < 11.5 ? yplus : kInvKappa * std::log(9.0 * yplus); }

class WallFunction : public TurbFixture {
 protected:
  // A run in physical scales and one wall node (1) with its partner (2)
  // per case; the partner at y+ of the friction velocity ut (m/s).
  void run_scales(int idim) {
    turbulent_run(idim);
    C.Refu = 340.0;
    C.Refl = 0.2;
    C.Redn = 1.2;
    C.REFK = C.Refu * C.Refu;
    C.REFE = C.Refu * C.Refu * C.Refu / C.Refl;
  }
  struct Pair {
    double yplus, ut;
  };
  // Lays out the pairs: wall node 2i - 1 at a point of the wall, its
  // partner 2i off the wall along the normal n, moving along the tangent
  // with the log-law speed and across the wall with `normal_speed`.
  void layout(const std::vector<Pair>& pairs, double normal_speed = 0.05) {
    const int idim = C.IDIM, np = static_cast<int>(pairs.size());
    C.INODE = 2 * np;
    C.NBCNOD = np;
    const double n[3] = {0.6, 0.8, 0.0}, t[3] = {0.8, -0.6, 0.0};
    const double rho = 1.05, p = 1.0 / C.GAM * rho;  // temperature variable 1
    nu = keps::sutherland(C.GAM * p / rho) / (rho * C.Redn);
    coords.assign(static_cast<std::size_t>(C.INODE * idim), 0.0);
    normals.assign(static_cast<std::size_t>(2 * C.INODE * idim), 0.0);
    rows.assign(static_cast<std::size_t>(C.INODE * C.KMIDEF), 0.0);
    list.assign(static_cast<std::size_t>(2 * np), 0);
    for (int i = 0; i < np; ++i) {
      const int w = 2 * i + 1, q = 2 * i + 2;
      list[static_cast<std::size_t>(i)] = w;
      list[static_cast<std::size_t>(np + i)] = q;
      const double y = pairs[i].yplus * nu / pairs[i].ut;  // metres
      const double U = pairs[i].ut * uplus(pairs[i].yplus);
      for (int c = 0; c < idim; ++c) {
        coords[static_cast<std::size_t>((w - 1) * idim + c)] = 0.3 * i + 0.1 * c;
        coords[static_cast<std::size_t>((q - 1) * idim + c)] =
            0.3 * i + 0.1 * c + n[c] * y / C.Refl;
        normals[static_cast<std::size_t>(C.INODE * idim + (w - 1) * idim + c)] = n[c];
      }
      std::array<double, 3> vel{};
      for (int c = 0; c < 3; ++c) vel[c] = (t[c] * U + n[c] * normal_speed) / C.Refu;
      if (idim == 3) vel[2] = 0.0;
      const TSt T = tstate(rho, vel, p, 0.3, 0.4);
      std::copy(T.begin(), T.begin() + C.KMIDEF, rows.begin() + (q - 1) * C.KMIDEF);
    }
  }
  void call() { WALL_FUNC(rows, normals, coords, list); }
  double rho_at(int n) const { return rows[static_cast<std::size_t>((n - 1) * C.KMIDEF)]; }
  double turb(int n, int m) const {
    return rows[static_cast<std::size_t>((n - 1) * C.KMIDEF + C.IDEF + m)];
  }

  double nu = 0;
  std::vector<double> coords, normals, rows;
  std::vector<int32_t> list;
};

TEST_F(WallFunction, LogLawFrictionVelocityIsRecovered) {
  const double yplus[] = {30, 50, 100, 300, 1000, 1e5};
  for (double ut : {0.05, 1.0, 12.0})
    for (double yp : yplus) {
      const double nu = 1.5e-5, y = yp * nu / ut, U = ut * uplus(yp);
      const FrictionSolve f = log_law_friction(U, y, nu);
      EXPECT_EQ(f.status, FrictionSolve::OK);
      EXPECT_NEAR(f.UTAU, ut, 1e-9 * ut) << "y+ " << yp;
      EXPECT_GE(f.passes, 1);
      EXPECT_LE(f.passes, 8) << "Newton settles in a few passes, y+ " << yp;
    }
}

TEST_F(WallFunction, SublayerAndRest) {
  const double nu = 1.5e-5, ut = 2.0;
  for (double yp : {0.5, 5.0, 11.0}) {
    const FrictionSolve f = log_law_friction(ut * yp, yp * nu / ut, nu);
    EXPECT_EQ(f.passes, 0);
    EXPECT_NEAR(f.UTAU, ut, 1e-12 * ut) << yp;
  }
  const FrictionSolve rest = log_law_friction(0.0, 1e-3, nu);
  EXPECT_EQ(rest.status, FrictionSolve::OK);
  EXPECT_EQ(rest.UTAU, 0.0);
  EXPECT_EQ(log_law_friction(1.0, 1e-3, -nu).status, FrictionSolve::BAD_START);
}

TEST_F(WallFunction, PartnersGetTheEquilibriumValues) {
  for (int idim : {2, 3}) {
    run_scales(idim);
    const std::vector<Pair> pairs = {{30, 12.0}, {100, 9.0}, {1000, 15.0}, {5, 3.0}};
    layout(pairs);
    const auto wall_rows = rows;
    call();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const int q = 2 * static_cast<int>(i) + 2;
      const double rho = rho_at(q), ut = pairs[i].ut, y = pairs[i].yplus * nu / ut;
      const double rk = rho * ut * ut / (std::sqrt(C.CVIS) * C.REFK);
      const double re = rho * ut * ut * ut / (0.4099999964237213 * y * C.REFE);
      EXPECT_NEAR(turb(q, 0), rk, 1e-8 * rk) << idim << " y+ " << pairs[i].yplus;
      EXPECT_NEAR(turb(q, 1), re, 1e-6 * re) << idim << " y+ " << pairs[i].yplus;
      for (int m = 0; m < 2; ++m)
        EXPECT_EQ(turb(q - 1, m),
                  wall_rows[static_cast<std::size_t>((q - 2) * C.KMIDEF + C.IDEF + m)]);
    }
  }
}

TEST_F(WallFunction, WallLayerViscosityCarriesTheLogLawStress) {
  // mu_w U / y = rho u_tau^2 at the partner (dimensional rho = rho Redn);
  // in the sublayer the laminar viscosity; the wall nodes get nothing; with
  // the turbulence values not written the rows stay as they were
  run_scales(2);
  const std::vector<Pair> pairs = {{30, 12.0}, {300, 4.0}, {5, 3.0}};
  for (bool write : {true, false}) {
    layout(pairs);
    const auto before = rows;
    std::vector<double> mu_w(static_cast<std::size_t>(C.INODE), -1.0);
    WALL_FUNC(rows, normals, coords, list, mu_w, write);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const int q = 2 * static_cast<int>(i) + 2;
      const double rho = rho_at(q) * C.Redn, ut = pairs[i].ut, y = pairs[i].yplus * nu / ut;
      const double U = ut * uplus(pairs[i].yplus);
      const double want = pairs[i].yplus < 11.5 ? nu * rho : rho * ut * ut * y / U;
      EXPECT_NEAR(mu_w[static_cast<std::size_t>(q - 1)], want, 1e-8 * want)
          << "y+ " << pairs[i].yplus;
      EXPECT_EQ(mu_w[static_cast<std::size_t>(q - 2)], -1.0) << "wall node " << q - 1;
    }
    if (!write)
      EXPECT_EQ(rows, before);
    else
      EXPECT_NE(rows, before);
  }
}

TEST_F(WallFunction, PartnerAtRestAlongTheWallGetsNoTurbulence) {
  run_scales(2);
  layout({{100, 9.0}});
  const TSt T = tstate(1.05, {0.6 * 0.3 / C.Refu, 0.8 * 0.3 / C.Refu, 0}, 1.0, 0.3, 0.4);
  std::copy(T.begin(), T.begin() + C.KMIDEF, rows.begin() + C.KMIDEF);  // across the wall only
  call();
  EXPECT_LT(std::abs(turb(2, 0)), 1e-15);  // round-off of the tangential part only
  EXPECT_LT(std::abs(turb(2, 1)), 1e-15);
}

TEST_F(WallFunction, LowReynoldsModelLeavesThePartners) {
  run_scales(2);
  layout({{100, 9.0}});
  C.ITMOD = 1;
  const auto before = rows;
  call();
  EXPECT_EQ(rows, before);
}

TEST_F(WallFunction, BadPartnersStop) {
  run_scales(2);
  layout({{100, 9.0}});
  coords[2] = coords[0];
  coords[3] = coords[1];
  EXPECT_THROW(call(), rt::Stop);
  EXPECT_NE(screen().find("Normal distance, DISN = 0.000000E+00"), std::string::npos);
  EXPECT_NE(screen().find("Z-wall           Zwal = 0.000000E+00"), std::string::npos);
  EXPECT_NE(log().find("Interior point   INT  =        2"), std::string::npos);

  fresh();
  run_scales(2);
  layout({{100, 9.0}});
  rows[static_cast<std::size_t>(C.KMIDEF)] = 1e-30;
  EXPECT_THROW(call(), rt::Stop);
  EXPECT_NE(screen().find("Density of interior node is too small, density = 0.100000E-29"),
            std::string::npos);
  EXPECT_NE(screen().find("Wall node number =        1"), std::string::npos);

  fresh();
  run_scales(2);
  layout({{100, 9.0}});
  list[1] = 9;  // a partner outside the nodal arrays
  EXPECT_THROW(call(), rt::Stop);
}

}  // namespace
}  // namespace tharsil
