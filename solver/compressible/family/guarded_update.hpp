// The positivity-guarded node update in threads, with the answers and the
// messages of the serial loop for every thread count.  A node whose trial at
// its step is refused is left to the calling thread, which runs the serial
// loop's own code on it and on what follows it: under local time stepping
// the rest of its range (the nodes are independent), under a global step
// every later node (a cut lowers the step of all of them).  Cuts, the
// smallest step, the node named and the stops thus come in node order.
#pragma once
#include <cstdint>
#include <span>

#include "solver/common/node_loops.hpp"
#include "solver/compressible/family/family.hpp"

namespace tharsil::pgas {

// Cuts of one node's step before the guard gives up on it.
inline constexpr int GUARD_MAX_CUTS = 100;
// Scratch of one node's trial: doubles.
inline constexpr int GUARD_SCRATCH = 48;

// One trial update of a node: its density and pressure, accepted or not,
// and whether they are finite numbers.
struct NodeTrial {
  double rho = 0, p = 0;
  bool pass = false, finite = true;
};

// The serial guard of node n: trial(dt) until accepted, dt cut by kCut
// between trials; a node not saved stops the run (by `routine`).  A trial
// that is not finite ends the cuts: the redone attempt recomputes it.
template <class Trial>
void guard_node(int32_t n, double& dt, double& dtmin, bool local, const char* routine,
                std::span<const int32_t> node_number, Trial&& trial) {
  int cuts = 0;
  for (;;) {
    const NodeTrial t = trial(dt);
    if (t.pass) return;
    const int32_t number = input_number(node_number, n);
    if (!t.finite && local) guard_not_a_number(routine, number);
    if (t.finite && cuts == GUARD_MAX_CUTS) guard_too_small(routine, n, t.rho, t.p, number);
    guard_cut(dt, dtmin, cuts, number);
    if (!t.finite) return;
  }
}

// Nodes 1..inode: trial(n, dt, W) -> NodeTrial fills the scratch W, and
// accept(n, dt, W, threaded) stores an accepted node (threaded: in the
// threads, under a global step, where only what a later cut overwrites may
// be written).  dt_node: the local steps (local time stepping), else the
// step is C.DT.  Returns the first node a trial refused (0 when none).
template <class Trial, class Accept>
int32_t guarded_update(int32_t inode, bool local, std::span<const double> dt_node,
                       const char* routine, std::span<const int32_t> node_number, Trial&& trial,
                       Accept&& accept) {
  const double dt0 = C.DT;
  double dt = dt0, dtmin = C.DTALLOW;
  return guarded_node_loop(
      inode, local ? NodeTail::OwnRange : NodeTail::ToEnd,
      [&](int32_t n) {
        double W[GUARD_SCRATCH];
        const double step = local ? dt_node[n - 1] : dt0;
        if (!trial(n, step, W).pass) return false;
        accept(n, step, W, !local);
        return true;
      },
      [&](int32_t n) {
        double W[GUARD_SCRATCH];
        if (local) dt = dt_node[n - 1];
        guard_node(n, dt, dtmin, local, routine, node_number,
                   [&](double d) { return trial(n, d, W); });
        accept(n, dt, W, false);
      });
}

}  // namespace tharsil::pgas
