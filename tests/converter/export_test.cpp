// Deck exports: NASTRAN and HyperMesh files read back by the imports give
// the same mesh; the EnSight geometry and the Gmsh mesh hold every element
// and face once; the deck reader's header orders and the input it refuses.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "converter/deck_reader.hpp"
#include "converter/run.hpp"
#include "runtime/units.hpp"
#include "tests/converter/export_decks.hpp"
#include "tests/converter/talvek_fixture.hpp"

namespace {

using talvek_test::Talvek;

class Export : public Talvek {
 protected:
  // One conversion of `input` by `resu`, the command file holding `more`.
  talvek_test::Outcome convert(const std::string& input, const std::string& output,
                               const std::string& resu, const std::string& dime,
                               const std::string& more = "", const std::string& keyboard = "1\n") {
    write_file("cmd.msh", "*title\nmixed mesh\n*exect\ninput = " + input + "\noutpu = " + output +
                              "\nresu = " + resu + "\ndime = " + dime + "\n" + more + "*end\n");
    return run(keyboard);
  }

  // The mesh of a deck as the exports read it.
  talvek::DeckMesh mesh_of(const std::string& deck, int32_t idim) {
    talvek::reset_run();
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    talvek::R.idim = idim;
    talvek::R.input_file = deck;
    talvek::R.INPU = 60;
    rt::units::open(60, deck, rt::units::Form::Formatted, rt::units::Status::Old);
    talvek::DeckMesh m;
    try {
      m = talvek::read_deck({});
      talvek::export_dimension(m);
    } catch (const rt::Stop&) {
      ADD_FAILURE() << rt::units::memory_text(6);
    }
    rt::units::close(60);
    return m;
  }

  using FaceKey = std::tuple<int32_t, int32_t, int32_t>;  // element position, side, kind
  static std::set<FaceKey> faces(const talvek::DeckMesh& m) {
    std::set<FaceKey> s;
    for (const auto& f : m.faces)
      for (int32_t e = f.first; e <= f.last; e += f.step)
        s.insert({static_cast<int32_t>(m.element(e) - m.elements.data()), f.side, f.kind});
    return s;
  }

  // Imports `file` and compares the deck it gives with deck.thr.
  void read_back(const std::string& file, const std::string& resu, const std::string& surfaces,
                 bool materials) {
    const auto out = convert(file, "back.thr", resu, "3d", surfaces);
    ASSERT_EQ(out.status, 0) << out.screen;
    const auto a = mesh_of("deck.thr", 3), b = mesh_of("back.thr", 3);
    same_nodes(a, b);
    same_elements(a, b, materials);
    EXPECT_EQ(faces(a), faces(b));
  }

  static void same_nodes(const talvek::DeckMesh& a, const talvek::DeckMesh& b) {
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (const auto& n : a.nodes) {
      const int64_t k = b.node_position(n.id);
      ASSERT_GE(k, 0) << "node " << n.id;
      const auto& m = b.nodes[static_cast<std::size_t>(k)];
      for (auto [u, v] : {std::pair{n.x, m.x}, {n.y, m.y}, {n.z, m.z}})
        EXPECT_LE(std::abs(u - v), 1e-9 * std::max(1.0, std::abs(u))) << "node " << n.id;
    }
  }

  static void same_elements(const talvek::DeckMesh& a, const talvek::DeckMesh& b, bool materials) {
    ASSERT_EQ(a.elements.size(), b.elements.size());
    for (std::size_t k = 0; k < a.elements.size(); ++k) {
      const auto na = a.nodes_of(a.elements[k]), nb = b.nodes_of(b.elements[k]);
      EXPECT_EQ(std::vector<int32_t>(na.begin(), na.end()),
                std::vector<int32_t>(nb.begin(), nb.end()))
          << k;
      if (materials) {
        EXPECT_EQ(a.elements[k].material, b.elements[k].material) << k;
      }
    }
  }
};

TEST_F(Export, NastranReadBackGivesTheSameMesh) {
  const export_test::Deck d = export_test::mixed_3d();
  write_file("deck.thr", d.text());
  auto out = convert("deck.thr", "mesh.nas", "nastin", "3d");
  ASSERT_EQ(out.status, 0) << out.screen;
  const std::string nas = read_file("mesh.nas");
  // Ten significant digits in large field; nodes 7 and 8 of a CHEXA on its continuation.
  EXPECT_TRUE(has(nas,
                  "GRID*                 20                 1.234717890E+04-1.234567890E+00*G20\n"
                  "*G20     2.000050000E+04\n"))
      << nas;
  EXPECT_TRUE(has(
      nas,
      "CHEXA          1       1      10      20      60      50      90     100+X\n+X           140     130\n"));
  EXPECT_TRUE(has(nas, "CTRIA3        12       3      40      80     160\n"));  // far field: 2 + 1
  EXPECT_TRUE(
      has(nas, "CQUAD4        14       4      10      20     100      90\n"));  // walls: 2 + 2
  EXPECT_TRUE(nas.ends_with("ENDDATA\n"));
  // The counts and the walk reported; the 3D boundary cards echoed.
  for (const char* said :
       {"elem, idim=", "Total number of hexa-elements,  =", "Total number of face sets, iface=",
        " Total number of solid elements =        10\n",
        " Solid elements being processed =        10\n",
        "CQUAD4        14       4      10      20     100      90\n"})
    EXPECT_TRUE(has(out.screen, said)) << said << "\n" << out.screen;
  read_back("mesh.nas", "cfdinp", "*farfi\n3\n*wall\n4\n", true);
}

TEST_F(Export, NastranPlanarCardsAndSides) {
  write_file("deck.thr", export_test::planar().text());
  const auto out = convert("deck.thr", "mesh.nas", "nastin", "2d");
  ASSERT_EQ(out.status, 0) << out.screen;
  const std::string nas = read_file("mesh.nas");
  // The quadratic quadrilateral with its corners first.
  EXPECT_TRUE(has(nas,
                  "CQUAD8         4       2       3       4       8       7       9      10+X\n"
                  "+X            11      12\n"))
      << nas;
  EXPECT_TRUE(has(nas, "CTRIA3         2       1       2       3       7\n"));
  EXPECT_TRUE(has(nas, "PLOTEL         5       5       1\n"));  // far-field side of the quad
  EXPECT_TRUE(
      has(nas, "PLOTEL         8       3       4       9\n"));  // the side of the 8-node quad
}

TEST_F(Export, HyperMeshReadBackGivesTheSameMeshAndNamedComponentsTheFaces) {
  const export_test::Deck d = export_test::mixed_3d();
  write_file("deck.thr", d.text());
  auto out = convert("deck.thr", "mesh.hm", "hype", "3d");
  ASSERT_EQ(out.status, 0) << out.screen;
  const std::string hm = read_file("mesh.hm");
  EXPECT_TRUE(has(hm, "*node(       20,12347.1789,-1.23456789,20000.5,0,0,0,0,0)\n")) << hm;
  // Components 1 to 3 for the runs of materials 1, 2, 1; the boundary ones after them.
  EXPECT_TRUE(has(hm, "*component(    3,\"fluid     3\",    1, 3)\n*penta6(       9,"));
  EXPECT_TRUE(
      has(hm, "*component(    4,\"farfield  \",    1, 1)\n*quad4(       11,    1,       50,"));
  EXPECT_TRUE(has(hm, "*component(    5,\"wall      \",    2, 2)\n"));
  EXPECT_TRUE(hm.ends_with("END COMPONENTS\n\nENDDATA\n"));
  // The import numbers its components as materials.
  read_back("mesh.hm", "hmas", "*farfi\n4\n*wall\n5\n", false);
}

// HyperMesh records kind by kind: the field widths, the long records broken
// over lines, the component records and their colours, the counts reported.
TEST_F(Export, HyperMeshRecordsAndComponentsOfEveryKind) {
  // Integers right-aligned in w columns, and runs of them joined by commas.
  const auto field = [](int v, int w) {
    char b[24];
    std::snprintf(b, sizeof b, "%*d", w, v);
    return std::string(b);
  };
  const auto ints = [&](int from, int to, int w) {
    std::string s;
    for (int k = from; k <= to; ++k) s += (k > from ? "," : "") + field(k, w);
    return s;
  };
  const auto nodes = [](int n, bool plane) {
    std::string t = "*node coordinates\n";
    for (int k = 1; k <= n; ++k)
      t += std::to_string(k) + ", " + std::to_string(k) + ".0, 0.5" + (plane ? "\n" : ", 1.0\n");
    return t;
  };
  const auto element = [](int id, int mat, int from, int to) {
    std::string t = std::to_string(id) + " " + std::to_string(mat) + " 1 1\n";
    for (int k = from; k <= to; ++k) t += std::to_string(k) + (k < to ? " " : "\n");
    return t;
  };
  const std::string quadratic = nodes(27, false) + "*element connectivity\n" +
                                element(1, 1, 1, 10) + element(2, 1, 1, 13) + element(3, 1, 1, 15) +
                                element(4, 1, 1, 27) + element(5, 1, 1, 8);
  std::string alternating;
  for (int k = 1; k <= 16; ++k) alternating += element(k, k % 2 == 1 ? 1 : 2, 1, 4);
  struct Case {
    const char* what;
    std::string dime, deck;
    std::vector<std::string> file, screen, not_file;
  };
  const std::vector<Case> cases = {
      {"tetrahedra of one material, a far-field and a wall set",
       "3d",
       nodes(5, false) + "*element connectivity\n" + element(1, 1, 1, 4) + element(2, 1, 2, 5) +
           "*face of boundary\n1 1 1 1 0\n2 2 1 2 1\n",
       {"*component(    1,\"fluid     1\",    1, 1)\n*tetra4(       1,       1," + ints(1, 4, 8) +
            ")\n",
        "*component(    2,\"farfield  \",    1, 1)\n*tria3(        3,    1,",
        "*component(    3,\"wall      \",    2, 2)\n*tria3(        4,    1,"},
       {"*component(    3,\"wall      \",    2, 2)\n*tria3(        4,    1,",
        "Total number of tetra-elements, ntet=",
        " xmin  =  0.100000E+01  xmax = 0.500000E+01\n ymin  =  0.500000E+00  ymax = 0.500000E+00\n",
        "Total number of face sets, iface="},
       {}},
      {"materials alternating at every header: a component each, colours 1 to 15 and again 1",
       "3d",
       nodes(4, false) + "*element connectivity\n" + alternating,
       {"*component(   15,\"fluid    15\",    1,15)\n",
        "*component(   16,\"fluid    16\",    2, 1)\n"},
       {"*component(   16,\"fluid    16\",    2, 1)\n"},
       {}},
      {"planar 6-node triangles: shell components, sides as plot elements of three nodes",
       "2d",
       nodes(6, true) + "*element connectivity\n" +
           "1 1 1 1\n1 4 2 5 3 6\n*face of boundary\n1 1 1 1 0\n",
       {"*node(        1,1.0,0.5,0.0,0,0,0,0,0)\n",
        "*component(    1,\"shell     1\",    1, 1)\n*tria6(       1,       1," + ints(1, 6, 8) +
            ")\n",
        "*component(    2,\"farfield  \",    1, 1)\nPLOTEL         2       1       2       4\n"},
       {"*component(    2,\"farfield  \",    1, 1)\n"},
       {}},
      {"planar 3-node triangles: the material in five columns",
       "2d",
       nodes(3, true) + "*element connectivity\n" + element(7, 4, 1, 3),
       {"*tria3(       7,    4," + ints(1, 3, 8) + ")\n"},
       {},
       {}},
      {"20-node hexahedra on three lines, their faces as 8-node quadrilaterals",
       "3d",
       nodes(20, false) + "*element connectivity\n" + element(1, 3, 1, 20) +
           "*face of boundary\n1 1 1 1 1\n",
       {"*hexa20(       1,       3," + ints(1, 8, 8) + "\n" + ints(9, 17, 8) + "\n" +
            ints(18, 20, 8) + ")\n",
        "*component(    2,\"wall      \",    1, 1)\n*quad8(        2,    3,"},
       {"*quad8(        2,    3,", "Total number of hexa-elements, nche="},
       {}},
      {"quadratic tetrahedra, pyramids and prisms broken after eight nodes; 27-node hexahedra only counted",
       "3d",
       quadratic,
       {"*tetra10(       1,       1," + ints(1, 8, 8) + "\n" + ints(9, 10, 8) + ")\n",
        "*pyramid13(       2,       1," + ints(1, 8, 8) + "\n" + ints(9, 13, 8) + ")\n",
        "*penta15(       3,       1," + ints(1, 8, 8) + "\n" + ints(9, 14, 9) + "," + field(15, 8) +
            ")\n",
        "*hexa8(        5,        1," + ints(1, 8, 9) + ")\n"},
       {"Total space to store element, nodadr = ",
        "elements of node counts without a HyperMesh record",
        " Solid elements being processed =         5\n"},
       {"      27)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("deck.thr", "**begin\nsolver = compressible flow\ndimension = " + c.dime + "\n" +
                               c.deck + "*enddata\n");
    const auto out = convert("deck.thr", "mesh.hm", "hype", c.dime);
    ASSERT_EQ(out.status, 0) << out.screen;
    const std::string hm = read_file("mesh.hm");
    for (const auto& part : c.file) EXPECT_TRUE(has(hm, part)) << part << "\n----\n" << hm;
    for (const auto& part : c.screen)
      EXPECT_TRUE(has(out.screen, part)) << part << "\n----\n" << out.screen;
    for (const auto& part : c.not_file) EXPECT_FALSE(has(hm, part)) << part;
    EXPECT_FALSE(has(out.screen, "PLOTEL"));  // plot elements go to the file only
  }
  // The counts of the last deck: four solids, 73 nodes in its element lines.
  const std::string nodadr = "Total space to store element, nodadr = ";
  write_file("deck.thr", "**begin\ndimension = 3d\n" + quadratic + "*enddata\n");
  const auto out = convert("deck.thr", "mesh.hm", "hype", "3d");
  for (const auto& [label, value] : std::vector<std::pair<std::string, long>>{
           {"nem=", 5}, {"ntet=", 1}, {"npyr=", 1}, {"npen=", 1}, {"nche=", 1}, {nodadr, 73}}) {
    const auto at = out.screen.find(label);
    ASSERT_NE(at, std::string::npos) << label << "\n" << out.screen;
    EXPECT_EQ(std::stol(out.screen.substr(at + label.size())), value) << label;
  }
}

// The EnSight geometry: every element once, parts unique and positive, the
// boundary parts after the components.
TEST_F(Export, EnsightPartsAreUniqueAndHoldEveryElementOnce) {
  for (const bool plane : {false, true}) {
    SCOPED_TRACE(plane ? "2d" : "3d");
    fresh();
    export_test::Deck d = plane ? export_test::planar() : export_test::mixed_3d();
    std::string text = d.text();
    if (plane) {  // a 9-node quadrilateral loses its centre node
      text.replace(text.find("*face"), 0, "5 2 1 1\n3 9 4 10 8 11 7 12 13\n");
      text.replace(text.find("*element"), 0, "13, 2.5, 0.5\n");
    }
    text.replace(text.find("*face"), 0, "*components\nleft 1\n");
    write_file("deck.thr", text);
    const auto out = convert("deck.thr", "mesh.geo", "ensi", plane ? "2d" : "3d");
    ASSERT_EQ(out.status, 0) << out.screen;
    std::istringstream in(read_file("mesh.geo"));
    std::string line;
    std::vector<std::string> head(5);
    for (auto& h : head) std::getline(in, h);
    EXPECT_EQ(head[1], std::string(38, '='));
    EXPECT_EQ(head[2], "node id given");
    int nodes = 0;
    in >> nodes;
    EXPECT_EQ(nodes, static_cast<int>(d.nodes.size() + (plane ? 1 : 0)));
    std::getline(in, line);
    for (int k = 0; k < nodes; ++k) std::getline(in, line);
    std::set<int> parts;
    std::map<std::string, int> count;
    std::vector<std::string> names;
    const std::map<std::string, int> npe = {
        {"tria3", 3},    {"quad4", 4},  {"tria6", 6}, {"quad8", 8}, {"tetra4", 4},
        {"pyramid5", 5}, {"penta6", 6}, {"hexa8", 8}, {"bar2", 2},  {"bar3", 3}};
    while (std::getline(in, line)) {
      if (line.starts_with("part ")) {
        const int p = std::stoi(line.substr(5));
        EXPECT_GT(p, 0);
        EXPECT_TRUE(parts.insert(p).second) << "part " << p << " twice";
        std::getline(in, line);
        names.push_back(talvek::trim_right(line));
        continue;
      }
      ASSERT_TRUE(npe.count(line)) << line;
      const std::string keyword = line;
      int n = 0;
      in >> n;
      std::getline(in, line);
      for (int k = 0; k < n; ++k) {
        std::getline(in, line);
        EXPECT_EQ(line.size(), 8u * static_cast<std::size_t>(1 + npe.at(keyword))) << line;
      }
      count[names.back()] += n;
    }
    int all = 0;
    for (const auto& [name, n] : count) all += n;
    EXPECT_EQ(all, static_cast<int>(d.elements.size() + d.faces.size()) + (plane ? 1 : 0));
    // Component 1 named by the component table, component 2 (the last
    // volume part) not in it; the face sets of five integers (set 0) in one
    // boundary part after them.
    EXPECT_EQ(names, (std::vector<std::string>{"left", "solid elements", "solid elements"}));
    EXPECT_EQ(*parts.rbegin(), 3);
  }
}

// EnSight parts: one per component and one per face set number, named by
// the component table, else "Unstructed elements" and the last of each kind
// "solid elements"; a block wherever the element kind changes.
TEST_F(Export, EnsightPartNamesBlocksAndMessages) {
  // Tetrahedra and a pyramid of components 3, 5 and 3 again, x above 1e5;
  // face sets of six integers, one with step 2.
  std::string deck = "**begin\ndimension = 3d\n*node coordinates\n";
  for (int k = 1; k <= 5; ++k)
    deck += std::to_string(k) + ", " + std::to_string(200000 + k) + ".0, " + std::to_string(k % 2) +
            ".0, " + std::to_string(k / 3) + ".5\n";
  deck += "*element connectivity\n";
  for (int e = 1; e <= 12; ++e)
    deck += std::to_string(e) + (e == 4 ? " 5" : " 3") + " 1 1\n" +
            (e == 2 ? "1 2 3 4 5\n" : "1 2 3 4\n");
  const std::string faces = "*face of boundary\n5 9 2 1 0 8\n4 4 1 1 1 9\n";
  const auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  struct Case {
    const char* what;
    std::string components;
    int warnings;
    std::vector<std::string> file, screen;
  };
  const std::vector<Case> cases = {
      {"no component table",
       "",
       4,
       {"part        3\nUnstructed elements      \ntetra4\n       1\n       1       1       2       3       4\npyramid5\n       1\n"
        "       2       1       2       3       4       5\ntetra4\n       9\n       3",
        "part        5\nsolid elements           \ntetra4\n       1\n       4",
        "part        6\nUnstructed elements      \ntria3\n       3\n      13",
        "part        7\nsolid elements           \ntria3\n       1\n      16"},
       {" xmin  =  0.100000E+06  xmax = 0.200005E+06\n", "Total number of tetra-elements, ntet_4 =",
        "Total number of pyram-elements, npyr_5=", "Unstructed elements       icont =    3\n",
        "into ensi_face",
        "Total number of face sets, iface=", "--------- in ensi_face_back -----------"}},
      {"named components, a long name cut to 25 characters",
       "*components\nLongComponentNameOfThirtyOneChars 3\nfar 8\n",
       2,
       {"part        3\nlongcomponentnameofthirty\ntetra4\n",
        "part        6\nfar                      \ntria3\n"},
       {"Total number of components, jpart=",
        "        5         9         2         1         0         8\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("deck.thr", deck + faces + c.components + "*enddata\n");
    const auto out = convert("deck.thr", "mesh.geo", "ensi", "3d");
    ASSERT_EQ(out.status, 0) << out.screen;
    const std::string geo = read_file("mesh.geo");
    for (const auto& part : c.file) EXPECT_TRUE(has(geo, part)) << part << "\n----\n" << geo;
    for (const auto& part : c.screen)
      EXPECT_TRUE(has(out.screen, part)) << part << "\n----\n" << out.screen;
    EXPECT_EQ(count(out.screen, "Warning ! Cannot find the component id, id = "), c.warnings)
        << out.screen;
    EXPECT_EQ(count(out.screen, "Solid elements being processed = "), 6);  // at 2, 4, ... 12
    EXPECT_FALSE(has(out.screen, "nche_8"));  // kinds of no element not reported
  }
}

TEST_F(Export, GmshMeshCountsTheLinesItWritesAndEndsEveryFile) {
  write_file("deck.thr", export_test::mixed_3d().text());
  const auto out = convert("deck.thr", "out.msh", "gmsh", "3d", "", "1\nno\n3\ny\nn\n");
  ASSERT_EQ(out.status, 0) << out.screen;
  const auto count = [&](const std::string& file) {
    std::istringstream in(read_file(file));
    std::string line;
    int declared = -1, lines = 0;
    bool elm = false, end = false;
    while (std::getline(in, line)) {
      if (line == "$ELM") {
        elm = true;
        in >> declared;
        std::getline(in, line);
        continue;
      }
      if (line == "$ENDELM")
        end = true;
      else if (elm)
        ++lines;
    }
    EXPECT_TRUE(end) << file;
    EXPECT_EQ(declared, lines) << file;
    return lines;
  };
  EXPECT_EQ(count("out.msh"), 10 + 3);  // the elements and the far-field faces
  EXPECT_TRUE(has(out.screen, " 3 faces of kind 1 are not written to the Gmsh file\n"))
      << out.screen;
  EXPECT_EQ(count("gmsh_farfield.geo"), 3);
  EXPECT_EQ(count("gmsh_wall.geo"), 0);
  EXPECT_EQ(count("gmsh_axis.geo"), 0);
  const std::string msh = read_file("out.msh");
  EXPECT_TRUE(has(msh, "\n 20 12347.1789 -1.23456789 20000.5\n")) << msh;
  EXPECT_TRUE(has(msh, "\n 11 3 1 1 4 50 10 90 130\n")) << msh;  // numbered after the elements
  // The prompts, the answers taken and the walk reported: progress at every
  // tenth of the ten solid elements.
  for (const char* said : {"\n\n Please enter \"1\" for boundary mesh only [default for  3d]\n",
                           "\"3\" for volume mesh + boundary mesh\n",
                           "Maximum node id = ", "Total number of hexa-elements, nche=", "i_far =",
                           " ielem_far=", " Solid elements being processed =         1\n",
                           " Solid elements being processed =        10\n",
                           "Total elements, nem = ", "$ENDNOD\n$ELM\n      13\n"})
    EXPECT_TRUE(has(out.screen, said)) << said << "\n" << out.screen;
}

// NASTRAN straight to EnSight: one part per property id, named by the
// command file's surface lists (the later list wins), a block per run of a kind, pyramids kept,
// grids after the elements kept, coordinates times the scale factor in
// E12.5 (five significant digits after "0.").
TEST_F(Export, NastranToEnsightPartsByPropertyId) {
  write_file(
      "mesh.nas",
      "BEGIN BULK\nGRID,1,,0.,0.,0.\nGRID,2,,1.5,0.,0.\nGRID,3,,1.5,1.5,0.\nGRID,4,,0.,1.5,0.\n"
      "CPYRAM,1,1,1,2,3,4,5\nCQUAD4,2,2,1,2,3,4\nCTETRA,3,1,1,2,4,5\nGRID,5,,0.75,0.75,1.5\nENDDATA\n");
  const auto out =
      convert("mesh.nas", "unused.txt", "post", "3d", "scal = 2.0\n*farfi\n2\n*drag\n2\n");
  ASSERT_EQ(out.status, 0) << out.screen;
  EXPECT_FALSE(exists("unused.txt"));
  const std::string geo = read_file("en6.geo");
  EXPECT_TRUE(has(geo,
                  "coordinates\n       5\n       1 0.00000E+00 0.00000E+00 0.00000E+00\n"
                  "       2 0.30000E+01 0.00000E+00 0.00000E+00\n"))
      << geo;
  // Property 1 in no list and not the last part: "Unstructed elements".
  EXPECT_TRUE(has(geo,
                  "\npart        1\nUnstructed elements      \npyramid5\n       1\n"
                  "       1       1       2       3       4       5\ntetra4\n       1\n"))
      << geo;
  EXPECT_TRUE(has(geo, "\npart        2\ndrag wall                \nquad4\n       1\n")) << geo;
}

// Header orders, short face forms and the quadratic planar kinds.
TEST_F(Export, SectionsInAnyOrderAndEveryFaceForm) {
  const std::string nodes =
      "*node\n1 0. 0.\n2 2. 0.\n3 2. 2.\n4 0. 2.\n5 1. 0.\n6 2. 1.\n7 1. 2.\n8 0. 1.\n9 1. 1.\n";
  const std::string elem = "*elem\n4 3 1 1\n1 5 2 6 3 7 4 8 9\n";
  const struct {
    const char* name;
    std::string deck;
  } cases[] = {
      {"elements before nodes, faces of three integers", elem + nodes + "*face\n4,,,1,0\n4 2 1\n"},
      {"faces before elements", "*face\n4 4 1 1 0\n4 4 1 2 1\n" + elem + nodes},
      {"Capital headers, an include",
       "*NODE coordinates\ninclude = part.node\n*Element\n4 3 1 1\n1 5 2 6 3 7 4 8 9\n"
       "*FACE\n4 4 1 1 0 5\n4 4 1 2 1 5\n"},
      {"two element sections", "*elem\n4 3 1 1\n1 5 2 6 3 7 4 8 9\n" + nodes +
                                   "*face\n4 4 1 1 0\n*elem\n*face\n4 4 1 2 1\n"},
      // the solver's decks may give the element number alone, the material
      // then 1
      {"an element header without its material",
       "*elem\n4\n1 5 2 6 3 7 4 8 9\n" + nodes + "*face\n4 4 1 1 0\n4 4 1 2 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    write_file("part.node", nodes.substr(6));
    write_file("deck.thr", c.deck);
    const auto out = convert("deck.thr", "out.msh", "gmsh_pre", "2d",
                             "mesh_plot = vol_bcd\nmesh_far = yes\nmesh_wall = yes\n");
    ASSERT_EQ(out.status, 0) << out.screen;
    const std::string msh = read_file("out.msh");
    // Type 10 with the corners first; the sides as 3-node lines, end nodes first.
    EXPECT_TRUE(has(
        msh,
        "$ELM\n       3\n 4 10 4 1 9 1 2 3 4 5 6 7 8 9\n 5 8 1 1 3 1 2 5\n 6 8 2 2 3 2 3 6\n$ENDELM\n"))
        << msh;
  }
}

TEST_F(Export, BadDecksStopNamingTheLine) {
  export_test::Deck d = export_test::mixed_3d();
  const std::string good = d.text();
  const struct {
    const char* name;
    std::string deck;
    const char* message;
  } cases[] = {
      {"a missing include file",
       "*node\ninclude = none.node\n" + good.substr(good.find("*element")),
       "The include file \"none.node\" named line 2 of deck.thr can not be opened"},
      {"a face on an element the deck lacks",
       good.substr(0, good.find("*enddata")) + "99 99 1 1 0\n",
       "names element 99, which the deck does not give"},
      {"a step of 0", good.substr(0, good.find("*enddata")) + "1 3 0 1 0\n",
       "A face set needs a positive step, line"},
      {"a side outside the table", good.substr(0, good.find("*enddata")) + "1 1 1 7 0\n",
       "names side 7 of element 1, which has 6 sides"},
      {"no elements", good.substr(0, good.find("*element")), "has no elements"},
      {"a node number no table holds",
       "*node\n2000000000 0. 0. 0.\n" + good.substr(good.find("*element")),
       "Node numbers above 100000000 do not fit the memory, line 2 of deck.thr"},
      {"an element on a node the deck lacks", "*elem\n1 1\n1 2 3 4\n*node\n1 0. 0. 0.\n",
       "names node 2, which the deck does not give"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    write_file("deck.thr", c.deck);
    const auto out = convert("deck.thr", "mesh.nas", "nastin", "3d");
    EXPECT_EQ(out.status, 1);
    EXPECT_TRUE(has(out.screen, c.message)) << out.screen;
    EXPECT_EQ(read_file("deck.thr"), c.deck);
  }
}

}  // namespace
