// NASTRAN bulk data to a deck: cards in free, small and large field with
// continuations, every element kind with its boundary faces, and the input
// the import refuses.
#include <string>
#include <vector>

#include "converter/run.hpp"
#include "tests/converter/talvek_fixture.hpp"

namespace {

using talvek_test::Talvek;

// A small fixed-field line: the name and 8-column fields.
std::string small(const std::vector<std::string>& f) {
  std::string l;
  // No field may be longer than 8 characters: the unsigned subtraction would wrap and the string
  // constructor would throw.
  for (const std::string& s : f) l += s + std::string(8 - s.size(), ' ');
  return l + "\n";
}

// A hexahedron with a pyramid on its top, a tetrahedron on a pyramid face
// and a prism on its front; a surface element on each kind.  `k` scales the
// grid ids (1 or 10).
struct Mesh {
  // Scaling changes grid ids but not element numbers or property ids, so nas.face and the deck
  // must come out the same for 1 and 10.
  int k;
  std::string id(int n) const { return std::to_string(n * k); }
  std::string free_grid(int n, const char* x, const char* y, const char* z) const {
    return "GRID," + id(n) + ",," + x + "," + y + "," + z + "\n";
  }
  std::string plain() const {
    std::string t = "$ every element kind\nBEGIN BULK\n";
    const char* xyz[12][3] = {{"0.", "0.", "0."},       {"1.", "0.", "0."},   {"1.", "1.", "0."},
                              {"0.", "1.", "0."},       {"0.", "0.", "1."},   {"1.", "0.", "1."},
                              {"1.", "1.", "1."},       {"0.", "1.", "1."},   {"0.5", "0.5", "2."},
                              {"0.0015", "-1.", "1.5"}, {"0.5", "-1.", "0."}, {"0.5", "-1.", "1."}};
    for (int n = 1; n <= 12; ++n) t += free_grid(n, xyz[n - 1][0], xyz[n - 1][1], xyz[n - 1][2]);
    t += "CHEXA,1,10," + ids({1, 2, 3, 4, 5, 6, 7, 8}) + "\n";
    return t + rest();
  }
  // The same mesh: a CHEXA with a "+" continuation, GRID* cards, small
  // fields and an exponent without its letter.
  std::string variant() const {
    std::string t = "BEGIN BULK\n";
    // The coordinates equal those in plain() but are spelled differently. A sign after the digits
    // starts an exponent: 5.-1 is 0.5, 1.5-3 is 0.0015 and 15.-1 is 1.5.
    const char* xyz[12][3] = {
        {"0.", "0.", "0."},        {"1.", "0.", "0."},   {"1.", "1.", "0."},
        {"0.", "1.", "0."},        {"0.", "0.", "1."},   {"1.", "0.", "1."},
        {"1.", "1.", "1."},        {"0.", "1.", "1."},   {".5", "5.-1", "2.0"},
        {"1.5-3", "-1.", "15.-1"}, {"0.5", "-1.", "0."}, {"0.5", "-1.", "1."}};
    for (int n = 1; n <= 12; ++n) {
      // Nodes 3, 6, 9 and 12 use the large field, with a name column of 8 and data columns of 16.
      // Id, an empty field, x and y fill the first line, so z needs the continuation that starts
      // with an asterisk.
      if (n % 3 == 0) {
        auto w = [](const std::string& s) { return s + std::string(16 - s.size(), ' '); };
        t += "GRID*   " + w(id(n)) + w("") + w(xyz[n - 1][0]) + w(xyz[n - 1][1]) + "\n";
        t += "*       " + w(xyz[n - 1][2]) + "\n";
      } else {
        t += small({"GRID", id(n), "", xyz[n - 1][0], xyz[n - 1][1], xyz[n - 1][2]});
      }
    }
    std::string hexa = small({"CHEXA", "1", "10", id(1), id(2), id(3), id(4), id(5), id(6)});
    // Nine fields of 8 fill columns 1 to 72. Dropping the newline lets the +H1 mark land in column
    // 73, and the next line repeats it to bring nodes 7 and 8.
    hexa.pop_back();
    t += hexa + "+H1\n" + small({"+H1", id(7), id(8)});
    return t + rest();
  }
  std::string ids(std::initializer_list<int> ns) const {
    std::string s;
    for (int n : ns) s += (s.empty() ? "" : ",") + id(n);
    return s;
  }
  std::string rest() const {
    // The pyramid stands on hexahedron face 5-6-7-8, the tetrahedron shares 5-6-9 with the
    // pyramid, and the prism shares 1-2-6-5 with the hexahedron. The surface elements lie on outer
    // faces, and their third field is the surface id. The lower-case ctria3 has to be read like
    // the others.
    return "CPYRAM,2,20," + ids({5, 6, 7, 8, 9}) + "\nCTETRA,3,30," + ids({5, 6, 9, 10}) +
           "\nCPENTA,4,40," + ids({1, 2, 11, 5, 6, 12}) + "\nCQUAD4,5,1," + ids({1, 2, 3, 4}) +
           "\nctria3,6,2," + ids({6, 7, 9}) + "\nCTRIA3,7,3," + ids({5, 6, 10}) + "\nCQUAD4,8,4," +
           ids({2, 11, 12, 6}) + "\nCTRIA3,9,9," + ids({1, 2, 11}) + "\nENDDATA\n";
  }
};

const std::string kKeys =
    "input = mesh.nas\noutpu = mesh.thr\nresu = cfdinp\nsolv = mesh\ndime = 3d\n";
// Surface 3 stands under both *wall and *drag, and surface 9 of the mesh under none.
const std::string kSurfaces = "*farfi\n1\n*wall\n2 3\n*drag\n3\n*slip\n4\n";

TEST_F(Talvek, EveryElementKindFindsItsFacesAndTheVariantFormsGiveTheSameDeck) {
  std::string deck, face, elem, node;
  // The pass with 1 must come first, since it stores the deck that the pass with 10 is compared
  // to.
  for (int k : {1, 10}) {
    SCOPED_TRACE(k);
    fresh();
    const Mesh m{k};
    write_file("mesh.nas", k == 1 ? m.plain() : m.variant());
    write_file("cmd.msh", command(kKeys, kSurfaces));
    const auto out = run();
    ASSERT_EQ(out.status, 0) << out.screen;
    // Columns are element, face and condition: 0 for *farfi, 1 for *wall, 2 for *drag, 7 for
    // *slip. Element 3 gets two lines because its surface has two conditions; surface 9 gets none.
    EXPECT_EQ(read_file("nas.face"),
              "       1,,, 1, 0\n       2,,, 3, 1\n       3,,, 2, 1\n       3,,, 2, 2\n"
              "       4,,, 4, 7\n");
    EXPECT_TRUE(has(out.screen, "Total boundary elements =            5")) << out.screen;
    if (k == 1) {
      deck = read_file("mesh.thr");
      elem = read_file("nas.elem");
      node = read_file("nas.node");
      EXPECT_TRUE(has(deck,
                      "*title\nsmall mesh\n*exect\nsolv = mesh\ndime = 3d\n*node coordinates \n"
                      "include = nas.node\n*element connectivity \ninclude = nas.elem\n"
                      "*initial condition\n*face of boundary\ninclude = nas.face\n*enddata\n"))
          << deck;
      EXPECT_TRUE(has(elem,
                      "       1,10, 1\n       1,       2,       3,       4,       5,       6,"
                      "       7,       8\n       2,20, 1\n       5,       6,       7,       8,"
                      "       9\n"))
          << elem;
      EXPECT_TRUE(has(node, "      10,0.0015,-1.0,1.5\n")) << node;
    } else {
      // The deck holds no grid ids, just the names of the include files, so it can be compared
      // whole. The ids show up in nas.elem and nas.node, where 10 becomes 100.
      EXPECT_EQ(read_file("mesh.thr"), deck);
      std::string scaled = read_file("nas.elem");
      EXPECT_TRUE(
          has(scaled, "      10,      20,      30,      40,      50,      60,      70,      80"))
          << scaled;
      EXPECT_TRUE(has(read_file("nas.node"), "     100,0.0015,-1.0,1.5\n"))
          << read_file("nas.node");
      EXPECT_TRUE(has(read_file("nas.node"), "      90,0.5,0.5,2.0\n")) << read_file("nas.node");
    }
  }
}

TEST_F(Talvek, ConditionsPrecisionAndPropertyIds) {
  // The tetrahedron comes before the grids it names, so nodes must be looked up after reading. The
  // two triangles share nodes 1 and 2 but have different property ids, 7 and 8.
  const std::string nas =
      "CTETRA,1,123,1,2,3,4\nGRID,1,,0.1234567890123456789,0.,0.\nGRID,2,,1.,0.,0.\n"
      "GRID,3,,0.,1.,0.\nGRID,4,,0.,0.,1.\nCTRIA3,2,7,1,2,3\nCTRIA3,3,8,1,2,4\n";
  write_file("mesh.nas", nas);
  write_file("cmd.msh", command(kKeys,
                                "*wall\n7\n*initial\n7 1.0 0.5 0.0 0.0 2.5\n8 2.0 0.0 0.0 0.0 1.0\n"
                                "*bcdsrf\nu 7 0.0\n*property\n  Mat  1\n"));
  const auto out = run();
  ASSERT_EQ(out.status, 0) << out.screen;
  // Material 123 takes four columns, where 10 in the mesh above takes two.
  EXPECT_EQ(read_file("nas.elem"), "       1, 123, 1\n       1,       2,       3,       4\n");
  // Seventeen significant digits are kept, enough to give the same double when read back.
  EXPECT_TRUE(has(read_file("nas.node"), "       1,0.12345678901234568,0.0,0.0\n"));
  const std::string deck = read_file("mesh.thr");
  // A surface condition is spread over the nodes of its triangles, one line a node. Node 1 lies on
  // both surfaces and so appears twice, first with the values of 7 and later with those of 8.
  EXPECT_TRUE(
      has(deck,
          "*initial condition\n       1,       1,1,1.0 0.5 0.0 0.0 2.5 \n"
          "       2,       2,1,1.0 0.5 0.0 0.0 2.5 \n       3,       3,1,1.0 0.5 0.0 0.0 2.5 \n"
          "       1,       1,1,2.0 0.0 0.0 0.0 1.0 \n"))
      << deck;
  EXPECT_TRUE(has(deck,
                  "*boundary condition\n       1,       1,1,u       ,0.000000E+00\n"
                  "       2,       2,1,u       ,0.000000E+00\n"))
      << deck;
  // The *property text passes through with its leading blanks and lands just before *enddata.
  EXPECT_TRUE(has(deck, "*face of boundary\ninclude = nas.face\n*property\n  Mat  1\n*enddata\n"))
      << deck;
  EXPECT_EQ(read_file("nas.face"), "       1,,, 1, 1\n");
}

TEST_F(Talvek, TwoDimensionalCardsAndSegments) {
  // PLOTEL cards have no property id, and *wall reaches both segments through 1000, not through
  // their own ids 7 and 8. Segment 2-5 is edge 1 of triangle 2, and 4-1 is edge 4 of the quad.
  write_file(
      "mesh.nas",
      "GRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nGRID,3,,1.,1.,0.\nGRID,4,,0.,1.,0.\nGRID,5,,2.,0.,0.\n"
      "CQUAD4,1,3,1,2,3,4\nCTRIA3,2,3,2,5,3\nPLOTEL,7,2,5\nPLOTEL,8,4,1\n");
  write_file("cmd.msh", command("input = mesh.nas\noutpu = mesh.thr\nresu = cfdinp\ndime = 2d\n",
                                "*wall\n1000\n"));
  const auto out = run();
  ASSERT_EQ(out.status, 0) << out.screen;
  EXPECT_EQ(read_file("nas.face"), "       2,,, 1, 1\n       1,,, 4, 1\n");
}

TEST_F(Talvek, BadBulkDataStopsNamingTheLine) {
  const std::string grids =
      "GRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nGRID,3,,0.,1.,0.\nGRID,4,,0.,0.,1.\n";
  struct Case {
    const char* what;
    std::string nas;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a 10-node tetrahedron", grids + "CTETRA,1,1,1,2,3,4,5,6\n+,7,8,9,10\n",
       "The CTETRA card in line 5 of mesh.nas has 10 grid ids; this program reads CTETRA cards of 4."},
      {"a hexahedron of six grid ids", grids + "CHEXA,1,1,1,2,3,4,5,6\n",
       "The CHEXA card in line 5 of mesh.nas has 6 grid ids"},
      {"a grid given twice", grids + "GRID,2,,1.,0.,0.\nCTETRA,1,1,1,2,3,4\n",
       "Node 2 is given twice: in line 2 of mesh.nas and in line 5 of mesh.nas."},
      {"an undefined grid", grids + "CTETRA,1,1,1,2,3,99\n",
       "The element in line 5 of mesh.nas names node 99, which no node record gives."},
      {"a surface element off the mesh",
       grids + "GRID,5,,1.,1.,1.\nCTETRA,1,1,1,2,3,4\nCTRIA3,2,1,2,3,5\n",
       "The surface element in line 7 of mesh.nas (nodes 2 3 5)"},
      {"a coordinate without a point",
       grids + small({"GRID", "5", "", "1", "0.", "0."}) + "CTETRA,1,1,1,2,3,4\n",
       "The GRID card in line 5 of mesh.nas has \"1\" in field 4, where a real number with a decimal point belongs."},
      {"a word for a grid id", grids + "CTETRA,1,1,1,2,3,x\n",
       "The CTETRA card in line 5 of mesh.nas has \"x\" in field 7, where an integer belongs."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    write_file("mesh.nas", c.nas);
    write_file("cmd.msh", command(kKeys));
    const auto out = run();
    EXPECT_EQ(out.status, 1);
    // The size test keeps the subtraction from wrapping on a screen shorter than 1500 characters.
    EXPECT_TRUE(has(out.screen, c.message))
        << out.screen.substr(out.screen.size() > 1500 ? out.screen.size() - 1500 : 0);
    // A refused run must leave its input as it was and must not write the closing *enddata, which
    // would make the deck look complete.
    EXPECT_EQ(read_file("mesh.nas"), c.nas);
    EXPECT_FALSE(has(read_file("mesh.thr"), "*enddata"));
  }
}

}  // namespace
