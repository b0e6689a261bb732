// The converter's exports read by the tools a user would open them with:
// meshio reads the NASTRAN file, gmsh opens the Gmsh mesh and its boundary
// files, VTK's EnSight reader opens the geometry and the node variables of a
// run; the views of a run load in gmsh with the run's last snapshot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/converter/export_decks.hpp"
#include "tests/e2e/example_runs.hpp"
#include "tests/e2e/result_files.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/post/gmsh_reader.hpp"

namespace {

using e2e::Sandbox;

std::string talvek_bin() {
  const char* p = std::getenv("TALVEK_BIN");
  return p ? p : TALVEK_BIN_DEFAULT;
}

// The checker's lines, split into words, or a skip when the tools are missing.
std::vector<std::vector<std::string>> check(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   e2e::source_dir() + "/tests/e2e/converter_check.py"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  const int status = e2e::run_command(argv, out);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    std::vector<std::string> words;
    for (std::string s; w >> s;) words.push_back(s);
    if (!words.empty()) lines.push_back(words);
  }
  return lines;
}

bool tools() {
  std::string out;
  return e2e::run_command({"/usr/bin/python3", "-c", "import gmsh, meshio, vtk"}, out) == 0;
}
#define SKIP_WITHOUT_TOOLS() \
  if (!tools())              \
  GTEST_SKIP() << "/usr/bin/python3 lacks python3-gmsh, python3-meshio or python3-vtk9"

void convert(const Sandbox& box, const std::string& keys, const std::string& keyboard = "1\n") {
  box.write("cmd.msh", "*title\nmixed mesh\n*exect\n" + keys + "*end\n");
  const auto r = box.run(talvek_bin(), keyboard);
  ASSERT_EQ(r.status, 0) << r.screen;
}

// The numbers of a line of the converter's include files ("1,,, 4, 0").
std::vector<double> numbers(const std::string& line) {
  std::vector<double> v;
  std::string item;
  std::istringstream in(line);
  while (std::getline(in, item, ','))
    if (item.find_first_not_of(' ') != std::string::npos) v.push_back(std::stod(item));
  return v;
}

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

double tet_volume(const std::array<double, 3>& a, const std::array<double, 3>& b,
                  const std::array<double, 3>& c, const std::array<double, 3>& d) {
  return export_test::triple(export_test::sub(b, a), export_test::sub(c, a),
                             export_test::sub(d, a)) /
         6;
}

// Unit cubes meshed by gmsh in tetrahedra and in 4 x 4 x 4 hexahedra, each
// side a physical surface, written by meshio in the three field forms: the
// decks agree, count what meshio wrote, fill the cube with positive
// volumes, name each surface element once per kind with its own nodes, and
// tharsil reads them.
TEST(ConverterExports, GmshCubesWrittenByMeshioInEveryFieldForm) {
  SKIP_WITHOUT_TOOLS();
  for (const char* kind : {"tet", "hex"}) {
    std::string first_elem, first_face;
    std::vector<std::vector<double>> first_nodes;
    for (const char* form : {"free", "fixed-small", "fixed-large"}) {
      SCOPED_TRACE(std::string(kind) + " " + form);
      Sandbox box;
      int points = 0;
      std::multiset<std::pair<std::vector<int>, int>> want;  // surface nodes, kind
      const std::map<int, std::vector<int>> kinds = {
          {10, {0}}, {11, {1}}, {12, {2}}, {13, {7}}, {14, {1, 2}}};
      for (const auto& l : check({"cube", kind, form, box.dir() + "/cube.nas"})) {
        if (l[0] == "points") points = std::stoi(l[1]);
        if (l[0] != "surface") continue;
        std::vector<int> nodes;
        for (std::size_t k = 2; k < l.size(); ++k) nodes.push_back(std::stoi(l[k]));
        std::sort(nodes.begin(), nodes.end());
        for (int k : kinds.at(std::stoi(l[1]))) want.insert({nodes, k});
      }
      convert(box,
              "input = cube.nas\noutpu = cube.thr\nresu = cfdinp\nsolv = mesh\ndime = 3d\n"
              "*farfield\n10\n*wall\n11 14\n*drag\n12 14\n*slip\n13\n");
      std::map<int, std::array<double, 3>> xyz;
      std::vector<std::vector<double>> nodes;
      for (const auto& l : text_lines(box.read("nas.node"))) {
        nodes.push_back(numbers(l));
        xyz[static_cast<int>(nodes.back()[0])] = {nodes.back()[1], nodes.back()[2],
                                                  nodes.back()[3]};
      }
      EXPECT_EQ(static_cast<int>(nodes.size()), points);
      const auto elem = text_lines(box.read("nas.elem"));
      std::vector<std::vector<int>> elements;
      for (std::size_t k = 1; k < elem.size(); k += 2) {
        std::vector<int> e;
        for (double v : numbers(elem[k])) e.push_back(static_cast<int>(v));
        elements.push_back(e);
      }
      double volume = 0;
      for (const auto& e : elements) {
        // A hexahedron as six tetrahedra round its diagonal 1-7.
        static const int six[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                      {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
        double v = 0;
        if (e.size() == 4) v = tet_volume(xyz[e[0]], xyz[e[1]], xyz[e[2]], xyz[e[3]]);
        if (e.size() == 8)
          for (const auto& t : six)
            v += tet_volume(xyz[e[t[0]]], xyz[e[t[1]]], xyz[e[t[2]]], xyz[e[t[3]]]);
        EXPECT_GT(v, 0);
        volume += v;
      }
      EXPECT_NEAR(volume, 1.0, std::string(form) == "fixed-small" ? 1e-4 : 1e-9);
      std::multiset<std::pair<std::vector<int>, int>> named;
      for (const auto& l : text_lines(box.read("nas.face"))) {
        const auto f = numbers(l);
        const auto& e = elements.at(static_cast<std::size_t>(f[0]) - 1);
        const auto* t = tharsil::topo::side_table(3, static_cast<int>(e.size()));
        std::vector<int> side;
        for (int local : t->side(static_cast<int>(f[1])))
          side.push_back(e[static_cast<std::size_t>(local - 1)]);
        std::sort(side.begin(), side.end());
        named.insert({side, static_cast<int>(f[2])});
      }
      EXPECT_EQ(named, want);
      // The forms agree: the same elements and faces, coordinates to each form's digits.
      if (first_nodes.empty()) {
        first_nodes = nodes;
        first_elem = box.read("nas.elem");
        first_face = box.read("nas.face");
      } else {
        EXPECT_TRUE(box.read("nas.elem") == first_elem);
        EXPECT_TRUE(box.read("nas.face") == first_face);
        ASSERT_EQ(nodes.size(), first_nodes.size());
        for (std::size_t k = 0; k < nodes.size(); ++k)
          for (int c = 0; c < 4; ++c) EXPECT_NEAR(nodes[k][c], first_nodes[k][c], 1e-5);
      }
      const auto run =
          box.run(e2e::tharsil_bin(), "cube.thr\n", {{"KVEL", e2e::source_dir() + "/data"}});
      EXPECT_EQ(run.status, 0) << run.screen;
      EXPECT_EQ(run.screen.find("*****"), std::string::npos) << run.screen;
      EXPECT_EQ(run.screen.find("arning"), std::string::npos) << run.screen;
    }
  }
}

// The example's runs, as its README gives them: NASTRAN to a deck, the deck
// back to NASTRAN, which reads in again as the same deck.
TEST(ConverterExports, TheExampleConvertsBothWays) {
  const std::string dir = e2e::source_dir() + "/examples/converter/";
  Sandbox box;
  for (const char* f : {"block.nas", "to_deck.msh", "to_nastran.msh", "to_gmsh.msh"})
    box.write(f, e2e::read_text(dir + f));
  for (const char* cmd : {"to_deck.msh", "to_nastran.msh", "to_gmsh.msh"}) {
    const auto r = box.run(talvek_bin(), std::string(cmd) + "\n");
    ASSERT_EQ(r.status, 0) << cmd << r.screen;
  }
  const std::string node = box.read("nas.node"), elem = box.read("nas.elem"),
                    face = box.read("nas.face");
  EXPECT_EQ(std::count(face.begin(), face.end(), '\n'), 16);
  std::string again = e2e::read_text(dir + "to_deck.msh");
  again.replace(again.find("block.nas"), 9, "back.nas");
  box.write("to_deck.msh", again);
  const auto r = box.run(talvek_bin(), "to_deck.msh\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(box.read("nas.node"), node);
  EXPECT_EQ(box.read("nas.elem"), elem);
  EXPECT_EQ(box.read("nas.face"), face);
  EXPECT_TRUE(box.exists("block_mesh.msh"));
}

TEST(ConverterExports, MeshioGmshAndVtkReadTheMixedMesh) {
  SKIP_WITHOUT_TOOLS();
  const export_test::Deck d = export_test::mixed_3d();
  Sandbox box;
  box.write("deck.thr", d.text());

  // NASTRAN: counts, kinds and coordinates as meshio reads them.
  convert(box, "input = deck.thr\noutpu = mesh.nas\nresu = nastin\ndime = 3d\n");
  std::map<std::string, int> cells;
  std::vector<std::array<double, 3>> points;
  for (const auto& l : check({"nastran", box.dir() + "/mesh.nas"})) {
    if (l[0] == "cells") cells[l[1]] += std::stoi(l[2]);
    if (l[0] == "point") points.push_back({std::stod(l[1]), std::stod(l[2]), std::stod(l[3])});
  }
  const std::map<std::string, int> want = {{"hexahedron", 1}, {"pyramid", 5}, {"tetra", 2},
                                           {"wedge", 2},      {"quad", 4},    {"triangle", 2}};
  EXPECT_EQ(cells, want);
  ASSERT_EQ(points.size(), d.nodes.size());
  for (std::size_t k = 0; k < points.size(); ++k)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(points[k][c], d.nodes[k][c + 1], 1e-9 * std::abs(d.nodes[k][c + 1]))
          << "node " << d.nodes[k][0];

  // meshio's own NASTRAN file to EnSight geometry keeps its pyramids.
  check({"meshio_nastran", box.dir() + "/mesh.nas", box.dir() + "/meshio.nas"});
  convert(box, "input = meshio.nas\nresu = post\ndime = 3d\n");
  EXPECT_NE(box.read("en6.geo").find("\npyramid5\n       5\n"), std::string::npos)
      << box.read("en6.geo");

  // Gmsh: the mesh and the three boundary files open; the volume is the deck's.
  convert(
      box,
      "input = deck.thr\noutpu = out.msh\nresu = gmsh_pre\ndime = 3d\nmesh_plot = vol_bcd\nmesh_far = yes\nmesh_wall = yes\n");
  std::map<std::string, int> opened;
  double volume = 0;
  for (const auto& l : check({"gmsh", box.dir() + "/out.msh", "gmsh_farfield.geo", "gmsh_wall.geo",
                              "gmsh_axis.geo"})) {
    if (l[0] == "opened") opened[l[1]] = std::stoi(l[2]);
    if (l[0] == "volume") volume = std::stod(l[1]);
  }
  const std::map<std::string, int> elements = {
      {"out.msh", 16}, {"gmsh_farfield.geo", 3}, {"gmsh_wall.geo", 3}, {"gmsh_axis.geo", 0}};
  EXPECT_EQ(opened, elements);
  EXPECT_NEAR(volume, d.volume, 1e-9 * d.volume);

  // Views of every 3D kind load in gmsh: a record per element and face.
  std::string plres =
      "NODE RESULTS FILE\n1ST RESULT\n       I       density    x-velocity    y-velocity    z-velocity"
      "      pressure   Mach number   temperature\n" +
      std::to_string(d.nodes.size()) + " 7\n";
  for (const auto& n : d.nodes) {
    const int id = static_cast<int>(n[0]);
    plres += std::to_string(id);
    for (int c = 1; c <= 7; ++c)
      plres += " " + std::to_string(id + c / 10.0) + (c == 5 ? "\n" : "");
    plres += "\n";
  }
  box.write("pl.res", plres);
  convert(box,
          "input = deck.thr\noutpu = out.msh\nresu = gmsh_post\ncfd_result = pl.res\ndime = 3d\n"
          "mesh_plot = vol_bcd\nmesh_far = yes\nmesh_wall = yes\n");
  if (!post_test::gmsh_program().empty()) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(box.dir().c_str()), 0);
    post_test::GmshView mach, vel;
    const auto loaded = post_test::load_view("mach.pos", 1, mach),
               loaded_vel = post_test::load_view("vel.pos", 3, vel);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded_vel);
    EXPECT_EQ(mach.elements.size(), d.elements.size() + d.faces.size());
    EXPECT_EQ(vel.elements.size(), d.elements.size() + d.faces.size());
    for (const auto& e : mach.elements)
      for (double v : e.values) EXPECT_NEAR(v - std::floor(v), 0.6, 1e-5);  // Mach is column 6
  }

  // EnSight: VTK opens the geometry through the case file the test writes.
  convert(box, "input = deck.thr\noutpu = mesh.geo\nresu = ensi\ndime = 3d\n");
  box.write("mesh.case", "FORMAT\ntype: ensight\nGEOMETRY\nmodel: mesh.geo\n");
  std::vector<std::vector<std::string>> parts;
  for (const auto& l : check({"ensight", box.dir() + "/mesh.case"}))
    if (l[0] == "part") parts.push_back(l);
  // Materials 1 and 2 without a component table, then the far-field and
  // wall faces of face sets without a set number in one part.
  ASSERT_EQ(parts.size(), 3u);
  const int cells_of[] = {3, 7, 6};
  for (std::size_t k = 0; k < parts.size(); ++k)
    EXPECT_EQ(std::stoi(parts[k][3]), cells_of[k]) << parts[k][4];
  EXPECT_EQ(parts[0][4], "Unstructed_elements");
  EXPECT_EQ(parts[2][4], "solid_elements");
}

// The wedge example, 20 steps: its node results as EnSight variables and as
// Gmsh views on its mesh, each equal to the last snapshot of pl.res.
TEST(ConverterExports, TheWedgeRunAsEnsightVariablesAndGmshViews) {
  SKIP_WITHOUT_TOOLS();
  SKIP_WITHOUT_GMSH();
  const std::string deck =
      std::regex_replace(e2e::read_text(e2e::source_dir() + "/examples/pgas/wedge/wedge.thr"),
                         std::regex(R"((^|\n)(iter|npri) = [0-9]+)"), "$1$2 = 20");
  Sandbox box;
  box.write("wedge.thr", deck);
  const auto r = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", e2e::source_dir() + "/data"}});
  ASSERT_EQ(r.status, 0) << r.screen;
  const auto snaps = e2e::read_snapshots(box.read("pl.res"));
  ASSERT_FALSE(snaps.empty());
  const e2e::Snapshot& last = snaps.back();
  const auto mach = last.by_node(last.column("mach number")),
             density = last.by_node(last.column("density"));
  const auto nodes = e2e::read_deck_nodes(deck);
  // Node number by its coordinates as a file gives them: the deck node
  // within the half unit of the fifth significant digit (E12.5), or 0.
  auto node_at = [&nodes](double x, double y) {
    const auto near = [](double a, double b) {
      return std::abs(a - b) <= 5e-5 * std::abs(b) + 1e-7;
    };
    for (const auto& [n, xyz] : nodes)
      if (near(x, xyz[0]) && near(y, xyz[1])) return n;
    return 0;
  };

  convert(box, "input = wedge.thr\noutpu = wedge.geo\nresu = ensi\ndime = 2d\n");
  convert(box, "input = pl.res\nresu = nastre\ndime = 2d\n", "1\n2\n2\n1\n1\n1\n");
  box.write("wedge.case",
            "FORMAT\ntype: ensight\nGEOMETRY\nmodel: wedge.geo\nVARIABLE\n"
            "scalar per node: mach ensight.mach\nscalar per node: density ensight.dnst\n"
            "vector per node: velocity ensight.vel\n");
  int checked = 0, parts = 0;
  for (const auto& l : check({"ensight", box.dir() + "/wedge.case"})) {
    if (l[0] == "part") {
      ++parts;
      if (parts == 1) {
        EXPECT_EQ(std::stoi(l[2]), static_cast<int>(nodes.size()));
        EXPECT_EQ(std::stoi(l[3]), 2400);
      }
      continue;
    }
    if (l[0] != "value" || l[1] == "velocity") continue;
    const int n = node_at(std::stod(l[2]), std::stod(l[3]));
    ASSERT_NE(n, 0) << l[2] << " " << l[3];
    const double want = (l[1] == "mach" ? mach : density).at(n), got = std::stod(l[5]);
    // five digits in the variable files
    EXPECT_NEAR(got, want, 5e-5 * std::abs(want)) << l[1] << " at node " << n;
    ++checked;
  }
  EXPECT_EQ(checked, 2 * static_cast<int>(nodes.size()));
  EXPECT_EQ(parts,
            2);  // the quadrilaterals; the far field and the wall (face sets without a set number)

  // Gmsh views of the last snapshot: one record per element and plotted face.
  convert(
      box,
      "input = wedge.thr\noutpu = wedge.msh\nresu = gmsh_post\ncfd_result = pl.res\ndime = 2d\nsolv = comp\n"
      "mesh_plot = vol_bcd\nmesh_far = yes\nmesh_wall = yes\n");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(box.dir().c_str()), 0);
  post_test::GmshView view;
  const auto loaded = post_test::load_view("mach.pos", 1, view);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_TRUE(loaded);
  // 2400 quadrilaterals; far-field sides 40 + 60 + 40, wall sides 60 twice (kinds 1 and 10: kind 1
  // only).
  EXPECT_EQ(view.elements.size(), 2400u + 140u + 60u);
  for (const auto& e : view.elements)
    for (std::size_t k = 0; k < e.xyz.size(); ++k) {
      const int n = node_at(e.xyz[k][0], e.xyz[k][1]);
      ASSERT_NE(n, 0);
      EXPECT_NEAR(e.values[k], mach.at(n), 1e-5 * std::abs(mach.at(n)));
    }
}

}  // namespace
