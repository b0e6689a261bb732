// Interphase coupling of the two-fluid model at one node: the drag force and
// the heat flow between the gas and one particle, turned into momentum and
// energy sources of both phases for the node's particle number density.
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/sutherland.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

namespace {

// Single-precision constants of the laws, widened.
const double kRe0 = double(1e-10f);
const double kSN = double(3.6f), kSNexp = double(0.687f);
const double kHigh = double(0.42f), kHighExp = double(-1.16f);
const double kNu = double(0.459f), kNuRe = double(0.55f), kNuPr = double(0.33f);
const double kPiOver8 = double(0.3926990926265717f);
const double kPi = double(3.1415927f);
// 4/3 pi as the reference number density REFCON takes it, so that the
// particle mass of a reference particle is Redn / REFCON exactly and the two
// phases exchange equal and opposite momentum and energy.
constexpr double kSphere = 4.188790003458659;

}  // namespace

double particle_laws::drag_cd_re(double re) {
  double cdre = 24.0 + kSN * std::pow(re, kSNexp);
  if (re > 800.0) cdre += re * kHigh / (1.0 + 42500.0 * std::pow(re, kHighExp));
  return cdre;
}

double particle_laws::nusselt(double re, double pr) {
  if (re <= kRe0) return 2.0;
  return 2.0 + kNu * std::pow(re, kNuRe) * std::pow(pr, kNuPr);
}

void EUL_COUPLE(const double* U, double* CSRC, double ga, int32_t node) {
  const int km = C.KMIDEF, sp = C.ISPIE, idef = C.IDEF, idim = C.IDIM;
  for (int k = 0; k < km; ++k) CSRC[k] = 0.0;
  const double rho = U[0], n = U[sp];
  if (!(n > CLEAN_GAS)) return;  // clean gas: no particle to couple with
  const double gam = C.GAM;
  double u[3] = {}, up[3] = {}, du[3] = {};
  double q2 = 0, slip2 = 0;
  for (int i = 0; i < idim; ++i) {
    u[i] = U[1 + i] / rho;
    up[i] = U[sp + 1 + i] / n;
    du[i] = u[i] - up[i];
    q2 += u[i] * u[i];
    slip2 += du[i] * du[i];
  }
  const double T = gam * (gam - 1.0) * (U[idef - 1] - 0.5 * rho * q2) / rho;
  const double Tp = U[sp + idef - 1] / n;
  const double dp = C.IBURN == 1 ? 2.0 * (U[km - 1] / n) * C.DREF : C.DREF;
  const double rp = 0.5 * dp;
  const double slip = std::sqrt(slip2);
  const double prndtl = C.VISC * C.CP / C.CONDUT;
  const double vicous = sutherland(T);
  const double rep = rho * C.Redn * dp * C.Refu * slip / vicous;
  // The force from Cd Re, which stays finite as the slip vanishes: 3 pi mu d du
  // in the Stokes limit.
  const double cdre = particle_laws::drag_cd_re(rep);
  const double f = dp * cdre * vicous * kPiOver8 * C.Refu;
  double F[3] = {};
  for (int i = 0; i < idim; ++i) F[i] = du[i] * f;
  const double htknu = particle_laws::nusselt(rep, prndtl);
  const double qt = C.CP * C.Reft * (T - Tp) * kPi * dp * htknu * vicous / prndtl;
  const double mp = rp * rp * rp * kSphere * C.DENP;
  const double nd = n * C.Refl * C.REFCON;
  const double coe1 = nd / (C.Refu * C.Redn), coe2 = nd / (C.Redn * C.Refu * C.Refu),
               coe3 = coe2 / C.Refu;
  double work = 0;
  for (int i = 0; i < idim; ++i) {
    CSRC[1 + i] = -ga * coe2 * F[i];
    CSRC[sp + 1 + i] = ga * F[i] * n * C.Refl / (C.Refu * C.Refu * mp);
    work += up[i] * F[i];
  }
  CSRC[idef - 1] = -ga * coe3 * (C.Refu * work + qt);
  CSRC[sp + idef - 1] = ga * qt * n * C.Refl / (C.Reft * C.Refu * C.PARCPC * mp);

  if (node == C.NODOPT) {
    static const rt::Format dump(
        "(1X,/,1X,'coe1       = ',E12.6,/,1X,'coe2       = ',E12.6,/,1X,'coe3       = ',E12.6,/,1X,'coe4       = ',E12.6,/,1X,'rep        = ',E12.6,/,1X,'htknu      = ',E12.6,/,1X,'qt         = ',E12.6,/,1X,'cd         = ',E12.6,/,1X,'fpx        = ',E12.6,/,1X,'fpy        = ',E12.6,/,1X,'fpz        = ',E12.6,/,1X,'vicous     = ',E12.6,/,1X,'prndtl     = ',E12.6)");
    // coe4: the mass of one particle
    rt::say(dump, {coe1, coe2, coe3, mp, rep, htknu, qt, rep > 0 ? cdre / rep : 0.0, F[0], F[1],
                   F[2], vicous, prndtl});
  }
}

}  // namespace tharsil
