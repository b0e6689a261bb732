// The planar stress and conduction terms of the element in hand, shared by the
// laminar kernel (viscous_terms.hpp) and the k-epsilon one
// (turbulent_viscous_flux.hpp): they differ in each node's viscosity and
// conductivity, handed in, and in the order in which the two cross terms of
// the yy and zz normal stresses are subtracted, which `Terms` gives (each
// family's answers keep their last bit), with the name its messages carry.
#pragma once
#include <cstdint>

#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/viscous_terms.hpp"

namespace tharsil::gas {

// Velocity and temperature of the element's nodes, entry j - 1 for local
// node j; the components a state lacks are 0.
struct NodeValues {
  const double *u, *v, *w, *T;
};

// The fractional-step option keeps only the derivative pairs across one
// direction: entry (i, j) of the slots of that direction is cleared in place.
inline void clear_direction(const ElemMatrices& el, int32_t ifrac, int i, int j) {
  static constexpr int slots[3][4] = {{3, 6, 7, 9}, {4, 6, 8, 10}, {5, 7, 8, 11}};
  for (int s : slots[ifrac - 1])
    if (el.SHPMAT[s]) el.SHPMAT[s](i, j) = 0.0;
}

// d less the cross term x of the x-velocity and the other one, o.
template <class Terms>
inline double normal_stress(double d, double x, double o) {
  if constexpr (Terms::x_first)
    return d - x - o;
  else
    return d - o - x;
}

// One row of the stress at node i summed over the nodes j: its momentum
// terms and their work in the mean velocity with the conduction.
struct StressRow {
  double t2 = 0, t3 = 0, t4 = 0, work = 0;
  void add(double conduction, double a2, double a3, double a4, double ui, double vi, double wi) {
    t2 += a2;
    t3 += a3;
    t4 += a4;
    work += conduction + ui * a2 + vi * a3 + wi * a4;
  }
  // Into entries 2..IDIM of a node's IDEF values (momentum and energy).
  template <int NV>
  void put(double* r) const {
    r[1] = t2;
    if constexpr (NV >= 2) r[2] = t3;
    if constexpr (NV == 3) r[3] = t4;
    r[NV + 1] = work;
  }
};

// FV, GV, HV of node i at (i - 1) * stride, IDEF entries (the rest of a row
// left alone); ifrac 1..3 clears the pairs across that direction first.
template <int IDIM, int NV, class Terms>
void planar_stress(NodeValues f, const ViscCoefs& vc, double* FV, double* GV, double* HV,
                   int stride, const ElemMatrices& el, int32_t ifrac) {
  constexpr int idef = NV + 2;
  const int npe = el.NPE;
  keps::require_slots(Terms::name, el, {3});
  if constexpr (IDIM >= 2) keps::require_slots(Terms::name, el, {4, 6});
  if constexpr (IDIM >= 2 && NV == 3) keps::require_slots(Terms::name, el, {7, 8});
  if constexpr (IDIM == 3) keps::require_slots(Terms::name, el, {5, 7, 8});

  const MatView m3 = el.SHPMAT[3], m4 = el.SHPMAT[4], m5 = el.SHPMAT[5], m6 = el.SHPMAT[6],
                m7 = el.SHPMAT[7], m8 = el.SHPMAT[8];
  const bool frac = ifrac >= 1 && ifrac <= 3;
  // the work of the stress in the element's mean velocity
  const double ui = element_mean(f.u, npe), vi = element_mean(f.v, npe),
               wi = element_mean(f.w, npe);

  for (int i = 1; i <= npe; ++i) {
    double* fvi = FV + (i - 1) * stride;
    double* gvi = GV + (i - 1) * stride;
    double* hvi = HV + (i - 1) * stride;
    for (int q = 0; q < idef; ++q) fvi[q] = gvi[q] = hvi[q] = 0.0;
    const double mue = vc.mue[i - 1], a = keps::TWO_THIRDS * mue;
    const double kap = vc.kap[i - 1];  // conduction: theta_j = kap T_j
    StressRow x, y, z;

    for (int j = 1; j <= npe; ++j) {
      if (frac) clear_direction(el, ifrac, i, j);
      const double uj = f.u[j - 1], vj = f.v[j - 1], wj = f.w[j - 1];
      const double h = kap * f.T[j - 1];
      const double xx = m3(i, j);
      double p2 = 2.0 * xx * uj, p3 = 0, p4 = 0;
      if constexpr (NV >= 2) p3 = xx * vj;
      if constexpr (NV == 3) p4 = xx * wj;
      if constexpr (IDIM >= 2) {
        const double yy = m4(i, j), xy = m6(i, j), yx = m6(j, i);
        double q2 = yy * uj, q3 = -yx * uj, q4 = 0;
        if constexpr (NV >= 2) {
          p2 -= xy * vj;
          q2 += yx * vj;
        }
        if constexpr (NV == 2) q3 = 2.0 * yy * vj - yx * uj;
        p3 += xy * uj;
        if constexpr (NV == 3) {
          const double xz = m7(i, j), yz = m8(i, j);
          p2 -= xz * wj;
          p4 += xz * uj;
          q3 = normal_stress<Terms>(2.0 * yy * vj, yx * uj, yz * wj);
          q4 = yy * wj + yz * vj;
        }
        y.add(yy * h, mue * q2, a * q3, mue * q4, ui, vi, wi);
      }
      x.add(xx * h, a * p2, mue * p3, mue * p4, ui, vi, wi);
      if constexpr (IDIM == 3) {
        const double zz = m5(i, j), zx = m7(j, i), zy = m8(j, i);
        z.add(zz * h, mue * (zz * uj + zx * wj), mue * (zz * vj + zy * wj),
              a * normal_stress<Terms>(2.0 * zz * wj, zx * uj, zy * vj), ui, vi, wi);
      }
    }
    x.put<NV>(fvi);
    if constexpr (IDIM >= 2) y.put<NV>(gvi);
    if constexpr (IDIM == 3) z.put<NV>(hvi);
  }
}

}  // namespace tharsil::gas
