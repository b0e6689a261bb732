// The views of reacting-gas runs of the built program, loaded with gmsh: six
// gas views and one view per species at every output, equal to the node and
// species results; in 3D the wall views on the faces of the volume views; a
// long 3D run under a small limit of open files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/compressible/gas_decks.hpp"
#include "tests/e2e/example_runs.hpp"
#include "tests/e2e/result_files.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/e2e/view_checks.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::load_views;
using e2e::Sandbox;
using e2e::Views;
using gas_decks::Deck;
using gas_decks::init_line;

const char* kSpecies = "H2 O2 H2O N2";

const char* kReaction = "2H2+O2=>2H2O 1.0E10 0.0 30000.0\n";

// The deck as a reacting run of the mechanism of `species` and `reactions`,
// the mixture 2 : 1 : 3.76 of H2, O2 and N2 at every node, the pressure
// pocket of `pocket` in a stream of 100 m/s.
std::string reacting(Deck d, const std::string& species, int steps, int nprint,
                     const std::string& pocket, const std::string& reactions = kReaction) {
  const int nodes = static_cast<int>(d.nodes.size());
  d.name = "box";
  d.exec.push_back("chem = on");
  d.flcn = {"refu = 318.30802",
            "refl = 1.0",
            "redn = 1.0",
            "repr = 72375.0",
            "reft = 300.0",
            "resi = 0.0",
            "dt = 2.0e-5",
            "iter = " + std::to_string(steps),
            "npri = " + std::to_string(nprint)};
  d.init = {init_line(1, nodes, 0.8504, 100.0, 20.0, 0.0, 101325.0), pocket};
  std::string t = d.text();
  const std::string more = "*reac\nELEMENTS H O N AR END\nSPECIES " + species +
                           " END\nREACTIONS\n" + reactions + "END\n*ckin\n1 " +
                           std::to_string(nodes) + " 1 h2 2.0 o2 1.0 n2 3.76\n";
  return t.insert(t.rfind("*endd"), more);
}

e2e::RunResult run(const Sandbox& box, const std::string& deck, long open_files = -1) {
  fs::create_directories(fs::path(box.dir()) / "inst");
  box.write("inst/thermdat", e2e::read_text(e2e::source_dir() + "/data/thermdat"));
  box.write("inst/trandat", e2e::read_text(e2e::source_dir() + "/data/trandat"));
  box.write("box.thr", deck);
  e2e::Launch how;
  how.env = {{"KVEL", box.dir() + "/inst"}};
  how.open_files_limit = open_files;
  e2e::Child child = box.start(e2e::tharsil_bin(), how);
  return box.finish(child);
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

TEST(ReactingViews, GasAndSpeciesViewsLoadInGmshWithTheResults) {
  SKIP_WITHOUT_GMSH();
  const Deck d = gas_decks::quad_deck(4, 3, gas_decks::unit_square, {1, 1, 1, 1});
  const std::string deck =
      reacting(d, kSpecies, 4, 2, init_line(7, 8, 1.2, 100.0, 20.0, 0.0, 150000.0));
  Sandbox box;
  const auto r = run(box, deck);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  Views views;
  ASSERT_TRUE(load_views(box, views));
  // steps 2 and 4: six gas views and four species views each, no wall views in 2D
  ASSERT_EQ(views.size(), 20u);
  for (const char* f : {"H2O_00000002.pos", "N2_00000004.pos", "vel_vector_00000004.pos",
                        "temperature00000004.pos"})
    EXPECT_TRUE(views.count(f)) << f;
  for (const auto& [name, v] : views)
    EXPECT_EQ(v.elements.size(), d.elems.size()) << name << ": one record per element";

  const auto gas = e2e::read_snapshots(box.read("pl.box")).back();
  const auto species = e2e::read_snapshots(box.read("spies.box")).back();
  const e2e::ViewColumn pairs[] = {{"temperature00000004.pos", &gas, "temperature"},
                                   {"pressure_00000004.pos", &gas, "pressure"},
                                   {"density_00000004.pos", &gas, "density"},
                                   {"mach_number_00000004.pos", &gas, "mach number"},
                                   {"H2_00000004.pos", &species, "H2"},
                                   {"O2_00000004.pos", &species, "O2"},
                                   {"H2O_00000004.pos", &species, "H2O"},
                                   {"N2_00000004.pos", &species, "N2"}};
  const auto nodes = e2e::read_deck_nodes(deck);
  for (const auto& pc : pairs) e2e::expect_view_shows(views, pc, nodes);
  // a field that is not uniform
  const auto p = gas.by_node(gas.column("pressure"));
  EXPECT_GT(p.at(7), 1.2e5);
  EXPECT_EQ(r.screen.find("not finite"), std::string::npos);
}

TEST(ReactingViews, WallViewsOfABoxAreTheFacesOfItsVolumeViews) {
  SKIP_WITHOUT_GMSH();
  const std::string deck = reacting(gas_decks::hex_deck(2, 1), kSpecies, 2, 100,
                                    init_line(14, 14, 1.2, 0.0, 0.0, 0.0, 150000.0));
  Sandbox box;
  const auto r = run(box, deck);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  Views views;
  ASSERT_TRUE(load_views(box, views));
  ASSERT_EQ(views.size(), 20u) << "six gas and four species views, on the volume and the walls";
  EXPECT_NE(r.screen.find(" end of chem_surf_gmsh_out"), std::string::npos);
  const std::map<std::string, std::string> walls_of = {
      {"mach_number_00000002.pos", "surf_mach_number_00000002.pos"},
      {"pressure_00000002.pos", "surf_pressure_00000002.pos"},
      {"temperature00000002.pos", "surf_temperature00000002.pos"},
      {"density_00000002.pos", "surf_density_00000002.pos"},
      {"vmag_00000002.pos", "surf_vmag_00000002.pos"},
      {"vel_vector_00000002.pos", "surf_vel_vector_00000002.pos"},
      {"H2_00000002.pos", "H2_surf_00000002.pos"},
      {"O2_00000002.pos", "O2_surf_00000002.pos"},
      {"H2O_00000002.pos", "H2O_surf_00000002.pos"},
      {"N2_00000002.pos", "N2_surf_00000002.pos"}};
  for (const auto& [name, wall] : walls_of) {
    e2e::expect_wall_faces(views.at(name), views.at(wall), wall);
    EXPECT_EQ(views.at(wall).elements.size(), 24u) << wall;
  }
}

// Without species unknowns (mixi = of, a mechanism without reactions) the
// gas has the composition of the species group: six gas views on the volume
// and six on the walls at each output, no species view and no species file.
TEST(ReactingViews, RunWithoutSpeciesUnknownsHasNoSpeciesViews) {
  SKIP_WITHOUT_GMSH();
  Deck d = gas_decks::hex_deck(2, 1);
  d.exec = {"mixi = of"};
  const std::string deck =
      reacting(d, kSpecies, 2, 1, init_line(14, 14, 1.2, 0.0, 0.0, 0.0, 150000.0), "");
  Sandbox box;
  const auto r = run(box, deck);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  EXPECT_NE(box.read("outp.log").find("Thermal and species equilibrium parameter-- Kmix   =      0"),
            std::string::npos);
  Views views;
  ASSERT_TRUE(load_views(box, views));
  EXPECT_EQ(views.size(), 24u) << "steps 1 and 2: six gas views on the volume and on the walls";
  for (const auto& [name, v] : views)
    for (const char* sp : {"H2", "O2", "N2"})
      EXPECT_NE(name.rfind(sp, 0), 0u) << name << " is a species view";
  EXPECT_FALSE(box.exists("spies.box"));
  // the pocket has a temperature of the mixture: 150 kPa at 1.2 kg/m3
  const auto gas = e2e::read_snapshots(box.read("pl.box")).back();
  const auto T = gas.by_node(gas.column("temperature"));
  EXPECT_GT(T.at(14), 300.0);
  EXPECT_LT(T.at(14), 500.0);
  EXPECT_NEAR(T.at(1), 300.0, 5.0);
}

TEST(ReactingViews, LongRunKeepsFewFilesOpen) {
  // 40 outputs of a 3D box with five species: 880 view files, 64 open files at most
  Sandbox many;
  const auto r = run(many,
                     reacting(gas_decks::hex_deck(2, 1), "H2 O2 H2O N2 AR", 40, 1,
                              init_line(14, 14, 1.2, 0.0, 0.0, 0.0, 150000.0)),
                     64);
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  int files = 0;
  for (const auto& e : fs::directory_iterator(many.dir()))
    if (e.path().extension() == ".pos") ++files;
  EXPECT_EQ(files, 40 * 22);
  for (const char* f : {"AR_00000040.pos", "AR_surf_00000040.pos", "surf_vmag_00000001.pos"}) {
    const std::string text = many.read(f);
    EXPECT_EQ(text.substr(text.size() > 3 ? text.size() - 3 : 0), "};\n") << f;
  }
}

}  // namespace
