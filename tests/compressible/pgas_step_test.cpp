// One perfect-gas step on small meshes read from decks: what the residual
// assembly gives held, far-field and slip-wall nodes and the lumped masses,
// that a step redone by the positivity guard equals a step taken at the
// lowered time step from the start, the time-step limit in the units of DT,
// the solid zones, the element kinds refused at set-up, and the threaded
// steps (a stop in threads, the tapered blocks of larger meshes).
#include <gtest/gtest.h>

#include <initializer_list>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/message.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "tests/compressible/pgas_fixture.hpp"
#include "tests/support/same_bits.hpp"

namespace tharsil {
namespace {

using gas_decks::Deck;
using gas_decks::init_line;
using pgas_test::PgasCase;
using testing_support::same_bits;

// A 4 x 4 box of unit squares of side 0.25 with a pressure bump at rest.
Deck bump_box(std::array<int, 4> kinds) {
  Deck d = gas_decks::quad_deck(4, 4, gas_decks::unit_square, kinds);
  d.flcn = {"iter = 5", "npri = 1000", "dt = 0.01", "resi = 0.0"};
  d.init = {init_line(1, 25, 1.0, 0.0, 0.0, 0.0, 1.0), init_line(7, 9, 1.2, 0.1, 0.05, 0.0, 1.5),
            init_line(12, 14, 1.1, -0.1, 0.02, 0.0, 1.3)};
  return d;
}

class Step : public PgasCase {
 protected:
  // The predictor and the assembly of one pass, without the update.
  void assemble() {
    PGAS_PRED(a);
    pgas::assemble<pgas::Assembly::Laminar>(a, nullptr);
  }
  double res(int n, int k) const {
    return a.res[static_cast<std::size_t>((n - 1) * C.KMIDEF + k - 1)];
  }
  // The laminar assembly, whose planar faces run in vector lanes, against
  // the net-flux assembly's scalar faces on the same predicted states.
  void expect_lanes_give_the_scalar_faces(const Deck& d) {
    set_up(d);
    const std::size_t rows = static_cast<std::size_t>(C.INODE) * C.KMIDEF;
    assemble();
    const std::vector<double> lanes(a.res.begin(), a.res.begin() + rows);
    for (std::size_t k = 0; k < rows; ++k) a.res[k] = 0.0;
    PGAS_PRED(a);
    pgas::NetFluxSums sums;
    pgas::assemble<pgas::Assembly::NetFlux>(a, &sums);
    double largest = 0;
    for (std::size_t k = 0; k < rows; ++k) {
      largest = std::max(largest, std::abs(lanes[k]));
      EXPECT_NEAR(a.res[k], lanes[k], 1e-12 * (1.0 + std::abs(lanes[k]))) << k;
    }
    EXPECT_GT(largest, 1e-3) << "the states give residuals";
  }
};

TEST_F(Step, ResidualOfHeldFarFieldAndWallNodes) {
  Deck d = bump_box({1, 0, 1, 0});  // walls below and above, far field left and right
  d.bcs = {"8 1.2 rh"};             // node 8 holds its density
  set_up(d);
  assemble();
  EXPECT_EQ(res(8, 1), 0.0) << "a held variable receives nothing";
  EXPECT_NE(res(8, 2), 0.0);
  const BnodeLayout L{C.INODE, 2, C.IBCD};
  for (int n = 1; n <= C.INODE; ++n) {
    if (a.ibn[static_cast<std::size_t>(n - 1)] != 1) continue;
    const double* m = a.normals.data() + L.wall(n);
    const double normal = res(n, 2) * m[0] + res(n, 3) * m[1];
    EXPECT_LT(std::abs(normal), 1e-14) << "slip-wall node " << n << " keeps no normal momentum";
  }
  // After step 1 the lumped masses are complete: h^2 inside, h^2 / 2 on an edge, h^2 / 4 in a
  // corner.
  EXPECT_DOUBLE_EQ(a.mass[12], 0.0625);
  EXPECT_DOUBLE_EQ(a.mass[2], 0.03125);
  EXPECT_DOUBLE_EQ(a.mass[0], 0.015625);
}

TEST_F(Step, FarFieldNodesOutsideTheFluxOptionReceiveNothing) {
  Deck d = bump_box({0, 0, 0, 0});
  d.flcn.push_back("nfar = 2");
  set_up(d);
  ASSERT_EQ(C.Nfar, 2);
  assemble();
  for (int n = 1; n <= C.INODE; ++n) {
    if (a.ifr[static_cast<std::size_t>(n - 1)] != 1) continue;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(res(n, k), 0.0) << "node " << n;
  }
  EXPECT_NE(res(13, 1), 0.0) << "the middle node does receive its fluxes";
}

TEST_F(Step, UniformStateGivesNoResidual) {
  Deck d = gas_decks::quad_deck(4, 3, gas_decks::wedge_map(0.0), {1, 0, 0, 0});
  d.flcn = {"iter = 1", "dt = 0.01"};
  d.init = {init_line(1, 20, 1.0, 2.0, 0.0, 0.0, 1.0)};
  set_up(d);
  assemble();
  for (std::size_t k = 0; k < 20 * 4; ++k) EXPECT_NEAR(a.res[k], 0.0, 1e-15) << "entry " << k;
}

// The double rarefaction on 40 lines with a deck time step twice the
// stable one: the first attempt of step 1 is cut.  Reference lengths other
// than 1 make the deck's units differ from those of DT.
Deck rarefaction(const std::string& dt) {
  Deck d = gas_decks::line_deck(40, 0.0, 2.0, 0, 0);
  d.flcn = {"iter = 1", "dt = " + dt, "refl = 2.0", "resi = 0.0"};
  d.init = {init_line(1, 20, 1.0, -2.0, 0, 0, 0.4), init_line(21, 21, 1.0, 0.0, 0, 0, 0.4),
            init_line(22, 41, 1.0, 2.0, 0, 0, 0.4)};
  return d;
}

TEST_F(Step, RedoneStepEqualsAStepAtTheLoweredTimeStep) {
  set_up(rarefaction("0.02"));
  const double dt_deck = C.DT;
  step();
  ASSERT_GT(PG.attempts, 1) << "the guard cut the first attempt";
  const double dt_used = C.DT;
  EXPECT_LE(dt_used, 0.9 * dt_deck);
  EXPECT_EQ(dt_used, C.DTALLOW) << "the redo runs at the smallest stable step, in the units of DT";
  const std::vector<double> state(a.state.begin(), a.state.begin() + 41 * 3);
  const std::vector<double> mass(a.mass.begin(), a.mass.begin() + 41);
  const std::string report = screen();

  TearDown();
  SetUp();
  set_up(rarefaction("0.02"));
  C.DT = PG.dt0 = dt_used;
  step();
  EXPECT_EQ(PG.attempts, 1);
  for (int k = 0; k < 41 * 3; ++k)
    EXPECT_EQ(a.state[static_cast<std::size_t>(k)], state[static_cast<std::size_t>(k)]) << k;
  for (int n = 0; n < 41; ++n)
    EXPECT_EQ(a.mass[static_cast<std::size_t>(n)], mass[static_cast<std::size_t>(n)]) << n;

  // The largest stable step is reported once, in the deck's units.
  const auto first = report.find("******* Maximum allowable time step = ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(report.find("Maximum allowable", first + 10), std::string::npos) << "reported once";
  const double printed = std::stod(report.substr(first + 38, 12));
  EXPECT_NEAR(printed, dt_used * C.Refl / C.Refu, 1e-6 * printed);
  // The deck's step above it: one warning line naming both; none at the
  // lowered step.
  const std::string warning = " Warning: the time step DT = ";
  const auto warn = report.find(warning);
  ASSERT_NE(warn, std::string::npos) << report;
  EXPECT_EQ(report.find(warning, warn + 1), std::string::npos) << "warned once";
  const std::string line = report.substr(warn, report.find('\n', warn) - warn);
  EXPECT_NEAR(std::stod(line.substr(warning.size(), 12)), dt_deck * C.Refl / C.Refu,
              1e-6 * dt_deck * C.Refl / C.Refu);
  const auto above = line.find(" is above the maximum allowable time step ");
  ASSERT_NE(above, std::string::npos) << line;
  EXPECT_NEAR(std::stod(line.substr(above + 42)), printed, 1e-6 * printed);
  EXPECT_EQ(screen().find(warning), std::string::npos) << screen();
}

TEST_F(Step, SolidZonesAreBroughtToRest) {
  Deck d = bump_box({1, 1, 1, 1});
  d.exec = {"heat = on"};
  d.material.assign(16, 1);
  d.material[5] = 2;  // element 6: nodes 7, 8, 13, 12
  set_up(d);
  for (int n : {7, 8, 12, 13}) {
    EXPECT_EQ(U(n, 2), 0.0);
    EXPECT_EQ(U(n, 3), 0.0);
    EXPECT_EQ(a.fixed[static_cast<std::size_t>((n - 1) * 4 + 1)], 1);
  }
  EXPECT_DOUBLE_EQ(U(8, 4), 1.5 / (1.4 * 0.4)) << "the internal energy is kept";
  EXPECT_NE(U(9, 2), 0.0) << "a gas node keeps its momentum";
}

TEST_F(Step, AllGasHeatAssemblyEqualsTheLaminarOne) {
  set_up(bump_box({1, 0, 1, 0}));
  PGAS_PRED(a);
  pgas::assemble<pgas::Assembly::Laminar>(a, nullptr);
  const std::vector<double> laminar(a.res.begin(), a.res.begin() + 25 * 4);
  for (std::size_t k = 0; k < 25 * 4; ++k) a.res[k] = 0.0;
  PGAS_PRED(a);
  pgas::assemble<pgas::Assembly::Heat>(a, nullptr);
  for (std::size_t k = 0; k < 25 * 4; ++k) EXPECT_EQ(a.res[k], laminar[k]) << k;
}

// Quadrilaterals fill one group of lanes, hexahedra two.
TEST_F(Step, LaneFacesOfQuadrilateralsGiveTheScalarFaces) {
  expect_lanes_give_the_scalar_faces(bump_box({1, 0, 1, 0}));
}

TEST_F(Step, LaneFacesOfHexahedraGiveTheScalarFaces) {
  Deck d = gas_decks::hex_deck(3, 1);
  d.flcn = {"iter = 5", "npri = 1000", "dt = 0.01", "resi = 0.0"};
  d.init = {init_line(1, 64, 1.0, 0.2, 0.1, 0.05, 1.0), init_line(21, 27, 1.2, -0.1, 0.05, 0.1, 1.4),
            init_line(38, 43, 0.9, 0.1, -0.2, 0.0, 0.8)};
  expect_lanes_give_the_scalar_faces(d);
}

// The step as one element sweep against the predictor and residual passes
// from the same states: the same bits in every array the step writes and in
// the control values it leaves, over a few steps after the first (whose
// masses keep passes of their own).
class OneSweep : public PgasCase {
 protected:
  std::vector<std::vector<double>> written() const {
    std::vector<std::vector<double>> r;
    for (std::span<const double> s : {a.state, a.res, a.dt_elem, a.dt_node, a.sw_a, a.sw_b, a.sw_s,
                                      a.pred1, a.pred2})
      r.emplace_back(s.begin(), s.end());
    return r;
  }
  void restore(const std::vector<std::vector<double>>& r) {
    std::size_t i = 0;
    for (std::span<double> s : {a.state, a.res, a.dt_elem, a.dt_node, a.sw_a, a.sw_b, a.sw_s,
                                a.pred1, a.pred2})
      std::copy(r[i].begin(), r[i].end(), s.begin()), ++i;
  }
  void expect_the_passes(const Deck& d) {
    set_up(d);
    step();
    for (int s = 0; s < 3; ++s) {
      ASSERT_TRUE(pgas::one_sweep()) << "step " << C.NDT;
      const Control c0 = C;
      const auto before = written();
      PGAS_PRED(a);
      PGAS_RESID(a);
      const Control passes = C;
      const auto after = written();
      restore(before);
      C = c0;
      PGAS_SWEEP(a);
      EXPECT_TRUE(written() == after) << "step " << C.NDT;
      for (double Control::*v : std::initializer_list<double Control::*>{
               &Control::DT, &Control::DTALLOW, &Control::DTEL, &Control::PWAL, &Control::VOLEL})
        EXPECT_EQ(C.*v, passes.*v) << "step " << C.NDT;
      EXPECT_EQ(C.LNOD, passes.LNOD);
      EXPECT_EQ(C.IRETRY, passes.IRETRY);
      RESL(a.state, a.res, a.normals, a.fixed, a.dt_node, a.uref, a.far_list, C.NFRNOD, a.node_num,
           flow_kind(C));
      ++C.NDT;
    }
    EXPECT_GT(std::abs(U(C.INODE / 2, 2) - U(1, 2)), 1e-6) << "the flow is not uniform";
  }
};

TEST_F(OneSweep, WedgeUnderLocalSteps) { expect_the_passes(gas_decks::wedge_deck(12, 8, 10)); }

TEST_F(OneSweep, BoxUnderAGlobalStep) { expect_the_passes(bump_box({1, 0, 1, 0})); }

TEST_F(OneSweep, UpwindWaveSwitches) {
  Deck d = bump_box({1, 0, 1, 0});
  d.exec = {"upwi = on", "meth = wav"};
  expect_the_passes(d);
}

TEST_F(OneSweep, Hexahedra) {
  Deck d = gas_decks::hex_deck(3, 1);
  d.flcn = {"iter = 5", "npri = 1000", "dt = 0.01", "resi = 0.0"};
  d.init = {init_line(1, 64, 1.0, 0.2, 0.1, 0.05, 1.0), init_line(21, 27, 1.2, -0.1, 0.05, 0.1, 1.4)};
  expect_the_passes(d);
}

// A threaded sweep that meets a negative predicted density stops, and the
// serial sweep redoes the pass from cleared sums: one thread and three
// report the same elements once each, in element order, and stop at the
// same node with the same arrays.  40 x 30 squares (19 blocks of the
// threaded loops), a fast, light patch in still gas under a step hundreds
// of times the stable one, which the guard cannot save.
TEST_F(OneSweep, ThreadsStoppedByANegativeDensityGiveTheSerialStep) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  auto run = [&](int threads) {
    fresh();
    omp_set_num_threads(threads);
    Deck d = gas_decks::quad_deck(40, 30, gas_decks::unit_square, {1, 0, 1, 0});
    d.flcn = {"iter = 5", "npri = 1000", "dt = 0.0001", "resi = 0.0"};
    d.init = {init_line(1, 41 * 31, 1.0, 0.0, 0.0, 0.0, 2.5)};
    for (int j = 18; j <= 22; ++j)
      d.init.push_back(init_line(j * 41 + 20, j * 41 + 26, 0.05, 3.0, 1.0, 0.0, 2.5));
    set_up(d);
    step();
    if (threads > 1) {
      EXPECT_TRUE(pgas::threaded_elements());
    }
    EXPECT_TRUE(pgas::one_sweep());
    C.DT = PG.dt0 = 0.5;
    EXPECT_THROW(step(), rt::Stop);
    omp_set_num_threads(1);
    const std::string out = screen();
    const auto at = out.find(" DENSITY =");
    EXPECT_NE(at, std::string::npos) << "a predicted density below zero";
    return std::pair{written(), out.substr(std::min(out.rfind(" IM=", at), out.size()))};
  };
  const auto serial = run(1);
  const auto threaded = run(3);
  EXPECT_TRUE(threaded.first == serial.first);
  EXPECT_EQ(threaded.second, serial.second);
  EXPECT_NE(serial.second.find("IM=         739  DENSITY"), std::string::npos) << serial.second;
#endif
}

// Meshes of 6,912 elements or more cut the element loops into tapered
// blocks, the last ones a quarter of the first.  Three steps of 100 x 70
// squares (7,000 elements; 7,171 nodes, so that the node loops run in
// threads too) with a fast, dense patch in still gas leave the same bits
// in every array the step writes on one, three and eight threads.
TEST_F(OneSweep, TaperedBlocksGiveTheSameBitsOnOneThreeAndEightThreads) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  struct Case {
    const char* what;
    std::vector<std::string> exec;
  };
  const Case cases[] = {
      {"pressure switch, a global step", {}},
      {"wave switches, upwind, local steps", {"upwi = on", "meth = wav", "loco = on"}},
      {"viscous", {"visc = on"}},
      {"k-epsilon", {"visc = on", "turb = on"}},
  };
  constexpr int ni = 100, nj = 70;
  auto run = [&](const Case& c, int threads) {
    fresh();
    omp_set_num_threads(threads);
    Deck d = gas_decks::quad_deck(ni, nj, gas_decks::unit_square, {1, 0, 1, 0});
    d.exec = c.exec;
    d.prop.push_back("esio = 0.001");
    d.flcn = {"iter = 5", "npri = 1000", "dt = 0.0005", "resi = 0.0"};
    d.init = {init_line(1, (ni + 1) * (nj + 1), 1.0, 0.0, 0.0, 0.0, 1.0)};
    for (int j = 30; j <= 40; ++j)
      d.init.push_back(init_line(gas_decks::grid_node(ni, 40, j), gas_decks::grid_node(ni, 60, j),
                                 1.4, 0.6, 0.2, 0.0, 1.8));
    start(d);
    const pgas::ElementBlocks& b = pgas::element_blocks();
    EXPECT_GT(b.start[1] - b.start[0], 3 * (b.start[b.count] - b.start[b.count - 1]))
        << c.what << ": the blocks taper";
    if (threads > 1) {
      EXPECT_TRUE(pgas::threaded_elements()) << c.what;
    }
    for (int s = 0; s < 3; ++s) advance();
    omp_set_num_threads(1);
    // Not the predicted states: a threaded residual pass leaves them in
    // their rows for a serial pass that may redo it, and every step's
    // predictor writes them afresh.
    std::vector<std::vector<double>> arrays;
    for (std::span<const double> v : {a.state, a.res, a.dt_elem, a.dt_node, a.sw_a, a.sw_b, a.sw_s})
      arrays.emplace_back(v.begin(), v.end());
    return std::tuple{arrays, C.DT, C.DTALLOW, C.IRETRY};
  };
  for (const Case& c : cases) {
    const auto serial = run(c, 1);
    EXPECT_NE(U(gas_decks::grid_node(ni, 39, 35), 2), 0.0) << c.what << ": the patch moved";
    for (int threads : {3, 8}) {
      const auto threaded = run(c, threads);
      const auto& [arrays, dt, dtallow, retry] = threaded;
      for (std::size_t k = 0; k < arrays.size(); ++k)
        EXPECT_TRUE(same_bits(arrays[k], std::get<0>(serial)[k]))
            << c.what << ", " << threads << " threads: array " << k;
      EXPECT_TRUE(same_bits(dt, std::get<1>(serial))) << c.what << ", " << threads << " threads";
      EXPECT_TRUE(same_bits(dtallow, std::get<2>(serial))) << c.what << ", " << threads;
      EXPECT_EQ(retry, std::get<3>(serial)) << c.what << ", " << threads << " threads";
    }
  }
#endif
}

TEST_F(Step, ElementsTheFamilyCannotTakeAreRefusedByNumber) {
  Deck d = gas_decks::line_deck(3, 0.0, 1.0, 1, 1);
  d.elems[1] = {2, 5, 6, 7, 3};  // element 2: a five-node line
  d.nodes.push_back({0.4, 0, 0});
  d.nodes.push_back({0.5, 0, 0});
  d.nodes.push_back({0.6, 0, 0});
  d.flcn = {"iter = 1", "dt = 0.001"};
  write_file("case.thr", d.text());
  keyboard("1\n");
  READ_DECK();
  CHK3D();
  EXPECT_THROW(pgas_prepare(pgas_arrays()), rt::Stop);
  EXPECT_NE(screen().find("Element 2 has 5 nodes"), std::string::npos) << screen();
}

TEST_F(Step, TurbulentElementStatesKeepTheNodesPressure) {
  // a sheared stream of uniform density and pressure: the plain mean of the
  // nodes' conserved values has a pressure above theirs, by (GAM - 1) rho
  // times half the spread of |u|^2; the element states of a k-epsilon step
  // keep the nodes' pressure
  Deck d = gas_decks::quad_deck(2, 2, gas_decks::unit_square, {0, 0, 0, 0});
  d.exec = {"turb = on", "visc = on"};
  d.flcn = {"iter = 1", "dt = 1.0e-9"};
  d.init.clear();
  for (std::size_t n = 0; n < d.nodes.size(); ++n)
    d.init.push_back(
        gas_decks::init_line(int(n + 1), int(n + 1), 1.2, 0.8 * d.nodes[n][1], 0, 0, 0.9));
  write_file(d.name + ".thr", d.text());
  keyboard("1\n");
  READ_DECK();
  CHK3D_TB();
  a = turb_march_prepare(pgas_prepare(pgas_arrays()));
  TURB_PRED(a);
  auto pressure = [](const double* q) {
    return (C.GAM - 1.0) * (q[3] - 0.5 * (q[1] * q[1] + q[2] * q[2]) / q[0]);
  };
  const double pn = pressure(a.state.data());
  ASSERT_GT(std::abs(a.state[1]) + std::abs(a.state[static_cast<std::size_t>(8 * C.KMIDEF + 1)]),
            0.0);
  for (int e = 0; e < C.NEM; ++e)
    EXPECT_NEAR(pressure(a.pred2.data() + e * C.KMIDEF), pn, 1e-12) << "element " << e + 1;
}

}  // namespace
}  // namespace tharsil
