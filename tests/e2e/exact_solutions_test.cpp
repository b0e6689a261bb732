// The reference solutions the examples are judged by, checked against
// published values and against the conservation laws they must satisfy.
#include "tests/e2e/exact_solutions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

namespace {

using namespace e2e::exact;

constexpr double kGamma = 1.4;
constexpr double kDeg = std::numbers::pi / 180.0;

// Star states of the five standard Riemann test problems (gamma 1.4), as
// tabulated to five or six significant digits.
TEST(RiemannSolution, StarStatesOfTheStandardTests) {
  struct Case {
    const char* name;
    GasState left, right;
    double p, u, rho_l, rho_r;
  } cases[] = {
      {"Sod", {1.0, 0.0, 1.0}, {0.125, 0.0, 0.1}, 0.30313, 0.92745, 0.42632, 0.26557},
      {"two rarefactions", {1.0, -2.0, 0.4}, {1.0, 2.0, 0.4}, 0.00189, 0.0, 0.02185, 0.02185},
      {"strong left blast",
       {1.0, 0.0, 1000.0},
       {1.0, 0.0, 0.01},
       460.894,
       19.5975,
       0.57506,
       5.99924},
      {"two shocks",
       {5.99924, 19.5975, 460.894},
       {5.99242, -6.19633, 46.0950},
       1691.64,
       8.68975,
       14.2823,
       31.0426},
      {"moving contact",
       {1.0, -19.59745, 1000.0},
       {1.0, -19.59745, 0.01},
       460.894,
       0.0,
       0.57511,
       5.99925},
  };
  for (const auto& c : cases) {
    const RiemannSolution r(kGamma, c.left, c.right);
    auto near = [](double got, double want, double digits_scale) {
      return std::abs(got - want) <= 6e-5 * digits_scale;
    };
    EXPECT_TRUE(near(r.p_star(), c.p, std::max(1.0, std::abs(c.p))))
        << c.name << " p* " << r.p_star();
    EXPECT_TRUE(near(r.u_star(), c.u, std::max(1.0, std::abs(c.u))))
        << c.name << " u* " << r.u_star();
    EXPECT_TRUE(near(r.rho_star_left(), c.rho_l, std::max(1.0, c.rho_l)))
        << c.name << " rho*L " << r.rho_star_left();
    EXPECT_TRUE(near(r.rho_star_right(), c.rho_r, std::max(1.0, c.rho_r)))
        << c.name << " rho*R " << r.rho_star_right();
  }
}

TEST(RiemannSolution, SodWaveStructure) {
  const RiemannSolution r(kGamma, {1.0, 0.0, 1.0}, {0.125, 0.0, 0.1});
  EXPECT_FALSE(r.left_is_shock());
  EXPECT_TRUE(r.right_is_shock());
  EXPECT_NEAR(r.left_head_speed(), -std::sqrt(kGamma), 1e-12);
  EXPECT_NEAR(r.right_head_speed(), 1.75216, 5e-5);  // shock speed
  EXPECT_NEAR(r.left_tail_speed(), r.u_star() - std::sqrt(kGamma * r.p_star() / r.rho_star_left()),
              1e-12);
  // Outside the waves the initial states; across the contact only the density jumps.
  const auto far_left = r.sample(-2.0), far_right = r.sample(2.0);
  EXPECT_EQ(far_left.rho, 1.0);
  EXPECT_EQ(far_right.p, 0.1);
  const auto a = r.sample(r.u_star() - 1e-9), b = r.sample(r.u_star() + 1e-9);
  EXPECT_NEAR(a.p, b.p, 1e-12);
  EXPECT_NEAR(a.u, b.u, 1e-12);
  EXPECT_NEAR(a.rho, r.rho_star_left(), 1e-12);
  EXPECT_NEAR(b.rho, r.rho_star_right(), 1e-12);
  // The fan joins both its neighbours continuously.
  const double head = r.left_head_speed(), tail = r.left_tail_speed();
  EXPECT_NEAR(r.sample(head + 1e-10).rho, 1.0, 1e-8);
  EXPECT_NEAR(r.sample(tail - 1e-10).rho, r.rho_star_left(), 1e-8);
  EXPECT_NEAR(r.sample(tail - 1e-10).u, r.u_star(), 1e-8);
}

// Integrated over a tube whose ends the waves have not reached, mass and energy
// keep their initial totals and the momentum grows by (pL - pR) t: a check of
// the whole sampled profile, fans included.
TEST(RiemannSolution, SampledProfilesConserveMassMomentumAndEnergy) {
  struct Case {
    GasState left, right;
    double t;
  } cases[] = {
      {{1.0, 0.0, 1.0}, {0.125, 0.0, 0.1}, 0.2},
      {{1.0, -2.0, 0.4}, {1.0, 2.0, 0.4}, 0.1},
      {{1.0, 0.0, 0.01}, {1.0, 0.0, 100.0}, 0.03},
      {{5.99924, 19.5975, 460.894}, {5.99242, -6.19633, 46.095}, 0.01},
  };
  for (const auto& c : cases) {
    const RiemannSolution r(kGamma, c.left, c.right);
    const double x0 = 0.5, n = 200000;
    double mass = 0.0, mom = 0.0, energy = 0.0;
    for (int i = 0; i < n; ++i) {
      const double x = (i + 0.5) / n;
      const auto s = r.at(x, c.t, x0);
      mass += s.rho / n;
      mom += s.rho * s.u / n;
      energy += (s.p / (kGamma - 1.0) + 0.5 * s.rho * s.u * s.u) / n;
    }
    auto total = [&](auto f) { return 0.5 * f(c.left) + 0.5 * f(c.right); };
    const double m0 = total([](const GasState& s) { return s.rho; });
    const double q0 = total([](const GasState& s) { return s.rho * s.u; });
    const double e0 =
        total([](const GasState& s) { return s.p / (kGamma - 1.0) + 0.5 * s.rho * s.u * s.u; });
    // Fluxes through the ends: mass rho u, momentum rho u^2 + p, energy (E + p) u.
    auto flux = [](const GasState& s, int k) {
      const double e = s.p / (kGamma - 1.0) + 0.5 * s.rho * s.u * s.u;
      return k == 0 ? s.rho * s.u : k == 1 ? s.rho * s.u * s.u + s.p : (e + s.p) * s.u;
    };
    EXPECT_NEAR(mass, m0 + c.t * (flux(c.left, 0) - flux(c.right, 0)), 2e-4 * std::abs(m0) + 1e-6);
    EXPECT_NEAR(mom, q0 + c.t * (flux(c.left, 1) - flux(c.right, 1)), 2e-4 * (std::abs(q0) + 1.0));
    EXPECT_NEAR(energy, e0 + c.t * (flux(c.left, 2) - flux(c.right, 2)), 2e-4 * std::abs(e0));
  }
}

// Two gases of ratios 5/3 (left) and 1.4 (right): the same totals, each
// side's energy of its own ratio, the contact moving at u*.  One ratio for
// both sides is the solution of one gas.
TEST(RiemannSolution, TwoGasesConserveAcrossTheContact) {
  const double gl = 5.0 / 3.0, gr = 1.4, t = 0.08, x0 = 0.5;
  const GasState L{3.0, 0.0, 10.0}, R{0.12, 0.0, 1.0};
  const RiemannSolution r(gl, gr, L, R);
  EXPECT_TRUE(r.right_is_shock());
  EXPECT_FALSE(r.left_is_shock());
  const double n = 200000;
  double mass = 0.0, mom = 0.0, energy = 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = (i + 0.5) / n;
    const auto s = r.at(x, t, x0);
    const double g = x < x0 + r.u_star() * t ? gl : gr;
    mass += s.rho / n;
    mom += s.rho * s.u / n;
    energy += (s.p / (g - 1.0) + 0.5 * s.rho * s.u * s.u) / n;
  }
  EXPECT_NEAR(mass, 0.5 * (L.rho + R.rho), 2e-4 * L.rho);
  EXPECT_NEAR(mom, t * (L.p - R.p), 2e-4 * (L.p - R.p) * t + 1e-6);
  EXPECT_NEAR(energy, 0.5 * (L.p / (gl - 1.0) + R.p / (gr - 1.0)), 2e-4 * L.p);
  const RiemannSolution one(1.4, 1.4, L, R), same(1.4, L, R);
  EXPECT_EQ(one.p_star(), same.p_star());
  EXPECT_EQ(one.rho_star_right(), same.rho_star_right());
}

TEST(RiemannSolution, RefusesVacuumAndNonPhysicalStates) {
  EXPECT_THROW(RiemannSolution(kGamma, {1.0, -10.0, 0.4}, {1.0, 10.0, 0.4}), std::domain_error);
  EXPECT_THROW(RiemannSolution(kGamma, {0.0, 0.0, 1.0}, {1.0, 0.0, 1.0}), std::domain_error);
  EXPECT_THROW(RiemannSolution(kGamma, {1.0, 0.0, 1.0}, {1.0, 0.0, -1.0}), std::domain_error);
}

TEST(ObliqueShock, MachTwoTenDegreeWedge) {
  const auto s = oblique_shock(2.0, 10.0 * kDeg, kGamma);
  EXPECT_NEAR(s.beta / kDeg, 39.31, 0.01);
  EXPECT_NEAR(s.pressure_ratio, 1.7066, 1e-4);
  EXPECT_NEAR(s.density_ratio, 1.4584, 1e-4);
  EXPECT_NEAR(s.mach_behind, 1.6405, 1e-4);
  EXPECT_NEAR(s.temperature_ratio, s.pressure_ratio / s.density_ratio, 1e-14);
  EXPECT_NEAR(deflection_angle(2.0, s.beta, kGamma), 10.0 * kDeg, 1e-12);
}

TEST(ObliqueShock, BranchesLimitsAndDetachment) {
  // The strong shock of the same deflection is steeper, stronger and leaves
  // the flow subsonic.
  const auto weak = oblique_shock(2.0, 10.0 * kDeg, kGamma);
  const auto strong = oblique_shock(2.0, 10.0 * kDeg, kGamma, ShockBranch::Strong);
  EXPECT_GT(strong.beta, weak.beta);
  EXPECT_GT(strong.pressure_ratio, weak.pressure_ratio);
  EXPECT_LT(strong.mach_behind, 1.0);
  EXPECT_NEAR(deflection_angle(2.0, strong.beta, kGamma), 10.0 * kDeg, 1e-12);
  // No deflection: a Mach wave; a normal shock deflects nothing and gives the
  // normal-shock jump, 4.5 at Mach 2.
  EXPECT_NEAR(oblique_shock(2.0, 0.0, kGamma).beta, std::asin(0.5), 1e-10);
  EXPECT_NEAR(oblique_shock(2.0, 0.0, kGamma, ShockBranch::Strong).pressure_ratio, 4.5, 1e-10);
  // Largest attached deflection at Mach 2 is 22.97 degrees.
  const double bmax = max_deflection_shock_angle(2.0, kGamma);
  EXPECT_NEAR(deflection_angle(2.0, bmax, kGamma) / kDeg, 22.97, 0.01);
  EXPECT_LT(deflection_angle(2.0, bmax - 1e-3, kGamma), deflection_angle(2.0, bmax, kGamma));
  EXPECT_LT(deflection_angle(2.0, bmax + 1e-3, kGamma), deflection_angle(2.0, bmax, kGamma));
  EXPECT_THROW(oblique_shock(2.0, 25.0 * kDeg, kGamma), std::domain_error);
  EXPECT_THROW(oblique_shock(0.8, 5.0 * kDeg, kGamma), std::domain_error);
}

// Against the cone charts of NACA Report 1135 (shock angle, surface
// pressure ratio and Mach number).
TEST(ConeFlow, MatchesTheConeCharts) {
  const struct {
    double mach, cone, shock, wall_p, wall_mach;  // wall_mach 0: not charted here
  } cases[] = {
      {2.0, 10.0, 31.21, 1.2925, 1.834},
      {3.0, 10.0, 21.71, 1.5511, 0.0},
      {2.0, 20.0, 37.80, 1.9115, 0.0},
  };
  for (const auto& c : cases) {
    const auto f = cone_flow(c.mach, c.cone * kDeg, kGamma);
    EXPECT_NEAR(f.shock / kDeg, c.shock, 0.02) << c.mach << " " << c.cone;
    EXPECT_NEAR(f.wall_pressure, c.wall_p, 2e-3 * c.wall_p) << c.mach << " " << c.cone;
    if (c.wall_mach > 0) {
      EXPECT_NEAR(f.wall_mach, c.wall_mach, 2e-3 * c.wall_mach);
    }
  }
  // A thin cone is nearly a Mach cone; a blunt one detaches its shock.
  EXPECT_NEAR(cone_flow(2.0, 1e-3, kGamma).shock, std::asin(0.5), 1e-3);
  EXPECT_THROW(cone_flow(2.0, 50.0 * kDeg, kGamma), std::domain_error);
  EXPECT_THROW(cone_flow(0.9, 10.0 * kDeg, kGamma), std::domain_error);
}

TEST(CylinderCp, PotentialFlowValues) {
  EXPECT_DOUBLE_EQ(cylinder_cp(0.0), 1.0);
  EXPECT_NEAR(cylinder_cp(std::numbers::pi / 6.0), 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(cylinder_cp(std::numbers::pi / 2.0), -3.0);
  EXPECT_NEAR(cylinder_cp(std::numbers::pi), 1.0, 1e-15);
  EXPECT_NEAR(cylinder_cp(0.3), cylinder_cp(-0.3), 1e-15);
}

// The simple wave solves the Euler equations: central differences of the exact
// field leave residuals of the size of their truncation error only.
TEST(SimpleWave, SolvesTheEulerEquationsAndKeepsItsInvariants) {
  const SimpleWave w{};
  const double c0 = w.sound_speed0();
  const double t = 0.6 * w.breaking_time();
  const double h = 1e-5;
  double largest = 0.0;
  for (double x = 0.3; x <= 1.6; x += 0.01) {
    const auto s = w.at(x, t);
    // uniform invariant and entropy
    EXPECT_NEAR(s.u - 2.0 * std::sqrt(w.gamma * s.p / s.rho) / (w.gamma - 1.0),
                -2.0 * c0 / (w.gamma - 1.0), 1e-12);
    EXPECT_NEAR(s.p / std::pow(s.rho, w.gamma), w.p0 / std::pow(w.rho0, w.gamma), 1e-12);
    auto conserved = [&](double xx, double tt, int k) {
      const auto q = w.at(xx, tt);
      const double e = q.p / (w.gamma - 1.0) + 0.5 * q.rho * q.u * q.u;
      return k == 0 ? q.rho : k == 1 ? q.rho * q.u : e;
    };
    auto flux = [&](double xx, double tt, int k) {
      const auto q = w.at(xx, tt);
      const double e = q.p / (w.gamma - 1.0) + 0.5 * q.rho * q.u * q.u;
      return k == 0 ? q.rho * q.u : k == 1 ? q.rho * q.u * q.u + q.p : (e + q.p) * q.u;
    };
    for (int k = 0; k < 3; ++k) {
      const double dudt = (conserved(x, t + h, k) - conserved(x, t - h, k)) / (2 * h);
      const double dfdx = (flux(x + h, t, k) - flux(x - h, t, k)) / (2 * h);
      largest = std::max(largest, std::abs(dudt + dfdx));
    }
  }
  EXPECT_LT(largest, 1e-5);
  // At t = 0 the pulse as given, at rest far from it.
  EXPECT_DOUBLE_EQ(w.at(w.centre, 0.0).u, w.amplitude);
  EXPECT_NEAR(w.at(3.0, 0.0).rho, w.rho0, 1e-15);
  // The crest travels at c0 + (gamma+1)/2 A.
  const auto crest = w.at(w.centre + (c0 + 0.5 * (w.gamma + 1.0) * w.amplitude) * t, t);
  EXPECT_NEAR(crest.u, w.amplitude, 1e-9);
  EXPECT_THROW(w.at(0.5, w.breaking_time()), std::domain_error);
}

// The Blasius profile against the tabulated solution (f''(0) and f'(eta) to
// five digits) and its 99 % thickness, eta = 4.91.
TEST(BlasiusSolution, MatchesTheTabulatedProfile) {
  const BlasiusSolution b;
  EXPECT_NEAR(b.wall_shear(), 0.33206, 1e-5);
  EXPECT_NEAR(b.skin_friction(1e4), 0.0066411, 1e-7);
  const struct {
    double eta, fp;
  } table[] = {{1.0, 0.32979}, {2.0, 0.62977}, {3.0, 0.84605},
               {4.0, 0.95552}, {5.0, 0.99155}, {6.0, 0.99898}};
  for (const auto& t : table) EXPECT_NEAR(b.velocity(t.eta), t.fp, 2e-5) << t.eta;
  EXPECT_LT(b.velocity(4.90), 0.99);
  EXPECT_GT(b.velocity(4.92), 0.99);
  EXPECT_EQ(b.velocity(0.0), 0.0);
  EXPECT_EQ(b.velocity(12.0), 1.0);
}

}  // namespace
