// Result files of the reacting-flow run on hand-built records of three nodes
// (renumbered 10, 20, 30) and two species: the restart file read back bit
// for bit, the node results table, the species results file growing by one
// block per output, and the x-y points of a species request; the wall
// loads of a square's faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/realgas/rgas.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

class RgasResults : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    set_card(2, ".box");
    set_card(5, "data.box");
    set_card(13, "pl.box");
    C.INODE = 3;
    C.NOMAX = 30;
    C.IDIM = 1;
    C.IDEF = 3;
    C.Nspecs = 2;
    C.Kmix = 1;
    C.KMIDEF = 5;
    C.GAM = 1.4;
    C.Refu = 2.0;
    C.Redn = 1.5;
    C.Repr = 3.0;
    C.Reft = 300.0;
    C.Refl = 0.1;
    C.FMACH = 0.5;
    RGS.Lelmdo = 7;
    RGS.LUOLD = 10;
    RGN.count = 2;
    RGN.SPNAMES[0] = pad("H2", 16);
    RGN.SPNAMES[1] = pad("O2", 16);
    state.resize(3 * 6);
    uold.resize(3 * 10);
    coord = {0.0, 0.5, 1.0};
    num = {10, 20, 30};
    map.assign(30, 0);
    map[9] = 1;
    map[19] = 2;
    map[29] = 3;
    const UoldPos q = uold_positions();
    for (int n = 0; n < 3; ++n) {
      for (int k = 0; k < 5; ++k) state[std::size_t(n * 5 + k)] = 1.0 / 3.0 + n + 0.1 * k;
      double* r = uold.data() + n * 10;
      r[q.T] = 1.0 + 0.1 * n;
      r[q.u] = 0.2 * n;
      r[q.p] = 0.7;
      r[q.c] = 1.1;
      r[q.rho] = 0.9;
      r[q.Y] = 0.25 + 0.1 * n;
      r[q.Y + 1] = 0.75 - 0.1 * n;
    }
    a.state = state;
    a.uold = uold;
    a.coord = coord;
    a.node_num = num;
    a.node_map = map;
  }
  std::vector<double> state, uold, coord;
  std::vector<int32_t> num, map;
  RgasArrays a;
};

TEST_F(RgasResults, RestartReadBackBitForBit) {
  RSTWR_RG(a);
  const std::string file = read_file("data.box");
  EXPECT_EQ(file.substr(0, file.find('\n')), "     3  5");
  const std::vector<double> s0 = state;
  const double t1 = uold[10];
  for (int k = 0; k < 15; ++k) state[std::size_t(k)] = -1.0;
  uold[10] = 0.0;
  RSTRD_RG(a);
  EXPECT_EQ(state, s0);
  EXPECT_EQ(uold[10], t1);
  // another node numbering is refused, the file left as it was
  num[1] = 21;
  bool stopped = false;
  try {
    RSTRD_RG(a);
  } catch (const rt::Stop&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped);
  EXPECT_NE(screen().find("holds node 20 in the place of node 21"), std::string::npos) << screen();
  EXPECT_EQ(read_file("data.box"), file);
}

TEST_F(RgasResults, NodeAndSpeciesTables) {
  NODRES_RG(a);
  NODRES_RG(a);
  rt::units::close_all();
  const std::string pl = read_file("pl.box"), sp = read_file("spies.box");
  EXPECT_EQ(pl.find("NODE RESULTS FILE"), 0u);
  EXPECT_EQ(pl.find("NODE RESULTS FILE", 1), std::string::npos) << "one table only";
  EXPECT_NE(pl.find("\n    3    0   0.000000E+00     3     5\n"), std::string::npos) << pl;
  EXPECT_NE(
      pl.find("       I       density    x-velocity      pressure   mach number   temperature"),
      std::string::npos);
  // node 20: density 0.9 Redn, u 0.2 Refu, p GAM 0.7 Repr, Mach 0.2 / 1.1, T 1.1 Reft
  EXPECT_NE(
      pl.find("      20 0.1350000E+01 0.4000000E+00 0.2940000E+01 0.1818182E+00 0.3300000E+03"),
      std::string::npos)
      << pl;
  const auto second = sp.find("NODE RESULTS FILE", 1);
  EXPECT_NE(second, std::string::npos) << "two blocks";
  EXPECT_NE(sp.find("       I H2            O2           "), std::string::npos) << sp;
  EXPECT_NE(sp.find("      30 0.4500000E+00 0.5500000E+00"), std::string::npos) << sp;
}

TEST_F(RgasResults, SpeciesAndFlowPoints) {
  C.JPLOT = 1;
  C.ICHEM = 1;
  write_file("req", "10 30 10 xx o2\n");
  rt::units::open(U.IPLOTU, "req", rt::units::Form::Formatted, rt::units::Status::Old);
  RGF.species_unit[1] = rt::units::next_free();
  rt::units::open(RGF.species_unit[1], "o2.box", rt::units::Form::Formatted,
                  rt::units::Status::Replace);
  try {
    XYPLOT_RG(a);
  } catch (const rt::Stop&) {
    ADD_FAILURE() << screen();
  }
  rt::units::close_all();
  const std::string o2 = read_file("o2.box");
  // x in metres: 0, 0.05, 0.1 with the O2 mass fractions
  EXPECT_EQ(o2,
            "      -99999     -99999\n"
            "0.000000E+00 0.750000E+00 ;    O2          \n"
            "0.500000E-01 0.650000E+00\n"
            "0.100000E+00 0.550000E+00\n")
      << o2;
}

// The wall loads of the unit square of one quadrilateral in a uniform
// state: pressure faces (type 2) and momentum faces (type 4) on its closed
// boundary add up to nothing; each side alone gives the load of its outward
// normal, cp for pressure and cp + 2 rho u_n u for momentum.
class RgasWallLoads : public testing_support::RunFixture {};

TEST_F(RgasWallLoads, ClosedSquareAndEachSide) {
  C.IDIM = C.NDIM1 = 2;
  C.IDEF = C.KMIDEF = 4;
  C.Kmix = 0;
  C.Nspecs = 0;
  C.KREACT = 0;
  C.IVSCO = 0;
  C.NEM = 1;
  C.NEM2 = 2;
  C.INODE = 4;
  C.GAM = 1.4;
  C.Redn = 1.0;
  C.Refu = 2.0;
  C.Repr = 1.0;
  C.FMACH = 0.0;
  RGS.LUOLD = 7;
  std::vector<int32_t> table = {4, 0, 0, 0, 0}, list = {1, 2, 3, 4};
  std::vector<double> coord = {0, 0, 1, 0, 1, 1, 0, 1}, uold(4 * 7, 0.0);
  const UoldPos q = uold_positions();
  const double rho = 1.2, u = 0.3, p = 1.5 / C.GAM;  // cp = (GAM p - 1) / (0.5 Refu^2)
  for (int n = 0; n < 4; ++n) {
    double* r = uold.data() + n * 7;
    r[q.rho] = rho;
    r[q.u] = u;
    r[q.p] = p;
    r[q.c] = 1.0;
    r[q.T] = 1.0;
  }
  const double cp = (C.GAM * p - 1.0) / (0.5 * C.Refu * C.Refu);
  std::vector<int32_t> fe(4, 1), fs = {1, 2, 3, 4}, ft(4);
  RgasArrays a;
  a.elem_table = table;
  a.node_list = list;
  a.coord = coord;
  a.uold = uold;
  a.face_elem = fe;
  a.face_side = fs;
  a.face_type = ft;
  for (int type : {2, 4}) {
    SCOPED_TRACE(type == 2 ? "pressure faces" : "momentum faces");
    ft.assign(4, type);
    fs = {1, 2, 3, 4};
    C.NFACE = 4;
    const RgasForces all = RGAS_FORCES(a);
    EXPECT_NEAR(all.CDX, 0.0, 1e-14);
    EXPECT_NEAR(all.CDY, 0.0, 1e-14);
    EXPECT_NEAR(all.FORCEX, 0.0, 1e-14);
    EXPECT_NEAR(all.FORCEY, 0.0, 1e-14);
    // each side alone: its load along its outward normal, every normal once
    C.NFACE = 1;
    std::vector<int> seen;
    for (int s = 1; s <= 4; ++s) {
      fs[0] = s;
      const RgasForces f = RGAS_FORCES(a);
      const double x = type == 2 ? f.CDX : f.FORCEX, y = type == 2 ? f.CDY : f.FORCEY;
      // the outward normal: the direction of the pressure part
      const int nx = x > 0.5 * cp ? 1 : x < -0.5 * cp ? -1 : 0;
      const int ny = nx != 0 ? 0 : (y > 0 ? 1 : -1);
      seen.push_back(3 * nx + ny);
      const double un = nx * u;
      EXPECT_NEAR(x, nx * cp + (type == 4 ? 2 * rho * un * u : 0.0), 1e-14) << "side " << s;
      EXPECT_NEAR(y, ny * cp, 1e-14) << "side " << s;
      if (type == 2) {
        EXPECT_EQ(f.FORCEX, 0.0);
      } else {
        EXPECT_EQ(f.CDX, 0.0);
      }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{-3, -1, 1, 3}));
  }
}

}  // namespace
}  // namespace tharsil
