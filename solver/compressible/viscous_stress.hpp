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
template <class Terms, class V>
inline V normal_stress(V d, V x, V o) {
  if constexpr (Terms::x_first)
    return d - x - o;
  else
    return d - o - x;
}

// One row of the stress at node i summed over the nodes j: its momentum
// terms and their work in the mean velocity with the conduction.  V = Lane:
// the rows of four nodes, one per lane.
template <class V = double>
struct StressRow {
  V t2{}, t3{}, t4{}, work{};
  void add(V conduction, V a2, V a3, V a4, double ui, double vi, double wi) {
    t2 += a2;
    t3 += a3;
    t4 += a4;
    work += conduction + ui * a2 + vi * a3 + wi * a4;
  }
  // Into entries 2..IDIM of a node's IDEF values (momentum and energy); lane
  // l of a Lane row into r + l * stride.
  template <int NV>
  void put(double* r, int stride = 0) const {
    for (int l = 0; l < lanes_of<V>; ++l, r += stride) {
      r[1] = lane(t2, l);
      if constexpr (NV >= 2) r[2] = lane(t3, l);
      if constexpr (NV == 3) r[3] = lane(t4, l);
      r[NV + 1] = lane(work, l);
    }
  }
};

// The stress rows x, y, z of node i (V = double) or nodes 1..4 (V = Lane)
// summed over j in order: at(s, j) is entry (i, j) of slot s, tr(s, j) entry
// (j, i), mue and kap the node's coefficients; before(j) runs ahead of node
// j's reads.
template <int IDIM, int NV, class Terms, class V, class At, class Tr, class Before>
inline void stress_sums(NodeValues f, int npe, V mue, V kap, double ui, double vi, double wi,
                        At&& at, Tr&& tr, Before&& before, StressRow<V>& x, StressRow<V>& y,
                        StressRow<V>& z) {
  const V a = keps::TWO_THIRDS * mue;
  for (int j = 1; j <= npe; ++j) {
    before(j);
    const double uj = f.u[j - 1], vj = f.v[j - 1], wj = f.w[j - 1];
    const V h = kap * f.T[j - 1];
    const V xx = at(3, j);
    V p2 = 2.0 * xx * uj, p3{}, p4{};
    if constexpr (NV >= 2) p3 = xx * vj;
    if constexpr (NV == 3) p4 = xx * wj;
    if constexpr (IDIM >= 2) {
      const V yy = at(4, j), xy = at(6, j), yx = tr(6, j);
      V q2 = yy * uj, q3 = -yx * uj, q4{};
      if constexpr (NV >= 2) {
        p2 -= xy * vj;
        q2 += yx * vj;
      }
      if constexpr (NV == 2) q3 = 2.0 * yy * vj - yx * uj;
      p3 += xy * uj;
      if constexpr (NV == 3) {
        const V xz = at(7, j), yz = at(8, j);
        p2 -= xz * wj;
        p4 += xz * uj;
        q3 = normal_stress<Terms>(2.0 * yy * vj, yx * uj, yz * wj);
        q4 = yy * wj + yz * vj;
      }
      y.add(yy * h, mue * q2, a * q3, mue * q4, ui, vi, wi);
    }
    x.add(xx * h, a * p2, mue * p3, mue * p4, ui, vi, wi);
    if constexpr (IDIM == 3) {
      const V zz = at(5, j), zx = tr(7, j), zy = tr(8, j);
      z.add(zz * h, mue * (zz * uj + zx * wj), mue * (zz * vj + zy * wj),
            a * normal_stress<Terms>(2.0 * zz * wj, zx * uj, zy * vj), ui, vi, wi);
    }
  }
}

// FV, GV, HV of node i at (i - 1) * stride, IDEF entries (the rest of a row
// left alone); ifrac 1..3 clears the pairs across that direction first.  A
// four-node element without that option takes its four nodes in lanes (unless
// `lanes` is false), each lane the one node's operations in their order.
template <int IDIM, int NV, class Terms>
void planar_stress(NodeValues f, const ViscCoefs& vc, double* FV, double* GV, double* HV,
                   int stride, const ElemMatrices& el, int32_t ifrac, bool lanes = true) {
  constexpr int idef = NV + 2;
  const int npe = el.NPE;
  keps::require_slots(Terms::name, el, {3});
  if constexpr (IDIM >= 2) keps::require_slots(Terms::name, el, {4, 6});
  if constexpr (IDIM >= 2 && NV == 3) keps::require_slots(Terms::name, el, {7, 8});
  if constexpr (IDIM == 3) keps::require_slots(Terms::name, el, {5, 7, 8});

  const bool frac = ifrac >= 1 && ifrac <= 3;
  // the work of the stress in the element's mean velocity
  const double ui = element_mean(f.u, npe), vi = element_mean(f.v, npe),
               wi = element_mean(f.w, npe);
  for (int i = 1; i <= npe; ++i) {
    for (int q = 0; q < idef; ++q)
      FV[(i - 1) * stride + q] = GV[(i - 1) * stride + q] = HV[(i - 1) * stride + q] = 0.0;
  }

  if (lanes && npe == 4 && !frac) {
    // the slots 3 to 8 that stress_sums reads
    constexpr auto reads = [](int s) {
      return s == 3 || (IDIM >= 2 && (s == 4 || s == 6)) || (IDIM == 3 && s == 5) ||
             ((s == 7 || s == 8) && (IDIM == 3 || (IDIM == 2 && NV == 3)));
    };
    Lanes4x4 m[9];
    for (int s = 3; s <= 8; ++s)
      if (reads(s)) m[s] = lanes4x4(el.SHPMAT[s]);
    StressRow<Lane> x, y, z;
    stress_sums<IDIM, NV, Terms, Lane>(
        f, npe, load<Lane>(vc.mue), load<Lane>(vc.kap), ui, vi, wi,
        [&](int s, int j) { return m[s].col[j - 1]; },
        [&](int s, int j) { return m[s].row[j - 1]; }, [](int) {}, x, y, z);
    x.put<NV>(FV, stride);
    if constexpr (IDIM >= 2) y.put<NV>(GV, stride);
    if constexpr (IDIM == 3) z.put<NV>(HV, stride);
    return;
  }

  const MatView* sl = el.SHPMAT.data();
  for (int i = 1; i <= npe; ++i) {
    StressRow<> x, y, z;
    auto at = [&](int s, int j) { return sl[s](i, j); };
    auto tr = [&](int s, int j) { return sl[s](j, i); };
    // the fractional-step option clears entry (i, j) as j comes
    auto before = [&](int j) {
      if (frac) clear_direction(el, ifrac, i, j);
    };
    stress_sums<IDIM, NV, Terms, double>(f, npe, vc.mue[i - 1], vc.kap[i - 1], ui, vi, wi, at, tr,
                                         before, x, y, z);
    x.put<NV>(FV + (i - 1) * stride);
    if constexpr (IDIM >= 2) y.put<NV>(GV + (i - 1) * stride);
    if constexpr (IDIM == 3) z.put<NV>(HV + (i - 1) * stride);
  }
}

}  // namespace tharsil::gas
