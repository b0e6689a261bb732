/*
 * Computes the upwind terms of a turbulent node row along one integral vector from a Roe
 * decomposition of the jump L to R. The entry points turn the run's velocity count into a template
 * argument and pass on to the matching kernel. Flow and turbulence dissipation fill separate
 * entries of OUT, so their calls do not depend on each other's order.
 */
#include "solver/compressible/turbulent_face_flux.hpp"

#include <cmath>

#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/roe_waves.hpp"

namespace tharsil {

using namespace gas;

namespace {

template <int NV>
void tface_diss(const double* UL, const double* UR, double* OUT, const double* SW, double nx,
                double ny, double nz, int32_t node) {
  constexpr int idef = NV + 2;
  RoeFace<NV> f;
  if (!roe_face(f, UL, UR, nx, ny, nz, node, C.MONO == Method::res)) return;
  double c[5], D[MAXDEF];
  dissipation(f, SW, c, D);
  for (int k = 0; k < idef; ++k) OUT[k] = -f.an * D[k];

  if (C.IAXIAL != 1) return;
  double X[MAXDEF];
  // Uses the wave weights c that dissipation has just filled, so it cannot move ahead of that
  // call.
  axial_jump(f.w, c, nz, X);
  const double kt = C.ITYPGE;
  for (int k = 0; k < idef; ++k) OUT[k] += kt * X[k];
}

template <int NV>
void ke_face_diss(const double* UL, const double* UR, double* OUT, double nx, double ny, double nz,
                  int32_t node) {
  constexpr int idef = NV + 2;
  RoeFace<NV> f;
  if (!roe_face(f, UL, UR, nx, ny, nz, node, false)) return;
  const Prim<NV>& L = f.L;
  const Prim<NV>& R = f.R;
  const RoeWaves<NV>& w = f.w;
  const double an = f.an;

  const double sL = std::sqrt(L.rho), sR = std::sqrt(R.rho), sS = sL + sR;
  const double Q = w.rho * 0.5 * w.dun * (w.lam[1] - w.lam[2]) / w.c;
  // The radial velocity is the first component in 1D and the second otherwise.
  const int r = C.NDIM1 == 1 ? 0 : 1;
  const double ur = w.u[r], dur = w.du[r];
  for (int m = 0; m < 2; ++m) {
    const double sl = UL[idef + m] / L.rho, sr = UR[idef + m] / R.rho;  // k or epsilon
    // Weighted by root density: densities 1 and 4 with k of 2 and 5 give (5 * 2 + 2 * 1) / 3 = 4,
    // not the plain mean 3.5.
    const double avg = (sr * sR + sl * sL) / sS, jump = sr - sl;
    // The bracket is the linearised jump of density times scalar; Q adds the acoustic part and
    // vanishes when the normal velocity has no jump.
    const double D = (avg * w.drho + w.rho * jump) * w.lam[0] + Q * avg;
    double out = -D * an;
    if (C.IAXIAL == 1)
      out += C.ITYPGE * nz * (avg * ur * w.drho + w.rho * avg * dur + w.rho * ur * jump);
    OUT[idef + m] = out;
  }
}

}  // namespace

void TFACE_DISS(const double* L, const double* R, double* OUT, const double* SW, double nx,
                double ny, double nz, int32_t node) {
  with_velocities(
      C.IDEF, [&](auto nv) { tface_diss<decltype(nv)::value>(L, R, OUT, SW, nx, ny, nz, node); });
}

void KE_FACE_DISS(const double* L, const double* R, double* OUT, double nx, double ny, double nz,
                  int32_t node) {
  keps::with_turbulent_rows(
      [&](auto nv) { ke_face_diss<decltype(nv)::value>(L, R, OUT, nx, ny, nz, node); });
}

void KE_NFLUX(const double* U, double* FN, double nx, double ny, double nz) {
  keps::with_turbulent_rows(
      [&](auto nv) { gas::ke_nflux<decltype(nv)::value>(U, FN, nx, ny, nz); });
}

}  // namespace tharsil
