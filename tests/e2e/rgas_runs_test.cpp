// Reacting-flow decks run by the built program: a small hydrogen-oxygen box
// in 1D is laid out with the mechanism's species as unknowns, set up
// (libraries loaded into the layout, species start, node records) and run;
// a restart continues it exactly; decks the family can not run stop with a
// message naming the line, node or file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/example_runs.hpp"
#include "tests/e2e/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::RunResult;
using e2e::Sandbox;

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

const char* kMechanism =
    "ELEMENTS H O N END\nSPECIES H2 O2 H2O N2 END\nREACTIONS\n"
    "2H2+O2=>2H2O 1.0E10 0.0 30000.0\nEND\n";

// A 1D box of n lines on [x0, x0 + length] m, walls at both ends, H2/O2/N2
// 2 : 1 : 3.76 at 300 K and 1 atm (density of that mixture).
struct RgasDeck {
  int n = 10;
  double x0 = 0.0, length = 0.01;
  std::string mechanism = kMechanism;
  std::vector<std::string> exec, flcn = {"iter = 2", "npri = 100", "dt = 3.0e-7"};
  std::string init = "1 11 1 0.8504 0.0 0.0 0.0 101325.0";
  std::string species = "1 11 1 h2 2.0 o2 1.0 n2 3.76";
  std::vector<std::string> more;  // further sections, with their headers

  std::string text() const {
    std::string t = "*titl\nHydrogen-oxygen box\n*exec\nanal = comp\nchem = on\ndime = 1d\nfile = box\n";
    for (const auto& l : exec) t += l + "\n";
    t += "*prop\ngam = 1.4\n*flcn\nrefu = 318.30802\nrefl = 0.01\nredn = 1.0\nrepr = 72375.0\nreft = 300.0\n";
    for (const auto& l : flcn) t += l + "\n";
    t += "*reac\n" + mechanism;
    t += "*elem\n";
    for (int e = 1; e <= n; ++e) t += std::to_string(e) + "\n" + std::to_string(e) + " " + std::to_string(e + 1) + "\n";
    t += "*node\n";
    for (int k = 0; k <= n; ++k) t += std::to_string(k + 1) + " " + number(x0 + length * k / n) + "\n";
    t += "*lint\n1 1 1\n" + std::to_string(n) + " 1 1\n";
    t += "*init\n" + init + "\n";
    if (!species.empty()) t += "*ckin\n" + species + "\n";
    for (const auto& l : more) t += l + "\n";
    return t + "*endd\n";
  }
};

// The deck run with the shipped databases (and `more_trandat`, lines added to
// the transport database).
RunResult run(const Sandbox& box, const std::string& deck, const std::string& more_trandat = {}) {
  fs::create_directories(fs::path(box.dir()) / "inst");
  box.write("inst/thermdat", e2e::read_text(e2e::source_dir() + "/data/thermdat"));
  box.write("inst/trandat", e2e::read_text(e2e::source_dir() + "/data/trandat") + more_trandat);
  box.write("case.thr", deck);
  return box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir() + "/inst"}});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

TEST(ReactingRuns, BoxIsLaidOutAndSetUp) {
  Sandbox box;
  const RunResult r = run(box, RgasDeck{}.text());
  const std::string log = box.read("outp.log");
  // IDEF 3 + 4 species; uold: 7 + 3 + 4 rates
  for (const char* line :
       {"Total number degree of freedom at each node Kmidef =      7",
        "Total number of species ------------------- Nspecs =      4",
        "Chemical reaction parameter --------------- Kreact =      1",
        "Total length for uold array --------------- Luold  =     14",
        "Total length for element array------------- Lelmdo =      9",
        "Farfield option number -------------------  Nfar   =      1",
        "Set initial species mass fraction", "Multiple Component Gases Flow Simulation"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << tail(log);
  // the library start ran in the driver and again in the set-up
  std::size_t banners = 0;
  for (std::size_t p = 0; (p = log.find("FOR CHEMICALLY REACTING FLOW", p)) != std::string::npos; ++p)
    ++banners;
  EXPECT_EQ(banners, 2u);
  // the linking files and the mechanism copy are the run's own, gone after the load
  for (const char* f : {"chemlink", "tranlink", "chemk.tmp"}) EXPECT_FALSE(box.exists(f)) << f;
  // every species of the mechanism echoed with its mass fraction, zeros included
  for (const char* sp : {"H2 ", "O2 ", "H2O", "N2 "})
    EXPECT_NE(log.find("           1          11           1 " + std::string(sp)),
              std::string::npos)
        << sp;
  // a box at rest and uniform: nothing changes, the run converges at step 1
  EXPECT_EQ(r.status, 0) << tail(r.screen);
  for (const char* f : {"data.box", "pl.box", "spies.box"}) EXPECT_TRUE(box.exists(f)) << f;
  const std::string sp = box.read("spies.box");
  EXPECT_NE(sp.find("       I H2            O2            H2O           N2           "),
            std::string::npos)
      << sp;
}

// 2N steps and N steps, a restart and N more steps leave the same files.
TEST(ReactingRuns, RestartContinuesTheRun) {
  const auto deck = [](int steps, bool restart) {
    RgasDeck d;
    d.flcn = {"iter = " + std::to_string(steps), "npri = 1000", "dt = 3.0e-7", "resi = 0.0"};
    if (restart) d.exec = {"rest = 1"};
    d.init = "1 6 1 0.8920 0.0 0.0 0.0 106391.0\n7 11 1 0.8495 0.0 0.0 0.0 101325.0";
    return d.text();
  };
  Sandbox whole, halves;
  const RunResult r = run(whole, deck(10, false));
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  ASSERT_EQ(run(halves, deck(5, false)).status, 0);
  const RunResult second = run(halves, deck(5, true));
  ASSERT_EQ(second.status, 0) << tail(second.screen);
  EXPECT_NE(second.screen.find(" READING DATA FROM PREVIOUS CALCULATION"), std::string::npos);
  EXPECT_EQ(halves.read("data.box"), whole.read("data.box"));
  EXPECT_EQ(halves.read("pl.box"), whole.read("pl.box"));
  // the pressure step has moved: the run did change the state
  EXPECT_NE(whole.read("pl.box"), run(halves, deck(1, false)).status == 0 ? halves.read("pl.box") : "");
}

// A => B, first order at 1000 1/s, in a closed box at 300 K and 1 atm; A and
// B have the composition and the thermodynamic data of N2: Y_A = exp(-k t)
// and the temperature stays.
TEST(ReactingRuns, FirstOrderDecayFollowsTheExponential) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "3000 steps take too long under the address sanitizer; the other runs cover "
                  "the code";
#endif
  const std::string n2 =
      "121286N   2               G   200.000  5000.000  1000.000    1\n"
      " 0.02926640E+02 0.14879768E-02-0.05684760E-05 0.10097038E-09-0.06753351E-13    2\n"
      "-0.09227977E+04 0.05980528E+02 0.03298677E+02 0.14082404E-02-0.03963222E-04    3\n"
      " 0.05641515E-07-0.02444854E-10-0.10208999E+04 0.03950372E+02                   4\n";
  RgasDeck d;
  d.n = 2;
  d.mechanism = "ELEMENTS N END\nSPECIES A B END\nTHERMO\nA                 " + n2 +
                "B                 " + n2 + "END\nREACTIONS\nA=>B 1000.0 0.0 0.0\nEND\n";
  // 1 ms = 1000 steps of 1 microsecond (k dt = 1e-3); a species table every 1 ms
  d.flcn = {"iter = 3000", "npri = 1000", "dt = 1.0e-6", "resi = 0.0"};
  d.init = "1 3 1 1.13805 0.0 0.0 0.0 101325.0";
  d.species = "1 3 1 a 1.0";
  Sandbox box;
  const std::string lj = "                 1    97.530     3.621     0.000     1.760     4.000\n";
  const RunResult r = run(box, d.text(), "A " + lj + "B " + lj);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  // the node 2 rows of the three blocks of "spies.box", then T of "pl.box"
  const std::string sp = box.read("spies.box");
  std::vector<double> ya;
  for (std::size_t p = 0; (p = sp.find("\n       2 ", p)) != std::string::npos; ++p)
    ya.push_back(std::stod(sp.substr(p + 10, 14)));
  ASSERT_EQ(ya.size(), 3u) << sp;
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(ya[std::size_t(k)], std::exp(-(k + 1.0)), 1e-3 * std::exp(-(k + 1.0))) << k + 1 << " ms";
  const std::string pl = box.read("pl.box");
  const std::size_t row = pl.find("\n       2 ");
  ASSERT_NE(row, std::string::npos) << pl;
  std::istringstream in(pl.substr(row));
  double number = 0, rho = 0, u = 0, p = 0, mach = 0, T = 0;
  in >> number >> rho >> u >> p >> mach >> T;
  EXPECT_NEAR(T, 300.0, 0.01);
}

// Time mode ends at the time limit with the final outputs; each species a
// plot request names gets its own x-y file, a species beside a print
// variable none.
TEST(ReactingRuns, TimeModeAndSpeciesPlots) {
  RgasDeck d;
  d.flcn = {"iter = 1000", "dt = 3.0e-7", "resi = 0.0", "tim = 2.0e-6"};
  d.init = "1 6 1 0.8920 0.0 0.0 0.0 106391.0\n7 11 1 0.8495 0.0 0.0 0.0 101325.0";
  d.more = {"*prin", "1 11 1 xx o2", "1 11 2 xx h2o n2", "1 11 1 h2 te"};
  Sandbox box;
  const RunResult r = run(box, d.text());
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  // 7 steps of 0.3 microseconds reach 2 microseconds
  EXPECT_NE(r.screen.find(" 0.210000E-05\n"), std::string::npos) << tail(r.screen);
  EXPECT_EQ(r.screen.find(" 0.240000E-05\n"), std::string::npos);
  // three words open both species' files but plot nothing (no abscissa and ordinate)
  for (const char* f : {"o2.box", "h2o.box", "n2.box"}) EXPECT_TRUE(box.exists(f)) << f;
  EXPECT_EQ(box.read("h2o.box"), "");
  EXPECT_NE(r.screen.find("Undefined label ! Ignore"), std::string::npos);
  EXPECT_FALSE(box.exists("h2.box"));
  EXPECT_FALSE(box.exists("out.box")) << "the request file goes at the end";
  const std::string o2 = box.read("o2.box");
  EXPECT_EQ(o2.find("      -99999     -99999\n"), 0u) << o2;
  EXPECT_NE(o2.find(";    O2          "), std::string::npos) << o2;
  EXPECT_EQ(std::count(o2.begin(), o2.end(), '\n'), 12) << "the separator and 11 nodes";
}

TEST(ReactingRuns, DecksTheFamilyCanNotRunStop) {
  struct Case {
    const char* what;
    RgasDeck deck;
    const char* message;
  };
  std::vector<Case> cases;
  {
    RgasDeck d;
    d.species = "1 11 1 h2 2.0 o2 -1.0";
    cases.push_back({"negative amount", d, "The mole fraction value is negative !"});
  }
  {
    RgasDeck d;
    d.species = "1 11 1 ar 1.0";
    cases.push_back({"no species of the mechanism", d, "total molar number at node 1 is zero !"});
  }
  {
    RgasDeck d;
    d.species = "1 10 1 h2 2.0 o2 1.0";
    cases.push_back({"node without species", d, "Node 11 gets no species"});
  }
  {
    RgasDeck d;
    d.species = "1 12 1 h2 2.0 o2 1.0";
    cases.push_back({"group beyond the mesh", d, "names node 12, above the largest node number 11"});
  }
  {
    RgasDeck d;
    d.more = {"*ckbc", "1 1 1 0.1 xe"};
    cases.push_back({"unknown species at a boundary", d, "No such species in input species table: \"xe\""});
  }
  {
    RgasDeck d;
    d.flcn = {"iter = 2", "npri = 100"};
    cases.push_back({"no time step", d, "The deck gives no time step"});
  }
  {
    RgasDeck d;
    d.exec = {"rest = 1"};
    cases.push_back({"restart file missing", d, "The restart file \"data.box\" cannot be opened"});
  }
  for (const Case& c : cases) {
    Sandbox box;
    const RunResult r = run(box, c.deck.text());
    EXPECT_EQ(r.status, 1) << c.what << "\n" << tail(r.screen);
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << c.what << "\n" << tail(r.screen);
  }
}

// A restart file of another mesh or mechanism is refused, naming the file.
TEST(ReactingRuns, WrongRestartFilesStop) {
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  };
  std::string good_row = " 1 0.85 0.0 2.0e5 0.01 0.2 0.1 0.6 1.0\n";
  const std::vector<Case> cases = {
      {"other node count", "    12  5\n", "holds 12 nodes; this run has 11 nodes"},
      {"other value count", "    11  5\n 1 0.85 0.0 2.0e5 0.01 0.2 0.1 0.6 0.1 1.0\n",
       "holds 9 values for node 1; this run has 8"},
      {"other numbering", "    11  5\n 2 0.85 0.0 2.0e5 0.01 0.2 0.1 0.6 1.0\n",
       "holds node 2 in the place of node 1"},
      {"short file", "    11  5\n" + good_row, "ends at the record of node 2 of 11"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.write("data.box", c.file);
    RgasDeck d;
    d.exec = {"rest = 1"};
    const RunResult r = run(box, d.text());
    EXPECT_EQ(r.status, 1) << c.what << "\n" << tail(r.screen);
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << c.what << "\n" << tail(r.screen);
    EXPECT_EQ(box.read("data.box"), c.file) << c.what;  // the user's file is left as it was
  }
}

}  // namespace
