#include "solver/compressible/keps_sources.hpp"

#include <cmath>
#include <type_traits>

#include "runtime/format.hpp"
#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/turbulent_derivatives.hpp"

namespace tharsil {

using keps::ElemFlow;
using keps::TINY_20;
using keps::TINY_25;
using keps::TWO_THIRDS;

namespace {

// Entry (I, J) of m for V = double, or (I..I + 3, J) in lanes.
template <class V>
inline V entry(const MatView& m, int I, int J) {
  if constexpr (std::is_same_v<V, double>)
    return m(I, J);
  else
    return V{m(I, J), m(I + 1, J), m(I + 2, J), m(I + 3, J)};
}

// Velocity gradient at node I of the element: the lumped projection
// g[a][b] = sum_J C_b(I, J) u_a,J / m_I with m_I = sum_J M(I, J) = the
// integral of N_I.  Exact for a field linear over the element and blind to a
// uniform velocity; entries the element lacks are 0, and so are the rows of
// the NA velocity components and up the rows lack (zero velocities, whose
// terms would add nothing but zeros).  Returns m_I.  V = gas::Lane: nodes
// I..I + 3, one per lane.
// mat(b, J): entry (I, J) of the derivative matrix of direction b, of the
// mass matrix for b = 3.
// npe: f.npe, or the same as a constant.
template <int IDIM, int NA = 3, class V = double, class Mat>
inline V node_gradient(Mat&& mat, const ElemFlow& f, int npe, V g[3][3]) {
  V m{};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) g[a][b] = V{};
  for (int J = 1; J <= npe; ++J) {
    m += mat(3, J);
    for (int b = 0; b < IDIM; ++b) {
      const V w = mat(b, J);
      for (int a = 0; a < NA; ++a) g[a][b] += w * f.vel[a][J - 1];
    }
  }
  const auto massive = m != 0.0;  // 1 / m, with 1 in place of a zero m
  const V r = massive ? 1.0 / (massive ? m : V{} + 1.0) : V{};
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
template <class V>
inline V dissipation(const V g[3][3], double hoops, V h) {
  V phi{}, div = hoops * h;
  for (int a = 0; a < 3; ++a) {
    phi += 2.0 * g[a][a] * g[a][a];
    div += g[a][a];
    for (int b = a + 1; b < 3; ++b) phi += (g[a][b] + g[b][a]) * (g[a][b] + g[b][a]);
  }
  return phi + 2.0 * hoops * h * h - TWO_THIRDS * div * div;
}

// The element's matrices of the planar terms, by the place in `m` of each.
enum PlanarMat { CX, CY, CZ, MM, GXX, GYY, GZZ, PLANAR_MATS };

// The run's constants and the element's matrices of the planar terms; a
// four-node element's also as lanes of their columns.
struct PlanarTerms {
  MatView m[PLANAR_MATS];
  gas::Lanes4x4 four[PLANAR_MATS];
  bool in_four = false;
  // Entry (I, J) of matrix k for V = double, or (I..I + 3, J) in lanes.
  template <class V>
  V at(int k, int I, int J) const {
    if constexpr (!std::is_same_v<V, double>)
      if (in_four) return four[k].col[J - 1];
    return entry<V>(m[k], I, J);
  }
  double refk = C.REFK, refe = C.REFE, refu = C.Refu, refl = C.Refl, redn = C.Redn;
  double l2 = refl * refl, u2 = refu * refu;
  double fK = refl / (refu * redn * refk), fE = refl / (refu * redn * refe);
  double dt = C.DT * refl / refu;
  double cS = C.SINK * refe * redn;
  double ek = 0, ee = 0;
  double prd1 = C.PRD1, prd2 = C.PRD2, ce1 = C.CE1, ce2 = C.CE2;
};

// The terms of local node I (V = double) or of nodes I..I + 3 (V =
// gas::Lane, each lane the one node's operations in their order).  Where a
// term is not formed (k or epsilon 1e-25 or less, a zero mass), its
// denominator is 1 and the term is dropped.
// npe: the element's node count, fn: f.npe (both constants for a four-node element).
template <int IDIM, int NV, class V>
inline void planar_node_terms(const ElemFlow& f, const PlanarTerms& t, int npe, int fn, int I,
                              KeTerms& out) {
  const int i = I - 1;
  const V one = V{} + 1.0;
  const V rho = gas::load<V>(f.rho + i), k = gas::load<V>(f.k + i), eps = gas::load<V>(f.eps + i);
  const auto live = (k > TINY_25) & (eps > TINY_25);
  const V mut = live ? gas::load<V>(f.mut + i) : V{};
  const V mu = gas::load<V>(f.mu + i);
  const V phi = node_strain<V>(I, npe, f.vel[0], f.vel[1], f.vel[2]).PHI;

  const V a = gas::vabs(t.dt * t.refe * eps / (t.refk * (live ? k : one)));
  const V b = gas::vabs(2.0 * t.refk * t.u2 * phi * t.dt / (t.l2 * t.refe));
  const V fac = live ? (a > b ? a : b) : V{};
  gas::store(out.FAC.data() + i, fac);

  const V cP = mut * t.prd1 * t.u2 / t.l2;
  const V cQ = TWO_THIRDS * rho * k * t.refu * t.redn * t.refk / t.refl * t.prd2;
  const V cK = t.refk * (t.ek + mu) / t.l2;
  const V cE = t.refe * (t.ee + mu) / t.l2;
  const auto withk = k > TINY_25;
  const V r = withk ? (t.refe / t.refk) * eps / (withk ? k : one) : V{};
  const V c1 = t.ce1 * r, c2 = t.ce2 * r;

  // Production mu_t Phi at the node, times the node's share of the element.
  V g[3][3];
  const V m = node_gradient<IDIM, NV, V>([&](int b, int J) { return t.at<V>(b, I, J); }, f, fn, g);
  const V P = cP * dissipation<V>(g, 0.0, V{}) * m;
  const V EP = withk ? c1 * P : V{};
  V Sk{}, Se{};
  const V Pk = P * t.fK, Pe = EP * t.fE;
  for (int J = 1; J <= npe; ++J) {
    const int j = J - 1;
    V div = t.at<V>(CX, I, J) * f.vel[0][j];
    if constexpr (IDIM >= 2) div += t.at<V>(CY, I, J) * f.vel[1][j];
    if constexpr (IDIM == 3) div += t.at<V>(CZ, I, J) * f.vel[2][j];
    const V Q = cQ * div;
    const V K = t.cS * f.reps[j] * t.at<V>(MM, I, J);
    V L = t.at<V>(GXX, I, J);
    if constexpr (IDIM >= 2) L += t.at<V>(GYY, I, J);
    if constexpr (IDIM == 3) L += t.at<V>(GZZ, I, J);
    const V DK = cK * f.k[j] * L, DE = cE * f.eps[j] * L;
    const V EQ = withk ? c1 * Q : V{}, EK = withk ? c2 * K : V{};
    Sk += (K + Q + DK) * t.fK;
    Se += (EK + EQ + DE) * t.fE;
  }
  gas::store(out.PK.data() + i, Pk);
  gas::store(out.PE.data() + i, Pe);
  const V sk = Sk - gas::vabs(Pk), se = Se - gas::vabs(Pe);
  for (int l = 0; l < gas::lanes_of<V>; ++l) {
    out.SRCKE[static_cast<std::size_t>(2 * (i + l))] = gas::lane(sk, l);
    out.SRCKE[static_cast<std::size_t>(2 * (i + l) + 1)] = gas::lane(se, l);
  }
}

template <int IDIM, int NV>
void ke_src_pl(const ElemFlow& f, std::span<const int32_t> list, std::span<const double> coords,
               int32_t s, const ElemMatrices& el, KeTerms& out) {
  const int npe = el.NPE;
  keps::require_slots("k-epsilon sources", el, {3, 9, 18});
  if constexpr (IDIM >= 2) keps::require_slots("k-epsilon sources", el, {4, 6, 10});
  if constexpr (IDIM == 3) keps::require_slots("k-epsilon sources", el, {5, 7, 8, 11});
  ELEM_NDERIV(list, coords, s, npe);

  PlanarTerms t;
  static constexpr int slot[PLANAR_MATS] = {9, 10, 11, 18, 3, 4, 5};
  for (int k = 0; k < PLANAR_MATS; ++k) t.m[k] = el.SHPMAT[slot[k]];
  if (npe == 4) {
    t.in_four = true;
    // the matrices planar_node_terms reads
    constexpr auto reads = [](int k) {
      return k == CX || k == MM || k == GXX || (IDIM >= 2 && (k == CY || k == GYY)) || IDIM == 3;
    };
    for (int k = 0; k < PLANAR_MATS; ++k)
      if (reads(k)) t.four[k] = gas::lanes4x4(t.m[k]);
  }
  const double emut = diffusion_eddy_viscosity(f);
  t.ek = emut / C.TURKSK, t.ee = emut / C.TURKSE;
  int I = 1;
  if (t.in_four && f.npe == 4) {
    planar_node_terms<IDIM, NV, gas::Lane>(f, t, 4, 4, 1, out);
    I = 5;
  }
  for (; I + gas::LANES - 1 <= npe; I += gas::LANES)
    planar_node_terms<IDIM, NV, gas::Lane>(f, t, npe, f.npe, I, out);
  for (; I <= npe; ++I) planar_node_terms<IDIM, NV, double>(f, t, npe, f.npe, I, out);
  out.TKEFAC = out.FAC[static_cast<std::size_t>(npe - 1)];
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
    const double mI = node_gradient<IDIM>(
        [&](int b, int J) { return b == 3 ? mm(I, J) : cb[b](I, J); }, f, f.npe, gr);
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
