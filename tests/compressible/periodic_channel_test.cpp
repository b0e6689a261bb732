// A channel of 8 x 2 quadrilaterals between slip walls, its left column of
// nodes the periodic copy of its right one: a gas at rest stays at rest and
// a uniform stream stays uniform, with and without viscosity, and a pressure
// bump keeps the channel's mass.  A master node updated from its own half
// patch alone gained velocity from rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/compressible/pgas_fixture.hpp"

namespace tharsil {
namespace {

using gas_decks::Deck;
using gas_decks::init_line;

constexpr int kNi = 8, kNj = 2, kNodes = (kNi + 1) * (kNj + 1);

// The 0.08 x 0.02 channel, slip walls below and above, no faces at its two
// ends; nodes 1, 10, 19 copy 9, 18, 27.  dt 1e-6 (stable 1.9e-6).
Deck periodic_channel(std::vector<std::string> exec, double u) {
  Deck d = gas_decks::quad_deck(
      kNi, kNj, [](double s, double t) { return std::array<double, 2>{0.08 * s, 0.02 * t}; },
      {1, 0, 1, 0});
  d.faces = {d.faces[0], d.faces[2]};
  d.name = "channel";
  d.exec = std::move(exec);
  d.flcn = {"iter = 600", "npri = 100000", "dt = 1.0e-6", "resi = 0.0"};
  d.init = {init_line(1, kNodes, 1.0, u, 0.0, 0.0, 1.0)};
  d.peri = {"1 19 9 9 27 9"};
  return d;
}

class PeriodicChannel : public pgas_test::PgasCase {
 protected:
  bool slave(int n) const { return (n - 1) % (kNi + 1) == 0; }
  double mass_total() const {
    double s = 0;
    for (int n = 1; n <= C.INODE; ++n)
      if (!slave(n)) s += a.mass[static_cast<std::size_t>(n - 1)] * U(n, 1);
    return s;
  }
};

TEST_F(PeriodicChannel, GasAtRestOrInAUniformStreamStaysAsItIs) {
  struct Case {
    const char* what;
    std::vector<std::string> exec;
    double u;  // the stream's x-velocity
  };
  const Case cases[] = {
      {"at rest", {}, 0.0},
      {"viscous, at rest", {"visc = on"}, 0.0},
      {"uniform stream", {}, 0.5},
  };
  for (const Case& c : cases) {
    fresh();
    set_up(periodic_channel(c.exec, c.u));
    ASSERT_EQ(C.NPERI, 3) << c.what;
    EXPECT_EQ(U(5, 2) == 0, c.u == 0) << c.what;
    const std::vector<double> start(a.state.begin(), a.state.begin() + C.INODE * C.KMIDEF);
    for (int s = 1; s <= 600; ++s) step();
    double drift = 0;
    for (int n = 1; n <= C.INODE; ++n)
      for (int k = 1; k <= C.IDEF; ++k)
        drift = std::max(drift, std::abs(U(n, k) - start[std::size_t((n - 1) * C.KMIDEF + k - 1)]));
    EXPECT_LT(drift, 1e-12) << c.what;
  }
}

TEST_F(PeriodicChannel, PressureBumpKeepsTheMassAndTheCopies) {
  Deck d = periodic_channel({}, 0.0);
  d.init.push_back(init_line(13, 15, 1.2, 0.0, 0.0, 0.0, 1.5));
  set_up(d);
  step();  // the lumped masses are complete after the first step
  const double m1 = mass_total();
  double moved = 0;
  for (int s = 2; s <= 600; ++s) step();
  for (int n = 1; n <= C.INODE; ++n) {
    if (slave(n)) {
      for (int k = 1; k <= C.IDEF; ++k) EXPECT_EQ(U(n, k), U(n + kNi, k)) << n;
    }
    moved = std::max(moved, std::abs(U(n, 1) - 1.0));
  }
  EXPECT_GT(moved, 1e-3);  // the waves have reached the ends
  EXPECT_NEAR(mass_total(), m1, 1e-12 * m1);
}

}  // namespace
}  // namespace tharsil
