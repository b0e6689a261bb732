// What a worker of the reacting step's element loops takes from the master
// thread: the mixture state (unit constants, molecular weights) and a copy
// of the gas-phase library's real work array of its own, whose scratch the
// library's evaluations write.
#pragma once
#include <cmath>
#include <span>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/realgas/mixture_state.hpp"

namespace tharsil::rgas {

struct WorkerStart {
  MixtureState mix;
  std::span<const double> rkn;
  std::span<const double> rtl = {};  // the transport library's reals, when a loop calls it
};

// The worker's MIX set from the master's, and its own library reals.
inline double* worker_library(const WorkerStart& w) {
  thread_local std::vector<double> own;
  MIX = w.mix;
  own.assign(w.rkn.begin(), w.rkn.end());
  return own.data();
}

// The worker's own copy of the transport library's reals.
inline double* worker_transport(const WorkerStart& w) {
  thread_local std::vector<double> own;
  own.assign(w.rtl.begin(), w.rtl.end());
  return own.data();
}

// The libraries' reals of each range of one threaded node loop: copies of
// the master's (and MIX set from its), taken by the range's thread at the
// range's first node, which guarded_node_loop tells the step.
class RangeLibraries {
 public:
  explicit RangeLibraries(const WorkerStart& w) : w_(w) {}
  double* reals(int32_t n, const NodeRange& range) {
    if (n == range.first) reals_[range.r] = worker_library(w_);
    return reals_[range.r];
  }
  double* transport(int32_t n, const NodeRange& range) {
    if (n == range.first) transport_[range.r] = worker_transport(w_);
    return transport_[range.r];
  }

 private:
  const WorkerStart& w_;
  double* reals_[NODE_RANGES_MAX] = {};
  double* transport_[NODE_RANGES_MAX] = {};
};

// Node weights the element-to-node term reports as too short (1e-9).
inline bool short_weights(double B, double Cw, double D) {
  const int nd = C.is_conical() ? 3 : C.IDIM;
  double n2 = B * B;
  if (nd >= 2) n2 += Cw * Cw;
  if (nd == 3) n2 += D * D;
  return std::sqrt(n2) < 1e-9;
}

}  // namespace tharsil::rgas
