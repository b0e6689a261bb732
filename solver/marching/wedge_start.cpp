// The attached oblique shock on a wedge.
#include <cmath>
#include <cstdio>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/marching/slar.hpp"
#include "solver/marching/starts.hpp"

namespace tharsil {

namespace {

constexpr double kRad = 0.017453278371947028;  // degrees to radians
const double kDeg = double(57.295826f);        // radians to degrees

// Wave angle of the largest deflection.
double beta_max(double m, double g) {
  const double m2 = m * m;
  const double s2 = ((g + 1) / 4 * m2 - 1 +
                     std::sqrt((g + 1) * ((g - 1) / 2 * m2 + 1 + (g + 1) / 16 * m2 * m2))) /
                    (g * m2);
  return std::asin(std::sqrt(s2));
}

// Deflection of the wave angle beta.
double deflection(double beta, double m, double g) {
  const double m2 = m * m, s = std::sin(beta);
  return std::atan(2.0 / std::tan(beta) * (m2 * s * s - 1) / (m2 * (g + std::cos(2 * beta)) + 2));
}

std::string degrees(double rad) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", rad * kDeg);
  return buf;
}

[[noreturn]] void refuse_wedge(double theta, double mach, double g, const char* why) {
  rt::fatal({std::string(why),
             "wedge angle " + degrees(theta) + " degrees at Mach " + number_text(mach) +
                 ": the largest deflection of an attached shock is " +
                 degrees(max_deflection(mach, g)) + " degrees.",
             "Program stop"});
}

}  // namespace

double max_deflection(double mach, double gamma) {
  return deflection(beta_max(mach, gamma), mach, gamma);
}

void WEDGE_START(double& angle, double mach, double gamma, double& U2, double& V2, double& p2,
                 double& rho2) {
  const double theta = angle * kRad, m = mach, g = gamma, m2 = m * m;
  angle = theta;
  if (!(m > 1.0)) refuse_subsonic(m);
  if (!(theta > 0.0) || theta >= max_deflection(m, g))
    refuse_wedge(theta, m, g, "The wedge start has no attached oblique shock:");
  const double tt = std::tan(theta);
  double beta = (theta + beta_max(m, g)) / 2;
  auto residual = [&](double b) {
    const double e = (g + 1) * m2 / 2 / (m2 * std::sin(b) * std::sin(b) - 1);
    return (e - 1) * tt * std::tan(b) - 1;
  };
  const double tol = double(1e-10f);
  int icont = 0;
  double f = residual(beta);
  while (!(std::abs(f) < tol)) {
    if (icont == 100) {
      rt::say(rt::list_text({"AFTER 100 ITERATIONS, DIVERGE "}));
      rt::say(rt::list_text({"WAVE ANGEL =", beta * kDeg}));
      refuse_wedge(theta, m, g, "The oblique-shock angle of the wedge start does not converge:");
    }
    const double sb = std::sin(beta), cb = std::cos(beta), d = m2 * sb * sb - 1;
    const double e = (g + 1) * m2 / 2 / d;
    const double fp = tt * ((e - 1) / (cb * cb) - e * std::tan(beta) * 2 * m2 * sb * cb / d);
    beta -= f / fp;
    ++icont;
    f = residual(beta);
  }
  const double mn = m * std::sin(beta);
  const double dvn = mn * (1 - std::tan(beta - theta) / std::tan(beta));
  p2 = (2 * g * mn * mn - (g - 1)) / (g + 1);
  rho2 = std::tan(beta) / std::tan(beta - theta);
  V2 = dvn * std::cos(beta);
  U2 = m - std::tan(beta) * V2;
  angle = beta;

  const auto eps = rt::list_text({"CONE ANGEL, EPS=", theta * kDeg, " DEGREE"});
  const auto e1 = rt::list_text({"ICONT=", icont, " E=", beta});
  const auto e2 = rt::list_text({"FREE STREAM MACH NUMBER =", m});
  const auto e3 = rt::list_text({"CONVERGE, WAVE ANGEL=", beta * kDeg, " DEGREES"});
  rt::say(eps);
  for (const auto* l : {&e1, &e2, &e3}) rt::say_screen(*l);
  rt::say_log(e1);
  rt::say_log(e2);
  rt::say_log(e3);
  rt::say_screen(rt::list_text({" ARCTAN(V2/U2) =", std::atan(V2 / U2) * kDeg, " DEGREE"}));
  static const rt::Format f4("(1X,'U2=',ES9.3,1X,'V2=',ES9.3,1X,'P2=',ES9.3,1X,'R2=',ES9.3)");
  rt::write(U.IOUT, f4, {U2, V2, p2, rho2});
}

}  // namespace tharsil
