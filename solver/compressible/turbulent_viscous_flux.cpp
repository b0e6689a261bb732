#include "solver/compressible/turbulent_viscous_flux.hpp"

#include <cmath>

#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/viscous_stress.hpp"

namespace tharsil {

using keps::ElemFlow;
using keps::TWO_THIRDS;

namespace {

// Effective viscosity and conductivity factor of node i (non-dimensional):
// mue = (mu + mu_t) r, kap such that the conduction flux is kap T_j.
struct NodeCoef {
  double mue = 0, kap = 0;
};

// The run's constants of the node coefficients: r = 1 / (Redn Refu Refl),
// the conduction's scale Reft CP / Refu^2 and the two products of its
// laminar factor Reft CP CONDUT (mu r) / (Refu^2 CP mu).
struct CoefConstants {
  double r = 1.0 / (C.Redn * C.Refu * C.Refl);
  double scale = C.Reft * C.CP / (C.Refu * C.Refu);
  double above = C.Reft * C.CP * C.CONDUT, below = C.Refu * C.Refu * C.CP;
  double prndtt = C.PRNDTT;
};

// The element's eddy viscosity mut (dimensional) as every node's
// coefficients take it: mut r, and its conduction factor.
struct EddyCoef {
  double mut, mr, kt;
  EddyCoef(const CoefConstants& k, double m)
      : mut(m), mr(m * k.r), kt(k.scale * m * k.r / k.prndtt) {}
};

// Node i's coefficients with the element's eddy viscosity e.
inline NodeCoef node_coef(const CoefConstants& k, const ElemFlow& f, int i, const EddyCoef& e) {
  const double r = k.r;
  const double mu = f.mu[i];
  NodeCoef c;
  c.mue = mu * r + e.mr;
  c.kap = k.above * (mu * r) / (k.below * mu);
  if (e.mut != 0.0) c.kap += e.kt;
  return c;
}

// The wall-layer viscosity of local node i (0 for none).
inline double wall_of(std::span<const double> wall_mu, std::span<const int32_t> list, int32_t s,
                      int i) {
  if (wall_mu.empty()) return 0.0;
  const int32_t n = gas::node_of(list, s, i);
  return n >= 1 && static_cast<std::size_t>(n) <= wall_mu.size()
             ? wall_mu[static_cast<std::size_t>(n - 1)]
             : 0.0;
}

// The eddy viscosity of the element: the mean of its nodes' C_mu rho k^2 /
// epsilon (0 where ITURB is 0 or epsilon is 1e-15 or less), one value for
// the whole element so that the turbulent stress between two nodes is the
// same seen from either (each node's own value would destroy momentum where
// mu_t changes fast, as next to a wall).  An element with wall partners
// takes the mean of the partners' wall-layer values less their laminar
// viscosity instead.
inline double element_eddy_viscosity(const ElemFlow& f, std::span<const double> wall_mu,
                                     std::span<const int32_t> list, int32_t s) {
  double all = 0, wall = 0;
  int walls = 0;
  for (int i = 1; i <= f.npe; ++i) {
    if (C.ITURB == 1 && f.eps[i - 1] > keps::TINY_15) all += f.mut[i - 1];
    const double w = wall_of(wall_mu, list, s, i);
    if (w > 0.0) {
      const double mu = f.mu[i - 1];
      wall += w > mu ? w - mu : 0.0;
      ++walls;
    }
  }
  return walls > 0 ? wall / walls : all / f.npe;
}

// The k-epsilon kernel's messages and the order of its normal stresses.
struct TurbulentTerms {
  static constexpr const char* name = "Turbulent viscous terms";
  static constexpr bool x_first = true;
};

template <int IDIM, int NV>
double tvisc_pl(const ElemFlow& f, double* FV, double* GV, double* HV,
                std::span<const int32_t> list, int32_t s, const ElemMatrices& el,
                std::span<const double> wall_mu) {
  const int npe = el.NPE;
  gas::ViscCoefs vc;
  const CoefConstants k;
  const EddyCoef mut(k, element_eddy_viscosity(f, wall_mu, list, s));
  for (int i = 0; i < npe; ++i) {
    const NodeCoef c = node_coef(k, f, i, mut);
    vc.mue[i] = c.mue;
    vc.kap[i] = c.kap;
  }
  gas::planar_stress<IDIM, NV, TurbulentTerms>({f.vel[0], f.vel[1], f.vel[2], f.T}, vc, FV, GV, HV,
                                               NV + 2, el, 0);
  return vc.mue[npe - 1];
}

template <int IDIM, int NV>
double tvisc_ax(const ElemFlow& f, double* FV, double* GV, double* HV,
                std::span<const int32_t> list, int32_t s, const ElemMatrices& el,
                std::span<const double> wall_mu) {
  constexpr int idef = NV + 2;
  const int npe = el.NPE;
  keps::require_slots("Axisymmetric turbulent viscous terms", el, {3, 9, 18});
  if constexpr (IDIM >= 2)
    keps::require_slots("Axisymmetric turbulent viscous terms", el, {4, 6, 10});
  const double* fu = f.vel[0];
  const double* fv = f.vel[1];

  const MatView m3 = el.SHPMAT[3], m4 = el.SHPMAT[4], m6 = el.SHPMAT[6], m9 = el.SHPMAT[9],
                m10 = el.SHPMAT[10], m18 = el.SHPMAT[18];
  const double rb = el.YAVG, g = C.ITYPGE, gr = g / rb;
  const CoefConstants consts;
  const EddyCoef mut(consts, element_eddy_viscosity(f, wall_mu, list, s));
  double mue = 0;
  for (int i = 1; i <= npe; ++i) {
    double* fvi = FV + (i - 1) * idef;
    double* gvi = GV + (i - 1) * idef;
    double* hvi = HV + (i - 1) * idef;
    for (int q = 0; q < idef; ++q) fvi[q] = gvi[q] = hvi[q] = 0.0;
    const NodeCoef c = node_coef(consts, f, i - 1, mut);
    mue = c.mue;
    const double a = TWO_THIRDS * mue;
    const double ui = fu[i - 1], vi = NV >= 2 ? fv[i - 1] : 0.0;
    double f2 = 0, f3 = 0, fe = 0, g2 = 0, g3 = 0, ge = 0, s2 = 0, s3 = 0, se = 0;

    for (int j = 1; j <= npe; ++j) {
      const double uj = fu[j - 1], vj = NV >= 2 ? fv[j - 1] : 0.0;
      const double h = c.kap * f.T[j - 1];
      const double xx = m3(i, j), cx = m9(i, j), mm = m18(i, j);
      if constexpr (IDIM >= 2) {  // x the axis, y the radius
        const double yy = m4(i, j), xy = m6(i, j), yx = m6(j, i), cy = m10(i, j);
        const double p2 = a * (2.0 * xx * uj - xy * vj - m9(j, i) * vj / rb);
        const double p3 = mue * (xy * uj + xx * vj);
        const double q2 = mue * (yy * uj + yx * vj);
        const double q3 = a * (2.0 * yy * vj - yx * uj - m10(j, i) * vj / rb);
        f2 += p2;
        f3 += p3;
        fe += xx * h + ui * p2 + vi * p3;
        g2 += q2;
        g3 += q3;
        ge += yy * h + ui * q2 + vi * q3;
        s2 += mue * (cx * vj + cy * uj);
        s3 += 2.0 * mue * (cy - mm / rb) * vj;
        se += cy * h + ui * mue * (cx * vj + cy * uj) +
              vi * mue * (2.0 * cy * vj - TWO_THIRDS * (mm * vj / rb + cy * vj + cx * uj));
      } else {  // x the radius, u the radial velocity
        const double p2 = a * (2.0 * xx * uj - g * cx * uj / rb);
        f2 += p2;
        fe += xx * h + ui * p2;
        s2 += 2.0 * mue * (cx - mm / rb) * uj;
        se += cx * h + ui * mue * uj * (2.0 * cx - TWO_THIRDS * (g * mm / rb + cx));
      }
    }
    fvi[1] = f2;
    fvi[idef - 1] = fe;
    hvi[1] = -gr * s2;
    hvi[idef - 1] = -gr * se;
    if constexpr (IDIM >= 2) {
      fvi[2] = f3;
      gvi[1] = g2;
      gvi[2] = g3;
      gvi[idef - 1] = ge;
      hvi[2] = -gr * s3;
    }
  }
  return mue;
}

template <class Kernel>
double run(Kernel kernel, const ElemFlow& f, std::span<double, MAXVISC> FV,
           std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
           std::span<const int32_t> list, int32_t s, const ElemMatrices& el,
           std::span<const double> wall_mu) {
  if (el.NPE < 1) return 0.0;
  if (el.NPE > MAXNPE) gas::too_many_nodes(el.NPE);
  return kernel(f, FV.data(), GV.data(), HV.data(), list, s, el, wall_mu);
}

}  // namespace

double TVISC_PL(const ElemFlow& f, std::span<double, MAXVISC> FV, std::span<double, MAXVISC> GV,
                std::span<double, MAXVISC> HV, std::span<const int32_t> NODE_LIST, int32_t s,
                const ElemMatrices& el, std::span<const double> WALL_MU) {
  if (el.NPE < 1) return 0.0;
  return keps::with_turbulent_rows([&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    switch (C.IDIM) {
      case 1:
        return run(tvisc_pl<1, NV>, f, FV, GV, HV, NODE_LIST, s, el, WALL_MU);
      case 2:
        return run(tvisc_pl<2, NV>, f, FV, GV, HV, NODE_LIST, s, el, WALL_MU);
      default:
        return run(tvisc_pl<3, NV>, f, FV, GV, HV, NODE_LIST, s, el, WALL_MU);
    }
  });
}

double TVISC_AX(const ElemFlow& f, std::span<double, MAXVISC> FV, std::span<double, MAXVISC> GV,
                std::span<double, MAXVISC> HV, std::span<const int32_t> NODE_LIST, int32_t s,
                const ElemMatrices& el, std::span<const double> WALL_MU) {
  if (el.NPE < 1) return 0.0;
  return keps::with_turbulent_rows([&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    if (C.IDIM >= 2) return run(tvisc_ax<2, NV>, f, FV, GV, HV, NODE_LIST, s, el, WALL_MU);
    return run(tvisc_ax<1, NV>, f, FV, GV, HV, NODE_LIST, s, el, WALL_MU);
  });
}

namespace {

// kernel (TVISC_PL or TVISC_AX) on the element's nodes decoded from U.
template <class Kernel>
double on_decoded(Kernel kernel, std::span<const double> U, std::span<double, MAXVISC> FV,
                  std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
                  std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el,
                  std::span<const double> WALL_MU) {
  if (el.NPE < 1) return 0.0;
  return keps::with_decoded(U, NODE_LIST, s, el.NPE, [&](const ElemFlow& f) {
    return kernel(f, FV, GV, HV, NODE_LIST, s, el, WALL_MU);
  });
}

}  // namespace

double TVISC_PL(std::span<const double> U, std::span<double, MAXVISC> FV,
                std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
                std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el,
                std::span<const double> WALL_MU) {
  const auto planar = [](const ElemFlow& f, auto&&... rest) { return TVISC_PL(f, rest...); };
  return on_decoded(planar, U, FV, GV, HV, NODE_LIST, s, el, WALL_MU);
}

double TVISC_AX(std::span<const double> U, std::span<double, MAXVISC> FV,
                std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
                std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el,
                std::span<const double> WALL_MU) {
  const auto axial = [](const ElemFlow& f, auto&&... rest) { return TVISC_AX(f, rest...); };
  return on_decoded(axial, U, FV, GV, HV, NODE_LIST, s, el, WALL_MU);
}

}  // namespace tharsil
