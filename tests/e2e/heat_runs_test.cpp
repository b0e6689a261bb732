// Heat-conduction runs of the built program: slabs against their exact
// profiles, a restarted run against an uninterrupted one, and the decks the
// family refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <filesystem>
#include <map>

#include "tests/e2e/example_runs.hpp"
#include "tests/e2e/result_files.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/post/gmsh_reader.hpp"

namespace {

using e2e::RunResult;
using e2e::Sandbox;

// A slab 0 <= x <= 1 of nx x ny four-node quadrilaterals (or eight-node
// ones with `quadratic`), the left side at 400 K; the elements listed row by
// row, or column by column with `by_columns`.
struct HeatDeck {
  std::string anal = "heat", label = "temp";  // or a user run: "user", "var1"
  int nx = 8, ny = 1;
  bool quadratic = false, by_columns = false;
  std::vector<std::string> exec, prop = {"ckx = 50.0"}, flcn = {"iter = 1", "resi = 1.0e-12"};
  std::vector<std::string> solp, faces, bcs, extra_init;
  int material = 0;    // element material number (0: none written)
  double right = 300;  // right side prescribed (NaN: free)
  double start = 350;

  int columns() const { return quadratic ? 2 * nx + 1 : nx + 1; }
  int rows() const { return quadratic ? 2 * ny + 1 : ny + 1; }
  int node(int i, int j) const { return j * columns() + i + 1; }
  int nodes() const { return columns() * rows(); }
  double x(int i) const { return double(i) / (columns() - 1); }

  std::string text() const {
    std::ostringstream t;
    t << "*titl\ncase\n*exec\nanal = " << anal << "\ndime = 2d\nfile = case\n";
    for (const auto& l : exec) t << l << "\n";
    t << "*prop\n";
    for (const auto& l : prop) t << l << "\n";
    t << "*flcn\n";
    for (const auto& l : flcn) t << l << "\n";
    if (!solp.empty()) {
      t << "*solp\n";
      for (const auto& l : solp) t << l << "\n";
    }
    t << "*elem\n";
    for (int k = 0; k < nx * ny; ++k) {
      const int e = by_columns ? k / ny : k % nx, f = by_columns ? k % ny : k / nx;
      t << k + 1;
      if (material) t << " " << material;
      t << "\n";
      if (quadratic) {
        const int i = 2 * e, j = 2 * f;
        t << node(i, j) << " " << node(i + 1, j) << " " << node(i + 2, j) << " "
          << node(i + 2, j + 1) << " " << node(i + 2, j + 2) << " " << node(i + 1, j + 2) << " "
          << node(i, j + 2) << " " << node(i, j + 1) << "\n";
      } else {
        t << node(e, f) << " " << node(e + 1, f) << " " << node(e + 1, f + 1) << " "
          << node(e, f + 1) << "\n";
      }
    }
    t << "*node\n";
    char buf[96];
    for (int j = 0; j < rows(); ++j)
      for (int i = 0; i < columns(); ++i) {
        if (quadratic && j % 2 == 1 && i % 2 == 1) continue;  // no centre nodes
        std::snprintf(buf, sizeof buf, "%d %.15f %.15f\n", node(i, j), x(i),
                      0.1 * j / (rows() - 1));
        t << buf;
      }
    if (!faces.empty()) {
      t << "*face\n";
      for (const auto& l : faces) t << l << "\n";
    }
    t << "*init\n1 " << nodes() << " 1 " << std::to_string(start) << "\n";
    for (const auto& l : extra_init) t << l << "\n";
    t << "*bcds\n";
    const int c = columns();
    t << "1 " << node(0, rows() - 1) << " " << c << " 400.0 " << label << "\n";
    if (!std::isnan(right))
      t << c << " " << node(c - 1, rows() - 1) << " " << c << " " << std::to_string(right) << " "
        << label << "\n";
    for (const auto& l : bcs) t << l << "\n";
    t << "*endd\n";
    return t.str();
  }
};

RunResult run(const Sandbox& box, const HeatDeck& d, const std::string& name = "case.thr") {
  box.write(name, d.text());
  return box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
}

// The temperatures of the last snapshot in "pl.res", by node number.
std::vector<double> last_temperatures(const Sandbox& box, int nodes) {
  std::istringstream in(box.read("pl.res"));
  std::vector<double> t(static_cast<std::size_t>(nodes) + 1, std::nan(""));
  std::string line;
  while (std::getline(in, line)) {
    int n = 0;
    double v = 0;
    if (std::sscanf(line.c_str(), "%d %lf", &n, &v) == 2 && line.find('E') != std::string::npos &&
        n >= 1 && n <= nodes)
      t[static_cast<std::size_t>(n)] = v;
  }
  return t;
}

// The values of the restart file "data.case", by node number.
std::map<int, double> restart_values(const Sandbox& box) {
  std::istringstream in(box.read("data.case"));
  std::string line;
  std::getline(in, line);
  std::map<int, double> out;
  int n = 0;
  double v = 0;
  while (in >> n >> v) out[n] = v;
  return out;
}

std::string tail(const RunResult& r) {
  return r.screen.substr(r.screen.size() > 3000 ? r.screen.size() - 3000 : 0);
}

TEST(HeatRuns, SteadySlabIsLinear) {
  for (bool quadratic : {false, true}) {
    Sandbox box;
    HeatDeck d;
    d.quadratic = quadratic;
    d.exec = {"stea = on"};
    const RunResult r = run(box, d);
    ASSERT_EQ(r.status, 0) << tail(r);
    const std::vector<double> t = last_temperatures(box, d.nodes());
    for (int i = 0; i < d.columns(); ++i)
      EXPECT_NEAR(t[static_cast<std::size_t>(d.node(i, 0))], 400 - 100 * d.x(i), 1e-4)
          << quadratic << " " << i;
    // one solve, its change above the tolerance: the views of step 2
    EXPECT_TRUE(box.exists("temperature00000002.pos"));
    EXPECT_TRUE(box.exists("data.case"));
    EXPECT_FALSE(box.exists("frt.case"));
  }
}

// Convection to 300 K with h = 100 at x = 1 and k = 50: T(1) = 300 + 100 / 3.
TEST(HeatRuns, ConvectionFace) {
  Sandbox box;
  HeatDeck d;
  d.quadratic = true;
  d.exec = {"stea = on"};
  d.right = std::nan("");
  d.faces = {std::to_string(d.nx) + " " + std::to_string(d.nx) + " 1 2 2 0 300.0 100.0"};
  const RunResult r = run(box, d);
  ASSERT_EQ(r.status, 0) << tail(r);
  const std::vector<double> t = last_temperatures(box, d.nodes());
  EXPECT_NEAR(t[static_cast<std::size_t>(d.node(d.columns() - 1, 0))], 300 + 100 / 3.0, 1e-4);
}

// Ten steps, then ten more from the restart file, give the twenty-step answer.
TEST(HeatRuns, RestartedRunContinues) {
  HeatDeck d;
  d.solp = {"1 7800.0 460.0 0.0 45.0"};
  d.material = 1;
  d.flcn = {"iter = 10", "npri = 100", "dt = 20.0", "resi = 0.0"};
  Sandbox once, twice;
  HeatDeck twenty = d;
  twenty.flcn[0] = "iter = 20";
  ASSERT_EQ(run(once, twenty).status, 0);
  ASSERT_EQ(run(twice, d).status, 0);
  HeatDeck more = d;
  more.exec = {"rest = 1"};
  const RunResult r = run(twice, more);
  ASSERT_EQ(r.status, 0) << tail(r);
  // the restart read and the words it took: 9 per node and one
  const auto said = r.screen.find("MEMORY USED TO READ PREVIOUS  RESULTS =");
  ASSERT_NE(said, std::string::npos) << tail(r);
  EXPECT_NE(r.screen.find(" 163 ", said), std::string::npos) << r.screen.substr(said, 80);
  EXPECT_NE(r.screen.find("READING DATA FROM PREVIOUS CALCULATION"), std::string::npos);
  auto values = [](const std::string& text) {
    std::istringstream in(text);
    std::string head;
    std::getline(in, head);
    std::vector<double> v;
    int n = 0;
    double x = 0;
    while (in >> n >> x) v.push_back(x);
    return v;
  };
  const std::vector<double> a = values(once.read("data.case")), b = values(twice.read("data.case"));
  ASSERT_EQ(a.size(), static_cast<std::size_t>(d.nodes()));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-12 * std::abs(a[k])) << k;
}

// A plate of 48 x 8 squares cooled on its lower side, its elements listed
// row by row along its length: a front of 50 temperatures where listed
// column by column it is 11.  The run solves it in a renumbered element
// order, says so beside the deck order's front, and leaves the temperatures
// of the deck listed column by column (whose order is kept) to rounding,
// with the material reported as often.
TEST(HeatRuns, PlateListedAlongItsLengthIsSolvedInANarrowerOrder) {
  HeatDeck rows;
  rows.nx = 48;
  rows.ny = 8;
  rows.solp = {"1 7800.0 460.0 0.0 45.0"};
  rows.material = 1;
  rows.flcn = {"iter = 5", "npri = 100", "dt = 20.0", "resi = 0.0"};
  HeatDeck cols = rows;
  cols.by_columns = true;
  rows.faces = {"1 48 1 1 2 0 300.0 100.0"};
  cols.faces = {"1 " + std::to_string(47 * 8 + 1) + " 8 1 2 0 300.0 100.0"};
  Sandbox br, bc;
  const RunResult rr = run(br, rows), rc = run(bc, cols);
  ASSERT_EQ(rr.status, 0) << tail(rr);
  ASSERT_EQ(rc.status, 0) << tail(rc);
  auto squeezed = [](const std::string& t) {
    std::string o;
    for (char ch : t)
      if (ch != ' ' || o.empty() || o.back() != ' ') o += ch;
    return o;
  };
  // the front of the order used, within one of the deck listed by columns
  const auto maxwav = [&](const std::string& t) {
    const std::string key = "MAXIMUM WAVE FRONT, MAXWAV= ";
    const std::string q = squeezed(t);
    const auto at = q.find(key);
    return at == std::string::npos ? -1 : std::atoi(q.c_str() + at + key.size());
  };
  EXPECT_EQ(maxwav(rc.screen), 12);
  EXPECT_GE(maxwav(rr.screen), 12);
  EXPECT_LE(maxwav(rr.screen), 13) << tail(rr);
  EXPECT_NE(squeezed(rr.screen).find("ELEMENTS RENUMBERED, DECK ORDER MAXWAV= 51"),
            std::string::npos);
  EXPECT_NE(squeezed(br.read("outp.log")).find("ELEMENTS RENUMBERED"), std::string::npos);
  EXPECT_EQ(rc.screen.find("RENUMBERED"), std::string::npos);
  const auto count = [](const std::string& t, const std::string& what) {
    int n = 0;
    for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(rr.screen, "dnsty="), count(rc.screen, "dnsty="));
  EXPECT_GE(count(rr.screen, "dnsty="), 5);
  const auto tr = restart_values(br), tc = restart_values(bc);
  ASSERT_EQ(tr.size(), static_cast<std::size_t>(rows.nodes()));
  ASSERT_EQ(tc.size(), tr.size());
  for (const auto& [n, t] : tc) EXPECT_NEAR(tr.at(n), t, 1e-12 * t) << "node " << n;
  // the cooled side is cooler than the top, away from the ends
  EXPECT_LT(tc.at(rows.node(24, 0)), tc.at(rows.node(24, 8)) - 0.01);
}

// A slab of 1 m in 200 elements, alpha = k / (rho c) = 1e-5 m^2/s, at 300 K
// with its face raised to 400 K at t = 0: T = 300 + 100 erfc(x / (2
// sqrt(alpha t))) at t = 100, 1000 and 5000 s within 0.5 K, steps of 1 s;
// the snapshots of "pl.res" every 100 steps.
TEST(HeatRuns, SemiInfiniteSolid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "long run";
#endif
  for (bool quadratic : {false, true}) {
    SCOPED_TRACE(quadratic ? "8-node quads" : "4-node quads");
    Sandbox box;
    HeatDeck d;
    d.nx = 200;
    d.quadratic = quadratic;
    d.solp = {"1 1000.0 1000.0 0.0 10.0"};
    d.material = 1;
    d.flcn = {"iter = 5000", "npri = 100", "dt = 1.0", "resi = 0.0"};
    d.right = std::nan("");
    d.start = 300;
    const RunResult r = run(box, d);
    ASSERT_EQ(r.status, 0) << tail(r);
    const auto snaps = e2e::read_snapshots(box.read("pl.res"));
    ASSERT_EQ(snaps.size(), 50u);
    for (const int step : {100, 1000, 5000}) {
      const e2e::Snapshot& s = snaps[static_cast<std::size_t>(step / 100 - 1)];
      double worst = 0;
      for (std::size_t k = 0; k < s.node.size(); ++k) {
        const int n = s.node[k];
        const double x = d.x((n - 1) % d.columns());
        const double exact = 300 + 100 * std::erfc(x / (2 * std::sqrt(1e-5 * step)));
        worst = std::max(worst, std::fabs(s.values[k][0] - exact));
      }
      EXPECT_LT(worst, 0.5) << "t = " << step << " s";
    }
  }
}

// A user run of one unknown on the semi-infinite solid's slab, material
// table and steps gives the heat run's temperatures.
TEST(HeatRuns, UserRunOfOneUnknownIsTheHeatRun) {
  HeatDeck h;
  h.nx = 200;
  h.solp = {"1 1000.0 1000.0 0.0 10.0"};
  h.material = 1;
  h.flcn = {"iter = 500", "npri = 500", "dt = 1.0", "resi = 0.0", "reft = 1.0"};
  h.right = std::nan("");
  h.start = 300;
  HeatDeck u = h;
  u.anal = "user";
  u.label = "var1";
  u.exec = {"equa = 1"};
  Sandbox bh, bu;
  const RunResult rh = run(bh, h), ru = run(bu, u);
  ASSERT_EQ(rh.status, 0) << tail(rh);
  ASSERT_EQ(ru.status, 0) << tail(ru);
  const auto th = restart_values(bh), tu = restart_values(bu);
  ASSERT_EQ(th.size(), static_cast<std::size_t>(h.nodes()));
  ASSERT_EQ(tu.size(), th.size());
  for (const auto& [n, t] : th) EXPECT_NEAR(tu.at(n), t, 1e-10 * t) << n;
  // the front has reached the second node of the slab
  EXPECT_GT(th.at(h.node(2, 0)), 300.5);
}

// The reference values only scale what the run stores: a transient slab with
// a convection face, one with a flux face and a heat source, and a user run
// of one unknown with a flux face (the only faces a user run takes) give, in
// deck units, the answer of the heat run whose reference values are all 1.
// A step taken as DT without Refl/Refu, a start value, face or source term
// not divided by Reft, or a view multiplied by Reft in the user run moves the
// temperatures by those factors.
TEST(HeatRuns, ReferenceValuesLeaveTheTemperatures) {
  struct Case {
    const char* what;
    std::vector<std::string> faces, bcs;
    bool user;
  };
  const Case cases[] = {
      {"convection face", {"8 8 1 2 2 0 300.0 100.0"}, {}, false},
      {"flux face and source", {"8 8 1 2 1 0 -4000.0"}, {"1 18 1 2.0e5 sour"}, false},
      {"user run, flux face", {"8 8 1 2 1 0 -4000.0"}, {}, true},
  };
  const std::vector<std::string> scaled = {"refl = 2.0", "refu = 0.5", "reft = 300.0"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeatDeck base;
    base.solp = {"1 7800.0 460.0 0.0 45.0"};
    base.material = 1;
    base.flcn = {"iter = 20", "npri = 100", "dt = 50.0", "resi = 0.0"};
    base.right = std::nan("");
    base.faces = c.faces;
    base.bcs = c.bcs;
    HeatDeck other = base;
    other.flcn.insert(other.flcn.end(), scaled.begin(), scaled.end());
    if (c.user) other.anal = "user", other.label = "var1", other.exec = {"equa = 1"};
    Sandbox a, b;
    const RunResult ra = run(a, base), rb = run(b, other);
    ASSERT_EQ(ra.status, 0) << tail(ra);
    ASSERT_EQ(rb.status, 0) << tail(rb);
    const std::vector<double> ta = last_temperatures(a, base.nodes()),
                              tb = last_temperatures(b, base.nodes());
    for (int n = 1; n <= base.nodes(); ++n)
      EXPECT_NEAR(tb[static_cast<std::size_t>(n)], ta[static_cast<std::size_t>(n)],
                  1e-6 * ta[static_cast<std::size_t>(n)])
          << n;
    // the face has moved the far end away from its start value
    EXPECT_GT(std::fabs(ta[static_cast<std::size_t>(base.node(base.columns() - 1, 0))] - 350), 1.0);
    // the last view shows the values of the node results, in deck units
    std::string last;
    const std::string prefix = c.user ? "variable_1_" : "temperature";
    for (const auto& e : std::filesystem::directory_iterator(b.dir())) {
      const std::string f = e.path().filename().string();
      if (f.starts_with(prefix) && f.ends_with(".pos") && f > last) last = f;
    }
    ASSERT_FALSE(last.empty());
    double view_max = -1e300, node_max = -1e300;
    std::istringstream view(b.read(last));
    for (std::string line; std::getline(view, line);) {
      const auto at = line.find(") {");
      if (at == std::string::npos) continue;
      std::istringstream values(line.substr(at + 3));
      double v = 0;
      char sep = 0;
      while (values >> v) {
        view_max = std::max(view_max, v);
        values >> sep;
      }
    }
    for (int n = 1; n <= base.nodes(); ++n)
      node_max = std::max(node_max, tb[static_cast<std::size_t>(n)]);
    EXPECT_NEAR(view_max, node_max, 1e-4 * node_max) << last;
  }
}

// The example deck is what its script writes, and its run gives the exact
// profile with the Biot number of its convection face.
TEST(HeatRuns, ExampleSlab) {
  Sandbox box;
  const RunResult r = e2e::run_example(box, "heat/slab", "slab");
  ASSERT_EQ(r.status, 0) << tail(r);
  HeatDeck like;  // the example's numbering: 20 eight-node elements
  like.nx = 20;
  like.quadratic = true;
  const std::vector<double> t = last_temperatures(box, like.nodes());
  const double t1 = 300 + 100 / 3.0;
  for (int i = 0; i < like.columns(); ++i)
    EXPECT_NEAR(t[static_cast<std::size_t>(like.node(i, 0))], 400 - (400 - t1) * like.x(i), 1e-4)
        << i;
  EXPECT_TRUE(box.exists("temperature00000002.pos"));
}

// A 3D slab of two hexahedra, 400 K at x = 0 and an outward flux of
// 5000 W/m^2 on the face x = 1 (k = 50): T = 400 - 100 x.  Its volume and
// surface views open in gmsh and hold the temperatures of "pl.res".
TEST(HeatRuns, SolidSlabWithAFluxFaceAndItsViews) {
  std::ostringstream t;
  t << "*titl\nsolid\n*exec\nanal = heat\ndime = 3d\nfile = case\nstea = on\n*prop\nckx = 50.0\n"
       "*flcn\niter = 1\nresi = 1.0e-12\n*elem\n";
  auto n = [](int i, int j, int k) { return 1 + i + 3 * j + 6 * k; };
  for (int e = 0; e < 2; ++e)
    t << e + 1 << "\n"
      << n(e, 0, 0) << " " << n(e + 1, 0, 0) << " " << n(e + 1, 1, 0) << " " << n(e, 1, 0) << " "
      << n(e, 0, 1) << " " << n(e + 1, 0, 1) << " " << n(e + 1, 1, 1) << " " << n(e, 1, 1) << "\n";
  t << "*node\n";
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i)
        t << n(i, j, k) << " " << std::to_string(0.5 * i) << " " << std::to_string(0.1 * j) << " "
          << std::to_string(0.1 * k) << "\n";
  t << "*face\n2 2 1 4 1 0 5000.0\n*init\n1 12 1 350.0\n*bcds\n1 10 3 400.0 temp\n*endd\n";
  Sandbox box;
  box.write("case.thr", t.str());
  const RunResult r = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
  ASSERT_EQ(r.status, 0) << tail(r);
  const std::vector<double> T = last_temperatures(box, 12);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(T[static_cast<std::size_t>(n(i, j, k))], 400 - 50.0 * i, 1e-4);
  ASSERT_TRUE(box.exists("temperature00000002.pos"));
  ASSERT_TRUE(box.exists("surf_temperature00000002.pos"));
  SKIP_WITHOUT_GMSH();
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(box.dir());
  std::map<std::string, post_test::GmshView> views;
  const auto loaded = post_test::load_every_view(views);
  std::filesystem::current_path(here);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(views["temperature00000002.pos"].elements.size(), 2u);
  ASSERT_EQ(views["surf_temperature00000002.pos"].elements.size(), 1u);
  for (const auto& [name, view] : views)
    for (const auto& el : view.elements)
      for (std::size_t q = 0; q < el.xyz.size(); ++q)
        EXPECT_NEAR(el.values[q], 400 - 100 * el.xyz[q][0], 1e-3) << name;
}

// Near a full work array with the store recomputed per element
// (memo = cal): each stop names the memory the run lacks, a run given it
// goes on, and the run that fits gives the answer of the run that keeps its
// whole store.
TEST(HeatRuns, ARecomputingRunNearAFullWorkArrayGivesTheStoredRunsAnswer) {
  const std::string slab = e2e::read_text(e2e::source_dir() + "/examples/heat/slab/slab.thr");
  Sandbox stored;
  stored.write("slab.thr", slab);
  ASSERT_EQ(stored.run(e2e::tharsil_bin(), "1\n", {{"KVEL", stored.dir()}}).status, 0);
  const auto recomputing = [&](long long words) {
    std::string t = slab;
    const std::string blan = words > 0 ? "\nblan = " + std::to_string(words) : "";
    return t.replace(t.find("anal = heat"), 11, "anal = heat\nmemo = cal" + blan);
  };
  // the arrays before the store, with its two words
  Sandbox box;
  box.write("case.thr", recomputing(0));
  const RunResult roomy = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
  ASSERT_EQ(roomy.status, 0) << tail(roomy);
  EXPECT_EQ(box.read("data.slab"), stored.read("data.slab"));
  const auto at = roomy.screen.find("Memory space used by source code =");
  ASSERT_NE(at, std::string::npos) << tail(roomy);
  const long long arrays = std::stoll(roomy.screen.substr(at + 34));

  Sandbox near;
  const e2e::FitRuns f = e2e::run_until_it_fits(near, recomputing, arrays + 1);
  ASSERT_EQ(f.last.status, 0) << f.stops << tail(f.last);
  EXPECT_GE(f.sizes.size(), 2u) << "the arrays alone leave no room for the frontal solver";
  EXPECT_NE(f.last.screen.find("The shape functions are calculated on every time step"),
            std::string::npos);
  EXPECT_EQ(near.read("data.slab"), stored.read("data.slab"));
  EXPECT_EQ(near.read("pl.res"), stored.read("pl.res"));

  // Without memo = cal the store is never recomputed on its own: too little
  // room for it stops the run at once, naming the words the store needs,
  // and a run given them streams or keeps its store, with the same answer.
  const auto storing = [&](long long words) {
    std::string t = slab;
    return t.replace(t.find("anal = heat"), 11, "anal = heat\nblan = " + std::to_string(words));
  };
  Sandbox tight;
  tight.write("case.thr", storing(arrays + 1));
  const RunResult short_of_room = tight.run(e2e::tharsil_bin(), "1\n", {{"KVEL", tight.dir()}});
  EXPECT_EQ(short_of_room.status, 1) << tail(short_of_room);
  EXPECT_NE(short_of_room.screen.find("Insufficient memory for the element coefficient store:"),
            std::string::npos)
      << tail(short_of_room);
  for (const char* never : {"Too little work space", "calculated on every time step"})
    EXPECT_EQ(short_of_room.screen.find(never), std::string::npos) << never;
  const e2e::FitRuns g = e2e::run_until_it_fits(tight, storing, arrays + 1);
  ASSERT_EQ(g.last.status, 0) << g.stops << tail(g.last);
  EXPECT_EQ(g.last.screen.find("calculated on every time step"), std::string::npos);
  EXPECT_EQ(tight.read("data.slab"), stored.read("data.slab"));
}

TEST(HeatRuns, RefusedDecksNameTheirCause) {
  struct Case {
    const char* what;
    std::function<void(HeatDeck&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"material missing",
       [](HeatDeck& d) {
         d.solp = {"2 7800.0 460.0 0.0 45.0"};
         d.material = 1;
       },
       "has material 1, which the material section (*solp) does not give"},
      {"zero density",
       [](HeatDeck& d) {
         d.solp = {"1 0.0 460.0 0.0 45.0"};
         d.material = 1;
         d.exec.clear();  // transient
         d.flcn = {"iter = 2", "dt = 1.0"};
       },
       "a transient heat run needs both positive"},
      {"face on element 10^9",
       [](HeatDeck& d) { d.faces = {"1000000000 1000000000 1 2 1 0 10.0"}; },
       "element 1000000000 is not an element of the mesh"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    HeatDeck d;
    d.exec = {"stea = on"};
    c.change(d);
    const RunResult r = run(box, d);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << tail(r);
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << c.what << "\n" << tail(r);
    EXPECT_FALSE(box.exists("pl.res") && box.read("pl.res").find("E+03") != std::string::npos)
        << c.what;
  }
  // a run name leading outside the working directory
  {
    Sandbox box;
    HeatDeck d;
    d.exec = {"stea = on"};
    std::string text = d.text();
    text.replace(text.find("file = case"), 11, "file = ../case");
    box.write("case.thr", text);
    const RunResult r = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
    EXPECT_EQ(r.status, 1) << tail(r);
    EXPECT_NE(r.screen.find("leads outside the working directory"), std::string::npos) << tail(r);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(box.dir()).parent_path() / "pl.case"));
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(box.dir()).parent_path() / "data.case"));
  }
  // a restart file of another mesh
  Sandbox box;
  HeatDeck small;
  small.nx = 4;
  small.exec = {"stea = on"};
  ASSERT_EQ(run(box, small).status, 0);
  HeatDeck d;
  d.exec = {"stea = on", "rest = 1"};
  const RunResult r = run(box, d);
  EXPECT_EQ(r.status, 1) << tail(r);
  EXPECT_NE(r.screen.find("data.case"), std::string::npos) << tail(r);
}

}  // namespace
