// The conservative form of the upwind element-to-node terms.  The dissipation
// of an element's nodes, each against the element's state, does not sum to
// zero over the element by itself; its weighted total is taken back from the
// nodes by their shares, so that the upwinding conserves mass, momentum,
// energy and every species.  One kernel for every compressible family.
#pragma once
#include <cstdint>
#include <span>

#include "solver/element/workspace.hpp"

namespace tharsil::gas {

// What an element's residuals conserve.  A node's weight in the conserved
// totals is 1, or in axisymmetric runs r^ITYPGE (r its radius), and the
// totals are those of the weights times the lumped masses times the states.
// The axisymmetric source weight of node i is A1J(i) * source, source chosen
// so that the weighted sum of the source weights equals the weighted
// divergence of a uniform radial flux: the source of a uniform state then
// balances its flux, at the axis too.  total: the sum of weight times A1J.
struct ConservedWeights {
  double w[MAXNPE];
  double source = 0, total = 0;
};

// The element's geometry as the weights read it: its nodes after p in the
// node list, the coordinates (idim per node) and its integrals A1J, B1J,
// C1J (C1J read only in two and three dimensions).
struct ConservedElement {
  std::span<const int32_t> node_list;
  std::span<const double> coord;
  int32_t p = 0;
  int npe = 0;
  const double *A1J = nullptr, *B1J = nullptr, *C1J = nullptr;
};
ConservedWeights conserved_weights(const ConservedElement& el, bool axial, int32_t idim,
                                   int32_t itypge);

// The share of node i in taking back an element's dissipation: T, the
// weighted sum of its nodes' dissipation (n entries), is removed from the
// nodes as A1J(i) / total T, total the weighted sum of A1J over the nodes
// that take it back, so that the weighted sum over the element vanishes.
inline double share_factor(double total, double aj) { return total != 0.0 ? aj / total : 0.0; }

inline void share_of(double total, double aj, const double* T, int n, double* out) {
  const double f = share_factor(total, aj);
  for (int k = 0; k < n; ++k) out[k] = f * T[k];
}

// Node term F (n entries) whose central part is E: its dissipation F - E,
// weighted by w, into the element's total T.
inline void add_dissipation(double w, const double* F, const double* E, int n, double* T) {
  for (int k = 0; k < n; ++k) T[k] += w * (F[k] - E[k]);
}

}  // namespace tharsil::gas
