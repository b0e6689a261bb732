// The upwind flux between an element's reference state and a node's state:
// the central flux of a third state minus a Roe dissipation whose waves are
// weighted by the method's coefficients, or (mode 1) the Roe wave strengths.
#pragma once
#include <cstdint>

#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/roe_waves.hpp"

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

namespace gas {

// ROE_FLUX of NV velocities with its states given as Roe sides (L, R; their
// sound speeds used with MONO 3 only) and UC with its primitives sc (not
// read in mode 1): for a state that several faces share, formed once.  FC
// (when given): the Euler flux of UC.  Returns the length of the face
// vector; below MIN_FACE_VECTOR nothing is written.
template <int NV>
double roe_flux(const double* UC, const Prim<NV>& sc, const RoeSide<NV>& L, const RoeSide<NV>& R,
                double* FOUT, double* FC, double* SW, double nx, double ny, double nz, int32_t mode,
                int32_t node);

extern template double roe_flux<1>(const double*, const Prim<1>&, const RoeSide<1>&,
                                   const RoeSide<1>&, double*, double*, double*, double, double,
                                   double, int32_t, int32_t);
extern template double roe_flux<2>(const double*, const Prim<2>&, const RoeSide<2>&,
                                   const RoeSide<2>&, double*, double*, double*, double, double,
                                   double, int32_t, int32_t);
extern template double roe_flux<3>(const double*, const Prim<3>&, const RoeSide<3>&,
                                   const RoeSide<3>&, double*, double*, double*, double, double,
                                   double, int32_t, int32_t);

}  // namespace gas

}  // namespace tharsil
