// The Taylor-Maccoll cone flow by bisection on the shock angle.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/marching/slar.hpp"
#include "solver/marching/starts.hpp"

namespace tharsil {

namespace {

constexpr double kRad = 0.01745329347823771;  // degrees to radians
const double kDeg = double(57.295776f);       // radians to degrees

struct Ray {
  double vr, vt;
};

// d(vr, vt)/dθ of the Taylor-Maccoll system, velocities in a* units.
Ray taylor_maccoll(double theta, Ray y, double g) {
  const double a2 = ((g + 1) - (g - 1) * (y.vr * y.vr + y.vt * y.vt)) / 2;
  return {y.vt, a2 * (y.vr + y.vt / std::tan(theta)) / (y.vt * y.vt - a2) - y.vr};
}

Ray add(Ray y, double h, Ray k) { return {y.vr + h * k.vr, y.vt + h * k.vt}; }

// Classical fourth-order Runge-Kutta step.
Ray rk4_step(double t, Ray y, double h, double g) {
  const Ray k1 = taylor_maccoll(t, y, g);
  const Ray k2 = taylor_maccoll(t + h / 2, add(y, h / 2, k1), g);
  const Ray k3 = taylor_maccoll(t + h / 2, add(y, h / 2, k2), g);
  const Ray k4 = taylor_maccoll(t + h, add(y, h, k3), g);
  return {y.vr + h * (k1.vr + 2 * k2.vr + 2 * k3.vr + k4.vr) / 6,
          y.vt + h * (k1.vt + 2 * k2.vt + 2 * k3.vt + k4.vt) / 6};
}

// Kutta-Merson step, without its error estimate.
Ray merson_step(double t, Ray y, double h, double g) {
  const Ray k1 = taylor_maccoll(t, y, g);
  const Ray k2 = taylor_maccoll(t + h / 3, add(y, h / 3, k1), g);
  const Ray k3 = taylor_maccoll(
      t + h / 3, {y.vr + h * (k1.vr + k2.vr) / 6, y.vt + h * (k1.vt + k2.vt) / 6}, g);
  const Ray k4 = taylor_maccoll(
      t + h / 2, {y.vr + h * (k1.vr + 3 * k3.vr) / 8, y.vt + h * (k1.vt + 3 * k3.vt) / 8}, g);
  const Ray k5 = taylor_maccoll(t + h,
                                {y.vr + h * (k1.vr - 3 * k3.vr + 4 * k4.vr) / 2,
                                 y.vt + h * (k1.vt - 3 * k3.vt + 4 * k4.vt) / 2},
                                g);
  return {y.vr + h * (k1.vr + 4 * k4.vr + k5.vr) / 6, y.vt + h * (k1.vt + 4 * k4.vt + k5.vt) / 6};
}

template <class Step>
void cone_shooting(const char* name, Step step, std::span<double> vr, std::span<double> vt,
                   std::span<double> p, std::span<double> rho, std::span<double> vel,
                   std::span<double> fang, std::span<double> theta, double& cone, double& mach,
                   double& shock) {
  const int niy = C.NIY;
  const double g = C.GAM, m = C.FMACH;
  rt::say(rt::list_text({name, niy}));
  mach = m;
  const double cone_deg = cone;
  const double tc = cone * kRad;
  cone = tc;
  const double mu = std::asin(1.0 / m);
  // The shock lies between the Mach angle and θc + μ: a trial below the
  // Mach angle is no shock at all and would lead the bisection astray.
  double lower = std::max(tc, mu), upper = tc + mu, ts = (lower + upper) / 2;
  rt::say_screen(rt::list_text({"ac=", cone_deg, " qeps=", upper * kDeg}));
  if (m < 1.0) refuse_subsonic(m);

  double mstar = 0, gam = 0, q2 = 0, delta = 0, p2 = 0, rho2 = 0;
  OBLQ_SHOCK(ts, mach, mstar, gam, q2, delta, p2, rho2);
  static const rt::Format pass_line(
      "(1X,'ITER=',I4,' FA1=',E10.3,' FA2=',E10.3,' EPS=',E10.3,' V=',E10.3)");
  const double tol = double(1e-10f);
  double p0 = 0, rho0 = 0;
  for (int pass = 1;; ++pass) {
    const double t2 = 1 - (g - 1) / (g + 1) * q2 * q2;
    p0 = p2 * std::pow(t2, -g / (g - 1));
    rho0 = rho2 * std::pow(t2, -1 / (g - 1));
    Ray y{q2 * std::cos(ts - delta), -q2 * std::sin(ts - delta)};
    vr[0] = y.vr;
    vt[0] = y.vt;
    theta[0] = ts;
    if (niy >= 2) {
      const double h = (tc - ts) / (niy - 1);
      double t = ts;
      for (int j = 1; j < niy; ++j) {
        y = step(t, y, h, g);
        t += h;
        vr[static_cast<std::size_t>(j)] = y.vr;
        vt[static_cast<std::size_t>(j)] = y.vt;
        theta[static_cast<std::size_t>(j)] = t;
      }
    }
    const double end = vt[static_cast<std::size_t>(niy - 1)];
    rt::say(pass_line, {pass, lower * kDeg, upper * kDeg, ts * kDeg, end});
    if (std::abs(end) < tol) break;
    if (pass == 102) {
      rt::fatal({"AFTER 101 ITERATIONS SOLUTION DIVERGE ! ",
                 "The cone start finds no shock angle for this cone and Mach number.",
                 "Program stop"});
    }
    if (end > 0) {
      upper = ts;
      ts = (ts + lower) / 2;
    } else if (end < 0) {
      lower = ts;
      ts = (ts + upper) / 2;
    }
    OBLQ_SHOCK(ts, mach, mstar, gam, q2, delta, p2, rho2);
  }
  static const rt::Format done("(1X,'THE SHOCK WAVE ANGEL EPS =',ES12.4,' DEGREES')");
  rt::say(done, {ts * kDeg});
  for (int j = 0; j < niy; ++j) {
    const auto k = static_cast<std::size_t>(j);
    const double r = vr[k], t = vt[k], th = theta[k];
    const double v = std::sqrt(r * r + t * t);
    const double tt0 = 1 - (g - 1) / (g + 1) * v * v;
    fang[k] =
        std::atan((r * std::sin(th) + t * std::cos(th)) / (r * std::cos(th) - t * std::sin(th)));
    p[k] = p0 * std::pow(tt0, g / (g - 1));
    rho[k] = rho0 * std::pow(tt0, 1 / (g - 1));
    vel[k] = v / mstar;
  }
  shock = ts;
}

}  // namespace

void OBLQ_SHOCK(double beta, double& mach, double& mstar, double& gamma, double& q2, double& delta,
                double& p2, double& rho2) {
  const double m = C.FMACH, g = C.GAM;
  mach = m;
  gamma = g;
  mstar = std::sqrt((g + 1) * m * m / ((g - 1) * m * m + 2));
  const double mn2 = m * m * std::sin(beta) * std::sin(beta);
  const double t = std::tan(beta) * 2 / (g + 1) * (1 / mn2 + (g - 1) / 2);
  delta = beta - std::atan(t);
  q2 = ((g - 1) / (g + 1) + 2 / ((g + 1) * mn2)) * std::sin(beta) * mstar / std::sin(std::atan(t));
  p2 = 2 * g * (mn2 - (g - 1) / (2 * g)) / (g + 1);
  rho2 = std::tan(beta) / t;
}

void TM(std::span<double> vr, std::span<double> vt, std::span<double> p, std::span<double> rho,
        std::span<double> vel, std::span<double> fang, std::span<double> theta, double& cone,
        double& mach, double& shock) {
  cone_shooting("in subroutine TM, NIY=", rk4_step, vr, vt, p, rho, vel, fang, theta, cone, mach,
                shock);
}

void ODE6(std::span<double> vr, std::span<double> vt, std::span<double> p, std::span<double> rho,
          std::span<double> vel, std::span<double> fang, std::span<double> theta, double& cone,
          double& mach, double& shock) {
  cone_shooting("in subroutine ODE6, NIY=", merson_step, vr, vt, p, rho, vel, fang, theta, cone,
                mach, shock);
}

}  // namespace tharsil
