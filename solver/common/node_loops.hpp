// The node loops of a step in threads.  Nodes 1..count are cut into ranges
// of consecutive numbers, a few per thread: each thread runs its own in
// order (the same nodes in every loop), then any range not yet begun by its
// thread, so that a thread whose core another process shares holds the
// others up for less than its share; each node's values are its own,
// so any thread count gives the answers of the serial loop.  What a serial
// loop carries from node to node (a first offending node, a largest value
// and its node) is taken per range and joined in node order.  Workers start
// from the caller's control values.  Without OpenMP, or on few nodes, the
// loops run on the calling thread as one range.
#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>
#ifdef _OPENMP
#include <omp.h>
#endif

#include "solver/common/globals.hpp"

namespace tharsil {

// Threads of the step: OMP_NUM_THREADS (all cores by default), 1 without OpenMP.
int step_threads();

// Fewer nodes than this are not worth the threads.
inline constexpr int32_t LEAST_THREADED_NODES = 4096;
// Ranges of a threaded node loop at most.
inline constexpr int NODE_RANGES_MAX = 64;
// Ranges per thread, where each keeps this many nodes at least.
inline constexpr int NODE_RANGES_PER_THREAD = 4;
inline constexpr int32_t LEAST_RANGE_NODES = 2048;

// The ranges a loop over `count` nodes is cut into.
int node_ranges(int32_t count);

// Range r of `ranges` over 1..count: nodes first..last.
inline void node_range(int32_t count, int ranges, int r, int32_t& first, int32_t& last) {
  first = int32_t(int64_t(count) * r / ranges) + 1;
  last = int32_t(int64_t(count) * (r + 1) / ranges);
}

// body(r, first, last) for every range r of a loop over count nodes.
// The ranges of a loop here: 1 where this file is built without OpenMP.
#ifdef _OPENMP
#define THARSIL_NODE_RANGES(count) node_ranges(count)
#else
#define THARSIL_NODE_RANGES(count) 1
#endif

template <class Body>
void for_node_ranges(int32_t count, Body&& body) {
  const int ranges = THARSIL_NODE_RANGES(count);
  if (ranges == 1) {
    body(0, 1, count);
    return;
  }
#ifdef _OPENMP
  const Control master = C;
  const int team = std::min(ranges, step_threads());
  std::atomic<bool> taken[NODE_RANGES_MAX];
  for (int r = 0; r < ranges; ++r) taken[r].store(false, std::memory_order_relaxed);
  auto run = [&](int r) {
    if (taken[r].exchange(true, std::memory_order_relaxed)) return;
    int32_t first = 0, last = 0;
    node_range(count, ranges, r, first, last);
    body(r, first, last);
  };
  // the region's end is the loop's one barrier
#pragma omp parallel num_threads(team)
  {
    const int t = omp_get_thread_num();
    if (t != 0) C = master;
    for (int r = ranges * t / team; r < ranges * (t + 1) / team; ++r) run(r);
    for (int r = ranges - 1; r >= 0; --r) run(r);
  }
#endif
}

// Where the rest of a guarded loop runs after a node its step refused.
enum class NodeTail {
  OwnRange,  // the nodes are independent: each range's rest, range by range
  ToEnd,     // a refused node changes the later ones: every node from the first refused on
};

// Range r of a node loop, nodes first..last, as its thread runs it.
struct NodeRange {
  int r;
  int32_t first, last;
};

// step(n) for n = 1..count, a range ending at the first node whose step
// returns false; then, on the calling thread and in node order, rest(n) for
// the nodes left (see NodeTail).  rest must not fail silently where step
// refused: it is the serial loop's own code for one node (it may stop the
// run, with the message of the first refused node).  A step that takes
// step(n, range) is told the range it runs in, so that a thread can take what
// it needs of its own at the range's first node.  Returns the first refused
// node, 0 when none.
template <class Step, class Rest>
int32_t guarded_node_loop(int32_t count, NodeTail tail, Step&& step, Rest&& rest) {
  const int ranges = THARSIL_NODE_RANGES(count);
  int32_t stop[NODE_RANGES_MAX];
  for_node_ranges(count, [&](int r, int32_t first, int32_t last) {
    stop[r] = 0;
    const NodeRange range{r, first, last};
    for (int32_t n = first; n <= last; ++n) {
      bool pass;
      if constexpr (std::is_invocable_v<Step&, int32_t, const NodeRange&>)
        pass = step(n, range);
      else
        pass = step(n);
      if (!pass) {
        stop[r] = n;
        return;
      }
    }
  });
  int32_t refused = 0;
  for (int r = 0; r < ranges; ++r) {
    if (stop[r] == 0) continue;
    if (refused == 0) refused = stop[r];
    int32_t first = 0, last = 0;
    node_range(count, ranges, r, first, last);
    if (tail == NodeTail::ToEnd) last = count;
    for (int32_t n = stop[r]; n <= last; ++n) rest(n);
    if (tail == NodeTail::ToEnd) break;
  }
  return refused;
}

// The largest value of a node loop and its node, as the serial loop keeps
// them (ties go to the later node; values not a number are passed over).
struct NodeMax {
  double value = 0;
  int32_t node = 0;  // 0: no node taken yet

  void add(int32_t n, double x) {
    if (x >= value) {
      value = x;
      node = n;
    }
  }
  // The next range's maximum, as if its nodes followed; the ranges start
  // from value 0 and node 0, and the values are not negative.
  void join(const NodeMax& later) {
    if (later.node != 0 && later.value >= value) *this = later;
  }
};

// Per-range results R of body(first, last), joined in node order
// (R::join(later)) onto `start`.
template <class R, class Body>
R join_node_ranges(int32_t count, R start, Body&& body) {
  const int ranges = THARSIL_NODE_RANGES(count);
  if (ranges == 1) {
    start.join(body(1, count));
    return start;
  }
  R part[NODE_RANGES_MAX];
  for_node_ranges(count, [&](int r, int32_t first, int32_t last) { part[r] = body(first, last); });
  for (int r = 0; r < ranges; ++r) start.join(part[r]);
  return start;
}

// ------------------------------------------- per-node steps and switches ---

inline constexpr double DT_CAP = 1.0e6;  // the largest time step handed out

// DT_NODE(n) = min(1e6, DT_ELEM(e) over the elements e around node n), from the
// adjacency P (cumulative entries in P(1..INODE), counts in P(INODE+1..2 INODE))
// and the element list L, for n = 1..INODE.
void NODE_DT(std::span<const double> DT_ELEM, std::span<double> DT_NODE, std::span<const int32_t> P,
             std::span<const int32_t> L);

// x^y as std::pow, the call skipped for y = 1 (the switches' usual power):
// pow(x, 1) is x, the library's pow being within 0.52 ulp.
inline double switch_power(double x, double y) { return y == 1.0 ? x : std::pow(x, y); }

// One switch per node and wave from the sums of the Roe wave strengths:
// S = clamp(|A| / B)^NPOWER, 0 where B < 1e-10; INODE * Jwave entries.
void DISS_POW(std::span<const double> B, std::span<const double> A, std::span<double> S);

}  // namespace tharsil
