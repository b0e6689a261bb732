// Stage 2 of the reacting step: every element's production rates, its
// element-to-node, far-field, slip-wall and viscous terms at each of its
// nodes, the wall, far-field and fixed-value rules, the residual assembly,
// and the nodal update that keeps every node with a temperature.  No
// allocation and no formatted output on the normal path.
#include <atomic>
#include <cmath>
#include <vector>

#include "runtime/message.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/compressible/boundary_fluxes.hpp"
#include "solver/compressible/conserved_upwinding.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/wall_sides.hpp"
#include "solver/realgas/rgas_kernels.hpp"
#include "solver/realgas/rgas_threads.hpp"

namespace tharsil {

using gas::node_of;
using gas::node_row;

namespace {

// The library arrays an element loop evaluates with.
struct ElemLibrary {
  const int32_t* ikn;
  double* rkn;
};

// The element's molar production rates, scaled to the solver's mass rates,
// from its predicted record.
void production(const ElemLibrary& lib, const double* rec, double* wdot) {
  MixtureState& m = MIX;
  const int32_t idef = C.IDEF, ns = C.Nspecs;
  const double rho = C.Redn * rec[0], P = C.GAM * rec[idef - 1] * C.Repr;
  for (int k = 0; k < ns; ++k) m.YMASS[static_cast<std::size_t>(k)] = rec[idef + 2 + k];
  double wbar = 0;
  chem::KIN_MEANWT(m.YMASS.data(), lib.ikn, lib.rkn, wbar);
  const double T = wbar * P / (rho * m.RGAS);
  chem::KIN_WDOT_Y(P / m.UFACP, T, m.YMASS.data(), lib.ikn, lib.rkn, wdot);
  const double f = m.UFACW * C.Refl / (C.Refu * C.Redn);
  for (int k = 0; k < ns; ++k) wdot[k] *= f * m.WTMOL[static_cast<std::size_t>(k)];
  for (int k = 0; k < ns; ++k) m.WDOTSP[static_cast<std::size_t>(k)] = wdot[k];
}

// One node's share of an element: K values, the entries it zeroes after
// they are added, and its lumped-mass share.
enum : int32_t { ZERO_MOMENTUM = 1, ZERO_ENERGY = 2, CHECK_WALL = 4 };
struct Contribution {
  double d[RGAS_MAXK];
  int32_t zero = 0;
  double mass = 0;
};

// The values of the contributions kept by the threaded loop, K + 1 per entry
// of the blocks' kept list.
void keep(pgas::ElementBlocks& b, pgas::Kept* k, const Contribution& q) {
  const int32_t km = C.KMIDEF;
  double* v = pgas::more_of(b, k, static_cast<std::size_t>(km + 1));
  for (int j = 0; j < km; ++j) v[j] = q.d[j];
  v[km] = q.mass;
  k->zero = q.zero;
}

void kept_of(pgas::ElementBlocks& b, const pgas::Kept* k, Contribution& q) {
  const int32_t km = C.KMIDEF;
  const double* v = pgas::more_of(b, k, static_cast<std::size_t>(km + 1));
  for (int j = 0; j < km; ++j) q.d[j] = v[j];
  q.mass = v[km];
  q.zero = k->zero;
}

const double* wall_normal(const RgasArrays& a, int32_t n) {
  const int32_t idim = C.IDIM;
  return a.normals.data() + int64_t(C.INODE) * idim + int64_t(n - 1) * idim;
}

// Adds q to node n's residual (and at step 1 its mass); true when a slip
// wall's residual keeps a normal momentum above 1e-9 afterwards.
bool take(const RgasArrays& a, int32_t n, const Contribution& q) {
  const int32_t km = C.KMIDEF, idef = C.IDEF, idim = C.IDIM;
  double* R = a.res.data() + int64_t(n - 1) * km;
  for (int k = 0; k < km; ++k) R[k] += q.d[k];
  if (q.zero & ZERO_MOMENTUM)
    for (int k = 1; k < idef - 1; ++k) R[k] = 0.0;
  if (q.zero & ZERO_ENERGY) R[idef - 1] = 0.0;
  if (C.NDT == 1) a.mass[n - 1] += q.mass;
  if (!(q.zero & CHECK_WALL)) return false;
  const double* nw = wall_normal(a, n);
  double c = 0;
  for (int j = 0; j < idim; ++j) c += R[1 + j] * nw[j];
  return std::abs(c) > sp(1e-9f);
}

// What the wall listing shows of the element besides the node's sums.
struct WallSeen {
  const double *rec = nullptr, *rec1 = nullptr, *node = nullptr, *flux = nullptr;
  double B = 0, Cw = 0, D = 0, wx = 0, wy = 0, wz = 0;
};

void wall_listing(const RgasArrays& a, int32_t n, int32_t e, const Contribution& q,
                  const WallSeen& s) {
  const int32_t km = C.KMIDEF, idim = C.IDIM;
  const double* R = a.res.data() + int64_t(n - 1) * km;
  const double* nw = wall_normal(a, n);
  WallCheck wc;
  wc.W1M = s.rec;
  wc.W0 = s.rec1;
  wc.QEM = s.node;
  wc.EXM = s.flux;
  wc.FD = R;
  for (int j = 0; j < idim; ++j) wc.FNORM += R[1 + j] * nw[j];
  wc.CXX = nw[0];
  wc.CYY = nw[1];
  wc.CZZ = idim == 3 ? nw[2] : 0.0;
  wc.BKK = s.wx;
  wc.CKK = s.wy;
  wc.DKK = s.wz;
  wc.F2 = q.d[1];
  wc.F3 = q.d[2];
  wc.F4 = idim == 3 ? q.d[3] : 0.0;
  wc.B1J = s.B;
  wc.C1J = s.Cw;
  wc.D1J = s.D;
  wc.INO = pgas::input_number(a.node_num, n);
  wc.IM = e;
  WALL_DUMP(wc);
}

// Node i's weights in the element in hand: A = A1J, B = B1J, Cw = C1J in
// two and three dimensions, D = D1J in three or axisymmetric ones, there
// A / y off the axis.
struct Weights {
  double A, B, Cw, D;
};
Weights weights_of(const RgasArrays& a, int32_t n, int i) {
  const int32_t idim = C.IDIM;
  const bool axial = C.IAXIAL == 1;
  Weights w{EW.A1J(i), EW.B1J(i), idim >= 2 ? EW.C1J(i) : 0.0,
            idim == 3 || axial ? EW.D1J(i) : 0.0};
  if (axial) {
    const double y = a.coord[int64_t(n - 1) * idim + idim - 1];
    if (y > sp(1e-15f)) w.D = w.A / y;
  }
  return w;
}

// The species of the element-to-node terms, from their mass: the mass a
// node gives the element carries the node's composition, the mass the
// element gives its nodes the mix of what it took (weighted as the totals
// are), and each node adds the element's production by its A1J.  Each
// species then sums over the element as the mass does, to zero; no species
// goes negative where a node keeps more than it gives; and the species of
// a node add up to its mass.
void donor_species(const RgasArrays& a, double (*row1)[RGAS_MAXK], const bool* took,
                   const gas::ConservedWeights& cw, int32_t start, int npe, const double* wdot) {
  const int32_t idef = C.IDEF, lu = RGS.LUOLD, ns = C.Nspecs;
  const int yat = uold_positions().Y;
  double given = 0, mix[RGAS_MAX_SPECIES] = {};
  for (int i = 1; i <= npe; ++i) {
    const double m = row1[i - 1][0];
    if (!took[i - 1] || !(m < 0.0)) continue;
    const double* Y = node_row(a.uold, node_of(a.node_list, start, i), lu, lu, i) + yat;
    given -= cw.w[i - 1] * m;
    for (int k = 0; k < ns; ++k) mix[k] -= cw.w[i - 1] * m * Y[k];
  }
  for (int k = 0; k < ns; ++k) mix[k] = given > 0.0 ? mix[k] / given : 0.0;
  for (int i = 1; i <= npe; ++i) {
    if (!took[i - 1]) continue;
    const double m = row1[i - 1][0];
    const double* Y = node_row(a.uold, node_of(a.node_list, start, i), lu, lu, i) + yat;
    double* r = row1[i - 1] + idef;
    for (int k = 0; k < ns; ++k) r[k] = m * (m < 0.0 ? Y[k] : mix[k]);
    if (wdot)
      for (int k = 0; k < ns; ++k) r[k] += wdot[k] * EW.A1J(i);
  }
}

}  // namespace

void RGAS_STAGE2(const RgasArrays& a) {
  const int32_t nem = C.NEM, inode = C.INODE, idef = C.IDEF, km = C.KMIDEF, idim = C.IDIM;
  const int32_t le = RGS.Lelmdo, lu = RGS.LUOLD;
  const int32_t jwave = C.Jwave;
  const int jw = jwave < NWAVES ? jwave : NWAVES;
  const bool upwind = C.Iupwin == 1, fast = C.JFAST == 1, local = C.ITLOCA == 1;
  const bool viscous = C.IVSCO == 1, axial = C.IAXIAL == 1, react = C.KREACT == 1;
  const bool nfar1 = C.Nfar == 1;
  const int64_t rows = int64_t(inode) * km;
  const int nsp = C.Kmix == 1 ? C.Nspecs : 0;
  const bool first_step = C.NDT == 1;

  const StoreArrays store{a.coord, a.node_list, a.elem_table, a.yavg, a.store, element_use(C)};
  // In threads, a node that would write a report (short weights, the wall
  // listing) stops the threaded pass; the serial pass redoes the step's
  // sums from cleared ones and reports it in element order.
  const bool threaded = pgas::threaded_elements();
  const rgas::WorkerStart start_of{MIX, a.rknwrk};
  std::atomic<bool> redo = false;
  pgas::ElementBlocks& blocks = pgas::element_blocks();
  if (threaded) pgas::size_more(blocks, static_cast<std::size_t>(km + 1));

  auto elements = [&](int32_t first, int32_t last, pgas::BlockSink& sink, bool in_threads) {
    const ElemLibrary lib{a.iknwrk.data(),
                          in_threads ? rgas::worker_library(start_of) : a.rknwrk.data()};
    StorePass pass(store);
    pass.begin();
    double row1[RGAS_MAXNPE][RGAS_MAXK], row2[RGAS_MAXK], row3[RGAS_MAXK];
    double wdot[RGAS_MAX_SPECIES] = {};
    thread_local std::array<double, RGAS_MAXVISC> FV, GV, HV;
    double fel[RGAS_MAXNPE * 3] = {};
    Contribution q;
    for (int32_t e = first; e <= last; ++e) {
      const pgas::ElementInHand head = pgas::element_record(a.elem_table, pass, e, true);
      const int32_t npe = head.npe, start = head.p;
      if (npe > RGAS_MAXNPE) gas::too_many_nodes(npe);
      const double* rec = a.elmdo.data() + int64_t(e - 1) * le;
      const double* rec1 = a.elmdo1.data() + int64_t(e - 1) * le;
      if (react && nsp > 0) production(lib, rec, wdot);
      bool normals_done = false;
      auto need_normals = [&] {
        if (normals_done) return;
        planar_elem_normals(a.node_list, a.coord,
                            std::span<double>(fel, static_cast<std::size_t>(npe) * idim), start);
        normals_done = true;
      };

      // The element-to-node terms of every node first: the element takes
      // their dissipation's weighted total back from the nodes that took
      // one, by their shares, so that it conserves mass, momentum, energy
      // and every species.
      const ElemIntegrals ints = integrals_of(EW);
      const gas::ConservedWeights cw = gas::conserved_weights(
          {a.node_list, a.coord, start, npe, ints.A1J, ints.B1J, ints.C1J}, axial, idim, C.ITYPGE);
      double Dsum[RGAS_MAXK] = {}, taking = 0.0;
      bool took[RGAS_MAXNPE];
      for (int i = 1; i <= npe; ++i) {
        const int32_t n = node_of(a.node_list, start, i);
        if (local) C.DT = a.dt_node[n - 1];
        C.LNOD = n;
        double* r1 = row1[i - 1];
        for (int k = 0; k < km; ++k) r1[k] = 0.0;
        took[i - 1] = false;
        const int32_t ifr = a.ifr[n - 1];
        if (ifr != 0 && ifr != 1) continue;
        const Weights wt = weights_of(a, n, i);
        if (in_threads && rgas::short_weights(wt.B, wt.Cw, wt.D)) {
          redo = true;
          return;
        }
        // full dissipation at the boundary
        const bool full = ifr == 1 || (a.ibn[n - 1] == 1 && idim == 1);
        double S[NWAVES] = {1, 1, 1, 1, 1};
        if (!upwind && !fast && !full)
          for (int w = 0; w < jw; ++w) S[w] = a.sw_s[int64_t(n - 1) * jwave + w];
        if (fast) C.DTEL = (!upwind && !full) ? a.sw_s[n - 1] : 1.0;
        const double* N = node_row(a.uold, n, lu, lu, i);
        double E[RGAS_MAXK];
        for (int k = 0; k < km; ++k) E[k] = 0.0;
        if (!RGAS_BNDNORM(rec, rec1, r1, N, S, wt.A, wt.B, wt.Cw, wt.D, 2, wdot, E)) continue;
        gas::add_dissipation(cw.w[i - 1], r1, E, km, Dsum);
        taking += cw.w[i - 1] * ints.A1J[i - 1];
        took[i - 1] = true;
      }
      for (int i = 1; i <= npe; ++i) {
        if (!took[i - 1]) continue;
        double d[RGAS_MAXK];
        gas::share_of(taking, ints.A1J[i - 1], Dsum, km, d);
        for (int k = 0; k < km; ++k) row1[i - 1][k] -= d[k];
      }
      if (nsp > 0) donor_species(a, row1, took, cw, start, npe, react ? wdot : nullptr);

      for (int i = 1; i <= npe; ++i) {
        const int32_t n = node_of(a.node_list, start, i);
        if (local) C.DT = a.dt_node[n - 1];
        C.LNOD = n;
        for (int k = 0; k < km; ++k) row2[k] = row3[k] = 0.0;
        const Weights wt = weights_of(a, n, i);
        const double A = wt.A, B = wt.B, Cw = wt.Cw, D = wt.D;
        const int32_t ifr = a.ifr[n - 1], ibn = a.ibn[n - 1];
        const bool far = ifr == 1, wall = ibn == 1;
        const double* N = node_row(a.uold, n, lu, lu, i);
        const double* r1 = row1[i - 1];
        if (viscous && i == 1) {
          const ElemMatrices el = matrices_of(EW);
          if (axial)
            RGAS_VISCAX(a.uold, FV.data(), GV.data(), HV.data(), a.node_list, start, el);
          else
            RGAS_VISC(a.uold, FV.data(), GV.data(), HV.data(), a.node_list, start, el);
        }
        if (wall && !viscous) {
          if (idim >= 2)
            need_normals();
          else
            RGAS_SLIP1D(rec, rec1, N, row2, -B, 0.0, 0.0);
        }
        if (far && nfar1) {
          const double* nf = a.normals.data() + int64_t(n - 1) * idim;
          const double fx = nf[0], fy = idim >= 2 ? nf[1] : 0.0, fz = idim == 3 ? nf[2] : 0.0;
          // a line's far-field node is a side of its own
          if (idim == 1)
            C.ISIDEF = 1;
          else
            ON_FLAGSIDE(a.ifr, a.node_list, start, n);
          const double* F = a.farrec.data() + int64_t(n - 1) * le;
          RGAS_FARFLD(rec, F, rec1, N, row2, -B, idim >= 2 ? -Cw : 0.0, idim == 3 ? -D : 0.0, fx,
                      fy, fz);
        }

        // assembly
        const int32_t* fix = a.fixed.data() + int64_t(n - 1) * km;
        const int32_t therm = a.fixed[rows + n - 1];
        const bool heat_flux = viscous && C.IBCFIX == 1 && therm == 2;
        if (heat_flux) need_normals();
        const double* wn = fel + (i - 1) * idim;
        const double wx = wn[0], wy = idim >= 2 ? wn[1] : 0.0, wz = idim == 3 ? wn[2] : 0.0;
        const bool slip = !viscous && wall && !far && idim >= 2;
        for (int k = 0; k < km; ++k) {
          double t = r1[k];
          const int at = (i - 1) * km + k;
          double v = viscous ? -(FV[at] + GV[at] + HV[at]) : 0.0;
          if (heat_flux && k == idef - 1)
            v += std::sqrt(wx * wx + wy * wy + wz * wz) * a.state[rows + n - 1];
          if (idim >= 2) {
            if (slip && k >= 1 && k <= idim) t -= C.PWAL * (k == 1 ? wx : k == 2 ? wy : wz);
            if (far) t += row2[k];
          } else {
            if (wall) t += row2[k];
            if (far && nfar1) t += row2[k];
          }
          const double x = fix[k] == 1 ? 0.0 : t + v;
          row3[k] = (far && !nfar1) ? 0.0 : x;
        }

        // what the node takes of it: a wall node in two and three dimensions
        // takes the mass, energy and species, a slip wall also the
        // tangential momentum; a no-slip wall keeps no momentum residual, a
        // prescribed temperature no energy residual
        const bool plain = idim == 1 || !wall;
        for (int k = 0; k < km; ++k) q.d[k] = plain ? row3[k] : 0.0;
        q.zero = 0;
        q.mass = A;
        const bool takes = !plain && (!viscous || !far);
        if (takes) {
          q.d[0] = row3[0];
          for (int k = idef - 1; k < km; ++k) q.d[k] = row3[k];
        }
        if (wall && !viscous && idim >= 2) {
          const double* nw = wall_normal(a, n);
          double dn = 0;
          for (int j = 0; j < idim; ++j) dn += row3[1 + j] * nw[j];
          for (int j = 0; j < idim; ++j) q.d[1 + j] = row3[1 + j] - dn * nw[j];
          q.zero |= CHECK_WALL;
        }
        // the species take what the node's mass takes: the difference of
        // the two, shared by the element's predicted mass fractions (the
        // same at every node, so each species' total keeps), leaves the
        // update no sum to renormalise (a node of fixed density keeps it)
        if (nsp > 0 && fix[0] != 1) {
          const double* Y1 = rec + idef + 2;
          double mismatch = q.d[0];
          for (int k = 0; k < nsp; ++k) mismatch -= q.d[idef + k];
          for (int k = 0; k < nsp; ++k) q.d[idef + k] += Y1[k] * mismatch;
        }
        if (viscous && wall && !far) q.zero |= ZERO_MOMENTUM;
        if (viscous && therm == 1) q.zero |= ZERO_ENERGY;
        if (pgas::Kept* k = sink.slot(n)) {
          keep(blocks, k, q);
          continue;
        }
        if (take(a, n, q) && (q.zero & CHECK_WALL)) {
          if (in_threads) {
            redo = true;
            return;
          }
          wall_listing(a, n, e, q, {rec, rec1, N, r1, B, Cw, D, wx, wy, wz});
        }
      }
    }
  };

  if (threaded) {
    pgas::for_blocks(true, [&](int32_t b, pgas::BlockSink& sink) {
      int32_t from = 0, to = 0;
      pgas::elements_of(blocks, b, from, to);
      elements(from, to, sink, true);
    });
    if (!redo) {
      // the contributions kept for nodes of an earlier block, in element order
      // (node by node in threads; the wall nodes', which may be listed, in
      // list order on this thread: a sum to be listed redoes the pass)
      pgas::add_kept(
          blocks, [](const pgas::Kept& k) { return (k.zero & CHECK_WALL) != 0; },
          [&](const pgas::Kept& k) {
            if (redo) return;
            Contribution q;
            kept_of(blocks, &k, q);
            if (take(a, k.node, q) && (q.zero & CHECK_WALL)) redo = true;
          });
    }
    if (redo) {
      for (int64_t k = 0; k < rows; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
      if (first_step)
        for (int32_t n = 0; n < inode; ++n) a.mass[static_cast<std::size_t>(n)] = 0.0;
    }
  }
  if (!threaded || redo) {
    pgas::BlockSink direct(nullptr, 0);
    elements(1, nem, direct, false);
  }
  RGAS_NODUPD(a);
}

void RGAS_NODUPD(const RgasArrays& a) {
  const int32_t inode = C.INODE, idef = C.IDEF, km = C.KMIDEF, lu = RGS.LUOLD;
  const int64_t rows = int64_t(inode) * km, stage = int64_t(inode) * (km + 1);
  const bool local = C.ITLOCA == 1, mix = C.Kmix == 1 && C.Nspecs > 0;
  const bool wall_temp = C.IVSCO == 1 && C.IBCFX2 == 1;
  const UoldPos q = uold_positions();
  const int32_t* ikn = a.iknwrk.data();
  const double dt0 = C.DT;
  double dt = dt0, dtmin = C.DTALLOW;
  // The trial state W of node n at step `step` with the library reals rkn;
  // true when it has a temperature.  A density noddco stops the run at
  // fails the trial unless `report`.
  auto trial = [&](int32_t n, double step, double* W, double* rkn, bool report) {
    const double* u = a.state.data() + int64_t(n - 1) * km;
    const double* r = a.res.data() + int64_t(n - 1) * km;
    const int32_t* f = a.fixed.data() + int64_t(n - 1) * km;
    const double rm = 1.0 / a.mass[n - 1];
    const double Tg = C.Reft * a.uold[int64_t(n - 1) * lu + q.T];
    for (int k = 0; k < km; ++k) W[k] = f[k] == 1 ? u[k] : u[k] + r[k] * step * rm;
    MIX.ITFAIL = 0;
    if (mix) {
      double s = 0;
      for (int k = idef; k < km; ++k) s += std::max(W[k], 0.0);
      if (s > 0.0) {
        for (int k = idef; k < km; ++k) W[k] = std::max(W[k], 0.0) * W[0] / s;
      } else {
        MIX.ITFAIL = 1;  // no species left: no composition, no temperature
      }
    }
    if (MIX.ITFAIL == 0 && wall_temp && a.fixed[rows + n - 1] == 1) {
      MixtureState& m = MIX;
      if (mix)
        for (int k = idef; k < km; ++k) m.YMASS[static_cast<std::size_t>(k - idef)] = W[k] / W[0];
      double e = 0;
      chem::KIN_UMIX(C.Reft * a.state[rows + n - 1], m.YMASS.data(), ikn, rkn, e);
      double q2 = 0;
      for (int j = 1; j < idef - 1; ++j) q2 += (W[j] / W[0]) * (W[j] / W[0]);
      W[idef - 1] = W[0] * (0.5 * q2 + m.UFACE * e / (C.Refu * C.Refu));
    }
    if (MIX.ITFAIL == 0 && !report && W[0] < LEAST_DENSITY) return false;
    if (MIX.ITFAIL == 0) noddco(ikn, rkn, W, Tg);
    return MIX.ITFAIL == 0;
  };
  // The accepted state: under local steps the node's increment and new
  // state, under a global step the state staged after the rows.
  auto accept = [&](int32_t n, double step, const double* W) {
    double* r = a.res.data() + int64_t(n - 1) * km;
    if (local) {
      double* u = a.state.data() + int64_t(n - 1) * km;
      const double s = step * (1.0 / a.mass[n - 1]);
      for (int k = 0; k < km; ++k) {
        r[k] *= s;
        u[k] = W[k];
      }
    } else {
      double* staged = a.res.data() + stage + int64_t(n - 1) * km;
      for (int k = 0; k < km; ++k) staged[k] = W[k];
    }
  };
  // The serial loop's node: trials cut until one has a temperature.
  auto node = [&](int32_t n) {
    const int32_t number = pgas::input_number(a.node_num, n);
    C.LNOD = number;
    if (local) dt = a.dt_node[n - 1];
    double W[RGAS_MAXK];
    for (int cuts = 0;;) {
      if (trial(n, dt, W, a.rknwrk.data(), true)) break;
      if (cuts == 100)
        RGAS_NEGSTOP(number, cuts, dt, C.Reft * a.uold[int64_t(n - 1) * lu + q.T], "node");
      pgas::guard_cut(dt, dtmin, cuts, number);
    }
    accept(n, dt, W);
  };
  if (THARSIL_NODE_RANGES(inode) == 1) {
    for (int32_t n = 1; n <= inode; ++n) node(n);
  } else {
    // In threads each at its first step, each thread with library reals of
    // its own; a node refused is left to the serial loop's code on the
    // calling thread, with what follows it (see guarded_node_loop).
    const rgas::WorkerStart start_of{MIX, a.rknwrk};
    rgas::RangeLibraries lib(start_of);
    guarded_node_loop(
        inode, local ? NodeTail::OwnRange : NodeTail::ToEnd,
        [&](int32_t n, const NodeRange& range) {
          double W[RGAS_MAXK];
          const double step = local ? a.dt_node[n - 1] : dt0;
          C.LNOD = pgas::input_number(a.node_num, n);
          if (!trial(n, step, W, lib.reals(n, range), false)) return false;
          accept(n, step, W);
          return true;
        },
        node);
    C.LNOD = pgas::input_number(a.node_num, inode);
  }
  if (local) return;
  if (C.IRETRY == 0) {
    const double step = C.DT;
    for_node_ranges(inode, [&](int, int32_t first, int32_t last) {
      for (int32_t n = first; n <= last; ++n) {
        double* u = a.state.data() + int64_t(n - 1) * km;
        double* r = a.res.data() + int64_t(n - 1) * km;
        double* staged = a.res.data() + stage + int64_t(n - 1) * km;
        const double s = step / a.mass[n - 1];
        for (int k = 0; k < km; ++k) {
          r[k] *= s;
          u[k] = staged[k];
          staged[k] = 0.0;
        }
      }
    });
  } else {
    C.DT = C.DTALLOW;
    for (int64_t k = 0; k < rows; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
  }
}

}  // namespace tharsil
