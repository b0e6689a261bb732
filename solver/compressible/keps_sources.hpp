// Source and diffusion terms of the two k-epsilon equations (for rho k and
// rho epsilon) of the element in hand, in element-node (Galerkin) form: for
// node I a sum over the element's nodes J of element-matrix entries (I, J)
// times node J's values, scaled by coefficients of node I.  The residual
// assembly subtracts both terms of a node from its residual, so production
// is a gain and sink, dilatation and diffusion are losses.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/keps_state.hpp"

namespace tharsil {

// What the kernels leave for the element; entries of nodes beyond NPE are
// not touched.
struct KeTerms {
  // SRCKE[2 (I - 1)] the k-equation term of local node I, SRCKE[2 I - 1]
  // the epsilon-equation term (non-dimensional).
  std::array<double, 2 * MAXNPE> SRCKE{};
  // The node's production sums before they enter SRCKE: k equation, and the
  // epsilon equation (C1 eps / k times the former).
  std::array<double, MAXNPE> PK{}, PE{};
  // Time-scale factor of each node, and of the element: that of its last
  // node.
  std::array<double, MAXNPE> FAC{};
  double TKEFAC = 0;
};

// Planar flow (1D, 2D and 3D elements).  U: node rows of KMIDEF doubles
// (IDEF flow values, rho k, rho epsilon); the element's nodes follow s in
// NODE_LIST; NODE_COORD (NDIM1 per node) gives the element's nodal
// derivatives, which the kernel forms once (EW.XX..ZZ and EW.SHPMAT slots
// 0..2 are overwritten).  el: slots 3, 9, 18 and, by dimension, 4, 6, 10 and
// 5, 7, 8, 11.  Slot 18 (the mass matrix) must be current.
void KE_SRC_PL(std::span<const double> U, std::span<const int32_t> NODE_LIST,
               std::span<const double> NODE_COORD, int32_t s, const ElemMatrices& el, KeTerms& out);

// Axisymmetric flow (cylindrical or spherical by ITYPGE; radius y in 2D, x
// in 1D, mean radius el.YAVG), with the low-Reynolds-number damping of the
// eddy viscosity when ITMOD is 1.  el: slots 3, 9, 18 and in 2D 4, 6, 10.
// When the element holds node NODOPT, three trace lines of that node's
// terms go to the screen and the run log.
void KE_SRC_AX(std::span<const double> U, std::span<const int32_t> NODE_LIST, int32_t s,
               const ElemMatrices& el, KeTerms& out);

// Both on the element's nodes decoded beforehand (keps::decode), which the
// turbulent viscous terms read too.
void KE_SRC_PL(const keps::ElemFlow& f, std::span<const int32_t> NODE_LIST,
               std::span<const double> NODE_COORD, int32_t s, const ElemMatrices& el, KeTerms& out);
void KE_SRC_AX(const keps::ElemFlow& f, std::span<const int32_t> NODE_LIST, int32_t s,
               const ElemMatrices& el, KeTerms& out);

}  // namespace tharsil
