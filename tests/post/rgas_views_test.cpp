// Views of the reacting-gas run on hand-set node auxiliary records: the gas
// values of a row, the species views one file per species with its own
// name, the wall views of a box, and rows that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/post/rgas_views.hpp"
#include "tests/post/gmsh_reader.hpp"
#include "tests/post/view_meshes.hpp"
#include "tests/support/fixture.hpp"

namespace {

using post_test::record_lines;
using tharsil::C;
namespace post = tharsil::post;

TEST(RgasNodeValues, GasViewsOfOneRow) {
  // GAM 1.4, Repr 2, Redn 1.25, Reft 300, Refu 340; rows T, u, [v, [w]], p,
  // c, H, rho: stored p 0.5 shows 1.4, T 1.2 shows 360, rho 0.8 shows 1.
  struct Case {
    int idef;
    std::vector<double> row;
    double mach, vmag, u, v, w;
  } cases[] = {
      {5, {1.2, 0.3, 0.4, 0.0, 0.5, 0.25, 9.0, 0.8}, 2.0, 170.0, 102.0, 136.0, 0.0},
      {4, {1.2, 0.3, -0.4, 0.5, 0.25, 9.0, 0.8}, 2.0, 170.0, 102.0, -136.0, 0.0},
      {3, {1.2, -0.3, 0.5, 0.25, 9.0, 0.8}, 1.2, 102.0, -102.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const post::GasScales g{1.4, 2.0, 1.25, 300.0, 340.0, c.idef};
    post::ViewBuffers b;
    post::rgas_node_values(g, c.row.data(), 2, b);
    EXPECT_NEAR(b.val(2, 1), c.mach, 1e-12) << c.idef;
    EXPECT_NEAR(b.val(2, 2), 1.4, 1e-12) << c.idef;
    EXPECT_NEAR(b.val(2, 3), 1.0, 1e-12) << c.idef;
    EXPECT_NEAR(b.val(2, 4), 360.0, 1e-12) << c.idef;
    EXPECT_NEAR(b.val(2, 5), c.vmag, 1e-12) << c.idef;
    EXPECT_NEAR(b.vec(2)[0], c.u, 1e-12) << c.idef;
    EXPECT_NEAR(b.vec(2)[1], c.v, 1e-12) << c.idef;
    EXPECT_NEAR(b.vec(2)[2], c.w, 1e-12) << c.idef;
  }
}

TEST(SpeciesFileStems, NamesBecomePlainDistinctFileNames) {
  struct Case {
    std::vector<std::string> names;
    int nspecs;
    std::vector<std::string> stems;
  } cases[] = {
      {{"CH2(S)", "A/B", "C*", "C_"}, 4, {"CH2_S_", "A_B", "C_", "C__4"}},
      {{"H2O             ", "ABCDEFGHIJKLMNOP", "AR+", "c-C3H4.x"},
       4,
       {"H2O", "ABCDEFGHIJKLMNOP", "AR+", "c-C3H4.x"}},
      {{"", " ", ".X", "..", "a\\b\"c"},
       5,
       {"species", "species_2", "species.X", "species..", "a_b_c"}},
      // a species whose files would be a gas view's, or another species'
      {{"pressure", "surf_vmag", "temperature", "A", "A_surf"},
       5,
       {"pressure_1", "surf_vmag_2", "temperature", "A", "A_surf_5"}},
      {{"N2"}, 3, {"N2", "species", "species_3"}},  // fewer names than species
  };
  for (const Case& c : cases)
    EXPECT_EQ(post::species_file_stems(c.names, c.nspecs), c.stems) << c.names[0];
  EXPECT_EQ(post::species_field("a\"b\\c(S)  "), "a_b_c(S)");
}

// A line of three nodes, two elements; rows of LUOLD values with three
// species (H2O, O2 and a name that is no file name), node 3 with no speed
// of sound.
class RgasViews : public testing_support::RunFixture {
 protected:
  void rows(int ivsco) {
    m_ = post_test::line_of_three();
    post_test::set_gas_control(1, 3, m_, 200);
    C.IVSCO = ivsco;
    C.Kmix = 1;
    C.Nspecs = 3;
    luold_ = 3 + 3 + 2 * ivsco + 3 + 3;  // gas, [mu, lambda], Y, rates
    uold_.clear();
    const double ys[3][3] = {{0.25, 0.75, 0.0}, {1.0e-120, 0.5, 0.5}, {0.1, 0.2, 0.7}};
    for (int n = 0; n < 3; ++n) {
      std::vector<double> r = {1.2, 0.3 + 0.1 * n, 0.5, n == 2 ? 0.0 : 0.25, 9.0, 0.8};
      if (ivsco == 1) r.insert(r.end(), {7.0, 8.0});
      r.insert(r.end(), ys[n], ys[n] + 3);
      r.insert(r.end(), {-1.0, -2.0, -3.0});
      uold_.insert(uold_.end(), r.begin(), r.end());
    }
  }
  post::RgasRows at() const { return {uold_, luold_}; }
  void volume() {
    post::GMSH_VOL_RG(m_.words, at(), m_.coord, m_.node_list);
    post::GMSH_SPC_VOL(m_.words, at(), m_.coord, m_.node_list, names_);
  }

  mesh_test::Mesh m_;
  std::vector<double> uold_;
  int32_t luold_ = 0;
  std::vector<std::string> names_ = {"H2O             ", "O2", "A/B(S)"};
};

TEST_F(RgasViews, GasAndSpeciesViewsOfALine) {
  rows(0);
  volume();
  EXPECT_EQ(rt::units::next_free(), 43 + 6 + 3) << "six gas views, one per species";
  const std::string c =
      "(  0.00000E+00,  0.00000E+00,  0.00000E+00,  0.50000E+00,  0.00000E+00,"
      "  0.00000E+00) {";
  // the species values as stored, in the ES form
  const std::string h2o = read_file("H2O_00000200.pos");
  EXPECT_EQ(record_lines(h2o),
            (std::vector<std::string>{
                "SL " + c + "  2.50000E-01, 1.00000E-120};",
                "SL (  0.50000E+00,  0.00000E+00,  0.00000E+00,  0.10000E+01,  0.00000E+00,"
                "  0.00000E+00) { 1.00000E-120,  1.00000E-01};"}));
  EXPECT_NE(h2o.find("\n* H2O post-processing view" + std::string(14, ' ') + "\n"),
            std::string::npos);
  EXPECT_NE(h2o.find("View \"H2O contour plot\" {"), std::string::npos);
  EXPECT_NE(read_file("O2_00000200.pos").find("{  7.50000E-01,  5.00000E-01};"), std::string::npos);
  EXPECT_NE(read_file("A_B_S__00000200.pos").find("View \"A/B(S) contour plot\" {"),
            std::string::npos);
  // the gas views of the stored row; node 3 has no speed of sound
  EXPECT_EQ(record_lines(read_file("temperature00000200.pos"))[0],
            "SL " + c + "  0.34560E+03,  0.34560E+03};");
  EXPECT_EQ(record_lines(read_file("mach_number_00000200.pos"))[1],
            "SL (  0.50000E+00,  0.00000E+00,  0.00000E+00,  0.10000E+01,  0.00000E+00,"
            "  0.00000E+00) {  0.16000E+01,  0.00000E+00};");
  EXPECT_NE(
      screen().find(" Warning: values not finite written as 0 in mach_number_00000200.pos: 1\n"),
      std::string::npos);
  EXPECT_NE(log().find("in mach_number_00000200.pos: 1"), std::string::npos);
  EXPECT_EQ(screen().find("in pressure_"), std::string::npos) << "a finite view";
  // the species lines: unit and the first 30 characters of the name, screen only
  EXPECT_NE(screen().find("\nfile number =  49 file name=H2O_00000200.pos              \n"),
            std::string::npos)
      << screen();
  EXPECT_EQ(log().find("file number ="), std::string::npos);
  EXPECT_NE(log().find("* O2 post-processing view"), std::string::npos);

  // a viscous run's rows carry two more values ahead of the species: the same views
  std::map<std::string, std::string> inviscid;
  for (const char* f :
       {"H2O_00000200.pos", "O2_00000200.pos", "A_B_S__00000200.pos", "density_00000200.pos"})
    inviscid[f] = read_file(f);
  fresh();
  rows(1);
  volume();
  for (const auto& [f, text] : inviscid) EXPECT_EQ(read_file(f), text) << f;

  SKIP_WITHOUT_GMSH();
  std::map<std::string, post_test::GmshView> views;
  ASSERT_TRUE(post_test::load_every_view(views));
  EXPECT_EQ(views.size(), 9u);
  for (const auto& [name, v] : views) EXPECT_EQ(v.elements.size(), 2u) << name;
}

TEST_F(RgasViews, SpeciesViewsOfEdgeCounts) {
  rows(0);
  // no species: the step line, no unit
  C.Nspecs = 0;
  post::GMSH_SPC_VOL(m_.words, at(), m_.coord, m_.node_list, names_);
  EXPECT_EQ(rt::units::next_free(), 43);
  EXPECT_NE(screen().find("ndt="), std::string::npos);
  EXPECT_NE(log().find("ndt="), std::string::npos);
  // no species per node: the wall writer returns at once
  fresh();
  rows(0);
  C.Kmix = 0;
  mesh_test::Faces none;
  post::GMSH_SPC_SRF(m_.words, none.elem, none.side, none.type, at(), m_.coord, m_.node_list,
                     names_);
  EXPECT_EQ(rt::units::next_free(), 43);
  EXPECT_EQ(screen(), "");
}

TEST_F(RgasViews, RowsTheViewsCannotReadStop) {
  struct Case {
    int32_t luold;
    std::size_t values;  // uold entries kept
    bool species;
    const char* says;
  } cases[] = {
      {5, 15, false, "GMSH_VOL_RG: a node auxiliary record of 5 values has no value 6."},
      {8, 24, true, "GMSH_SPC_VOL: a node auxiliary record of 8 values has no value 9."},
      {12, 24, false, "node 3 has no record in the node auxiliary records of 2 nodes."},
  };
  for (const Case& c : cases) {
    fresh();
    rows(0);
    uold_.resize(c.values);
    luold_ = c.luold;
    if (c.species)
      EXPECT_THROW(post::GMSH_SPC_VOL(m_.words, at(), m_.coord, m_.node_list, names_), rt::Stop);
    else
      EXPECT_THROW(post::GMSH_VOL_RG(m_.words, at(), m_.coord, m_.node_list), rt::Stop);
    EXPECT_NE(screen().find(c.says), std::string::npos) << screen();
  }
}

TEST_F(RgasViews, WallViewsOfABox) {
  post_test::Box box = post_test::hex_box(2);
  m_ = box.mesh;
  post_test::set_gas_control(3, 5, m_, 7);
  C.NFACE = static_cast<int32_t>(box.faces.elem.size());
  C.Kmix = 1;
  C.Nspecs = 2;
  C.IVSCO = 0;
  luold_ = 5 + 3 + 2;
  for (int32_t n = 1; n <= m_.inode(); ++n) {
    const auto x = m_.at(n);
    const double y = 0.1 + 0.5 * x[0];
    uold_.insert(uold_.end(), {1.0 + x[2], 0.3, 0.4 * x[1], -0.1, 0.6, 1.0, 5.0, 1.1, y, 1 - y});
  }
  const std::vector<std::string> names = {"H2O", "N2"};
  const auto& f = box.faces;
  post::chem_surf_gmsh_out(m_.words, f.elem, f.side, f.type, at(), m_.coord, m_.node_list);
  post::GMSH_SPC_SRF(m_.words, f.elem, f.side, f.type, at(), m_.coord, m_.node_list, names);
  EXPECT_EQ(rt::units::next_free(), 43 + 6 + 2);
  for (const char* v :
       {"surf_mach_number_00000007.pos", "surf_temperature00000007.pos",
        "surf_vel_vector_00000007.pos", "H2O_surf_00000007.pos", "N2_surf_00000007.pos"})
    EXPECT_EQ(record_lines(read_file(v)).size(), 24u) << v;
  // the closing line after the six gas wall views, before the species views
  const std::string s = screen();
  const auto end = s.find("\n end of chem_surf_gmsh_out\n");
  ASSERT_NE(end, std::string::npos) << s;
  EXPECT_LT(s.find("surf_vel_vector_00000007.pos"), end);
  EXPECT_GT(s.find("H2O_surf_00000007.pos"), end);
  EXPECT_NE(log().find("\n end of chem_surf_gmsh_out\n"), std::string::npos);

  SKIP_WITHOUT_GMSH();
  std::map<std::string, post_test::GmshView> views;
  ASSERT_TRUE(post_test::load_every_view(views));
  ASSERT_EQ(views.size(), 8u);
  // every wall node shows the species value of its row
  for (const auto& el : views.at("H2O_surf_00000007.pos").elements)
    for (std::size_t j = 0; j < el.xyz.size(); ++j)
      EXPECT_NEAR(el.values[j], 0.1 + 0.5 * el.xyz[j][0], 1e-6);

  // no wall faces: header, View line and closing only, and the closing line
  fresh();
  m_ = box.mesh;
  post_test::set_gas_control(3, 5, m_, 8);
  C.NFACE = 0;
  mesh_test::Faces none;
  post::chem_surf_gmsh_out(m_.words, none.elem, none.side, none.type, at(), m_.coord, m_.node_list);
  EXPECT_TRUE(record_lines(read_file("surf_pressure_00000008.pos")).empty());
  EXPECT_NE(screen().find(" end of chem_surf_gmsh_out"), std::string::npos);
}

}  // namespace
