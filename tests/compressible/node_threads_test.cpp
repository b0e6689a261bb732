// The node loops of the step in threads: on 5000 nodes (ranges of a few
// hundred to a few thousand nodes) one thread and three leave the same bits,
// the same cut step and cut node, and stop with the message of the first
// offending node, wherever the offending nodes lie among the ranges.
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/compressible/dissipation_switch.hpp"
#include "solver/compressible/family/node_sides.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/mesh/far_field.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/meshbase/adjacency.hpp"
#include "tests/support/fixture.hpp"
#include "tests/support/same_bits.hpp"

namespace tharsil {
namespace {

constexpr int N = 5000;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using testing_support::same_bits;

// What a run leaves: the arrays, the control values of the guard, and the
// screen when it stopped.
struct Outcome {
  std::vector<std::vector<double>> arrays;
  double dt = 0, dtallow = 0;
  int32_t retry = 0, cut_node = 0;
  bool stopped = false;
  std::string screen;
};

// Nodes of a one-dimensional run at rest (rho 1, p 1) with smooth residual
// sums, k-epsilon rows of 5 values when turbulent; `bad` gives a node's
// density sum.
class NodeThreads : public testing_support::RunFixture {
 protected:
  void start(bool turbulent, bool local, const std::vector<std::pair<int, double>>& bad) {
    rt::reset_run_state();
    const int km = turbulent ? 5 : 3;
    C.INODE = N;
    C.IDIM = 1;
    C.IDEF = 3;
    C.KMIDEF = km;
    C.ITURB = turbulent ? 1 : 0;
    C.ITLOCA = local ? 1 : 0;
    C.GAM = 1.4;
    C.DT = 0.1;
    C.DTALLOW = 1.0e6;
    C.NDT = 7;
    const std::size_t rows = std::size_t(N) * km;
    state.assign(rows + N, 0.0);
    res.assign(2 * rows, 0.0);
    vres.assign(rows, 0.0);
    dres.assign(rows, 0.0);
    mass.assign(N, 0.0);
    fixed.assign(rows + N, 0);
    dt_node.assign(2 * N, 0.0);
    numbers.assign(N, 0);
    for (int n = 0; n < N; ++n) {
      double* u = &state[std::size_t(n) * km];
      u[0] = 1.0;
      u[2] = 2.5;
      if (turbulent) u[3] = u[4] = 0.1;
      double* r = &res[std::size_t(n) * km];
      for (int k = 0; k < km; ++k) r[k] = 0.3 * std::sin(0.01 * n + k);
      if (turbulent) {
        vres[std::size_t(n) * km + 1] = 0.1 * std::cos(0.02 * n);
        dres[std::size_t(n) * km + 2] = 0.05 * std::sin(0.03 * n);
        dt_node[std::size_t(N + n)] = 0.5 + 0.1 * std::sin(0.1 * n);
      }
      mass[std::size_t(n)] = 1.0 + 0.25 * std::cos(0.005 * n);
      dt_node[std::size_t(n)] = 0.1 * (1.0 + 0.5 * std::sin(0.007 * n));
      numbers[std::size_t(n)] = 10 * (n + 1);
    }
    for (auto [n, s] : bad) {
      res[std::size_t(n - 1) * km] = s;
      mass[std::size_t(n - 1)] = 1.0;
      dt_node[std::size_t(n - 1)] = 0.1;
    }
  }

  Outcome run(int threads, const std::function<void()>& step) {
#ifdef _OPENMP
    omp_set_num_threads(threads);
#endif
    Outcome o;
    const std::size_t before = screen().size();
    try {
      step();
    } catch (const rt::Stop&) {
      o.stopped = true;
    }
#ifdef _OPENMP
    omp_set_num_threads(1);
#endif
    o.screen = screen().substr(before);
    o.arrays = {state, res, vres, dres, dt_node};
    o.dt = C.DT;
    o.dtallow = C.DTALLOW;
    o.retry = C.IRETRY;
    o.cut_node = PG.cut_node;
    return o;
  }

  // Both routines' outcomes on 1 and on 3 threads, from the same start.
  void same_on_threads(bool turbulent, bool local, const std::vector<std::pair<int, double>>& bad,
                       const std::string& what, Outcome* serial = nullptr) {
    auto update = [&] {
      if (turbulent)
        turfnl(state, res, vres, dres, mass, fixed, dt_node, numbers);
      else
        secfnl(state, res, mass, fixed, dt_node, numbers);
    };
    start(turbulent, local, bad);
    const Outcome one = run(1, update);
    start(turbulent, local, bad);
    const Outcome three = run(3, update);
    // A stopped run leaves the nodes past the offending one as they come.
    for (std::size_t k = 0; k < one.arrays.size() && !one.stopped; ++k)
      EXPECT_TRUE(same_bits(three.arrays[k], one.arrays[k])) << what << ": array " << k;
    EXPECT_EQ(three.dt, one.dt) << what;
    EXPECT_EQ(three.dtallow, one.dtallow) << what;
    EXPECT_EQ(three.retry, one.retry) << what;
    EXPECT_EQ(three.cut_node, one.cut_node) << what;
    EXPECT_EQ(three.stopped, one.stopped) << what;
    EXPECT_EQ(three.screen, one.screen) << what;
    if (serial) *serial = one;
  }

  std::vector<double> state, res, vres, dres, mass, dt_node;
  std::vector<int32_t> fixed, numbers;
};

TEST_F(NodeThreads, GuardedUpdatesCutAndStopAsTheSerialLoop) {
  struct Case {
    const char* what;
    bool local;
    std::vector<std::pair<int, double>> bad;
    int32_t cut_node;  // input number of the node cut last (0: no cut)
    bool stops;
  };
  // Sums of -11.5 need two cuts at a step of 0.1, of -10.5 one; -1e9 is
  // never saved.  Nodes 1200, 2600 and 4900 lie in different ranges.
  const std::vector<Case> cases = {
      {"no cut", false, {}, 0, false},
      {"global: cuts in three ranges",
       false,
       {{1200, -11.5}, {2600, -10.5}, {4900, -30.0}},
       49000,
       false},
      {"global: a later node passes at the cut step",
       false,
       {{1200, -11.5}, {4900, -10.5}},
       12000,
       false},
      {"global: not a number", false, {{2600, kNaN}, {4900, -11.5}}, 49000, false},
      {"local: cuts in three ranges",
       true,
       {{1200, -30.0}, {2600, -10.5}, {4900, -30.0}},
       49000,
       false},
      {"local: the first node not saved stops",
       true,
       {{1200, -11.5}, {2600, -1e9}, {4900, -1e9}},
       0,
       true},
      {"local: the first residual not a number stops", true, {{2600, -1e9}, {1200, kNaN}}, 0, true},
  };
  for (bool turbulent : {false, true})
    for (const Case& c : cases) {
      const std::string what = std::string(turbulent ? "turfnl, " : "secfnl, ") + c.what;
      Outcome serial;
      same_on_threads(turbulent, c.local, c.bad, what, &serial);
      EXPECT_EQ(serial.stopped, c.stops) << what;
      if (!c.stops) {
        EXPECT_EQ(serial.cut_node, c.cut_node) << what;
        EXPECT_EQ(serial.retry, c.cut_node != 0 ? 1 : 0) << what;
      }
    }
  // The stops name the first offending node.
  start(false, true, {{1200, -11.5}, {2600, -1e9}, {4900, -1e9}});
  const Outcome small = run(3, [&] { secfnl(state, res, mass, fixed, dt_node, numbers); });
  EXPECT_NE(small.screen.find("diverged at node 26000 in step 7"), std::string::npos)
      << small.screen;
  start(true, true, {{2600, -1e9}, {1200, kNaN}});
  const Outcome nan =
      run(3, [&] { turfnl(state, res, vres, dres, mass, fixed, dt_node, numbers); });
  EXPECT_NE(nan.screen.find("diverged at node 12000 in step 7:\n its residual in turfnl"),
            std::string::npos)
      << nan.screen;
}

TEST_F(NodeThreads, SolutionCheckAndNodeStepsAsTheSerialLoop) {
  // RESL's figures (ties to the later node), and its stop at the first node
  // of no positive pressure; NODE_DT's stop at the first bad element list.
  auto check = [&] {
    RESL(state, res, {}, fixed, dt_node, {}, {}, 0, std::span<const int32_t>(numbers),
         flow_kind(C));
  };
  for (int bad : {0, 1}) {
    start(false, false, {});
    C.Nfar = 1;
    for (int n = 0; n < N; ++n) state[std::size_t(n) * 3 + 1] = 0.2 * std::sin(0.003 * n);
    state[3 * 3999 + 1] = state[3 * 999 + 1] = 0.9;  // equal Mach numbers in two ranges
    res[3 * 1999] = res[3 * 2999] = -0.5;            // equal density changes in two ranges
    if (bad) state[3 * 4499 + 2] = state[3 * 1499 + 2] = -1.0;
    const Outcome one = run(1, check);
    const double figures[] = {C.DRMAX,         double(C.NODRMX), C.QMAX,
                              double(C.NODL2), C.RL2NRM,         C.RESMAX};
    start(false, false, {});
    C.Nfar = 1;
    for (int n = 0; n < N; ++n) state[std::size_t(n) * 3 + 1] = 0.2 * std::sin(0.003 * n);
    state[3 * 3999 + 1] = state[3 * 999 + 1] = 0.9;
    res[3 * 1999] = res[3 * 2999] = -0.5;
    if (bad) state[3 * 4499 + 2] = state[3 * 1499 + 2] = -1.0;
    const Outcome three = run(3, check);
    EXPECT_EQ(three.stopped, bool(bad));
    EXPECT_EQ(three.screen, one.screen);
    if (bad) {
      EXPECT_NE(three.screen.find("diverged at node 15000"), std::string::npos) << three.screen;
      continue;
    }
    EXPECT_EQ(three.arrays, one.arrays);
    const double threaded[] = {C.DRMAX,         double(C.NODRMX), C.QMAX,
                               double(C.NODL2), C.RL2NRM,         C.RESMAX};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(threaded[k], figures[k]) << "figure " << k;
    EXPECT_EQ(C.NODRMX, 3000) << "ties go to the later node";
    EXPECT_EQ(C.NODL2, 4000);
  }

  // NODE_DT: node n lists elements n and n + 1 of N + 1; two lists point
  // past the element steps.
  rt::reset_run_state();
  C.INODE = N;
  std::vector<double> dte(N + 1), dtn(N, 0.0);
  for (int e = 0; e <= N; ++e) dte[std::size_t(e)] = 1.0 + std::sin(0.01 * e);
  std::vector<int32_t> P(2 * N), L(2 * N);
  for (int n = 1; n <= N; ++n) {
    P[std::size_t(n - 1)] = 2 * n;
    P[std::size_t(N + n - 1)] = 2;
    L[std::size_t(2 * n - 2)] = n;
    L[std::size_t(2 * n - 1)] = n + 1;
  }
  std::vector<double> serial;
  for (int threads : {1, 3}) {
#ifdef _OPENMP
    omp_set_num_threads(threads);
#endif
    dtn.assign(N, 0.0);
    NODE_DT(dte, dtn, P, L);
    if (threads == 1) serial = dtn;
    EXPECT_EQ(dtn, serial);
    std::vector<int32_t> badL = L;
    badL[2 * 4200 - 1] = badL[2 * 1700 - 1] = N + 5;
    const std::size_t before = screen().size();
    EXPECT_THROW(NODE_DT(dte, dtn, P, badL), rt::Stop);
    EXPECT_NE(screen().find("node 1700 lists element 5005", before), std::string::npos) << screen();
    EXPECT_EQ(screen().find("node 4200", before), std::string::npos) << "one message";
#ifdef _OPENMP
    omp_set_num_threads(1);
#endif
  }
  EXPECT_EQ(serial[0], std::min(dte[0], dte[1]));
}

TEST_F(NodeThreads, WallTangencyAndFarFieldListAsTheSerialLoop) {
  // 2D records (rho, two momenta, E) on 2 x 5000 nodes; every third node a
  // wall node, some momenta fixed.  The far-field list: node 2i - 1, its
  // partner node 2i (or itself, or 0), for 4500 entries; one list whose
  // partner is an earlier entry's node runs in list order, also when a list
  // without one was kept.
  const int32_t nodes = 2 * N, entries = 4500;
  auto setup = [&] {
    rt::reset_run_state();
    C.INODE = nodes;
    C.IDIM = 2;
    C.IDEF = C.KMIDEF = 4;
    C.GAM = 1.4;
    C.Nfar = 2;
    C.NDT = 3;
    const std::size_t rows = std::size_t(nodes) * 4;
    state.assign(rows, 0.0);
    res.assign(rows, 0.0);  // the exterior states
    fixed.assign(rows, 0);
    for (int32_t n = 0; n < nodes; ++n) {
      double* u = &state[std::size_t(n) * 4];
      const double rho = 1.0 + 0.2 * std::sin(0.01 * n), vx = 0.6 * std::cos(0.003 * n),
                   vy = 0.3 * std::sin(0.007 * n);
      u[0] = rho, u[1] = rho * vx, u[2] = rho * vy;
      u[3] = 2.5 + 0.5 * rho * (vx * vx + vy * vy);
      double* e = &res[std::size_t(n) * 4];
      e[0] = 1.0, e[1] = -0.5 + 0.2 * std::sin(0.02 * n), e[2] = 0.1, e[3] = 2.7;
      if (n % 7 == 0) fixed[std::size_t(n) * 4 + 1] = 1;
      if (n % 11 == 0) fixed[std::size_t(n) * 4 + 2] = 1;
    }
  };
  std::vector<double> normals(std::size_t(nodes) * 4);
  std::vector<int32_t> ibn(nodes, 0), ifr(nodes, 0), list(2 * std::size_t(entries));
  for (int32_t n = 0; n < nodes; ++n) {
    const double a = 0.001 * n;
    normals[std::size_t(n) * 2] = std::cos(a), normals[std::size_t(n) * 2 + 1] = std::sin(a);
    normals[std::size_t(nodes + n) * 2] = -std::sin(a);
    normals[std::size_t(nodes + n) * 2 + 1] = std::cos(a);
    ibn[std::size_t(n)] = n % 3 == 0;
    ifr[std::size_t(n)] = n % 15 == 0;
  }
  for (int32_t i = 0; i < entries; ++i) {
    list[std::size_t(i)] = 2 * i + 1;
    list[std::size_t(entries + i)] = i % 97 == 0 ? 0 : i % 89 == 0 ? 2 * i + 1 : 2 * i + 2;
  }
  std::vector<int32_t> chained = list;
  chained[std::size_t(entries + 4000)] = 2 * 1000 + 1;  // entry 1001's node
  auto tangency = [&] { WALL_TANGENT(state, fixed, ibn, ifr, normals, 2); };
  auto far = [&](const std::vector<int32_t>& l) {
    return [&] { FAR_CHAR(state, normals, fixed, res, l, entries, flow_kind(C)); };
  };
  struct Case {
    const char* what;
    std::function<void()> step;
    std::vector<int32_t> bad;  // nodes of no positive exterior density
  };
  const std::vector<Case> cases = {
      {"wall tangency", tangency, {}},
      {"far field", far(list), {}},
      {"far field, the list kept as made",
       [&] {
         keep_far_list(list, entries);
         far(list)();
       },
       {}},
      {"far field, a partner in the list after another list kept",
       [&] {
         keep_far_list(list, entries);
         far(chained)();
       },
       {}},
      {"far field, a partner in the list", far(chained), {}},
      {"far field, refused in two ranges", far(list), {2 * 3900 + 1, 2 * 1400 + 1}},
  };
  for (const Case& c : cases) {
    std::vector<Outcome> out;
    for (int threads : {1, 2, 3}) {
      setup();
      for (int32_t n : c.bad) res[std::size_t(n - 1) * 4] = -1.0;
      out.push_back(run(threads, c.step));
    }
    for (std::size_t t = 1; t < out.size(); ++t) {
      EXPECT_EQ(out[t].stopped, out[0].stopped) << c.what;
      EXPECT_EQ(out[t].screen, out[0].screen) << c.what;
      if (!out[0].stopped) {
        EXPECT_TRUE(same_bits(out[t].arrays[0], out[0].arrays[0])) << c.what;
      }
    }
    EXPECT_EQ(out[0].stopped, !c.bad.empty()) << c.what;
    if (!c.bad.empty()) {
      EXPECT_NE(out[2].screen.find(std::to_string(2 * 1400 + 1)), std::string::npos)
          << "the first refused entry's node: " << out[2].screen;
    }
  }
  // The runs changed what they should: a wall node's momentum is along its
  // wall, a far-field node took its boundary state.
  setup();
  const std::vector<double> before = state;
  run(3, tangency);
  const double* u = &state[3 * 4];
  EXPECT_NEAR(u[1] * normals[std::size_t(nodes + 3) * 2] + u[2] * normals[std::size_t(nodes + 3) * 2 + 1],
              0.0, 1e-15);
  setup();
  run(3, far(list));
  EXPECT_NE(state[std::size_t(2 * 2000) * 4], before[std::size_t(2 * 2000) * 4]);
  EXPECT_EQ(state[std::size_t(2 * 2000 + 1) * 4], before[std::size_t(2 * 2000 + 1) * 4])
      << "a partner keeps its state";
}

TEST_F(NodeThreads, SwitchSumsGatheredPerNodeAsTheElementLoopAddsThem) {
  // Lines (n, n + 1), an element without nodes, and elements that name a
  // node twice; one switch per node from the pressure, formed from the
  // states or read from their sides, and from the density.
  rt::reset_run_state();
  C.INODE = N;
  C.IDIM = 1;
  C.IDEF = C.KMIDEF = 3;
  C.GAM = 1.4;
  C.NART = 6;
  C.NPOWER = 2;
  C.DLOW = 0.0;
  C.DUPR = 1.0;
  std::vector<std::vector<int32_t>> elems;
  for (int n = 1; n < N; ++n) elems.push_back({n, n + 1});
  elems.push_back({});
  elems.push_back({1500, 1501, 1500});
  elems.push_back({4000, 10, 4000, 2});
  const int32_t nem = int32_t(elems.size());
  C.NEM = nem;
  C.NEM2 = 2 * nem;
  std::vector<int32_t> table(3 * std::size_t(nem)), list;
  for (int32_t e = 0; e < nem; ++e) {
    table[std::size_t(e)] = int32_t(elems[std::size_t(e)].size());
    table[std::size_t(2 * nem + e)] = int32_t(list.size());
    list.insert(list.end(), elems[std::size_t(e)].begin(), elems[std::size_t(e)].end());
  }
  std::vector<int32_t> ptr(3 * std::size_t(N)), adj(list.size());
  topo::CONECT(ptr, std::span<const int32_t>(table).first(std::size_t(nem)),
               std::span<const int32_t>(table).subspan(2 * std::size_t(nem)), list, adj, N);
  std::vector<double> U(3 * std::size_t(N));
  for (int n = 0; n < N; ++n) {
    U[3 * std::size_t(n)] = 1.0 + 0.2 * std::sin(0.01 * n);
    U[3 * std::size_t(n) + 1] = 0.3 * std::cos(0.02 * n);
    U[3 * std::size_t(n) + 2] = 2.5 + 0.4 * std::sin(0.013 * n * n);
  }
  // clear: the arrays start as NaN and the switch clears them first
  auto sums = [&](int threads, bool adjacency, const gas::NodeSides& sides = {},
                  bool clear = false) {
#ifdef _OPENMP
    omp_set_num_threads(threads);
#endif
    const double start = clear ? kNaN : 0.0;
    std::vector<double> A(N, start), B(N, start), S(N, start);
    if (adjacency)
      ART_SWITCH(table, list, A, B, S, U, ptr, adj, sides, clear);
    else
      ART_SWITCH(table, list, A, B, S, U, {}, {}, sides, clear);
#ifdef _OPENMP
    omp_set_num_threads(1);
#endif
    return std::vector<std::vector<double>>{A, B, S};
  };
  const auto serial = sums(1, false);
  const auto gathered = sums(3, true);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(same_bits(gathered[k], serial[k])) << k;
  EXPECT_GT(serial[1][1499], serial[1][1498]) << "node 1500 takes its element twice";
  // cleared in the node ranges, then summed by the element loop or the gather
  for (const auto& [threads, adjacency] : {std::pair{1, false}, {3, false}, {3, true}}) {
    const auto cleared = sums(threads, adjacency, {}, true);
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_TRUE(same_bits(cleared[k], serial[k]))
          << "cleared on " << threads << " threads, gathered " << adjacency << ": " << k;
  }
  const gas::NodeSides sides = pgas::form_node_sides(U, false);
  for (const bool adjacency : {false, true}) {
    const auto read = sums(adjacency ? 3 : 1, adjacency, sides);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(same_bits(read[k], serial[k])) << k;
  }
  // the density, read in place: node 100's signed sum over its two lines
  C.NART = 1;
  const auto by_density = sums(1, false);
  const double* rho = U.data();  // node n's at rho[3 (n - 1)]
  EXPECT_EQ(by_density[0][99], (rho[297] - rho[294]) + (rho[297] - rho[300]));
  const auto density_gathered = sums(3, true);
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_TRUE(same_bits(density_gathered[k], by_density[k])) << k;
  C.NART = 6;

  // An element naming a node past the mesh stops the gather as it stops the
  // element loop, with the loop's message: every element is checked first.
  list[2 * 2999 + 1] = N + 7;  // element 3000's second node
  auto stop = [&](int threads, bool adjacency) {
    const std::size_t seen = screen().size();
    EXPECT_THROW(sums(threads, adjacency), rt::Stop) << threads;
#ifdef _OPENMP
    omp_set_num_threads(1);
#endif
    return screen().substr(seen);
  };
  const std::string message = stop(1, false);
  EXPECT_NE(message.find("3000"), std::string::npos) << message;
  EXPECT_EQ(stop(3, true), message);
}

TEST_F(NodeThreads, GuardedLoopTellsEachStepItsRange) {
  // A step that takes its range sees every node of it once, the range's first
  // node before the others (where a thread takes its own copies), on 1 and 3
  // threads; the nodes after a refused one go to the rest.  On 5000 nodes
  // each thread has one range; on `many` several, and the thread of range 0
  // waits there until the other threads have begun its later ranges, which
  // they take as ranges not yet begun.  Every node's value is written once,
  // by the step or the rest, with the bits of one thread.
  const int32_t many = 4 * 3 * LEAST_RANGE_NODES;
  rt::reset_run_state();
  for (const int32_t count : {int32_t(N), many}) {
    const std::vector<int32_t> refusing_nodes =
        count == N ? std::vector<int32_t>{4000} : std::vector<int32_t>{4000, 20000};
    auto refuses = [&](int32_t n) {
      return std::find(refusing_nodes.begin(), refusing_nodes.end(), n) != refusing_nodes.end();
    };
    std::vector<double> serial_values;
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << count << " nodes, " << threads << " threads");
#ifdef _OPENMP
      omp_set_num_threads(threads);
#endif
      const int ranges = THARSIL_NODE_RANGES(count);
      const int own = ranges / std::max(1, std::min(ranges, threads));  // ranges per thread
      std::vector<int> seen(count + 1, 0), rested(count + 1, 0), written(count + 1, 0);
      std::vector<double> values(count + 1, 0.0);
      std::vector<int32_t> first_seen(NODE_RANGES_MAX, 0);
      std::vector<int> thread_of(NODE_RANGES_MAX, -1);
      std::vector<NodeRange> of(count + 1, NodeRange{-1, 0, 0});
      std::atomic<int> begun[NODE_RANGES_MAX] = {};
      auto value = [&](int32_t n) {
        ++written[std::size_t(n)];
        values[std::size_t(n)] = std::sin(0.001 * n) / (1.0 + 1e-5 * n);
      };
      const int32_t refused = guarded_node_loop(
          count, NodeTail::OwnRange,
          [&](int32_t n, const NodeRange& range) {
            ++seen[std::size_t(n)];
            of[std::size_t(n)] = range;
            if (first_seen[std::size_t(range.r)] == 0) {
              first_seen[std::size_t(range.r)] = n;
#ifdef _OPENMP
              thread_of[std::size_t(range.r)] = omp_get_thread_num();
#endif
              begun[range.r].store(1);
              if (range.r == 0 && own > 1) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                auto later_begun = [&] {
                  for (int r = 1; r < own; ++r)
                    if (begun[r].load() == 0) return false;
                  return true;
                };
                while (!later_begun() && std::chrono::steady_clock::now() < until)
                  std::this_thread::yield();
              }
            }
            if (refuses(n)) return false;
            value(n);
            return true;
          },
          [&](int32_t n) {
            ++rested[std::size_t(n)];
            value(n);
          });
#ifdef _OPENMP
      omp_set_num_threads(1);
      EXPECT_EQ(ranges > 1, threads > 1);
      if (count == many && threads == 3) {
        EXPECT_GT(ranges, 3) << "node_ranges: several ranges a thread";
        // when range 0's own thread began it (on fewer cores than threads
        // another may take it first), its later ranges went to the others
        if (thread_of[0] == 0) {
          for (int r = 1; r < own; ++r)
            EXPECT_NE(thread_of[std::size_t(r)], 0) << "range " << r << " taken";
        }
      }
#endif
      EXPECT_EQ(refused, 4000);
      for (int r = 0; r < ranges; ++r) {
        int32_t first = 0, last = 0;
        node_range(count, ranges, r, first, last);
        EXPECT_EQ(first_seen[std::size_t(r)], first) << r;
        int32_t stop = 0;  // the range's first refused node
        for (int32_t n : refusing_nodes)
          if (first <= n && n <= last && (stop == 0 || n < stop)) stop = n;
        for (int32_t n = first; n <= last; ++n) {
          const NodeRange& of_n = of[std::size_t(n)];
          const bool stepped = stop == 0 || n <= stop;
          EXPECT_EQ(seen[std::size_t(n)], stepped ? 1 : 0) << n;
          EXPECT_EQ(rested[std::size_t(n)], stop != 0 && n >= stop ? 1 : 0) << n;
          if (stepped) {
            EXPECT_TRUE(of_n.r == r && of_n.first == first && of_n.last == last) << n;
          }
        }
      }
      EXPECT_EQ(std::count(written.begin() + 1, written.end(), 1), count) << "each node once";
      if (threads == 1) serial_values = values;
      EXPECT_TRUE(same_bits(values, serial_values));
    }
  }
}

}  // namespace
}  // namespace tharsil
