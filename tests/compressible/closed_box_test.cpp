// Closed boxes keep what the scheme conserves: the lumped masses times the
// states, weighted by the radius in axisymmetric runs, over 100 steps of
// laminar, k-epsilon and axisymmetric runs whose walls are the only
// boundaries: their mass, and the energy of the planar ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/mesh/solution_check.hpp"
#include "tests/compressible/pgas_fixture.hpp"

namespace tharsil {
namespace {

using gas_decks::blast_cylinder;
using gas_decks::Deck;
using gas_decks::stirred_box;

class ClosedBox : public pgas_test::PgasCase {
 protected:
  // The sum over the nodes of weight times lumped mass times entry k.
  double total(int k) const {
    double s = 0;
    for (int n = 1; n <= C.INODE; ++n) {
      const double r = C.IAXIAL == 1 ? a.coord[static_cast<std::size_t>(2 * n - 1)] : 1.0;
      s += r * a.mass[static_cast<std::size_t>(n - 1)] * U(n, k);
    }
    return s;
  }
};

// A box of ten times the viscosity: Reynolds number some 100.
Deck viscous_box() {
  Deck d = stirred_box({"visc = on"});
  d.prop.push_back("visc = 1.0e-2");
  return d;
}

TEST_F(ClosedBox, KeepsItsMassAndEnergyOver100Steps) {
  // The planar viscous boxes keep their energy to what each node's own
  // viscosity leaves unbalanced (second order: 2e-6 in the viscous box); the
  // heating the stress work once lost was 1.3e-3 there, 3e-6 in the laminar
  // box and 2e-5 in the k-epsilon one.
  struct Case {
    const char* what;
    Deck deck;
    double energy;  // the relative change of the energy allowed (0: none kept)
  };
  const Case cases[] = {
      {"laminar box", stirred_box({"visc = on"}), 1e-7},
      {"viscous box", viscous_box(), 1e-5},
      {"k-epsilon box", stirred_box({"visc = on", "turb = on"}), 1e-7},
      {"axisymmetric cylinder", blast_cylinder({}), 1e-10},
      {"laminar axisymmetric cylinder", blast_cylinder({"visc = on"}), 0},
      {"k-epsilon axisymmetric cylinder", blast_cylinder({"visc = on", "turb = on"}), 0},
  };
  for (const Case& c : cases) {
    fresh();
    start(c.deck);
    advance();  // the lumped masses are complete after the first step
    const double m1 = total(1), e1 = total(C.IDEF);
    std::vector<double> rho1;
    for (int n = 1; n <= C.INODE; ++n) rho1.push_back(U(n, 1));
    for (int s = 2; s <= 100; ++s) advance();
    EXPECT_NEAR(total(1), m1, 1e-10 * m1) << c.what;
    if (c.energy > 0) {
      EXPECT_NEAR(total(C.IDEF), e1, c.energy * e1) << c.what;
    }
    double moved = 0;  // the gas has moved
    for (int n = 1; n <= C.INODE; ++n)
      moved = std::max(moved, std::abs(U(n, 1) - rho1[static_cast<std::size_t>(n - 1)]));
    EXPECT_GT(moved, 0.01) << c.what;
  }
}

}  // namespace
}  // namespace tharsil
