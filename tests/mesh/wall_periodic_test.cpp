// Wall start condition, permanent wall condition and periodic copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;

// Two 4-node quadrilaterals side by side:
//   4---5---6
//   | 1 | 2 |
//   1---2---3
struct TwoQuads {
  std::vector<int32_t> node_list = {1, 2, 5, 4, 2, 3, 6, 5};
  std::vector<int32_t> words = {4, 4, 0, 0, 0,
                                4, 0, 0, 1, 1};  // NPE, sides, start, shape, material
  topo::ElemTable table() { return {words, 2}; }
};

class WallPeriodic : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    C.GAM = 1.4;
    C.IDIM = 2;
    C.IDEF = 4;
    C.KMIDEF = 4;
    fill();
  }
  void fill() {
    C.INODE = 6;
    U.clear();
    for (int n = 0; n < 6; ++n) U.insert(U.end(), {2.0, 6.0, 8.0, 50.0});  // u = 3, v = 4
  }
  std::vector<double> node(int n) const {
    return std::vector<double>(U.begin() + (n - 1) * C.KMIDEF, U.begin() + n * C.KMIDEF);
  }
  std::vector<double> U;
};

TEST_F(WallPeriodic, StartConditionZeroesTheVelocityOfWallFaceNodes) {
  TwoQuads m;
  // Side 1 of element 1 (nodes 1 2) is a wall; side 2 of element 2 (nodes 3 6) a far field.
  const std::vector<int32_t> elem = {1, 2}, side = {1, 2}, type = {10, 0};
  C.NFACE = 2;
  struct Case {
    int iwall, ivsco;
    std::vector<int> still;  // nodes whose velocity stays
  };
  const Case cases[] = {
      {0, 0, {3, 4, 5, 6}},
      {1, 1, {3, 4, 5, 6}},  // the wall key counts every face only in inviscid runs
      {1, 0, {4, 5}},
  };
  for (const Case& c : cases) {
    fill();
    C.IWALL = c.iwall;
    C.IVSCO = c.ivsco;
    WALL_NOSLIP(U, BFaceList{elem, side, type}, m.table(), m.node_list, flow_kind(C));
    for (int n = 1; n <= 6; ++n) {
      const bool still = std::find(c.still.begin(), c.still.end(), n) != c.still.end();
      EXPECT_EQ(node(n),
                still ? std::vector<double>({2, 6, 8, 50}) : std::vector<double>({2, 0, 0, 25}))
          << "node " << n << " iwall " << c.iwall << " ivsco " << c.ivsco;
    }
    const auto lines = screen_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "  ");
    EXPECT_EQ(lines.back(), " Set initial velocity along solid wall to zero");
  }
}

TEST_F(WallPeriodic, StartConditionOnALineMesh) {
  C.IDIM = 1;
  C.IDEF = 3;
  C.KMIDEF = 3;
  C.INODE = 3;
  C.NFACE = 1;
  U = {1, 2, 10, 1, 2, 10, 1, 2, 10};
  std::vector<int32_t> node_list = {1, 2, 2, 3}, words = {2, 2, 0, 0, 0, 2};
  const std::vector<int32_t> elem = {2}, side = {1}, type = {10};
  WALL_NOSLIP(U, BFaceList{elem, side, type}, topo::ElemTable{words, 2}, node_list, flow_kind(C));
  EXPECT_EQ(U, (std::vector<double>{1, 2, 10, 1, 0, 8, 1, 0, 8}));
}

TEST_F(WallPeriodic, WallFacesThatNameNoSideStopTheRun) {
  TwoQuads m;
  C.NFACE = 1;
  struct Case {
    int32_t elem, side;
    const char* message;
  };
  const Case cases[] = {
      {1, 5, "Wall face 1 (element 1, side 5) is not a side of its element kind."},
      {3, 1, "Wall face 1 (element 3, side 1) names no element of the mesh."},
      {0, 1, "Wall face 1 (element 0, side 1) names no element of the mesh."},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> elem = {c.elem}, side = {c.side}, type = {10};
    EXPECT_THROW(WALL_NOSLIP(U, BFaceList{elem, side, type}, m.table(), m.node_list, flow_kind(C)),
                 rt::Stop);
    EXPECT_NE(screen().find(c.message), std::string::npos) << screen();
  }
}

TEST_F(WallPeriodic, PermanentWallCondition) {
  struct Case {
    const char* what;
    int itype, iwall, iturb, ibvis, kmidef;
    std::vector<double> before;
    std::vector<int32_t> flags_before;
    std::vector<double> after;
    std::vector<int32_t> flags_after;
  };
  const Case cases[] = {
      {"no-slip wall", 2, 0, 0, 1, 4, {2, 6, 8, 50}, {0, 0, 0, 0}, {2, 0, 0, 25}, {0, 1, 1, 0}},
      {"slip wall: zeroed at set-up, free later",
       2,
       0,
       0,
       0,
       4,
       {2, 6, 8, 50},
       {0, 0, 0, 0},
       {2, 0, 0, 25},
       {0, 0, 0, 0}},
      {"turbulent wall",
       2,
       0,
       1,
       1,
       6,
       {2, 6, 8, 50, 0.7, 0.8},
       {0, 0, 0, 0, 0, 0},
       {2, 0, 0, 25, 0, 0},
       {0, 1, 1, 0, 1, 1}},
      {"wall key: free momentum only, energy kept",
       2,
       1,
       0,
       1,
       4,
       {2, 6, 8, 50},
       {0, 0, 1, 0},
       {2, 0, 8, 50},
       {0, 1, 1, 0}},
      {"incompressible wall", 1, 0, 0, 1, 3, {3, 4, 9}, {0, 0, 0}, {0, 0, 9}, {1, 1, 0}},
      {"incompressible, wall key", 1, 1, 0, 1, 3, {3, 4, 9}, {1, 0, 0}, {3, 0, 9}, {1, 1, 0}},
      {"heat conduction: untouched", 4, 0, 0, 1, 3, {3, 4, 9}, {0, 0, 0}, {3, 4, 9}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    C.ITYPE = Problem{c.itype};
    C.IWALL = c.iwall;
    C.ITURB = c.iturb;
    C.KMIDEF = c.kmidef;
    C.IDEF = c.itype == 2 ? 4 : 3;
    C.INODE = 2;
    C.IBCD = 0;
    // Node 1 on the wall, node 2 inside: the second copy must stay as it is.
    std::vector<double> u = c.before;
    u.insert(u.end(), c.before.begin(), c.before.end());
    std::vector<int32_t> f = c.flags_before;
    f.insert(f.end(), c.flags_before.begin(), c.flags_before.end());
    const std::vector<int32_t> ibn = {1, 0, c.ibvis, 0};
    WALL_FIX(u, f, ibn, flow_kind(C));
    EXPECT_EQ(std::vector<double>(u.begin(), u.begin() + c.kmidef), c.after) << c.what;
    EXPECT_EQ(std::vector<int32_t>(f.begin(), f.begin() + c.kmidef), c.flags_after) << c.what;
    EXPECT_EQ(std::vector<double>(u.begin() + c.kmidef, u.end()), c.before) << c.what;
    EXPECT_EQ(std::vector<int32_t>(f.begin() + c.kmidef, f.end()), c.flags_before) << c.what;
  }
}

TEST_F(WallPeriodic, WallTangencyAndTheWallNodesOnTheFarField) {
  // One node a case, each with the momentum (6, 8): its wall and far-field
  // flags, its far-field and wall normals, its prescribed momentum, and the
  // momentum it keeps.  On the far field the flow leaves where the momentum
  // has a part along the far-field normal; the wall normals point the other
  // way there, so a rule read from them would err.
  struct Case {
    const char* what;
    int32_t ibn, ifr;
    double far[2], wall[2];
    int32_t fixed[2];
    double after[2];
  };
  const Case cases[] = {
      {"wall node: the normal momentum goes", 1, 0, {0, 0}, {0, 1}, {0, 0}, {6, 0}},
      {"a prescribed component stays and takes no part", 1, 0, {0, 0}, {0.6, 0.8}, {1, 0}, {6, 0}},
      {"wall and far field, the flow leaving: the wall holds", 1, 1, {1, 0}, {0, -1}, {0, 0}, {6, 0}},
      {"wall and far field, the flow coming in: the far field's state stays",
       1,
       1,
       {-1, 0},
       {0, 1},
       {0, 0},
       {6, 8}},
      {"far-field node alone", 0, 1, {1, 0}, {0, 1}, {0, 0}, {6, 8}},
      {"interior node", 0, 0, {0, 0}, {0, 1}, {0, 0}, {6, 8}},
  };
  const int32_t inode = int32_t(std::size(cases));
  C.INODE = inode;
  std::vector<double> u, normals(4 * std::size_t(inode));
  std::vector<int32_t> fixed, ibn, ifr;
  for (int32_t n = 0; n < inode; ++n) {
    const Case& c = cases[n];
    u.insert(u.end(), {2.0, 6.0, 8.0, 50.0});
    fixed.insert(fixed.end(), {0, c.fixed[0], c.fixed[1], 0});
    ibn.push_back(c.ibn);
    ifr.push_back(c.ifr);
    for (int k = 0; k < 2; ++k) {
      normals[std::size_t(2 * n + k)] = c.far[k];
      normals[std::size_t(2 * (inode + n) + k)] = c.wall[k];
    }
  }
  WALL_TANGENT(u, fixed, ibn, ifr, normals, 2);
  for (int32_t n = 0; n < inode; ++n) {
    const Case& c = cases[n];
    const double* r = &u[std::size_t(4 * n)];
    EXPECT_EQ(r[0], 2.0) << c.what;
    EXPECT_NEAR(r[1], c.after[0], 1e-14) << c.what;
    EXPECT_NEAR(r[2], c.after[1], 1e-14) << c.what;
    EXPECT_EQ(r[3], 50.0) << c.what << ": the energy stays";
  }
}

TEST_F(WallPeriodic, WallTangencyOnALine) {
  // One node a case, each with the momentum 6 and the energy 50: its wall
  // and far-field flags, whether its momentum is prescribed, and the
  // momentum it keeps.  On a line the wall holds the momentum at zero; a
  // wall node on the far field keeps what the far field gave it, whichever
  // way the flow goes.  No normals are read (none are passed).
  struct Case {
    const char* what;
    int32_t ibn, ifr, fixed;
    double momentum, after;
  };
  const Case cases[] = {
      {"wall node: the momentum goes", 1, 0, 0, 6, 0},
      {"wall node, the flow the other way", 1, 0, 0, -6, 0},
      {"a prescribed momentum stays", 1, 0, 1, 6, 6},
      {"wall and far field, the flow one way", 1, 1, 0, 6, 6},
      {"wall and far field, the flow the other way", 1, 1, 0, -6, -6},
      {"far-field node alone", 0, 1, 0, 6, 6},
      {"interior node", 0, 0, 0, 6, 6},
  };
  C.IDIM = 1;
  C.IDEF = C.KMIDEF = 3;
  const int32_t inode = int32_t(std::size(cases));
  C.INODE = inode;
  std::vector<double> u;
  std::vector<int32_t> fixed, ibn, ifr;
  for (const Case& c : cases) {
    u.insert(u.end(), {2.0, c.momentum, 50.0});
    fixed.insert(fixed.end(), {0, c.fixed, 0});
    ibn.push_back(c.ibn);
    ifr.push_back(c.ifr);
  }
  WALL_TANGENT(u, fixed, ibn, ifr, {}, 1);
  for (int32_t n = 0; n < inode; ++n) {
    const Case& c = cases[n];
    const double* r = &u[std::size_t(3 * n)];
    EXPECT_EQ(r[0], 2.0) << c.what;
    EXPECT_EQ(r[1], c.after) << c.what;
    EXPECT_EQ(r[2], 50.0) << c.what << ": the energy stays";
  }
}

TEST_F(WallPeriodic, NoSlipFlagIsReadFromTheLastBlockWithDeckNormals) {
  C.ITYPE = Problem::compressible;
  C.INODE = 2;
  C.IBCD = 1;  // the wall-flag array has a block of deck-normal marks in between
  std::vector<double> u = {2, 6, 8, 50, 2, 6, 8, 50};
  std::vector<int32_t> f(8, 0);
  const std::vector<int32_t> ibn = {1, 0, 0, 1, 1, 0};
  WALL_FIX(u, f, ibn, flow_kind(C));
  EXPECT_EQ(f, (std::vector<int32_t>{0, 1, 1, 0, 0, 0, 0, 0}));
}

TEST_F(WallPeriodic, WallNodeWithoutDensityIsReportedAndGuarded) {
  C.ITYPE = Problem::compressible;
  C.INODE = 1;
  std::vector<double> u = {0, 0, 0, 5};
  std::vector<int32_t> f(4, 0);
  const std::vector<int32_t> ibn = {1, 1};
  WALL_FIX(u, f, ibn, flow_kind(C));
  EXPECT_EQ(screen(), " i=           1  rk=   0.0000000000000000     \n");
  EXPECT_EQ(log(), screen());
  EXPECT_EQ(u, (std::vector<double>{0, 0, 0, 5}));
  EXPECT_EQ(f, (std::vector<int32_t>{0, 1, 1, 0}));
}

TEST_F(WallPeriodic, PeriodicCopyFollowsThePairOrder) {
  C.INODE = 4;
  C.KMIDEF = 2;
  std::vector<double> u = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<int32_t> f(8, 0);
  C.NPERI = 0;
  PERI_COPY(u, f, {});
  EXPECT_EQ(u, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));

  // Node 2 takes node 1; node 3 then takes node 2, which already holds node 1's values.
  C.NPERI = 2;
  const std::vector<int32_t> pairs = {2, 3, 1, 2};
  PERI_COPY(u, f, pairs);
  EXPECT_EQ(u, (std::vector<double>{1, 2, 1, 2, 1, 2, 7, 8}));
  EXPECT_EQ(f, (std::vector<int32_t>{0, 0, 1, 1, 1, 1, 0, 0}));

  const std::vector<int32_t> bad = {2, 3, 1, 5};
  EXPECT_THROW(PERI_COPY(u, f, bad), rt::Stop);
  EXPECT_NE(screen().find("Periodic pair 2 joins nodes 3 and 5"), std::string::npos) << screen();
}

}  // namespace
