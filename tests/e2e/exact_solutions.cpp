/*
 * Computes reference values for perfect-gas and boundary-layer flows, in closed form where one
 * exists and otherwise by root finding or Runge-Kutta marching. RiemannSolution does its iteration
 * in the constructor, so the wave speeds and sample only evaluate stored star values. The oblique
 * shock and the cone share deflection_angle and max_deflection_shock_angle: the first bisects the
 * relation itself, the second bisects a whole integration from the shock to the body. SimpleWave
 * traces a characteristic back to the initial pulse, and BlasiusSolution shoots once and then
 * interpolates its table. Input without a solution of the wanted kind mostly ends in
 * std::domain_error.
 */
#include "tests/e2e/exact_solutions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace e2e::exact {

namespace {

double sound_speed(double gamma, const GasState& s) { return std::sqrt(gamma * s.p / s.rho); }

// The negated comparisons also refuse NaN, which a plain rho <= 0 test would let through.
void require_physical(const GasState& s, const char* side) {
  if (!(s.rho > 0.0) || !(s.p > 0.0))
    throw std::domain_error(std::string("Riemann problem: the ") + side +
                            " state needs a positive density and pressure");
}

}  // namespace

// ------------------------------------------------------------ Riemann problem

RiemannSolution::RiemannSolution(double gamma, GasState left, GasState right)
    : RiemannSolution(gamma, gamma, left, right) {}

RiemannSolution::RiemannSolution(double gamma_left, double gamma_right, GasState left,
                                 GasState right)
    : gamma_left_(gamma_left), gamma_right_(gamma_right), left_(left), right_(right) {
  // Both checks come before the sound speeds, which divide by the density and take a square root.
  require_physical(left_, "left");
  require_physical(right_, "right");
  const double gl = gamma_left_, gr = gamma_right_;
  c_left_ = sound_speed(gl, left_);
  c_right_ = sound_speed(gr, right_);
  const double du = right_.u - left_.u;
  // A rarefaction can open a velocity gap of at most 2c/(g-1) before its pressure reaches zero. If
  // du needs more than both can give, f has no positive root. With rho = 1, p = 0.4 and g = 1.4 on
  // both sides, c = 0.748 and the limit is 7.48, so velocities of -10 and 10 are refused.
  if (2.0 / (gl - 1.0) * c_left_ + 2.0 / (gr - 1.0) * c_right_ <= du)
    throw std::domain_error("Riemann problem: the states generate a vacuum");

  // Newton iteration on f(p) = fL(p) + fR(p) + du, which is increasing and
  // concave in p; the two-rarefaction pressure of the mean ratio starts it
  // close to the root.
  const double gm = 0.5 * (gl + gr);
  const double z = (gm - 1.0) / (2.0 * gm);
  const double num = c_left_ + c_right_ - 0.5 * (gm - 1.0) * du;
  const double den = c_left_ / std::pow(left_.p, z) + c_right_ / std::pow(right_.p, z);
  // With two different ratios the mean-ratio numerator can be negative although the vacuum test
  // passed, and a negative base under a fractional power would give NaN.
  double p = std::pow(std::max(num, 0.0) / den, 1.0 / z);
  // The start must be strictly positive, because the rarefaction derivative raises p / pk to a
  // negative power.
  p = std::max(p, 1e-12 * std::min(left_.p, right_.p));
  for (int it = 0;; ++it) {
    if (it == 100)
      throw std::runtime_error("Riemann problem: the star pressure iteration does not converge");
    double dl = 0.0, dr = 0.0;
    const double f = wave_function(p, left_, c_left_, gl, dl) +
                     wave_function(p, right_, c_right_, gr, dr) + du;
    double next = p - f / (dl + dr);
    // On a concave increasing function a step from above the root lands at or below it, possibly
    // below zero. Halving keeps p positive, and from below the root the steps climb towards it.
    if (next <= 0.0) next = 0.5 * p;
    // The change is relative to the mean of both iterates, so the stopping test does not depend on
    // the pressure unit.
    const double change = 2.0 * std::abs(next - p) / (next + p);
    p = next;
    if (change < 1e-14) break;
  }
  double d = 0.0;
  p_star_ = p;
  // The left wave gives u* = uL - fL and the right wave u* = uR + fR. They agree at the exact
  // root, and their mean splits what residual remains. The derivative written to d is not needed
  // here.
  u_star_ = 0.5 * (left_.u + right_.u) + 0.5 * (wave_function(p, right_, c_right_, gr, d) -
                                                wave_function(p, left_, c_left_, gl, d));

  auto star_density = [&](const GasState& k, double g) {
    const double g1 = (g - 1.0) / (g + 1.0);
    const double r = p_star_ / k.p;
    // A compressed side follows the shock jump relation, an expanded side the isentrope. In the
    // Sod problem the left ratio 0.30313 gives 0.30313^(1/1.4) = 0.4263, and the right ratio
    // 3.0313 gives 0.125 * 3.198 / 1.505 = 0.2656.
    return r > 1.0 ? k.rho * (r + g1) / (g1 * r + 1.0) : k.rho * std::pow(r, 1.0 / g);
  };
  rho_star_left_ = star_density(left_, gl);
  rho_star_right_ = star_density(right_, gr);
}

// The velocity jump across the wave that brings state k (ratio g) to
// pressure p: the shock branch (p > pk) or the rarefaction branch, and its
// derivative.
double RiemannSolution::wave_function(double p, const GasState& k, double c, double g,
                                      double& derivative) const {
  // The branches join smoothly at p = pk: both give a jump of 0 and a slope of 1 / (rho c), so
  // Newton sees no kink there. The value is positive for a shock and negative for a rarefaction.
  if (p > k.p) {
    const double a = 2.0 / ((g + 1.0) * k.rho);
    const double b = (g - 1.0) / (g + 1.0) * k.p;
    const double q = std::sqrt(a / (p + b));
    derivative = q * (1.0 - 0.5 * (p - k.p) / (p + b));
    return (p - k.p) * q;
  }
  const double r = p / k.p;
  derivative = 1.0 / (k.rho * c) * std::pow(r, -(g + 1.0) / (2.0 * g));
  return 2.0 * c / (g - 1.0) * (std::pow(r, (g - 1.0) / (2.0 * g)) - 1.0);
}

double RiemannSolution::left_head_speed() const {
  const double g = gamma_left_;
  if (left_is_shock())
    return left_.u -
           c_left_ * std::sqrt((g + 1.0) / (2.0 * g) * p_star_ / left_.p + (g - 1.0) / (2.0 * g));
  return left_.u - c_left_;
}

double RiemannSolution::left_tail_speed() const {
  const double g = gamma_left_;
  if (left_is_shock()) return left_head_speed();
  // The tail moves at u* - c*, with c* from the isentropic relation c* / cL = (p* /
  // pL)^((g-1)/(2g)).
  return u_star_ - c_left_ * std::pow(p_star_ / left_.p, (g - 1.0) / (2.0 * g));
}

double RiemannSolution::right_head_speed() const {
  const double g = gamma_right_;
  if (right_is_shock())
    return right_.u + c_right_ * std::sqrt((g + 1.0) / (2.0 * g) * p_star_ / right_.p +
                                           (g - 1.0) / (2.0 * g));
  return right_.u + c_right_;
}

double RiemannSolution::right_tail_speed() const {
  const double g = gamma_right_;
  if (right_is_shock()) return right_head_speed();
  return u_star_ + c_right_ * std::pow(p_star_ / right_.p, (g - 1.0) / (2.0 * g));
}

GasState RiemannSolution::sample(double s) const {
  // The contact is tested first because it decides whose gas ratio applies; s equal to u* counts
  // as left. For a shock head and tail are the same speed, so the two tests below cover the whole
  // side and the fan formulas are not reached.
  if (s <= u_star_) {
    const double g = gamma_left_;
    if (s <= left_head_speed()) return left_;
    if (s >= left_tail_speed()) return {rho_star_left_, u_star_, p_star_};
    // inside the left rarefaction fan
    const double c = 2.0 / (g + 1.0) * (c_left_ + 0.5 * (g - 1.0) * (left_.u - s));
    // Within the fan u - c = s, while u + 2c/(g-1) keeps its left value. Solving the two gives c
    // and u; density and pressure then follow from c / cL along the isentrope.
    return {left_.rho * std::pow(c / c_left_, 2.0 / (g - 1.0)),
            2.0 / (g + 1.0) * (c_left_ + 0.5 * (g - 1.0) * left_.u + s),
            left_.p * std::pow(c / c_left_, 2.0 * g / (g - 1.0))};
  }
  const double g = gamma_right_;
  if (s >= right_head_speed()) return right_;
  if (s <= right_tail_speed()) return {rho_star_right_, u_star_, p_star_};
  // inside the right rarefaction fan
  const double c = 2.0 / (g + 1.0) * (c_right_ - 0.5 * (g - 1.0) * (right_.u - s));
  // Mirror image of the left fan: u + c = s, and u - 2c/(g-1) keeps its right value.
  return {right_.rho * std::pow(c / c_right_, 2.0 / (g - 1.0)),
          2.0 / (g + 1.0) * (-c_right_ + 0.5 * (g - 1.0) * right_.u + s),
          right_.p * std::pow(c / c_right_, 2.0 * g / (g - 1.0))};
}

// ------------------------------------------------------------ oblique shock

double deflection_angle(double mach, double beta, double gamma) {
  const double m2 = mach * mach;
  const double s = std::sin(beta);
  // The factor m2 s^2 - 1 vanishes at the Mach angle and is negative below it; 1 / tan(beta)
  // vanishes at the normal shock. Mach 2 with beta = 39.31 degrees gives about 10 degrees.
  return std::atan(2.0 / std::tan(beta) * (m2 * s * s - 1.0) /
                   (m2 * (gamma + std::cos(2.0 * beta)) + 2.0));
}

double max_deflection_shock_angle(double mach, double gamma) {
  const double m2 = mach * mach;
  const double root =
      std::sqrt((gamma + 1.0) * (1.0 + 0.5 * (gamma - 1.0) * m2 + (gamma + 1.0) * m2 * m2 / 16.0));
  // Closed-form sin^2 of the angle where the deflection peaks. At Mach 2 and gamma 1.4 the root is
  // 3.175, so s2 = 4.575 / 5.6 = 0.817 and the angle is about 64.7 degrees.
  const double s2 = ((gamma + 1.0) * m2 / 4.0 - 1.0 + root) / (gamma * m2);
  return std::asin(std::sqrt(s2));
}

ObliqueShock oblique_shock(double mach, double theta, double gamma, ShockBranch branch) {
  // This must precede the arcsine, which has no real value for mach < 1; the negated form also
  // catches NaN.
  if (!(mach > 1.0)) throw std::domain_error("oblique shock: the oncoming flow must be supersonic");
  const double mu = std::asin(1.0 / mach);
  const double beta_max = max_deflection_shock_angle(mach, gamma);
  if (theta < 0.0 || theta > deflection_angle(mach, beta_max, gamma))
    throw std::domain_error(
        "oblique shock: the deflection exceeds the largest attached one; the shock detaches");
  // theta(beta) rises from 0 at the Mach angle to its largest value at
  // beta_max and falls to 0 at the normal shock: bisect the chosen side.
  double lo = branch == ShockBranch::Weak ? mu : beta_max;
  double hi = branch == ShockBranch::Weak ? beta_max : 0.5 * std::numbers::pi;
  // The deflection falls with beta on the strong side, so flipping the sign lets one bisection
  // test serve both branches.
  const double rising = branch == ShockBranch::Weak ? 1.0 : -1.0;
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (rising * (deflection_angle(mach, mid, gamma) - theta) < 0.0)
      lo = mid;
    else
      hi = mid;
  }
  ObliqueShock r;
  r.beta = 0.5 * (lo + hi);
  // Only the velocity component normal to the shock jumps, so the normal-shock relations apply to
  // mn. For Mach 2 and 10 degrees mn is about 1.267, giving a pressure ratio near 1.707.
  const double mn = mach * std::sin(r.beta);
  const double mn2 = mn * mn;
  r.pressure_ratio = 1.0 + 2.0 * gamma / (gamma + 1.0) * (mn2 - 1.0);
  r.density_ratio = (gamma + 1.0) * mn2 / ((gamma - 1.0) * mn2 + 2.0);
  r.temperature_ratio = r.pressure_ratio / r.density_ratio;
  const double mn_behind =
      std::sqrt((1.0 + 0.5 * (gamma - 1.0) * mn2) / (gamma * mn2 - 0.5 * (gamma - 1.0)));
  // The flow behind has turned by theta and meets the shock at beta - theta, which converts the
  // normal Mach number back to the full one.
  r.mach_behind = mn_behind / std::sin(r.beta - theta);
  return r;
}

// ------------------------------------------------------------ cylinder

double cylinder_cp(double theta) {
  // The surface speed is 2 sin(theta) times the free stream, so cp is 1 at the stagnation point, 0
  // at 30 degrees and -3 at 90.
  const double s = std::sin(theta);
  return 1.0 - 4.0 * s * s;
}

// ------------------------------------------------------------ simple wave

double SimpleWave::sound_speed0() const { return std::sqrt(gamma * p0 / rho0); }

double SimpleWave::initial_velocity(double x) const {
  const double z = (x - centre) / width;
  return amplitude * std::exp(-z * z);
}

// The uniform invariant gives c from u, and the isentrope gives the rest. With the default values
// c0 = 1, so u = 0.1 gives c = 1.02, rho = 1.02^5 = 1.104 and p = 1.02^7 / 1.4 = 0.820.
GasState SimpleWave::state_of_velocity(double u) const {
  const double c0 = sound_speed0();
  const double c = c0 + 0.5 * (gamma - 1.0) * u;
  const double rho = rho0 * std::pow(c / c0, 2.0 / (gamma - 1.0));
  return {rho, u, p0 * std::pow(rho / rho0, gamma)};
}

double SimpleWave::breaking_time() const {
  // The steepest compressive slope of the Gaussian is |A| sqrt(2/e) / width.
  const double slope = std::abs(amplitude) * std::sqrt(2.0) * std::exp(-0.5) / width;
  // Neighbouring characteristics meet once the slope of their speeds times t reaches -1. The
  // defaults give a slope of 0.858 and a time of 0.972. A zero amplitude gives infinity, so no t
  // >= 0 is then refused.
  return 1.0 / (0.5 * (gamma + 1.0) * slope);
}

GasState SimpleWave::at(double x, double t) const {
  // From the breaking time on, characteristics cross and the foot found below need not be unique.
  if (t < 0.0 || t >= breaking_time())
    throw std::domain_error("simple wave: t must lie in [0, breaking time)");
  // Find the foot xi of the characteristic x = xi + (c0 + k u0(xi)) t: the
  // left side is increasing in xi before the profile breaks.
  const double c0 = sound_speed0();
  const double k = 0.5 * (gamma + 1.0);
  const double umin = std::min(0.0, amplitude), umax = std::max(0.0, amplitude);
  // The pulse velocity lies between umin and umax, so the slowest and fastest characteristics
  // through (x, t) bracket the foot for either sign of the amplitude. At t = 0 both ends equal x
  // and the loop is skipped.
  double lo = x - (c0 + k * umax) * t, hi = x - (c0 + k * umin) * t;
  for (int it = 0; it < 200 && hi - lo > 0.0; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (mid + (c0 + k * initial_velocity(mid)) * t < x)
      lo = mid;
    else
      hi = mid;
  }
  // Velocity is constant along a characteristic, so the value at the foot is the value at (x, t).
  return state_of_velocity(initial_velocity(0.5 * (lo + hi)));
}

}  // namespace e2e::exact

namespace e2e::exact {

// ------------------------------------------------------------ flat plates

namespace {

// (f, f', f'') after integrating the Blasius equation from eta = 0 to `end`
// with the classical fourth-order Runge-Kutta step; f' at every step into
// `fp` when given.
std::array<double, 3> blasius_march(double fpp0, double step, double end, std::vector<double>* fp) {
  auto rhs = [](const std::array<double, 3>& s) {
    return std::array<double, 3>{s[1], s[2], -0.5 * s[0] * s[2]};
  };
  std::array<double, 3> s = {0.0, 0.0, fpp0};
  // Starting with f'(0) = 0 makes entry k belong to eta = k * step, and leaves n + 1 entries after
  // n steps.
  if (fp) fp->assign(1, 0.0);
  // Rounding keeps the step count right when the floating-point quotient falls just short of a
  // whole number.
  const int n = static_cast<int>(std::lround(end / step));
  for (int k = 0; k < n; ++k) {
    auto shift = [&](const std::array<double, 3>& d, double h) {
      return std::array<double, 3>{s[0] + h * d[0], s[1] + h * d[1], s[2] + h * d[2]};
    };
    const auto k1 = rhs(s), k2 = rhs(shift(k1, 0.5 * step)), k3 = rhs(shift(k2, 0.5 * step)),
               k4 = rhs(shift(k3, step));
    // shift reads s by reference, so the four slopes must be complete before s is updated.
    for (int c = 0; c < 3; ++c) s[c] += step / 6.0 * (k1[c] + 2.0 * k2[c] + 2.0 * k3[c] + k4[c]);
    if (fp) fp->push_back(s[1]);
  }
  return s;
}

}  // namespace

BlasiusSolution::BlasiusSolution() {
  // f'(kEnd) grows with f''(0): bisect until it is 1.
  double lo = 0.2, hi = 0.5;
  // Sixty halvings shrink the 0.3 wide bracket below the spacing of doubles near the root.
  for (int it = 0; it < 60; ++it) {
    const double mid = 0.5 * (lo + hi);
    (blasius_march(mid, kStep, kEnd, nullptr)[1] > 1.0 ? hi : lo) = mid;
  }
  fpp0_ = 0.5 * (lo + hi);
  // Only this last march, with the converged f''(0), records the profile that velocity
  // interpolates.
  blasius_march(fpp0_, kStep, kEnd, &fp_);
}

double BlasiusSolution::skin_friction(double re_x) const { return 2.0 * fpp0_ / std::sqrt(re_x); }

double BlasiusSolution::velocity(double eta) const {
  // This also keeps a negative eta away from the unsigned conversion below.
  if (eta <= 0.0) return 0.0;
  const double k = eta / kStep;
  const std::size_t i = static_cast<std::size_t>(k);
  // At eta = 10 the index is 1000, the last of 1001 samples, and there is no right neighbour to
  // interpolate with.
  if (i + 1 >= fp_.size()) return 1.0;
  return fp_[i] + (k - static_cast<double>(i)) * (fp_[i + 1] - fp_[i]);
}

// The base must stay positive, which needs Re_x above about 2.1; below that the fractional power
// gives NaN. Re_x = 1e6 gives 11.35^-2.3, about 0.00375.
double turbulent_plate_cf(double re_x) { return std::pow(2.0 * std::log10(re_x) - 0.65, -2.3); }

namespace {

// The ray angle at which the conical flow behind a shock of angle beta meets
// the body (the normal velocity vanishes), with the state there: Vr (in units
// of the limiting speed) and the pressure ratio to the free stream.
struct ConeRay {
  double theta = 0.0, vr = 0.0, pressure = 0.0;
};

// Locally the conical shock is an oblique shock, so the wedge relations supply the starting state.
// The march then runs from the shock ray towards the axis until the velocity across the rays
// vanishes, which marks a solid surface.
ConeRay cone_ray(double mach, double beta, double g) {
  const double mn = mach * std::sin(beta);
  const double delta = deflection_angle(mach, beta, g);
  const double mn2 = std::sqrt((1.0 + 0.5 * (g - 1.0) * mn * mn) / (g * mn * mn - 0.5 * (g - 1.0)));
  const double m2 = mn2 / std::sin(beta - delta);
  const double p2 = 1.0 + 2.0 * g / (g + 1.0) * (mn * mn - 1.0);
  const double v = 1.0 / std::sqrt(2.0 / ((g - 1.0) * m2 * m2) + 1.0);
  // d(Vr, Vt)/dtheta of the Taylor-Maccoll equation
  auto rate = [g](double t, double vr, double vt, double& dr, double& dt) {
    // With speeds in units of the limiting speed, a is the square of the local sound speed.
    const double a = 0.5 * (g - 1.0) * (1.0 - vr * vr - vt * vt);
    dr = vt;
    dt = (vr * vt * vt - a * (2.0 * vr + vt / std::tan(t))) / (a - vt * vt);
  };
  // Vt starts negative because the flow crosses the rays towards the axis, against increasing
  // theta.
  double t = beta, vr = v * std::cos(beta - delta), vt = -v * std::sin(beta - delta);
  // The step is negative, and its size bounds the march: about 20000 steps would reach the axis.
  const double h = -beta / 20000.0;
  for (;;) {
    double k[4][2];
    rate(t, vr, vt, k[0][0], k[0][1]);
    rate(t + h / 2, vr + h / 2 * k[0][0], vt + h / 2 * k[0][1], k[1][0], k[1][1]);
    rate(t + h / 2, vr + h / 2 * k[1][0], vt + h / 2 * k[1][1], k[2][0], k[2][1]);
    rate(t + h, vr + h * k[2][0], vt + h * k[2][1], k[3][0], k[3][1]);
    const double nr = vr + h / 6 * (k[0][0] + 2 * k[1][0] + 2 * k[2][0] + k[3][0]);
    const double nt = vt + h / 6 * (k[0][1] + 2 * k[1][1] + 2 * k[2][1] + k[3][1]);
    if (nt >= 0.0 || t + h <= 0.0) {  // the body lies within this step
      // Linear interpolation to Vt = 0 within the step: with vt = -3 and nt = 1 in some unit, f =
      // 3/4 of the step is taken.
      const double f = vt / (vt - nt);
      t += f * h;
      vr += f * (nr - vr);
      break;
    }
    t += h;
    vr = nr;
    vt = nt;
  }
  // isentropic from the state behind the shock
  const double mw2 = 2.0 / (g - 1.0) * vr * vr / (1.0 - vr * vr);
  const double pw = p2 * std::pow((1.0 + 0.5 * (g - 1.0) * m2 * m2) / (1.0 + 0.5 * (g - 1.0) * mw2),
                                  g / (g - 1.0));
  return {t, vr, pw};
}

}  // namespace

ConeFlow cone_flow(double mach, double cone, double gamma) {
  if (!(mach > 1.0)) throw std::domain_error("cone flow: the free stream is not supersonic");
  // The body angle grows with the shock angle on the weak branch: bisect
  // between the Mach angle and the shock of the largest wedge deflection.
  double lo = std::asin(1.0 / mach) + 1e-9, hi = max_deflection_shock_angle(mach, gamma);
  // The steepest shock searched gives the largest body angle of the bracket, so a cone beyond it
  // has no solution in the bisection.
  if (cone_ray(mach, hi, gamma).theta < cone)
    throw std::domain_error("cone flow: the cone is too blunt for an attached shock");
  for (int i = 0; i < 100; ++i) {
    const double mid = 0.5 * (lo + hi);
    (cone_ray(mach, mid, gamma).theta < cone ? lo : hi) = mid;
  }
  // One more march at the final midpoint makes the wall values belong to the very angle returned
  // as the shock.
  const ConeRay r = cone_ray(mach, 0.5 * (lo + hi), gamma);
  ConeFlow f;
  f.shock = 0.5 * (lo + hi);
  f.wall_pressure = r.pressure;
  f.wall_mach = std::sqrt(2.0 / (gamma - 1.0) * r.vr * r.vr / (1.0 - r.vr * r.vr));
  return f;
}

}  // namespace e2e::exact
