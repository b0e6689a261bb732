// The Lagrangian gas-particle run: the layout, the particles and traced
// particles of the deck's groups, the decks it refuses, the particle motion
// against the laws it integrates (settling, velocity and heat relaxation),
// the momentum exchange with the gas, and the files of whole runs
// (trajectories, histories, restart).
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/driver/deck.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/twophase/lagrangian.hpp"
#include "solver/twophase/twophase.hpp"
#include "tests/compressible/gas_decks.hpp"
#include "tests/support/fixture.hpp"
#include "tests/support/layout_fixture.hpp"

namespace tharsil {
namespace {

class LagLayout : public testing_support::LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    C.MONO = Method::bes;
    C.ITER = 10;
  }
};

TEST_F(LagLayout, SharedRules) { expect_common_layout({"Lagrangian", Adrls1, Adrs2_LG, 36, 35}); }

TEST_F(LagLayout, ParticleArraysAndTheStore) {
  struct Row {
    int npart, ntrac, iprad, ipcp;
    int64_t records;
  };
  for (const Row& r : {Row{7, 0, 0, 0, 8}, Row{8, 3, 1, 1, 10}}) {
    C.NPART = r.npart;
    C.NTRAC = r.ntrac;
    C.IPRAD = r.iprad;
    C.IPCP = r.ipcp;
    Adrls1();
    ASSERT_EQ(C.NLAST, 36);
    const int prec = 2 * 2 + 2 + r.iprad + r.ipcp;
    EXPECT_EQ(C.NPREC, prec);
    EXPECT_EQ(size(7), 2 * 5 * 8) << "gas rows and the wall word, int(N) nodes";
    EXPECT_EQ(size(9), 2 * 2 * 4 * 8);
    EXPECT_EQ(size(30), 2 * prec * r.records) << "room for 2 (NPART / 2 + 1) records";
    EXPECT_EQ(size(31), IR(r.npart));
    EXPECT_EQ(size(32), IR(7));
    EXPECT_EQ(size(33), IR(r.ntrac));
    EXPECT_EQ(size(34), 11 * 10 * IR(r.ntrac)) << "ITER + 1 steps, even without traced particles";
    EXPECT_EQ(size(35), 2 * 90);
    const LagArrays a = lag_arrays();
    EXPECT_EQ(a.part_rec.size(), static_cast<std::size_t>(prec * r.records));
    EXPECT_EQ(a.traj_hist.size(), static_cast<std::size_t>(11 * 5 * r.ntrac));
    expect_views_fit<LagArrays>(lag_slices(), "NPART " + std::to_string(r.npart));
  }
  C.NFRNOD = 2;
  C.NBCNOD = 0;
  Adrs2_LG();
  EXPECT_EQ(C.NLAST, 38);
  C.ITER = 2000000000;  // a history beyond WORK stops as insufficient memory
  C.NTRAC = 1000;
  EXPECT_THROW(Adrls1(), rt::Stop);
  EXPECT_NE(screen().find("Insufficient memory to run this problem"), std::string::npos);
}

// Air at 300 K and 1 bar in a box of nx x ny cells of h metres, slip walls
// all round (kinds), the particle and tracing sections given.
constexpr double kR = 287.0, kT0 = 300.0, kP0 = 1.0e5;
const double kRho0 = kP0 / (kR * kT0);

struct Box {
  int nx = 4, ny = 2;
  double h = 1e-3;
  double grade = 1.0;  // x = w (i / nx)^grade
  std::string dime = "2d";
  std::array<int, 4> kinds = {1, 1, 1, 1};  // -1: no face on that side
  std::vector<std::string> exec, prop, flcn, bcs, part, trac;
  std::vector<std::string> peri;  // periodic-pair lines
  bool trac_first = false;
  double u0 = 0.0;  // gas velocity along x

  int nodes() const { return (nx + 1) * (ny + 1); }
  std::string text() const {
    const double w = nx * h, hh = ny * h, g = grade;
    gas_decks::Deck d = gas_decks::quad_deck(
        nx, ny,
        [w, hh, g](double s, double t) {
          return std::array<double, 2>{w * std::pow(s, g), hh * t};
        },
        kinds);
    for (int k = 3; k >= 0; --k)
      if (kinds[static_cast<std::size_t>(k)] < 0) d.faces.erase(d.faces.begin() + k);
    d.dime = dime;
    d.name = "lag";
    d.exec = {"soli = la"};
    for (const auto& e : exec) d.exec.push_back(e);
    d.prop = {"gam = 1.4",     "visc = 1.81e-5", "tc2 = 110.4",  "cond = 0.0262",
              "diam = 1.0e-5", "dens = 1000.0",  "cpm = 1000.0", "cv = 717.5"};
    for (const auto& p : prop) d.prop.push_back(p);
    char buf[200];
    std::snprintf(buf, sizeof buf, "redn = %.12f", kRho0);
    d.flcn = {buf,          "repr = 100000.0", "reft = 300.0",
              "refl = 1.0", "resi = 1.0e-30",  "npri = 100000000"};
    for (const auto& f : flcn) d.flcn.push_back(f);
    d.init = {gas_decks::init_line(1, nodes(), kRho0, u0, 0, 0, kP0)};
    d.bcs = bcs;
    d.peri = peri;
    std::string t = d.text();
    std::string p = "*part\n", q = "*trac\n";
    for (const auto& l : part) p += l + "\n";
    for (const auto& l : trac) q += l + "\n";
    std::string more = trac_first ? q + p : p + (trac.empty() ? "" : q);
    return t.insert(t.rfind("*endd"), more);
  }
};

class LagRun : public testing_support::RunFixture {
 protected:
  void set_up(const Box& b) {
    write_file("lag.thr", b.text());
    keyboard("1\n");
    try {
      READ_DECK();
      Adrls1();
      a = lag_prepare(lag_arrays());
    } catch (const rt::Stop&) {
      ADD_FAILURE() << screen();
      throw;
    }
  }
  void prepare_lists() {
    C.NDT = 1;
    PG = PgasRun{};
    PG.dt0 = C.DT;
    static_cast<PgasArrays&>(a) =
        pgas::boundary_lists(a, Adrs2_LG, [] { return PgasArrays(lag_arrays()); });
    lag_scratch(C.NPART);
  }
  // The loop's steps by hand: the step, the solution check, the periodic copy.
  void run(int steps, const std::function<void(int)>& each) {
    for (int s = 1; s <= steps; ++s) {
      C.NDT = s;
      if (C.ITIMR == 1) C.DT = PG.dt0;
      LAG_STEP(a);
      RESL(a.state, a.res, a.normals, a.fixed, a.dt_node, a.uref, a.far_list, C.NFRNOD, a.node_num,
           flow_kind(C));
      if (C.NPERI != 0) PERI_COPY(a.state, a.fixed, a.peri_pairs);
      each(s);
    }
  }
  // The whole program's run of the deck: reading, set-up, loop, outputs.
  void run_program(const Box& b) {
    write_file("lag.thr", b.text());
    keyboard("1\n");
    READ_DECK();
    SOLGAS();
  }
  const double* rec(int i) const { return a.part_rec.data() + int64_t(i - 1) * C.NPREC; }
  double U(int n, int k) const {
    return a.state[static_cast<std::size_t>((n - 1) * C.KMIDEF + k - 1)];
  }
  LagArrays a;
};

TEST_F(LagRun, GroupsMakeOneParticlePerNodeAndTracedListsKeepFirstMention) {
  Box b;
  b.flcn = {"iter = 2", "dt = 1.0e-6"};
  b.part = {"1 15 1 0.002 3.0 4.0 5.0 400.0", "5 6 1 0.001 0.0 0.0 0.0 300.0 2.0e-5 2000.0 900.0"};
  b.trac = {"6 8 1", "2 7 5", "40000 40000"};
  // node 40000 beyond the mesh is refused below; first the good part
  b.trac.pop_back();
  set_up(b);
  EXPECT_EQ(C.NPART, 15) << "nodes 5 and 6 keep one particle each";
  const PartRecord R = part_record();
  ASSERT_EQ(C.NPREC, 2 * 2 + 2 + 3) << "an eight-value card sets radius, density and cp";
  const double half = C.DREF / 2;
  const double refcon = C.Redn / (C.DENP * 4.188790003458659 * half * half * half);
  EXPECT_DOUBLE_EQ(C.REFCON, refcon);
  const double* q1 = rec(1);
  EXPECT_DOUBLE_EQ(q1[R.num], 0.002 / (C.DENP * 4.188790128294329 * half * half * half * refcon));
  EXPECT_DOUBLE_EQ(q1[R.vel], 3.0 / C.Refu);
  EXPECT_DOUBLE_EQ(q1[R.vel + 1], 4.0 / C.Refu);
  EXPECT_DOUBLE_EQ(q1[R.temp], 400.0 / C.Reft);
  EXPECT_DOUBLE_EQ(q1[R.rad], 0.5) << "the default radius is DREF / 2";
  EXPECT_DOUBLE_EQ(q1[R.den], C.DENP);
  const int p5 = a.node_part[static_cast<std::size_t>(a.node_map[4] - 1)];
  const double* q5 = rec(p5);
  EXPECT_DOUBLE_EQ(q5[R.rad], 2.0) << "the later group wins every field";
  EXPECT_DOUBLE_EQ(q5[R.den], 2000.0);
  EXPECT_DOUBLE_EQ(q5[R.cp], 900.0);
  EXPECT_DOUBLE_EQ(q5[R.num], 0.001 / (2000.0 * 4.188790128294329 * 8e-15 * refcon));
  EXPECT_EQ(q5[R.pos], a.coord[static_cast<std::size_t>(2 * (a.node_map[4] - 1))]);
  ASSERT_EQ(C.NTRAC, 4) << "6, 7, 8, then 2 (7 again is traced once)";
  const int expect[] = {6, 7, 8, 2};
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(a.trac_list[static_cast<std::size_t>(j)],
              a.node_part[static_cast<std::size_t>(a.node_map[expect[j] - 1] - 1)])
        << "traced " << j + 1;
}

TEST_F(LagRun, RefusedDecksNameTheCause) {
  struct Case {
    const char* what;
    std::function<void(Box&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"tracing before particles", [](Box& b) { b.trac_first = true; },
       "The tracing section comes before the particle section"},
      {"group node beyond the mesh", [](Box& b) { b.part = {"12 40 1 0.001 0.0 0.0 0.0 300.0"}; },
       "names node 16"},
      {"traced node beyond the mesh", [](Box& b) { b.trac = {"40000"}; }, "names node 40000"},
      {"turbulent", [](Box& b) { b.exec.push_back("turb = on"); }, "turb = on is not taken"},
  };
  for (const Case& c : cases) {
    fresh();
    Box b;
    b.flcn = {"iter = 2", "dt = 1.0e-6"};
    b.part = {"1 15 1 0.001 0.0 0.0 0.0 300.0"};
    b.trac = {"3"};
    c.change(b);
    write_file("lag.thr", b.text());
    keyboard("1\n");
    bool stopped = false;
    try {
      READ_DECK();
      SOLGAS();
    } catch (const rt::Stop&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped) << c.what;
    EXPECT_NE(screen().find(c.message), std::string::npos) << c.what << "\n" << screen();
  }
}

// The terminal slip of the Cd Re law under gravity g: v = g / f(v),
// f = 18 mu / (d^2 rho_p) Cd Re / 24 at Re = rho d v / mu.
double terminal_velocity(double g, double mu, double rho, double d, double rhop) {
  double v = g * rhop * d * d / (18 * mu);
  for (int k = 0; k < 100; ++k)
    v = g * rhop * d * d / (18 * mu) * 24.0 / particle_laws::drag_cd_re(rho * d * v / mu);
  return v;
}

// Gas held at rest (its velocity prescribed), one particle at every node.
Box still_gas(double up, double tp, double dt, int steps) {
  Box b;
  b.flcn = {"iter = " + std::to_string(steps), "dt = " + std::to_string(dt * 1e9) + "e-9"};
  char buf[160];
  std::snprintf(buf, sizeof buf, "1 15 1 0.001 %.10f 0.0 0.0 %.6f", up, tp);
  b.part = {buf};
  b.bcs = {"1 15 1 0.0 ux", "1 15 1 0.0 vy"};
  b.exec = {"sour = off"};
  return b;
}

constexpr int kCentre = 8;  // the centre node of the 4 x 2 box

TEST_F(LagRun, ParticleAtRestSettlesToTheTerminalVelocityOfTheDragLaw) {
  Box b = still_gas(0.0, kT0, 2e-6, 2500);
  b.prop = {"grav = 9.81", "gly = -1.0"};
  set_up(b);
  prepare_lists();
  const double mu = C.VISC, d = C.DREF, rhop = C.DENP;
  const double vt = terminal_velocity(9.81, mu, kRho0, d, rhop);
  EXPECT_NEAR(vt, 3.0048e-3, 2e-7) << "the Schiller-Naumann root";
  const double tau = rhop * d * d / (18 * mu);
  const int p = a.node_part[static_cast<std::size_t>(a.node_map[kCentre - 1] - 1)];
  const PartRecord R = part_record();
  double worst = 0;
  run(2500, [&](int s) {
    const double v = -rec(p)[R.vel + 1] * C.Refu;
    const double t = s * 2e-6;
    if (s % 250 == 0) worst = std::max(worst, std::abs(v - vt * (1 - std::exp(-t / tau))) / vt);
  });
  EXPECT_LT(worst, 0.003);
  EXPECT_NEAR(-rec(p)[R.vel + 1] * C.Refu / vt, 1.0, 1e-4) << "16 relaxation times";
  EXPECT_EQ(rec(p)[R.vel], 0.0);
  EXPECT_NEAR(U(kCentre, 3), 0.0, 1e-30) << "the gas is held";
}

TEST_F(LagRun, FirstStepFramesTheLargestStableStepAtEveryPass) {
  // The value line and a line of 62 asterisks, the width of the value line;
  // a first step that the guard redoes reports again at each pass, and is
  // redone at the stable step, not at that step in seconds (Refl/Refu of it).
  const std::string head = "\n******* Maximum allowable time step = ";
  const std::string stars = " ***********\n" + std::string(62, '*') + "\n";
  struct Case {
    const char* what;
    const char* dt;
    bool redone;
  } cases[] = {{"a stable step", "dt = 1.0e-8", false},
               {"a step a hundred times the stable one", "dt = 3.0e-4", true}};
  double stable = 0;  // the largest stable step in seconds, as printed
  for (const Case& c : cases) {
    fresh();
    Box b;
    b.u0 = 100.0;  // into the closed box's end wall
    b.part = {"1 15 1 0.001 0.0 0.0 0.0 300.0"};
    b.flcn = {"iter = 1", c.dt};
    set_up(b);
    prepare_lists();
    run(1, [](int) {});
    const std::string out = screen();
    int frames = 0;
    for (auto at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
      ++frames;
      if (!c.redone) stable = std::stod(out.substr(at + head.size(), 12));
      const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
      EXPECT_EQ(line.size(), 62u) << c.what << ": " << line;
      EXPECT_EQ(out.compare(at + head.size() + 12, stars.size(), stars), 0) << c.what << "\n" << out;
    }
    if (c.redone) {
      EXPECT_GT(PG.attempts, 1) << c.what;
      EXPECT_EQ(frames, PG.attempts) << c.what;
      const double redone = C.DT * C.Refl / C.Refu;
      EXPECT_LE(redone, stable * (1 + 1e-6)) << c.what;
      EXPECT_GT(redone, 0.5 * stable) << c.what << ": Refl/Refu = " << C.Refl / C.Refu;
    } else {
      EXPECT_EQ(frames, 1) << c.what;
    }
  }
}

TEST_F(LagRun, ParticleRelaxesToTheGasVelocityAndTemperature) {
  // one-way: the particle's velocity under the Cd Re law (integrated finely
  // here); at rest, its temperature exactly exponential (Nu = 2 at zero slip)
  for (double dt : {2e-6, 8e-6}) {
    fresh();
    const int steps = int(std::lround(1.2e-3 / dt));
    Box b = still_gas(0.1, kT0, dt, steps);
    b.h = 1e-2;  // the gas step stable at the larger step
    set_up(b);
    prepare_lists();
    const double mu = C.VISC, d = C.DREF, rhop = C.DENP;
    const int p = a.node_part[static_cast<std::size_t>(a.node_map[kCentre - 1] - 1)];
    const PartRecord R = part_record();
    double v = 0.1, worst_v = 0, worst_t = 0;  // every step: tau_T and 3 tau_T among them
    run(steps, [&](int) {
      for (int m = 0; m < 100; ++m) {
        const double h = dt / 100;
        const auto rate = [&](double w) {
          return -18 * mu / (rhop * d * d) * particle_laws::drag_cd_re(kRho0 * d * w / mu) / 24 * w;
        };
        const double k1 = rate(v), k2 = rate(v + 0.5 * h * k1), k3 = rate(v + 0.5 * h * k2),
                     k4 = rate(v + h * k3);
        v += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
      }
      worst_v = std::max(worst_v, std::abs(rec(p)[R.vel] * C.Refu - v) / 0.1);
    });
    EXPECT_LT(worst_v, 2e-3) << "dt " << dt;

    fresh();
    Box c = still_gas(0.0, 400.0, dt, steps);
    c.h = 1e-2;
    set_up(c);
    prepare_lists();
    const double tau_t = C.DENP * C.PARCPC * d * d / (12 * C.CONDUT);
    EXPECT_NEAR(tau_t, 3.18e-4, 1e-6);
    run(steps, [&](int s) {
      const double t = s * dt;
      const double tp = rec(p)[R.temp] * C.Reft;
      const double ref = kT0 + 100 * std::exp(-t / tau_t);
      worst_t = std::max(worst_t, std::abs(tp - ref) / ref);
    });
    EXPECT_LT(worst_t, 1e-6) << "dt " << dt;
  }
}

// The particle mass of record q (DENP 4/3 pi r^3, as REFCON takes it) times
// its number density: the particle mass per volume, over Redn.
double loading_of(const double* q, const PartRecord& R) {
  const PartProps pp = part_props(R, q);
  const double r = 0.5 * pp.d;
  return q[R.num] * C.REFCON * pp.rho * 4.188790003458659 * r * r * r / C.Redn;
}

// The x-momentum of the gas (at the nodes `counted`) and of the particles:
// each node's lumped mass times its state, or its particle's loading.
void x_momentum(const LagArrays& a, double& gas, double& part,
                const std::function<bool(int)>& counted = [](int) { return true; }) {
  const PartRecord R = part_record();
  const auto mass = [&](int n) { return a.mass[static_cast<std::size_t>(n - 1)]; };
  gas = part = 0;
  for (int n = 1; n <= C.INODE; ++n)
    if (counted(n)) gas += mass(n) * a.state[static_cast<std::size_t>((n - 1) * C.KMIDEF + 1)];
  for (int i = 1; i <= C.NPART; ++i) {
    const double* q = a.part_rec.data() + int64_t(i - 1) * C.NPREC;
    part += mass(a.part_node[static_cast<std::size_t>(i - 1)]) * loading_of(q, R) * q[R.vel];
  }
}

TEST_F(LagRun, GasAndParticleMomentumAreConservedInAClosedBox) {
  // slip walls all round, particles away from the walls, a few steps: no
  // wall has felt the gas move yet, so the x-momentum of both is conserved
  Box b;
  b.nx = 16;
  b.ny = 4;
  b.h = 1e-2;
  b.flcn = {"iter = 4", "dt = 2.0e-6"};
  for (int j = 1; j <= 3; ++j) {
    const int first = j * 17 + 6;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d %d 1 %.12f 0.1 0.0 0.0 300.0", first, first + 6, kRho0);
    b.part.push_back(buf);
  }
  set_up(b);
  prepare_lists();
  ASSERT_EQ(C.NPART, 21);
  const PartRecord R = part_record();
  std::vector<double> p0(static_cast<std::size_t>(C.NPART));
  for (int i = 1; i <= C.NPART; ++i) p0[static_cast<std::size_t>(i - 1)] = rec(i)[R.vel];
  double start = 0;
  run(4, [&](int s) {
    double gas, part;
    if (s == 1) {  // the masses are summed in step 1
      for (int i = 1; i <= C.NPART; ++i) {
        const int n = a.part_node[static_cast<std::size_t>(i - 1)];
        start += a.mass[static_cast<std::size_t>(n - 1)] * loading_of(rec(i), R) *
                 p0[static_cast<std::size_t>(i - 1)];
      }
    }
    x_momentum(a, gas, part);
    EXPECT_GT(gas, 0.001 * start) << "step " << s << ": the gas is pushed";
    EXPECT_NEAR((gas + part) / start, 1.0, 1e-12) << "step " << s;
  });
}

TEST_F(LagRun, GasTakesHalfTheParticleVelocityAtLoadingOne) {
  // a 1 m channel, far field at its ends, one parcel per node at 0.1 m/s
  Box b;
  b.nx = 32;
  b.ny = 2;
  b.h = 1.0 / 32;
  b.kinds = {1, 0, 1, 0};
  b.flcn = {"iter = 1000", "dt = 1.0e-6"};
  char buf[160];
  std::snprintf(buf, sizeof buf, "1 99 1 %.12f 0.1 0.0 0.0 300.0", kRho0);
  b.part = {buf};
  set_up(b);
  prepare_lists();
  const int centre = 33 + 17;
  run(1000, [](int) {});
  // 1 ms, three relaxation times at twice the rate: before the ends' waves
  // reach the centre
  const double ug = C.Refu * U(centre, 2) / U(centre, 1);
  EXPECT_NEAR(ug / 0.05, 1.0, 0.01);
  const PartRecord R = part_record();
  const int p = a.node_part[static_cast<std::size_t>(centre - 1)];
  EXPECT_NEAR(rec(p)[R.vel] * C.Refu, ug, 5e-4) << "the slip decays";
}

TEST_F(LagRun, GasAndParticlesShareTheirMomentumInAPeriodicChannel) {
  // the 1 m channel periodic in x (nodes 1, 34, 67 copy 33, 66, 99), slip
  // walls, one parcel per node of the period at 0.1 m/s, loading 1: the
  // whole channel's gas tends to 0.05 m/s and gas plus particles keep their
  // x-momentum
  Box b;
  b.nx = 32;
  b.ny = 2;
  b.h = 1.0 / 32;
  b.kinds = {1, -1, 1, -1};
  b.peri = {"1 67 33 33 99 33"};
  b.flcn = {"iter = 1000", "dt = 1.0e-6"};
  for (int first : {2, 35, 68}) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d %d 1 %.12f 0.1 0.0 0.0 300.0", first, first + 31, kRho0);
    b.part.push_back(buf);
  }
  set_up(b);
  prepare_lists();
  ASSERT_EQ(C.NPERI, 3);
  ASSERT_EQ(C.NPART, 96);
  const auto total = [&] {  // the slaves are copies of their masters
    double gas, part;
    x_momentum(a, gas, part, [](int n) { return (n - 1) % 33 != 0; });
    return gas + part;
  };
  double start = 0;
  run(1000, [&](int s) {
    if (s == 1) start = total();  // the masses are complete after step 1
    if (s % 100 == 0) {
      EXPECT_NEAR(total() / start, 1.0, 1e-6) << "step " << s;
    }
  });
  // 1 ms, three relaxation times at twice the rate
  for (int n = 1; n <= C.INODE; ++n) {
    const double ug = C.Refu * U(n, 2) / U(n, 1);
    EXPECT_NEAR(ug / 0.05, 1.0, 0.01) << "node " << n;
  }
}

TEST_F(LagRun, WallCollisionRules) {
  // a particle thrown at the lower slip wall (the gas free, at rest): it
  // crosses the wall in step 11 and is reflected (coll = per) or caught (rem,
  // and then gives the gas nothing)
  for (const char* coll : {"coll = per", "coll = rem"}) {
    fresh();
    Box b = still_gas(0.0, kT0, 2e-6, 14);
    b.exec.push_back(coll);
    b.bcs.clear();
    b.part = {"7 7 1 0.001 0.0 -50.0 0.0 300.0"};  // the middle row, one cell above the wall
    set_up(b);
    prepare_lists();
    const PartRecord R = part_record();
    double before = 0;
    std::vector<double> last;
    run(14, [&](int s) {
      if (s == 10) before = rec(1)[R.vel + 1];
      if (s == 11) last.assign(rec(1), rec(1) + C.NPREC);
    });
    ASSERT_LT(before, 0.0);
    if (std::string(coll) == "coll = per") {
      EXPECT_EQ(last[static_cast<std::size_t>(R.pos + 1)], 0.0) << "put on the wall node";
      EXPECT_GT(last[static_cast<std::size_t>(R.vel + 1)], 0.0) << "the normal velocity reversed";
      EXPECT_NEAR(last[static_cast<std::size_t>(R.vel + 1)], -before, 0.03 * -before);
      EXPECT_GT(rec(1)[R.pos + 1], 0.0) << "and it leaves the wall";
      EXPECT_NE(a.part_node[0], 0);
    } else {
      EXPECT_EQ(a.part_node[0], 0) << "removed";
      for (int k = 0; k < C.NPREC; ++k)
        EXPECT_EQ(rec(1)[k], last[static_cast<std::size_t>(k)]) << "a removed particle stays put";
    }
    // Coupled, the particle feeds the gas while it is in the domain, and
    // nothing once removed.
    C.ISOUR = 1;
    std::fill(a.res.begin(), a.res.end(), 0.0);
    part_relax(a);
    part_sources(a);
    double fed = 0;
    for (const double r : a.res) fed += std::abs(r);
    if (std::string(coll) == "coll = per")
      EXPECT_GT(fed, 0.0);
    else
      EXPECT_EQ(fed, 0.0);
  }
}

TEST_F(LagRun, ParticleCrossingTheAxisIsHeldOnIt) {
  // the same throw at the lower side, which is no wall: in an axisymmetric
  // run it is the axis (radial velocity held) and the particle stops on it;
  // in a planar run the side is open and the particle goes on
  for (const char* dime : {"ax", "2d"}) {
    fresh();
    Box b = still_gas(0.0, kT0, 2e-6, 14);
    b.dime = dime;
    b.kinds = {-1, 1, 1, 1};
    b.part = {"7 7 1 0.001 0.0 -50.0 0.0 300.0"};
    set_up(b);
    prepare_lists();
    const PartRecord R = part_record();
    run(14, [](int) {});
    ASSERT_NE(a.part_node[0], 0) << dime << ": still in the domain";
    if (std::string(dime) == "ax") {
      EXPECT_EQ(rec(1)[R.vel + 1], 0.0) << "the radial velocity is held";
      EXPECT_EQ(rec(1)[R.pos + 1], 0.0) << "put on the axis node";
      EXPECT_EQ(rec(1)[R.pos], 1e-3 / C.Refl) << "of its column";
    } else {
      EXPECT_LT(rec(1)[R.vel + 1] * C.Refu, -30.0) << "keeps its velocity";
      EXPECT_LT(rec(1)[R.pos + 1] * C.Refl, -0.2e-3) << "and its computed position";
    }
  }
}

TEST_F(LagRun, LocalTimeStepsMoveEachParticleByTheStepOfItsNode) {
  // particles carried without slip by a uniform 10 m/s stream on a graded
  // mesh: each moves by its node's own time step times the speed
  Box b;
  b.nx = 6;
  b.grade = 2.0;
  b.kinds = {1, 0, 1, 0};
  b.u0 = 10.0;
  b.exec = {"loco = on", "sour = off"};
  b.flcn = {"iter = 1", "dt = 1.0e-6"};
  b.part = {"9 13 1 0.001 10.0 0.0 0.0 300.0"};  // the middle row, inside
  set_up(b);
  prepare_lists();
  const PartRecord R = part_record();
  std::vector<double> x0;
  for (int i = 1; i <= C.NPART; ++i) x0.push_back(rec(i)[R.pos]);
  run(1, [](int) {});
  std::vector<double> steps;
  for (int i = 1; i <= C.NPART; ++i) {
    const int n = a.part_node[static_cast<std::size_t>(i - 1)];
    ASSERT_NE(n, 0);
    const double dt = a.dt_node[static_cast<std::size_t>(n - 1)];
    EXPECT_NEAR(rec(i)[R.pos] - x0[static_cast<std::size_t>(i - 1)], dt * 10.0 / C.Refu,
                1e-9 * dt * 10.0 / C.Refu)
        << "particle " << i;
    steps.push_back(dt);
  }
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_GT(*std::max_element(steps.begin(), steps.end()),
            1.5 * *std::min_element(steps.begin(), steps.end()))
      << "the nodes' steps differ";
}

// A whole run in a uniform 10 m/s stream, particles released at rest, node
// 24 (second row, third column) traced.
Box stream_box(int steps) {
  Box b;
  b.nx = 20;
  b.ny = 2;
  b.kinds = {1, 0, 1, 0};
  b.u0 = 10.0;
  b.exec = {"sour = off"};
  b.flcn = {"iter = " + std::to_string(steps), "dt = 1.0e-6",
            "npri = " + std::to_string(steps / 2)};
  b.part = {"1 63 1 0.001 0.0 0.0 0.0 300.0"};
  b.trac = {"24"};
  return b;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t e = text.find('\n', p);
    out.push_back(text.substr(p, e - p));
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return out;
}

TEST_F(LagRun, TrajectoryFilesAndHistoryTable) {
  const int steps = 200;
  run_program(stream_box(steps));
  const auto mesh = lines(read_file("trajectory_0001.pos"));
  ASSERT_GE(mesh.size(), std::size_t(steps + 1 + steps + 6));
  EXPECT_EQ(mesh[0], "$NOD");
  EXPECT_EQ(std::stoi(mesh[1]), steps + 1);
  EXPECT_EQ(mesh[2 + steps + 1], "$ENDNOD");
  EXPECT_EQ(mesh[2 + steps + 2], "$ELM");
  EXPECT_EQ(std::stoi(mesh[2 + steps + 3]), steps);
  EXPECT_EQ(mesh[2 + steps + 4 + steps], "$ENDELM");
  {
    std::istringstream e(mesh[2 + steps + 4 + steps - 1]);
    int num, type, r1, r2, nn, a1, a2;
    e >> num >> type >> r1 >> r2 >> nn >> a1 >> a2;
    EXPECT_EQ(num, steps);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(nn, 2);
    EXPECT_EQ(a1, steps);
    EXPECT_EQ(a2, steps + 1);
  }
  // x(t) against the Cd Re law integrated here
  const double mu = C.VISC, d = C.DREF, rhop = C.DENP, rho = kRho0 * 1.0;
  double v = 0, x = 2e-3;
  const double x0 = x;
  const auto hist = lines(read_file("solid.lag"));
  int row = 0;
  double worst = 0;
  for (int s = 0; s <= steps; ++s) {
    std::istringstream n(mesh[2 + s]);
    int id;
    double xs, ys, zs;
    n >> id >> xs >> ys >> zs;
    EXPECT_EQ(id, s + 1);
    if (s > 0)
      for (int m = 0; m < 20; ++m) {
        const double h = 1e-6 / 20;
        const auto rate = [&](double w) {
          const double slip = 10.0 - w;
          return 18 * mu / (rhop * d * d) * particle_laws::drag_cd_re(rho * d * slip / mu) / 24 *
                 slip;
        };
        const double k1 = rate(v), k2 = rate(v + 0.5 * h * k1), k3 = rate(v + 0.5 * h * k2),
                     k4 = rate(v + h * k3);
        x += h * (v + h / 6 * (k1 + k2 + k3));
        v += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
      }
    worst = std::max(worst, std::abs(xs - x));
    // the history row of step s gives the same position to 6 digits
    while (row < int(hist.size()) &&
           hist[static_cast<std::size_t>(row)].rfind(
               std::string(6 - std::to_string(s).size(), ' ') + std::to_string(s) + " ", 0) != 0)
      ++row;
    ASSERT_LT(row, int(hist.size())) << "history row " << s;
    std::istringstream h(hist[static_cast<std::size_t>(row)]);
    int step;
    double hx;
    h >> step >> hx;
    EXPECT_NEAR(hx, xs, 5.01e-7 * std::pow(10.0, std::ceil(std::log10(std::abs(xs)))))
        << "step " << s;
  }
  EXPECT_GT(x - x0, 0.5e-3) << "the particle is carried half a cell";
  EXPECT_LT(worst, 0.01 * (x - x0));
  // the gas views of each output step, under the perfect-gas writer
  for (const char* v :
       {"mach_number_00000100.pos", "mach_number_00000200.pos", "vel_vector_00000200.pos"})
    EXPECT_NE(read_file(v).find("};"), std::string::npos) << v;
  const auto all = lines(read_file("trajectory.pos"));
  ASSERT_GE(all.size(), std::size_t(steps + 2));
  EXPECT_EQ(all[static_cast<std::size_t>(steps + 1)], "      -99999      -99999");
}

TEST_F(LagRun, RestartContinuesWithTheSameParticles) {
  const int steps = 40;
  run_program(stream_box(steps));
  const std::string whole = read_file("data.lag");
  const std::string traced = lines(read_file("trajectory_0001.pos"))[2 + steps];
  fresh();
  run_program(stream_box(steps / 2));
  const std::string half = read_file("data.lag");
  fresh();
  write_file("data.lag", half);
  Box again = stream_box(steps / 2);
  again.exec.push_back("rest = 1");
  run_program(again);
  EXPECT_EQ(read_file("data.lag"), whole) << "gas and particle records";
  const auto mesh = lines(read_file("trajectory_0001.pos"));
  std::istringstream a1(traced), a2(mesh[2 + steps / 2]);
  int i1, i2;
  double x1, x2;
  a1 >> i1 >> x1;
  a2 >> i2 >> x2;
  EXPECT_EQ(x1, x2) << "the traced particle ends where the whole run's ends";
}

// Restart files of other particle records or with a last line that is not
// the steps are refused; one of a writer without that line is read.
TEST_F(LagRun, RestartFilesOfOtherRunsOrWritersAreReadOrRefused) {
  run_program(stream_box(4));
  std::string file = read_file("data.lag");
  while (!file.empty() && file.back() == '\n') file.pop_back();
  const std::string last = file.substr(file.rfind('\n') + 1);
  const std::string head = file.substr(0, file.rfind('\n') + 1);
  // the header: the node count in twelve columns, two blanks and the mark 5
  const std::size_t eol = file.find('\n');
  ASSERT_EQ(eol, 15u) << file.substr(0, eol);
  EXPECT_EQ(file.substr(12, 3), "  5");
  const std::string marked = file.substr(0, 14) + "7" + file.substr(eol) + "\n";
  // an earlier build's header: the value count (4) in place of the mark
  const std::string counted = file.substr(0, 14) + "4" + file.substr(eol) + "\n";
  struct Case {
    const char* what;
    std::string file;
    bool radius;
    const char* says;  // nullptr: read
  } cases[] = {
      {"a radius in this run's records", file + "\n", true,
       "holds particle records of 6 values; this run's have 7."},
      {"a last line that is not the steps", head + "0.5 x\n", false,
       "that is not the time step and the smallest step met"},
      {"no steps line", head, false, nullptr},
      {"another layout mark", marked, false, "and the layout mark 7; this run has"},
      {"the value count in place of the mark", counted, false, nullptr},
  };
  {  // the steps line: two values
    std::istringstream in(last);
    std::string w;
    int n = 0;
    while (in >> w) ++n;
    ASSERT_EQ(n, 2) << last;
  }
  for (const Case& c : cases) {
    fresh();
    write_file("data.lag", c.file);
    Box b = stream_box(4);
    if (c.radius) b.part = {"1 63 1 0.001 0.0 0.0 0.0 300.0 4.0e-6"};
    b.exec.push_back("rest = 1");
    if (c.says == nullptr) {
      EXPECT_NO_THROW(run_program(b)) << c.what << "\n" << screen();
      continue;
    }
    EXPECT_THROW(run_program(b), rt::Stop) << c.what;
    EXPECT_NE(screen().find(c.says), std::string::npos) << c.what << "\n" << screen();
  }
}

TEST_F(LagRun, ParticleLostInALateRangeStopsAsOnOneThread) {
  // 71 x 71 nodes and a particle at each (the motion in three ranges at
  // three threads); after a step, particles whose new position is no
  // number, in the last range alone and in the first and the last: the move
  // stops with the message of the first, as the serial loop, and with none
  // lost every thread count moves them alike.
  Box b;
  b.nx = b.ny = 70;
  b.exec = {"sour = off"};
  b.flcn = {"iter = 2", "dt = 1.0e-7"};
  b.u0 = 5.0;
  b.part = {"1 5041 1 0.001 2.0 1.0 0.0 300.0"};
  set_up(b);
  prepare_lists();
  ASSERT_EQ(C.NPART, 5041);
  run(1, [](int) {});
  const PartRecord R = part_record();
  const std::vector<double> rec0(a.part_rec.begin(), a.part_rec.end());
  const std::vector<int32_t> at0(a.part_node.begin(), a.part_node.end()),
      by0(a.node_part.begin(), a.node_part.end());
  const Control c0 = C;
  struct Moved {
    std::vector<double> rec;
    std::vector<int32_t> at, by;
    bool stopped = false;
    std::string screen;
    bool operator==(const Moved&) const = default;
  };
  auto move = [&](int threads, const std::vector<int>& lost) {
    std::copy(rec0.begin(), rec0.end(), a.part_rec.begin());
    std::copy(at0.begin(), at0.end(), a.part_node.begin());
    std::copy(by0.begin(), by0.end(), a.node_part.begin());
    C = c0;
    for (int i : lost) a.part_rec[std::size_t(int64_t(i - 1) * C.NPREC + R.pos)] = std::nan("");
#ifdef _OPENMP
    omp_set_num_threads(threads);
    if (threads == 3) {
      EXPECT_EQ(node_ranges(C.NPART), 3) << "the particles in three ranges";
    }
#endif
    Moved m;
    const std::size_t from = screen().size();
    try {
      PART_MOVE(a);
    } catch (const rt::Stop&) {
      m.stopped = true;
    }
#ifdef _OPENMP
    omp_set_num_threads(1);
#endif
    m.screen = screen().substr(from);
    if (!m.stopped) {
      m.rec.assign(a.part_rec.begin(), a.part_rec.end());
      m.at.assign(a.part_node.begin(), a.part_node.end());
      m.by.assign(a.node_part.begin(), a.node_part.end());
    }
    return m;
  };
  for (const std::vector<int>& lost : std::vector<std::vector<int>>{{}, {4900}, {4900, 1200}}) {
    const Moved one = move(1, lost), three = move(3, lost);
    EXPECT_TRUE(three == one) << lost.size() << " lost\n" << one.screen << "\n" << three.screen;
    EXPECT_EQ(one.stopped, !lost.empty());
    if (!lost.empty()) {
      const int first = *std::min_element(lost.begin(), lost.end());
      EXPECT_NE(one.screen.find("Particle ID = " + std::string(8 - std::to_string(first).size(), ' ') +
                                std::to_string(first)),
                std::string::npos)
          << one.screen;
    }
  }
}

}  // namespace
}  // namespace tharsil
