// The first plane of a conical cross-section run, set up and stepped in
// process: the wall tangency keeps speed and energy, the wall normals of the
// faces spanned by the wall sides and the apex, the positivity guard under
// local and global stepping, and held variables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/message.hpp"
#include "solver/compressible/conical/cone.hpp"
#include "tests/compressible/cone_decks.hpp"
#include "tests/compressible/pgas_fixture.hpp"

namespace tharsil {
namespace {

using gas_decks::Deck;
using pgas_test::PgasCase;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRings = 3, kSectors = 12;

class ConePlane : public PgasCase {
 protected:
  // The deck read and plane 1 set up as the conical driver does.
  void plane_up(const Deck& d) {
    std::string t = d.text();
    write_file(d.name + ".thr", t.insert(t.rfind("*endd"), "*plan\n1.0 1.0\n"));
    keyboard("1\n");
    READ_DECK();
    a = gas_decks::cone_plane_one();
  }
  void cone_step() { gas_decks::cone_section_step(a); }
  // Entry k of node n (IDEF values per node).
  double Q(int n, int k) const {
    return a.state[static_cast<std::size_t>((n - 1) * C.IDEF + k - 1)];
  }
  double speed2(int n) const {
    return (Q(n, 2) * Q(n, 2) + Q(n, 3) * Q(n, 3) + Q(n, 4) * Q(n, 4)) / (Q(n, 1) * Q(n, 1));
  }
  static int wall_node(int j) { return j * (kRings + 1) + 1; }
};

// A ring round a 10 degree cone, the start flow with a swirl and an
// outward part that the wall must turn.
Deck swirl_ring(bool local) {
  Deck d = gas_decks::cone_annulus(10.0, 0.8, kRings, kSectors, 2.0, "fco");
  d.init = {gas_decks::init_line(1, kSectors * (kRings + 1), 1.0, 0.3, 0.2, 2.0, 1.0)};
  if (!local) d.exec = {"meth = fco"};
  d.flcn = {"iter = 10", "npri = 1000", "dt = 0.002", "resi = 0.0"};
  return d;
}

TEST_F(ConePlane, WallTangencyKeepsSpeedAndEnergyAndNormalsLeanOnTheAxis) {
  plane_up(swirl_ring(true));
  // Node 2, next to the wall, keeps the start state that every node had.
  const double q2 = speed2(2), E = Q(2, 5);
  ASSERT_GT(std::abs(Q(2, 2)), 0.1);
  const double d = 10.0 * kPi / 180;
  for (int j = 0; j < kSectors; ++j) {
    const int n = wall_node(j);
    const double* e = cone::wall_normal(a, n);
    const double phi = 2 * kPi * j / kSectors;
    // The mean of the two faces through the apex: radial in the plane and
    // leaning on the axis by the cone angle itself (each facet leans less).
    const double radial = e[0] * std::cos(phi) + e[1] * std::sin(phi);
    EXPECT_NEAR(e[0] * e[0] + e[1] * e[1] + e[2] * e[2], 1.0, 1e-12) << n;
    EXPECT_NEAR(-e[0] * std::sin(phi) + e[1] * std::cos(phi), 0.0, 1e-10) << n;
    EXPECT_NEAR(std::atan2(std::abs(e[2]), std::abs(radial)), d, 1e-10) << n;
    // Turned into the tangent plane: no normal part, speed and energy as before.
    EXPECT_NEAR((Q(n, 2) * e[0] + Q(n, 3) * e[1] + Q(n, 4) * e[2]) / Q(n, 1), 0.0, 1e-12) << n;
    EXPECT_NEAR(speed2(n), q2, 1e-12) << n;
    EXPECT_NEAR(Q(n, 5), E, 1e-12) << n;
    EXPECT_NE(Q(n, 2) * Q(2, 3), Q(n, 3) * Q(2, 2)) << n << ": turned";
  }
}

// A low-pressure pocket next to the wall: the guard keeps every state
// physical whether each node takes its own step or all take one.
TEST_F(ConePlane, GuardKeepsThePlanePhysicalUnderLocalAndGlobalSteps) {
  for (const bool local : {true, false}) {
    fresh();
    Deck d = swirl_ring(local);
    d.init.push_back(gas_decks::init_line(2, 3, 0.05, 0.0, 0.0, 0.0, 0.002));
    if (!local) d.flcn[2] = "dt = 0.05";
    plane_up(d);
    for (int s = 0; s < 10; ++s) cone_step();
    for (int n = 1; n <= C.INODE; ++n) {
      const double rho = Q(n, 1), p = 0.4 * (Q(n, 5) - 0.5 * rho * speed2(n));
      ASSERT_TRUE(std::isfinite(rho) && std::isfinite(p))
          << (local ? "local" : "global") << " node " << n;
      EXPECT_GT(rho, 0) << (local ? "local" : "global") << " node " << n;
      EXPECT_GT(p, 0) << (local ? "local" : "global") << " node " << n;
    }
  }
}

// The largest stable step is reported at every pass of the plane's first
// step, a pass the guard repeats included, and not after it.
TEST_F(ConePlane, TheFirstStepReportsTheStableStepAtEveryPass) {
  Deck d = swirl_ring(false);
  d.init.push_back(gas_decks::init_line(2, 3, 0.05, 0.0, 0.0, 0.0, 0.002));
  d.flcn[2] = "dt = 0.5";
  plane_up(d);
  const std::string head = "******* Maximum allowable time step = ";
  const auto reports = [&] {
    int k = 0;
    for (const auto& l : screen_lines()) k += l.rfind(head, 0) == 0;
    return k;
  };
  const int before = reports();
  cone_step();
  ASSERT_GT(PG.attempts, 1) << "the guard repeated the first pass";
  EXPECT_EQ(reports() - before, PG.attempts) << screen();
  const int after_first = reports();
  cone_step();
  EXPECT_EQ(reports(), after_first) << "step 2 reports nothing";
}

TEST_F(ConePlane, HeldVariablesKeepTheirValues) {
  Deck d = swirl_ring(true);
  const int held = 2 * (kRings + 1) + 3;  // sector 2, ring 2
  d.bcs = {std::to_string(held) + " " + std::to_string(held) + " 1 1.25 rh",
           std::to_string(held) + " " + std::to_string(held) + " 1 0.5 wz"};
  plane_up(d);
  const double rho = Q(held, 1), mw = Q(held, 4);
  EXPECT_EQ(rho, 1.25);
  for (int s = 0; s < 10; ++s) cone_step();
  EXPECT_EQ(Q(held, 1), rho);
  EXPECT_EQ(Q(held, 4), mw);
  EXPECT_NE(Q(held, 2), 0.3) << "its other variables move";
}

// The conical methods run only in the family's conical mode: the family's
// own set-up refuses a conical deck rather than march its plane as a plain run.
TEST_F(ConePlane, TheFamilyWithoutItsModeRefusesAConicalDeck) {
  const Deck d = swirl_ring(true);
  std::string t = d.text();
  write_file(d.name + ".thr", t.insert(t.rfind("*endd"), "*plan\n1.0 1.0\n"));
  keyboard("1\n");
  READ_DECK();
  CHK3D();
  EXPECT_THROW(pgas_prepare(pgas_arrays()), rt::Stop);
  EXPECT_NE(screen().find("run in the conical mode of the"), std::string::npos) << screen();
}

}  // namespace
}  // namespace tharsil
