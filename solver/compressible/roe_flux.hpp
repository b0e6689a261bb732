// The upwind flux between an element's reference state and a node's state:
// the central flux of a third state minus a Roe dissipation whose waves are
// weighted by the method's coefficients, or (mode 1) the Roe wave strengths.
#pragma once
#include <cstdint>

#include "solver/compressible/flow_state.hpp"

namespace tharsil {

// UC, UL, UR: central, left and right states (IDEF doubles); n = (nx, ny, nz)
// the node's integral vector (its first NDIM1 components the normal; with
// IAXIAL = 1 nz is the node's geometric source weight).
//   MODE 1: SW = the strengths (l1 a1, l2 a2, l3 a3, l1 rho~, s5); UC, FOUT
//           are not touched.
//   otherwise: FOUT = EulerFlux(UC, n) - |n| (D1 + D2 + D3) [+ axisymmetric
//           terms], the waves weighted by MONO's coefficients from the node's
//           switches SW (read only), C.DT, C.VOLEL, C.DTEL and C.Alpha.
// A face vector shorter than 1e-9 prints three lines naming EW.IM and the
// element's local node `node` and returns with nothing written.
void ROE_FLUX(const double* UC, const double* UL, const double* UR, double* FOUT, double* SW,
              double nx, double ny, double nz, int32_t MODE, int32_t node = 0);

}  // namespace tharsil
