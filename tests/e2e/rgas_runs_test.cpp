// Reacting-flow decks run by the built program: a small hydrogen-oxygen box
// in 1D is laid out with the mechanism's species as unknowns, set up
// (libraries loaded into the layout, species start, node records) and run;
// a restart continues it exactly; a decay, a shock tube of two gases, a
// constant-volume explosion and binary diffusion against their exact or
// independently integrated answers; decks the family can not run stop with
// a message naming the line, node or file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/exact_solutions.hpp"
#include "tests/e2e/example_runs.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/e2e/stop_signal.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::RunResult;
using e2e::Sandbox;

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%#.10g", v);  // always with a decimal point
  return b;
}

const char* kMechanism =
    "ELEMENTS H O N END\nSPECIES H2 O2 H2O N2 END\nREACTIONS\n"
    "2H2+O2=>2H2O 1.0E10 0.0 30000.0\nEND\n";

// Two copies A and B of N2 (its thermodynamic fit and Lennard-Jones data):
// a mixture whose species differ only by name, with the given reactions.
std::string two_nitrogen_mechanism(const std::string& reactions, const std::string& a = "A",
                                   const std::string& b = "B") {
  const std::string n2 =
      "121286N   2               G   200.000  5000.000  1000.000    1\n"
      " 0.02926640E+02 0.14879768E-02-0.05684760E-05 0.10097038E-09-0.06753351E-13    2\n"
      "-0.09227977E+04 0.05980528E+02 0.03298677E+02 0.14082404E-02-0.03963222E-04    3\n"
      " 0.05641515E-07-0.02444854E-10-0.10208999E+04 0.03950372E+02                   4\n";
  const auto name = [](std::string s) {
    s.resize(18, ' ');
    return s;
  };
  return "ELEMENTS N END\nSPECIES " + a + " " + b + " END\nTHERMO\n" + name(a) + n2 + name(b) + n2 +
         "END\nREACTIONS\n" + reactions + "END\n";
}
std::string nitrogen_transport(const std::string& a = "A", const std::string& b = "B") {
  std::string t;
  for (std::string s : {a, b}) {
    s.resize(19, ' ');
    t += s + "1    97.530     3.621     0.000     1.760     4.000\n";
  }
  return t;
}
const std::string kTwoNitrogenTransport = nitrogen_transport();

// A 1D box of n lines on [x0, x0 + length] m, walls at both ends, H2/O2/N2
// 2 : 1 : 3.76 at 300 K and 1 atm (density of that mixture).
struct RgasDeck {
  int n = 10;
  double x0 = 0.0, length = 0.01;
  std::string mechanism = kMechanism;
  std::vector<std::string> exec, flcn = {"iter = 2", "npri = 100", "dt = 3.0e-7"};
  std::string init = "1 11 1 0.8504 0.0 0.0 0.0 101325.0";
  std::string species = "1 11 1 h2 2.0 o2 1.0 n2 3.76";
  std::vector<std::string> more;       // further sections, with their headers
  std::vector<std::string> more_prop;  // further *prop lines

  std::string text() const {
    std::string t =
        "*titl\nHydrogen-oxygen box\n*exec\nanal = comp\nchem = on\ndime = 1d\nfile = box\n";
    for (const auto& l : exec) t += l + "\n";
    t += "*prop\ngam = 1.4\n";
    for (const auto& l : more_prop) t += l + "\n";
    t += "*flcn\nrefu = 318.30802\nrefl = 0.01\nredn = 1.0\nrepr = 72375.0\nreft = 300.0\n";
    for (const auto& l : flcn) t += l + "\n";
    t += "*reac\n" + mechanism;
    t += "*elem\n";
    for (int e = 1; e <= n; ++e)
      t += std::to_string(e) + "\n" + std::to_string(e) + " " + std::to_string(e + 1) + "\n";
    t += "*node\n";
    for (int k = 0; k <= n; ++k)
      t += std::to_string(k + 1) + " " + number(x0 + length * k / n) + "\n";
    t += "*lint\n1 1 1\n" + std::to_string(n) + " 1 1\n";
    t += "*init\n" + init + "\n";
    if (!species.empty()) t += "*ckin\n" + species + "\n";
    for (const auto& l : more) t += l + "\n";
    return t + "*endd\n";
  }
};

// The deck run with the shipped databases (and `more_trandat`, lines added to
// the transport database), on `threads` threads when given.
RunResult run(const Sandbox& box, const std::string& deck, const std::string& more_trandat = {},
              const std::string& threads = {}) {
  fs::create_directories(fs::path(box.dir()) / "inst");
  box.write("inst/thermdat", e2e::read_text(e2e::source_dir() + "/data/thermdat"));
  box.write("inst/trandat", e2e::read_text(e2e::source_dir() + "/data/trandat") + more_trandat);
  box.write("case.thr", deck);
  std::map<std::string, std::optional<std::string>> env{{"KVEL", box.dir() + "/inst"}};
  if (!threads.empty()) env["OMP_NUM_THREADS"] = threads;
  return box.run(e2e::tharsil_bin(), "1\n", env);
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// The names in the sandbox, sorted.
std::vector<std::string> files_of(const Sandbox& box) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(box.dir()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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
  for (std::size_t p = 0; (p = log.find("FOR CHEMICALLY REACTING FLOW", p)) != std::string::npos;
       ++p)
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

// A global step above the first step's largest stable one: one warning line
// naming both, on the screen and in the log (the box at rest stays at rest).
TEST(ReactingRuns, GlobalStepAboveTheStableOneWarns) {
  const std::string warning = " Warning: the time step DT = ";
  for (const char* dt : {"3.0e-7", "1.0e-4"}) {
    RgasDeck d;
    d.flcn = {"iter = 2", "npri = 100", std::string("dt = ") + dt};
    Sandbox box;
    const RunResult r = run(box, d.text());
    ASSERT_EQ(r.status, 0) << tail(r.screen);
    const std::string log = box.read("outp.log");
    if (std::string(dt) == "3.0e-7") {
      EXPECT_EQ(r.screen.find(warning), std::string::npos) << tail(r.screen);
      continue;
    }
    const auto at = r.screen.find(warning);
    ASSERT_NE(at, std::string::npos) << tail(r.screen);
    EXPECT_EQ(r.screen.find(warning, at + 1), std::string::npos) << "one line";
    const std::string line = r.screen.substr(at, r.screen.find('\n', at) - at);
    EXPECT_NE(line.find("0.100000E-03 is above the maximum allowable time step 0."),
              std::string::npos)
        << line;
    EXPECT_NE(log.find(line), std::string::npos) << tail(log);
  }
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
  EXPECT_NE(whole.read("pl.box"),
            run(halves, deck(1, false)).status == 0 ? halves.read("pl.box") : "");
}

// A => B, first order at 1000 1/s, in a closed box at 300 K and 1 atm; A and
// B have the composition and the thermodynamic data of N2: Y_A = exp(-k t)
// and the temperature stays.
TEST(ReactingRuns, FirstOrderDecayFollowsTheExponential) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "3000 steps take too long under the address sanitizer; the other runs cover "
                  "the code";
#endif
  RgasDeck d;
  d.n = 2;
  d.mechanism = two_nitrogen_mechanism("A=>B 1000.0 0.0 0.0\n");
  // 1 ms = 1000 steps of 1 microsecond (k dt = 1e-3); a species table every 1 ms
  d.flcn = {"iter = 3000", "npri = 1000", "dt = 1.0e-6", "resi = 0.0"};
  d.init = "1 3 1 1.13805 0.0 0.0 0.0 101325.0";
  d.species = "1 3 1 a 1.0";
  Sandbox box;
  const RunResult r = run(box, d.text(), kTwoNitrogenTransport);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  // the node 2 rows of the three blocks of "spies.box", then T of "pl.box"
  const std::string sp = box.read("spies.box");
  std::vector<double> ya;
  for (std::size_t p = 0; (p = sp.find("\n       2 ", p)) != std::string::npos; ++p)
    ya.push_back(std::stod(sp.substr(p + 10, 14)));
  ASSERT_EQ(ya.size(), 3u) << sp;
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(ya[std::size_t(k)], std::exp(-(k + 1.0)), 1e-3 * std::exp(-(k + 1.0)))
        << k + 1 << " ms";
  const std::string pl = box.read("pl.box");
  const std::size_t row = pl.find("\n       2 ");
  ASSERT_NE(row, std::string::npos) << pl;
  std::istringstream in(pl.substr(row));
  double number = 0, rho = 0, u = 0, p = 0, mach = 0, T = 0;
  in >> number >> rho >> u >> p >> mach >> T;
  EXPECT_NEAR(T, 300.0, 0.01);
}

// The node rows of a results file: for each line that starts with a node
// number, its values; a later block replaces an earlier one of the node.
std::vector<std::vector<double>> node_rows(const std::string& text, int nodes) {
  std::vector<std::vector<double>> rows(std::size_t(nodes) + 1);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    int n = 0;
    if (!(l >> n) || n < 1 || n > nodes || line.find('.') == std::string::npos) continue;
    std::vector<double> v;
    for (std::string w; l >> w;) {
      // an exponent of three digits drops its E: 0.1234567-100
      const std::size_t sign = w.find_first_of("+-", 1);
      if (sign != std::string::npos && w.find_first_of("Ee") == std::string::npos)
        w.insert(sign, "E");
      v.push_back(std::strtod(w.c_str(), nullptr));  // subnormal tails included
    }
    rows[std::size_t(n)] = v;
  }
  return rows;
}

// p*, u* and the shock speed of a Riemann problem of two gases of one
// ratio of specific heats g (left state high, right state low: a left
// rarefaction and a right shock), from the root of the pressure function.
struct Riemann {
  double p = 0, u = 0, shock = 0;
};
Riemann riemann(double g, double rl, double pl, double rr, double pr) {
  const double cl = std::sqrt(g * pl / rl), cr = std::sqrt(g * pr / rr);
  auto f = [&](double p, double& df) {
    const double Ar = 2 / ((g + 1) * rr), Br = (g - 1) / (g + 1) * pr;
    const double q = std::sqrt(Ar / (p + Br));
    const double fr = (p - pr) * q;
    const double dfr = q * (1 - 0.5 * (p - pr) / (Br + p));
    const double e = (g - 1) / (2 * g);
    const double fl = 2 * cl / (g - 1) * (std::pow(p / pl, e) - 1);
    const double dfl = std::pow(p / pl, -(g + 1) / (2 * g)) / (rl * cl);
    df = dfl + dfr;
    return fl + fr;
  };
  Riemann s;
  double lo = 0.0, hi = pl, df = 0;  // f rises with p: bisection
  for (int i = 0; i < 200; ++i) {
    const double p = 0.5 * (lo + hi);
    (f(p, df) < 0 ? lo : hi) = p;
  }
  const double p = 0.5 * (lo + hi);
  s.p = p;
  const double e = (g - 1) / (2 * g);
  s.u = 2 * cl / (g - 1) * (1 - std::pow(p / pl, e));
  s.shock = cr * std::sqrt((g + 1) / (2 * g) * p / pr + (g - 1) / (2 * g));
  return s;
}

const char* kHelium =
    "HE                120186HE  1               G   200.000  5000.000  1000.000    1\n"
    " 0.25000000E+01 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00    2\n"
    "-0.74537500E+03 0.92872400E+00 0.25000000E+01 0.00000000E+00 0.00000000E+00    3\n"
    " 0.00000000E+00 0.00000000E+00-0.74537500E+03 0.92872400E+00                   4\n";

// Argon at 100 kPa against helium at 10 kPa, both 600 K, no reactions, in a
// closed tube of 400 elements on [-0.5, 0.5] m: at 0.2 ms the plateau's
// pressure and velocity, the shock and the contact are those of the exact
// solution of the mixture (both gases of ratio 5/3).
TEST(ReactingRuns, FrozenShockTubeFollowsTheRiemannSolution) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "400 steps of 401 nodes take too long under the address sanitizer";
#endif
  const double R = 8314.0, T = 600.0, wl = 39.948, wr = 4.0026;
  const double pl = 1e5, pr = 1e4, rl = pl * wl / (R * T), rr = pr * wr / (R * T);
  const Riemann x = riemann(5.0 / 3.0, rl, pl, rr, pr);
  ASSERT_NEAR(x.p, 15909.0, 2.0);
  ASSERT_NEAR(x.u, 421.06, 0.05);
  ASSERT_NEAR(x.shock, 1749.1, 0.2);

  RgasDeck d;
  d.n = 400;
  d.x0 = -0.5;
  d.length = 1.0;
  d.mechanism = std::string("ELEMENTS AR HE END\nSPECIES AR HE END\nTHERMO\n") + kHelium +
                "END\nREACTIONS\nEND\n";
  d.flcn = {"iter = 400", "npri = 400", "dt = 5.0e-7", "resi = 0.0"};
  d.init = "1 201 1 " + number(rl) + " 0.0 0.0 0.0 " + number(pl) + "\n202 401 1 " + number(rr) +
           " 0.0 0.0 0.0 " + number(pr);
  d.species = "1 201 1 ar 1.0\n202 401 1 he 1.0";
  Sandbox box;
  const RunResult r = run(
      box, d.text(), "HE                 0    10.200     2.576     0.000     0.000     0.000\n");
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const double t = 2e-4, dx = 1.0 / 400;
  const auto flow = node_rows(box.read("pl.box"), 401), Y = node_rows(box.read("spies.box"), 401);
  auto xof = [&](int n) { return -0.5 + dx * (n - 1); };
  // the plateau between the rarefaction's tail and the shock, off the contact
  for (int n = 1; n <= 401; ++n) {
    ASSERT_EQ(flow[std::size_t(n)].size(), 5u) << "node " << n;
    ASSERT_EQ(Y[std::size_t(n)].size(), 2u) << "node " << n;
    const double xn = xof(n);
    if ((xn > 0.04 && xn < x.u * t - 0.02) || (xn > x.u * t + 0.02 && xn < x.shock * t - 0.02)) {
      EXPECT_NEAR(flow[std::size_t(n)][2], x.p, 0.02 * x.p) << "x " << xn;
      EXPECT_NEAR(flow[std::size_t(n)][1], x.u, 0.02 * x.u) << "x " << xn;
    }
  }
  // the shock where the pressure is halfway up, the contact where Y_Ar is 1/2
  auto crossing = [&](auto value, double level) {
    for (int n = 401; n > 1; --n) {
      const double a = value(n - 1), b = value(n);
      if ((a - level) * (b - level) <= 0 && a != b) return xof(n - 1) + dx * (level - a) / (b - a);
    }
    return 1e9;
  };
  const double xs = crossing([&](int n) { return flow[std::size_t(n)][2]; }, 0.5 * (x.p + pr));
  EXPECT_NEAR(xs, x.shock * t, 3 * dx);
  // the contact where the density is halfway between its two plateaus. Y_Ar
  // is 1/2 where the two partial densities are equal: with argon 25 times
  // denser, at 96 % of the smeared jump, some 11 cells on the helium side
  const int nl = 201 + int(std::lround((x.u * t - 0.03) / dx));
  const int nr = 201 + int(std::lround((x.u * t + 0.08) / dx));
  const double rho_l = flow[std::size_t(nl)][0], rho_r = flow[std::size_t(nr)][0];
  const double xc = crossing([&](int n) { return flow[std::size_t(n)][0]; }, 0.5 * (rho_l + rho_r));
  EXPECT_NEAR(xc, x.u * t, 4 * dx);
  const double xy = crossing([&](int n) { return Y[std::size_t(n)][0]; }, 0.5);
  EXPECT_NEAR(xy, x.u * t, 12 * dx);
  // the argon is carried with the density: its partial density jumps halfway
  // at the contact too
  auto rho_ar = [&](int n) { return flow[std::size_t(n)][0] * Y[std::size_t(n)][0]; };
  const double xa = crossing(rho_ar, 0.5 * (rho_ar(nl) + rho_ar(nr)));
  EXPECT_NEAR(xa, x.u * t, 4 * dx);
}

// ---------------------------------------------------------- closed tubes ---

const char* kArgonHeliumMechanism =
    "ELEMENTS AR HE END\nSPECIES AR HE END\nTHERMO\n"
    "HE                120186HE  1               G   200.000  5000.000  1000.000    1\n"
    " 0.25000000E+01 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00    2\n"
    "-0.74537500E+03 0.92872400E+00 0.25000000E+01 0.00000000E+00 0.00000000E+00    3\n"
    " 0.00000000E+00 0.00000000E+00-0.74537500E+03 0.92872400E+00                   4\n"
    "END\nREACTIONS\nEND\n";
const char* kHeliumTransport =
    "HE                 0    10.200     2.576     0.000     0.000     0.000\n";

// A gas at rest on each side of x = 0 in a tube of n elements on [-L/2, L/2]
// m between slip walls: temperatures in K, pressures in Pa, the species of
// each side (as *ckin gives them) and their molecular weights.
struct Tube {
  int n = 400;
  double length = 1.0, dt = 5.0e-7;
  int steps = 400;
  std::string mechanism = kArgonHeliumMechanism;
  std::string left = "ar 1.0", right = "he 1.0";
  double wl = 39.948, wr = 4.0026, Tl = 600.0, Tr = 600.0, pl = 1e5, pr = 1e4;

  double rho_l() const { return pl * wl / (8314.0 * Tl); }
  double rho_r() const { return pr * wr / (8314.0 * Tr); }
  std::string text() const {
    RgasDeck d;
    d.n = n;
    d.x0 = -0.5 * length;
    d.length = length;
    d.mechanism = mechanism;
    d.flcn = {"iter = " + std::to_string(steps), "npri = " + std::to_string(steps),
              "dt = " + number(dt), "resi = 0.0"};
    const int mid = n / 2 + 1, last = n + 1;
    d.init = "1 " + std::to_string(mid) + " 1 " + number(rho_l()) + " 0.0 0.0 0.0 " + number(pl) +
             "\n" + std::to_string(mid + 1) + " " + std::to_string(last) + " 1 " +
             number(rho_r()) + " 0.0 0.0 0.0 " + number(pr);
    d.species = "1 " + std::to_string(mid) + " 1 " + left + "\n" + std::to_string(mid + 1) + " " +
                std::to_string(last) + " 1 " + right;
    return d.text();
  }
};

// The totals of a 1D run from its restart file (node, rho, rho u, rho E, the
// species, T / Reft; the deck's reference values, so all of them
// dimensionless), the lumped masses of a uniform line of n elements.
struct Totals {
  double mass = 0, momentum = 0, energy = 0;
  std::vector<double> species;
};
Totals totals(const std::string& restart, int n, double dx, int species) {
  std::istringstream in(restart);
  std::string head;
  std::getline(in, head);
  Totals t;
  t.species.assign(std::size_t(species), 0.0);
  std::vector<double> v(std::size_t(5 + species));
  for (int k = 1; k <= n + 1; ++k) {
    for (double& x : v) in >> x;
    const double m = (k == 1 || k == n + 1 ? 0.5 : 1.0) * dx;
    t.mass += m * v[1];
    t.momentum += m * v[2];
    t.energy += m * v[3];
    for (int s = 0; s < species; ++s) t.species[std::size_t(s)] += m * v[std::size_t(4 + s)];
  }
  EXPECT_TRUE(in) << "the restart file ends early";
  return t;
}

// Closed tubes whose waves stay off the walls: one species, two of different
// molecular weight in either orientation and a burning mixture against
// the same mixture cold, and the first pair on a tube of 4200 elements.
// Over 1000 steps (300 on the long tube) every species' total (of the burning mixture
// the inert nitrogen's and the sum's), the energy and, of the gases at rest
// at the walls, the momentum's change (p_L - p_R) t keep to round-off, and
// 1, 2 and 3 threads (the tubes have enough elements for the element loop's
// blocks, the longest enough nodes for the node loops' ranges) give the
// same bits.  The upwind dissipation of an element's nodes
// against its state did not sum to zero: the tube lost mass and energy from
// the second step on.
TEST(ReactingRuns, ClosedTubesConserveAtEveryThreadCount) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "1000 steps of 1201 nodes take too long under the address sanitizer";
#endif
  struct Case {
    const char* what;
    Tube tube;
    int species, inert;  // the species unknowns; the one no reaction touches (-1: all)
    double impulse_tol = 1e-10;  // the momentum's change against (p_L - p_R) t, relative
  };
  std::vector<Case> cases;
  Tube t;
  t.n = 1200;
  t.length = 3.0;
  t.steps = 1000;
  {
    Tube a = t;
    a.right = "ar 1.0";
    a.wr = a.wl;
    cases.push_back({"argon", a, 2, -1});
  }
  cases.push_back({"argon | helium", t, 2, -1});
  {
    // nodes enough for the node loops' ranges (over 4096) as well
    Tube l = t;
    l.n = 4200;
    l.dt = 1.5e-7;
    l.steps = 300;
    // (its momentum, a sum over 4201 nodes, keeps to 2e-10)
    cases.push_back({"argon | helium, 4200 elements", l, 2, -1, 1e-9});
  }
  {
    Tube h = t;
    std::swap(h.left, h.right);
    std::swap(h.wl, h.wr);
    cases.push_back({"helium | argon", h, 2, -1});
  }
  {
    Tube r = t;
    r.mechanism = "ELEMENTS H O N END\nSPECIES H2 O2 H2O N2 END\nREACTIONS\n"
                  "2H2+O2=>2H2O 3.0E21 0.0 30000.0\nEND\n";
    // the cold side the same mixture, which does not burn: an element's
    // production shared to a node without its fuel would take that node's
    // fuel below zero, and the update's clipping does not conserve.  The
    // step resolves the burning, for the same reason.
    r.left = r.right = "h2 1.0 o2 0.5 n2 1.88";
    r.wl = r.wr = (2.01594 + 0.5 * 31.9988 + 1.88 * 28.0134) / 3.38;
    r.Tl = 800.0;
    r.Tr = 300.0;
    r.dt = 2.0e-8;
    cases.push_back({"burning | cold", r, 4, 3});
  }
  const double refl = 0.01;  // the deck's reference length
  for (const Case& c : cases) {
    const Tube& k = c.tube;
    std::string restart[3];
    for (int th = 1; th <= 3; ++th) {
      Sandbox box;
      const RunResult r = run(box, k.text(), kHeliumTransport, std::to_string(th));
      ASSERT_EQ(r.status, 0) << c.what << "\n" << tail(r.screen);
      restart[th - 1] = box.read("data.box");
    }
    EXPECT_EQ(restart[1], restart[0]) << c.what << ": 2 threads";
    EXPECT_EQ(restart[2], restart[0]) << c.what << ": 3 threads";

    const double dx = k.length / k.n / refl;
    const Totals end = totals(restart[0], k.n, dx, c.species);
    // the start: each half of the tube uniform, the middle node on the left
    Tube first = k;
    first.steps = 1;
    Sandbox box;
    ASSERT_EQ(run(box, first.text(), kHeliumTransport).status, 0) << c.what;
    const Totals one = totals(box.read("data.box"), k.n, dx, c.species);
    const double tol = 1e-10;
    EXPECT_NEAR(end.mass, one.mass, tol * one.mass) << c.what;
    EXPECT_NEAR(end.energy, one.energy, tol * one.energy) << c.what;
    double sum = 0;
    for (int s = 0; s < c.species; ++s) {
      sum += end.species[std::size_t(s)];
      if (c.inert < 0 || s == c.inert) {
        EXPECT_NEAR(end.species[std::size_t(s)], one.species[std::size_t(s)], tol * one.mass)
            << c.what << " species " << s + 1;
      }
    }
    EXPECT_NEAR(sum, end.mass, tol * one.mass) << c.what;
    // the walls' pressures drive the momentum: (p_L - p_R) DT a step, the
    // momentum of the first step from rest (the burning gas raises its
    // wall's pressure)
    if (c.inert >= 0) continue;
    const double impulse = (k.steps - 1) * one.momentum;
    EXPECT_GT(one.momentum, 0.0) << c.what;
    EXPECT_NEAR(end.momentum - one.momentum, impulse, c.impulse_tol * impulse) << c.what;
  }
}

// Shock tubes of two gases at pressure ratio 10: argon at 1200 K against
// helium at 300 K (density ratio 25) and helium at 300 K against argon at
// 1047 K (3.5), against the exact solution of the two gases.  At 400
// elements the pressure and velocity behind the shock within 1 %, its
// density and temperature within 2 %, the shock within 2 cells of its
// place; the error of the state behind the shock falls from 200 to 400 to
// 800 elements.  Before the element took its dissipation back the
// densities behind the shock were 4 % high and the shock 5 cells late.
TEST(ReactingRuns, TwoGasShockTubesMatchTheExactSolution) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "runs of up to 800 elements and 800 steps take too long under the address "
                  "sanitizer";
#endif
  using e2e::exact::RiemannSolution;
  struct Case {
    const char* what;
    Tube tube;
  };
  Tube heavy;
  heavy.Tl = 1200.0;
  heavy.Tr = 300.0;
  Tube light;
  std::swap(light.left, light.right);
  std::swap(light.wl, light.wr);
  light.Tl = 300.0;
  light.Tr = 1047.0;
  const Case cases[] = {{"argon | helium", heavy}, {"helium | argon", light}};
  const double g = 5.0 / 3.0, t = 2e-4;
  for (const Case& c : cases) {
    const Tube& base = c.tube;
    const RiemannSolution x(g, g, {base.rho_l(), 0.0, base.pl}, {base.rho_r(), 0.0, base.pr});
    const double xs = x.right_head_speed() * t, xc = x.u_star() * t;
    const double rho2 = x.rho_star_right(), T2 = x.p_star() * base.wr / (8314.0 * rho2);
    ASSERT_LT(xs, 0.45) << c.what << ": the shock stays off the wall";
    double errors[3] = {};
    for (int level = 0; level < 3; ++level) {
      Tube k = base;
      k.n = 200 << level;
      k.dt = 1e-6 / (1 << level);
      k.steps = int(std::lround(t / k.dt));
      Sandbox box;
      const RunResult r = run(box, k.text(), kHeliumTransport);
      ASSERT_EQ(r.status, 0) << c.what << "\n" << tail(r.screen);
      const auto flow = node_rows(box.read("pl.box"), k.n + 1);
      const double dx = 1.0 / k.n;
      auto xof = [&](int n) { return -0.5 + dx * (n - 1); };
      auto at = [&](int n, int v) { return flow[std::size_t(n)].at(std::size_t(v)); };
      // the L1 error of the density from the contact to past the shock, a
      // window the same at every level
      for (int n = 1; n <= k.n + 1; ++n)
        if (xof(n) > xc + 0.02 && xof(n) < xs + 0.05)
          errors[level] += std::abs(at(n, 0) - x.at(xof(n), t, 0.0).rho) * dx;
      if (k.n != 400) continue;
      // the plateau behind the shock, off the shock and the contact (whose
      // mass fractions spread some 20 cells)
      double p = 0, u = 0, rho = 0, T = 0;
      int m = 0;
      for (int n = 1; n <= k.n + 1; ++n) {
        if (xof(n) < xc + 0.6 * (xs - xc) || xof(n) > xs - 0.02) continue;
        rho += at(n, 0);
        u += at(n, 1);
        p += at(n, 2);
        T += at(n, 4);
        ++m;
      }
      ASSERT_GT(m, 5) << c.what;
      EXPECT_NEAR(p / m, x.p_star(), 0.01 * x.p_star()) << c.what;
      EXPECT_NEAR(u / m, x.u_star(), 0.01 * x.u_star()) << c.what;
      EXPECT_NEAR(rho / m, rho2, 0.02 * rho2) << c.what;
      EXPECT_NEAR(T / m, T2, 0.02 * T2) << c.what;
      // the shock where the pressure is halfway up
      double found = 1e9;
      const double level_p = 0.5 * (x.p_star() + base.pr);
      for (int n = k.n + 1; n > 1 && found > 1e8; --n) {
        const double a = at(n - 1, 2), b = at(n, 2);
        if ((a - level_p) * (b - level_p) <= 0 && a != b)
          found = xof(n - 1) + dx * (level_p - a) / (b - a);
      }
      EXPECT_NEAR(found, xs, 2 * dx) << c.what;
    }
    EXPECT_LT(errors[1], errors[0]) << c.what << ": 400 against 200 elements";
    EXPECT_LT(errors[2], errors[1]) << c.what << ": 800 against 400 elements";
  }
}

// The NASA polynomials of a species of the shipped thermdat: upper range
// first, then lower, and the common temperature.
struct Nasa {
  double hi[7] = {}, lo[7] = {}, mid = 1000.0;
  const double* at(double T) const { return T > mid ? hi : lo; }
  double cp_R(double T) const {
    const double* a = at(T);
    return a[0] + T * (a[1] + T * (a[2] + T * (a[3] + T * a[4])));
  }
  double h_RT(double T) const {
    const double* a = at(T);
    return a[0] + T * (a[1] / 2 + T * (a[2] / 3 + T * (a[3] / 4 + T * a[4] / 5))) + a[5] / T;
  }
};
Nasa nasa(const std::string& db, const std::string& name) {
  std::istringstream in(db);
  std::string line;
  Nasa s;
  while (std::getline(in, line)) {
    std::istringstream first(line.substr(0, 18));
    std::string word;
    if (!(first >> word) || word != name || line.size() < 80 || line[79] != '1') continue;
    s.mid = std::stod(line.substr(65, 8));
    double c[15];
    int k = 0;
    for (int l = 0; l < 3 && std::getline(in, line); ++l)
      for (int f = 0; f < 5 && k < 14; ++f)
        c[k++] = std::stod(line.substr(15 * std::size_t(f), 15));
    for (int j = 0; j < 7; ++j) {
      s.hi[j] = c[j];
      s.lo[j] = c[7 + j];
    }
    return s;
  }
  ADD_FAILURE() << name << " not in thermdat";
  return s;
}

// H2/O2/N2 1 : 0.5 : 1.88 at 800 K and 1 atm burning by one global step in a
// closed box at rest: the time at which half the water has formed and the
// final state against an RK4 integration of the same mechanism at constant
// volume in CGS, and the final temperature against the root of
// u(T, Y_end) = u(T0, Y0).
TEST(ReactingRuns, ConstantVolumeExplosionFollowsTheKinetics) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "5000 steps take too long under the address sanitizer";
#endif
  const double A = 3.0e21, Ea = 30000.0, T0 = 800.0, P0 = 101325.0;
  const char* names[4] = {"H2", "O2", "H2O", "N2"};
  const double W[4] = {2.01594, 31.9988, 18.01534, 28.0134}, X0[4] = {1.0, 0.5, 0.0, 1.88};
  const double nu[4] = {-2, -1, 2, 0};
  const std::string db = e2e::read_text(e2e::source_dir() + "/data/thermdat");
  Nasa th[4];
  for (int k = 0; k < 4; ++k) th[k] = nasa(db, names[k]);
  double wbar = 0, xs = 0, Y0[4];
  for (int k = 0; k < 4; ++k) {
    wbar += X0[k] * W[k];
    xs += X0[k];
  }
  for (int k = 0; k < 4; ++k) Y0[k] = X0[k] * W[k] / wbar;
  wbar /= xs;
  const double rho_si = P0 * wbar / (8314.0 * T0), rho = rho_si * 1e-3;  // g/cm3
  const double R = 8.314e7, Rc = 1.98717;
  auto u_of = [&](const double* Y, double T) {
    double u = 0;
    for (int k = 0; k < 4; ++k) u += Y[k] * (th[k].h_RT(T) - 1.0) * R * T / W[k];
    return u;
  };
  auto cv_of = [&](const double* Y, double T) {
    double c = 0;
    for (int k = 0; k < 4; ++k) c += Y[k] * (th[k].cp_R(T) - 1.0) * R / W[k];
    return c;
  };
  // z = (Y1..Y4, T)
  auto rhs = [&](const double* z, double* dz) {
    const double T = z[4];
    const double c0 = rho * z[0] / W[0], c1 = rho * z[1] / W[1];
    const double q = A * std::exp(-Ea / (Rc * T)) * c0 * c0 * c1;
    double du = 0;
    for (int k = 0; k < 4; ++k) {
      dz[k] = nu[k] * q * W[k] / rho;
      du += dz[k] * (th[k].h_RT(T) - 1.0) * R * T / W[k];
    }
    dz[4] = -du / cv_of(z, T);
  };
  const double t_end = 1e-4, h = 1e-9;
  double z[5] = {Y0[0], Y0[1], Y0[2], Y0[3], T0}, t_half = 0;
  const double yw_end_guess = 2 * Y0[0] * W[2] / (2 * W[0]);  // all hydrogen burnt
  for (double t = 0; t < t_end - 0.5 * h; t += h) {
    double k1[5], k2[5], k3[5], k4[5], s[5];
    rhs(z, k1);
    for (int j = 0; j < 5; ++j) s[j] = z[j] + 0.5 * h * k1[j];
    rhs(s, k2);
    for (int j = 0; j < 5; ++j) s[j] = z[j] + 0.5 * h * k2[j];
    rhs(s, k3);
    for (int j = 0; j < 5; ++j) s[j] = z[j] + h * k3[j];
    rhs(s, k4);
    const double before = z[2];
    for (int j = 0; j < 5; ++j) z[j] += h / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    if (t_half == 0 && z[2] >= 0.5 * yw_end_guess)
      t_half = t + h * (0.5 * yw_end_guess - before) / (z[2] - before);
  }
  ASSERT_GT(t_half, 1e-5);
  ASSERT_LT(t_half, 0.8 * t_end);

  RgasDeck d;
  d.n = 2;
  d.mechanism = "ELEMENTS H O N END\nSPECIES H2 O2 H2O N2 END\nREACTIONS\n2H2+O2=>2H2O " +
                number(A) + " 0.0 " + number(Ea) + "\nEND\n";
  // 5000 steps of 0.02 microseconds, the species every 25 steps (0.5 microseconds)
  d.flcn = {"iter = 5000", "npri = 25", "dt = 2.0e-8", "resi = 0.0"};
  d.init = "1 3 1 " + number(rho_si) + " 0.0 0.0 0.0 " + number(P0);
  d.species = "1 3 1 h2 1.0 o2 0.5 n2 1.88";
  Sandbox box;
  const RunResult r = run(box, d.text());
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  // node 2's water in every species block, one block per 0.5 microseconds
  const std::string sp = box.read("spies.box");
  std::vector<double> water;
  std::vector<double> Y_end(4);
  for (std::size_t p = 0; (p = sp.find("\n       2 ", p)) != std::string::npos; ++p) {
    std::istringstream in(sp.substr(p + 10, 80));
    for (double& y : Y_end) in >> y;
    water.push_back(Y_end[2]);
  }
  ASSERT_EQ(water.size(), 200u);
  double run_half = 0;
  for (std::size_t k = 1; k < water.size() && run_half == 0; ++k)
    if (water[k] >= 0.5 * yw_end_guess)
      run_half =
          0.5e-6 * (double(k) + (0.5 * yw_end_guess - water[k - 1]) / (water[k] - water[k - 1]));
  EXPECT_NEAR(run_half, t_half, 0.02 * t_half);
  const auto flow = node_rows(box.read("pl.box"), 3);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(flow[std::size_t(n)].size(), 5u);
    const double T = flow[std::size_t(n)][4];
    // the root of u(T, Y_end) = u(T0, Y0)
    double Tr = T;
    for (int i = 0; i < 30; ++i)
      Tr -= (u_of(Y_end.data(), Tr) - u_of(Y0, T0)) / cv_of(Y_end.data(), Tr);
    EXPECT_NEAR(T, Tr, 1.0) << "node " << n;
    EXPECT_NEAR(T, z[4], 5.0) << "node " << n;
  }
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(Y_end[std::size_t(k)], z[k], 2e-3) << names[k];

  // the integral of rho E over the box (lumped masses 1/2, 1, 1/2 of a line)
  // from the restart file's full digits: after step 1 and after step 5000
  auto energy = [](const std::string& restart) {
    std::istringstream in(restart);
    std::string head;
    std::getline(in, head);
    double sum = 0, v[9];
    for (int n = 1; n <= 3; ++n) {
      for (double& x : v) in >> x;  // node, rho, rho u, rho E, four species, T / Reft
      sum += (n == 2 ? 1.0 : 0.5) * v[3];
    }
    return sum;
  };
  const double e_end = energy(box.read("data.box"));
  d.flcn = {"iter = 1", "npri = 25", "dt = 2.0e-8", "resi = 0.0"};
  Sandbox first;
  ASSERT_EQ(run(first, d.text()).status, 0);
  const double e_1 = energy(first.read("data.box"));
  EXPECT_NE(e_1, 0.0);
  EXPECT_LE(std::abs(e_end - e_1), 1e-10 * std::abs(e_1)) << e_1 << " " << e_end;
}

// Two copies of N2 at rest, 300 K and 1 atm, A for x < 0 and B for x > 0,
// with diffusion: after 20 microseconds Y_A is 1/2 erfc(x / (2 sqrt(D t)));
// the D of the best fit within 3 % of the Chapman-Enskog value of the
// shipped Lennard-Jones data of N2 (Neufeld's collision integral), the
// profile within 1 % of the fit.  The entropy fix of the method's default
// width 0.125 would add a diffusion of the mass fractions of 0.0625 Refu dx/2
// (2.4 times D on this mesh); the deck narrows it.
TEST(ReactingRuns, BinaryDiffusionFollowsTheErrorFunction) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "4000 viscous steps take too long under the address sanitizer";
#endif
  const double T = 300.0, eps = 97.53, sigma = 3.621, M = 28.0134;
  const double Ts = T / eps;
  const double omega = 1.06036 / std::pow(Ts, 0.15610) + 0.19300 / std::exp(0.47635 * Ts) +
                       1.03587 / std::exp(1.52996 * Ts) + 1.76474 / std::exp(3.89411 * Ts);
  const double D_ce = 1e-4 * 0.0018583 * std::sqrt(T * T * T * 2.0 / M) / (sigma * sigma * omega);
  ASSERT_NEAR(D_ce, 2.1e-5, 0.2e-5);  // m2/s

  RgasDeck d;
  d.n = 60;
  d.x0 = -1.5e-4;
  d.length = 3e-4;
  d.exec = {"visc = on", "diff = on"};
  d.more_prop = {"con = 0.026", "esi = 0.0001"};
  d.mechanism = two_nitrogen_mechanism("");
  d.flcn = {"iter = 4000", "npri = 4000", "dt = 5.0e-9", "resi = 0.0"};
  d.init = "1 61 1 1.13805 0.0 0.0 0.0 101325.0";
  d.species = "1 30 1 a 1.0\n31 31 1 a 0.5 b 0.5\n32 61 1 b 1.0";
  Sandbox box;
  const RunResult r = run(box, d.text(), kTwoNitrogenTransport);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const auto Y = node_rows(box.read("spies.box"), 61);
  const double t = 4000 * 5.0e-9, dx = 3e-4 / 60;
  auto error = [&](double D, double* worst) {
    double s = 0, w = 0;
    for (int n = 1; n <= 61; ++n) {
      const double x = -1.5e-4 + dx * (n - 1);
      const double e = Y[std::size_t(n)].at(0) - 0.5 * std::erfc(x / (2 * std::sqrt(D * t)));
      s += e * e;
      w = std::max(w, std::abs(e));
    }
    if (worst) *worst = w;
    return s;
  };
  for (int n = 1; n <= 61; ++n) ASSERT_EQ(Y[std::size_t(n)].size(), 2u) << "node " << n;
  // golden-section search of the best D between D_ce / 3 and 3 D_ce
  double lo = D_ce / 3, hi = 3 * D_ce;
  const double g = 0.5 * (std::sqrt(5.0) - 1);
  for (int i = 0; i < 80; ++i) {
    const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (error(a, nullptr) < error(b, nullptr))
      hi = b;
    else
      lo = a;
  }
  const double D = 0.5 * (lo + hi);
  double worst = 0;
  error(D, &worst);
  EXPECT_NEAR(D / D_ce, 1.0, 0.03) << "D fitted " << D << " Chapman-Enskog " << D_ce;
  EXPECT_LT(worst, 0.01);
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
    cases.push_back(
        {"group beyond the mesh", d, "names node 12, above the largest node number 11"});
  }
  {
    RgasDeck d;
    d.more = {"*ckbc", "1 1 1 0.1 xe"};
    cases.push_back(
        {"unknown species at a boundary", d, "No such species in input species table: \"xe\""});
  }
  {
    RgasDeck d;
    d.flcn = {"iter = 2", "npri = 100"};
    cases.push_back({"no time step", d, "The deck gives no time step"});
  }
  {
    // without species unknowns the gas is the one composition of *ckin
    RgasDeck d;
    d.exec = {"mixi = of"};
    d.mechanism = "ELEMENTS H O N END\nSPECIES H2 O2 H2O N2 END\n";
    d.species.clear();
    cases.push_back({"no species start values without species unknowns", d,
                     "The run carries no species unknowns (mixi = of): the gas takes the "
                     "composition of the species initial-value section (*ckin)"});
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
    // Nothing the refused run made is left but its log: no section file,
    // mechanism copy, empty s9 or pl.res.  The linking files are results of
    // their own: a run refused after it wrote them and before it loaded
    // (and removed) them keeps them.
    std::vector<std::string> left = {"case.thr", "inst", "outp.log"};
    if (std::string(c.what) == "no time step")
      left = {"case.thr", "chemlink", "inst", "outp.log", "tranlink"};
    EXPECT_EQ(files_of(box), left) << c.what;
  }
}

// A species named like a result prefix would have its x-y file overwrite one
// of the run's own files: the run is refused, naming the species.
TEST(ReactingRuns, SpeciesNamedLikeTheRunsFilesAreRefused) {
  const struct {
    const char* species;
    const char* file;
    const char* what;
  } cases[] = {
      {"PL", "pl.box", "one of its result files"},
      {"DATA", "data.box", "one of its result files"},
      {"S8", "s8.box", "one of its result files"},
      {"SPIES", "spies.box", "its species results file"},
  };
  for (const auto& c : cases) {
    RgasDeck d;
    d.n = 2;
    d.mechanism =
        two_nitrogen_mechanism(std::string(c.species) + "=>B 1000.0 0.0 0.0\n", c.species, "B");
    d.init = "1 3 1 1.13805 0.0 0.0 0.0 101325.0";
    d.species = "1 3 1 b 1.0";
    d.more = {"*prin", std::string("1 3 1 xx ") + c.species};
    Sandbox box;
    const RunResult r = run(box, d.text(), nitrogen_transport(c.species, "B"));
    EXPECT_EQ(r.status, 1) << c.species << "\n" << tail(r.screen);
    EXPECT_NE(r.screen.find("The species " + std::string(c.species) +
                            " of x-y request 1 would write its x-y file \"" + c.file + "\","),
              std::string::npos)
        << tail(r.screen);
    EXPECT_NE(r.screen.find(std::string("which is ") + c.what), std::string::npos) << c.species;
    EXPECT_EQ(files_of(box), (std::vector<std::string>{"case.thr", "inst", "outp.log"}))
        << c.species;
  }
}

// Files of the names the reacting run uses for itself: a user's file is
// refused and left as it was; one an earlier run left (the linking files'
// header record, the mechanism copy's first line) is replaced and removed.
TEST(ReactingRuns, FixedNamesThatHoldAUsersFileAreRefused) {
  for (const char* f : {"chemlink", "tranlink", "chemk.tmp"}) {
    Sandbox box;
    box.write(f, "my notes\n");
    const RunResult r = run(box, RgasDeck{}.text());
    EXPECT_EQ(r.status, 1) << f << "\n" << tail(r.screen);
    EXPECT_NE(r.screen.find("The file \"" + std::string(f) +
                            "\" of the working directory was not made by this program,"),
              std::string::npos)
        << tail(r.screen);
    EXPECT_EQ(box.read(f), "my notes\n") << f;
    std::vector<std::string> expect = {"case.thr", f, "inst", "outp.log"};
    if (std::string(f) == "tranlink") expect.push_back("chemlink");  // written before
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(files_of(box), expect) << f;
  }
  // What a killed run leaves behind.
  const auto header = [](const char* version) {
    std::string rec(4, '\0');
    rec[0] = 36;
    std::string text = version;
    text.resize(16, ' ');
    text += "DOUBLE";
    text.resize(32, ' ');
    return rec + text + std::string(4, '\0') + rec + "more";
  };
  Sandbox box;
  box.write("chemlink", header("3.1"));
  box.write("tranlink", header("1.9"));
  box.write("chemk.tmp", "! tharsil scratch file chemk.tmp: the mechanism of the deck\nELEM\n");
  const RunResult r = run(box, RgasDeck{}.text());
  EXPECT_EQ(r.status, 0) << tail(r.screen);
  for (const char* f : {"chemlink", "tranlink", "chemk.tmp"}) EXPECT_FALSE(box.exists(f)) << f;
}

// What a finished run leaves holds something.  A deck of a mechanism and no
// mesh (anal = scal) writes the linking files and keeps them, without its
// mechanism copy, section file or shape-function file, nor the x-y print
// files of a print section it has no nodes for, and a mechanism with an error
// stops it; a reacting run, whose node results go to "pl.box", leaves no
// empty "pl.res", and one an earlier run left stays as it was.  (The
// mechanism-only run wrote no linking file, passed over errors and left
// "chemk.tmp", "mech.tmp", "s9.mech" and an empty "pl.res"; with a print
// section it left empty "pres.mech", "mach.mech" and "dnst.mech".)
TEST(ReactingRuns, FinishedRunsLeaveOnlyFilesThatHoldSomething) {
  const auto mechanism_only = [](const std::string& reactions, const std::string& more = "") {
    return "*titl\nmechanism\n*exec\nanal = scal\nchem = on\nfile = mech\n" + more +
           "*reac\nELEMENTS H O N END\nSPECIES H2 O2 H2O N2 END\nREACTIONS\n" + reactions +
           "\nEND\n*endd\n";
  };
  struct Case {
    const char* what;
    std::string deck, earlier_results;
    int status;
    std::vector<std::string> left;  // empty: a reacting run's
  };
  const Case cases[] = {
      {"mechanism only", mechanism_only("2H2+O2=>2H2O 1.0E10 0.0 30000.0"), "", 0,
       {"case.thr", "chemlink", "inst", "outp.log", "tranlink"}},
      {"mechanism only, with x-y print requests",
       mechanism_only("2H2+O2=>2H2O 1.0E10 0.0 30000.0", "*prin\n1 3 1 xx pres mach\n1 3 1 xx de\n"),
       "", 0, {"case.thr", "chemlink", "inst", "outp.log", "tranlink"}},
      {"mechanism with an unknown species", mechanism_only("2H2+O2=>2H2X 1.0E10 0.0 30000.0"),
       "", 1, {}},
      {"reacting run", RgasDeck{}.text(), "", 0, {}},
      {"reacting run after another", RgasDeck{}.text(), "earlier results\n", 0, {}},
  };
  for (const Case& c : cases) {
    Sandbox box;
    if (!c.earlier_results.empty()) box.write("pl.res", c.earlier_results);
    const RunResult r = run(box, c.deck);
    ASSERT_EQ(r.status, c.status) << c.what << "\n" << tail(r.screen);
    if (c.status != 0) {
      EXPECT_NE(r.screen.find("the mechanism interpreter found errors"), std::string::npos)
          << c.what << "\n" << tail(r.screen);
      EXPECT_FALSE(box.exists("tranlink")) << c.what;
      continue;
    }
    if (!c.left.empty()) {
      EXPECT_EQ(files_of(box), c.left) << c.what;
      EXPECT_NE(box.read("outp.log").find("CHEMISTRY LINKING FILE WRITTEN"), std::string::npos);
      EXPECT_GT(box.read("chemlink").size(), 100u) << c.what;
      EXPECT_GT(box.read("tranlink").size(), 100u) << c.what;
      continue;
    }
    EXPECT_FALSE(box.read("pl.box").empty()) << c.what;
    if (c.earlier_results.empty())
      EXPECT_FALSE(box.exists("pl.res")) << c.what;
    else
      EXPECT_EQ(box.read("pl.res"), c.earlier_results) << c.what;
  }
}

// SIGTERM during a long run: the step ends, the restart is written, and a
// run with rest = 1 starts from it.
TEST(ReactingRuns, ASigtermEndsTheStepAndTheRestartContinues) {
  RgasDeck d;
  d.flcn = {"iter = 100000000", "npri = 3", "dt = 3.0e-7", "resi = 0.0"};
  d.init = "1 6 1 0.8920 0.0 0.0 0.0 106391.0\n7 11 1 0.8495 0.0 0.0 0.0 101325.0";
  Sandbox box;
  fs::create_directories(fs::path(box.dir()) / "inst");
  box.write("inst/thermdat", e2e::read_text(e2e::source_dir() + "/data/thermdat"));
  box.write("inst/trandat", e2e::read_text(e2e::source_dir() + "/data/trandat"));
  box.write("case.thr", d.text());
  const e2e::SignalStop s = e2e::stop_by_signal(box, {{"KVEL", box.dir() + "/inst"}}, 4);
  ASSERT_TRUE(e2e::stopped_after_a_step(box, s));
  d.exec = {"rest = 1"};
  d.flcn = {"iter = 2", "npri = 100", "dt = 3.0e-7", "resi = 0.0"};
  const RunResult r = run(box, d.text());
  EXPECT_EQ(r.status, 0) << tail(r.screen);
  EXPECT_NE(r.screen.find(" READING DATA FROM PREVIOUS CALCULATION"), std::string::npos);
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
