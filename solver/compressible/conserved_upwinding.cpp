#include "solver/compressible/conserved_upwinding.hpp"

#include <algorithm>

#include "solver/compressible/flow_state.hpp"

namespace tharsil::gas {

ConservedWeights conserved_weights(const ConservedElement& el, bool axial, int32_t idim,
                                   int32_t itypge) {
  ConservedWeights cw;
  double flux = 0;
  for (int i = 1; i <= el.npe; ++i) {
    double w = 1.0;
    if (axial) {
      const int32_t n = node_of(el.node_list, el.p, i);
      const double r = std::max(el.coord[int64_t(n - 1) * idim + idim - 1], 0.0);
      w = itypge == 2 ? r * r : r;
      flux += w * (idim == 1 ? el.B1J[i - 1] : el.C1J[i - 1]);
    }
    cw.w[i - 1] = w;
    cw.total += w * el.A1J[i - 1];
  }
  // a uniform radial flux G leaves the weighted residuals flux * G, which
  // the weighted source ITYPGE * source * total * G takes back
  if (axial && cw.total > 0.0) cw.source = flux / (itypge * cw.total);
  return cw;
}

}  // namespace tharsil::gas
