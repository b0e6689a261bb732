#include "solver/compressible/viscous_terms.hpp"

#include <string>

#include "runtime/message.hpp"
#include "solver/common/sutherland.hpp"

namespace tharsil {

using namespace gas;
namespace {

constexpr double TWO_THIRDS = 0.6666666865348816;  // 2/3 held in single precision

template <int NV>
void decode(std::span<const double> U, std::span<const int32_t> list, int32_t s, int npe,
            NodeFlow& f) {
  const double gam = C.GAM;
  const int32_t kmidef = C.KMIDEF;
  for (int j = 1; j <= npe; ++j) {
    const double* q = node_row(U, node_of(list, s, j), kmidef, NV + 2, j);
    const double rho = q[0];
    const double u = q[1] / rho;
    const double v = NV >= 2 ? q[2] / rho : 0.0;
    const double w = NV == 3 ? q[3] / rho : 0.0;
    const double E = q[NV + 1];
    f.u[j - 1] = u;
    f.v[j - 1] = v;
    f.w[j - 1] = w;
    f.T[j - 1] = gam * (gam - 1.0) * (E - 0.5 * rho * (u * u + v * v + w * w)) / rho;
  }
}

[[noreturn]] void missing_slot(int slot) {
  rt::fatal("Viscous terms of element " + std::to_string(EW.IM) + ": element matrix slot " +
            std::to_string(slot) + " was not supplied.");
}

void require(const ElemMatrices& el, std::initializer_list<int> slots) {
  for (int s : slots)
    if (!el.SHPMAT[s]) missing_slot(s);
}

// The fractional-step option keeps only the derivative pairs across one
// direction: entry (i, j) of the slots of that direction is cleared in place.
inline void clear_direction(const ElemMatrices& el, int32_t ifrac, int i, int j) {
  static constexpr int slots[3][4] = {{3, 6, 7, 9}, {4, 6, 8, 10}, {5, 7, 8, 11}};
  for (int s : slots[ifrac - 1])
    if (el.SHPMAT[s]) el.SHPMAT[s](i, j) = 0.0;
}

template <int IDIM, int NV>
void visc_pl(const NodeFlow& f, const ViscCoefs& vc, double* FV, double* GV, double* HV, int stride,
             const ElemMatrices& el) {
  constexpr int idef = NV + 2;
  const int npe = el.NPE;
  require(el, {3});
  if constexpr (IDIM >= 2) require(el, {4, 6});
  if constexpr (IDIM >= 2 && NV == 3) require(el, {7, 8});
  if constexpr (IDIM == 3) require(el, {5, 7, 8});

  const MatView m3 = el.SHPMAT[3], m4 = el.SHPMAT[4], m5 = el.SHPMAT[5], m6 = el.SHPMAT[6],
                m7 = el.SHPMAT[7], m8 = el.SHPMAT[8];
  const int32_t ifrac = C.IFRAC;
  const bool frac = ifrac >= 1 && ifrac <= 3;
  // the work of the stress in the element's mean velocity
  const double ui = element_mean(f.u, npe), vi = element_mean(f.v, npe),
               wi = element_mean(f.w, npe);

  for (int i = 1; i <= npe; ++i) {
    double* fv = FV + (i - 1) * stride;
    double* gv = GV + (i - 1) * stride;
    double* hv = HV + (i - 1) * stride;
    for (int k = 0; k < idef; ++k) fv[k] = gv[k] = hv[k] = 0.0;
    const double mue = vc.mue[i - 1], cm = TWO_THIRDS * mue;
    const double kap = vc.kap[i - 1];  // conduction: theta_j = kap T_j
    double txx = 0, txy = 0, txz = 0, tyx = 0, tyy = 0, tyz = 0, tzx = 0, tzy = 0, tzz = 0;
    double qx = 0, qy = 0, qz = 0;

    for (int j = 1; j <= npe; ++j) {
      if (frac) clear_direction(el, ifrac, i, j);
      const double uj = f.u[j - 1], vj = f.v[j - 1], wj = f.w[j - 1];
      const double th = f.T[j - 1] * kap;
      const double a3 = m3(i, j);
      double ixx = 2.0 * a3 * uj, axy = 0, axz = 0, ayx = 0, ayy = 0, ayz = 0;
      if constexpr (NV >= 2) axy = a3 * vj;
      if constexpr (NV == 3) axz = a3 * wj;
      if constexpr (IDIM >= 2) {
        const double a4 = m4(i, j), a6 = m6(i, j), a6t = m6(j, i);
        double iyy = 0;
        if constexpr (NV >= 2) {
          ixx -= a6 * vj;
          iyy = 2.0 * a4 * vj;
        }
        axy = a6 * uj + axy;
        ayx = a4 * uj + (NV >= 2 ? a6t * vj : 0.0);
        if constexpr (NV == 3) {
          const double a7 = m7(i, j), a8 = m8(i, j);
          ixx -= a7 * wj;
          iyy -= a8 * wj;
          axz = a7 * uj + axz;
          ayz = a4 * wj + a8 * vj;
        }
        iyy -= a6t * uj;
        ayy = cm * iyy;
        ayx *= mue;
        ayz *= mue;
        qy += a4 * th + ui * ayx + vi * ayy + wi * ayz;
      }
      const double axx = cm * ixx;
      axy *= mue;
      axz *= mue;
      txx += axx;
      txy += axy;
      txz += axz;
      tyx += ayx;
      tyy += ayy;
      tyz += ayz;
      qx += a3 * th + ui * axx + vi * axy + wi * axz;
      if constexpr (IDIM == 3) {
        const double a5 = m5(i, j), a7t = m7(j, i), a8t = m8(j, i);
        const double azx = mue * (a5 * uj + a7t * wj);
        const double azy = mue * (a5 * vj + a8t * wj);
        const double azz = cm * (2.0 * a5 * wj - a8t * vj - a7t * uj);
        tzx += azx;
        tzy += azy;
        tzz += azz;
        qz += a5 * th + ui * azx + vi * azy + wi * azz;
      }
    }
    fv[1] += txx;
    gv[1] += tyx;
    if constexpr (NV >= 2) {
      fv[2] += txy;
      gv[2] += tyy;
    }
    if constexpr (NV == 3) {
      fv[3] += txz;
      gv[3] += tyz;
    }
    fv[idef - 1] += qx;
    gv[idef - 1] += qy;
    if constexpr (IDIM == 3) {
      hv[1] += tzx;
      hv[2] += tzy;
      if constexpr (idef >= 4) hv[3] += tzz;
      hv[idef - 1] += qz;
    }
  }
}

template <int IDIM, int NV>
void visc_ax(const NodeFlow& f, const ViscCoefs& vc, double* FV, double* GV, double* HV, int stride,
             const ElemMatrices& el) {
  constexpr int idef = NV + 2;
  const int npe = el.NPE;
  require(el, {3, 9, 18});
  if constexpr (IDIM >= 2) require(el, {4, 6, 10});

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
  dispatch<3>([&]<int D, int NV>() { visc_pl<D, NV>(f, vc, FV, GV, HV, stride, el); });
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
  if (el.NPE < 1) return;
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  NodeFlow f;
  ViscCoefs vc;
  with_velocities(C.IDEF,
                  [&](auto nv) { decode<decltype(nv)::value>(U, NODE_LIST, s, el.NPE, f); });
  const double S = C.TC2 / C.Reft;
  const double rl = C.Redn * C.Refu * C.Refl;
  const double cond = C.Reft * C.CP * C.CONDUT, cden = C.Refu * C.Refu * C.CP;
  double mu = 0;
  for (int i = 0; i < el.NPE; ++i) {
    const double Ti = f.T[i];
    mu = sutherland(Ti, S, C.VISC);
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
  if (el.NPE < 1) return;
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  NodeFlow f;
  ViscCoefs vc;
  with_velocities(C.IDEF,
                  [&](auto nv) { decode<decltype(nv)::value>(U, NODE_LIST, s, el.NPE, f); });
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
