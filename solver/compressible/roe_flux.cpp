#include "solver/compressible/roe_flux.hpp"

#include <cmath>

#include "runtime/format.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/roe_waves.hpp"

namespace tharsil {

using namespace gas;

void gas::face_vector_note(double an, int32_t node, double nx, double ny, double nz) {
  rt::write_list(U.IOUT, {"area=", an});
  rt::write_list(U.IOUT, {"IM=", EW.IM, " I=", node});
  rt::write_list(U.IOUT, {"BJ=", nx, " CJ=", ny, " DJ=", nz});
}

namespace {

template <int NV>
void roe_flux(const double* UC, const double* UL, const double* UR, double* FOUT, double* SW,
              double nx, double ny, double nz, int32_t mode, int32_t node) {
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
  const double delta = C.LIMYEE == 1 ? C.ESION * (w.c / 3.0 + std::abs(w.un)) : C.ESION;
  entropy_fix(w, delta);
  const double l1 = w.lam[0], l2 = w.lam[1], l3 = w.lam[2];

  if (mode == 1) {
    SW[0] = l1 * w.a1;
    SW[1] = l2 * w.a2;
    SW[2] = l3 * w.a3;
    SW[3] = l1 * w.rho;
    SW[4] = mono == 3 ? l1 : l1 * w.rho * w.dun;
    return;
  }

  double FC[MAXDEF];
  C.PWAL = euler_flux<NV>(UC, FC, nx, ny, nz, gam);

  double c[5];
  const bool blended = mono == 1 || mono == 3 || mono == 4;  // upwind blend by h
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
    // the entropy wave carries H~, the shear wave the tangential jumps and a
    // pressure term in the energy
    const double tau = cN * l1;
    D[0] = e1 + e2 + e3;
    for (int k = 0; k < NV; ++k) {
      const double d1 = e1 * w.u[k] + sigma * (w.du[k] - nh[k] * w.dun);
      D[1 + k] = d1 + e2 * (w.u[k] + w.c * nh[k]) + e3 * (w.u[k] - w.c * nh[k]);
    }
    const double d1 = e1 * w.H + sigma * (w.dH - w.un * w.dun) - tau * w.dp;
    D[NV + 1] = d1 + e2 * (w.H + w.c * w.un) + e3 * (w.H - w.c * w.un);
  }
  for (int k = 0; k < idef; ++k) FOUT[k] = FC[k] - an * D[k];

  if (C.IAXIAL != 1) return;
  // Axisymmetric source of the left state and, in two dimensions, the
  // source of the jump; nz is the node's source weight.
  const double ws = nz, kt = C.ITYPGE;
  const int r = C.NDIM1 == 1 ? 0 : 1;
  const double urL = L.u[r];
  double QL[MAXDEF] = {};
  QL[0] = ws * (L.rho * urL);
  QL[1] = ws * (L.rho * L.u[0] * urL);
  if (NV >= 2) QL[2] = ws * (L.rho * urL * urL);
  QL[idef - 1] = ws * ((L.E + L.p) * urL);
  if (C.IDIM >= 2) {
    const double ur = w.u[r], dur = w.du[r], c2 = 2.0 * w.c * w.c;
    const double P = c[1] * (ur + w.c) * (w.dp + w.rho * w.c * dur) / c2;
    const double M = c[2] * (ur - w.c) * (w.dp - w.rho * w.c * dur) / c2;
    const double T = P + M + c[0] * w.a1 * ur;
    double J[MAXDEF] = {};
    J[0] = ws * T;
    J[1] = ws * (T * w.u[0] + w.rho * c[0] * ur * w.du[0]);
    if (NV >= 2) J[2] = ws * (T * ur + w.rho * c[0] * ur * dur);
    J[idef - 1] = ws * (P * (w.H + w.c * ur) + M * (w.H - w.c * ur) + c[0] * w.a1 * ur * w.q2h +
                        w.rho * c[0] * ur * w.u[0] * w.du[0]);
    for (int k = 0; k < idef; ++k) FOUT[k] += kt * (J[k] - QL[k]);
  } else {
    for (int k = 0; k < idef; ++k) FOUT[k] -= kt * QL[k];
  }
}

}  // namespace

void ROE_FLUX(const double* UC, const double* UL, const double* UR, double* FOUT, double* SW,
              double nx, double ny, double nz, int32_t MODE, int32_t node) {
  with_velocities(C.IDEF, [&](auto nv) {
    roe_flux<decltype(nv)::value>(UC, UL, UR, FOUT, SW, nx, ny, nz, MODE, node);
  });
}

}  // namespace tharsil
