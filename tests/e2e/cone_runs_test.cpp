// Conical runs of the built program: the flow over circular cones at zero
// incidence solved on a meridian line against the cone charts of NACA
// Report 1135 (surface pressure and Mach number, shock angle), and the
// conical decks the set-up refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/compressible/gas_decks.hpp"
#include "tests/e2e/result_files.hpp"
#include "tests/e2e/run_program.hpp"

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
    const RunResult r = run(box, with_planes(meridian(c.cone, c.x1, n, c.mach, c.method), {"1.0 1.0"}));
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

// The cross-section of a cone: a full annulus of nr x nt quadrilaterals from
// the wall r = tan(cone) to the far field r = r1 in the plane z = 1, the
// node (i, j) at radius i and angle j, the ring closed.
Deck annulus(double cone_deg, double r1, int nr, int nt, double mach, const std::string& method) {
  Deck d;
  const double r0 = std::tan(cone_deg * kPi / 180);
  auto node = [&](int i, int j) { return (j % nt) * (nr + 1) + i + 1; };
  for (int j = 0; j < nt; ++j)
    for (int i = 0; i <= nr; ++i) {
      const double r = r0 + (r1 - r0) * i / nr, t = 2 * kPi * j / nt;
      d.nodes.push_back({r * std::cos(t), r * std::sin(t), 0});
    }
  for (int j = 0; j < nt; ++j)
    for (int i = 0; i < nr; ++i)
      d.elems.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
  auto s = [](int v) { return std::to_string(v); };
  d.faces = {"1 " + s((nt - 1) * nr + 1) + " " + s(nr) + " 4 1",
             s(nr) + " " + s(nt * nr) + " " + s(nr) + " 2 0"};
  d.exec = {"meth = " + method, "loco = on"};
  d.prop = {"gam = 1.4", "cfl = 0.9", "xno = 0.0"};
  d.flcn = {"iter = 2000", "npri = 100000", "dt = 0.001", "resi = 0.0"};
  d.init = {gas_decks::init_line(1, nt * (nr + 1), 1.0, 0, 0, mach * std::sqrt(1.4), 1.0)};
  return d;
}

TEST(ConeRuns, CrossSectionOfAConeMatchesTheConeCharts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "2000 steps on 1476 nodes take too long under the address sanitizer";
#endif
  const int nr = 40, nt = 36;
  Sandbox box;
  const RunResult r = run(box, with_planes(annulus(10.0, 0.8, nr, nt, 2.0, "fco"), {"1.0 1.0"}));
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const auto snaps = e2e::read_snapshots(box.read("pl.res"));
  ASSERT_FALSE(snaps.empty());
  const auto p = snaps.back().by_node(snaps.back().column("pressure"));
  double lo = 1e30, hi = -1e30;
  for (int j = 0; j < nt; ++j) {
    const double w = p.at(j * (nr + 1) + 1);
    lo = std::min(lo, w);
    hi = std::max(hi, w);
  }
  EXPECT_NEAR(lo, 1.2925, 0.02 * 1.2925);
  EXPECT_NEAR(hi, 1.2925, 0.02 * 1.2925);
  EXPECT_LT((hi - lo) / lo, 0.01) << "the wall pressure round the cone";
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
  Deck viscous = line({"visc = on"});
  Deck noloco = line({});
  noloco.exec = {"type = cyl", "meth = fco"};
  noloco.flcn = {"iter = 10"};
  Deck axis = line({});
  axis.nodes[0][0] = 0.0;
  Deck three = line({"grid = coni"});
  three.elems = {{1, 2, 3}, {3, 4, 5}, {5, 6, 7}, {7, 8, 9}, {9, 10, 11}};
  three.faces = {"1 1 1", "5 1 0"};
  Deck cube = gas_decks::hex_deck(1, 0);
  cube.exec = {"meth = fco"};
  cube.init = {gas_decks::init_line(1, 8, 1.0, 2.0, 0, 0, 1.0)};
  cube.flcn = {"iter = 2", "dt = 0.001"};
  const Case cases[] = {
      {"k-epsilon", with_planes(keps, {"1.0 1.0"}), "not built for the k-epsilon model"},
      {"3D deck", with_planes(cube, {"1.0 1.0"}), "this deck is 3D"},
      {"no planes", with_planes(line({}), {}), "has no *plan section"},
      {"viscous line", with_planes(viscous, {"1.0 1.0"}), "is inviscid only"},
      {"node on the axis", with_planes(axis, {"1.0 1.0"}), "Node 1 of the axisymmetric meridian line"},
      {"no time step", with_planes(noloco, {"1.0 1.0"}), "The deck gives no time step"},
      {"plane at z = 0", with_planes(line({}), {"0.0 1.0"}), "Plane 1 of the *plan section lies at z = 0"},
      {"plane factor 0", with_planes(line({}), {"1.0 0.0"}), "has the factor 0"},
      {"planes descending", with_planes(line({}), {"1.0 1.0", "0.5 0.5"}), "not beyond the plane before it"},
      {"3-node lines stacked", with_planes(three, {"1.0 1.0", "2.0 2.0"}), "Element 1 has 3 nodes"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    const RunResult r = run(box, c.deck);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << tail(r.screen);
    EXPECT_NE(r.screen.find(c.text), std::string::npos) << c.what << "\n" << tail(r.screen);
  }
}

}  // namespace
