// The two-fluid step against known answers: the drag law, the momentum and
// heat exchange of a dusty gas relaxing in a uniform box (against the two-
// phase ODE of the same laws, integrated here) with its conserved totals, and
// a box without dust that stays as the gas step leaves it.
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/driver/deck.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/twophase/twophase.hpp"
#include "tests/compressible/gas_decks.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

TEST(DragLaw, CdReFollowsSchillerNaumannWithTheHighReynoldsTerm) {
  struct Row {
    double re, table;
  };
  const Row rows[] = {{1e-6, 24.000}, {1e-3, 24.031}, {1, 27.600},   {10, 41.511},
                      {100, 109.17},  {800, 379.41},  {1000, 466.15}};
  for (const Row& r : rows) {
    double ref = 24.0 * (1.0 + 0.15 * std::pow(r.re, 0.687));
    if (r.re > 800) ref += r.re * 0.42 / (1.0 + 4.25e4 * std::pow(r.re, -1.16));
    const double v = particle_laws::drag_cd_re(r.re);
    EXPECT_NEAR(v / ref, 1.0, 1e-5) << "Re " << r.re;
    EXPECT_NEAR(v, r.table, 0.6 * std::pow(10.0, std::floor(std::log10(r.table)) - 4))
        << "Re " << r.re;
  }
  EXPECT_DOUBLE_EQ(particle_laws::drag_cd_re(0.0), 24.0) << "no jump to zero drag at rest";
  EXPECT_EQ(particle_laws::nusselt(0.0, 0.7), 2.0);
}

// Air at 300 K and 1 bar.
constexpr double kR = 287.0, kT0 = 300.0, kP0 = 1.0e5;
constexpr int kCells = 32;  // along the box
constexpr int kNodes = 3 * (kCells + 1);
const double kRho0 = kP0 / (kR * kT0);

// The 2D box of the relaxation cases: 1 m by 0.25 m, 32 x 2 quadrilaterals,
// slip walls below and above, far field (end_kind 0) or slip walls (1) at the
// ends, air at rest; the dust of
// loading 1 (d 5 micrometres, 4000 kg/m^3) at up and Tp; global step dt s.
std::string relaxation_deck(double up, double tp, double dt, int steps, int end_kind) {
  gas_decks::Deck d = gas_decks::quad_deck(kCells, 2,
                                           [](double s, double t) {
                                             return std::array<double, 2>{s, 0.25 * t};
                                           },
                                           {1, end_kind, 1, end_kind});
  d.name = "dusty";
  d.exec = {"soli = eu"};
  d.prop = {"gam = 1.4", "visc = 1.8e-5", "tc2 = 110.4"};
  char buf[200];
  std::snprintf(buf, sizeof buf, "redn = %.12f", kRho0);
  d.flcn = {"iter = " + std::to_string(steps),
            "npri = 100000000",
            buf,
            "repr = 100000.0",
            "reft = 300.0",
            "refl = 1.0",
            "resi = 1.0e-30",
            "dt = " + std::to_string(dt * 1e6) + "e-6"};
  d.init = {gas_decks::init_line(1, kNodes, kRho0, 0, 0, 0, kP0)};
  std::string t = d.text();
  std::snprintf(buf, sizeof buf, "*part\n1 %d 1 %.12f %.12f 0.0 0.0 %.6f\n", kNodes, kRho0, up, tp);
  return t.insert(t.rfind("*endd"), buf);
}

class Relaxation : public testing_support::RunFixture {
 protected:
  void set_up(const std::string& deck) {
    write_file("dusty.thr", deck);
    keyboard("1\n");
    READ_DECK();
    Adrs1();
    a = eul_prepare(eul_arrays());
  }
  // Runs the loop's steps by hand: fasol and RESL, as EUL_LOOP does.
  void run(int steps, const std::function<void(int)>& each) {
    for (int s = 1; s <= steps; ++s) {
      C.NDT = s;
      fasol(a);
      RESL(a.state, a.res, a.normals, a.fixed, a.dt_node, a.uref, a.far_list, C.NFRNOD, a.node_num,
           flow_kind(C));
      each(s);
    }
  }
  void prepare_lists() {
    C.NDT = 1;
    a = pgas::boundary_lists(a, Adrs2, eul_arrays);
  }
  double U(int n, int k) const {
    return a.state[static_cast<std::size_t>((n - 1) * C.KMIDEF + k - 1)];
  }
  PgasArrays a;
};

// The centre node of the grid.
constexpr int kCentre = (kCells + 1) + kCells / 2 + 1;

// The two-phase ODE of a uniform dusty gas with the solver's laws, RK4.
struct Ode {
  double mu0, tc2, pr, cp, cv, cs, d, rhop, eta;
  double mu(double T) const { return mu0 * std::pow(T / kT0, 1.5) * (kT0 + tc2) / (T + tc2); }
  // y: ug, up, Tg, Tp
  void rate(const double* y, double* f) const {
    const double T = y[2], m = mu(T), slip = y[0] - y[1];
    const double re = kRho0 * d * std::abs(slip) / m;
    const double mp = rhop * M_PI * d * d * d / 6.0;
    const double npart = eta * kRho0 / mp;
    const double F = 3.0 * M_PI * m * d * slip * particle_laws::drag_cd_re(re) / 24.0;
    const double k = m * cp / pr;
    const double Q = M_PI * d * k * particle_laws::nusselt(re, pr) * (T - y[3]);
    f[0] = -npart * F / kRho0;
    f[1] = F / mp;
    f[2] = (-npart * (y[1] * F + Q) - kRho0 * y[0] * f[0]) / (kRho0 * cv);
    f[3] = Q / (mp * cs);
  }
  void step(double* y, double h) const {
    double k1[4], k2[4], k3[4], k4[4], t[4];
    rate(y, k1);
    for (int i = 0; i < 4; ++i) t[i] = y[i] + 0.5 * h * k1[i];
    rate(t, k2);
    for (int i = 0; i < 4; ++i) t[i] = y[i] + 0.5 * h * k2[i];
    rate(t, k3);
    for (int i = 0; i < 4; ++i) t[i] = y[i] + h * k3[i];
    rate(t, k4);
    for (int i = 0; i < 4; ++i) y[i] += h / 6.0 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
};

// The gas's own heat capacity, R / (gam - 1), R = Repr / (Redn Reft).
double gas_cv() { return C.Repr / (C.Redn * C.Reft) / (C.GAM - 1); }

Ode ode_of_run() {
  return {C.VISC, C.TC2, C.VISC * C.CP / C.CONDUT, C.CP, gas_cv(), C.PARCPC, C.DREF, C.DENP, 1.0};
}

TEST_F(Relaxation, GasVelocityFollowsTheTwoPhaseOde) {
  const double dt = 1e-6;
  const int steps = 1000;  // 1 ms: before the ends' waves reach the centre
  set_up(relaxation_deck(0.1, kT0, dt, steps, 0));
  prepare_lists();
  const Ode ode = ode_of_run();
  const double tau = C.DENP * C.DREF * C.DREF / (18 * C.VISC);
  EXPECT_NEAR(tau, 3.09e-4, 1e-6);
  double y[4] = {0.0, 0.1, kT0, kT0};
  double worst = 0;
  run(steps, [&](int s) {
    for (int k = 0; k < 10; ++k) ode.step(y, dt / 10);
    const double ug = C.Refu * U(kCentre, 2) / U(kCentre, 1);
    if (s % 100 == 0) worst = std::max(worst, std::abs(ug - y[0]) / y[0]);
    // Stokes for a check of the law's scale: the ODE's answer lies above it
    // by the few per cent of Cd Re over 24 at these Reynolds numbers.
    const double stokes = 0.05 * (1 - std::exp(-2 * s * dt / tau));
    if (s == steps) {
      EXPECT_NEAR(ug / stokes, 1.0, 0.03);
    }
  });
  EXPECT_LT(worst, 0.01);
  const double up = C.Refu * U(kCentre, 6) / U(kCentre, 5);
  EXPECT_NEAR(up + C.Refu * U(kCentre, 2) / U(kCentre, 1), 0.1, 3e-4)
      << "equal loadings share the momentum";
}

// The "spp=" and "exm=" records of the two-fluid dump of node NODOPT in a
// screen text, per visit: up to eight values (one line) in E10.4 fields.  The
// gas step's own dump of the node has "exm=" records too: only those right
// after a "spp=" are the two-fluid ones.
std::map<std::string, std::vector<std::vector<double>>> node_dumps(const std::string& out) {
  std::map<std::string, std::vector<std::vector<double>>> dumps;
  std::istringstream in(out);
  bool after_spp = false;
  for (std::string line; std::getline(in, line);) {
    for (const char* label : {" spp=", " exm="}) {
      if (line.rfind(label, 0) != 0 || (label[1] == 'e' && !after_spp)) continue;
      after_spp = label[1] == 's';
      auto& v = dumps[label + 1].emplace_back();
      for (std::size_t k = 5; k + 10 <= line.size() && v.size() < 8; k += 10)
        v.push_back(std::stod(line.substr(k, 10)));
    }
  }
  return dumps;
}

TEST_F(Relaxation, ChosenNodeDumpsItsSourcesAndElementTermsPerVisit) {
  // one step with NODOPT at the centre: per element around it (four) a
  // "spp=" record of its interphase sources and an "exm=" record of its
  // element-to-node term, KMIDEF values in E10.4 fields, eight to a line.
  // The dust outruns the gas at rest: the gas gains x-momentum, the dust
  // loses it; the uniform state's fluxes cancel over the four elements.
  set_up(relaxation_deck(0.1, kT0, 1e-6, 1, 0));
  prepare_lists();
  C.NODOPT = kCentre;
  const std::size_t from = screen().size();
  run(1, [](int) {});
  const std::string out = screen().substr(from);
  const int km = C.KMIDEF, sp = C.ISPIE;
  ASSERT_EQ(km, 8);
  auto dumps = node_dumps(out);
  ASSERT_EQ(dumps["spp="].size(), 4u) << out;
  for (const auto& v : dumps["exm="]) ASSERT_EQ(v.size(), 8u) << out;
  ASSERT_EQ(dumps["exm="].size(), 4u);
  double gas = 0, dust = 0, flux = 0;
  for (const auto& v : dumps["spp="]) {
    gas += v[1];
    dust += v[std::size_t(sp + 1)];
  }
  for (const auto& v : dumps["exm="]) flux += v[std::size_t(sp)];
  EXPECT_GT(gas, 0.0);
  EXPECT_LT(dust, 0.0);
  EXPECT_NEAR(flux, 0.0, 1e-3 * std::abs(dumps["exm="][0][std::size_t(sp)]) + 1e-30)
      << "the number density's fluxes of a uniform state cancel";
}

// The particle rows of the element-to-node term of a line (1D states: rho,
// rho u, rho E, n, n up, n Tp) at a node with weight g, the element states
// UE (flux) and UL, the node state UR: the particle flux of UE less |g| times
// the pressureless dissipation, whose acoustic part rides on the gas sound
// speed c -- Roe's (from the averaged enthalpy), or with `averaged` the
// square-root-density average of the two sides' sound speeds.
std::array<double, 3> particle_rows_1d(const double* UE, const double* UL, const double* UR,
                                       double g, bool averaged) {
  const double gam = C.GAM;
  const auto gas = [&](const double* U, double& u, double& H, double& c) {
    u = U[1] / U[0];
    const double p = (gam - 1) * (U[2] - 0.5 * U[0] * u * u);
    H = 0.5 * u * u + gam * p / ((gam - 1) * U[0]);
    c = std::sqrt(gam * p / U[0]);
  };
  double uL, HL, cL, uR, HR, cR;
  gas(UL, uL, HL, cL);
  gas(UR, uR, HR, cR);
  const double sL = std::sqrt(UL[0]), sR = std::sqrt(UR[0]);
  const double u = (sL * uL + sR * uR) / (sL + sR), H = (sL * HL + sR * HR) / (sL + sR);
  const double c =
      averaged ? (sL * cL + sR * cR) / (sL + sR) : std::sqrt((gam - 1) * (H - 0.5 * u * u));
  const double m = std::abs(g), nh = g / m;
  const double nL = UL[3], nR = UR[3], tL = std::sqrt(nL), tR = std::sqrt(nR);
  const double upL = UL[4] / nL, upR = UR[4] / nR, TL = UL[5] / nL, TR = UR[5] / nR;
  const double up = (tL * upL + tR * upR) / (tL + tR), T = (tL * TL + tR * TR) / (tL + tR);
  const double nt = std::sqrt(nL * nR), dn = nR - nL, du = upR - upL, dT = TR - TL;
  const double un = up * nh, m1 = std::abs(un);
  const double b = nt * 0.5 * du * nh * (std::abs(un + c) - std::abs(un - c)) / c;
  const double Dp[3] = {m1 * dn + b, b * up + m1 * (nt * du + up * dn),
                        b * T + m1 * (nt * dT + T * dn)};
  const double VE = UE[4] / UE[3] * g;
  return {UE[3] * VE - m * Dp[0], UE[4] * VE - m * Dp[1], UE[5] * VE - m * Dp[2]};
}

// The methods and the particle waves: only the averaged-speed method (MONO 3,
// "res") takes the gas sound speed of the particle waves as the average of
// the two sides' speeds; every other method takes Roe's.  A line of two
// elements, cold gas at node 1, gas four times hotter at node 2 (the two
// speeds 2.6 % apart there) and ten times at node 3, at rest, dust of one
// concentration at +-200 m/s: at node 2 the element-average state carries no dust velocity,
// so the term of element 1 is its dissipation alone.  The predicted states
// are the element averages (no flux correction), as with upwinding.  The
// methods that weight each wave by a switch of its own (all but "gas" and
// "nod") upwind the gas waves in full, as the dump's gas rows have them: the
// gas state after the step is the one of upwinding, though node 2's switch
// is below one (the gas rises in temperature through it).
struct MonoCase {
  const char* method;
  int mono;
  bool unit_weights;
};

class MonoWaves : public Relaxation, public ::testing::WithParamInterface<MonoCase> {};

TEST_P(MonoWaves, ParticleWavesRideOnTheSoundSpeedOfTheMethod) {
  gas_decks::Deck d = gas_decks::line_deck(2, 0.0, 2.0, 0, 0);
  d.name = "dusty";
  d.exec = {"soli = eu", std::string("meth = ") + GetParam().method};
  d.prop = {"gam = 1.4", "visc = 1.8e-5", "tc2 = 110.4"};
  char buf[200];
  std::snprintf(buf, sizeof buf, "redn = %.12f", kRho0);
  d.flcn = {"iter = 1",   "npri = 100000000", buf,          "repr = 100000.0", "reft = 300.0",
            "refl = 1.0", "resi = 1.0e-30",   "dt = 1.0e-6"};
  d.init = {gas_decks::init_line(1, 1, kRho0, 0, 0, 0, kP0),
            gas_decks::init_line(2, 2, 0.25 * kRho0, 0, 0, 0, kP0),
            gas_decks::init_line(3, 3, 0.1 * kRho0, 0, 0, 0, kP0)};
  std::string t = d.text();
  std::snprintf(buf, sizeof buf,
                "*part\n1 1 1 %.12f 200.0 0.0 0.0 300.0\n2 3 1 %.12f -200.0 0.0 0.0 300.0\n", kRho0,
                kRho0);
  const std::string deck = t.insert(t.rfind("*endd"), buf);
  set_up(deck);
  ASSERT_EQ(code(C.MONO), GetParam().mono);
  ASSERT_EQ(C.KMIDEF, 6);
  prepare_lists();
  C.Q1ST = C.Q2ND = 0.0;
  double U1[6], U2[6], UA[6];
  for (int k = 0; k < 6; ++k) {
    U1[k] = U(1, k + 1);
    U2[k] = U(2, k + 1);
    UA[k] = 0.5 * (U1[k] + U2[k]);
  }
  C.NODOPT = 2;
  const std::size_t from = screen().size();
  run(1, [](int) {});
  auto dumps = node_dumps(screen().substr(from));
  ASSERT_EQ(dumps["exm="].size(), 2u) << "node 2 lies on two elements";
  const std::vector<double>& e1 = dumps["exm="][0];
  ASSERT_EQ(e1.size(), 6u);
  const auto roe = particle_rows_1d(UA, UA, U2, 1.0, false);
  const auto avg = particle_rows_1d(UA, UA, U2, 1.0, true);
  ASSERT_GT(std::abs(avg[0] / roe[0] - 1), 0.01) << "the fixture tells the two speeds apart";
  const auto& want = GetParam().mono == 3 ? avg : roe;
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(e1[std::size_t(3 + k)], want[std::size_t(k)], 6e-4 * std::abs(want[std::size_t(k)]))
        << "particle row " << k + 1;
  if (!GetParam().unit_weights) return;
  const double gas[3] = {U(2, 1), U(2, 2), U(2, 3)};
  fresh();
  set_up(deck);
  C.Iupwin = 1;
  prepare_lists();
  C.Q1ST = C.Q2ND = 0.0;
  run(1, [](int) {});
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(gas[k], U(2, k + 1)) << "gas row " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Methods, MonoWaves,
                         ::testing::Values(MonoCase{"bes", 1, true}, MonoCase{"gas", 2, false},
                                           MonoCase{"res", 3, true}, MonoCase{"nod", 4, false},
                                           MonoCase{"wav", 5, true}),
                         [](const auto& info) { return std::string(info.param.method); });

TEST_F(Relaxation, DustLeavesThroughTheFarFieldOutflow) {
  // a slug of dust on the last quarter of a line, carried out of the far-field
  // end by a Mach 0.3 stream (the default far-field fluxes, which give the
  // gas rows alone a boundary term): no dust is left behind at the outflow
  const int cells = 40, n = cells + 1, steps = 4000;
  const double u = 0.3 * std::sqrt(1.4 * kR * kT0);
  gas_decks::Deck d = gas_decks::line_deck(cells, 0.0, 1.0, 0, 0);
  d.name = "dusty";
  d.exec = {"soli = eu"};
  d.prop = {"gam = 1.4", "visc = 1.8e-5", "tc2 = 110.4"};
  char buf[200];
  std::snprintf(buf, sizeof buf, "redn = %.12f", kRho0);
  d.flcn = {"iter = 4000", "npri = 100000000", buf,          "repr = 100000.0", "reft = 300.0",
            "refl = 1.0",  "resi = 1.0e-30",   "dt = 2.0e-6"};
  d.init = {gas_decks::init_line(1, n, kRho0, u, 0, 0, kP0)};
  std::string t = d.text();
  std::snprintf(buf, sizeof buf,
                "*part\n1 %d 1 0.0 %.10f 0.0 0.0 300.0\n30 %d 1 %.12f %.10f 0.0 0.0 300.0\n", n, u,
                n, kRho0, u);
  set_up(t.insert(t.rfind("*endd"), buf));
  prepare_lists();
  const int sp = C.ISPIE;
  const double start = U(n, sp + 1);
  ASSERT_GT(start, 0.0);
  run(steps, [](int) {});
  double left = 0;
  for (int k = 1; k <= n; ++k) left = std::max(left, U(k, sp + 1));
  EXPECT_LT(left, 1e-4 * start) << "the slug's back is two slug lengths past the end";
}

TEST_F(Relaxation, TemperaturesEquilibrateAndKeepTheInternalEnergy) {
  // a closed box: at rest, every node relaxes alike
  const double dt = 0.25e-6;
  const int steps = 1600;
  set_up(relaxation_deck(0.0, 400.0, dt, steps, 1));
  prepare_lists();
  const Ode ode = ode_of_run();
  double y[4] = {0.0, 0.0, kT0, 400.0};
  const auto temps = [&](double& tg, double& tp, double& total) {
    const double rho = U(kCentre, 1), n = U(kCentre, 5);
    tg = C.Reft * C.GAM * (C.GAM - 1) * U(kCentre, 4) / rho;
    tp = C.Reft * U(kCentre, 8) / n;
    total = C.Redn * rho * gas_cv() * tg + C.Redn * n * C.PARCPC * tp;
  };
  double tg0, tp0, e0;
  temps(tg0, tp0, e0);
  double worst = 0, drift = 0;
  run(steps, [&](int s) {
    for (int k = 0; k < 10; ++k) ode.step(y, dt / 10);
    double tg, tp, e;
    temps(tg, tp, e);
    drift = std::max(drift, std::abs(e - e0) / e0);
    if (s % 50 == 0) worst = std::max(worst, std::abs((tp - tg) - (y[3] - y[2])) / (y[3] - y[2]));
  });
  EXPECT_LT(worst, 0.005);
  EXPECT_LT(drift, 1e-9);
}

// Burning runs carry the gas's oxygen and the particles' radius: an oxygen
// front entering with the gas moves at the gas speed, a radius front entering
// with the dust at the dust's.  1D, 200 lines on [0, 1] m, far field at both
// ends (the characteristic boundary state), air at 100 m/s, millimetre dust of loading 1e-6 at 50
// m/s (its drag time some 0.3 s, so it keeps its speed over the 4 ms of the run).
TEST_F(Relaxation, OxygenMovesWithTheGasAndTheRadiusWithTheParticles) {
  const int cells = 200, n = cells + 1;
  const double ug = 100.0, up = 50.0, dt = 2.0e-6;
  const int steps = 2000;
  gas_decks::Deck d = gas_decks::line_deck(cells, 0.0, 1.0, 0, 0);
  d.name = "dusty";
  d.exec = {"soli = eu", "burn = on"};
  d.prop = {"gam = 1.4", "visc = 1.8e-5", "tc2 = 110.4", "dia = 1.0e-3"};
  char buf[200];
  std::snprintf(buf, sizeof buf, "redn = %.12f", kRho0);
  d.flcn = {"iter = " + std::to_string(steps),
            "npri = 100000000",
            buf,
            "repr = 100000.0",
            "reft = 300.0",
            "refl = 1.0",
            "resi = 1.0e-30",
            "dt = 2.0e-6",
            "nfar = 2"};
  d.init = {gas_decks::init_line(1, n, kRho0, ug, 0, 0, kP0)};
  const double conc = 1e-6 * kRho0;
  // at the inflow node: half the start's oxygen, twice the particle radius
  // ("ox" gives v / Redn; "ra" n r / DREF = v / DREF with n = conc / Redn)
  std::snprintf(buf, sizeof buf, "1 1 1 %.12f ox", 0.5 * kRho0 * kRho0);
  d.bcs = {buf};
  std::snprintf(buf, sizeof buf, "1 1 1 %.12e ra", 1e-3 * conc / kRho0);
  d.bcs.push_back(buf);
  std::string t = d.text();
  std::snprintf(buf, sizeof buf, "*part\n1 %d 1 %.12e %.6f 0.0 0.0 300.0\n", n, conc, up);
  set_up(t.insert(t.rfind("*endd"), buf));
  ASSERT_EQ(C.KMIDEF, 8);
  prepare_lists();
  const double y0 = U(n, 4) / U(n, 1), r0 = U(n, 8) / U(n, 5);
  EXPECT_NEAR(U(1, 4) / U(1, 1), 0.5 * y0, 1e-12);
  EXPECT_NEAR(U(1, 8) / U(1, 5), 2 * r0, 1e-6 * r0);
  run(steps, [](int) {});
  // where a profile passes the mean of its two ends
  const auto front = [&](auto value) {
    const double mid = 0.5 * (value(1) + value(n));
    for (int k = 1; k < n; ++k)
      if ((value(k) - mid) * (value(k + 1) - mid) <= 0 && value(k) != value(k + 1))
        return (k - 1 + (value(k) - mid) / (value(k) - value(k + 1))) / cells;
    return -1.0;
  };
  const double time = steps * dt;
  const double xo = front([&](int k) { return U(k, 4) / U(k, 1); });
  const double xr = front([&](int k) { return U(k, 8) / U(k, 5); });
  EXPECT_NEAR(xo, ug * time, 2.0 / cells) << "the oxygen front";
  EXPECT_NEAR(xr, up * time, 2.0 / cells) << "the radius front";
  for (int k = 1; k <= n; ++k) {
    const double y = U(k, 4) / U(k, 1), r = U(k, 8) / U(k, 5);
    EXPECT_GT(y, 0.5 * y0 - 1e-6 * y0) << "node " << k;
    EXPECT_LT(y, y0 + 1e-6 * y0) << "node " << k;
    EXPECT_GT(r, r0 - 1e-9 * r0) << "node " << k;
    EXPECT_LT(r, 2 * r0 + 1e-6 * r0) << "node " << k;
    EXPECT_NEAR(C.Refu * U(k, 2) / U(k, 1), ug, 1e-6 * ug) << "node " << k;
  }
}

TEST_F(Relaxation, WallListingsInTheLastBlocksAsOnOneThread) {
  // A channel of 96 x 48 cells between slip walls, dust carried along it;
  // in the top row the dust also moves into the top wall, so that the last
  // element blocks meet wall nodes whose residual keeps a normal part, and
  // list them.  A threaded pass that meets one leaves the pass to the serial
  // one: one thread and three give the same bits and the same lines, in
  // element order (three threads once wrote them into each other).  The gas
  // pass lists its wall sums; the particle pass lists a particle velocity
  // with a normal part where a wall normal of the last block, made longer
  // than one, keeps part of the normal flux after the projection.  That
  // node's row is written by its own block, so the gas pass that follows
  // the serial particle pass starts from the rows it held.
  const double rho = 1.0e5 / (287.0 * 300.0), u = 0.3 * std::sqrt(1.4 * 287.0 * 300.0);
  gas_decks::Deck d = gas_decks::quad_deck(96, 48,
                                           [](double x, double y) {
                                             return std::array<double, 2>{4.0 * x, 2.0 * y};
                                           },
                                           {1, 0, 1, 0});
  d.name = "dusty";
  d.exec = {"soli = eu"};
  d.prop = {"gam = 1.4", "visc = 1.8e-5", "tc2 = 110.4"};
  d.flcn = gas_decks::air_flcn(2, 100000, 2.0e-5);
  d.init = {gas_decks::init_line(1, 4753, rho, u, 0, 0, 1.0e5)};
  std::string t = d.text();
  char g[320];
  std::snprintf(g, sizeof g,
                "*part\n1 4753 1 %.10f %.10f 0.0 0.0 350.0\n4657 4753 1 %.10f %.10f %.10f 0.0 "
                "350.0\n",
                rho, 0.5 * u, rho, 0.5 * u, 0.2 * u);
  const std::string deck = t.insert(t.rfind("*endd"), g);
  struct Case {
    const char* what;
    int32_t longer_normal;  // a top-wall node whose normal is made longer (0: none)
    const char* line;       // a line one thread writes
  };
  const Case cases[] = {
      {"the gas pass's wall sums", 0, " INO=        4753  IM=        4608"},
      {"the particle pass's normal velocity", 4700, "Problem! for particle velocity"}};
  for (const Case& c : cases) {
    auto steps = [&](int threads) {
      fresh();
      set_up(deck);
      prepare_lists();
      if (c.longer_normal != 0) {
        const BnodeLayout L{C.INODE, C.IDIM, C.IBCD};
        for (int q = 0; q < C.IDIM; ++q) a.normals[L.wall(c.longer_normal) + q] *= 1.5;
      }
#ifdef _OPENMP
      omp_set_num_threads(threads);
#endif
      const std::size_t from = screen().size();
      run(2, [](int) {});
#ifdef _OPENMP
      omp_set_num_threads(1);
#endif
      return std::make_pair(std::vector<double>(a.state.begin(), a.state.end()),
                            screen().substr(from));
    };
    const auto one = steps(1);
    const auto three = steps(3);
    EXPECT_NE(one.second.find(c.line), std::string::npos) << c.what << "\n" << one.second;
    EXPECT_EQ(three.second, one.second) << c.what;
    EXPECT_TRUE(three.first == one.first) << c.what << ": the same bits";
  }
}

}  // namespace
}  // namespace tharsil
