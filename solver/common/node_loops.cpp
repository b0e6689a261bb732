#include "solver/common/node_loops.hpp"

#include <algorithm>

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
  return t > 1 && count >= LEAST_THREADED_NODES ? std::min(t, NODE_RANGES_MAX) : 1;
}

}  // namespace tharsil
