#include "solver/compressible/viscous_terms.hpp"

#include "solver/common/sutherland.hpp"
#include "solver/compressible/viscous_stress.hpp"

namespace tharsil {

using namespace gas;
namespace {

using keps::TWO_THIRDS;

template <int NV>
void decode(std::span<const double> U, std::span<const int32_t> list, int32_t s, int npe,
            NodeFlow& f) {
  const double gam = C.GAM;
  const int32_t kmidef = C.KMIDEF;
  for (int j = 1; j <= npe; ++j) {
    const NodeVelocity n =
        velocity_and_temperature<NV>(node_row(U, node_of(list, s, j), kmidef, NV + 2, j), gam);
    f.u[j - 1] = n.u[0];
    f.v[j - 1] = n.u[1];
    f.w[j - 1] = n.u[2];
    f.T[j - 1] = n.T;
  }
}

// The values of the element's nodes after its node count is checked; false
// for an element without nodes.
bool element_flow(std::span<const double> U, std::span<const int32_t> list, int32_t s,
                  const ElemMatrices& el, NodeFlow& f) {
  if (el.NPE < 1) return false;
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  with_velocities(C.IDEF, [&](auto nv) { decode<decltype(nv)::value>(U, list, s, el.NPE, f); });
  return true;
}

// The laminar kernel's messages and the order of its normal stresses.
struct LaminarTerms {
  static constexpr const char* name = "Viscous terms";
  static constexpr bool x_first = false;
};

template <int IDIM, int NV>
void visc_ax(const NodeFlow& f, const ViscCoefs& vc, double* FV, double* GV, double* HV, int stride,
             const ElemMatrices& el) {
  constexpr int idef = NV + 2;
  const int npe = el.NPE;
  keps::require_slots(LaminarTerms::name, el, {3, 9, 18});
  if constexpr (IDIM >= 2) keps::require_slots(LaminarTerms::name, el, {4, 6, 10});

  const MatView m3 = el.SHPMAT[3], m4 = el.SHPMAT[4], m6 = el.SHPMAT[6], m9 = el.SHPMAT[9],
                m10 = el.SHPMAT[10], m18 = el.SHPMAT[18];
  const int32_t ifrac = C.IFRAC;
  const bool frac = ifrac >= 1 && ifrac <= 3;
  const double r = el.YAVG, k = C.ITYPGE, kr = k / r;

  for (int i = 1; i <= npe; ++i) {
    double* fv = FV + (i - 1) * stride;
    double* gv = GV + (i - 1) * stride;
    double* hv = HV + (i - 1) * stride;
    for (int q = 0; q < idef; ++q) fv[q] = gv[q] = hv[q] = 0.0;
    const double mue = vc.mue[i - 1], cm = TWO_THIRDS * mue, kap = vc.kap[i - 1];
    const double ui = f.u[i - 1], vi = f.v[i - 1];
    double txx = 0, txy = 0, tyx = 0, tyy = 0, qx = 0, qy = 0, s2 = 0, s3 = 0, se = 0;

    for (int j = 1; j <= npe; ++j) {
      if (frac) clear_direction(el, ifrac, i, j);
      const double uj = f.u[j - 1], vj = NV >= 2 ? f.v[j - 1] : 0.0;
      const double th = kap * f.T[j - 1];
      const double a3 = m3(i, j), a9 = m9(i, j), a18 = m18(i, j);
      if constexpr (IDIM >= 2) {  // radial direction y, radial velocity v
        const double a4 = m4(i, j), a6 = m6(i, j), a6t = m6(j, i), a9t = m9(j, i);
        const double a10 = m10(i, j), a10t = m10(j, i);
        const double axx = cm * (2.0 * a3 * uj - a6 * vj - a9t * vj / r);
        const double axy = mue * (a6 * uj + a3 * vj);
        const double ayx = mue * (a4 * uj + a6t * vj);
        const double ayy = cm * (2.0 * a4 * vj - a6t * uj - a10t * vj / r);
        txx += axx;
        txy += axy;
        tyx += ayx;
        tyy += ayy;
        qx += a3 * th + ui * axx + vi * axy;
        qy += a4 * th + ui * ayx + vi * ayy;
        s2 += a9 * vj + a10 * uj;
        s3 += (a10 - a18 / r) * vj;
        se += th * a10 +
              mue * vi * (2.0 * a10 * vj - TWO_THIRDS * ((a18 / r + a10) * vj + a9 * uj)) +
              ui * mue * (a9 * vj + a10 * uj);
      } else {  // radial direction x, radial velocity u
        const double axx = cm * (2.0 * a3 * uj - k * a9 * uj / r);
        txx += axx;
        txy += mue * (a3 * vj);
        qx += a3 * th + ui * axx;
        s2 += (a9 - a18 / r) * uj;
        s3 += (-a18 / r) * vj;
        se += th * a9 + mue * ui * uj * (2.0 * a9 - TWO_THIRDS * (k * a18 / r + a9));
      }
    }
    fv[1] += txx;
    fv[2] += txy;
    fv[idef - 1] += qx;
    gv[1] += tyx;
    gv[2] += tyy;
    gv[idef - 1] += qy;
    if constexpr (IDIM >= 2) {
      hv[1] -= kr * mue * s2;
    } else {
      hv[1] -= kr * 2.0 * mue * s2;
    }
    hv[2] -= kr * 2.0 * mue * s3;
    hv[idef - 1] -= kr * se;
  }
}

// Runs kernel<IDIM, NV> for the run's dimension (dims: the largest taken)
// and velocity count.
template <int MAXDIM, class K>
void dispatch(K&& kernel) {
  with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    if (C.IDIM == 1)
      kernel.template operator()<1, NV>();
    else if (C.IDIM == 2 || MAXDIM == 2)
      kernel.template operator()<2, NV>();
    else
      kernel.template operator()<MAXDIM, NV>();
  });
}

}  // namespace

void gas::planar_viscous(const NodeFlow& f, const ViscCoefs& vc, double* FV, double* GV, double* HV,
                         int stride, const ElemMatrices& el) {
  if (el.NPE < 1) return;
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  dispatch<3>([&]<int D, int NV>() {
    planar_stress<D, NV, LaminarTerms>({f.u, f.v, f.w, f.T}, vc, FV, GV, HV, stride, el, C.IFRAC);
  });
}

void gas::axial_viscous(const NodeFlow& f, const ViscCoefs& vc, double* FV, double* GV, double* HV,
                        int stride, const ElemMatrices& el) {
  if (el.NPE < 1) return;
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  dispatch<2>([&]<int D, int NV>() { visc_ax<D, NV>(f, vc, FV, GV, HV, stride, el); });
}

void VISC_PL(std::span<const double> U, std::span<double, MAXVISC> FV,
             std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
             std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el,
             std::span<double, 2> ELAVG) {
  NodeFlow f;
  if (!element_flow(U, NODE_LIST, s, el, f)) return;
  ViscCoefs vc;
  const double rl = C.Redn * C.Refu * C.Refl;
  const double cond = C.Reft * C.CP * C.CONDUT, cden = C.Refu * C.Refu * C.CP;
  double mu = 0;
  for (int i = 0; i < el.NPE; ++i) {
    mu = sutherland(f.T[i]);
    vc.mue[i] = mu / rl;
    vc.kap[i] = cond * vc.mue[i] / (cden * mu);
  }
  planar_viscous(f, vc, FV.data(), GV.data(), HV.data(), C.IDEF, el);
  ELAVG[1] = ELAVG[0] / mu;
  C.Renold = rl / C.VISC;
}

void VISC_AX(std::span<const double> U, std::span<double, MAXVISC> FV,
             std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
             std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el) {
  NodeFlow f;
  if (!element_flow(U, NODE_LIST, s, el, f)) return;
  ViscCoefs vc;
  const double S = C.TC2 / C.Reft;
  const double re = C.Redn * C.Refu * C.Refl / C.VISC;
  const double kap = C.Reft * C.CP * C.CONDUT / (C.Refu * C.Refu * C.VISC * C.CP * re);
  for (int i = 0; i < el.NPE; ++i) {
    const double Ti = f.T[i];
    vc.mue[i] = sutherland(Ti, S, 1.0) / re;
    vc.kap[i] = kap;
  }
  axial_viscous(f, vc, FV.data(), GV.data(), HV.data(), C.IDEF, el);
  C.Renold = re;
}

}  // namespace tharsil
