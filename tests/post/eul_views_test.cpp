// Views of the two-fluid run on hand-set node records: the particle values
// and their scaling, the burning views, clean gas and values that are not
// finite written as 0 with a warning per file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/units.hpp"
#include "solver/post/eul_views.hpp"
#include "tests/post/view_meshes.hpp"
#include "tests/support/fixture.hpp"

namespace {

using post_test::record_lines;
using tharsil::C;

class EulViews : public testing_support::RunFixture {
 protected:
  // Three nodes on a line, two elements; records of KMIDEF values:
  // node 1 dusty, node 2 clean gas (n 0), node 3 of zero gas density.
  void write(bool burn) {
    m_ = post_test::line_of_three();
    post_test::set_gas_control(1, 3, m_, 4);
    C.IBURN = burn ? 1 : 0;
    C.ISPIE = burn ? 4 : 3;
    C.KMIDEF = 2 * C.ISPIE;
    C.DREF = 5e-6;
    const double p = 1 / post_test::GAMMA, e = p / (post_test::GAMMA - 1);
    // gas rho, rho u, E [, oxygen]; particles n, n up, n Tp [, n r]
    const auto row = [&](double rho, double n) {
      std::vector<double> r = {rho, 0.3 * rho, e + 0.045 * rho};
      if (burn) r.push_back(0.25 * rho);
      r.insert(r.end(), {n, -0.2 * n, 1.5 * n});
      if (burn) r.push_back(0.8 * n);
      state_.insert(state_.end(), r.begin(), r.end());
    };
    row(2.0, 0.5);
    row(1.0, 0.0);
    row(0.0, 0.5);
    tharsil::post::GMSH_VOL_EU(m_.words, state_, m_.coord, m_.node_list);
  }
  std::string view(const char* prefix) {
    return read_file(tharsil::post::view_file_name(prefix, 4));
  }

  mesh_test::Mesh m_;
  std::vector<double> state_;
};

TEST_F(EulViews, ParticleValuesCleanGasAndValuesThatAreNotFinite) {
  write(false);
  EXPECT_FALSE(exists("p_oxyg_00000004.pos")) << "no burning views";
  EXPECT_EQ(rt::units::next_free(), 43 + 10) << "ten units";
  // concentration n Redn, temperature Tp Reft, speed |up| Refu, vector up Refu
  const std::string c =
      "(  0.00000E+00,  0.00000E+00,  0.00000E+00,  0.50000E+00,  0.00000E+00,"
      "  0.00000E+00) {";
  EXPECT_EQ(record_lines(view("p_concentration_"))[0], "SL " + c + "  0.60000E+00,  0.00000E+00};");
  EXPECT_EQ(record_lines(view("p_temperature_"))[0], "SL " + c + "  0.43200E+03,  0.00000E+00};");
  EXPECT_EQ(record_lines(view("p_vmag_"))[0], "SL " + c + "  0.68000E+02,  0.00000E+00};");
  EXPECT_EQ(record_lines(view("p_vector_"))[0],
            "VL " + c +
                " -0.68000E+02,  0.00000E+00,  0.00000E+00,  0.00000E+00,  0.00000E+00,"
                "  0.00000E+00};");
  // node 3: no gas density, so no Mach number, velocity or temperature
  for (const char* prefix : {"mach_number_", "temperature", "vmag_", "vel_vector_"}) {
    const std::string text = view(prefix);
    EXPECT_EQ(text.find("nan"), std::string::npos) << prefix;
    EXPECT_EQ(text.find("inf"), std::string::npos) << prefix;
    EXPECT_EQ(text.find("NaN"), std::string::npos) << prefix;
  }
  // one value of each gas view but the density, three of the vector
  for (const char* f : {"mach_number_", "pressure_", "temperature", "vmag_"})
    EXPECT_NE(screen().find(" Warning: values not finite written as 0 in " +
                            tharsil::post::view_file_name(f, 4) + ": 1\n"),
              std::string::npos)
        << f << "\n"
        << screen();
  EXPECT_NE(screen().find("vel_vector_00000004.pos: 1\n"), std::string::npos) << "u alone";
  EXPECT_NE(log().find("in temperature00000004.pos: 1"), std::string::npos);
  EXPECT_EQ(screen().find("in density_00000004.pos"), std::string::npos) << "a finite view";
  EXPECT_EQ(screen().find("in p_"), std::string::npos) << "the particle views are finite";
}

TEST_F(EulViews, BurningParticlesAddOxygenAndRadius) {
  write(true);
  EXPECT_EQ(rt::units::next_free(), 43 + 12) << "twelve units";
  // oxygen R(ISPIE) / rho Redn = 0.25 * 1.2, radius n r / n DREF = 0.8 * 5e-6
  EXPECT_NE(view("p_oxyg_").find("{  0.30000E+00,  0.30000E+00};"), std::string::npos);
  EXPECT_NE(view("p_radius_").find("{  0.40000E-05,  0.00000E+00};"), std::string::npos)
      << "clean gas has no radius";
  EXPECT_NE(view("p_temperature_").find("{  0.43200E+03,  0.00000E+00};"), std::string::npos);
  EXPECT_NE(screen().find("in p_oxyg_00000004.pos: 1\n"), std::string::npos)
      << "node 3 has no gas to carry oxygen";
}

}  // namespace
