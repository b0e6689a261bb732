// Exact and reference solutions of the perfect-gas flows the examples
// reproduce: the Riemann problem (shock tube), the oblique shock on a wedge,
// the potential flow round a circular cylinder, a smooth isentropic simple
// wave, the laminar boundary layer of a flat plate (Blasius) and the skin
// friction of a turbulent one.  All quantities are in consistent units of the
// caller's choice.
#pragma once
#include <vector>

namespace e2e::exact {

// Primitive state of a one-dimensional flow.
struct GasState {
  double rho = 0.0;
  double u = 0.0;
  double p = 0.0;
};

// The exact solution of the one-dimensional Riemann problem for a perfect gas
// with ratio of specific heats gamma, left state `left` for x < x0 and right
// state `right` for x > x0 at t = 0.  The solution is self-similar in
// s = (x - x0)/t: left wave (shock or rarefaction), contact, right wave.
// Two gases of their own ratios meet at the contact: each wave is that of
// its side's gas.
class RiemannSolution {
 public:
  // Throws std::domain_error for non-positive densities or pressures and for
  // states that generate a vacuum.
  RiemannSolution(double gamma, GasState left, GasState right);
  RiemannSolution(double gamma_left, double gamma_right, GasState left, GasState right);

  double p_star() const { return p_star_; }
  double u_star() const { return u_star_; }
  double rho_star_left() const { return rho_star_left_; }
  double rho_star_right() const { return rho_star_right_; }
  bool left_is_shock() const { return p_star_ > left_.p; }
  bool right_is_shock() const { return p_star_ > right_.p; }

  // Speeds of the wave edges: for a shock head and tail coincide.
  double left_head_speed() const;
  double left_tail_speed() const;
  double right_tail_speed() const;
  double right_head_speed() const;

  // The state at s = (x - x0)/t.
  GasState sample(double s) const;
  // The state at position x and time t > 0 of a problem centred at x0.
  GasState at(double x, double t, double x0) const { return sample((x - x0) / t); }

 private:
  double wave_function(double p, const GasState& k, double c, double g,
                       double& derivative) const;

  double gamma_left_, gamma_right_;
  GasState left_, right_;
  double c_left_, c_right_;
  double p_star_ = 0.0, u_star_ = 0.0, rho_star_left_ = 0.0, rho_star_right_ = 0.0;
};

// Steady oblique shock attached to a wedge of half-angle theta (radians) in a
// uniform flow of Mach number mach > 1.
enum class ShockBranch { Weak, Strong };

struct ObliqueShock {
  double beta = 0.0;               // shock angle to the oncoming flow (radians)
  double pressure_ratio = 0.0;     // p2 / p1
  double density_ratio = 0.0;      // rho2 / rho1
  double temperature_ratio = 0.0;  // T2 / T1
  double mach_behind = 0.0;        // M2
};

// Flow deflection of a shock of angle beta (the theta-beta-M relation).
double deflection_angle(double mach, double beta, double gamma);
// Shock angle of the largest deflection the flow can take without detaching.
double max_deflection_shock_angle(double mach, double gamma);
// Throws std::domain_error when mach <= 1 or theta exceeds the largest
// deflection (the shock would detach).
ObliqueShock oblique_shock(double mach, double theta, double gamma,
                           ShockBranch branch = ShockBranch::Weak);

// Steady inviscid flow round a circular cone of half-angle cone (radians) at
// zero incidence (Taylor-Maccoll): the attached conical shock and the state on
// the cone.  Throws std::domain_error when no attached shock exists.
struct ConeFlow {
  double shock = 0.0;          // shock half-angle (radians)
  double wall_pressure = 0.0;  // p / p_inf on the cone
  double wall_mach = 0.0;      // Mach number on the cone
};
ConeFlow cone_flow(double mach, double cone, double gamma);

// Surface pressure coefficient of the incompressible potential flow round a
// circular cylinder, theta measured from the stagnation point.
double cylinder_cp(double theta);

// A right-running isentropic simple wave: a gas at rest (rho0, p0) carrying
// the velocity pulse u0(x) = amplitude exp(-((x - centre)/width)^2) with the
// Riemann invariant u - 2c/(gamma-1) uniform, so that every point of the pulse
// travels at the constant speed c0 + (gamma+1)/2 u0 until the profile breaks.
struct SimpleWave {
  double gamma = 1.4;
  double rho0 = 1.0;
  double p0 = 1.0 / 1.4;
  double amplitude = 0.1;
  double centre = 0.5;
  double width = 0.1;

  double sound_speed0() const;
  double initial_velocity(double x) const;
  // The primitive state of a given velocity on the wave.
  GasState state_of_velocity(double u) const;
  // First time at which the profile steepens into a shock.
  double breaking_time() const;
  // Throws std::domain_error for t outside [0, breaking_time()).
  GasState at(double x, double t) const;
};

// The laminar boundary layer of a flat plate at zero incidence: the similarity
// solution f''' + f f'' / 2 = 0, f(0) = f'(0) = 0, f'(inf) = 1, found by
// shooting on f''(0).  The velocity along the plate is u / U = f'(eta) with
// eta = y sqrt(U / (nu x)); the skin friction cf = 2 f''(0) / sqrt(Re_x).
class BlasiusSolution {
 public:
  BlasiusSolution();
  double wall_shear() const { return fpp0_; }  // f''(0), 0.33206
  double skin_friction(double re_x) const;
  // u / U at eta (1 beyond the last sample, at eta = 10).
  double velocity(double eta) const;

 private:
  static constexpr double kStep = 0.01, kEnd = 10.0;
  double fpp0_ = 0.0;
  std::vector<double> fp_;  // f' at eta = k kStep
};

// Skin friction of a turbulent flat plate at the Reynolds number Re_x of the
// distance from the leading edge: cf = (2 log10(Re_x) - 0.65)^-2.3.
double turbulent_plate_cf(double re_x);

}  // namespace e2e::exact
