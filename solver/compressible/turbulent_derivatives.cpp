/*
 * Loads one element's coordinates and nodal shape-function derivatives into the shared workspace
 * EW, and turns them into strain quantities at a node. ELEM_NDERIV must have run for an element
 * before NODDISS is called for its nodes, since NODDISS reads whatever derivatives EW.SHPMAT
 * holds.
 */
#include "solver/compressible/turbulent_derivatives.hpp"

#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/keps_state.hpp"
#include "solver/element/nodal_derivatives.hpp"

namespace tharsil {

bool ELEM_NDERIV(std::span<const int32_t> NODE_LIST, std::span<const double> NODE_COORD, int32_t s,
                 int32_t npe) {
  if (npe > MAXNPE) gas::too_many_nodes(npe);
  const int32_t ndim = C.NDIM1;
  // The row length stays at least 1, so an NDIM1 below 1 still steps from node to node.
  const int32_t per = ndim < 1 ? 1 : ndim;
  const int width = ndim < 2 ? 1 : (ndim == 3 ? 3 : 2);
  for (int j = 1; j <= npe; ++j) {
    const double* x = gas::node_row(NODE_COORD, gas::node_of(NODE_LIST, s, j), per, width, j);
    EW.XX(j) = x[0];
    EW.YY(j) = width >= 2 ? x[1] : 0.0;
    EW.ZZ(j) = width == 3 ? x[2] : 0.0;
  }
  EW.NPE = npe;
  if (npe >= 1 && run_nodal_derivatives(ndim, npe)) return true;
  // An npe of 0 also ends here: the loops do nothing and the result is false.
  for (int slot = 0; slot < 3; ++slot)
    for (int j = 1; j <= npe; ++j)
      for (int k = 1; k <= npe; ++k) EW.SHPMAT[slot](k, j) = 0.0;
  return false;
}

NodeStrain NODDISS(int32_t k, int32_t npe, const double* u, const double* v, const double* w) {
  const NodeStrainOf<double> s = node_strain<double>(k, npe, u, v, w);
  NodeStrain r;
  r.PHI = s.PHI;
  r.DIV = s.DIV;
  return r;
}

}  // namespace tharsil
