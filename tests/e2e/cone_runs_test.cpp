// Conical runs of the built program: the flow over circular cones at zero
// incidence solved on a meridian line against the cone charts of NACA
// Report 1135 (surface pressure and Mach number, shock angle), and the
// conical decks the set-up refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/compressible/cone_decks.hpp"
#include "tests/compressible/gas_decks.hpp"
#include "tests/e2e/exact_solutions.hpp"
#include "tests/e2e/example_runs.hpp"
#include "tests/e2e/result_files.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/e2e/stop_signal.hpp"

namespace {

using e2e::RunResult;
using e2e::Sandbox;
using gas_decks::Deck;

constexpr double kPi = 3.14159265358979323846;

std::string with_planes(const Deck& d, const std::vector<std::string>& planes) {
  std::string t = d.text();
  std::string p;
  if (!planes.empty()) {
    p = "*plan\n";
    for (const auto& l : planes) p += l + "\n";
  }
  return t.insert(t.rfind("*endd"), p);
}

RunResult run(const Sandbox& box, const std::string& deck) {
  box.write("case.thr", deck);
  return box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
}

// An axisymmetric meridian line of n elements from the cone surface
// x = tan(cone) to x1 on the plane z = 1, in a free stream of Mach `mach`
// along the axis; the wall tangency from the start (xno below the plane).
Deck meridian(double cone_deg, double x1, int n, double mach, const std::string& method) {
  Deck d = gas_decks::line_deck(n, std::tan(cone_deg * kPi / 180), x1, 1, 0);
  d.exec = {"type = cyl", "meth = " + method, "loco = on"};
  d.prop = {"gam = 1.4", "cfl = 0.9", "xno = 0.0"};
  d.flcn = {"iter = 6000", "npri = 100000", "dt = 0.001", "resi = 0.0"};
  d.init = {gas_decks::init_line(1, n + 1, 1.0, mach * std::sqrt(1.4), 0, 0, 1.0)};
  return d;
}

// A viscous meridian deck in air at 288 K (SI; the viscous default cv
// 717.857 J/(kg K), R = 0.4 cv): the references are the free stream's with
// repr = redn R reft, so that the conduction and the viscosity law see the
// gas's own temperature (with unit references the conductivity came out
// R times too large and an adiabatic wall stayed at the edge temperature).
// The viscosity keeps the Reynolds number of `visc1` in the unit deck.
Deck viscous_in_air(double cone_deg, double x1, int n, double mach, const std::string& method,
                    double visc1) {
  const double tinf = 288.0, R = 0.4 * 717.857, p = R * tinf, a = std::sqrt(1.4 * p);
  Deck d = meridian(cone_deg, x1, n, mach, method);
  d.exec.push_back("visc = on");
  d.prop.push_back("visc = " + std::to_string(visc1 * a / std::sqrt(1.4)));
  d.flcn[2] = "dt = " + std::to_string(0.001 * std::sqrt(1.4) / a);  // the unit deck's step
  d.flcn.insert(d.flcn.end(), {"redn = 1.0", "repr = " + std::to_string(p), "reft = 288.0"});
  d.init = {gas_decks::init_line(1, n + 1, 1.0, mach * a, 0, 0, p)};
  return d;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

TEST(ConeRuns, MeridianLinesMatchTheConeCharts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "6000 steps per cone take too long under the address sanitizer; the refused "
                  "decks and the in-process tests cover the code";
#endif
  struct Case {
    double mach, cone, shock_deg, wall_p, wall_mach;  // wall_mach 0: not charted here
    double x1;
    const char* method;
  };
  const Case cases[] = {
      {2.0, 10.0, 31.21, 1.2925, 1.834, 0.8, "fco"},
      {2.0, 10.0, 31.21, 1.2925, 1.834, 0.8, "wco"},
      {3.0, 10.0, 21.71, 1.5511, 0.0, 0.8, "con"},
      {2.0, 20.0, 37.80, 1.9115, 0.0, 1.2, "fco"},
  };
  for (const Case& c : cases) {
    const int n = 200;
    const double x0 = std::tan(c.cone * kPi / 180), h = (c.x1 - x0) / n;
    const std::string what = std::string(c.method) + " M " + std::to_string(c.mach) + ", " +
                             std::to_string(c.cone) + " deg";
    Sandbox box;
    const RunResult r =
        run(box, with_planes(meridian(c.cone, c.x1, n, c.mach, c.method), {"1.0 1.0"}));
    ASSERT_EQ(r.status, 0) << what << "\n" << tail(r.screen);
    const auto snaps = e2e::read_snapshots(box.read("pl.res"));
    ASSERT_FALSE(snaps.empty()) << what;
    const e2e::Snapshot& s = snaps.back();
    const auto p = s.by_node(s.column("pressure"));
    const auto mach = s.by_node(s.column("mach number"));
    ASSERT_EQ(p.size(), static_cast<std::size_t>(n + 1)) << what;
    EXPECT_NEAR(p.at(1), c.wall_p, 0.01 * c.wall_p) << what;
    if (c.wall_mach > 0) {
      EXPECT_NEAR(mach.at(1), c.wall_mach, 0.01 * c.wall_mach) << what;
    }
    // The shock: where the pressure falls through half its jump, from the
    // free stream inwards.
    int k = n + 1;
    while (k > 1 && p.at(k) < 1.001) --k;
    const double half = 1.0 + 0.5 * (p.at(k - 3) - 1.0);
    int j = n + 1;
    while (j > 1 && p.at(j) < half) --j;
    const double xs = x0 + h * (j - 1 + (p.at(j) - half) / (p.at(j) - p.at(j + 1)));
    EXPECT_NEAR(xs, std::tan(c.shock_deg * kPi / 180), 2 * h) << what << ": shock position";
  }
}

// The step lines of a conical run (ILIFT 0): step, largest density change.
std::vector<std::pair<int, double>> step_lines(const std::string& screen) {
  std::vector<std::pair<int, double>> lines;
  std::istringstream in(screen);
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::vector<std::string> t;
    for (std::string w; f >> w;) t.push_back(w);
    if (t.size() != 7 || !std::all_of(t[0].begin(), t[0].end(), ::isdigit) ||
        t[1].find('E') == std::string::npos)
      continue;
    lines.emplace_back(std::stoi(t[0]), std::stod(t[1]));
  }
  return lines;
}

// Meridian lines of 10 and 20 degree cones at Mach 2, 3 and 4 with both
// methods, the wall node started at rest (a kind-10 face, no tangency) or
// turned tangent: every run settles on resi = 1e-8, and the wall pressure
// and Mach number lie within 1 % of the Taylor-Maccoll values at 200
// elements, the error falling with refinement.  (Started at rest, the wall
// node kept a wall Mach number 47 % low at 200 elements and 88 % at 800, and
// coarse lines diverged; with its acoustic waves scaled by the pressure
// switch, fco kept a change of 1e-3 per step near the wall for good.)
TEST(ConeRuns, MeridianLinesConvergeOnTaylorMaccollFromEveryStart) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "tens of thousands of steps per line take too long under the address sanitizer";
#endif
  struct Case {
    double cone, mach;
    const char* method;
    bool rest;
    std::vector<int> sizes;
  };
  std::vector<Case> cases;
  for (double cone : {10.0, 20.0})
    for (double mach : {2.0, 3.0, 4.0})
      for (const char* m : {"fco", "wco"})
        for (bool rest : {true, false}) cases.push_back({cone, mach, m, rest, {100, 200}});
  // refinement of a few of the hardest
  for (Case& c : cases) {
    const bool wco = std::string(c.method) == "wco";
    if (wco && c.mach == 4.0 && c.rest) c.sizes = {100, 200, 400, 800};
    if (wco && c.mach == 3.0 && c.cone == 10.0 && c.rest) c.sizes = {100, 200, 400};
  }
  std::printf("%5s %4s %4s %5s %4s %6s %10s %10s\n", "cone", "Mach", "meth", "start", "n",
              "steps", "p err %", "M err %");
  for (const Case& c : cases) {
    const auto exact = e2e::exact::cone_flow(c.mach, c.cone * kPi / 180, 1.4);
    double last_p = 1e30, last_m = 1e30;
    for (int n : c.sizes) {
      char what[96];
      std::snprintf(what, sizeof what, "%s M %.0f, %.0f deg, %s start, %d elements", c.method,
                    c.mach, c.cone, c.rest ? "rest" : "tangent", n);
      Deck d = meridian(c.cone, c.cone < 15 ? 0.8 : 1.2, n, c.mach, c.method);
      const int iter = 30 * n + 10000;
      d.flcn = {"iter = " + std::to_string(iter), "npri = 1000000", "dt = 0.001", "resi = 1.0e-8"};
      if (c.rest) {
        d.prop[2] = "xno = 2.0";  // no tangency: the kind-10 face stops the wall node
        d.faces.push_back("1 1 10");
      }
      Sandbox box;
      const RunResult r = run(box, with_planes(d, {"1.0 1.0"}));
      ASSERT_EQ(r.status, 0) << what << "\n" << tail(r.screen);
      const auto lines = step_lines(r.screen);
      ASSERT_FALSE(lines.empty()) << what;
      const int steps = lines.back().first;
      EXPECT_LT(steps, iter) << what << ": not settled, largest change " << lines.back().second;
      const auto snaps = e2e::read_snapshots(box.read("pl.res"));
      ASSERT_FALSE(snaps.empty()) << what;
      const e2e::Snapshot& s = snaps.back();
      const double pw = s.by_node(s.column("pressure")).at(1);
      const double mw = s.by_node(s.column("mach number")).at(1);
      const double ep = 100 * (pw / exact.wall_pressure - 1), em = 100 * (mw / exact.wall_mach - 1);
      std::printf("%5.0f %4.0f %4s %5s %4d %6d %10.4f %10.4f\n", c.cone, c.mach, c.method,
                  c.rest ? "rest" : "tan", n, steps, ep, em);
      if (n == 200) {
        EXPECT_LT(std::abs(ep), 1.0) << what << ": wall pressure " << pw;
        EXPECT_LT(std::abs(em), 1.0) << what << ": wall Mach number " << mw;
      }
      if (n > 200) {
        EXPECT_LT(std::abs(ep), last_p + 0.02) << what << ": the pressure error grows";
        EXPECT_LT(std::abs(em), last_m) << what << ": the Mach number error grows";
      }
      last_p = std::abs(ep);
      last_m = std::abs(em);
    }
  }
}

// A viscous meridian line (Mach 2, 10 degree cone, adiabatic wall at rest):
// the wall stays at rest, the gas next to it moves along the wall (a finite
// positive shear), the wall takes a recovery temperature between the free
// stream's and the stagnation temperature with no heat drawn through it
// (the temperature flat at the wall), and a restarted run continues it bit
// for bit.
TEST(ConeRuns, ViscousMeridianLineRunsAndRestarts) {
  const int n = 80;
  auto deck = [&](int steps, bool rest) {
    Deck d = meridian(10.0, 0.5, n, 2.0, "wco");
    d.exec.push_back("visc = on");
    if (rest) d.exec.push_back("rest = 1");
    d.prop.push_back("visc = 2.0e-6");  // Reynolds number 6e4
    d.flcn = {"iter = " + std::to_string(steps), "npri = 1000000", "dt = 0.001", "resi = 0.0"};
    d.faces.push_back("1 1 10");
    return with_planes(d, {"1.0 1.0"});
  };
  Sandbox whole, parts;
  const RunResult r = run(whole, deck(3000, false));
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const auto snaps = e2e::read_snapshots(whole.read("pl.res"));
  ASSERT_FALSE(snaps.empty());
  const e2e::Snapshot& s = snaps.back();
  const auto u = s.by_node(s.column("x-velocity")), v = s.by_node(s.column("y-velocity"));
  const auto rho = s.by_node(s.column("density")), p = s.by_node(s.column("pressure"));
  std::map<int, double> t;  // p / rho, the temperature over the free stream's
  for (const auto& [k, r] : rho) t[k] = p.at(k) / r;
  const double c = std::cos(10.0 * kPi / 180), sn = std::sin(10.0 * kPi / 180);
  EXPECT_EQ(u.at(1), 0.0);
  EXPECT_EQ(v.at(1), 0.0);
  for (int k = 1; k <= n + 1; ++k) ASSERT_TRUE(std::isfinite(u.at(k)) && std::isfinite(t.at(k)));
  const double ut = u.at(2) * c + v.at(2) * sn;  // along the wall, next to it
  const double ue = u.at(n / 2) * c + v.at(n / 2) * sn;
  EXPECT_GT(ut, 0.0) << "shear on the wall";
  EXPECT_LT(ut, ue) << "the gas next to the wall is slowed";
  const double tinf = t.at(n + 1), t0 = tinf * (1 + 0.2 * 4.0);  // Mach 2
  EXPECT_GT(t.at(1), 1.05 * tinf) << "recovery temperature";
  EXPECT_LT(t.at(1), t0);
  // adiabatic: the temperature is flat at the wall against its rise over the layer
  EXPECT_LT(std::abs(t.at(2) - t.at(1)), 0.1 * (t.at(1) - tinf));

  ASSERT_EQ(run(parts, deck(1500, false)).status, 0);
  const RunResult r2 = run(parts, deck(1500, true));
  ASSERT_EQ(r2.status, 0) << tail(r2.screen);
  EXPECT_EQ(parts.read("data.case"), whole.read("data.case"));
  const std::string a = whole.read("pl.res"), b = parts.read("pl.res");
  EXPECT_EQ(b.substr(b.rfind("NODE RESULTS FILE")), a.substr(a.rfind("NODE RESULTS FILE")));
}

// A viscous meridian line at Reynolds number 600 (Mach 2, 10 degree cone,
// adiabatic wall at rest), where the viscous limit of the local step
// matters: the run settles on resi = 1e-8 (without the limit it diverged
// at step 2), the wall stays at rest under a positive shear, the thick
// layer lifts the wall pressure a little above the inviscid cone's, and
// the wall takes the recovery temperature of a laminar layer under the
// inviscid cone's edge flow, T0 - (1 - sqrt(Pr)) (T0 - Te), with no heat
// drawn through it.  (With unit references and each node's own velocity
// in the work of the stress the wall stayed at 1.04 T inf, 1.70 expected;
// with the references right and a conductivity held fixed under the
// viscosity's T^1.5 it went to 1.92, above the stagnation temperature.)
TEST(ConeRuns, ViscousMeridianLineAtLowReynoldsNumberSettles) {
  const int n = 80, iter = 60000;
  Deck d = viscous_in_air(10.0, 0.5, n, 2.0, "wco", 2.0e-4);  // Reynolds number 600
  d.flcn[0] = "iter = " + std::to_string(iter);
  d.flcn[1] = "npri = 1000000";
  d.flcn[3] = "resi = 1.0e-8";
  d.faces.push_back("1 1 10");
  Sandbox box;
  const RunResult r = run(box, with_planes(d, {"1.0 1.0"}));
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const auto lines = step_lines(r.screen);
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.back().first, iter) << "not settled, largest change " << lines.back().second;
  const auto snaps = e2e::read_snapshots(box.read("pl.res"));
  ASSERT_FALSE(snaps.empty());
  const e2e::Snapshot& s = snaps.back();
  const auto u = s.by_node(s.column("x-velocity")), v = s.by_node(s.column("y-velocity"));
  const auto rho = s.by_node(s.column("density")), p = s.by_node(s.column("pressure"));
  EXPECT_EQ(u.at(1), 0.0);
  EXPECT_EQ(v.at(1), 0.0);
  const double c = std::cos(10.0 * kPi / 180), sn = std::sin(10.0 * kPi / 180);
  EXPECT_GT(u.at(2) * c + v.at(2) * sn, 0.0) << "shear on the wall";
  const double inviscid = e2e::exact::cone_flow(2.0, 10.0 * kPi / 180, 1.4).wall_pressure;
  const double pinf = p.at(n + 1);
  EXPECT_GT(p.at(1) / pinf, inviscid);
  EXPECT_LT(p.at(1) / pinf, 1.04 * inviscid);
  const double t1 = p.at(1) / rho.at(1), t2 = p.at(2) / rho.at(2);
  const double tinf = p.at(n + 1) / rho.at(n + 1);
  EXPECT_GT(t1, 1.02 * tinf);
  EXPECT_LT(t1, tinf * (1 + 0.2 * 4.0));
  EXPECT_LT(std::abs(t2 - t1), 0.1 * (t1 - tinf)) << "adiabatic: the temperature flat at the wall";
  const double me = e2e::exact::cone_flow(2.0, 10.0 * kPi / 180, 1.4).wall_mach;
  const double t0 = 1 + 0.2 * 4.0, te = t0 / (1 + 0.2 * me * me);
  const double pr = 4 * 1.4 / (9 * 1.4 - 5);  // the default conductivity's
  const double recovery = t0 - (1 - std::sqrt(pr)) * (t0 - te);
  EXPECT_NEAR(t1 / tinf, recovery, 0.03 * recovery) << "the recovery temperature";
}

// The wall pressure of the cross-section converges on the chart value as
// the ring is refined round the cone: wco gives 1.399, 1.324 and 1.303 at
// 18, 36 and 72 sectors (40 rings), Richardson-extrapolated 1.292.
// SIGTERM long before the first print step: the step ends, the restart of
// the plane is written, and a run with rest = 1 starts from it.
TEST(ConeRuns, ASigtermEndsTheStepAndTheRestartContinues) {
  Deck d = meridian(10.0, 0.8, 40, 2.0, "fco");
  d.flcn = {"iter = 100000000", "npri = 10000000", "dt = 0.001", "resi = 0.0"};
  Sandbox box;
  box.write("case.thr", with_planes(d, {"1.0 1.0"}));
  const e2e::SignalStop s = e2e::stop_by_signal(box, {{"KVEL", box.dir()}}, 4);
  ASSERT_TRUE(e2e::stopped_after_a_step(box, s));
  ASSERT_TRUE(box.exists("data.case"));
  d.exec.push_back("rest = 1");
  d.flcn = {"iter = 2", "npri = 1", "dt = 0.001", "resi = 0.0"};
  const RunResult r = run(box, with_planes(d, {"1.0 1.0"}));
  EXPECT_EQ(r.status, 0) << tail(r.screen);
  EXPECT_NE(r.screen.find("Reading data from previous calculation"), std::string::npos)
      << tail(r.screen);
}

TEST(ConeRuns, CrossSectionOfAConeMatchesTheConeCharts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP()
      << "thousands of steps on thousands of nodes take too long under the address sanitizer";
#endif
  // fco settles on resi = 1e-8 (with its acoustic waves scaled by the
  // pressure switch it stayed above 1e-5 per step for good)
  struct Case {
    const char* method;
    int nr, nt, steps;
    bool settles;
  };
  for (const Case& c : {Case{"fco", 40, 36, 12000, true}, Case{"wco", 40, 72, 3000, false}}) {
    Deck d = gas_decks::cone_annulus(10.0, 0.8, c.nr, c.nt, 2.0, c.method);
    d.flcn[0] = "iter = " + std::to_string(c.steps);
    if (c.settles) d.flcn[3] = "resi = 1.0e-8";
    Sandbox box;
    const RunResult r = run(box, with_planes(d, {"1.0 1.0"}));
    ASSERT_EQ(r.status, 0) << c.method << "\n" << tail(r.screen);
    if (c.settles) {
      const auto lines = step_lines(r.screen);
      ASSERT_FALSE(lines.empty()) << c.method;
      EXPECT_LT(lines.back().first, c.steps)
          << c.method << ": not settled, largest change " << lines.back().second;
    }
    const auto snaps = e2e::read_snapshots(box.read("pl.res"));
    ASSERT_FALSE(snaps.empty()) << c.method;
    const auto p = snaps.back().by_node(snaps.back().column("pressure"));
    double lo = 1e30, hi = -1e30;
    for (int j = 0; j < c.nt; ++j) {
      const double w = p.at(j * (c.nr + 1) + 1);
      lo = std::min(lo, w);
      hi = std::max(hi, w);
    }
    EXPECT_NEAR(lo, 1.2925, 0.02 * 1.2925) << c.method;
    EXPECT_NEAR(hi, 1.2925, 0.02 * 1.2925) << c.method;
    EXPECT_LT((hi - lo) / lo, 0.005) << c.method << ": the wall pressure round the cone";
  }
}

// The cross-section stacked into 3D and run: the wall nodes of the outflow
// plane are wall and far field at once.  The flow leaves there, so the wall
// still holds: their velocity runs along the cone and their pressure follows
// the plane before.  (The far field took them whole: the flow turned axial
// through the wall and expanded to p/p_inf 0.90, with 1.35 on the plane
// before, on the example's deck.)
TEST(ConeRuns, StackedConeKeepsItsWallOnTheOutflowPlane) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "thousands of steps on a 3D mesh take too long under the address sanitizer";
#endif
  const int nr = 16, nt = 12, inode = nt * (nr + 1);
  Deck d = gas_decks::cone_annulus(10.0, 0.8, nr, nt, 2.0, "fco");
  d.exec.push_back("grid = coni");
  d.flcn = {"iter = 2500", "npri = 1000000", "dt = 0.001", "resi = 1.0e-6"};
  std::vector<std::string> planes;
  for (int k = 0; k <= 5; ++k) planes.push_back(std::to_string(1 + 0.2 * k) + " " +
                                                std::to_string(1 + 0.2 * k));
  Sandbox box;
  const RunResult r = run(box, with_planes(d, planes));
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  ASSERT_TRUE(box.exists("geo.case"));
  const RunResult r3 = box.run(e2e::tharsil_bin(), "geo.case\n", {{"KVEL", box.dir()}});
  ASSERT_EQ(r3.status, 0) << tail(r3.screen);
  const auto snaps = e2e::read_snapshots(box.read("pl.res"));
  ASSERT_FALSE(snaps.empty());
  const auto& last = snaps.back();
  ASSERT_EQ(last.node.size(), std::size_t(6 * inode));
  const auto p = last.by_node(last.column("pressure"));
  const auto u = last.by_node(last.column("x-velocity"));
  const auto v = last.by_node(last.column("y-velocity"));
  const auto w = last.by_node(last.column("z-velocity"));
  const double tm = 1.2925, slope = std::tan(10 * kPi / 180);
  std::vector<double> mean(6, 0.0);
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < nt; ++j) mean[k] += p.at(k * inode + j * (nr + 1) + 1) / nt;
  for (int k = 1; k < 6; ++k)
    EXPECT_NEAR(mean[k], tm, 0.04 * tm) << "wall pressure of plane " << k + 1;
  for (int j = 0; j < nt; ++j) {
    const int n = 5 * inode + j * (nr + 1) + 1;
    const double t = 2 * kPi * j / nt;
    const double radial = u.at(n) * std::cos(t) + v.at(n) * std::sin(t);
    EXPECT_NEAR(radial / w.at(n), slope, 0.01 * slope) << "outflow wall node " << n;
    EXPECT_NEAR(p.at(n), mean[4], 0.02 * mean[4]) << "outflow wall node " << n;
  }
}

// The views of a cross-section run, opened with gmsh's Python module as a
// user's script would: the six files open, each view covers every
// quadrilateral of the annulus with finite values, and the pressure view
// spans the table's pressures (to its five digits).
TEST(ConeRuns, CrossSectionViewsOpenInGmshPython) {
  std::string out;
  if (e2e::run_command({"/usr/bin/python3", "-c", "import gmsh"}, out) != 0)
    GTEST_SKIP() << "/usr/bin/python3 lacks python3-gmsh: " << out;
  constexpr int nr = 8, nt = 24;
  Deck d = gas_decks::cone_annulus(10.0, 0.8, nr, nt, 2.0, "fco");
  d.flcn[0] = "iter = 60";
  Sandbox box;
  const RunResult r = run(box, with_planes(d, {"1.0 1.0"}));
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   e2e::source_dir() + "/tests/e2e/gmsh_views.py"};
  for (const char* v :
       {"mach_number_", "pressure_", "temperature", "density_", "vmag_", "vel_vector_"})
    argv.push_back(box.dir() + "/" + v + "00000060.pos");
  ASSERT_EQ(e2e::run_command(argv, out), 0) << out;
  struct View {
    std::string name;
    long elements = 0, values = 0, bad = 0;
    double lo = 0, hi = 0;
  };
  std::vector<View> views;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string tag, file;
    View v;
    if (f >> tag >> file >> v.name >> v.elements >> v.values >> v.lo >> v.hi >> v.bad &&
        tag == "view")
      views.push_back(v);
  }
  ASSERT_EQ(views.size(), 6u) << out;
  for (std::size_t k = 0; k < views.size(); ++k) {
    const View& v = views[k];
    EXPECT_EQ(v.elements, nr * nt) << v.name;
    EXPECT_EQ(v.values, (k == 5 ? 3 : 1) * 4 * nr * nt) << v.name;
    EXPECT_EQ(v.bad, 0) << v.name;
  }
  const auto snaps = e2e::read_snapshots(box.read("pl.res"));
  ASSERT_FALSE(snaps.empty());
  double lo = 1e30, hi = -1e30;
  for (const auto& [n, p] : snaps.back().by_node(snaps.back().column("pressure"))) {
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  EXPECT_NEAR(views[1].lo, lo, 1e-4 * lo) << views[1].name;
  EXPECT_NEAR(views[1].hi, hi, 1e-4 * hi) << views[1].name;
  EXPECT_GT(hi, 1.05 * lo) << "the compression at the cone shows";
}

// The sections of a generated deck: header line (left-justified) and the
// lines under it, in order.
struct DeckSection {
  std::string header;
  std::vector<std::string> lines;
};
std::vector<DeckSection> sections(const std::string& text) {
  std::vector<DeckSection> out{{"", {}}};
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(at, end - at);
    at = end + 1;
    l.erase(0, std::min(l.find_first_not_of(' '), l.size()));
    if (!l.empty() && l[0] == '*')
      out.push_back({l, {}});
    else
      out.back().lines.push_back(l);
  }
  return out;
}
const DeckSection& section(const std::vector<DeckSection>& s, const std::string& start) {
  for (const auto& d : s)
    if (d.header.compare(0, start.size(), start) == 0) return d;
  static const DeckSection none;
  ADD_FAILURE() << "no section " << start;
  return none;
}
// The leading integers of a line of comma- or blank-separated fields.
std::vector<long> ints(const std::string& line) {
  std::vector<long> v;
  std::string t = line;
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream in(t);
  std::string w;
  while (in >> w && w.find_first_not_of("-0123456789") == std::string::npos)
    v.push_back(std::stol(w));
  return v;
}
std::vector<std::vector<long>> int_lines(const DeckSection& d) {
  std::vector<std::vector<long>> out;
  for (const auto& l : d.lines)
    if (!ints(l).empty()) out.push_back(ints(l));
  return out;
}
// Node coordinates of a generated node section: "n,,,,x,y,z".
std::map<long, std::array<double, 3>> node_lines(const DeckSection& d) {
  std::map<long, std::array<double, 3>> m;
  for (const auto& l : d.lines) {
    std::string t = l;
    for (char& c : t)
      if (c == ',') c = ' ';
    std::istringstream in(t);
    long n;
    std::array<double, 3> x{};
    if (in >> n >> x[0] >> x[1] >> x[2]) m[n] = x;
  }
  return m;
}

// Signed volume of a hexahedron (a prism as one with nodes 3 and 7 doubled)
// by the 2 x 2 x 2 Gauss rule, exact for the trilinear map.
double signed_volume(const std::vector<std::array<double, 3>>& x) {
  const double g = 1 / std::sqrt(3.0);
  const int s[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  double v = 0;
  for (int q = 0; q < 8; ++q) {
    const double p[3] = {s[q][0] * g, s[q][1] * g, s[q][2] * g};
    double J[3][3] = {};
    for (int a = 0; a < 8; ++a) {
      double d[3];
      for (int k = 0; k < 3; ++k) {
        d[k] = 0.125 * s[a][k];
        for (int m = 0; m < 3; ++m)
          if (m != k) d[k] *= 1 + s[a][m] * p[m];
      }
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) J[i][k] += x[static_cast<std::size_t>(a)][i] * d[k];
    }
    v += J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
         J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
         J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
  }
  return v;
}

TEST(ConeDecks, MeridianLineStacksIntoAFragmentThatRuns) {
  // Two line elements (1, 2) and (2, 3), the wall group on element 1 and the
  // far-field group on element 2, stacked at z = 1, 1.5, 2.
  Deck d = meridian(10.0, 0.8, 2, 2.0, "fco");
  d.exec.push_back("grid = coni");
  d.flcn = {"iter = 5", "dt = 0.001"};
  Sandbox box;
  const RunResult r = run(box, with_planes(d, {"1.0 1.0", "1.5 1.5", "2.0 2.0"}));
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  ASSERT_TRUE(box.exists("geo.case"));
  const std::string fragment = box.read("geo.case");
  const auto s = sections(fragment);
  const auto elems = int_lines(s.front());
  const std::vector<std::vector<long>> quads = {
      {1, 4, 5, 2}, {2, 5, 6, 3}, {4, 7, 8, 5}, {5, 8, 9, 6}};
  ASSERT_EQ(elems.size(), 8u);
  for (std::size_t e = 0; e < 4; ++e) {
    EXPECT_EQ(elems[2 * e], (std::vector<long>{long(e) + 1, 1, 1, 1}));
    EXPECT_EQ(elems[2 * e + 1], quads[e]) << "element " << e + 1;
  }
  const auto nodes = node_lines(section(s, "*node"));
  ASSERT_EQ(nodes.size(), 9u);
  const double x0 = std::tan(10 * kPi / 180), x1 = 0.8;
  for (long n = 1; n <= 9; ++n) {
    const double f = 1.0 + 0.5 * double((n - 1) / 3), x = x0 + (x1 - x0) * double((n - 1) % 3) / 2;
    EXPECT_DOUBLE_EQ(nodes.at(n)[0], f) << n;
    EXPECT_NEAR(nodes.at(n)[1], f * x, 1e-12) << n;
    EXPECT_EQ(nodes.at(n)[2], 0.0) << n;
  }
  // The inflow plane, the groups of layer 1, the last plane, those of layer 2:
  // the wall is the edge through the line's first node, the far field the
  // edge through its last.
  const std::vector<std::vector<long>> faces = {{1, 2, 1, 4, 0}, {1, 1, 1, 1, 1}, {2, 2, 1, 3, 0},
                                                {3, 4, 1, 2, 0}, {3, 3, 1, 1, 1}, {4, 4, 1, 3, 0}};
  EXPECT_EQ(int_lines(section(s, "*face")), faces);
  EXPECT_EQ(e2e::read_snapshots(box.read("pl.res")).size(), 1u);
  const std::string results = box.read("stk.case");
  EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 9) << "a line per node and plane";

  // With a head and initial values it is an axisymmetric deck of its own.
  Sandbox next;
  const std::string head =
      "*titl\nfrag\n*exec\nanal = comp\ndime = 2d\nfile = frag\ntype = cyl\nloco = on\n"
      "*prop\ngam = 1.4\ncfl = 0.5\n*flcn\niter = 5\ndt = 0.001\n*elem\n";
  const RunResult r2 =
      run(next, head + fragment + "*init\n" +
                    gas_decks::init_line(1, 9, 1.0, 2 * std::sqrt(1.4), 0, 0, 1.0) + "\n*endd\n");
  EXPECT_EQ(r2.status, 0) << tail(r2.screen);
}

// A cross-section ring of nr - 1 quadrilaterals and two triangles radially
// per sector, nt sectors; the wall on the inner quadrilaterals, the far
// field on the outer triangles.
Deck ring(int nr, int nt) {
  Deck d;
  const double r0 = std::tan(10 * kPi / 180), r1 = 0.8;
  auto node = [&](int i, int j) { return (j % nt) * (nr + 1) + i + 1; };
  for (int j = 0; j < nt; ++j)
    for (int i = 0; i <= nr; ++i) {
      const double r = r0 + (r1 - r0) * i / nr, t = 2 * kPi * j / nt;
      d.nodes.push_back({r * std::cos(t), r * std::sin(t), 0});
    }
  for (int j = 0; j < nt; ++j) {
    for (int i = 0; i < nr - 1; ++i)
      d.elems.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
    const int i = nr - 1;
    d.elems.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
    d.elems.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
  }
  auto s = [](int v) { return std::to_string(v); };
  const int per = nr + 1;
  d.faces = {"1 " + s((nt - 1) * per + 1) + " " + s(per) + " 4 1",
             s(nr) + " " + s((nt - 1) * per + nr) + " " + s(per) + " 2 0"};
  d.exec = {"meth = fco", "loco = on", "grid = coni"};
  d.prop = {"gam = 1.4", "cfl = 0.5", "xno = 0.0"};
  d.flcn = {"iter = 5", "npri = 100000", "dt = 0.001"};
  d.init = {gas_decks::init_line(1, nt * (nr + 1), 1.0, 0, 0, 2 * std::sqrt(1.4), 1.0)};
  d.bcs = {s(nr + 1) + " " + s(nt * (nr + 1)) + " " + s(nr + 1) + " 1.0 rh"};
  return d;
}

TEST(ConeDecks, CrossSectionStacksIntoA3DDeckThatRuns) {
  const int nr = 3, nt = 8, inode = nt * (nr + 1), nem = nt * (nr + 1);
  const Deck d = ring(nr, nt);
  std::string text = with_planes(d, {"1.0 1.0", "1.5 1.5", "2.0 2.0"});
  text.insert(text.rfind("*plan"), "*outp\n1 4 1 pres\n");
  Sandbox box;
  const RunResult r = run(box, text);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  ASSERT_TRUE(box.exists("geo.case"));
  const std::string deck = box.read("geo.case");
  const auto s = sections(deck);

  // Execution lines carried, the deck-output line left out.
  const auto& exec = section(s, "*exec");
  const std::vector<std::string> want_exec = {"anal = comp", "dimension = 3d", "file = case",
                                              "meth = gas", "loco = on"};
  EXPECT_EQ(exec.lines, want_exec);
  EXPECT_EQ(section(s, "*prop").lines, d.prop);
  EXPECT_EQ(section(s, "*flcn").lines, d.flcn);

  // Elements: every one of positive volume, together the frustums of the
  // cross-section.
  const auto nodes = node_lines(section(s, "*node"));
  ASSERT_EQ(nodes.size(), std::size_t(3 * inode));
  const auto cards = int_lines(section(s, "*elem"));
  ASSERT_EQ(cards.size(), std::size_t(4 * nem));
  double total = 0;
  for (std::size_t e = 0; e < cards.size() / 2; ++e) {
    const auto& c = cards[2 * e];
    const auto& n = cards[2 * e + 1];
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[2], n.size() == 8 ? 1 : 2) << "element " << c[0];
    std::vector<std::array<double, 3>> x;
    const int h = static_cast<int>(n.size()) / 2;
    for (int half = 0; half < 2; ++half)
      for (int k = 0; k < 4; ++k)
        x.push_back(nodes.at(n[static_cast<std::size_t>(half * h + std::min(k, h - 1))]));
    const double v = signed_volume(x);
    EXPECT_GT(v, 0) << "element " << c[0];
    total += v;
  }
  double area = 0;
  for (const auto& e : d.elems)
    for (std::size_t k = 0; k < e.size(); ++k) {
      const auto& p = d.nodes[static_cast<std::size_t>(e[k] - 1)];
      const auto& q = d.nodes[static_cast<std::size_t>(e[(k + 1) % e.size()] - 1)];
      area += 0.5 * (p[0] * q[1] - q[0] * p[1]);
    }
  double frustums = 0;
  for (const auto& [f0, f1] : {std::pair{1.0, 1.5}, std::pair{1.5, 2.0}})
    frustums += area * (f0 * f0 + f0 * f1 + f1 * f1) * (f1 - f0) / 3;
  EXPECT_NEAR(total, frustums, 1e-10 * frustums);

  // Faces: the two end planes and each group on both layers; the wall of
  // the quadrilaterals on face 6, the far field of the triangles on face 4.
  const std::vector<std::vector<long>> faces = {
      {1, nem, 1, 1, 0},
      {1, 1 + (nt - 1) * (nr + 1), nr + 1, 6, 1},
      {nr, nr + (nt - 1) * (nr + 1), nr + 1, 4, 0},
      {nem + 1, 2 * nem, 1, 2, 0},
      {nem + 1, nem + 1 + (nt - 1) * (nr + 1), nr + 1, 6, 1},
      {nem + nr, nem + nr + (nt - 1) * (nr + 1), nr + 1, 4, 0}};
  EXPECT_EQ(int_lines(section(s, "*face")), faces);
  // Boundary conditions on each plane, then the plane-1 state.
  const auto& bc = section(s, "*boun");
  ASSERT_EQ(bc.lines.size(), std::size_t(3 + 5 * inode));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(ints(bc.lines[static_cast<std::size_t>(k)]),
              (std::vector<long>{nr + 1 + k * inode, (k + 1) * inode, nr + 1}));
  EXPECT_NE(bc.lines[0].find("0.100000E+01,rh"), std::string::npos) << bc.lines[0];
  EXPECT_NE(bc.lines[3].find("rho"), std::string::npos) << bc.lines[3];
  const std::vector<std::string> outs = {"1,           4,           1,pres",
                                         "33,          36,           1,pres",
                                         "65,          68,           1,pres"};
  EXPECT_EQ(section(s, "*outp").lines, outs);
  const auto& init = section(s, "*init");
  ASSERT_EQ(init.lines.size(), 1u);
  EXPECT_EQ(ints(init.lines[0]).front(), 1);
  EXPECT_EQ(ints(init.lines[0])[1], 3 * inode);

  // The 3D deck runs.
  Sandbox next;
  const RunResult r3 = run(next, deck);
  EXPECT_EQ(r3.status, 0) << tail(r3.screen);
  EXPECT_EQ(r3.screen.find("Bad element"), std::string::npos) << tail(r3.screen);
}

TEST(ConeRefused, BadDecksStopNamingTheirCause) {
  struct Case {
    const char* what;
    std::string deck;
    const char* text;
  };
  const auto line = [](std::vector<std::string> exec_more) {
    Deck d = meridian(10.0, 0.8, 10, 2.0, "fco");
    for (auto& l : exec_more) d.exec.push_back(l);
    return d;
  };
  Deck keps = line({"turb = on"});
  Deck noloco = line({});
  noloco.exec = {"type = cyl", "meth = fco"};
  noloco.flcn = {"iter = 10"};
  Deck axis = line({});
  axis.nodes[0][0] = 0.0;
  Deck three = line({"grid = coni"});
  three.elems = {{1, 2, 3}, {3, 4, 5}, {5, 6, 7}, {7, 8, 9}, {9, 10, 11}};
  three.faces = {"1 1 1", "5 1 0"};
  Deck outside = line({"grid = coni"});
  outside.name = "../x";
  Deck side3 = line({"grid = coni"});
  side3.faces = {"1 1 1 3 1", "10 10 1 1 0"};
  Deck heated = gas_decks::cone_annulus(10.0, 0.8, 4, 12, 2.0, "fco");
  heated.exec.push_back("visc = on");
  heated.prop.push_back("visc = 0.001");
  heated.bcs = {"3 1.0 flux"};  // a node of the second ring
  Deck cube = gas_decks::hex_deck(1, 0);
  cube.exec = {"meth = fco"};
  cube.init = {gas_decks::init_line(1, 8, 1.0, 2.0, 0, 0, 1.0)};
  cube.flcn = {"iter = 2", "dt = 0.001"};
  const Case cases[] = {
      {"k-epsilon", with_planes(keps, {"1.0 1.0"}), "not built for the k-epsilon model"},
      {"3D deck", with_planes(cube, {"1.0 1.0"}), "this deck is 3D"},
      {"no planes", with_planes(line({}), {}), "has no *plan section"},
      {"a plane nan", with_planes(line({}), {"nan nan"}),
       "Plane section: \"nan\" stands where a number belongs"},
      {"a plane of words", with_planes(line({}), {"1.0 abc"}),
       "Plane section: \"abc\" stands where a number belongs"},
      {"node on the axis", with_planes(axis, {"1.0 1.0"}),
       "Node 1 of the axisymmetric meridian line"},
      {"no time step", with_planes(noloco, {"1.0 1.0"}), "The deck gives no time step"},
      {"plane at z = 0", with_planes(line({}), {"0.0 1.0"}),
       "Plane 1 of the *plan section lies at z = 0"},
      {"plane factor 0", with_planes(line({}), {"1.0 0.0"}), "has the factor 0"},
      {"planes descending", with_planes(line({}), {"1.0 1.0", "0.5 0.5"}),
       "not beyond the plane before it"},
      {"3-node lines stacked", with_planes(three, {"1.0 1.0", "2.0 2.0"}), "Element 1 has 3 nodes"},
      {"run outside", with_planes(outside, {"1.0 1.0", "2.0 2.0"}),
       "leads outside the working directory"},
      {"wall group off its line", with_planes(side3, {"1.0 1.0", "2.0 2.0"}), "names side 3"},
      {"heat flux off the wall", with_planes(heated, {"1.0 1.0"}),
       "Node 3 has a prescribed wall heat flux but lies on no wall face"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    const RunResult r = run(box, c.deck);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << tail(r.screen);
    EXPECT_NE(r.screen.find(c.text), std::string::npos) << c.what << "\n" << tail(r.screen);
  }
}

TEST(ConeRefused, StackedDeckNeverReplacesTheDeckBeingRead) {
  Deck d = meridian(10.0, 0.8, 10, 2.0, "fco");
  d.name = "x.thr";
  d.exec.push_back("grid = coni");
  d.flcn = {"iter = 2", "dt = 0.001"};
  const std::string text = with_planes(d, {"1.0 1.0", "2.0 2.0"});
  Sandbox box;
  box.write("geo.x.thr", text);
  const RunResult r = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
  EXPECT_EQ(r.status, 1) << tail(r.screen);
  EXPECT_NE(r.screen.find("would replace the deck being read"), std::string::npos)
      << tail(r.screen);
  EXPECT_EQ(box.read("geo.x.thr"), text);
}

}  // namespace
