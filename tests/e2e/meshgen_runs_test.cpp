// Meshes of the mesh section, generated and then run by the built program:
// the deck "geo.<run>" that one run writes is the deck the next one types at
// the prompt.  Sod's tube on a line patch and the Mach 2 wedge on two ducts
// against their exact solutions, a large duct, and the decks refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/exact_solutions.hpp"
#include "tests/e2e/example_runs.hpp"
#include "tests/e2e/result_files.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/meshgen/generated_deck.hpp"
#include "tests/meshgen/util_decks.hpp"

namespace {

using e2e::RunResult;
using e2e::Sandbox;
using meshgen_test::GeneratedDeck;

constexpr double kGamma = 1.4;
const double kDeg = std::acos(-1.0) / 180.0;

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// Generates the mesh of `deck` (run name `run`), then runs "geo.<run>".
struct Generated {
  RunResult mesh, run;
  std::string deck;
};

Generated generate_and_run(const Sandbox& box, const std::string& run, const std::string& deck) {
  Generated g;
  box.write(run + ".thr", deck);
  const std::map<std::string, std::optional<std::string>> env = {
      {"KVEL", e2e::source_dir() + "/data"}};
  g.mesh = box.run(e2e::tharsil_bin(), "1\n", env);
  if (g.mesh.status != 0 || !box.exists("geo." + run)) return g;
  g.deck = box.read("geo." + run);
  g.run = box.run(e2e::tharsil_bin(), "geo." + run + "\n", env);
  return g;
}

const char* const kSod =
    "*titl\nSod's shock tube on a generated line\n*exec\nanal = mesh\ndime = 1d\nmeth = gas\n"
    "file = sod\n*mesh\ntyp = one\nnex = 400\nxle = 0.0\nxri = 1.0\nwal = 1, 2\nend\n"
    "*prop\ngam = 1.4\n*flcn\niter = 400\nnpri = 400\ndt = 0.0005\nresi = 1.0e-12\n"
    "*xini\n1 201 1 1.0 0.0 0.0 0.0 1.0\n202 401 1 0.125 0.0 0.0 0.0 0.1\n*endd\n";

TEST(GeneratedMeshRuns, SodTubeOnALinePatchReachesTheExactPlateau) {
  Sandbox box;
  const Generated g = generate_and_run(box, "sod", kSod);
  ASSERT_EQ(g.mesh.status, 0) << tail(g.mesh.screen);
  ASSERT_EQ(g.run.status, 0) << tail(g.run.screen);
  const GeneratedDeck d(g.deck);
  ASSERT_EQ(d.elems.size(), 400u);
  ASSERT_EQ(d.xyz.size(), 401u);
  const auto snaps = e2e::read_snapshots(box.read("pl.res"));
  ASSERT_FALSE(snaps.empty());
  const auto& last = snaps.back();
  const auto p = last.by_node(last.column("pressure"));
  const auto u = last.by_node(last.column("x-velocity"));
  const e2e::exact::RiemannSolution r(kGamma, {1.0, 0.0, 1.0}, {0.125, 0.0, 0.1});
  EXPECT_NEAR(r.p_star(), 0.30313, 1e-5);
  EXPECT_NEAR(r.u_star(), 0.92745, 1e-5);
  // The plateau between the rarefaction's tail and the shock at t = 0.2.
  const double t = 0.2, a = 0.5 + r.left_tail_speed() * t + 0.03,
               b = 0.5 + r.right_head_speed() * t - 0.03;
  double sp = 0, su = 0;
  int n = 0;
  for (int k = 1; k <= 401; ++k) {
    const double x = d.node(k)[0];
    if (x <= a || x >= b) continue;
    sp += p.at(k);
    su += u.at(k);
    ++n;
  }
  ASSERT_GT(n, 20);
  EXPECT_NEAR(sp / n, 0.30313, 0.01 * 0.30313);
  EXPECT_NEAR(su / n, 0.92745, 0.01 * 0.92745);
}

// The example deck of examples/mesh/wedge-ducts.
TEST(GeneratedMeshRuns, WedgeOnTwoDuctsMatchesTheObliqueShock) {
  Sandbox box;
  const Generated g = generate_and_run(
      box, "wedge", e2e::read_text(e2e::source_dir() + "/examples/mesh/wedge-ducts/wedge.thr"));
  ASSERT_EQ(g.mesh.status, 0) << tail(g.mesh.screen);
  ASSERT_EQ(g.run.status, 0) << tail(g.run.screen);
  const GeneratedDeck d(g.deck);
  ASSERT_EQ(d.xyz.size(), 2501u);
  ASSERT_EQ(d.elems.size(), 2400u);
  const auto snaps = e2e::read_snapshots(box.read("pl.res"));
  ASSERT_FALSE(snaps.empty());
  const auto& last = snaps.back();
  const auto p = last.by_node(last.column("pressure"));
  const auto shock = e2e::exact::oblique_shock(2.0, 10.0 * kDeg, kGamma);
  EXPECT_NEAR(shock.pressure_ratio, 1.7066, 1e-4);
  EXPECT_NEAR(shock.beta / kDeg, 39.31, 0.01);
  const double tan_wedge = std::tan(10.0 * kDeg), p1 = 1.0;
  double sum_p = 0;
  int nwall = 0;
  e2e::Columns columns;
  for (int k = 1; k <= 2501; ++k) {
    const auto& x = d.node(k);
    if (x[0] > 0.0) columns[std::lround(x[0] * 1e6)].push_back({x[1], k});
    if (x[0] < 0.25 || x[0] > 0.9 || std::abs(x[1] - x[0] * tan_wedge) > 1e-5) continue;
    sum_p += p.at(k) / p1;
    ++nwall;
  }
  ASSERT_GT(nwall, 5);
  EXPECT_NEAR(sum_p / nwall, 1.7066, 0.02 * 1.7066);
  const double half = p1 * 0.5 * (1.0 + shock.pressure_ratio);
  int nbeta = 0;
  const double beta = e2e::mean_shock_angle(columns, p, half, 0.3, 0.9, nbeta);
  ASSERT_GT(nbeta, 5);
  EXPECT_NEAR(beta / kDeg, 39.31, 0.5);
}

// Generates and runs a deck of `dime` whose *mesh section is `mesh` (its
// groups with their end lines) with a uniform stream of density 1.4 for
// `steps` steps: the last snapshot's density by node, after the runs ended
// normally (the density change of every step below 1e-12 in 3D).
std::map<int, double> uniform_stream(const std::string& dime, const std::string& mesh,
                                     int steps = 20) {
  Sandbox box;
  const std::string n = std::to_string(steps);
  const Generated g = generate_and_run(
      box, "uni",
      "*titl\nuniform stream\n*exec\nanal = mesh\ndime = " + dime +
          "\nmeth = gas\nfile = uni\n*mesh\n" + mesh + "*prop\ngam = 1.4\n*flcn\niter = " + n +
          "\nnpri = " + n +
          "\ndt = 0.001\nresi = 1.0e-14\n*xini\n1 100000 1 1.4 0.5 0.0 0.0 1.0\n*endd\n");
  EXPECT_EQ(g.mesh.status, 0) << tail(g.mesh.screen);
  EXPECT_EQ(g.run.status, 0) << tail(g.run.screen);
  if (g.run.status != 0) return {};
  if (dime == "3d") {
    const auto steps_run = e2e::step_lines(g.run.screen);
    EXPECT_FALSE(steps_run.empty()) << tail(g.run.screen);
    for (const auto& s : steps_run) EXPECT_LT(s.density_change, 1e-12) << "step " << s.step;
  }
  const auto snaps = e2e::read_snapshots(box.read("pl.res"));
  EXPECT_FALSE(snaps.empty());
  return snaps.empty() ? std::map<int, double>{}
                       : snaps.back().by_node(snaps.back().column("density"));
}

// Quadratic ducts run: a uniform stream on each element kind stays uniform.
TEST(GeneratedMeshRuns, QuadraticDuctsHoldAUniformStream) {
  for (const char* nod : {"6", "7", "8", "9"}) {
    SCOPED_TRACE(std::string("nod = ") + nod);
    const auto rho =
        uniform_stream("2d", std::string("typ = duct\nnod = ") + nod +
                                 "\nnex = 4\nney = 3\nx1 = 0.0\ny1 = 0.0\nx4 = 0.0\ny4 = 1.0\n"
                                 "dx = 0.25\nfar = 1, 2, 3, 4\nend\n");
    ASSERT_GT(rho.size(), 10u);
    for (const auto& [k, v] : rho) EXPECT_NEAR(v, 1.4, 1e-6) << "node " << k;
  }
}

// Rings and sectors of circles and ellipses run: a uniform stream between
// two far-field rows stays uniform (the open sectors of 360 degrees close
// their seam in the merge).
TEST(GeneratedMeshRuns, RingsHoldAUniformStream) {
  const std::string circ = "nex = 16\nney = 4\nrin = 1.0\nrou = 3.0\n";
  const std::string elli = "typ = elli\nnex = 16\nney = 4\nrat = 2.0\nrin = 1.0\nfac = 1.3\n";
  const std::string cases[] = {circ,
                               circ + "nod = 3\n",
                               circ + "nod = 5\nhal = 1\nide = 360\n",
                               circ + "nod = 6\nide = 360\n",
                               circ + "nod = 8\nide = 360\n",
                               circ + "nod = 9\nide = 360\nstre = 1\n",
                               elli,
                               elli + "nod = 9\nide = 360\n"};
  for (const auto& ring : cases) {
    SCOPED_TRACE(ring);
    const auto rho = uniform_stream("2d", ring + "far = 2, 4\nend\n");
    ASSERT_GT(rho.size(), 60u);
    for (const auto& [k, v] : rho) EXPECT_NEAR(v, 1.4, 1e-6) << "node " << k;
  }
}

// General patches run: a uniform stream between curved walls, all four
// sides far field, stays uniform; the wing values on the node lines of a
// patch with a wing section are read with the nodes.
TEST(GeneratedMeshRuns, GeneralPatchesHoldAUniformStream) {
  const std::string bump =
      "typ = pat\nnex = 12\nney = 4\nx1 = -0.6\ny1 = 0.0\nx2 = 0.6\ny2 = 0.0\nx3 = 1.0\n"
      "y3 = 1.5\nx4 = -1.0\ny4 = 1.5\nityb = circ\nslpb = 1.0\n";
  const std::string cases[] = {bump,
                               bump + "nod = 3\nstre = 1\ndym = 0.05\n",
                               bump + "nod = 6\n",
                               bump + "nod = 8\nityu = elli\nazu = 2.0\nayu = 0.5\n",
                               bump + "nod = 9\n",
                               bump + "win = 1\nnwi = 5\nnaca = 2412\n"};
  for (const auto& patch : cases) {
    SCOPED_TRACE(patch);
    const auto rho = uniform_stream("2d", patch + "far = 1, 2, 3, 4\nend\n");
    ASSERT_GT(rho.size(), 60u);
    for (const auto& [k, v] : rho) EXPECT_NEAR(v, 1.4, 1e-6) << "node " << k;
  }
}

// The Mach 0.1 cylinder of examples/pgas/cylinder on a generated stretched
// ring: on the front half the surface pressure of potential flow,
// 1 - 4 sin^2(theta), within 0.05.
TEST(GeneratedMeshRuns, CylinderOnAGeneratedRingFollowsPotentialFlow) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "12000 steps take too long under the address sanitizer";
#endif
  Sandbox box;
  const Generated g = generate_and_run(
      box, "cyl",
      "*titl\nMach 0.1 flow round a cylinder on a generated ring\n*exec\nanal = mesh\n"
      "dime = 2d\nmeth = wav\nloco = on\nfile = cyl\n*mesh\ntyp = circ\nnex = 96\nney = 48\n"
      "rin = 0.5\nrou = 11.6\nstre = 1\nwal = 2\nvel = 2\nfar = 4\nend\n*prop\ngam = 1.4\n"
      "*flcn\niter = 12000\nnpri = 12000\nnpow = 2\nresi = 1.0e-7\nrefl = 1.0\nredn = 1.400000\n"
      "repr = 1.000000\n*xini\n1 100000 1 1.400000 0.100000 0.0 0.0 1.000000\n*endd\n");
  ASSERT_EQ(g.mesh.status, 0) << tail(g.mesh.screen);
  ASSERT_EQ(g.run.status, 0) << tail(g.run.screen);
  const GeneratedDeck d(g.deck);
  ASSERT_EQ(d.xyz.size(), 96u * 49u);
  const auto steps = e2e::step_lines(g.run.screen);
  ASSERT_FALSE(steps.empty());
  EXPECT_LT(steps.back().density_change, 1e-6) << "the run reaches its steady state";
  const auto snaps = e2e::read_snapshots(box.read("pl.res"));
  ASSERT_FALSE(snaps.empty());
  const auto p = snaps.back().by_node(snaps.back().column("pressure"));
  const double q = 0.5 * 1.4 * 0.1 * 0.1;
  double worst = 0;
  int nsurf = 0;
  for (int k = 1; k <= int(d.xyz.size()); ++k) {
    const auto& x = d.node(k);
    if (std::abs(std::hypot(x[0], x[1]) - 0.5) > 1e-9 || x[0] > 1e-9) continue;
    const double theta = std::atan2(x[1], -x[0]);
    worst = std::max(worst, std::abs((p.at(k) - 1.0) / q - e2e::exact::cylinder_cp(theta)));
    ++nsurf;
  }
  EXPECT_GT(nsurf, 40);
  EXPECT_LE(worst, 0.05);
}

// A mesh of a million nodes: every number of the deck is written in full
// and the solver reads the deck back.
TEST(GeneratedMeshRuns, MillionNodeDuctIsWrittenWithoutAsterisks) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a million nodes take too long under the address sanitizer";
#endif
  Sandbox box;
  const std::string deck =
      "*exec\nanal = mesh\ndime = 2d\nmeth = gas\nloco = on\nfile = big\n*mesh\n"
      "typ = duct\nnex = 1000\nney = 1000\nx1 = 0.0\ny1 = 0.0\nx4 = 0.0\ny4 = 1.0\n"
      "dx = 0.001\nwal = 1\nfar = 2, 3, 4\nend\n*prop\ngam = 1.4\n*flcn\niter = 1\nnpri = 1\n"
      "*xini\n1 1 1 1.4 2.0 0.0 0.0 1.0\n*endd\n";
  const Generated g = generate_and_run(box, "big", deck);
  ASSERT_EQ(g.mesh.status, 0) << tail(g.mesh.screen);
  EXPECT_EQ(g.deck.find('*', g.deck.find("*element connectivity") + 2),
            g.deck.find("*nodes coordinates"));
  const auto nodes = g.deck.find("*nodes coordinates");
  EXPECT_EQ(g.deck.find('*', nodes + 2), g.deck.find("*prop"));
  EXPECT_NE(g.deck.find("\n     1002001,,,,"), std::string::npos);
  EXPECT_NE(g.run.screen.find("1002001"), std::string::npos) << tail(g.run.screen);
  EXPECT_EQ(g.run.status, 0) << tail(g.run.screen);
}

// Gmsh 2.2 of a generated 2D mesh: each element kind as Gmsh's type of its
// nodes (corners first, then the side nodes, then the interior ones); 5 and
// 7 nodes as their base element, the centre node left out.
std::string gmsh_mesh(const GeneratedDeck& d) {
  struct Kind {
    int type;
    std::vector<int> order;  // deck positions in Gmsh's order
  };
  const std::map<std::size_t, Kind> kinds = {
      {3, {2, {0, 1, 2}}},
      {4, {3, {0, 1, 2, 3}}},
      {5, {3, {0, 1, 2, 3}}},
      {6, {9, {0, 2, 4, 1, 3, 5}}},
      {7, {9, {0, 2, 4, 1, 3, 5}}},
      {8, {16, {0, 2, 4, 6, 1, 3, 5, 7}}},
      {9, {10, {0, 2, 4, 6, 1, 3, 5, 7, 8}}},
      {10, {21, {0, 3, 6, 1, 2, 4, 5, 7, 8, 9}}},
      {12, {39, {0, 3, 6, 9, 1, 2, 4, 5, 7, 8, 10, 11}}},
  };
  std::ostringstream o;
  o.precision(17);
  o << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" << d.xyz.size() << "\n";
  for (std::size_t k = 0; k < d.xyz.size(); ++k)
    o << k + 1 << " " << d.xyz[k][0] << " " << d.xyz[k][1] << " 0\n";
  o << "$EndNodes\n$Elements\n" << d.elems.size() << "\n";
  for (std::size_t e = 0; e < d.elems.size(); ++e) {
    const Kind& k = kinds.at(d.elems[e].size());
    o << e + 1 << " " << k.type << " 2 0 1";
    for (int v : k.order) o << " " << d.elems[e][std::size_t(v)];
    o << "\n";
  }
  o << "$EndElements\n";
  return o.str();
}

// The boundary nodes of an element of n nodes (interior nodes last).
std::size_t ring_of(std::size_t n) {
  return n == 5 ? 4 : n == 7 ? 6 : n == 9 ? 8 : n == 10 ? 9 : n;
}

// Gmsh's quality plugin on the Gmsh file text `msh`: minJ/maxJ of each
// element in element order (1 for an inverted element too: both are
// negative) and the least Jacobian determinant over all elements, which
// shows the inverted ones; `out` gets Gmsh's screen.
struct GmshQuality {
  std::vector<double> ratio;
  double min_j = 0;
};

GmshQuality gmsh_quality(const Sandbox& box, const std::string& msh, std::string& out) {
  box.write("mesh.msh", msh);
  box.write("quality.geo",
            "Merge \"" + box.dir() +
                "/mesh.msh\";\nPlugin(AnalyseMeshQuality).JacobianDeterminant = 1;\n"
                "Plugin(AnalyseMeshQuality).CreateView = 1;\nPlugin(AnalyseMeshQuality).Run;\n"
                "Save View[0] \"" +
                box.dir() + "/quality.pos\";\n");
  GmshQuality q;
  EXPECT_EQ(e2e::run_command({"gmsh", "-nopopup", box.dir() + "/quality.geo", "-"}, out), 0) << out;
  const std::string key = "minJ      =";
  const auto at = out.find(key);
  EXPECT_NE(at, std::string::npos) << out;
  if (at != std::string::npos) q.min_j = std::strtod(out.c_str() + at + key.size(), nullptr);
  if (!box.exists("quality.pos")) return q;
  // The view holds one list of values per element: its minJ/maxJ.
  const std::string view = box.read("quality.pos");
  for (std::size_t at = view.find('{'); at != std::string::npos; at = view.find('{', at + 1)) {
    if (at > 0 && view[at - 1] == ' ') continue;  // the view's own brace
    q.ratio.push_back(std::strtod(view.c_str() + at + 1, nullptr));
  }
  return q;
}

// Gmsh 2.2 of a 3D mesh of one element kind, Gmsh's `type`, its nodes in
// the deck's order.
std::string solid_mesh(const std::vector<std::array<double, 3>>& xyz,
                       const std::vector<std::vector<int>>& elems, int type) {
  std::ostringstream o;
  o.precision(17);
  o << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" << xyz.size() << "\n";
  for (std::size_t k = 0; k < xyz.size(); ++k)
    o << k + 1 << " " << xyz[k][0] << " " << xyz[k][1] << " " << xyz[k][2] << "\n";
  o << "$EndNodes\n$Elements\n" << elems.size() << "\n";
  for (std::size_t e = 0; e < elems.size(); ++e) {
    o << e + 1 << " " << type << " 2 0 1";
    for (int v : elems[e]) o << " " << v;
    o << "\n";
  }
  o << "$EndElements\n";
  return o.str();
}

// Gmsh's quality plugin on generated meshes of every 2D kind and family:
// minJ/maxJ above 0 in every element (1 on the rectangles of straight
// ducts), every signed area of one sign, centre nodes at the corners' mean.
TEST(GeneratedMeshRuns, GmshFindsEveryElementValid) {
  std::string version;
  if (e2e::run_command({"gmsh", "--version"}, version) == 127)
    GTEST_SKIP() << "gmsh is not installed";
  const std::string head = "*exec\nanal = mesh\ndime = 2d\nfile = run\n*mesh\n";
  const std::string straight =
      "typ = duct\nnex = 10\nney = 10\nx1 = 0.0\ny1 = 0.0\nx4 = 0.0\ny4 = 1.0\ndx = 0.1\n";
  const std::string bump =
      "typ = duct\nnex = 100\nney = 20\nityb = circ\nslpb = 1.0\nx1 = 0.0\ny1 = -0.8\n"
      "x4 = -0.6\ny4 = 1.0\nxin = -0.6\ndx = 0.012\nstre = 1\ndym = 0.01\n";
  struct Case {
    const char* what;
    std::string mesh;
    bool rectangles;
  } cases[] = {
      {"quadrilaterals", straight + "end\n", true},
      {"triangles", straight + "nod = 3\nend\n", false},
      {"centre nodes", straight + "nod = 5\nend\n", true},
      {"a stretched duct over a bump", bump + "end\n", false},
      {"6-node triangles over a bump", bump + "nod = 6\nend\n", false},
      {"7-node triangles", straight + "nod = 7\nend\n", false},
      {"8-node quadrilaterals over a bump", bump + "nod = 8\nend\n", false},
      {"9-node quadrilaterals", straight + "nod = 9\nend\n", true},
      {"10-node triangles over a bump", bump + "nod = 10\nend\n", false},
      {"12-node quadrilaterals over a bump", bump + "nod = 12\nend\n", false},
      {"a ring sector of 12-node quadrilaterals", "nex = 24\nney = 4\nnod = 12\nend\n", false},
      {"a stretched ring", "nex = 48\nney = 12\nrin = 0.5\nrou = 5.0\nstre = 1\nend\n", false},
      {"a ring sector of 6-node triangles", "nex = 12\nney = 4\nnod = 6\nend\n", false},
      {"a ring sector of 8-node quadrilaterals", "nex = 12\nney = 4\nnod = 8\nend\n", false},
      {"an elliptic ring of 9-node quadrilaterals",
       "typ = elli\nnex = 32\nney = 6\nrat = 2.0\nfac = 1.2\nnod = 9\nide = 360\nend\n", false},
      {"a general patch of 10-node triangles under a circle",
       "typ = pat\nnex = 12\nney = 4\nnod = 10\nx1 = -0.6\ny1 = 0.0\nx2 = 0.6\ny2 = 0.0\n"
       "x3 = 1.0\ny3 = 1.5\nx4 = -1.0\ny4 = 1.5\nityb = circ\nslpb = 1.0\nend\n",
       false},
      {"a stretched general patch of 9-node quadrilaterals under a power law",
       "typ = pat\nnex = 12\nney = 6\nnod = 9\nx1 = 0.0\ny1 = 0.0\nx2 = 1.0\ny2 = 0.5\n"
       "x3 = 1.0\ny3 = 1.5\nx4 = 0.0\ny4 = 1.0\nityb = para\nslpb = 2.0\nstre = 1\n"
       "dym = 0.02\nend\n",
       false}};
  for (const auto& c : cases) {
    Sandbox box;
    box.write("run.thr", head + c.mesh + "*endd\n");
    const RunResult r = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
    ASSERT_EQ(r.status, 0) << c.what << tail(r.screen);
    const GeneratedDeck d(box.read("geo.run"));
    for (std::size_t e = 0; e < d.elems.size(); ++e)
      ASSERT_GT(d.area(e, ring_of(d.elems[e].size())), 0) << c.what << " element " << e + 1;
    for (std::size_t e = 0; e < d.elems.size(); ++e) {  // centre nodes at the corners' mean
      const std::size_t n = d.elems[e].size(), corners = n == 5 ? 4 : n == 7 ? 6 : 0;
      for (int x = 0; x < 2 && corners > 0; ++x) {
        double mean = 0;
        for (std::size_t k = 0; k < corners; ++k)
          mean += d.node(d.elems[e][k])[x] / double(corners);
        EXPECT_NEAR(d.node(d.elems[e][n - 1])[x], mean, 1e-12) << c.what << " element " << e + 1;
      }
    }
    std::string out;
    const std::vector<double> quality = gmsh_quality(box, gmsh_mesh(d), out).ratio;
    for (const double q : quality) {
      EXPECT_GT(q, 0) << c.what;
      if (c.rectangles) {
        EXPECT_NEAR(q, 1.0, 1e-9) << c.what;
      }
    }
    EXPECT_EQ(quality.size(), d.elems.size()) << c.what << "\n" << out;
  }
}

// Duct blocks of every 3D kind run: a uniform stream through a block whose
// six faces are far field changes its density by less than 1e-12 in 100
// steps.
TEST(GeneratedMeshRuns, DuctBlocksHoldAUniformStream) {
  for (const char* nod : {"8", "4", "5", "6"}) {
    SCOPED_TRACE(std::string("nod = ") + nod);
    const auto rho = uniform_stream(
        "3d",
        std::string("typ = duct\nnod = ") + nod +
            "\nnex = 4\nney = 2\nelez = 2\nxmin = 0.0\nxmax = 2.0\nymin = 0.0\nymax = 1.0\n"
            "zmin = 0.0\nzmax = 1.0\nipzu = 1\nslzu = 0.2\nxzu = 1.0\nazu = 1.0\n"
            "far = 1, 2, 3, 4, 5, 6\nend\n",
        100);
    ASSERT_GT(rho.size(), 40u);
    for (const auto& [k, v] : rho) EXPECT_NEAR(v, 1.4, 1e-12) << "node " << k;
  }
}

// The 20 x 8 x 8 block of 10 x 1 x 1 under a curved upper z wall in each 3D
// kind, through the test's own Gmsh file: every Jacobian at the Gauss points
// and every minJ/maxJ of Gmsh's quality plugin above 0.
TEST(GeneratedMeshRuns, GmshFindsEveryBlockElementValid) {
  std::string version;
  if (e2e::run_command({"/usr/bin/python3", "-c", "import gmsh"}, version) != 0)
    GTEST_SKIP() << "python3-gmsh is not installed";
  struct Case {
    const char* nod;
    int type;
    std::size_t elements, nodes;
  } cases[] = {
      {"8", 5, 1280, 1701}, {"4", 4, 15360, 2981}, {"5", 7, 7680, 2981}, {"6", 6, 2560, 1701}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("nod = ") + c.nod);
    Sandbox box;
    box.write("run.thr",
              std::string("*exec\nanal = mesh\ndime = 3d\nfile = run\n*mesh\ntyp = duct\nnod = ") +
                  c.nod +
                  "\nnex = 20\nney = 8\nelez = 8\nxmin = 0.0\nxmax = 10.0\nymin = 0.0\n"
                  "ymax = 1.0\nzmin = 0.0\nzmax = 1.0\nipzu = 1\nslzu = 0.5\nxzu = 5.0\n"
                  "azu = 6.0\nend\n*endd\n");
    const RunResult r = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
    ASSERT_EQ(r.status, 0) << tail(r.screen);
    const GeneratedDeck d(box.read("geo.run"));
    ASSERT_EQ(d.elems.size(), c.elements);
    ASSERT_EQ(d.xyz.size(), c.nodes);
    box.write("block.msh", solid_mesh(d.xyz, d.elems, c.type));
    std::string out;
    ASSERT_EQ(
        e2e::run_command({"/usr/bin/python3", e2e::source_dir() + "/tests/e2e/mesh_jacobians.py",
                          box.dir() + "/block.msh"},
                         out),
        0)
        << out;
    std::istringstream in(out);
    std::string key;
    int found = 0;
    while (in >> key) {
      if (key == "jacobians") {
        int type = 0;
        std::size_t count = 0;
        double least = 0;
        in >> type >> count >> least;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(count, c.elements);
        EXPECT_GT(least, 0.0);
        ++found;
      } else if (key == "quality") {
        std::size_t count = 0;
        double least = 0;
        in >> count >> least;
        EXPECT_EQ(count, c.elements);
        EXPECT_GT(least, 0.0);
        ++found;
      }
    }
    EXPECT_EQ(found, 2) << out;
  }
}

// The 2 x 2 x 2 box of hexahedra converted by the mesh utility run into
// tetrahedra, pyramids and prisms: the new deck runs as it stands with its
// wall faces read back as boundary faces, and Gmsh finds every element valid.
TEST(ConvertedMeshRuns, BoxesRunAsTheyStandAndGmshFindsEveryElementValid) {
  struct Case {
    int mode, type;
    std::size_t elements, faces;
  } cases[] = {{4, 4, 96, 48}, {5, 7, 48, 24}, {6, 6, 16, 32}};
  std::string version;
  const bool gmsh = e2e::run_command({"gmsh", "--version"}, version) != 127;
  for (const Case& c : cases) {
    SCOPED_TRACE("conv = " + std::to_string(c.mode));
    Sandbox box;
    std::string deck = meshgen_test::box_deck(2, 2.0, "conv = " + std::to_string(c.mode) + "\n",
                                              "*init\n1 27 1 1.0 0.0 0.0 0.0 1.0\n");
    const std::string flcn = "*flcn\niter = 1\n";
    deck.insert(deck.find(flcn) + flcn.size(), "dt = 0.0001\n");
    box.write("box.thr", deck);
    const std::map<std::string, std::optional<std::string>> env = {
        {"KVEL", e2e::source_dir() + "/data"}};
    const RunResult conv = box.run(e2e::tharsil_bin(), "1\n", env);
    ASSERT_EQ(conv.status, 0) << tail(conv.screen);
    const meshgen_test::NewDeck d(box.read("geo.box"));
    ASSERT_EQ(d.elems.size(), c.elements);
    const RunResult run = box.run(e2e::tharsil_bin(), "geo.box\n", env);
    ASSERT_EQ(run.status, 0) << tail(run.screen);
    EXPECT_NE(run.screen.find("Total number of boundary elements = " +
                              std::string(8 - std::to_string(c.faces).size(), ' ') +
                              std::to_string(c.faces)),
              std::string::npos)
        << tail(run.screen);
    if (!gmsh) continue;
    std::string out;
    const GmshQuality q = gmsh_quality(box, solid_mesh(d.xyz, d.elems, c.type), out);
    EXPECT_EQ(q.ratio.size(), c.elements) << out;
    for (const double r : q.ratio) EXPECT_GT(r, 0);
    EXPECT_GT(q.min_j, 0) << out;
    EXPECT_EQ(out.find("inverted"), std::string::npos) << out;
  }
  if (!gmsh) GTEST_SKIP() << "gmsh is not installed: the element check was left out";
}

// Decks the mesh section refuses: status 1, a message naming the cause and
// the card, no new deck (an older one kept), no scratch file left.
TEST(GeneratedMeshRuns, BadMeshSectionsStopNamingTheirCard) {
  const std::string head = "*exec\nanal = mesh\ndime = 2d\nfile = run\n*mesh\n";
  const std::string duct =
      "typ = duct\nnex = 4\nney = 4\nx1 = 0.0\ny1 = 0.0\nx4 = 0.0\ny4 = 1.0\ndx = 0.25\n";
  std::string table = "upper\n";
  for (int k = 0; k < 129; ++k) table += std::to_string(k) + ".0 0.5\n";
  table += "upper\n";
  struct Case {
    const char* what;
    std::string deck;
    std::vector<std::string> message;
  } cases[] = {
      {"no elements", head + duct + "nex = 0\nend\n*endd\n", {"0 elements in x (nex)", "nex = 0"}},
      {"an element kind without generator",
       head + duct + "nod = 11\nend\n*endd\n",
       {"nod = 11: a duct patch is made of 3- to 10-node or 12-node elements",
        "in the line: nod = 11"}},
      {"an integer for a real",
       head + duct + "xmin = 1\nend\n*endd\n",
       {"gives no real value", "xmin = 1"}},
      {"an unknown stretching", head + duct + "stre = 2\nend\n*endd\n", {"stre = 2 is not 0 or 1"}},
      {"an unknown wall curve",
       head + duct + "ityb = 7\nend\n*endd\n",
       {"ityb = 7 is no wall curve"}},
      {"a 129-point wing table",
       head + duct + table + "end\n*endd\n",
       {"a wing table holds at most 128 points", "128.0 0.5"}},
      {"a first step above span / ney",
       head + duct + "stre = 1\ndym = 0.3\nend\n*endd\n",
       {"first stretched step (card dym) 0.3", "larger than the span / elements"}},
      {"a deck without a run name",
       "*exec\nanal = mesh\ndime = 2d\n*mesh\n" + duct + "end\n*endd\n",
       {"names no run: add the line file = name"}},
      {"a deck ending in a group", head + duct, {"ends without an end header"}},
      {"a clockwise duct",
       head +
           "typ = duct\nnex = 4\nney = 4\nx1 = 0.0\ny1 = 0.0\nx4 = 0.0\ny4 = -1.0\ndx = 0.25\nend\n*endd\n",
       {"element 1 of patch 1 (pat = 0) has signed area -0.0625", "counterclockwise"}},
      {"a circle that does not reach the patch",
       head + duct + "ityb = circ\nslpb = 0.2\nxin = 0.0\nend\n*endd\n",
       {"the lower wall (a circle of radius 0.2 about x = 0) does not reach x = 0.25"}},
      {"a ring that is neither closed nor a sector",
       head + "nex = 8\nney = 2\nhal = 2\nend\n*endd\n",
       {"hal = 2 is not 0 (a closed ring) or 1 (a sector)", "in the line: hal = 2"}},
      {"a ring of a duct kind",
       head + "nex = 8\nney = 2\nnod = 10\nend\n*endd\n",
       {"nod = 10: a circular patch is made of 3- to 9-node or 12-node elements"}},
      {"an outer radius inside the inner one",
       head + "nex = 8\nney = 2\nrin = 2.0\nrou = 1.5\nend\n*endd\n",
       {"rou = 1.5 is not above the inner radius rin = 2", "in the line: rou = 1.5"}},
      {"a round elliptic body",
       head + "typ = elli\nnex = 8\nney = 2\nrat = 1.0\nfac = 1.2\nend\n*endd\n",
       {"rat = 1: the body's axis ratio (x to y) must exceed 1", "in the line: rat = 1.0"}},
      {"elliptic rows without a growth factor",
       head + "typ = elli\nnex = 8\nney = 2\nrat = 2.0\nend\n*endd\n",
       {"fac = 0: the growth factor of the rows must be above 0", "in the line: end"}},
      {"elliptic rows shrinking outward",
       head + "typ = elli\nnex = 8\nney = 2\nrat = 2.0\nfac = 0.8\nend\n*endd\n",
       {"element 1 of patch 1 (pat = 0) has signed area -", "rows growing outward (fac > 1)"}},
      {"a wall circle smaller than half its chord",
       head +
           "typ = pat\nnex = 4\nney = 2\nx1 = -0.6\ny1 = 0.0\nx2 = 0.6\ny2 = 0.0\nx3 = 0.6\ny3 = 1.0\nx4 = -0.6\ny4 = 1.0\nityb = circ\nslpb = 0.5\nend\n*endd\n",
       {"bottom wall from (-0.6, 0) to (0.6, 0)",
        "Can not find the center from the given points and radius", "Determine DTER = -",
        "Please check your input radius (slpb = 0.5: at least half the chord)"}},
      {"an unknown wall curve of a general patch",
       head +
           "typ = pat\nnex = 4\nney = 2\nx1 = -0.6\ny1 = 0.0\nx2 = 0.6\ny2 = 0.0\nx3 = 0.6\ny3 = 1.0\nx4 = -0.6\ny4 = 1.0\nityu = 11\nend\n*endd\n",
       {"ityu = 11 is no wall curve of a general patch", "in the line: ityu = 11"}},
      {"a power law with no real value",
       head +
           "typ = pat\nnex = 4\nney = 2\nx1 = -1.0\ny1 = 0.0\nx2 = 1.0\ny2 = 1.0\nx3 = 1.0\ny3 = 2.0\nx4 = -1.0\ny4 = 2.0\nityb = para\nslpb = 0.5\nend\n*endd\n",
       {"the bottom wall (curve kind 2, slpb = 0.5) has no real height"}},
      {"a wing section of no kind",
       head +
           "typ = pat\nnex = 4\nney = 2\nx1 = -0.6\ny1 = 0.0\nx2 = 0.6\ny2 = 0.0\nx3 = 0.6\ny3 = 1.0\nx4 = -0.6\ny4 = 1.0\nwin = 1\nnwi = 4\nend\n*endd\n",
       {"nwi = 4 is no wing section", "in the line: nwi = 4"}},
      {"a wing table not ascending",
       head +
           "typ = pat\nnex = 4\nney = 2\nx1 = -0.6\ny1 = 0.0\nx2 = 0.6\ny2 = 0.0\nx3 = 0.6\ny3 = 1.0\nx4 = -0.6\ny4 = 1.0\nwin = 1\nnwi = 7\nupper\n0.0 0.0\n0.6 0.1\n0.5 0.1\n1.0 0.0\nupper\nlower\n0.0 0.0\n1.0 0.0\nlower\nend\n*endd\n",
       {"the upper wing table's x values do not ascend (point 3: 0.5 after 0.6)",
        "in the line: upper"}},
      {"a wing table short of the chord",
       head +
           "typ = pat\nnex = 4\nney = 2\nx1 = -0.6\ny1 = 0.0\nx2 = 0.6\ny2 = 0.0\nx3 = 0.6\ny3 = 1.0\nx4 = -0.6\ny4 = 1.0\nwin = 1\nnwi = 7\nupper\n0.1 0.0\n1.0 0.0\nupper\nlower\n0.0 0.0\n1.0 0.0\nlower\nend\n*endd\n",
       {"the upper wing table (x from 0.1 to 1) does not reach the chord fraction 0",
        "in the line: upper"}},
      {"a block of an element kind without generator",
       "*exec\nanal = mesh\ndime = 3d\nfile = run\n*mesh\ntyp = duct\nnex = 2\nney = 2\nelez = 2\nxmin = 0.0\nxmax = 1.0\nymin = 0.0\nymax = 1.0\nzmin = 0.0\nzmax = 1.0\nnod = 7\nend\n*endd\n",
       {"nod = 7: a 3D duct block is made of bricks (8), tetrahedra (4), pyramids (5) or prisms (6)",
        "in the line: nod = 7"}},
      {"a block wall of an unknown kind",
       "*exec\nanal = mesh\ndime = 3d\nfile = run\n*mesh\ntyp = duct\nnex = 2\nney = 2\nelez = 2\nxmin = 0.0\nxmax = 1.0\nymin = 0.0\nymax = 1.0\nzmin = 0.0\nzmax = 1.0\nipzb = 4\nend\n*endd\n",
       {"ipzb = 4 is no wall kind of a block", "in the line: ipzb = 4"}},
      {"a block without elements in z",
       "*exec\nanal = mesh\ndime = 3d\nfile = run\n*mesh\ntyp = duct\nnex = 2\nney = 2\nelez = 2\nxmin = 0.0\nxmax = 1.0\nymin = 0.0\nymax = 1.0\nzmin = 0.0\nzmax = 1.0\nelez = 0\nend\n*endd\n",
       {"0 elements in z (elez)", "in the line: elez = 0"}},
      {"an elliptic block wall too short for the block",
       "*exec\nanal = mesh\ndime = 3d\nfile = run\n*mesh\ntyp = duct\nnex = 2\nney = 2\nelez = 2\nxmin = 0.0\nxmax = 1.0\nymin = 0.0\nymax = 1.0\nzmin = 0.0\nzmax = 1.0\nipzu = 1\nslzu = 0.5\nxzu = 0.0\nazu = 0.5\nend\n*endd\n",
       {"the upper z wall (wall kind 1) has no real value at x = 1"}},
      {"an edge card without a name",
       "*exec\nanal = mesh\ndime = 3d\nfile = run\n*mesh\ntyp = duct\nnex = 2\nney = 2\nelez = 2\nxmin = 0.0\nxmax = 1.0\nymin = 0.0\nymax = 1.0\nzmin = 0.0\nzmax = 1.0\nebou = 2\nend\n*endd\n",
       {"names its variable", "in the line: ebou = 2"}},
      {"a block upside down",
       "*exec\nanal = mesh\ndime = 3d\nfile = run\n*mesh\ntyp = duct\nnex = 2\nney = 2\nelez = 2\nxmin = 0.0\nxmax = 1.0\nymin = 0.0\nymax = 1.0\nzmin = 0.0\nzmax = 1.0\nzmax = -1.0\nend\n*endd\n",
       {"has volume -", "upper walls above its lower walls"}},
      {"a boundary card without a name",
       head + duct + "boun = 1\nend\n*endd\n",
       {"names its variable", "boun = 1"}},
  };
  for (const auto& c : cases) {
    Sandbox box;
    box.write("geo.run", "an older deck\n");
    box.write("run.thr", c.deck);
    const RunResult r = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
    EXPECT_EQ(r.status, 1) << c.what << "\n" << tail(r.screen);
    for (const auto& m : c.message)
      EXPECT_NE(r.screen.find(m), std::string::npos) << c.what << ": " << m << "\n"
                                                     << tail(r.screen);
    EXPECT_EQ(box.read("geo.run"), "an older deck\n") << c.what;
    for (const char* f : {"lint.tmp", "bcds.tmp", "run.tmp", "geo.run.tmp"})
      EXPECT_FALSE(box.exists(f)) << c.what << ": " << f;
  }
}

}  // namespace
