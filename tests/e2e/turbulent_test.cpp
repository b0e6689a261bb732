// k-epsilon runs of the built program: the turbulence start values in the
// node results, the columns of a 3D run, a laminar restart read by a
// turbulent run, a turbulent restart continued bit for bit and the runs the
// solver refuses.  The turbulent flat plate is an example
// (examples/pgas/turbulent-plate), run by examples_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/compressible/gas_decks.hpp"
#include "tests/e2e/example_runs.hpp"
#include "tests/e2e/result_files.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/support/box_mesh.hpp"

namespace {

using namespace e2e;
using gas_decks::Deck;

constexpr double kTu = static_cast<double>(0.01f);  // free-stream turbulence intensity
constexpr double kCmu = static_cast<double>(0.09f);

RunResult run_in(const Sandbox& box) {
  return box.run(tharsil_bin(), "1\n", {{"KVEL", source_dir() + "/data"}});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// A box of 4 x 3 quadrilaterals with far field all round, turbulence and
// viscosity on, holding (rho, u, 0, 0, p) everywhere.
Deck stream_deck(double rho, double u, double p) {
  Deck d = gas_decks::quad_deck(4, 3, gas_decks::unit_square, {0, 0, 0, 0});
  d.exec = {"turb = on", "visc = on"};
  d.flcn = {"iter = 1", "dt = 1.0e-9", "resi = 1.0e-30"};
  d.init = {gas_decks::init_line(1, int(d.nodes.size()), rho, u, 0, 0, p)};
  return d;
}

// The k, e and vist columns of a snapshot: the last three.
struct Turbulence {
  double k, e, vist;
};
Turbulence turbulence(const Snapshot& s, std::size_t i) {
  const auto& v = s.values[i];
  return {v[v.size() - 3], v[v.size() - 2], v[v.size() - 1]};
}

TEST(Turbulent, AUniformStreamStartsWithTheFreeStreamTurbulence) {
  Sandbox box;
  const Deck d = stream_deck(1.2, 0.4, 1.0);
  box.write("case.thr", d.text());
  const RunResult r = run_in(box);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  EXPECT_NE(r.screen.find("---------------- Turbulent Flow ----------------------"),
            std::string::npos);
  EXPECT_NE(r.screen.find("L2-Norm       *Viscus"), std::string::npos);
  const auto snaps = read_snapshots(box.read("pl.res"));
  ASSERT_EQ(snaps.size(), 1u);  // ITER 1: one output, at the end
  const Snapshot& s = snaps[0];
  EXPECT_EQ(s.nval, 9);
  ASSERT_EQ(s.node.size(), d.nodes.size());
  const int cu = s.column("x-velocity"), cr = s.column("density");
  for (std::size_t i = 0; i < s.node.size(); ++i) {
    const double u = s.values[i][static_cast<std::size_t>(cu)],
                 rho = s.values[i][static_cast<std::size_t>(cr)];
    const double k = 1.5 * (kTu * u) * (kTu * u);  // specific k of the start values
    const double e = u * k;                        // |V| k / Refl, Refl = 1
    const Turbulence t = turbulence(s, i);
    EXPECT_NEAR(t.k, k, 2e-7 * k) << s.node[i];
    EXPECT_NEAR(t.e, e, 2e-7 * e) << s.node[i];
    EXPECT_NEAR(t.vist, kCmu * rho * k * k / e, 2e-6 * kCmu * rho * k * k / e) << s.node[i];
  }
  // The restart file carries rho k and rho epsilon: six values a node.
  EXPECT_EQ(box.read("data.case").substr(0, 15), "          20  6");
}

// A box of 2 x 2 x 2 hexahedra with far field all round.
Deck hexa_box() {
  Deck d;
  d.dime = "3d";
  const int n = 2;
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) d.nodes.push_back({double(i) / n, double(j) / n, double(k) / n});
  int e = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        ++e;
        const auto v = box_mesh::hexahedron(n, i, j, k);
        d.elems.emplace_back(v.begin(), v.end());
        // sides: 1 z-, 2 z+, 3 y-, 4 x+, 5 y+, 6 x-
        const std::array<bool, 6> outer = {k == 0,     k == n - 1, j == 0,
                                           i == n - 1, j == n - 1, i == 0};
        for (int s = 0; s < 6; ++s)
          if (outer[static_cast<std::size_t>(s)])
            d.faces.push_back(std::to_string(e) + " " + std::to_string(e) + " 1 " +
                              std::to_string(s + 1) + " 0");
      }
  d.exec = {"turb = on", "visc = on"};
  d.flcn = {"iter = 1", "dt = 1.0e-9", "resi = 1.0e-30"};
  d.init = {gas_decks::init_line(1, int(d.nodes.size()), 1.0, 0.3, 0.2, 0.1, 1.0)};
  return d;
}

TEST(Turbulent, A3DRunCarriesTenValuesANode) {
  Sandbox box;
  const Deck d = hexa_box();
  box.write("case.thr", d.text());
  const RunResult r = run_in(box);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const auto snaps = read_snapshots(box.read("pl.res"));
  ASSERT_EQ(snaps.size(), 1u);
  const Snapshot& s = snaps[0];
  EXPECT_EQ(s.nval, 10);
  ASSERT_EQ(s.node.size(), d.nodes.size());
  const double speed = std::sqrt(0.3 * 0.3 + 0.2 * 0.2 + 0.1 * 0.1);
  for (std::size_t i = 0; i < s.node.size(); ++i) {
    ASSERT_EQ(s.values[i].size(), 10u);
    const double u = s.values[i][1], v = s.values[i][2], w = s.values[i][3];
    const double V = std::sqrt(u * u + v * v + w * w);
    EXPECT_NEAR(V / s.values[i][1], speed / 0.3, 1e-5);
    EXPECT_NEAR(turbulence(s, i).k, 1.5 * (kTu * V) * (kTu * V),
                1e-6 * 1.5 * (kTu * V) * (kTu * V));
  }
  EXPECT_EQ(box.read("data.case").substr(0, 15), "          27  7");
}

TEST(Turbulent, ALaminarRestartKeepsTheFlowAndTheStartValuesOfKAndEpsilon) {
  Sandbox box;
  // A laminar viscous run of a stream with a density and velocity step.
  Deck lam = gas_decks::quad_deck(4, 3, gas_decks::unit_square, {0, 0, 0, 0});
  lam.exec = {"visc = on", "loco = on"};
  lam.flcn = {"iter = 5", "dt = 0.001", "resi = 1.0e-30"};
  lam.init = {gas_decks::init_line(1, 10, 1.0, 0.5, 0.1, 0, 1.0),
              gas_decks::init_line(11, 20, 1.3, 0.3, 0.0, 0, 1.1)};
  box.write("case.thr", lam.text());
  RunResult r = run_in(box);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const std::string laminar_restart = box.read("data.case");
  ASSERT_EQ(laminar_restart.substr(0, 15), "          20  4");
  const Snapshot flow = read_snapshots(box.read("pl.res")).back();

  // The same deck with turbulence on, read back from that file and stepped
  // once by a negligible time step.
  Deck turb = lam;
  turb.exec = {"visc = on", "turb = on", "rest = 1"};
  turb.flcn = {"iter = 1", "dt = 1.0e-12", "resi = 1.0e-30"};
  box.write("case.thr", turb.text());
  r = run_in(box);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  EXPECT_NE(r.screen.find(" Reading data from previous calculation"), std::string::npos);
  const Snapshot s = read_snapshots(box.read("pl.res")).back();
  ASSERT_EQ(s.nval, 9);
  ASSERT_EQ(s.node, flow.node);
  for (std::size_t i = 0; i < s.node.size(); ++i) {
    for (int c = 0; c < 6; ++c)
      EXPECT_NEAR(s.values[i][static_cast<std::size_t>(c)],
                  flow.values[i][static_cast<std::size_t>(c)],
                  2e-6 * std::abs(flow.values[i][static_cast<std::size_t>(c)]) + 1e-12)
          << "node " << s.node[i] << " column " << c;
    // rho k and rho epsilon keep the start values of the deck's initial
    // state (set before the restart is read); the restart's density divides.
    const bool first = s.node[i] <= 10;
    const double rho0 = first ? 1.0 : 1.3, V0 = first ? std::sqrt(0.5 * 0.5 + 0.1 * 0.1) : 0.3;
    const double k = 1.5 * rho0 * (kTu * V0) * (kTu * V0) / s.values[i][0];
    EXPECT_NEAR(turbulence(s, i).k, k, 1e-5 * k) << s.node[i];
    EXPECT_NEAR(turbulence(s, i).e, V0 * k, 1e-5 * V0 * k) << s.node[i];
  }
}

// A channel of 6 x 4 quadrilaterals: no-slip wall below, far field
// elsewhere, air at 100 m/s; turbulence, viscosity and local time stepping
// on.  The reference values are those of the stream, so that the turbulent
// conduction keeps within the explicit step's reach.
Deck wall_deck(int steps, bool restart) {
  Deck d = gas_decks::quad_deck(6, 4,
                                [](double s, double t) {
                                  return std::array<double, 2>{s, 0.2 * t * t};
                                },
                                {1, 0, 0, 0});
  d.exec = {"turb = on", "visc = on", "loco = on"};
  if (restart) d.exec.push_back("rest = 1");
  d.flcn = {"iter = " + std::to_string(steps),
            "npri = 7",
            "dt = 0.001",
            "resi = 1.0e-30",
            "redn = 1.2",
            "repr = 1.0e5",
            "reft = 290.0"};
  d.init = {gas_decks::init_line(1, int(d.nodes.size()), 1.2, 100.0, 0, 0, 1.0e5)};
  return d;
}

TEST(Turbulent, ARestartedRunContinuesBitForBit) {
  Sandbox whole, split;
  whole.write("case.thr", wall_deck(20, false).text());
  RunResult r = run_in(whole);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  split.write("case.thr", wall_deck(10, false).text());
  r = run_in(split);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const std::string half = split.read("data.case");
  split.write("case.thr", wall_deck(10, true).text());
  r = run_in(split);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const std::string a = whole.read("data.case"), b = split.read("data.case");
  EXPECT_NE(a, half);  // the second half did move the solution
  EXPECT_EQ(a, b);
  // The wall function gave the wall nodes' partners turbulence of their own.
  EXPECT_NE(r.screen.find("*Viscus"), std::string::npos);
}

TEST(Turbulent, RunsTheSolverCannotTakeStopWithAMessage) {
  struct Case {
    const char* what;
    std::vector<std::string> exec;
    const char* message;
    bool with_prop = true;
  };
  const Case cases[] = {
      {"no viscous terms", {"turb = on"}, "needs the viscous terms"},
      {"solid-zone heat transfer",
       {"turb = on", "visc = on", "heat = on"},
       "not available with k-epsilon"},
      {"no property section", {"turb = on", "visc = on"}, "takes its model constants", false},
  };
  for (const Case& c : cases) {
    Sandbox box;
    Deck d = stream_deck(1.0, 0.5, 1.0);
    d.exec = c.exec;
    d.with_prop = c.with_prop;
    box.write("case.thr", d.text());
    const RunResult r = run_in(box);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << c.what << "\n" << tail(r.screen);
  }
}

TEST(Turbulent, TheChosenNodeIsTracedInBothFamilies) {
  // node 7 of the 4 x 3 box sits in four elements: four visits, each with
  // the node's lines and the closure sums, which end at zero for an
  // interior node
  for (bool turb : {true, false}) {
    Sandbox box;
    Deck d = stream_deck(1.0, 0.5, 1.0);
    if (!turb) d.exec = {"visc = on"};
    d.flcn.push_back("node = 7");
    box.write("case.thr", d.text());
    const RunResult r = run_in(box);
    ASSERT_EQ(r.status, 0) << tail(r.screen);
    std::istringstream in(r.screen);
    int visits = 0;
    std::string last;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind(" ino=     7", 0) == 0) ++visits;
      if (l.rfind(" sumb=", 0) == 0) last = l;
    }
    EXPECT_EQ(visits, 4) << turb;
    double sb = 1, sc = 1, sd = 1;
    ASSERT_EQ(std::sscanf(last.c_str(), " sumb=%lf sumc=%lf sumd=%lf", &sb, &sc, &sd), 3) << last;
    EXPECT_NEAR(sb, 0.0, 1e-12) << turb;
    EXPECT_NEAR(sc, 0.0, 1e-12) << turb;
  }
}

}  // namespace
