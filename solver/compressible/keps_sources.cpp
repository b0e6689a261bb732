#include "solver/compressible/keps_sources.hpp"

#include <cmath>

#include "runtime/format.hpp"
#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/turbulent_derivatives.hpp"

namespace tharsil {

using keps::ElemFlow;
using keps::TINY_20;
using keps::TINY_25;
using keps::TWO_THIRDS;

namespace {

// Velocity gradient at node I of the element: the lumped projection
// g[a][b] = sum_J C_b(I, J) u_a,J / m_I with m_I = sum_J M(I, J) = the
// integral of N_I.  Exact for a field linear over the element and blind to a
// uniform velocity; entries the element lacks are 0, and so are the rows of
// the NA velocity components and up the rows lack (zero velocities, whose
// terms would add nothing but zeros).  Returns m_I.
template <int IDIM, int NA = 3>
inline double node_gradient(const MatView (&c)[3], const MatView& mm, int I, const ElemFlow& f,
                            double g[3][3]) {
  double m = 0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) g[a][b] = 0.0;
  for (int J = 1; J <= f.npe; ++J) {
    m += mm(I, J);
    for (int b = 0; b < IDIM; ++b) {
      const double w = c[b](I, J);
      for (int a = 0; a < NA; ++a) g[a][b] += w * f.vel[a][J - 1];
    }
  }
  const double r = m != 0.0 ? 1.0 / m : 0.0;
  for (int a = 0; a < NA; ++a)
    for (int b = 0; b < IDIM; ++b) g[a][b] *= r;
  return m;
}

// The eddy viscosity of the diffusion terms: one value for the element, the
// mean of its nodes' (0 where k or epsilon is 1e-25 or less), so that what
// diffusion takes from one node another gets.
inline double diffusion_eddy_viscosity(const ElemFlow& f) {
  double s = 0;
  for (int j = 0; j < f.npe; ++j)
    if (f.k[j] > TINY_25 && f.eps[j] > TINY_25) s += f.mut[j];
  return f.npe > 0 ? s / f.npe : 0.0;
}

// Dissipation function 2 S:S - (2/3) (div u)^2 of the gradient g, with
// `hoops` hoop directions of strain h (v / r: 1 cylindrical, 2 spherical,
// 0 planar) added to both parts.
inline double dissipation(const double g[3][3], double hoops, double h) {
  double phi = 0, div = hoops * h;
  for (int a = 0; a < 3; ++a) {
    phi += 2.0 * g[a][a] * g[a][a];
    div += g[a][a];
    for (int b = a + 1; b < 3; ++b) phi += (g[a][b] + g[b][a]) * (g[a][b] + g[b][a]);
  }
  return phi + 2.0 * hoops * h * h - TWO_THIRDS * div * div;
}

template <int IDIM, int NV>
void ke_src_pl(const ElemFlow& f, std::span<const int32_t> list, std::span<const double> coords,
               int32_t s, const ElemMatrices& el, KeTerms& out) {
  const int npe = el.NPE;
  keps::require_slots("k-epsilon sources", el, {3, 9, 18});
  if constexpr (IDIM >= 2) keps::require_slots("k-epsilon sources", el, {4, 6, 10});
  if constexpr (IDIM == 3) keps::require_slots("k-epsilon sources", el, {5, 7, 8, 11});
  ELEM_NDERIV(list, coords, s, npe);

  const MatView gxx = el.SHPMAT[3], gyy = el.SHPMAT[4], gzz = el.SHPMAT[5];
  const MatView cx = el.SHPMAT[9], cy = el.SHPMAT[10], cz = el.SHPMAT[11], mm = el.SHPMAT[18];
  const MatView cb[3] = {cx, cy, cz};
  const double refk = C.REFK, refe = C.REFE, refu = C.Refu, refl = C.Refl, redn = C.Redn;
  const double l2 = refl * refl, u2 = refu * refu;
  const double fK = refl / (refu * redn * refk), fE = refl / (refu * redn * refe);
  const double dt = C.DT * refl / refu;
  const double cS = C.SINK * refe * redn;

  const double emut = diffusion_eddy_viscosity(f);
  const double ek = emut / C.TURKSK, ee = emut / C.TURKSE;
  const double prd1 = C.PRD1, prd2 = C.PRD2, ce1 = C.CE1, ce2 = C.CE2;
  for (int I = 1; I <= npe; ++I) {
    const int i = I - 1;
    const double rho = f.rho[i], k = f.k[i], eps = f.eps[i];
    const bool live = k > TINY_25 && eps > TINY_25;
    const double mut = live ? f.mut[i] : 0.0;
    const double mu = f.mu[i];
    const double phi = NODDISS(I, npe, f.vel[0], f.vel[1], f.vel[2]).PHI;

    double fac = 0;
    if (live) {
      const double a = std::abs(dt * refe * eps / (refk * k));
      const double b = std::abs(2.0 * refk * u2 * phi * dt / (l2 * refe));
      fac = a > b ? a : b;
    }
    out.FAC[i] = fac;
    out.TKEFAC = fac;

    const double cP = mut * prd1 * u2 / l2;
    const double cQ = TWO_THIRDS * rho * k * refu * redn * refk / refl * prd2;
    const double cK = refk * (ek + mu) / l2;
    const double cE = refe * (ee + mu) / l2;
    const bool withk = k > TINY_25;
    const double r = withk ? (refe / refk) * eps / k : 0.0;
    const double c1 = ce1 * r, c2 = ce2 * r;

    // Production mu_t Phi at the node, times the node's share of the element.
    double g[3][3];
    const double mI = node_gradient<IDIM, NV>(cb, mm, I, f, g);
    const double P = cP * dissipation(g, 0.0, 0.0) * mI;
    const double EP = withk ? c1 * P : 0.0;
    double Sk = 0, Pk = P * fK, Se = 0, Pe = EP * fE;
    for (int J = 1; J <= npe; ++J) {
      const int j = J - 1;
      double div = cx(I, J) * f.vel[0][j];
      if constexpr (IDIM >= 2) div += cy(I, J) * f.vel[1][j];
      if constexpr (IDIM == 3) div += cz(I, J) * f.vel[2][j];
      const double Q = cQ * div;
      const double K = cS * f.reps[j] * mm(I, J);
      double L = gxx(I, J);
      if constexpr (IDIM >= 2) L += gyy(I, J);
      if constexpr (IDIM == 3) L += gzz(I, J);
      const double DK = cK * f.k[j] * L, DE = cE * f.eps[j] * L;
      const double EQ = withk ? c1 * Q : 0.0, EK = withk ? c2 * K : 0.0;
      Sk += (K + Q + DK) * fK;
      Se += (EK + EQ + DE) * fE;
    }
    out.PK[i] = Pk;
    out.PE[i] = Pe;
    out.SRCKE[2 * i] = Sk - std::abs(Pk);
    out.SRCKE[2 * i + 1] = Se - std::abs(Pe);
  }
}

// Axisymmetric terms.  R is the radial direction (1 = y in 2D, 0 = x in 1D),
// q = 1 / YAVG.  Production: mu_t times the axisymmetric dissipation function
//   Phi = (u_r + v_x)^2 + 2 u_x^2 + 2 v_r^2 + 2 g (v/r)^2
//         - (2/3) (u_x + v_r + g v/r)^2            (g = ITYPGE)
// at the node; the dilatation takes the full divergence u_x + v_r + g v/r.
template <int IDIM, int NV>
void ke_src_ax(const ElemFlow& f, std::span<const int32_t> list, int32_t s, const ElemMatrices& el,
               KeTerms& out) {
  constexpr int R = IDIM >= 2 ? 1 : 0;
  const int npe = el.NPE;
  keps::require_slots("Axisymmetric k-epsilon sources", el, {3, 9, 18});
  if constexpr (IDIM >= 2) keps::require_slots("Axisymmetric k-epsilon sources", el, {4, 6, 10});

  const MatView gxx = el.SHPMAT[3], gyy = el.SHPMAT[4];
  const MatView cx = el.SHPMAT[9], cy = el.SHPMAT[10], cz = el.SHPMAT[11], mm = el.SHPMAT[18];
  const MatView cr = IDIM >= 2 ? cy : cx;  // N_I dN_J / dr
  const double refk = C.REFK, refe = C.REFE, refu = C.Refu, refl = C.Refl, redn = C.Redn;
  const double l2 = refl * refl, u2 = refu * refu;
  const double fK = refl / (refu * redn * refk), fE = refl / (refu * redn * refe);
  const double g = C.ITYPGE, q = 1.0 / el.YAVG;
  const double cS = C.SINK * refe * redn;
  const MatView cb[3] = {cx, cy, cz};
  const bool trace = C.NODOPT != 0;

  // Eddy viscosity of every node, damped in the low-Reynolds-number model;
  // the diffusion terms take the element's mean.
  double muts[MAXNPE], emut = 0;
  for (int j = 0; j < npe; ++j) {
    const double rho = f.rho[j], k = f.k[j], eps = f.eps[j];
    double mut = 0;
    if (eps > TINY_20) {
      double fmu = 1.0;
      if (C.ITMOD == 1) {
        const double ret = (refk * k) * (refk * k) * rho * redn / (f.mu[j] * eps * refe);
        fmu = std::exp(C.CMT1 / (-1.0 - ret / C.CMT2));
      }
      mut = fmu * f.mut[j];
    }
    muts[j] = mut;
    emut += mut / npe;
  }

  for (int I = 1; I <= npe; ++I) {
    const int i = I - 1;
    const double rho = f.rho[i], k = f.k[i], eps = f.eps[i];
    const double mu = f.mu[i];
    const double mut = muts[i];
    const bool live = k > TINY_25 && eps > TINY_25;
    double fac = 1.0;
    if (live) {
      const double A = std::abs(2.0 * C.CVIS * refk * k * C.DT * refu / (refe * eps * refl));
      const double B = std::abs(2.0 * C.CE1 * refe * eps * C.DT * refl / (refk * k * refu));
      fac = 1.0 + (A > B ? A : B);
    }
    out.FAC[i] = fac;
    out.TKEFAC = fac;

    const double Gk = emut / C.TURKSK + mu, Ge = emut / C.TURKSE + mu;
    const double cP = mut * C.PRD1 * u2 / l2;
    const double cQ = TWO_THIRDS * rho * k * refu * redn * refk / refl * C.PRD2;
    const double cK = refk * Gk / l2, cE = refe * Ge / l2;
    const double c1 = live ? C.CE1 * (refe / refk) * eps / k : 0.0;
    const double cS2 =
        live ? C.SINK * C.CE2 * redn * (refe * eps) * (refe * eps) / (refk * k * C.CF2) : 0.0;

    // Production mu_t Phi at the node, times the node's share of the element.
    double gr[3][3], h = 0;
    const double mI = node_gradient<IDIM>(cb, mm, I, f, gr);
    for (int J = 1; J <= npe; ++J) h += mm(I, J) * f.vel[R][J - 1];
    h = mI != 0.0 ? h * q / mI : 0.0;  // the hoop strain v / r
    const double P = cP * dissipation(gr, g, h) * mI;
    const double EP = live ? c1 * P : 0.0;
    double Sk = -P * fK, Se = -EP * fE, Pk = P * fK, Pe = EP * fE;
    double prdk2 = 0, sink = 0, prde2 = 0, sine = 0;
    for (int J = 1; J <= npe; ++J) {
      const int j = J - 1;
      const double uj = f.vel[0][j], wj = f.vel[2][j], vrj = f.vel[R][j];
      const double m = mm(I, J);
      double div = cx(I, J) * uj, L = gxx(I, J) - g * cr(I, J) * q;
      if constexpr (IDIM >= 2) {
        div += cy(I, J) * f.vel[1][j];
        L += gyy(I, J);
      }
      if constexpr (NV == 3)
        if (cz) div += cz(I, J) * wj;
      div += g * q * m * vrj;  // the hoop strain g v / r
      const double Q = cQ * div;
      const double K = cS * m * f.rho[j] * f.eps[j];
      const double DK = cK * f.k[j] * L, DE = cE * f.eps[j] * L;
      const double EQ = live ? c1 * Q : 0.0, EK = live ? cS2 * m * f.rho[j] : 0.0;
      Sk += (Q + DK + K) * fK;
      Se += (EQ + EK + DE) * fE;
      prdk2 += fK * Q;
      sink += fK * K;
      prde2 += fE * EQ;
      sine += fE * EK;
    }
    out.PK[i] = Pk;
    out.PE[i] = Pe;
    out.SRCKE[2 * i] = Sk;
    out.SRCKE[2 * i + 1] = Se;

    if (trace && gas::node_of(list, s, I) == C.NODOPT) {
      static const rt::Format l1("(1X,'im=',I5,' big=',E12.6)");
      static const rt::Format l2f("(1X,' prdk1=',E12.6,' prdk2=',E12.6,' sink=',E12.6)");
      static const rt::Format l3("(1X,' prde1=',E12.6,' prde2=',E12.6,' sine=',E12.6)");
      rt::say(l1, {EW.IM, fac});
      rt::say(l2f, {Pk, prdk2, sink});
      rt::say(l3, {Pe, prde2, sine});
    }
  }
}

}  // namespace

void KE_SRC_PL(const ElemFlow& f, std::span<const int32_t> NODE_LIST,
               std::span<const double> NODE_COORD, int32_t s, const ElemMatrices& el,
               KeTerms& out) {
  if (el.NPE < 1) return;
  if (el.NPE > MAXNPE) gas::too_many_nodes(el.NPE);
  keps::with_turbulent_rows([&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    switch (C.IDIM) {
      case 1:
        ke_src_pl<1, NV>(f, NODE_LIST, NODE_COORD, s, el, out);
        break;
      case 2:
        ke_src_pl<2, NV>(f, NODE_LIST, NODE_COORD, s, el, out);
        break;
      default:
        ke_src_pl<3, NV>(f, NODE_LIST, NODE_COORD, s, el, out);
        break;
    }
  });
}

void KE_SRC_AX(const ElemFlow& f, std::span<const int32_t> NODE_LIST, int32_t s,
               const ElemMatrices& el, KeTerms& out) {
  if (el.NPE < 1) return;
  if (el.NPE > MAXNPE) gas::too_many_nodes(el.NPE);
  keps::with_turbulent_rows([&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    if (C.IDIM >= 2)
      ke_src_ax<2, NV>(f, NODE_LIST, s, el, out);
    else
      ke_src_ax<1, NV>(f, NODE_LIST, s, el, out);
  });
}

void KE_SRC_PL(std::span<const double> U, std::span<const int32_t> NODE_LIST,
               std::span<const double> NODE_COORD, int32_t s, const ElemMatrices& el,
               KeTerms& out) {
  if (el.NPE < 1) return;
  keps::with_decoded(U, NODE_LIST, s, el.NPE,
                     [&](const ElemFlow& f) { KE_SRC_PL(f, NODE_LIST, NODE_COORD, s, el, out); });
}

void KE_SRC_AX(std::span<const double> U, std::span<const int32_t> NODE_LIST, int32_t s,
               const ElemMatrices& el, KeTerms& out) {
  if (el.NPE < 1) return;
  keps::with_decoded(U, NODE_LIST, s, el.NPE,
                     [&](const ElemFlow& f) { KE_SRC_AX(f, NODE_LIST, s, el, out); });
}

}  // namespace tharsil
