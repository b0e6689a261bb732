// Volume views of the space-marching field: the same six views, from the
// dense element-node table of a marching mesh (stations of points and an
// apex), written once with step 0.
#include <gtest/gtest.h>

#include "runtime/message.hpp"
#include "solver/post/gas_views.hpp"
#include "tests/post/gmsh_reader.hpp"
#include "tests/post/view_meshes.hpp"
#include "tests/support/fixture.hpp"

namespace {

using post_test::record_key;
using post_test::record_lines;
using tharsil::C;

// nix - 1 stations of niy points, then the apex at the origin as the last
// node; quadrilaterals between neighbouring stations, station pair after
// station pair, then the triangles that join the apex to the first station.
struct MarchingMesh {
  mesh_test::Mesh mesh;
  std::vector<int32_t> ielty, nod;  // four entries per element
};
MarchingMesh marching_mesh(int nix, int niy) {
  MarchingMesh mm;
  mesh_test::Mesh& m = mm.mesh;
  m.idim = 2;
  auto at = [&](int s, int j) { return (s - 1) * niy + j; };
  for (int s = 1; s <= nix - 1; ++s)
    for (int j = 1; j <= niy; ++j) m.node({0.5 * s, 0.0625 * s * j, 0});
  const int32_t apex = m.node({0, 0, 0});
  auto element = [&](std::vector<int32_t> nodes) {
    mm.ielty.push_back(static_cast<int32_t>(nodes.size()));
    nodes.resize(4, 0);
    mm.nod.insert(mm.nod.end(), nodes.begin(), nodes.end());
    m.element(std::vector<int32_t>(nodes.begin(), nodes.begin() + mm.ielty.back()));
  };
  for (int s = 1; s <= nix - 2; ++s)
    for (int j = 1; j <= niy - 1; ++j)
      element({at(s, j), at(s + 1, j), at(s + 1, j + 1), at(s, j + 1)});
  for (int j = 1; j <= niy - 1; ++j) element({apex, at(1, j), at(1, j + 1)});
  return mm;
}

class MarchingVolumeViews : public testing_support::RunFixture {
 protected:
  void write_views(MarchingMesh& mm) {
    post_test::set_gas_control(2, 4, mm.mesh, 0);
    // The marched state is in the deck's units: the views write it unscaled,
    // which the expected values of these references give.
    C.Repr = 1.0 / C.GAM;
    C.Redn = C.Reft = C.Refu = 1.0;
    C.MAXNPE = 4;
    state_ = post_test::gas_state(mm.mesh, 4);
    tharsil::post::GMSH_VOL_SLAR(mm.ielty, state_, mm.mesh.coord, mm.nod);
  }
  std::vector<double> state_;
};

const char* kFiles[] = {"mach_number_00000000.pos", "pressure_00000000.pos",
                        "temperature00000000.pos",  "density_00000000.pos",
                        "vmag_00000000.pos",        "vel_vector_00000000.pos"};

TEST_F(MarchingVolumeViews, QuadranglesThenApexTrianglesOpenInGmsh) {
  MarchingMesh mm = marching_mesh(5, 4);
  write_views(mm);
  EXPECT_EQ(screen_lines()[0], " ndt=           0");
  for (const char* name : kFiles) {
    const auto recs = record_lines(read_file(name));
    ASSERT_EQ(recs.size(), 12u) << name;
    const bool vec = std::string(name).find("vector") != std::string::npos;
    for (std::size_t k = 0; k < recs.size(); ++k)
      EXPECT_EQ(record_key(recs[k]), std::string(vec ? "V" : "S") + (k < 9 ? "Q" : "T")) << name;
    // every triangle begins with the apex
    EXPECT_EQ(recs[9].substr(3, 43), "(  0.00000E+00,  0.00000E+00,  0.00000E+00,") << name;
  }

  SKIP_WITHOUT_GMSH();
  std::map<std::string, post_test::GmshView> views;
  ASSERT_TRUE(post_test::load_every_view(views));
  ASSERT_EQ(views.size(), 6u);
  for (const auto& [name, view] : views) {
    ASSERT_EQ(view.elements.size(), 12u) << name;
    EXPECT_EQ(post_test::check_node_values(name, view, mm.mesh, 4), 9 * 4 + 3 * 3) << name;
    for (const auto& e : view.elements)
      for (const auto& x : e.xyz) EXPECT_EQ(x[2], 0.0);
  }
}

TEST_F(MarchingVolumeViews, DefaultMeshHoldsTwoThousandRecords) {
  MarchingMesh mm = marching_mesh(101, 21);
  write_views(mm);
  for (const char* name : kFiles) {
    const auto recs = record_lines(read_file(name));
    ASSERT_EQ(recs.size(), 2000u) << name;
    // 1980 quadrangles, then 20 triangles
    std::size_t first_triangle = 0;
    while (first_triangle < recs.size() && recs[first_triangle][1] == 'Q') ++first_triangle;
    EXPECT_EQ(first_triangle, 1980u) << name;
    for (std::size_t k = first_triangle; k < recs.size(); ++k)
      EXPECT_EQ(recs[k][1], 'T') << name << " record " << k;
  }
}

TEST_F(MarchingVolumeViews, ElementLongerThanItsTableColumnStops) {
  MarchingMesh mm = marching_mesh(3, 2);
  mm.ielty[0] = 5;
  EXPECT_THROW(write_views(mm), rt::Stop);
  EXPECT_NE(screen().find("element 1 has 5 nodes, more than the 4"), std::string::npos) << screen();
}

}  // namespace
