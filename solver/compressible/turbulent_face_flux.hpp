// Upwind terms of the turbulent residual at one node of an element, along the
// node's integral vector n = (nx, ny, nz) (B1J, C1J, D1J of the node, or
// A1J / r in place of D1J in axisymmetric runs): the Roe dissipation of the
// flow variables and of rho k, rho epsilon between the element state L and
// the node state R, and the convective flux of rho k and rho epsilon.
//
// States are turbulent node rows: IDEF flow values, then rho k (entry
// IDEF + 1) and rho epsilon (IDEF + 2).
#pragma once
#include <cstdint>
#include <type_traits>

#include "solver/compressible/roe_lanes.hpp"

namespace tharsil {

// OUT[0 .. IDEF-1] = -|n| (D1 + D2 + D3) [+ ITYPGE X]: the three Roe waves
// of the jump L -> R weighted by MONO's coefficients from the node's
// switches SW[0..4] (read only), C.DT, C.VOLEL, C.DTEL and C.Alpha, with
// the axisymmetric vector X (IAXIAL 1; nz the node's source weight).  It is
// the dissipation part of ROE_FLUX.  A vector shorter than 1e-9 prints three
// lines naming EW.IM and `node` and leaves OUT alone.
void TFACE_DISS(const double* L, const double* R, double* OUT, const double* SW, double nx,
                double ny, double nz, int32_t node = 0);

// OUT[IDEF], OUT[IDEF+1] = the upwind dissipation of rho k and rho epsilon
// between L and R with the plain (entropy-fixed) eigenvalues as weights;
// axisymmetric runs add ITYPGE times the linearised jump of the radial
// convective source rho v_r k (rho v_r epsilon), weighted by nz.  A vector
// shorter than 1e-9 prints three lines and leaves OUT alone.
void KE_FACE_DISS(const double* L, const double* R, double* OUT, double nx, double ny, double nz,
                  int32_t node = 0);

// FN[IDEF], FN[IDEF+1] = (rho k, rho epsilon) of U times its velocity
// along n.
void KE_NFLUX(const double* U, double* FN, double nx, double ny, double nz);

namespace gas {

// KE_NFLUX for NV velocity components; T is double, or Lane for one face
// vector per lane.
template <int NV, class T = double>
inline void ke_nflux(const double* U, T* FN, std::type_identity_t<T> nx, std::type_identity_t<T> ny,
                     std::type_identity_t<T> nz) {
  constexpr int idef = NV + 2;
  T m = U[1] * nx;
  if constexpr (NV >= 2) m += U[2] * ny;
  if constexpr (NV == 3) m += U[3] * nz;
  const T un = m / U[0];
  FN[idef] = U[idef] * un;
  FN[idef + 1] = U[idef + 1] * un;
}

}  // namespace gas

// TFACE_DISS (OUT[0 .. IDEF-1]) and, with `ke`, KE_FACE_DISS (OUT[IDEF],
// OUT[IDEF+1]) of planar faces (IAXIAL 0) in lanes, one face per lane: from
// the element's side L with its rho k and rho epsilon kl[0..1] to the lanes'
// node sides R with theirs kr[0..1].  Each lane has the scalar kernels' bits;
// an = |n| (a lane shorter than MIN_FACE_VECTOR gets meaningless values: the
// caller checks an).
template <int NV>
inline void turbulent_face_lanes(const gas::RoeSide<NV>& L, const double* kl,
                                 const gas::FaceLanes<NV>& R, const gas::Lane* kr, bool ke,
                                 gas::Lane* OUT, gas::Lane& an) {
  using gas::Lane;
  constexpr int idef = NV + 2;
  const bool mono3 = C.MONO == Method::res;
  const gas::WaveLanes w = gas::roe_face_lanes(L, R, C.NDIM1, mono3);
  an = w.an;
  Lane D[MAXDEF];
  gas::dissipation_lanes<NV>(w, R, D);
  for (int k = 0; k < idef; ++k) OUT[k] = -w.an * D[k];
  if (!ke) return;
  // rho k and rho epsilon as passive scalars, on waves of the averaged sound
  // speed
  const gas::WaveLanes v = mono3 ? gas::roe_face_lanes(L, R, C.NDIM1, false) : w;
  const double sL = L.sq;
  const Lane sR = R.sq, sS = sL + sR, drho = R.rho - L.s.rho;
  const Lane Q = v.rho * 0.5 * v.dun * (v.lam[1] - v.lam[2]) / v.c;
  for (int m = 0; m < 2; ++m) {
    const double sl = kl[m] / L.s.rho;
    const Lane sr = kr[m] / R.rho;
    const Lane avg = (sr * sR + sl * sL) / sS, jump = sr - sl;
    const Lane Dm = (avg * drho + v.rho * jump) * v.lam[0] + Q * avg;
    OUT[idef + m] = -Dm * v.an;
  }
}

}  // namespace tharsil
