#include "solver/common/node_loops.hpp"

#include <algorithm>
#include <string>

#include "runtime/message.hpp"

namespace tharsil {

int step_threads() {
#ifdef _OPENMP
  return omp_get_max_threads();
#else
  return 1;
#endif
}

int node_ranges(int32_t count) {
  const int t = step_threads();
  if (t <= 1 || count < LEAST_THREADED_NODES) return 1;
  const int64_t per_thread = std::clamp(count / (int64_t(t) * LEAST_RANGE_NODES), int64_t(1),
                                        int64_t(NODE_RANGES_PER_THREAD));
  return int(std::min(int64_t(NODE_RANGES_MAX), per_thread * t));
}


void NODE_DT(std::span<const double> DT_ELEM, std::span<double> DT_NODE, std::span<const int32_t> P,
             std::span<const int32_t> L) {
  const int32_t inode = C.INODE;
  if (inode <= 0) return;
  rt::need_entries(DT_NODE.size(), inode, "NODE_DT", "DT_NODE");
  rt::need_entries(P.size(), 2 * int64_t(inode), "NODE_DT", "the adjacency pointers");
  // The smallest step of the elements around node n; false (or, with
  // `report`, the stop) for an element list that cannot be read.
  auto node = [&]<bool report>(int32_t n) {
    const int64_t first = n == 1 ? 0 : P[n - 2];
    const int64_t count = P[inode + n - 1];
    if (first < 0 || count < 0 || first + count > int64_t(L.size())) {
      if constexpr (report)
        rt::fatal("NODE_DT: the element list of node " + std::to_string(n) +
                  " lies outside the adjacency list.");
      return false;
    }
    double m = DT_CAP;
    for (int64_t q = first; q < first + count; ++q) {
      const int32_t e = L[q];
      if (e < 1 || e > int64_t(DT_ELEM.size())) {
        if constexpr (report)
          rt::fatal("NODE_DT: node " + std::to_string(n) + " lists element " + std::to_string(e) +
                    ", which has no time step.");
        return false;
      }
      if (DT_ELEM[e - 1] <= m) m = DT_ELEM[e - 1];
    }
    DT_NODE[n - 1] = m;
    return true;
  };
  guarded_node_loop(
      inode, NodeTail::OwnRange, [&](int32_t n) { return node.operator()<false>(n); },
      [&](int32_t n) { node.operator()<true>(n); });
}

void DISS_POW(std::span<const double> B, std::span<const double> A, std::span<double> S) {
  const int64_t n = int64_t(C.INODE) * C.Jwave;
  if (n <= 0) return;
  for (auto size : {B.size(), A.size(), S.size()})
    rt::need_entries(size, n, "DISS_POW", "a switch array");
  const double dlow = C.DLOW, dupr = C.DUPR, npower = C.NPOWER;
  const int64_t jwave = C.Jwave;
  for_node_ranges(C.INODE, [&](int, int32_t first, int32_t last) {
    for (int64_t m = (first - 1) * jwave; m < last * jwave; ++m) {
      const double t = B[m] < 1e-10 ? 0.0 : std::abs(A[m]) / B[m];
      S[m] = switch_power(std::max(dlow, std::min(dupr, t)), npower);
    }
  });
}

}  // namespace tharsil
