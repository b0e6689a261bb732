// In-process runs of the perfect-gas family: a deck built in code is read
// by the deck reader, laid out and set up as PGAS_ENTRY does (laminar or
// k-epsilon), and then stepped here one step at a time.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/driver/deck.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "tests/compressible/gas_decks.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil::pgas_test {

class PgasCase : public testing_support::RunFixture {
 protected:
  void SetUp() override { RunFixture::SetUp(); }

  // Reads the deck and runs the set-up up to the first step.
  void set_up(const gas_decks::Deck& d) {
    write_file(d.name + ".thr", d.text());
    keyboard("1\n");
    READ_DECK();
    CHK3D();
    a = pgas_prepare(pgas_arrays());
    a = march_prepare(a);
  }

  // One step of the time loop (solution check, periodic copy), without its
  // output.
  void step() {
    if (C.ITIMR == 1) C.DT = PG.dt0;
    PGAS_STEP(a);
    RESL(a.state, a.res, a.normals, a.fixed, a.dt_node, a.uref, a.far_list, C.NFRNOD, a.node_num,
         flow_kind(C));
    if (C.NPERI != 0) PERI_COPY(a.state, a.fixed, a.peri_pairs);
    PG.time += C.DT;
    ++C.NDT;
  }

  // set_up, or for a deck with "turb = on" the set-up of a k-epsilon run;
  // advance() then takes one step of either.
  void start(const gas_decks::Deck& d) {
    turbulent_ = false;
    for (const auto& l : d.exec) turbulent_ = turbulent_ || l == "turb = on";
    if (!turbulent_) return set_up(d);
    write_file(d.name + ".thr", d.text());
    keyboard("1\n");
    READ_DECK();
    CHK3D_TB();
    a = turb_march_prepare(pgas_prepare(pgas_arrays()));
  }
  void advance() {
    if (!turbulent_) return step();
    TURB_STEP(a);
    turb_after_step(a);
    ++C.NDT;
  }

  // Entry k (1-based) of node n's row.
  double U(int n, int k) const {
    return a.state[static_cast<std::size_t>((n - 1) * C.KMIDEF + k - 1)];
  }
  double pressure(int n) const {
    double m2 = 0;
    for (int k = 2; k < C.IDEF; ++k) m2 += U(n, k) * U(n, k);
    return (C.GAM - 1.0) * (U(n, C.IDEF) - 0.5 * m2 / U(n, 1));
  }

  tharsil::PgasArrays a;
  bool turbulent_ = false;
};

}  // namespace tharsil::pgas_test
