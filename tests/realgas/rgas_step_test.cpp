// The two stages of the reacting step and the nodal update on a closed
// one-dimensional box of a loaded H2/O2/OH/N2 mechanism: a uniform state at
// rest stays as it is, the species change by the library's production rates
// of the element states, the species densities keep adding up to the
// density, and nodes and elements without a temperature cut their steps
// and, after 100 cuts, stop the run; between steps the far-field update
// of runs without reactions gives far-field nodes their boundary state.
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/message.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/element/workspace.hpp"
#include "solver/realgas/rgas.hpp"
#include "solver/realgas/rgas_kernels.hpp"
#include "tests/chemistry/mech_fixture.hpp"
#include "tests/realgas/rgas_cases.hpp"

namespace tharsil {
namespace {

constexpr int NS = 4;  // H2 O2 OH N2

class RgasStep : public chem_test::KinTest, protected rgas_test::StepArrays {
 protected:
  void SetUp() override {
    KinTest::SetUp();
    load_mechanism(
        "ELEMENTS H O N END\nSPECIES H2 O2 OH N2 END\nREACTIONS\nH2+O2=>OH+OH 1.0E8 0 0\nEND\n");
    rgas_test::reacting_run(1, NS, lib_.i.data(), lib_.r.data());
    rgas_test::size_records();
  }

  // ne line elements on [0, 1] with walls at both ends.
  void mesh(int ne) {
    closed_line(ne);
    a = view(lib_.i, lib_.r);
  }

  // Node n (1-based) at T (K), pressure P (Pa), velocity u (m/s), mass
  // fractions Y: its state row and its uold record.
  void set_node(int n, double T, double P, double u, const std::vector<double>& Y) {
    rgas_test::mixture_node(lib_.i.data(), lib_.r.data(), T, P, &u, Y.data(),
                            state.data() + (n - 1) * C.KMIDEF, uold.data() + (n - 1) * RGS.LUOLD);
  }

  void step() {
    C.IRETRY = 0;
    RGAS_STAGE1(a);
    RGAS_STAGE2(a);
  }
  double& S(int n, int k) { return state[(n - 1) * C.KMIDEF + k]; }

  RgasArrays a;
  const std::vector<double> air = {0.02, 0.22, 0.0, 0.76};
};

TEST_F(RgasStep, UniformStateAtRestStaysInAClosedBox) {
  mesh(6);
  for (int n = 1; n <= 7; ++n) set_node(n, 600.0, 1e5, 0.0, air);
  const std::vector<double> before = state;
  step();
  EXPECT_EQ(C.IRETRY, 0);
  for (std::size_t k = 0; k < before.size(); ++k)
    EXPECT_NEAR(state[k], before[k], 1e-12 * std::max(1.0, std::abs(before[k]))) << k;
  for (int n = 1; n <= 7; ++n)
    EXPECT_NEAR(mass[n - 1], n == 1 || n == 7 ? 1.0 / 12 : 1.0 / 6, 1e-15);
  EXPECT_NE(screen().find("Maximum allowed DT_real ="), std::string::npos);
}

TEST_F(RgasStep, FreeStreamPassesTheFarFieldEnds) {
  // A line open at both ends: each end a far-field node whose far-field
  // record is the stream; the stream stays as it is, and a line's far-field
  // node counts as a side of its own (the dissipation applies).
  mesh(5);
  ibn.front() = ibn.back() = 0;
  ifr.front() = ifr.back() = 1;
  normals[0] = -1.0;
  normals[5] = 1.0;
  for (int n = 1; n <= 6; ++n) set_node(n, 600.0, 1e5, 60.0, air);
  for (int n : {1, 6})
    elmdco(lib_.i.data(), lib_.r.data(), farrec.data(), farrec.data(),
           state.data() + (n - 1) * C.KMIDEF, 600.0, n, 0);
  const std::vector<double> before = state;
  step();
  EXPECT_EQ(C.ISIDEF, 1);
  for (std::size_t k = 0; k < before.size(); ++k)
    EXPECT_NEAR(state[k], before[k], 1e-12 * std::max(1.0, std::abs(before[k]))) << k;
}

TEST_F(RgasStep, SpeciesChangeByTheProductionRatesOfTheElements) {
  // At rest and uniform, only the production moves the species: each node
  // gains DT times the rates of the predicted element states around it,
  // the library's rates at their density, pressure and composition.
  C.KREACT = 1;
  mesh(4);
  for (int n = 1; n <= 5; ++n) set_node(n, 1500.0, 1e5, 0.0, {0.1, 0.4, 0.0, 0.5});
  const std::vector<double> before = state;
  step();
  ASSERT_EQ(C.IRETRY, 0);
  MixtureState& m = MIX;
  const int idef = C.IDEF, le = RGS.Lelmdo;
  std::vector<double> rate(4 * NS);
  for (int e = 0; e < 4; ++e) {
    const double* rec = elmdo.data() + e * le;
    double y[NS], w[NS], wbar = 0;
    for (int k = 0; k < NS; ++k) y[k] = rec[idef + 2 + k];
    chem::KIN_MEANWT(y, lib_.i.data(), lib_.r.data(), wbar);
    const double P = C.GAM * rec[idef - 1] * C.Repr;
    const double T = wbar * P / (C.Redn * rec[0] * m.RGAS);
    chem::KIN_WDOT_Y(P / m.UFACP, T, y, lib_.i.data(), lib_.r.data(), w);
    for (int k = 0; k < NS; ++k)
      rate[e * NS + k] = w[k] * m.UFACW * m.WTMOL[k] * C.Refl / (C.Refu * C.Redn);
  }
  EXPECT_LT(rate[0], 0.0);  // H2 consumed

  for (int n = 1; n <= 5; ++n) {
    const int l = n - 2, r = n - 1;  // elements left and right (0-based)
    double msum = 0;
    for (int k = 0; k < NS; ++k) {
      double g = 0;
      if (l >= 0) g += 0.125 * rate[l * NS + k];
      if (r < 4) g += 0.125 * rate[r * NS + k];
      const double expect = before[(n - 1) * C.KMIDEF + idef + k] + C.DT * g / mass[n - 1];
      EXPECT_NEAR(S(n, idef + k), expect, 1e-9 * std::abs(C.DT * g / mass[n - 1]) + 1e-17)
          << "node " << n << " species " << k;
      msum += S(n, idef + k);
    }
    EXPECT_NEAR(msum, S(n, 0), 1e-15 * S(n, 0));
    EXPECT_NEAR(S(n, 0), before[(n - 1) * C.KMIDEF], 1e-13);
    EXPECT_NEAR(S(n, 2), before[(n - 1) * C.KMIDEF + 2], 1e-12 * S(n, 2));
  }
}

TEST_F(RgasStep, SpeciesDensitiesAddUpToTheDensity) {
  // Moving gas of varying composition: after the step every node's species
  // densities are non-negative and sum to its density.
  mesh(8);
  for (int n = 1; n <= 9; ++n) {
    const double x = (n - 1) / 8.0;
    const double u = (n == 1 || n == 9) ? 0.0 : 30.0 * std::sin(3.0 * x);
    set_node(n, 500.0 + 200.0 * x, 1e5 * (1.0 + 0.2 * x), u,
             {0.05 * x, 0.2 + 0.05 * x, 0.02 * (1 - x), 0.78 - 0.1 * x + 0.02 * x});
  }
  step();
  ASSERT_EQ(C.IRETRY, 0);
  for (int n = 1; n <= 9; ++n) {
    double s = 0;
    for (int k = 0; k < NS; ++k) {
      EXPECT_GE(S(n, C.IDEF + k), 0.0);
      s += S(n, C.IDEF + k);
    }
    EXPECT_NEAR(s, S(n, 0), 2e-16 * NS * S(n, 0)) << n;
  }
}

TEST_F(RgasStep, StepConservesEveryTotal) {
  // A closed line, at rest and uniform next to each wall (different
  // pressures), moving gas of varying composition between: one step keeps
  // the totals of mass, energy and every species, and the momentum changes
  // by the walls' pressure difference times DT.  Each node's upwind
  // dissipation against its element's state, not summing to zero over the
  // element, moved them all.
  mesh(12);
  const std::vector<double> Y0 = {0.03, 0.25, 0.0, 0.72}, Y1 = {0.0, 0.2, 0.05, 0.75};
  for (int n = 1; n <= 13; ++n) {
    const double x = (n - 1) / 12.0;
    if (n <= 3) {
      set_node(n, 700.0, 2e5, 0.0, Y0);
    } else if (n >= 11) {
      set_node(n, 400.0, 1e5, 0.0, Y1);
    } else {
      const double w = (n - 3) / 8.0;
      std::vector<double> Y(NS);
      for (int k = 0; k < NS; ++k) Y[k] = (1 - w) * Y0[k] + w * Y1[k];
      set_node(n, 700.0 - 300.0 * w, 2e5 - 1e5 * w, 40.0 * std::sin(6.0 * x), Y);
    }
  }
  const std::vector<double> before = state;
  const UoldPos q = uold_positions();
  const double pl = uold[q.p], pr = uold[12 * RGS.LUOLD + q.p];
  step();
  ASSERT_EQ(C.IRETRY, 0);
  auto total = [&](const std::vector<double>& u, int k) {
    double t = 0;
    for (int n = 1; n <= 13; ++n) t += mass[n - 1] * u[(n - 1) * C.KMIDEF + k];
    return t;
  };
  for (int k = 0; k < C.KMIDEF; ++k) {
    if (k == 1) continue;
    const double scale = total(before, 0) + std::abs(total(before, k));
    EXPECT_NEAR(total(state, k), total(before, k), 1e-14 * scale) << "unknown " << k;
  }
  EXPECT_NEAR(total(state, 1) - total(before, 1), C.DT * (pl - pr), 1e-12 * C.DT * (pl - pr));
}

TEST_F(RgasStep, ElementWithoutDensityStopsAfter100Cuts) {
  // the report names the deck's element number: deck element 7 is element 1
  mesh(2);
  std::vector<int32_t> elem_map = {0, 0, 0, 0, 0, 0, 1, 2};
  a.elem_map = elem_map;
  for (int n = 1; n <= 3; ++n) set_node(n, 600.0, 1e5, 0.0, air);
  S(1, 0) = S(2, 0) = -1.0;
  try {
    RGAS_STAGE1(a);
    FAIL() << "no stop";
  } catch (const rt::Stop&) {}
  EXPECT_NE(screen().find(" After 1st step, density is negative"), std::string::npos);
  EXPECT_NE(screen().find(" Elemen number            =        7"), std::string::npos) << screen();
  EXPECT_NE(screen().find(" Number iterations        =      100"), std::string::npos);
  // the block says it all: the frame only ends the run
  EXPECT_EQ(screen().find("keeps no"), std::string::npos) << screen();
  EXPECT_NE(screen().find("Program stop"), std::string::npos);
}

TEST_F(RgasStep, NodeUpdateRenormalisesTheSpecies) {
  // Species densities (0.2, -0.1, 0, 0.9) of a node of density 1.0 become
  // (0.1818.., 0, 0, 0.8181..); a fixed variable keeps its value.
  mesh(1);
  for (int n = 1; n <= 2; ++n) set_node(n, 600.0, 1e5, 0.0, air);
  const double rho = S(1, 0);
  mass = {1.0, 1.0};
  C.DT = 1.0;
  std::fill(res.begin(), res.end(), 0.0);
  const double target[NS] = {0.2, -0.1, 0.0, 0.9};
  for (int k = 0; k < NS; ++k) res[C.IDEF + k] = target[k] * rho - S(1, C.IDEF + k);
  fixed[C.KMIDEF + 1] = 1;  // node 2: momentum held
  res[C.KMIDEF + 1] = 5.0;
  C.IRETRY = 0;
  RGAS_NODUPD(a);
  EXPECT_EQ(C.IRETRY, 0);
  EXPECT_NEAR(S(1, C.IDEF) / rho, 0.2 / 1.1, 1e-14);
  EXPECT_EQ(S(1, C.IDEF + 1), 0.0);
  EXPECT_EQ(S(1, C.IDEF + 2), 0.0);
  EXPECT_NEAR(S(1, C.IDEF + 3) / rho, 0.9 / 1.1, 1e-14);
  EXPECT_EQ(S(2, 1), 0.0);
  EXPECT_EQ(res[C.KMIDEF + 1], 5.0);  // the increment stays, the state is held
}

TEST_F(RgasStep, WallTemperatureSetsTheEnergy) {
  // A viscous node of prescribed wall temperature 450 K takes the energy of
  // that temperature at its new density, velocity and composition.
  C.IVSCO = 1;
  C.IBCFX2 = 1;
  mesh(1);
  for (int n = 1; n <= 2; ++n) set_node(n, 600.0, 1e5, 0.0, air);
  mass = {1.0, 1.0};
  const int64_t rows = 2 * C.KMIDEF;
  fixed[rows] = 1;
  state[rows] = 450.0 / C.Reft;
  C.DT = 1.0;
  C.IRETRY = 0;
  RGAS_NODUPD(a);
  ASSERT_EQ(C.IRETRY, 0);
  double e = 0;
  chem::KIN_UMIX(450.0, air.data(), lib_.i.data(), lib_.r.data(), e);
  EXPECT_NEAR(S(1, 2), S(1, 0) * MIX.UFACE * e / (C.Refu * C.Refu), 1e-14);
  EXPECT_NE(S(2, 2), S(1, 2));
}

TEST_F(RgasStep, NodeWithoutTemperatureCutsTheGlobalStep) {
  // A residual that heats node 2 beyond 10000 K at the step: the step is cut
  // until the node has a temperature; under the global step every state
  // stays, DT becomes the cut step and the residual is cleared.  Under the
  // local step only that node's step shrinks and the others advance.
  mesh(2);
  for (int n = 1; n <= 3; ++n) set_node(n, 600.0, 1e5, 0.0, air);
  mass = {1.0, 1.0, 1.0};
  const std::vector<double> before = state;
  auto load = [&] {
    std::fill(res.begin(), res.end(), 0.0);
    res[C.KMIDEF + 2] = 300.0 * S(2, 2);  // far beyond 10000 K
    res[2 * C.KMIDEF + 2] = 0.01 * S(3, 2);
  };
  C.DT = 1.0;
  C.DTALLOW = 1.0;
  load();
  C.IRETRY = 0;
  RGAS_NODUPD(a);
  EXPECT_EQ(C.IRETRY, 1);
  EXPECT_EQ(state, before);
  EXPECT_LT(C.DT, 0.9);
  EXPECT_EQ(C.DT, C.DTALLOW);
  for (int k = 0; k < 3 * C.KMIDEF; ++k) EXPECT_EQ(res[k], 0.0);
  // the step found passes
  const double dt = C.DT;
  load();
  C.IRETRY = 0;
  RGAS_NODUPD(a);
  EXPECT_EQ(C.IRETRY, 0);
  EXPECT_EQ(C.DT, dt);

  state = before;
  C.ITLOCA = 1;
  dt_node = {1.0, 1.0, 1.0};
  load();
  C.IRETRY = 0;
  RGAS_NODUPD(a);
  EXPECT_NEAR(S(3, 2), 1.01 * before[2 * C.KMIDEF + 2], 1e-12 * S(3, 2));
  EXPECT_GT(S(2, 2), before[C.KMIDEF + 2]);
  // node 2 never passes without species: 100 cuts, then the stop
  state = before;
  load();
  for (int k = 0; k < NS; ++k) S(2, C.IDEF + k) = 0.0;
  EXPECT_THROW(RGAS_NODUPD(a), rt::Stop);
  EXPECT_NE(screen().find(" Number iterations             =      100"), std::string::npos);
  EXPECT_NE(screen().find("node 2"), std::string::npos);
}

// The far-field update between steps of a run without reactions, on a
// line whose node 1 (normal -1) is a far-field node with node 2 its interior
// partner: each case of the boundary state by the flow direction, speed and
// option, read through its physics (which state it takes, isentropy, the
// Riemann invariants it keeps).
TEST_F(RgasStep, FarFieldUpdateTakesTheCharacteristicState) {
  mesh(1);
  std::vector<int32_t> far_list = {1, 2};
  a.far_list = far_list;
  C.NFRNOD = 1;
  normals[0] = -1.0;
  const std::vector<double> inner = {0.05, 0.2, 0.0, 0.75};
  const int km = C.KMIDEF, idef = C.IDEF;
  const UoldPos q = uold_positions();
  // far-field record of the stream (T, P, u), the node's and the partner's state
  auto prepare = [&](double uf, double ub, double Pb, int nfar, double Tb = 500.0) {
    C.Nfar = nfar;
    set_node(1, 600.0, 1e5, uf, air);
    for (int k = 0; k < km; ++k) farrec[k] = 0.0;
    elmdco(lib_.i.data(), lib_.r.data(), farrec.data(), farrec.data(), state.data(), 600.0, 1, 0);
    set_node(1, 450.0, 0.9e5, 0.0, inner);  // what the update replaces
    set_node(2, Tb, Pb, ub, inner);
  };
  const double* F = farrec.data();
  const double* B = uold.data() + RGS.LUOLD;
  const double* N = uold.data();
  auto expect_state = [&](double rho, double u, double p, const std::vector<double>& Y,
                          const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(S(1, 0), rho, 1e-12 * rho);
    EXPECT_NEAR(S(1, 1), rho * u, 1e-12 * std::abs(rho * u) + 1e-15);
    EXPECT_NEAR(N[q.p], p, 1e-9 * p);
    for (int k = 0; k < NS; ++k) {
      EXPECT_NEAR(N[q.Y + k], Y[k], 1e-15);
      EXPECT_NEAR(S(1, idef + k), Y[k] * S(1, 0), 1e-14 * S(1, 0));
    }
  };
  // supersonic inflow (800 m/s into the line): the stream
  prepare(800.0, 20.0, 1e5, 2);
  FACR3D(a);
  expect_state(F[0], F[1], F[idef - 1], air, "supersonic inflow");
  // supersonic outflow (the stream and the partner leave at 900 m/s): the partner
  prepare(-900.0, -900.0, 1.2e5, 2);
  FACR3D(a);
  expect_state(B[q.rho], B[q.u], B[q.p], inner, "supersonic outflow");
  // option 4 takes the partner at every outflow
  prepare(-50.0, -40.0, 1.2e5, 4);
  FACR3D(a);
  expect_state(B[q.rho], B[q.u], B[q.p], inner, "option 4, subsonic outflow");
  // option 3, subsonic outflow: the stream's pressure reached isentropically
  // from the partner, which decides the direction when it leaves
  prepare(30.0, -40.0, 1.2e5, 3);
  FACR3D(a);
  {
    SCOPED_TRACE("option 3, subsonic outflow");
    const double g = B[q.c] * B[q.c] * B[q.rho] / B[q.p];
    EXPECT_NEAR(N[q.p], F[idef - 1], 1e-9 * F[idef - 1]);
    EXPECT_NEAR(N[q.p] / std::pow(S(1, 0), g), B[q.p] / std::pow(B[q.rho], g), 1e-9 * N[q.p]);
    for (int k = 0; k < NS; ++k) EXPECT_NEAR(N[q.Y + k], air[k], 1e-15);
  }
  // option 2, subsonic inflow: isentropic from the stream, the outgoing
  // invariant of the partner and the incoming one of the stream kept
  prepare(60.0, 10.0, 1.1e5, 2, 400.0);
  FACR3D(a);
  {
    SCOPED_TRACE("option 2, subsonic inflow");
    const double g = F[idef] * F[idef] * F[0] / F[idef - 1];
    const double rho = S(1, 0), p = N[q.p], c = std::sqrt(g * p / rho), vn = -S(1, 1) / rho;
    EXPECT_NEAR(p / std::pow(rho, g), F[idef - 1] / std::pow(F[0], g), 1e-9 * p);
    EXPECT_NEAR(c + 0.5 * (g - 1) * vn, B[q.c] - 0.5 * (g - 1) * B[q.u], 1e-9);
    EXPECT_NEAR(c - 0.5 * (g - 1) * vn, F[idef] + 0.5 * (g - 1) * F[1], 1e-9);
    // the energy of the boundary state at its temperature
    double e = 0;
    chem::KIN_UMIX(C.Reft * N[q.T], air.data(), lib_.i.data(), lib_.r.data(), e);
    EXPECT_NEAR(S(1, 2), rho * (0.5 * vn * vn + MIX.UFACE * e / (C.Refu * C.Refu)), 1e-9 * S(1, 2));
  }
  // a node whose every variable is held keeps its state; with its density
  // held it takes the rest, the mass fractions on its own density
  prepare(800.0, 20.0, 1e5, 2);
  for (int k = 0; k < km; ++k) fixed[k] = 1;
  const std::vector<double> kept(state.begin(), state.begin() + km);
  FACR3D(a);
  EXPECT_EQ(std::vector<double>(state.begin(), state.begin() + km), kept);
  for (int k = 1; k < km; ++k) fixed[k] = 0;
  FACR3D(a);
  EXPECT_EQ(S(1, 0), kept[0]);
  EXPECT_NEAR(S(1, 1), F[0] * F[1], 1e-12 * F[0] * F[1]);
  for (int k = 0; k < NS; ++k) EXPECT_NEAR(S(1, idef + k), air[k] * kept[0], 1e-14);
}

TEST_F(RgasStep, StepMeasuresOnAnyThreadCount) {
  // reslcr on 5001 nodes (node ranges at 2 and 3 threads): equal largest
  // values in two ranges go to the later node, as in the serial loop; the
  // nodes of no positive pressure in two ranges are listed in node order.
  mesh(5000);
  const int nn = 5001, km = C.KMIDEF;
  C.Nfar = 1;
  C.ITLOCA = 1;
  const UoldPos q = uold_positions();
  for (int n = 1; n <= nn; ++n) {
    const double x = (n - 1) / 5000.0;
    set_node(n, 900.0 + 100.0 * std::sin(5.0 * x), 1e5 * (1.0 + 0.1 * std::cos(3.0 * x)),
             30.0 * std::sin(7.0 * x), air);
    dt_node[std::size_t(n - 1)] = 1e-4 * (1.0 + 0.5 * std::sin(11.0 * x));
    for (int k = 0; k < km; ++k) res[std::size_t((n - 1) * km + k)] = 0.01 * std::sin(0.01 * n + k);
  }
  for (int n : {1000, 4000}) set_node(n, 900.0, 1e5, 200.0, air);
  res[std::size_t(1999 * km)] = res[std::size_t(2999 * km)] = -0.5;
  for (int n : {1500, 4200}) uold[std::size_t((n - 1) * RGS.LUOLD + q.p)] = -1.0;
  const std::vector<double> start = res;
  struct Out {
    std::vector<double> figures, res;
    std::string screen;
  };
  auto run = [&](int threads) {
#ifdef _OPENMP
    omp_set_num_threads(threads);
#endif
    res = start;
    C.NODL2 = C.NODRMX = 7;
    const std::size_t before = screen().size();
    reslcr(a);
#ifdef _OPENMP
    omp_set_num_threads(1);
#endif
    return Out{{C.QMAX, double(C.NODL2), C.DRMAX, double(C.NODRMX), C.RL2NRM, C.DT}, res,
               screen().substr(before)};
  };
  const Out one = run(1);
  for (int threads : {2, 3}) {
    const Out t = run(threads);
    EXPECT_EQ(t.figures, one.figures) << threads << " threads";
    EXPECT_EQ(t.res, one.res) << threads << " threads";
    EXPECT_EQ(t.screen, one.screen) << threads << " threads";
  }
  EXPECT_EQ(one.figures[1], 4000) << "ties go to the later node";
  EXPECT_EQ(one.figures[3], 3000);
  EXPECT_EQ(one.figures[2], 0.5);
  EXPECT_EQ(one.figures[5], dt_node.back());
  EXPECT_EQ(std::count(one.res.begin(), one.res.begin() + nn * km, 0.0), nn * km);
  const std::size_t first = one.screen.find("PROBLEM NODE=1500");
  EXPECT_NE(first, std::string::npos) << one.screen;
  EXPECT_NE(one.screen.find("PROBLEM NODE=4200", first), std::string::npos) << one.screen;
}

TEST_F(RgasStep, NodeUpdateRefusedInTheLastRangeAsTheSerialLoop) {
  // 5001 nodes at rest; residuals that heat a node beyond 10000 K at the
  // step, in the last of three node ranges alone and in the first and the
  // last: under the global step the cut runs on from the first such node to
  // the end, under the local step each node cuts its own.  One thread and
  // three leave the same states, sums, steps and lines.
  mesh(5000);
  const int nn = 5001, km = C.KMIDEF;
  for (int n = 1; n <= nn; ++n) set_node(n, 600.0 + 50.0 * std::sin(0.01 * n), 1e5, 0.0, air);
  std::fill(mass.begin(), mass.end(), 1.0);
  const std::vector<double> before = state;
  struct Case {
    const char* what;
    bool local;
    std::vector<int> hot;
  };
  const std::vector<Case> cases = {{"global, the last range", false, {4900}},
                                   {"global, the first and the last", false, {1200, 4900}},
                                   {"local, the last range", true, {4900}},
                                   {"local, the first and the last", true, {1200, 4900}}};
  for (const Case& c : cases) {
    auto run = [&](int threads) {
#ifdef _OPENMP
      omp_set_num_threads(threads);
#endif
      state = before;
      std::fill(res.begin(), res.end(), 0.0);
      for (int n = 1; n <= nn; ++n) {
        res[std::size_t((n - 1) * km + 2)] = 0.01 * S(n, 2);
        dt_node[std::size_t(n - 1)] = 1.0 + 0.1 * std::sin(0.02 * n);
      }
      for (int n : c.hot) res[std::size_t((n - 1) * km + 2)] = 300.0 * S(n, 2);
      C.ITLOCA = c.local ? 1 : 0;
      C.DT = C.DTALLOW = 1.0;
      C.IRETRY = 0;
      const std::size_t from = screen().size();
      RGAS_NODUPD(a);
#ifdef _OPENMP
      omp_set_num_threads(1);
#endif
      return std::make_tuple(state, res, dt_node, C.DT, C.DTALLOW, C.IRETRY,
                             screen().substr(from));
    };
    const auto one = run(1);
    const auto three = run(3);
    EXPECT_TRUE(one == three) << c.what;
    EXPECT_EQ(std::get<5>(one), 1) << c.what << ": a cut";
    if (c.local) {
      EXPECT_LT(std::get<2>(one)[4899], 1.0) << c.what << ": the hot node's step is cut";
    }
  }
}

TEST_F(RgasStep, ThreadsGiveTheSerialStep) {
  // Two steps of moving, reacting gas on 1100 elements (18 blocks of the
  // threaded loops): one thread and three leave the same bits.
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#endif
  C.KREACT = 1;
  mesh(1100);
  const int nn = 1101;
  for (int n = 1; n <= nn; ++n) {
    const double x = (n - 1) / 1100.0;
    const double u = (n == 1 || n == nn) ? 0.0 : 40.0 * std::sin(7.0 * x);
    set_node(n, 900.0 + 300.0 * std::sin(5.0 * x), 1e5 * (1.0 + 0.1 * std::cos(3.0 * x)), u,
             {0.02 + 0.01 * x, 0.22, 0.001, 0.759 - 0.01 * x});
  }
  pgas::build_element_blocks(table, list);
  const std::vector<double> start = state;
  auto run = [&](int threads) {
    omp_set_num_threads(threads);
    if (threads > 1) {
      EXPECT_TRUE(pgas::threaded_elements());
    }
    state = start;
    for (auto* v : {&res, &mass, &sw_a, &sw_b, &sw_s, &elmdo, &elmdo1, &dt_elem})
      std::fill(v->begin(), v->end(), 0.0);
    C.DT = 1e-4;
    C.DTALLOW = 1e6;
    C.NDT = 1;
    step();
    C.NDT = 2;
    step();
    omp_set_num_threads(1);
    return std::vector<std::vector<double>>{state, res, mass, sw_s, elmdo, elmdo1, dt_elem};
  };
  const auto serial = run(1);
  const auto threaded = run(3);
  for (std::size_t k = 0; k < serial.size(); ++k)
    EXPECT_EQ(threaded[k], serial[k]) << "array " << k;
}

}  // namespace
}  // namespace tharsil
