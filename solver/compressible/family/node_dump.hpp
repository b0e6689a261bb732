// The trace of node NODOPT in the residual assembly: for every visit of an
// element to the node, its nodes and flags, the node's integral vectors, the
// element state, flux and further terms, the node's residual so far and the
// running closure sums of the integral vectors.
#pragma once
#include <cstdint>

#include "solver/compressible/family/core.hpp"

namespace tharsil {

// What the dump of the chosen node prints for one element visit.
struct NodeDump {
  const PgasArrays* a = nullptr;
  int32_t p = 0, i = 0, n = 0;  // element start in the node list, local and global node
  double g[3] = {}, w[3] = {};  // integral vector and wall normal of the node
  const double *EA = nullptr, *F = nullptr, *Cn = nullptr;  // IDEF values each
  double f2 = 0, f3 = 0, f4 = 0;
  double* sums = nullptr;  // sumb, sumc, sumd, updated here
};

void node_dump(const NodeDump& d);

}  // namespace tharsil
