// Boundary-face groups restated for converted elements: the face lines
// written, the faces they name against the nodes of the old face, the range
// mode of the duct generator and the groups refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/meshgen/meshgen.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;
using testing_support::lines_of;

using Remap = void (*)(int32_t, int32_t, int32_t, int32_t, int32_t);

class FaceRemap : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    rt::units::open_memory(U.IGEOU);
  }
  std::vector<std::string> deck_lines() const { return lines_of(rt::units::memory_text(U.IGEOU)); }
};

TEST_F(FaceRemap, GroupsBecomeFaceLinesOfTheNewElements) {
  struct Case {
    Remap remap;
    int32_t b, l, i, nsid, npar;
    std::vector<std::string> deck;
  };
  const std::vector<Case> cases = {
      // Triangles 6, 10, 14 on side 3 (N4 N1 of the quadrilateral).
      {meshgen::FACE_TRI, 3, 7, 2, 4, 1, {"           6,          14,           4, 3, 1"}},
      {meshgen::FACE_TET,
       1,
       1,
       1,
       5,
       0,
       {"           9,           9,          12, 1, 0",
        "          10,          10,          12, 1, 0"}},
      {meshgen::FACE_PYR, 2, 2, 1, 6, 1, {"          12,          12,           6, 1, 1"}},
      // The first prism group reaches the deck blank-separated.
      {meshgen::FACE_PRI,
       1,
       4,
       1,
       1,
       1,
       {"           1           7           2           1           1",
        "           2,           8,           2, 1, 1"}},
      {meshgen::FACE_PRI,
       3,
       3,
       1,
       6,
       10,
       {"           6           6           2           5          10"}},
  };
  for (const Case& c : cases) {
    fresh();
    c.remap(c.b, c.l, c.i, c.nsid, c.npar);
    EXPECT_EQ(deck_lines(), c.deck) << c.b << " " << c.l << " " << c.i << " " << c.nsid;
    // Screen (and log) always get the comma form.
    const auto shown = screen_lines();
    ASSERT_EQ(shown.size(), c.deck.size());
    for (const auto& s : shown) EXPECT_EQ(s.substr(12, 1), ",") << s;
  }
}

// Each new face lies on the old face: its nodes, through the new element's
// nodes in the old element's numbering, are nodes of the old side or face.
TEST_F(FaceRemap, NewFacesLieOnTheOldFace) {
  struct Conv {
    int mode, sides, per;                                 // old sides, new elements per old one
    std::vector<std::vector<int>> old_face;               // old face -> old local nodes
    std::vector<std::vector<int>> new_elem;               // new element j -> old local nodes
    std::vector<std::vector<std::vector<int>>> new_face;  // per new element: face -> its nodes
  };
  const std::vector<std::vector<int>> tri_sides = {{1, 2}, {2, 3}, {3, 1}};
  const std::vector<std::vector<int>> pri_faces = {
      {1, 2, 3}, {4, 5, 6}, {1, 2, 5, 4}, {2, 3, 6, 5}, {3, 1, 4, 6}};
  const std::vector<Conv> convs = {
      {3, 4, 2, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {{1, 2, 3}, {1, 3, 4}}, {tri_sides, tri_sides}},
      {6,
       6,
       2,
       {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}},
       {{1, 2, 3, 5, 6, 7}, {1, 3, 4, 5, 7, 8}},
       {pri_faces, pri_faces}},
  };
  for (const Conv& c : convs) {
    for (int e : {1, 2, 5}) {
      std::vector<bool> covered(c.sides + 1, false);
      for (int k = 1; k <= c.sides; ++k) {
        meshgen::FaceGroup g[2];
        const int n = meshgen::face_remap(c.mode, e, e, 1, k, g);
        for (int j = 0; j < n; ++j) {
          SCOPED_TRACE(testing::Message()
                       << "mode " << c.mode << " element " << e << " face " << k);
          EXPECT_EQ(g[j].first, g[j].last);
          EXPECT_EQ(g[j].inc, c.per);
          const int local = g[j].first - c.per * (e - 1);  // 1..per within the old element
          ASSERT_GE(local, 1);
          ASSERT_LE(local, c.per);
          const auto& faces = c.new_face[local - 1];
          ASSERT_GE(g[j].nsid, 1);
          ASSERT_LE(g[j].nsid, static_cast<int>(faces.size()));
          for (int v : faces[g[j].nsid - 1]) {
            const int old = c.new_elem[local - 1][v - 1];
            const auto& f = c.old_face[k - 1];
            EXPECT_NE(std::find(f.begin(), f.end(), old), f.end()) << "node " << old;
          }
        }
        covered[k] = n > 0;
      }
      EXPECT_EQ(std::count(covered.begin() + 1, covered.end(), true), c.sides);
    }
  }
}

std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>> handed;
void record(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  handed.emplace_back(a, b, c, d, e);
}

TEST_F(FaceRemap, RangeModeHandsShiftedGroupsToThePatchSide) {
  handed.clear();
  meshgen::face_range_sink = record;
  C.IGEOF = 1;
  C.NEM = 100;
  meshgen::FACE_PYR(1, 10, 1, 2, 7);
  meshgen::FACE_TET(1, 1, 1, 5, 7);
  meshgen::face_range_sink = meshgen::MBCD_RENUM;
  C.IGEOF = 0;
  const decltype(handed) want = {{102, 156, 6, 1, 2}, {109, 109, 12, 1, 5}, {110, 110, 12, 1, 5}};
  EXPECT_EQ(handed, want);
  EXPECT_TRUE(deck_lines().empty());
  EXPECT_TRUE(screen_lines().empty());
}

TEST_F(FaceRemap, SideOutsideTheElementStopsNamingTheGroup) {
  struct Case {
    Remap remap;
    int32_t nsid;
    std::string sides;
  };
  const std::vector<Case> cases = {{meshgen::FACE_TRI, 5, "1 to 4"},
                                   {meshgen::FACE_TET, 7, "1 to 6"},
                                   {meshgen::FACE_PYR, 0, "1 to 6"},
                                   {meshgen::FACE_PRI, -1, "1 to 6"}};
  for (const Case& c : cases) {
    fresh();
    int status = 0;
    try {
      c.remap(4, 9, 1, c.nsid, 1);
    } catch (const rt::Stop& s) {
      status = s.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(screen().find("Boundary face group 4, 9, 1 names side " + std::to_string(c.nsid)),
              std::string::npos)
        << screen();
    EXPECT_NE(screen().find("sides " + c.sides), std::string::npos);
    EXPECT_TRUE(deck_lines().empty());
  }
}

}  // namespace
