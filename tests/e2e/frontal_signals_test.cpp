// Stop signals in the time loops of the families on the frontal solver: a
// run stops when the step (the pass of the frontal solver) it is in ends,
// writes its last results and restart file as at the end of a run, and the
// next run goes on from that restart.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/inco_decks.hpp"
#include "tests/e2e/run_program.hpp"

namespace {

using e2e::Child;
using e2e::Launch;
using e2e::RunResult;
using e2e::Sandbox;

// An n x n square of four-node quadrilaterals for the heat, user and grid
// runs: the left edge held (heat and user), or every boundary node fixed
// where it is (grid).
struct Square {
  int n = 12;
  std::string anal = "heat";

  int node(int i, int j) const { return j * (n + 1) + i + 1; }
  int nodes() const { return (n + 1) * (n + 1); }

  std::string text(int iter, bool restart) const {
    std::ostringstream t;
    const bool grid = anal == "grid";
    t << "*titl\nsquare\n*exec\nanal = " << anal << "\ndime = 2d\nfile = case\n";
    if (grid) t << "meth = lap\n";
    if (anal == "user") t << "equa = 1\n";
    if (restart) t << "rest = 1\n";
    if (!grid) t << "*prop\nckx = 45.0\ncky = 45.0\n";
    t << "*flcn\niter = " << iter << "\nresi = 0.0\n";
    if (!grid) t << "dt = 20.0\nnpri = 1000000\n*solp\n1 7800.0 460.0 0.0 45.0\n";
    t << "*elem\n";
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a) {
        t << b * n + a + 1 << (grid ? "" : " 1") << "\n"
          << node(a, b) << " " << node(a + 1, b) << " " << node(a + 1, b + 1) << " "
          << node(a, b + 1) << "\n";
      }
    t << "*node\n";
    char buf[128];
    // the grid run starts from a mesh pushed off its smooth places
    auto x = [&](int i, int j) { return double(i) / n + (grid ? 0.3 * (i % 2) * (j % 2) / n : 0); };
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        std::snprintf(buf, sizeof buf, "%d %.10f %.10f\n", node(i, j), x(i, j), double(j) / n);
        t << buf;
      }
    if (grid) {
      t << "*grid\n";
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
          if (i == 0 || j == 0 || i == n || j == n) {
            std::snprintf(buf, sizeof buf, "%d %.10f %.10f\n", node(i, j), x(i, j), double(j) / n);
            t << buf;
          }
    } else {
      const char* label = anal == "heat" ? "temp" : "var1";
      t << "*init\n1 " << nodes() << " 1 300.0\n*bcds\n";
      t << "1 " << node(0, n) << " " << n + 1 << " 400.0 " << label << "\n";
    }
    t << "*endd\n";
    return t.str();
  }
};

// The lid-driven cavity of the incompressible methods, 10 x 10 cells.
inco_decks::Deck cavity(const std::string& method, int iter, bool restart) {
  inco_decks::Deck d;
  d.name = "case";
  d.method = method;
  d.mesh = {.nx = 10, .ny = 10, .order = method == "mix" ? 2 : 1};
  d.iter = iter;
  d.npri = 1000000;
  d.resi = 0.0;
  const bool explicit_method = method == "art" || method == "fra";
  if (explicit_method) {
    d.extra_exec = "visc = on\n";
    d.visc = 0.01;
    d.dla = 5.0;
    d.dt = 0.002;
    d.extra_prop = "dlo = 0.3\n";
  } else {
    d.visc = 0.01;
  }
  if (restart) d.extra_exec += "rest = 1\n";
  const auto edge = [](int, int, double, double) { return true; };
  inco_decks::on_nodes(d, "ux", edge, [](double x, double y) {
    return y > 1 - 1e-9 && x > 1e-9 && x < 1 - 1e-9 ? 1.0 : 0.0;
  });
  inco_decks::on_nodes(d, "vy", edge, [](double, double) { return 0.0; });
  d.bcds.push_back("1 0.0 pr");
  return d;
}

struct Case {
  const char* name;
  std::string (*deck)(int iter, bool restart);
  int nodes;            // records of the restart file
  int values;           // values per record
  const char* in_loop;  // a line printed just before the loop starts
};

std::string heat(int iter, bool restart) { return Square{.anal = "heat"}.text(iter, restart); }
std::string user(int iter, bool restart) { return Square{.anal = "user"}.text(iter, restart); }
std::string grid(int iter, bool restart) { return Square{.anal = "grid"}.text(iter, restart); }
std::string pen(int iter, bool restart) { return cavity("pen", iter, restart).text(); }
std::string mix(int iter, bool restart) { return cavity("mix", iter, restart).text(); }
std::string art(int iter, bool restart) { return cavity("art", iter, restart).text(); }
std::string fra(int iter, bool restart) { return cavity("fra", iter, restart).text(); }

// The restart file is whole: its count line and one record of a node number
// and `values` finite values per node, the nodes in order.
::testing::AssertionResult whole_restart(const std::string& text, int nodes, int values) {
  std::istringstream in(text);
  int n = 0, v = 0;
  if (!(in >> n >> v) || n != nodes || v != values)
    return ::testing::AssertionFailure() << "count line: " << text.substr(0, 40);
  for (int k = 1; k <= nodes; ++k) {
    int number = 0;
    if (!(in >> number) || number != k)
      return ::testing::AssertionFailure() << "the record of node " << k << " is cut";
    for (int q = 0; q < values; ++q) {
      double x = 0;
      if (!(in >> x) || !std::isfinite(x))
        return ::testing::AssertionFailure() << "value " << q + 1 << " of node " << k;
    }
  }
  std::string rest;
  if (in >> rest) return ::testing::AssertionFailure() << "text after the last record";
  return ::testing::AssertionSuccess();
}

std::vector<std::string> temporaries(const Sandbox& box) {
  std::vector<std::string> t;
  for (const auto& e : std::filesystem::directory_iterator(box.dir())) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 && name != "lint.tmp" &&
        name != "bcds.tmp")
      t.push_back(name);
  }
  return t;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

TEST(FrontalSignals, AStopSignalEndsTheStepWritesTheRestartAndTheNextRunGoesOn) {
  const Case cases[] = {
      {"heat", heat, 169, 1, "Heat transfer"},
      {"user", user, 169, 1, "Heat transfer"},
      {"grid", grid, 169, 2, "Memory used by source code"},
      {"pen", pen, 121, 3, "Starting time integration"},
      {"mix", mix, 441, 3, "Starting time integration"},
      {"art", art, 121, 3, "Starting time integration"},
      {"fra", fra, 121, 3, "Starting time integration"},
  };
  for (const Case& c : cases) {
    for (const int sig : {SIGTERM, SIGINT}) {
      const std::string what = std::string(c.name) + (sig == SIGINT ? " SIGINT" : " SIGTERM");
      Sandbox box;
      box.write("case.thr", c.deck(100000000, false));
      Launch how;
      how.env = {{"KVEL", box.dir()}};
      how.screen_pipe = true;
      Child child = box.start(e2e::tharsil_bin(), how);
      ASSERT_TRUE(Sandbox::wait_for(child, c.in_loop)) << what << "\n" << tail(child.screen_text);
      // well into the steps
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      kill(child.pid, sig);
      const RunResult r = box.finish(child);
      EXPECT_EQ(r.status, 128 + sig) << what << "\n" << tail(r.screen);
      static const std::regex stopped(
          R"( Run stopped by (SIG\w+) after step (\d+); its restart file is written\.)");
      std::smatch m;
      ASSERT_TRUE(std::regex_search(r.screen, m, stopped)) << what << "\n" << tail(r.screen);
      EXPECT_EQ(m[1].str(), sig == SIGINT ? "SIGINT" : "SIGTERM") << what;
      EXPECT_GE(std::stoi(m[2]), 1) << what;
      EXPECT_NE(box.read("outp.log").find(m[0].str()), std::string::npos) << what;
      EXPECT_TRUE(whole_restart(box.read("data.case"), c.nodes, c.values)) << what;
      EXPECT_EQ(temporaries(box), std::vector<std::string>{}) << what;

      box.write("case.thr", c.deck(2, true));
      const RunResult again = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
      EXPECT_EQ(again.status, 0) << what << "\n" << tail(again.screen);
      EXPECT_NE(again.screen.find("Reading data from previous calculation"), std::string::npos)
          << what;
      EXPECT_TRUE(whole_restart(box.read("data.case"), c.nodes, c.values)) << what;
    }
  }
}

}  // namespace
