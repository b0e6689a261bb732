// Shape-function derivatives at the nodes of the element in hand, and the
// temperature gradient at one node that the surface loads integrate.
//
// Each NDER_* routine reads EW.NPE nodes of XX, YY (, ZZ) and writes, for
// i, j = 1..NPE, SHPMAT slot 0 (i, j) = dN_j/dx at node i, slot 1 dN_j/dy and
// (three dimensions) slot 2 dN_j/dz; nothing else of the slots changes.  The
// Jacobian keeps its sign, so either orientation of the numbering gives the
// same derivatives.  A degenerate node gives non-finite values in its row.
//
// Pyramid apex (node 5 of NDER_PY5, 13 of NDER_PY13): the reference face
// zeta = 1 collapses into the apex, where the Jacobian is singular.  Its row
// holds the limit of the derivatives along the pyramid's axis, which is
// finite and differentiates linear fields exactly, as every other row does.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "solver/element/workspace.hpp"

namespace tharsil {

void NDER_T3(const NodeVec& XX, const NodeVec& YY);
void NDER_Q4(const NodeVec& XX, const NodeVec& YY);
void NDER_Q5(const NodeVec& XX, const NodeVec& YY);
void NDER_T6(const NodeVec& XX, const NodeVec& YY);
void NDER_T7(const NodeVec& XX, const NodeVec& YY);
void NDER_Q8(const NodeVec& XX, const NodeVec& YY);
void NDER_Q9(const NodeVec& XX, const NodeVec& YY);
void NDER_TE4(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);
void NDER_PY5(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);
void NDER_PR6(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);
void NDER_HE8(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);
void NDER_TE10(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);
void NDER_PY13(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);
void NDER_PR15(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);
void NDER_PR18(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);
void NDER_HE20(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);
void NDER_HE27(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ);

// The routine of (ndim, npe) run on EW.XX..ZZ; false, running nothing, for a
// pair without one.
bool run_nodal_derivatives(int32_t ndim, int32_t npe);

// Temperature gradient, scaled by the conduction factor of the run, at local
// node C.LNOD of the element whose nodes start after node_list[p - 1]
// (C.NPE nodes): coordinates X with C.NDIM1 values per node, state U with
// C.KMIDEF values per node; G(1..NDIM1) receives the gradient.  G is zero for
// NPE < 1 and for a node count without a derivative routine.  With
// `stored_temperature` the state holds the velocities and then the
// temperature (incompressible flow with heat transfer), otherwise the
// conserved state of a compressible flow.
void NODDERIV(std::span<const int32_t> node_list, std::span<const double> U,
              std::span<const double> X, std::span<double> G, int32_t p, bool stored_temperature);

// Viscous load of an incompressible flow on the side of the element whose
// nodes start after node_list[p - 1] (C.NPE nodes): for each side node l
// (element-local, in `side`) with area-vector weights W[m] (x, y, z),
// VFORCE((l - 1) * NDIM1 + a) = sum_b tau_ab W_b / (1/2), tau = (grad u +
// grad u^T) / Renold at node l, the velocity the first NDIM1 of C.KMIDEF
// state values.  Divided by the dynamic pressure 1/2 of the unit speed and
// density, as the pressure coefficients are.  Other entries are zeroed.
void INCO_WALLFORCE(std::span<const int32_t> node_list, std::span<const double> U,
                    std::span<const double> X, int32_t p, std::span<const int32_t> side,
                    std::span<const std::array<double, 3>> W, std::span<double> VFORCE);

}  // namespace tharsil
