#include "solver/compressible/turbulent_face_flux.hpp"

#include <cmath>

#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/roe_waves.hpp"

namespace tharsil {

using namespace gas;

namespace {

inline double entropy_width(double c, double un) {
  return C.LIMYEE == 1 ? C.ESION * (c / 3.0 + std::abs(un)) : C.ESION;
}

template <int NV>
void tface_diss(const double* UL, const double* UR, double* OUT, const double* SW, double nx,
                double ny, double nz, int32_t node) {
  constexpr int idef = NV + 2;
  const double gam = C.GAM;
  const int32_t mono = C.MONO;
  const Prim<NV> L = primitives<NV>(UL, gam), R = primitives<NV>(UR, gam);
  const double HL = enthalpy(L, gam), HR = enthalpy(R, gam);
  RoeWaves<NV> w = roe_average(L, R, HL, HR, gam, mono == 3);

  double nh[3];
  const double an = unit_normal(C.NDIM1, nx, ny, nz, nh);
  if (an < MIN_FACE_VECTOR) {
    face_vector_note(an, node, nx, ny, nz);
    return;
  }
  roe_jumps(w, L, R, HL, HR, nh);
  entropy_fix(w, entropy_width(w.c, w.un));
  const double l1 = w.lam[0], l2 = w.lam[1], l3 = w.lam[2];

  double c[5];
  const bool blended = mono == 1 || mono == 3 || mono == 4;
  const double h = blended ? 0.5 * C.DT * an / C.VOLEL : 0.0;
  wave_coefficients(mono, C.Jwave, SW, w.lam.data(), h, c);
  double cS, cN;
  shear_coefficients(C.Jwave, c, cS, cN);
  const double e1 = c[0] * l1 * w.a1, e2 = c[1] * l2 * w.a2, e3 = c[2] * l3 * w.a3;
  const double sigma = cS * l1 * w.rho;

  double D[MAXDEF];
  if (mono != 3) {
    wave_sum(w, nh, e1, e2, e3, sigma, cN * l1 * w.rho * w.dun, D);
  } else {
    const double tau = cN * l1;
    D[0] = e1 + e2 + e3;
    for (int k = 0; k < NV; ++k) {
      const double d1 = e1 * w.u[k] + sigma * (w.du[k] - nh[k] * w.dun);
      D[1 + k] = d1 + e2 * (w.u[k] + w.c * nh[k]) + e3 * (w.u[k] - w.c * nh[k]);
    }
    const double d1 = e1 * w.H + sigma * (w.dH - w.un * w.dun) - tau * w.dp;
    D[NV + 1] = d1 + e2 * (w.H + w.c * w.un) + e3 * (w.H - w.c * w.un);
  }
  for (int k = 0; k < idef; ++k) OUT[k] = -an * D[k];

  if (C.IAXIAL != 1) return;
  // The jump of the axisymmetric source along the radial velocity, its
  // waves weighted by the coefficients alone.
  const int r = C.NDIM1 == 1 ? 0 : 1;
  const double ur = w.u[r], dur = w.du[r], c2 = 2.0 * w.c * w.c;
  const double P = c[1] * (ur + w.c) * (w.dp + w.rho * w.c * dur) / c2;
  const double M = c[2] * (ur - w.c) * (w.dp - w.rho * w.c * dur) / c2;
  const double E0 = c[0] * w.a1 * ur;
  const double T = P + M + E0, B = c[0] * ur * w.rho;
  double X[MAXDEF] = {};
  X[0] = nz * T;
  X[1] = nz * (B * w.du[0] + T * w.u[0]);
  if (NV >= 2) X[2] = nz * (B * dur + T * ur);
  X[idef - 1] = nz * (B * w.u[0] * w.du[0] + P * (ur * w.c + w.H) + E0 * w.q2h +
                      M * (w.H - ur * w.c));
  const double kt = C.ITYPGE;
  for (int k = 0; k < idef; ++k) OUT[k] += kt * X[k];
}

template <int NV>
void ke_face_diss(const double* UL, const double* UR, double* OUT, double nx, double ny,
                  double nz, int32_t node) {
  constexpr int idef = NV + 2;
  const double gam = C.GAM;
  const Prim<NV> L = primitives<NV>(UL, gam), R = primitives<NV>(UR, gam);
  const double HL = enthalpy(L, gam), HR = enthalpy(R, gam);
  RoeWaves<NV> w = roe_average(L, R, HL, HR, gam, false);

  double nh[3];
  const double an = unit_normal(C.NDIM1, nx, ny, nz, nh);
  if (an < MIN_FACE_VECTOR) {
    face_vector_note(an, node, nx, ny, nz);
    return;
  }
  roe_jumps(w, L, R, HL, HR, nh);
  entropy_fix(w, entropy_width(w.c, w.un));

  const double sL = std::sqrt(L.rho), sR = std::sqrt(R.rho), sS = sL + sR;
  const double Q = w.rho * 0.5 * w.dun * (w.lam[1] - w.lam[2]) / w.c;
  const int r = C.NDIM1 == 1 ? 0 : 1;
  const double ur = w.u[r], dur = w.du[r];
  for (int m = 0; m < 2; ++m) {
    const double sl = UL[idef + m] / L.rho, sr = UR[idef + m] / R.rho;  // k or epsilon
    const double avg = (sr * sR + sl * sL) / sS, jump = sr - sl;
    const double D = (avg * w.drho + w.rho * jump) * w.lam[0] + Q * avg;
    double out = -D * an;
    if (C.IAXIAL == 1)
      out += C.ITYPGE * nz * (avg * ur * w.drho + w.rho * avg * dur + w.rho * ur * jump);
    OUT[idef + m] = out;
  }
}

template <int NV>
void ke_nflux(const double* U, double* FN, double nx, double ny, double nz) {
  constexpr int idef = NV + 2;
  double m = U[1] * nx;
  if constexpr (NV >= 2) m += U[2] * ny;
  if constexpr (NV == 3) m += U[3] * nz;
  const double un = m / U[0];
  FN[idef] = U[idef] * un;
  FN[idef + 1] = U[idef + 1] * un;
}

}  // namespace

void TFACE_DISS(const double* L, const double* R, double* OUT, const double* SW, double nx,
                double ny, double nz, int32_t node) {
  with_velocities(C.IDEF, [&](auto nv) {
    tface_diss<decltype(nv)::value>(L, R, OUT, SW, nx, ny, nz, node);
  });
}

void KE_FACE_DISS(const double* L, const double* R, double* OUT, double nx, double ny,
                  double nz, int32_t node) {
  keps::with_turbulent_rows([&](auto nv) {
    ke_face_diss<decltype(nv)::value>(L, R, OUT, nx, ny, nz, node);
  });
}

void KE_NFLUX(const double* U, double* FN, double nx, double ny, double nz) {
  keps::with_turbulent_rows([&](auto nv) { ke_nflux<decltype(nv)::value>(U, FN, nx, ny, nz); });
}

}  // namespace tharsil
