// Viscous and conduction terms of the element in hand in a k-epsilon run:
// the laminar terms of viscous_terms.hpp with, at every node i, the
// effective viscosity mu + mu_t and the effective conductivity
// CONDUT / CP + mu_t / PRNDTT (scaled as the laminar one) in place of the
// laminar values.  Layout of FV, GV, HV as there: entry (k, i) at
// (i - 1) * IDEF + k - 1, the mass row zero.
#pragma once
#include <cstdint>
#include <span>

#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/viscous_terms.hpp"

namespace tharsil {

// Planar flow (1D, 2D, 3D).  U: node rows of KMIDEF doubles (IDEF flow
// values, rho k, rho epsilon); the element's nodes follow s in NODE_LIST;
// el: slots 3..8 by dimension.  mu_t = C_mu rho k^2 / epsilon where
// ITURB is 1 and epsilon exceeds 1e-15, else 0.  Returns the effective
// viscosity (mu + mu_t) / (Redn Refu Refl) of the element's last node;
// nothing is written, and 0 returned, when el.NPE < 1.
// WALL_MU (empty, or one value per node): where a node's entry is positive
// it is the node's effective viscosity (dimensional, as mu + mu_t), the
// log-law value of the wall function for the elements next to a wall; the
// eddy part of the conductivity follows it.
double TVISC_PL(std::span<const double> U, std::span<double, MAXVISC> FV,
                std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
                std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el,
                std::span<const double> WALL_MU = {});

// Axisymmetric flow (cylindrical or spherical by ITYPGE), mean radius
// el.YAVG: radius y in 2D, x in 1D; HV holds the sources (subtracted).
// el: slots 3, 9, 18 and in 2D 4, 6, 10.  Returns as TVISC_PL; WALL_MU as
// there.
double TVISC_AX(std::span<const double> U, std::span<double, MAXVISC> FV,
                std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
                std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el,
                std::span<const double> WALL_MU = {});

// Both on the element's nodes decoded beforehand (keps::decode), which the
// k-epsilon sources read too.
double TVISC_PL(const keps::ElemFlow& f, std::span<double, MAXVISC> FV,
                std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
                std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el,
                std::span<const double> WALL_MU = {});
double TVISC_AX(const keps::ElemFlow& f, std::span<double, MAXVISC> FV,
                std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
                std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el,
                std::span<const double> WALL_MU = {});

}  // namespace tharsil
