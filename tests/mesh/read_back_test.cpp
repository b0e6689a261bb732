// Mesh read-back of decks written by the section readers: node maps whatever
// the order and spacing of the node numbers, the element table, repeated
// sections, face groups, planes, periodic pairs, initial values, boundary
// conditions, and the references to missing nodes and elements that stop
// the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/unnamed_file.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/record_length.hpp"
#include "solver/common/section_records.hpp"
#include "solver/driver/deck.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;
using Reader = void (*)(std::string&);

// Arrays of one replay, sized from the counters the sections left.
struct Arrays {
  std::vector<int32_t> elem_table, node_list, elem_map, node_map, node_inv, node_number, node_use;
  std::vector<int32_t> face_elem, face_side, face_type, peri, bc_fixed, ibn, ifr;
  std::vector<double> coord, plane_factor, plane_zloc, state, normals;

  void size_from_counters() {
    const std::size_t inode = static_cast<std::size_t>(C.INODE),
                      idim = static_cast<std::size_t>(C.IDIM);
    elem_table.assign(7 * static_cast<std::size_t>(C.NEM), -7);
    node_list.assign(static_cast<std::size_t>(C.NCONN), -7);
    elem_map.assign(static_cast<std::size_t>(C.NEMAX),
                    -7);  // stale values the read-back must clear
    node_map.assign(static_cast<std::size_t>(C.NOMAX), -7);
    node_inv.assign(inode, 0);
    node_number.assign(inode, 0);
    node_use.assign(2 * inode, 0);
    coord.assign((idim + 2) * inode, -7.0);
    face_elem.assign(static_cast<std::size_t>(C.NFACE), 0);
    face_side = face_type = face_elem;
    plane_factor.assign(static_cast<std::size_t>(C.NPLANE), 0.0);
    plane_zloc = plane_factor;
    peri.assign(2 * static_cast<std::size_t>(C.NPERI), 0);
    const std::size_t words = (static_cast<std::size_t>(C.KMIDEF) + 2) * inode;
    state.assign(words, -7.0);
    bc_fixed.assign(words, -7);
    ibn.assign(2 * inode, -7);
    ifr = ibn;
    normals.assign(2 * idim * inode, -7.0);
  }
  ReplayArrays replay_arrays() {
    return {elem_table,   node_list,   elem_map,
            coord,        node_map,    node_inv,
            node_number,  node_use,    {face_elem, face_side, face_type},
            plane_factor, plane_zloc,  peri,
            state,        flow_kind(C)};
  }
  // Internal node of slot k (1-based) of element e.
  int32_t slot(int32_t e, int k) const {
    const std::size_t nem = static_cast<std::size_t>(C.NEM);
    return node_list[static_cast<std::size_t>(
        elem_table[2 * nem + static_cast<std::size_t>(e - 1)] + k - 1)];
  }
  int32_t block(int b, int32_t e) const {
    return elem_table[static_cast<std::size_t>(b) * static_cast<std::size_t>(C.NEM) +
                      static_cast<std::size_t>(e - 1)];
  }
  double x(int32_t i, int k) const {
    return coord[static_cast<std::size_t>((i - 1) * C.IDIM + k - 1)];
  }
  // Word k of node i's row of the node state (and of its flags).
  static std::size_t row_word(int32_t i, int k) {
    return static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(C.KMIDEF) +
           static_cast<std::size_t>(k - 1);
  }
  // Node i's word in node block b, after the rows (b = KMIDEF: the wall word);
  // also the second half (b = 1) of the boundary marks IBN and IFR.
  static std::size_t node_word(int b, int32_t i) {
    return static_cast<std::size_t>(b) * static_cast<std::size_t>(C.INODE) +
           static_cast<std::size_t>(i - 1);
  }
  // Component k of node i's far-field normal (set 0) or wall normal (set 1).
  double normal(int set, int32_t i, int k) const {
    const std::size_t idim = static_cast<std::size_t>(C.IDIM);
    return normals[static_cast<std::size_t>(set) * idim * static_cast<std::size_t>(C.INODE) +
                   idim * static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(k - 1)];
  }
};

class ReadBack : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    rt::units::open(U.ISECT, "run.tmp");
    // a planar inco run without vertex reduction, unit scaling
    C.ITYPE = Problem::incompressible;
    C.MONO = Method{1};
    C.IDIM = 2;
    C.IDEF = C.KMIDEF = 3;
    C.SCALAR = C.Refl = C.Refu = C.Redn = C.Repr = C.Reft = 1.0;
    C.GAM = 1.4;
  }
  void fresh() {
    TearDown();
    SetUp();
  }
  void section(Reader reader, const char* header, const std::string& body) {
    open_deck(body + "*endd\n");
    std::string card = pad(header);
    reader(card);
  }
  void mesh(const std::string& nodes, const std::string& elems) {
    section(NODE_SECT, "*node", nodes);
    section(ELEM_SECT, "*elem", elems);
  }
  MeshReadState replay(const CardReader& family = {}) {
    a.size_from_counters();
    return replay_cards(a.replay_arrays(), family);
  }
  // The record the deck's family lays out: the Eulerian two-phase record of
  // a two-fluid run, the file kept by a conical sweep.
  void bcdsbak() {
    BCDSBAK(a.state, a.bc_fixed, a.ibn, a.ifr, a.node_map, a.normals, flow_kind(C));
  }
  // Runs f, which must stop the run; returns the screen.
  std::string stops(const std::function<void()>& f, const std::string& what) {
    try {
      f();
    } catch (const rt::Stop& s) {
      EXPECT_EQ(s.status, 1) << what;
      return screen();
    }
    ADD_FAILURE() << "the run did not stop: " << what;
    return {};
  }
  int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
  Arrays a;
};

// Node lines "number x y" and the coordinates each number must end with.
std::map<int32_t, std::pair<double, double>> coordinates_of(const std::string& nodes) {
  std::map<int32_t, std::pair<double, double>> out;
  std::stringstream ss(nodes);
  for (std::string line; std::getline(ss, line);) {
    std::stringstream ls(line);
    int32_t n;
    double x, y;
    if (ls >> n >> x >> y) out[n] = {x, y};  // a later record of a number wins
  }
  return out;
}

// Element node lines (every second line) as lists of input node numbers.
std::vector<std::vector<int32_t>> elements_of(const std::string& elems) {
  std::vector<std::vector<int32_t>> out;
  std::stringstream ss(elems);
  int k = 0;
  for (std::string line; std::getline(ss, line); ++k) {
    if (k % 2 == 0) continue;
    std::stringstream ls(line);
    out.emplace_back();
    for (int32_t n; ls >> n;) out.back().push_back(n);
  }
  return out;
}

// ------------------------------------------------------------ node maps

struct NodeCase {
  const char* what;
  std::string nodes, elems;
  std::vector<int32_t> node_list;  // expected internal indices, element after element
  std::vector<int32_t> dropped;    // input numbers dropped as inactive
};

TEST_F(ReadBack, NodeMapsWhateverTheOrderAndSpacingOfNumbers) {
  const std::vector<NodeCase> cases = {
      {"numbers 10, 20, 30 become 1, 2, 3",
       "10 0.0 0.0\n20 1.0 0.0\n30 0.0 1.0\n",
       "1\n10 20 30\n",
       {1, 2, 3},
       {}},
      {"numbers 1 .. 4 in order keep the identity",
       "1 0.0 0.0\n2 1.0 0.0\n3 1.0 1.0\n4 0.0 1.0\n",
       "1\n1 2 3\n2\n1 3 4\n",
       {1, 2, 3, 1, 3, 4},
       {}},
      {"unsorted numbers with NOMAX = INODE",
       "3 0.0 1.0\n1 0.0 0.0\n2 1.0 0.0\n",
       "1\n1 2 3\n",
       {2, 3, 1},
       {}},
      {"unsorted and gapped",
       "30 0.0 1.0\n10 0.0 0.0\n40 1.0 1.0\n20 1.0 0.0\n",
       "1\n10 20 40\n2\n10 40 30\n",
       {2, 4, 3, 2, 3, 1},
       {}},
      {"a node no element uses is dropped; the later ones move down",
       "1 0.0 0.0\n2 1.0 0.0\n3 9.0 9.0\n4 1.0 1.0\n5 0.0 1.0\n",
       "1\n1 2 4\n2\n1 4 5\n",
       {1, 2, 3, 1, 3, 4},
       {3}},
      {"unsorted, NOMAX = INODE, the unused node first",
       "3 9.0 9.0\n2 1.0 0.0\n1 0.0 0.0\n4 0.0 1.0\n",
       "1\n1 2 4\n",
       {2, 1, 3},
       {3}},
  };
  for (const NodeCase& c : cases) {
    fresh();
    mesh(c.nodes, c.elems);
    const int32_t records = C.INODE;
    const MeshReadState st = replay();
    EXPECT_TRUE(st.internal_nodes) << c.what;
    EXPECT_EQ(a.node_list, c.node_list) << c.what;
    const auto xy = coordinates_of(c.nodes);
    const auto elems = elements_of(c.elems);
    // every slot leads to its own node's coordinates and number
    for (std::size_t e = 0; e < elems.size(); ++e)
      for (std::size_t k = 0; k < elems[e].size(); ++k) {
        const int32_t n = elems[e][k];
        const int32_t i = a.slot(static_cast<int32_t>(e + 1), static_cast<int>(k + 1));
        ASSERT_GE(i, 1) << c.what;
        ASSERT_LE(i, C.INODE) << c.what;
        EXPECT_EQ(a.node_number[static_cast<std::size_t>(i - 1)], n) << c.what;
        EXPECT_EQ(a.node_map[static_cast<std::size_t>(n - 1)], i) << c.what;
        EXPECT_EQ(a.x(i, 1), xy.at(n).first) << c.what << ", node " << n;
        EXPECT_EQ(a.x(i, 2), xy.at(n).second) << c.what << ", node " << n;
      }
    // a dropped number leads nowhere; numbers no record carries stay 0
    const int kept = static_cast<int>(xy.size()) - static_cast<int>(c.dropped.size());
    EXPECT_EQ(C.INODE, kept) << c.what;
    int mapped = 0;
    for (const int32_t m : a.node_map) mapped += m != 0;
    EXPECT_EQ(mapped, kept) << c.what;
    for (const int32_t n : c.dropped)
      EXPECT_EQ(a.node_map[static_cast<std::size_t>(n - 1)], 0) << c.what;
    const std::string s = screen();
    EXPECT_NE(
        s.find(" Total number of active nodes   = " + rt::format_text(rt::Format("(I8)"), {kept}) +
               "\n Total number of inactive nodes = " +
               rt::format_text(rt::Format("(I8)"), {records - kept})),
        std::string::npos)
        << c.what << "\n"
        << s;
  }
}

TEST_F(ReadBack, InactiveNodeIsReportedOnTheScreenOnly) {
  mesh("1 0.0 0.0\n2 1.0 0.0\n30 9.0 9.0\n4 1.0 1.0\n", "1\n1 2 4\n");
  replay();
  const std::string want =
      "\n\n Inactive node new id number =        3\n Inactive node input id number =       30\n";
  EXPECT_NE(screen().find(want), std::string::npos) << screen();
  EXPECT_EQ(log().find("Inactive node"), std::string::npos);
  EXPECT_NE(
      log().find(
          " Total number of inactive nodes =        1\n Maximum node number from input =       30\n\n"),
      std::string::npos)
      << log();
}

// Two node and two element sections, interleaved, give the tables of one
// section of each.
TEST_F(ReadBack, RepeatedSectionsGiveTheTablesOfOne) {
  const std::string nodes1 = "40 1.0 1.0\n10 0.0 0.0\n",
                    nodes2 = "20 1.0 0.0\n30 0.0 1.0\n50 5.0 5.0\n";
  const std::string elems1 = "7\n10 20 40\n", elems2 = "3\n10 40 30\n9\n20 40 30\n";
  mesh(nodes1 + nodes2, elems1 + elems2);
  replay();
  const Arrays one = a;
  const std::string one_screen = screen();

  fresh();
  section(NODE_SECT, "*node", nodes1);
  section(ELEM_SECT, "*elem", elems1);
  section(NODE_SECT, "*node", nodes2);
  section(ELEM_SECT, "*elem", elems2);
  EXPECT_EQ(C.NCARD, 54);
  replay();
  EXPECT_EQ(a.elem_table, one.elem_table);
  EXPECT_EQ(a.node_list, one.node_list);
  EXPECT_EQ(a.elem_map, one.elem_map);
  EXPECT_EQ(a.node_map, one.node_map);
  EXPECT_EQ(a.node_number, one.node_number);
  EXPECT_EQ(std::vector<double>(a.coord.begin(), a.coord.begin() + 8),
            std::vector<double>(one.coord.begin(), one.coord.begin() + 8));
  EXPECT_EQ(C.INODE, 4);
  // the nodes are compacted once, after the last block
  EXPECT_EQ(count(screen(), "Total number of active nodes"), 1);
  EXPECT_EQ(count(screen(), "XMIN = "), 1);
  EXPECT_EQ(count(one_screen, "Reading node coordinates"), 1);
  EXPECT_EQ(count(screen(), "Reading node coordinates"), 2);
}

// --------------------------------------------------------- element table

TEST_F(ReadBack, ElementTableBlocksAndMap) {
  C.IELMAT = 1;
  C.IRESSH = 1;
  mesh("1 0.0 0.0\n2 1.0 0.0\n3 1.0 1.0\n4 0.0 1.0\n5 2.0 0.0\n",
       "20 4\n1 2 3\n5 2\n1 2 3 4\n20 6\n2 5 3\n");
  const std::size_t before = screen().size();
  replay();
  // NPE, start pointer, coefficient-store pointer, material
  EXPECT_EQ((std::vector<int32_t>{a.block(0, 1), a.block(0, 2), a.block(0, 3)}),
            (std::vector<int32_t>{3, 4, 3}));
  EXPECT_EQ((std::vector<int32_t>{a.block(2, 1), a.block(2, 2), a.block(2, 3)}),
            (std::vector<int32_t>{0, 3, 7}));
  EXPECT_EQ((std::vector<int32_t>{a.block(3, 1), a.block(3, 2), a.block(3, 3)}),
            (std::vector<int32_t>{0, shprec_length(3), shprec_length(3) + shprec_length(4)}));
  EXPECT_EQ((std::vector<int32_t>{a.block(4, 1), a.block(4, 2), a.block(4, 3)}),
            (std::vector<int32_t>{4, 2, 6}));
  EXPECT_EQ(a.block(1, 1), -7) << "the wall-side block is left alone";
  // number 20 twice: the map leads to the later element, both stay
  std::vector<int32_t> map(20, 0);
  map[4] = 2;
  map[19] = 3;
  EXPECT_EQ(a.elem_map, map);
  EXPECT_EQ(C.NPE, 3);
  // a triangle and quadrilateral mesh prints two count lines, triangles first
  const std::string s = screen().substr(before);
  const auto tri = s.find(" Total number of 3-node tria =        2\n");
  const auto quad = s.find(" Total number of 4-node quad =        1\n");
  EXPECT_NE(tri, std::string::npos) << s;
  EXPECT_NE(quad, std::string::npos) << s;
  EXPECT_LT(tri, quad);
  EXPECT_EQ(count(s, "Total number of "), 2 + 2);  // and the active and inactive counts
}

TEST_F(ReadBack, CompressibleSixNodeTrianglesCountAsThreeNodeTriangles) {
  C.ITYPE = Problem::compressible;
  C.IRESSH = 0;
  mesh("1 0.0 0.0\n2 0.5 0.0\n3 1.0 0.0\n4 0.5 0.5\n5 0.0 1.0\n6 0.0 0.5\n", "1\n1 2 3 4 5 6\n");
  replay();
  EXPECT_NE(screen().find(" Total number of 3-node tria =        1\n"), std::string::npos)
      << screen();
  EXPECT_EQ(screen().find("6-node tria"), std::string::npos);
  EXPECT_EQ(a.block(3, 1), -7)
      << "without a shape restart block 3 is left to the coefficient store";
  EXPECT_EQ(C.INODE, 3);
}

TEST_F(ReadBack, CoordinatesAndExtentsScaledBySCALAROverRefl) {
  C.SCALAR = 2.0;
  C.Refl = 4.0;
  mesh("1 -2.0 0.5\n2 6.0 0.5\n3 6.0 3.0\n", "1\n1 2 3\n");
  replay();
  EXPECT_EQ((std::vector<double>(a.coord.begin(), a.coord.begin() + 6)),
            (std::vector<double>{-1.0, 0.25, 3.0, 0.25, 3.0, 1.5}));
  EXPECT_EQ(C.XMIN, -1.0);
  EXPECT_EQ(C.XMAX, 3.0);
  EXPECT_EQ(C.YMAX, 1.5);
  EXPECT_NE(
      screen().find(
          " XMIN = -.100000E+01 XMAX = 0.300000E+01\n YMIN = 0.250000E+00 YMAX = 0.150000E+01\n"),
      std::string::npos)
      << screen();
  EXPECT_EQ(C.MEMINP, 3 + 2 + 3 * (2 * 2 + 1));
}

// --------------------------------------------------------- face groups

struct FaceCase {
  const char* line;
  std::vector<int32_t> elems;  // input element numbers of the faces
  int32_t side, type, ifacef, ifacer;
};

TEST_F(ReadBack, FaceGroupsExpand) {
  const std::vector<FaceCase> cases = {
      {"1 10 3 2 1", {1, 4, 7, 10}, 2, 1, 0, 0},  {"12 3 0", {12}, 3, 0, 0, 0},
      {"10 1 -3 2 1", {10, 7, 4, 1}, 2, 1, 0, 0}, {"5 5 1 1 2", {5}, 1, 2, 1, 0},
      {"2 6 4 3 9 7", {2, 6}, 3, 9, 1, 0},        {"11 12 1 2 10", {11, 12}, 2, 10, 0, 1},
  };
  // twelve triangles numbered 1 .. 12
  std::string elems;
  for (int k = 1; k <= 12; ++k) elems += std::to_string(k) + "\n1 2 3\n";
  for (const FaceCase& c : cases) {
    fresh();
    mesh("1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n", elems);
    section(LINT, "*face", std::string(c.line) + "\n");
    replay();
    EXPECT_EQ(a.face_elem, c.elems) << c.line;
    EXPECT_EQ(a.face_side, std::vector<int32_t>(c.elems.size(), c.side)) << c.line;
    EXPECT_EQ(a.face_type, std::vector<int32_t>(c.elems.size(), c.type)) << c.line;
    EXPECT_EQ(C.IFACEF, c.ifacef) << c.line;
    EXPECT_EQ(C.IFACER, c.ifacer) << c.line;
    EXPECT_NE(
        screen().find("\nTotal number of boundary element = " +
                      rt::format_text(rt::Format("(I8)"), {static_cast<int>(c.elems.size())})),
        std::string::npos)
        << screen();
    EXPECT_FALSE(exists("lint.tmp"));
  }
}

TEST_F(ReadBack, FacesOfGappedElementNumbersAndTwoFaceSections) {
  mesh("1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n4 1.0 1.0\n", "300\n1 2 3\n100\n2 4 3\n200\n1 2 4\n");
  section(LINT, "*face", "100 300 100 1 1\n");
  section(LINT, "*face", "200 2 10\n");
  replay();
  EXPECT_EQ(a.face_elem, (std::vector<int32_t>{2, 3, 1, 3}));
  EXPECT_EQ(a.face_side, (std::vector<int32_t>{1, 1, 1, 2}));
  EXPECT_EQ(a.face_type, (std::vector<int32_t>{1, 1, 1, 10}));
  EXPECT_EQ(C.IFACER, 1);
  EXPECT_EQ(count(screen(), "\nTotal number of boundary element =        4"), 1) << screen();
}

TEST_F(ReadBack, ConicalRunWithPlanesCopiesTheGroupsToLintTmp) {
  C.ITYPE = Problem::compressible;
  C.MONO = Method::conical;
  C.NPLANE = 2;
  mesh("1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n", "1\n1 2 3\n2\n1 2 3\n");
  section(LINT, "*face", "1 2 1 3 1 4\n2 1 0\n");
  replay();
  EXPECT_EQ(rt::units::file_text(U.ILINTU),
            "           1           2           1           3           1           4\n"
            "           2           2           1           1           0           0\n");
  rt::units::close(U.ILINTU);
  EXPECT_FALSE(exists("lint.tmp")) << "the copy has no name in the directory";
}

// --------------------------------------------------------- planes, pairs

TEST_F(ReadBack, PlanesScaledByPosition) {
  C.SCALAR = 2.0;
  C.Refl = 4.0;
  C.NPLANE = 2;
  append_card("PLANE");
  rt::write(U.ISECT, records::plan_format(), {1, 2.0, 0.5});
  rt::write(U.ISECT, records::plan_format(), {2, 4.0, 0.25});
  set_card_count(C.NCARD, 2, 2);
  replay();
  EXPECT_EQ(a.plane_zloc, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(a.plane_factor, (std::vector<double>{0.5, 0.25}));
  EXPECT_NE(
      screen().find(
          "\n         1  0.200000E+01   0.500000E+00\n         2  0.400000E+01   0.250000E+00\n"),
      std::string::npos)
      << screen();
}

TEST_F(ReadBack, PeriodicPairsLeadToInternalNodes) {
  std::string nodes;
  for (int n = 1; n <= 30; ++n)
    nodes += std::to_string(10 * n) + " " + std::to_string(n) + ".0 0.0\n";
  std::string elems;
  for (int n = 1; n <= 10; ++n)
    elems += std::to_string(n) + "\n" + std::to_string(30 * n - 20) + " " +
             std::to_string(30 * n - 10) + " " + std::to_string(30 * n) + "\n";
  mesh(nodes, elems);
  section(PBCD_SECT, "*pbcd", "50 120\n10 90 20 210 290 20\n");
  replay();
  // pair 1: nodes 50 and 120; then 10, 30, .. 90 with 210, 230, .. 290
  EXPECT_EQ(a.peri, (std::vector<int32_t>{5, 1, 3, 5, 7, 9, 12, 21, 23, 25, 27, 29}));
}

// --------------------------------------------------------- initial values

struct XiniCase {
  const char* what;
  std::function<void()> set;
  std::string groups;
  std::vector<double> rows;  // KMIDEF words per node
};

TEST_F(ReadBack, InitialValueRows) {
  const std::string square = "1 0.0 0.0\n2 1.0 0.0\n3 1.0 1.0\n4 0.0 1.0\n";
  const std::vector<XiniCase> cases = {
      {"comp 2D, one group 1..NOMAX: w ignored",
       [] {
         C.ITYPE = Problem::compressible;
         C.IDEF = C.KMIDEF = 4;
         C.Redn = 2.0;
         C.Refu = 3.0;
         C.Repr = 5.0;
       },
       "1 4 1 2.0 3.0 0.0 9.0 7.0\n",
       {1, 1, 0, 3.0, 1, 1, 0, 3.0, 1, 1, 0, 3.0, 1, 1, 0, 3.0}},
      {"overlapping groups: the later wins; N3 beyond the range covers N1",
       [] {},
       "1 4 1 0.0 1.0 2.0 0.0 3.0\n2 3 1 0.0 4.0 5.0 0.0 6.0\n4 4 9 0.0 7.0 8.0 0.0 9.0\n",
       {1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 8, 9}},
      {"inco MONO 2: pressure relative to Repr",
       [] {
         C.MONO = Method::art;
         C.Repr = 3.0;
         C.Refu = 2.0;
         C.Redn = 0.5;
       },
       "1 4 1 0.0 2.0 4.0 0.0 3.0\n",
       {1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0}},
      {"heat: the temperature over Reft (Redn does not enter)",
       [] {
         C.ITYPE = Problem::heat;
         C.IDEF = C.KMIDEF = 1;
         C.Redn = 3.0;
         C.Reft = 2.0;
       },
       "1 4 1 300.0\n",
       {150, 150, 150, 150}},
      {"inco with heat transfer: u, v, T, p",
       [] {
         C.ITYPE = Problem::inco_heat;
         C.IDEF = C.KMIDEF = 4;
         C.Reft = 100.0;
         C.Repr = 2.0;
       },
       "1 4 1 0.0 1.0 2.0 0.0 300.0 4.0\n",
       {1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2}},
  };
  for (const XiniCase& c : cases) {
    fresh();
    c.set();
    mesh(square, "1\n1 2 3\n2\n1 3 4\n");
    section(XINI_SECT, "*xini", c.groups);
    replay();
    ASSERT_GE(a.state.size(), c.rows.size()) << c.what;
    for (std::size_t k = 0; k < c.rows.size(); ++k)
      EXPECT_NEAR(a.state[k], c.rows[k], 1e-14) << c.what << ", word " << k + 1;
  }
}

TEST_F(ReadBack, InitialValueEchoAndReferenceWarning) {
  C.ITYPE = Problem::inco_heat;
  C.IDEF = C.KMIDEF = 4;
  C.Reft = 1.0e-7;
  mesh("1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n", "1\n1 2 3\n");
  section(XINI_SECT, "*xini", "1 3 1 1.0 2.0 3.0 4.0 5.0 6.0\n2 2 1 1.0 2.0 3.0 4.0 5.0 6.0\n");
  replay();
  const std::string s = screen();
  EXPECT_NE(
      s.find(
          "\n Reading back initial conditions for gas flow\n Total number of group cards =      2\n"),
      std::string::npos)
      << s;
  EXPECT_NE(
      s.find(
          "\n   N1   N2   N3   DENSITY      U-VELO       V-VELO       W-VELO TEMPERATURE  PRESSURE\n"),
      std::string::npos)
      << s;
  // each group on two lines, after the warning it gives once
  EXPECT_EQ(count(s, "Please check *flcn control cards for reference values"), 2);
  EXPECT_NE(
      s.find(
          "\n Refu =     1.000000\n\n Reft =     0.000000\n\n     1     3  10.100000E+010.200000E+010.300000E+01"
          "0.000000E+000.500000E+08\n0.600000E+01\n"),
      std::string::npos)
      << s;
}

TEST_F(ReadBack, ACompressibleStartNeedsAPositiveDensityAndPressure) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"1 3 1 -1.0 0.0 0.0 0.0 1.0", "The initial-value group 1 3 1 gives the density -1."},
      {"1 3 1 0.0 0.0 0.0 0.0 1.0", "The initial-value group 1 3 1 gives the density 0."},
      {"1 3 1 1.0 0.0 0.0 0.0 -2.5", "The initial-value group 1 3 1 gives the pressure -2.5."},
      {"1 3 1 1.0 0.0 0.0 0.0 0.0", "The initial-value group 1 3 1 gives the pressure 0."},
  };
  for (const auto& c : cases) {
    fresh();
    C.ITYPE = Problem::compressible;
    C.IDEF = C.KMIDEF = 4;
    mesh("1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n", "1\n1 2 3\n");
    section(XINI_SECT, "*xini", "1 3 1 1.0 0.0 0.0 0.0 1.0\n" + std::string(c.line) + "\n");
    const std::string s = stops([&] { replay(); }, c.line);
    EXPECT_NE(s.find(c.message), std::string::npos) << c.line << "\n" << s;
    EXPECT_NE(s.find("(line 2 of the initial-value section)"), std::string::npos) << s;
  }
}

TEST_F(ReadBack, InitialValuesOverGappedNumbersSkipTheGaps) {
  C.ITYPE = Problem::compressible;
  C.IDEF = C.KMIDEF = 4;
  mesh("10 0.0 0.0\n20 1.0 0.0\n30 0.0 1.0\n", "1\n10 20 30\n");
  section(XINI_SECT, "*xini", "1 30 1 2.0 0.0 0.0 0.0 1.4\n");
  replay();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.state[a.row_word(i + 1, 1)], 2.0) << i;
}

// --------------------------------------------------------- boundary conditions

TEST_F(ReadBack, BoundaryConditionWordsAndFlags) {
  C.ITYPE = Problem::compressible;
  C.IDEF = C.KMIDEF = 4;
  C.IVSCO = 1;
  C.Refu = 50.0;
  C.Reft = 300.0;
  C.CONDUT = 2.0;
  C.Refl = 1.0;
  std::string nodes;
  for (int n = 1; n <= 12; ++n) nodes += std::to_string(n) + " " + std::to_string(n) + ".0 0.0\n";
  mesh(nodes, "1\n1 2 3 4\n2\n5 6 7 8\n3\n9 10 11 12\n");
  section(BCDS_SECT, "*bcds",
          "1 10 1 100.0 ux\n11 300.0 temp\n12 300.0 te\n12 6.0 flux\n7 1.0 cnyf\n3 -1.0 cnxb\n");
  replay();
  bcdsbak();
  for (int i = 1; i <= 12; ++i) {
    const std::size_t w = a.row_word(i, 2);
    EXPECT_EQ(a.state[w], i <= 10 ? 2.0 : -7.0) << i;  // rho u = 100 / (Redn Refu)
    EXPECT_EQ(a.bc_fixed[w], i <= 10 ? 1 : 0) << i;
  }
  // the wall word after the rows: a temperature, then a flux replacing it
  EXPECT_EQ(a.state[a.node_word(4, 11)], 1.0);
  EXPECT_EQ(a.bc_fixed[a.node_word(4, 11)], 1);
  EXPECT_EQ(a.state[a.node_word(4, 12)], 1.0 * 6.0 / (2.0 * 300.0));
  EXPECT_EQ(a.bc_fixed[a.node_word(4, 12)], 2);
  EXPECT_EQ(C.IBCFX2, 1);
  EXPECT_EQ(C.IBCFIX, 1);
  // normals, unscaled: far field of node 7 (component 2), wall of node 3
  EXPECT_EQ(C.IBCD, 1);
  EXPECT_EQ(a.ifr[a.node_word(1, 7)], 1);
  EXPECT_EQ(a.normal(0, 7, 2), 1.0);
  EXPECT_EQ(a.ibn[a.node_word(1, 3)], 1);
  EXPECT_EQ(a.normal(1, 3, 1), -1.0);
  int marks = 0;
  for (const int32_t m : a.ibn) marks += m;
  for (const int32_t m : a.ifr) marks += m;
  EXPECT_EQ(marks, 2);
  EXPECT_FALSE(exists("bcds.tmp")) << "read once and deleted";
  EXPECT_NE(
      screen().find(
          "\n\n Total number of boundary conditions =      6\n\n Normalization of boundary conditions\n\n"),
      std::string::npos)
      << screen();
}

TEST_F(ReadBack, BoundaryConditionsWithoutRecordsOnlyClear) {
  C.IDEF = C.KMIDEF = 3;  // inco 2D
  mesh("1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n", "1\n1 2 3\n");
  replay();
  bcdsbak();
  EXPECT_EQ(std::vector<int32_t>(a.bc_fixed.begin(), a.bc_fixed.begin() + 9),
            std::vector<int32_t>(9, 0));
  // the pressure level of an incompressible planar run is fixed at node 1
  EXPECT_EQ(a.state[a.node_word(3, 1)], 1.0);
  EXPECT_EQ(a.bc_fixed[a.node_word(3, 1)], 1);
  EXPECT_EQ(a.normals, std::vector<double>(12, 0.0));
  EXPECT_EQ(std::vector<int32_t>(a.ibn.begin(), a.ibn.begin() + 3), std::vector<int32_t>(3, 0));
}

TEST_F(ReadBack, ConicalRunKeepsBcdsTmp) {
  C.ITYPE = Problem::compressible;
  C.MONO = Method::conical;
  C.IDEF = C.KMIDEF = 5;
  mesh("1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n", "1\n1 2 3\n");
  section(BCDS_SECT, "*bcds", "1 3 1 1.0 rho\n");
  replay();
  bcdsbak();
  EXPECT_TRUE(rt::units::is_open(U.IBCDU));
  EXPECT_EQ(a.state[0], 1.0);
}

// ------------------------------------------------- references that stop

struct StopCase {
  const char* what;
  Reader reader;  // a section after the mesh of nodes 10, 20, 30, 40 (40 unused)
  const char* header;
  const char* body;
  std::vector<std::string> message;
};

TEST_F(ReadBack, BadReferencesStopNamingThem) {
  const std::vector<StopCase> cases = {
      {"element naming a node no record gives",
       ELEM_SECT,
       "*elem",
       "6\n10 20 25\n",
       {"The node 25 of element 6 is given by no node record."}},
      {"face naming a missing element",
       LINT,
       "*face",
       "1 9 4 1 1\n",
       {"The face group 1 9 4 1 1 names element 5, which the element section does not give."}},
      {"face group against its step",
       LINT,
       "*face",
       "5 1 2 1 1\n",
       {"The face group 5 1 2 1 1 runs against its step and covers no element."}},
      {"face side 0",
       LINT,
       "*face",
       "1 0 1\n",
       {"Under *face boundary element control cards", "Fatal error !, nface = 0 is illegal. "}},
      {"initial value above NOMAX",
       XINI_SECT,
       "*xini",
       "10 50 10 1.0\n",
       {"The initial-value group 10 50 10 names node 50, above the largest node number 40."}},
      {"initial value on a number no node carries",
       XINI_SECT,
       "*xini",
       "15 1.0\n",
       {"The initial-value group 15 15 1 covers no node of the mesh (no node record, or no element, uses its "
        "numbers)."}},
      {"initial value on the inactive node",
       XINI_SECT,
       "*xini",
       "40 1.0\n",
       {"The initial-value group 40 40 1 covers no node of the mesh",
        "(line 1 of the initial-value section)"}},
      {"initial values that leave a node without a start",
       XINI_SECT,
       "*xini",
       "10 20 10 1.0 0.0 0.0 0.0 1.0\n",
       {"Node 30 gets no initial value: no line of the initial-value section covers it."}},
      {"an initial-value group against its step",
       XINI_SECT,
       "*xini",
       "10 30 10 1.0 0.0 0.0 0.0 1.0\n30 10 10 1.0 0.0 0.0 0.0 1.0\n",
       {"The initial-value group 30 10 10 runs against its step and covers no node.",
        "(line 2 of the initial-value section)"}},
      {"an empty initial-value section", XINI_SECT, "*xini", "", {"Node 10 gets no initial value"}},
      {"periodic pair naming a missing node",
       PBCD_SECT,
       "*pbcd",
       "10 15\n",
       {"The periodic pair line 10 10 1 15 15 15 names node 15, which is no node of the mesh."}},
      {"periodic ranges of different lengths",
       PBCD_SECT,
       "*pbcd",
       "10 30 10 20 30 10\n",
       {"The periodic pair line 10 30 10 20 30 10 pairs 3 nodes with 2."}},
      {"boundary condition above NOMAX",
       BCDS_SECT,
       "*bcds",
       "30 50 10 0.0 ux\n",
       {"Fatal error !", "Nod-Max =           40", "Nod-current =           50",
        "Which is lagerst than Nodmax"}},
      {"boundary condition on a number no node carries",
       BCDS_SECT,
       "*bcds",
       "11 0.0 ux\n",
       {"The boundary condition \"ux\" on nodes 11 11 1 covers no node of the mesh"}},
      {"boundary condition with an unknown label",
       BCDS_SECT,
       "*bcds",
       "10 0.0 vx\n",
       {"The boundary condition \"vx\" on nodes 10 10 1 means nothing here:"}},
      {"a third velocity in a planar run",
       BCDS_SECT,
       "*bcds",
       "10 0.0 wz\n",
       {"The boundary condition \"wz\" on nodes 10 10 1 means nothing here:",
        "the run has no velocity component 3."}},
      {"a label of another problem type",
       BCDS_SECT,
       "*bcds",
       "10 1.0 fi\n",
       {"it fixes nothing in a run of problem type 1"}},
  };
  for (const StopCase& c : cases) {
    fresh();
    mesh("10 0.0 0.0\n20 1.0 0.0\n30 0.0 1.0\n40 9.0 9.0\n", "1\n10 20 30\n");
    section(c.reader, c.header, c.body);
    const std::string s = stops(
        [&] {
          replay();
          if (c.reader == BCDS_SECT) bcdsbak();
        },
        c.what);
    for (const std::string& line : c.message)
      EXPECT_NE(s.find(" " + line), std::string::npos) << c.what << "\n" << s;
  }
}

TEST_F(ReadBack, BoundaryRangeBeyondNOMAXAppliesTheNodesBeforeIt) {
  mesh("1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n", "1\n1 2 3\n");
  section(BCDS_SECT, "*bcds", "2 5 1 4.0 ux\n");
  replay();
  EXPECT_THROW(bcdsbak(), rt::Stop);
  EXPECT_EQ(a.state[a.row_word(2, 1)], 4.0);
  EXPECT_EQ(a.state[a.row_word(3, 1)], 4.0);
  EXPECT_NE(screen().find("\n\n N1=      2 N2=      5 N3=     1 ux              =0.400000E+01\n"),
            std::string::npos)
      << screen();
}

TEST_F(ReadBack, SectionsNamingNodesMustFollowTheMesh) {
  section(NODE_SECT, "*node", "1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n");
  section(XINI_SECT, "*xini", "1 3 1 1.0\n");
  section(ELEM_SECT, "*elem", "1\n1 2 3\n");
  const std::string s = stops([&] { replay(); }, "initial values before the elements");
  EXPECT_NE(s.find("The initial-value section comes before the element and node sections"),
            std::string::npos)
      << s;
  fresh();
  section(LINT, "*face", "1 1 1\n");
  mesh("1 0.0 0.0\n2 1.0 0.0\n3 0.0 1.0\n", "1\n1 2 3\n");
  EXPECT_NE(stops([&] { replay(); }, "faces first")
                .find("The face section comes before the element section"),
            std::string::npos);
}

}  // namespace
