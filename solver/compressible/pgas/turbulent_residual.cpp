// Residual assembly of the k-epsilon step and its guarded nodal update.
//
// Every element contributes at each of its nodes, from its two predictor
// states UH (ELEM_PRED1) and UA (ELEM_PRED2) and the node state UN:
//   NODE_RES  += FN - AX + G         normal Euler flux of UH (and of rho k,
//                                    rho epsilon), axisymmetric source,
//                                    gravity, and the boundary fluxes;
//   VISC_RES  += -(FV + GV + HV), -SRCKE   viscous and k-epsilon terms;
//   DISS_RES  += OUT                 upwind dissipation of the jump UA -> UN.
// Boundary nodes are assembled like the others, with the laminar family's
// boundary rules: far-field nodes (Nfar 1) take the characteristic flux of
// the flow and the upwind flux of rho k and rho epsilon, slip-wall nodes the
// wall pressure and a momentum sum without its normal component, no-slip
// wall nodes no momentum, no k and epsilon (held at 0) and no upwind
// dissipation, wall nodes of a given heat flux that flux.  Per element and node nothing is
// allocated and nothing is written except the trace of node NODOPT.
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/compressible/boundary_fluxes.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/family/guarded_update.hpp"
#include "solver/compressible/family/node_dump.hpp"
#include "solver/compressible/family/node_sides.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/keps_sources.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/compressible/turbulent_face_flux.hpp"
#include "solver/compressible/turbulent_viscous_flux.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/arrays.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/wall_sides.hpp"

namespace tharsil {

namespace {

constexpr int KMAX = MAXDEF + 2;  // rho, momentum, E, rho k, rho epsilon

// One entry of a node's contributions to the three residual sums: upwind
// flux, viscous and source terms, upwind dissipation.
struct Contribution {
  double c = 0, d = 0, o = 0;
};

// The element matrices of the element in hand as its record carries them,
// read where the record lies (rec, from StorePass::load_vectors) or, with
// rec null, from the workspace: slots the run's records lack are left empty,
// so that a kernel needing one stops with a message instead of reading
// another element's values.
struct RecordSlots {
  std::array<bool, NSLOTS> has{};
  std::array<int, NSLOTS> present{};  // the slots from 3 on that the records carry
  int count = 0;
  explicit RecordSlots(const RecordLayout& lay) {
    for (int i = 0; i < lay.count; ++i) {
      const int s = lay.item[static_cast<std::size_t>(i)];
      if (s >= 0 && s < NSLOTS) has[static_cast<std::size_t>(s)] = true;
    }
    for (int s = 3; s < NSLOTS; ++s)
      if (has[static_cast<std::size_t>(s)]) present[static_cast<std::size_t>(count++)] = s;
  }
  // The workspace's views with the slots the records lack left empty, for
  // the thread's pass (EW is the thread's own).
  ElemMatrices base() const {
    ElemMatrices m = matrices_of(EW);
    for (int s = 3; s < NSLOTS; ++s)
      if (!has[static_cast<std::size_t>(s)]) m.SHPMAT[s] = MatView{};
    return m;
  }
  ElemMatrices matrices(const StorePass& pass, double* rec, const ElemMatrices& base) const {
    ElemMatrices m = base;
    m.NPE = EW.NPE;
    m.YAVG = EW.YAVG;
    if (rec)
      for (int k = 0; k < count; ++k) {
        const int s = present[static_cast<std::size_t>(k)];
        m.SHPMAT[s] = MatView{pass.slot(rec, s), m.NPE, 1};
      }
    return m;
  }
};

// The upwind terms (TFACE_DISS, and KE_FACE_DISS with `ke`) of the planar
// faces from the element state UA to its npe nodes, LANES faces at a time,
// into OUT, the same bits as the scalar kernels node by node; each node's
// switches Sw, step dt and DTEL as the node loop takes them.  With them the
// normal flux of the element state UH along each node's vector into FN, as
// euler_flux and, with `ke`, ke_nflux give it, and UH's pressure pH.  False, OUT and FN
// unfinished, when a face vector is too short for a normal.
template <int NV>
bool face_lanes(const PgasArrays& a, int32_t p, int npe, const double* UA, const double* UH,
                const gas::NodeSides& sides, const double (*Sw)[NWAVES], const double* dt,
                const double* dtel, bool ke, double (*OUT)[KMAX], double (*FN)[KMAX], double& pH) {
  constexpr int idef = NV + 2, W = gas::LANES;
  const int32_t idim = C.IDIM, km = C.KMIDEF;
  const double gam = C.GAM;
  const gas::RoeSide<NV> left = gas::roe_side_of<NV>(UA, gam, C.MONO == Method::res);
  const gas::Prim<NV> h = gas::primitives<NV>(UH, gam);
  pH = h.p;
  const gas::MethodReads reads(code(C.MONO));
  double g[MAXNPE][3];
  for (int first = 0; first < npe; first += W) {
    gas::LaneInputs<NV> in;
    const double* UN[W];
    for (int l = 0; l < W; ++l) {
      const int i = first + l < npe ? first + l : npe - 1;  // lanes past the last node repeat it
      const int32_t n = gas::node_of(a.node_list, p, i + 1);
      UN[l] = a.state.data() + int64_t(n - 1) * km;
      g[i][0] = EW.B1J(i + 1);
      g[i][1] = idim >= 2 ? EW.C1J(i + 1) : 0.0;
      g[i][2] = idim == 3 ? EW.D1J(i + 1) : 0.0;
      in.side[l] = sides.row<NV>(n);
      in.U[l] = UN[l];
      in.sc[l] = &left.s;  // the central state, which the dissipation does not read
      in.UC[l] = UA;
      in.g[l] = g[i];
      in.sw[l] = Sw[i];
      in.dt[l] = dt[i];
      in.dtel[l] = dtel[i];
    }
    gas::FaceLanes<NV> R;
    gas::fill_lanes(R, in, reads);
    const gas::Lane kr[2] = {{UN[0][idef], UN[1][idef], UN[2][idef], UN[3][idef]},
                             {UN[0][idef + 1], UN[1][idef + 1], UN[2][idef + 1], UN[3][idef + 1]}};
    gas::Lane out[KMAX], an;
    turbulent_face_lanes<NV>(left, UA + idef, R, kr, ke, out, an);
    gas::Lane f[KMAX];
    gas::euler_flux<NV, gas::Lane>(h, UH, f, R.nx, R.ny, R.nz);
    if (ke) gas::ke_nflux<NV, gas::Lane>(UH, f, R.nx, R.ny, R.nz);
    const int count = npe - first < W ? npe - first : W;
    for (int l = 0; l < count; ++l)
      if (an[l] < gas::MIN_FACE_VECTOR) return false;
    // the lanes' values into the nodes' rows, NK of each (a constant)
    auto rows = [&]<int NK>() {
      if (count == W) {
        double* const to_out[W] = {OUT[first], OUT[first + 1], OUT[first + 2], OUT[first + 3]};
        double* const to_fn[W] = {FN[first], FN[first + 1], FN[first + 2], FN[first + 3]};
        gas::store_rows4(out, NK, to_out);
        gas::store_rows4(f, NK, to_fn);
        return;
      }
      gas::with_count<W>(count, [&]<int L>() {
        for (int l = 0; l < (L > 0 ? L : count); ++l)
          for (int k = 0; k < NK; ++k) {
            OUT[first + l][k] = out[k][l];
            FN[first + l][k] = f[k][l];
          }
      });
    };
    if (ke)
      rows.template operator()<idef + 2>();
    else
      rows.template operator()<idef>();
  }
  return true;
}

}  // namespace

std::span<double> tkefac_sum(const PgasArrays& a) {
  const std::size_t inode = static_cast<std::size_t>(C.INODE);
  need_size(a.dt_node, 2 * int64_t(inode), "TURB_RESID", "time steps and time-scale sums");
  return a.dt_node.subspan(inode, inode);
}

namespace {

// What the k-epsilon residual pass reads of the run, fixed for the pass.
struct TurbRun : pgas::SweepRun {
  bool turbulent;
  double kt;                          // the axisymmetric source's weight
  int R;                              // the radial momentum of an axisymmetric row
  std::span<double> vres, dres, tks;  // viscous, dissipation and time-scale sums
};

TurbRun turb_run(const PgasArrays& a) {
  return TurbRun{pgas::sweep_run(a), C.ITURB == 1, double(C.ITYPGE), C.IDIM >= 2 ? 2 : 1,
                 a.visc_res,         a.diss_res,   tkefac_sum(a)};
}

// A contribution to a node first touched by an earlier block is kept: the
// three sums and the dissipation taken back (after the KMIDEF-wide sums,
// IDEF entries), with the time-scale sum last.
struct KeptMore {
  pgas::ElementBlocks& blocks;
  std::size_t width;
  double* of(const pgas::Kept* k) const {
    return blocks.more.data() + (k - blocks.kept.data()) * static_cast<std::ptrdiff_t>(width);
  }
};

// What a block's sweep carries from element to element.
struct TurbScratch {
  double sums[3] = {0, 0, 0};          // closure sums of the node trace
  std::array<double, 3 * MAXNPE> W{};  // element wall normals, IDIM per element node
  KeTerms KT;                          // the k-epsilon terms of the element in hand
};

// The element in hand: its predictor states, its nodes' switches and steps,
// the upwind terms of its faces and what it takes back of its dissipation.
struct TurbElement {
  int32_t e = 0;
  double UH[KMAX], UA[KMAX];
  pgas::ElementInHand h;
  int32_t npe = 0, p = 0;
  bool normals_done = false;
  pgas::ConservedWeights cw;
  double Dsum[MAXDEF] = {}, taking = 0.0;
  bool takes[MAXNPE], slips[MAXNPE];
  pgas::Kept* kept[MAXNPE];
  // Wave weights of the dissipation and the step of every node: the
  // switches Sw, and DTEL in fast runs.
  double Sws[MAXNPE][NWAVES], dts[MAXNPE], dtels[MAXNPE];
  // the lanes' upwind terms and normal fluxes, UH's pressure
  double OUTS[MAXNPE][KMAX], FNS[MAXNPE][KMAX], UH_p = 0.0;
  bool in_lanes = false;
};

// One node of the element in hand.
struct TurbNode {
  int i;  // local number
  int32_t n;
  const double* UN;  // its state
  const double* UR;  // its reference (free-stream) state
  int32_t ibn, ifr, v, therm;
  double* Sw;
  // its integral vector, with the axisymmetric source weight in the third place
  double aj, nx, ny, nz;
  bool ke;            // it takes the upwind terms of rho k and rho epsilon
  double OUT[KMAX];   // its upwind dissipation, when not read from the lanes
  const double* out;  // where it is read
};

[[gnu::always_inline]] inline void element_normals(const TurbRun& r, TurbScratch& s,
                                                   TurbElement& w) {
  if (w.normals_done) return;
  pgas::planar_element_normals(
      r.a, std::span<double>(s.W.data(), static_cast<std::size_t>(r.idim * w.npe)), w.p);
  w.normals_done = true;
}

// The momentum of a slip-wall node's contribution s loses its component
// along the wall normal.
[[gnu::always_inline]] inline void tangential(const TurbRun& r, int32_t n, double* s) {
  const double* m = r.a.normals.data() + r.L.wall(n);
  const double mx = m[0], my = m[1], mz = r.idim == 3 ? m[2] : 0.0;
  const double fn = s[1] * mx + s[2] * my + (r.idim == 3 ? s[3] * mz : 0.0);
  s[1] -= fn * mx;
  s[2] -= fn * my;
  if (r.idim == 3) s[3] -= fn * mz;
}

// The element's dissipation o(j) taken back from node n.
template <class O>
[[gnu::always_inline]] inline void take_back(const TurbRun& r, int32_t n, O&& o) {
  const int32_t* fix = r.a.fixed.data() + int64_t(n - 1) * r.km;
  double* r3 = r.dres.data() + int64_t(n - 1) * r.km;
  for (int j = 0; j < r.idef; ++j)
    if (fix[j] != 1) r3[j] -= o(j);
}

// The gather: element e's predictor states UH and UA and its record, the
// element matrices where the record lies; W cleared for its normals.
[[gnu::always_inline]] inline void gather_element(const TurbRun& r, StorePass& pass, int32_t e,
                                                  TurbScratch& s, TurbElement& w) {
  w.e = e;
  w.h = pgas::element_in_hand(r.a, pass, e, r.km, w.UH, w.UA, pgas::Reading::MatricesInPlace);
  w.npe = w.h.npe;
  w.p = w.h.p;
  for (int k = 0; k < r.idim * w.npe; ++k) s.W[k] = 0.0;
  // the weights by which the element's dissipation of the flow variables is
  // taken back from the nodes that take upwind dissipation (not the no-slip
  // wall nodes), so that it sums to zero over the element and the upwinding
  // conserves mass and energy
  w.cw = pgas::conserved_weights(r.a, w.p, w.npe);
}

// Every node's switches and step, as its faces read them.
[[gnu::always_inline]] inline void node_switches(const TurbRun& r, TurbElement& w) {
  const PgasArrays& a = r.a;
  for (int i = 1; i <= w.npe; ++i) {
    const int32_t n = gas::node_of(a.node_list, w.p, i);
    gas::node_row(a.state, n, r.km, r.km, i);  // checks n
    const int32_t ibn = a.ibn[n - 1], ifr = a.ifr[n - 1];
    double* Sw = w.Sws[i - 1];
    for (int j = 0; j < NWAVES; ++j) Sw[j] = 1.0;
    w.dts[i - 1] = r.local ? a.dt_node[n - 1] : C.DT;
    w.dtels[i - 1] = C.DTEL;
    if (!r.upwind) {
      if (!r.fast) {
        if (!(ifr == 1 || (r.idim == 1 && ibn == 1))) {
          const double* S = gas::node_row(a.sw_s, n, r.jwave, r.jwave, i);
          for (int j = 0; j < NWAVES; ++j) Sw[j] = j < r.jw ? S[j] : 0.0;
        }
      } else {
        w.dtels[i - 1] = (ifr == 1 || (r.idim == 1 && ibn == 1)) ? 1.0 : a.sw_s[n - 1];
      }
    } else if (r.fast) {
      w.dtels[i - 1] = 1.0;
    }
  }
}

// Node i as the node loop takes it: its step in C, its state, flags and
// vector, and the upwind dissipation of the jump from the element state UA
// to the node, from the lanes or node by node.
[[gnu::always_inline]] inline void node_in_hand(const TurbRun& r, TurbElement& w, int i,
                                                TurbNode& nd) {
  const PgasArrays& a = r.a;
  const int32_t n = gas::node_of(a.node_list, w.p, i);
  nd.i = i;
  nd.n = n;
  C.LNOD = n;
  if (r.local) C.DT = w.dts[i - 1];
  if (r.fast) C.DTEL = w.dtels[i - 1];
  nd.UN = gas::node_row(a.state, n, r.km, r.km, i);
  nd.UR = gas::node_row(a.uref, n, r.km, r.km, i);
  for (double& o : nd.OUT) o = 0.0;
  nd.ibn = a.ibn[n - 1];
  nd.ifr = a.ifr[n - 1];
  nd.v = a.ibn[r.L.ibvis(n)];
  nd.therm = a.fixed[r.rows + n - 1];
  nd.Sw = w.Sws[i - 1];
  nd.aj = EW.A1J(i);
  nd.nx = EW.B1J(i);
  nd.ny = r.idim >= 2 ? EW.C1J(i) : 0.0;
  nd.nz = r.idim == 3 ? EW.D1J(i) : (r.axial ? nd.aj * w.cw.source : 0.0);
  nd.ke = r.turbulent && nd.ifr == 0;
  const int32_t idef = r.idef;
  if (w.in_lanes) {
    if (!nd.ke || r.km != idef + 2)  // else the lanes' row is read where it lies
      for (int j = 0; j < (nd.ke ? idef + 2 : idef); ++j) nd.OUT[j] = w.OUTS[i - 1][j];
  } else {
    TFACE_DISS(w.UA, nd.UN, nd.OUT, nd.Sw, nd.nx, nd.ny, nd.nz, i);
    if (nd.ke) KE_FACE_DISS(w.UA, nd.UN, nd.OUT, nd.nx, nd.ny, nd.nz, i);
  }
  nd.out = w.in_lanes && nd.ke && r.km == idef + 2 ? w.OUTS[i - 1] : nd.OUT;
}

// The element's viscous terms (FV, GV, HV, with the turbulent viscosity) and
// its k-epsilon sources (KT), formed at its first node; elements with a
// no-slip wall node take the wall layer's viscosity at the wall partners.
[[gnu::always_inline]] inline void element_terms(const TurbRun& r, const RecordSlots& slots,
                                                 const StorePass& pass, const ElemMatrices& in_work,
                                                 TurbScratch& s, const TurbElement& w) {
  const PgasArrays& a = r.a;
  const int32_t npe = w.npe, p = w.p;
  const ElemMatrices el = slots.matrices(pass, w.h.rec, in_work);
  bool at_wall = false;
  for (int k = 1; k <= npe && !at_wall; ++k) {
    const int32_t m = gas::node_of(a.node_list, p, k);
    at_wall = a.ibn[m - 1] == 1 && a.ibn[r.L.ibvis(m)] == 1;
  }
  const std::span<const double> wall_mu =
      at_wall ? std::span<const double>(PG.wall_mu) : std::span<const double>{};
  // the element's nodes decoded once for both kernels
  keps::with_decoded(a.state, a.node_list, p, npe, [&](const keps::ElemFlow& f) {
    if (r.axial) {
      C.Renold = TVISC_AX(f, FV, GV, HV, a.node_list, p, el, wall_mu);
      KE_SRC_AX(f, a.node_list, p, el, s.KT);
    } else {
      C.Renold = TVISC_PL(f, FV, GV, HV, a.node_list, p, el, wall_mu);
      KE_SRC_PL(f, a.node_list, a.coord, p, el, s.KT);
    }
  });
}

// Node n's contributions (local node i) into its sums, or kept for it:
// value(j) gives entry j of the three, formed where it is summed (a row
// written entry by entry and read whole would wait on its stores); `take`:
// it takes back a share of the element's dissipation.  kw and dw: km and
// idef, as compile-time constants where known.
template <class KW, class DW, class Value>
[[gnu::always_inline]] inline void put(const TurbRun& r, const KeptMore& more, TurbScratch& s,
                                       TurbElement& w, pgas::BlockSink& sink, KW kw, DW dw, int i,
                                       int32_t n, Value&& value, bool take, bool slip) {
  const int K = kw, D = dw;
  const double aj = EW.A1J(i);
  const double cwi = w.cw.w[i - 1];
  w.kept[i - 1] = sink.slot(n);
  if (w.kept[i - 1]) {
    double* m = more.of(w.kept[i - 1]);
    for (int j = 0; j < K; ++j) {
      const Contribution t = value(j);
      m[j] = t.c;
      m[K + j] = t.d;
      m[2 * K + j] = t.o;
      if (j < D) w.Dsum[j] += cwi * t.o;
    }
    for (int j = 0; j < D; ++j) m[3 * K + j] = 0.0;
    m[3 * K + D] = r.turbulent ? aj * s.KT.TKEFAC : 0.0;
  } else {
    double* r1 = r.a.res.data() + int64_t(n - 1) * K;
    double* r2 = r.vres.data() + int64_t(n - 1) * K;
    double* r3 = r.dres.data() + int64_t(n - 1) * K;
    for (int j = 0; j < K; ++j) {
      const Contribution t = value(j);
      r1[j] += t.c;
      r2[j] += t.d;
      r3[j] += t.o;
      if (j < D) w.Dsum[j] += cwi * t.o;
    }
  }
  w.takes[i - 1] = take;
  w.slips[i - 1] = slip;
  if (take) w.taking += cwi * aj;
  if (r.first_step) r.a.mass[n - 1] += aj;
  if (r.turbulent && !w.kept[i - 1]) r.tks[n - 1] += aj * s.KT.TKEFAC;
}

// An interior node of a planar run (no wall, no far field, no wall heat
// flux, not the traced node): its flux, gravity, viscous and source terms
// and its upwind dissipation, for the run's state size.  False for any
// other node.
[[gnu::always_inline]] inline bool interior_node(const TurbRun& r, const KeptMore& more,
                                                 TurbScratch& s, TurbElement& w,
                                                 pgas::BlockSink& sink, const TurbNode& nd) {
  if (!(!r.axial && nd.ibn == 0 && nd.ifr == 0 && nd.n != r.nodopt && r.km == r.idef + 2 &&
        !(nd.v == 1 && r.heat_flux && nd.therm == 2)))
    return false;
  const int i = nd.i;
  const int32_t n = nd.n;
  gas::with_velocities(r.idef, [&](auto nv) {
    constexpr int NV = decltype(nv)::value, ND = NV + 2, KD = ND + 2;
    const bool turbulent = r.turbulent;
    const int32_t* fix = r.a.fixed.data() + int64_t(n - 1) * r.km;
    double F[KD] = {}, AZ[KD] = {}, GZ[KD] = {};
    if (w.in_lanes) {
      for (int j = 0; j < (turbulent ? KD : ND); ++j) F[j] = w.FNS[i - 1][j];
      C.PWAL = w.UH_p;
    } else {
      C.PWAL = gas::euler_flux<NV>(gas::primitives<NV>(w.UH, r.gam), w.UH, F, nd.nx, nd.ny, nd.nz);
      if (turbulent) gas::ke_nflux<NV>(w.UH, F, nd.nx, nd.ny, nd.nz);
    }
    if (r.gravity) {
      const double m = nd.aj * nd.UN[0];
      GZ[1] = r.glx * m * r.gc;
      if (ND > 3) GZ[2] = r.gly * m * r.gc;
      if (ND == 5) GZ[3] = r.glz * m * r.gc;
    }
    const int at = (i - 1) * ND;
    const double* src = s.KT.SRCKE.data() + 2 * (i - 1);
    const double* out = nd.out;
    const bool wall_temp = nd.v == 1 && nd.therm == 1;  // no energy residual
    auto value = [&](int j) __attribute__((always_inline)) {
      const double D =
          j < ND ? -(FV[at + j] + GV[at + j] + HV[at + j]) : (turbulent ? -src[j - ND] : 0.0);
      if (fix[j] == 1 || (wall_temp && j == ND - 1)) return Contribution{};
      return Contribution{F[j] - AZ[j] + GZ[j], D, out[j]};
    };
    put(r, more, s, w, sink, std::integral_constant<int, KD>{}, std::integral_constant<int, ND>{},
        i, n, value, true, false);
  });
  return true;
}

// The normal flux of a boundary node into FN (far-field nodes take the
// element average UA, like the characteristic flux they are closed with),
// its axisymmetric source AX and gravity G.  Returns the flux state's pressure.
[[gnu::always_inline]] inline double normal_flux(const TurbRun& r, const TurbElement& w,
                                                 const TurbNode& nd, double* FN, double* AX,
                                                 double* G) {
  const int32_t idef = r.idef;
  const double* UC = nd.ifr == 1 ? w.UA : w.UH;
  EUL_FLUX(UC, FN, nd.nx, nd.ny, nd.nz);
  const double P = C.PWAL;
  if (r.turbulent) KE_NFLUX(UC, FN, nd.nx, nd.ny, nd.nz);

  if (r.axial) {
    const double t = nd.nz * r.kt, vr = UC[r.R] / UC[0];
    AX[0] = UC[r.R] * t;
    AX[1] = UC[1] * vr * t;
    if (idef > 3) AX[2] = UC[2] * vr * t;
    AX[idef - 1] = vr * t * (P + UC[idef - 1]);
    if (r.turbulent) {
      AX[idef] = UC[idef] * vr * t;
      AX[idef + 1] = UC[idef + 1] * vr * t;
    }
  }

  if (r.gravity) {
    const double m = nd.aj * nd.UN[0];
    G[1] = r.glx * m * r.gc;
    if (idef > 3) G[2] = r.gly * m * r.gc;
    if (idef == 5) G[3] = r.glz * m * r.gc;
  }
  return P;
}

// The boundary terms of a node into B: a wall's flux on a line, the
// normals of a slip wall or a wall of given heat flux, and at a far-field
// node the characteristic flux of the flow and the upwind flux of rho k and
// rho epsilon.
[[gnu::always_inline]] inline void boundary_terms(const TurbRun& r, TurbScratch& s, TurbElement& w,
                                                  const TurbNode& nd, double* B) {
  const PgasArrays& a = r.a;
  const int32_t idim = r.idim, idef = r.idef, n = nd.n;
  const int i = nd.i;
  const double nx = nd.nx, ny = nd.ny, nz = nd.nz;
  const double* UN = nd.UN;
  double* Sw = nd.Sw;
  if (nd.ibn == 1 && nd.v == 0) {
    if (idim >= 2)
      element_normals(r, s, w);
    else
      WALL_BFLUX(w.UH, w.UA, UN, B, Sw, -nx, 0.0, r.axial ? -EW.D1J(i) : 0.0, i);
  }
  if (nd.v == 1 && idim >= 2 && r.heat_flux && nd.therm == 2) element_normals(r, s, w);
  if (!(nd.ifr == 1 && r.far_flux)) return;
  const double* fn = a.normals.data() + r.L.far(n);
  const double fx = fn[0], fy = idim >= 2 ? fn[1] : 0.0, fz = idim == 3 ? fn[2] : 0.0;
  const double hz = idim == 3 ? -nz : (idim == 1 && r.axial ? -nz : 0.0);
  ON_FLAGSIDE(r.far_flags, a.node_list, w.p, n);
  CHAR_BFLUX(w.UA, w.UA, nd.UR, UN, B, Sw, -nx, -ny, hz, fx, fy, fz, i);
  if (r.turbulent) {
    // rho k and rho epsilon through the boundary: the node's own values
    // where the flow leaves, the free stream's where it enters.
    const double hx = -nx, hy = -ny, hzz = idim == 3 ? -nz : 0.0;
    double m = UN[1] * hx, un = UN[1] * fx;
    if (idef >= 4) {
      m += UN[2] * hy;
      un += UN[2] * fy;
    }
    if (idef == 5) {
      m += UN[3] * hzz;
      un += UN[3] * fz;
    }
    const double* up = un >= 0.0 ? UN : nd.UR;
    B[idef] = m * up[idef] / up[0];
    B[idef + 1] = m * up[idef + 1] / up[0];
  }
}

// A boundary node's contributions c, d, o with the boundary rules: a slip
// wall takes the wall pressure and keeps no normal momentum, a no-slip wall
// keeps no momentum, no k and epsilon and no upwind dissipation, a wall of
// given heat flux takes that flux, a closed far-field node nothing.
// Returns whether the node takes back a share of the element's
// dissipation.
[[gnu::always_inline]] inline bool boundary_contributions(const TurbRun& r, const TurbScratch& s,
                                                          const TurbNode& nd, const double* FN,
                                                          const double* AX, const double* G,
                                                          const double* B, double P,
                                                          const double* wv, double* c, double* d,
                                                          double* o, bool& slip) {
  const PgasArrays& a = r.a;
  const int32_t idim = r.idim, idef = r.idef, km = r.km, n = nd.n, ibn = nd.ibn, ifr = nd.ifr;
  const int i = nd.i;
  const double wx = wv[0], wy = wv[1], wz = wv[2];
  slip = ibn == 1 && ifr == 0 && nd.v == 0 && idim >= 2;
  const bool noslip = ibn == 1 && nd.v == 1;
  const bool closed = ifr == 1 && !r.far_flux;  // values set by the solution check
  const int32_t* fix = a.fixed.data() + int64_t(n - 1) * km;
  for (int j = 0; j < km; ++j) {
    double cj = FN[j] - AX[j] + G[j];
    if (slip && j >= 1 && j <= idim) cj -= P * (j == 1 ? wx : j == 2 ? wy : wz);
    if ((idim == 1 && ibn == 1 && nd.v == 0) || (ifr == 1 && r.far_flux)) cj += B[j];
    double dj;
    if (j < idef) {
      const int at = (i - 1) * idef + j;
      dj = -(FV[at] + GV[at] + HV[at]);
      if (j == idef - 1 && nd.v == 1 && r.heat_flux && nd.therm == 2)
        dj += a.state[r.rows + n - 1] * std::sqrt(wx * wx + wy * wy + wz * wz);
    } else {
      dj = r.turbulent ? -s.KT.SRCKE[static_cast<std::size_t>(2 * (i - 1) + (j - idef))] : 0.0;
    }
    const bool none = fix[j] == 1 || closed;
    c[j] = none ? 0.0 : cj;
    d[j] = none ? 0.0 : dj;
    o[j] = none ? 0.0 : nd.out[j];
  }
  if (slip)
    for (double* t : {c, d, o}) tangential(r, n, t);
  if (noslip) {
    for (double* t : {c, d, o}) {
      for (int j = 1; j < idef - 1; ++j) t[j] = 0.0;
      for (int j = idef; j < km; ++j) t[j] = 0.0;
    }
    // Nothing crosses a no-slip wall: the upwind dissipation of the jump
    // from the element to a wall node would pump mass and energy through
    // it and thin the wall layer.
    for (int j = 0; j < km; ++j) o[j] = 0.0;
  }
  if (nd.v == 1 && nd.therm == 1) c[idef - 1] = d[idef - 1] = o[idef - 1] = 0.0;
  return !noslip && !closed;
}

// A boundary node (or any node of an axisymmetric run, or the traced one):
// its normal flux, boundary terms and contributions into its sums.
[[gnu::always_inline]] inline void boundary_node(const TurbRun& r, const KeptMore& more,
                                                 TurbScratch& s, TurbElement& w,
                                                 pgas::BlockSink& sink, const TurbNode& nd) {
  const int32_t idim = r.idim, n = nd.n;
  const int i = nd.i;
  double FN[KMAX] = {}, AX[KMAX] = {}, G[KMAX] = {}, B[KMAX] = {};
  const double P = normal_flux(r, w, nd, FN, AX, G);
  boundary_terms(r, s, w, nd, B);
  const double* wn = s.W.data() + int64_t(i - 1) * idim;
  const double wv[3] = {wn[0], idim >= 2 ? wn[1] : 0.0, idim == 3 ? wn[2] : 0.0};
  double c[KMAX], d[KMAX], o[KMAX];
  bool slip = false;
  const bool take = boundary_contributions(r, s, nd, FN, AX, G, B, P, wv, c, d, o, slip);
  put(
      r, more, s, w, sink, r.km, r.idef, i, n,
      [&](int j) {
        return Contribution{c[j], d[j], o[j]};
      },
      take, slip);

  if (n == r.nodopt) {
    if (idim >= 2 && r.heat_flux && nd.ibn == 1) element_normals(r, s, w);
    static const double zeros[KMAX] = {};
    node_dump({&r.a,
               w.p,
               i,
               n,
               {nd.nx, nd.ny, nd.nz},
               {wv[0], wv[1], wv[2]},
               w.UH,
               nd.out,
               zeros,
               0.0,
               0.0,
               0.0,
               s.sums});
  }
}

// The take-back: each node that takes upwind dissipation gives back its
// share of the element's total (the momentum of a slip-wall node's share
// along the wall), or keeps it for the node's block.
[[gnu::always_inline]] inline void take_back_element(const TurbRun& r, const KeptMore& more,
                                                     const TurbElement& w) {
  for (int i = 1; i <= w.npe; ++i) {
    if (!w.takes[i - 1]) continue;
    const int32_t n = gas::node_of(r.a.node_list, w.p, i);
    if (!w.slips[i - 1] && !w.kept[i - 1]) {  // share_of's row, entry by entry
      const double f = pgas::share_factor(w.taking, EW.A1J(i));
      take_back(r, n, [&](int j) { return f * w.Dsum[j]; });
      continue;
    }
    double o[MAXDEF];
    pgas::share_of(w.taking, EW.A1J(i), w.Dsum, r.idef, o);
    if (w.slips[i - 1]) tangential(r, n, o);
    if (w.kept[i - 1]) {
      double* m = more.of(w.kept[i - 1]) + 3 * r.km;
      for (int j = 0; j < r.idef; ++j) m[j] = o[j];
      continue;
    }
    take_back(r, n, [&](int j) { return o[j]; });
  }
}

// The contributions kept for nodes of an earlier block, in element order.
void add_kept_sums(const TurbRun& r, const KeptMore& more) {
  const int32_t km = r.km;
  pgas::add_kept(more.blocks, [&](const pgas::Kept& k) {
    const double* m = more.of(&k);
    const int64_t at = int64_t(k.node - 1) * km;
    for (int j = 0; j < km; ++j) {
      r.a.res[at + j] += m[j];
      r.vres[at + j] += m[km + j];
      r.dres[at + j] += m[2 * km + j];
    }
    take_back(r, k.node, [&](int j) { return m[3 * km + j]; });
    if (r.turbulent) r.tks[k.node - 1] += m[3 * km + r.idef];
  });
}

// The periodic pairs' sums folded onto their masters, the time-scale sums
// as the masses.
void fold_periodic(const TurbRun& r) {
  const PgasArrays& a = r.a;
  pgas::fold_pairs(a);
  PERI_FOLD(r.vres, a.mass, a.dt_node, a.peri_pairs, r.km, false);
  PERI_FOLD(r.dres, a.mass, a.dt_node, a.peri_pairs, r.km, false);
  for (int32_t i = 0; i < C.NPERI; ++i) {
    const int32_t sl = a.peri_pairs[static_cast<std::size_t>(i)],
                  ms = a.peri_pairs[static_cast<std::size_t>(C.NPERI + i)];
    if (sl != ms) r.tks[ms - 1] += std::exchange(r.tks[sl - 1], 0.0);
  }
}

}  // namespace

// Per element: the gather of its states, the switches of its nodes, the
// upwind terms of its faces (in lanes where planar), the element's viscous
// and k-epsilon terms, then node by node the fluxes, boundary terms and the
// scatter into the sums, and last the take-back of the element's
// dissipation.
void TURB_RESID(const PgasArrays& a) {
  const TurbRun run = turb_run(a);
  pgas::free_pairs(a);
  need_size(run.vres, run.rows, "TURB_RESID", "viscous residual sums");
  need_size(run.dres, run.rows, "TURB_RESID", "dissipation residual sums");
  const RecordSlots slots(record_layout(element_use(C)));
  // the node states' sides, which the predictor formed from the same states
  const gas::NodeSides sides =
      run.axial ? gas::NodeSides{} : pgas::kept_node_sides(a.state, pgas::threaded_nodes());

  // Threads when the sums of the first step (the masses) and the node trace,
  // which run in element order, are not asked for.
  const KeptMore more{pgas::element_blocks(), pgas::kept_more_width()};
  const bool threaded = !run.first_step && run.nodopt == 0 && pgas::threaded_elements() &&
                        more.blocks.more.size() == more.blocks.kept.size() * more.width;

  auto elements = [&](int32_t first, int32_t last, pgas::BlockSink& sink) {
    TurbScratch s;
    StorePass pass(pgas::store_of(a));
    pass.begin();
    const ElemMatrices in_work = slots.base();
    for (int32_t e = first; e <= last; ++e) {
      TurbElement w;
      gather_element(run, pass, e, s, w);
      node_switches(run, w);
      // The upwind terms of planar faces in lanes; an element with a face
      // vector too short for a normal takes the scalar kernels, which report it.
      w.in_lanes = !run.axial && gas::with_velocities(run.idef, [&](auto nv) {
        return face_lanes<decltype(nv)::value>(a, w.p, w.npe, w.UA, w.UH, sides, w.Sws, w.dts,
                                               w.dtels, run.turbulent, w.OUTS, w.FNS, w.UH_p);
      });
      for (int i = 1; i <= w.npe; ++i) {
        TurbNode nd;
        node_in_hand(run, w, i, nd);
        if (i == 1) element_terms(run, slots, pass, in_work, s, w);
        if (!interior_node(run, more, s, w, sink, nd)) boundary_node(run, more, s, w, sink, nd);
      }
      take_back_element(run, more, w);
    }
  };

  if (!threaded) {
    pgas::BlockSink direct(nullptr, 0);
    elements(1, run.nem, direct);
  } else {
    pgas::for_blocks(true, [&](int32_t b, pgas::BlockSink& sink) {
      int32_t first = 0, last = 0;
      pgas::elements_of(more.blocks, b, first, last);
      elements(first, last, sink);
    });
    add_kept_sums(run, more);
  }
  if (C.NPERI != 0) fold_periodic(run);
  turfnl(a.state, a.res, run.vres, run.dres, a.mass, a.fixed, a.dt_node, a.node_num);
}

void turfnl(std::span<double> U, std::span<double> res, std::span<double> vres,
            std::span<double> dres, std::span<const double> mass, std::span<const int32_t> fixed,
            std::span<double> dt_node, std::span<const int32_t> node_number) {
  const int32_t inode = C.INODE, idef = C.IDEF, km = C.KMIDEF;
  const bool local = C.ITLOCA == 1;
  const bool wall_temp = C.IBCFX2 == 1 && C.IVSCO == 1;
  const double gam = C.GAM, g1 = gam - 1.0;
  const int64_t rows = int64_t(inode) * km;
  need_size(U, rows + (wall_temp ? inode : 0), "turfnl", "node state");
  need_size(res, 2 * rows, "turfnl", "residual array");
  need_size(vres, rows, "turfnl", "viscous residual sums");
  need_size(dres, rows, "turfnl", "dissipation residual sums");
  need_size(mass, inode, "turfnl", "lumped mass");
  need_size(fixed, rows + inode, "turfnl", "fixed-value flags");
  need_size(dt_node, 2 * int64_t(inode), "turfnl", "time steps and time-scale sums");
  double* tks = dt_node.data() + inode;

  // ID, KM: IDEF and KMIDEF as constants (0: the run's), for the compiler alone.
  auto update = [&]<int ID, int KM>() {
    const int32_t idef = ID > 0 ? ID : C.IDEF, km = KM > 0 ? KM : C.KMIDEF;
    // The trial of node n at step dt: the sums (W), the increments (W + km)
    // and the trial state (W + 2 km).
    auto trial = [&](int32_t n, double dt, double* W) {
      double *sum = W, *dU = W + km, *Wt = W + 2 * km;
      const double* u = U.data() + int64_t(n - 1) * km;
      const int64_t at = int64_t(n - 1) * km;
      const int32_t* f = fixed.data() + at;
      const bool therm = fixed[rows + n - 1] == 1;
      const double rm = 1.0 / mass[n - 1];
      // Point-implicit share of the turbulence increments, from the node's
      // mean time-scale factor (the sum of A1J times the elements' factors
      // over the node's lumped mass, so that it does not depend on the unit
      // of length).
      const double ft = 1.0 / (2.0 + tks[n - 1] * rm);
      for (int j = 0; j < km; ++j) sum[j] = res[at + j] + vres[at + j] + dres[at + j];
      for (int j = 0; j < km; ++j) {
        dU[j] = f[j] == 1 ? 0.0 : sum[j] * dt * rm * (j >= idef ? ft : 1.0);
        if (j == idef - 1 && therm) dU[j] = 0.0;
        Wt[j] = u[j] + dU[j];
      }
      const double rho = Wt[0];
      const double vx = Wt[1] / rho;
      const double vy = idef >= 4 ? Wt[2] / rho : 0.0;
      const double vz = idef == 5 ? Wt[3] / rho : 0.0;
      const double q2 = vx * vx + vy * vy + vz * vz;
      if (wall_temp && therm) Wt[idef - 1] = 0.5 * rho * q2 + U[rows + n - 1] * rho / (gam * g1);
      const double p = g1 * (Wt[idef - 1] - 0.5 * rho * q2);
      bool finite = std::isfinite(rho) && std::isfinite(p);
      for (int j = idef; j < km; ++j) finite = finite && std::isfinite(Wt[j]);
      return pgas::NodeTrial{rho, p, rho > 0 && p > 0 && finite, finite};
    };
    // The increments and sums of node n from the trial in W; `state`: its
    // new state too (local stepping) or the staged one.
    auto keep = [&](int32_t n, const double* W, bool state) {
      const int64_t at = int64_t(n - 1) * km;
      for (int j = 0; j < km; ++j) {
        res[at + j] = W[km + j];
        vres[at + j] = dres[at + j] = 0.0;
      }
      tks[n - 1] = 0.0;
      if (state)
        for (int j = 0; j < km; ++j) U[at + j] = W[2 * km + j];
    };
    // The accepted trial, negative turbulence values set to 0.  Under a global
    // step the threads stage the state alone: the sums stay for a later cut.
    auto accept = [&](int32_t n, double, double* W, bool threaded) {
      double* Wt = W + 2 * km;
      for (int j = idef; j < km; ++j) Wt[j] = Wt[j] > 0.0 ? Wt[j] : 0.0;
      double* staged = res.data() + rows + int64_t(n - 1) * km;
      if (!local)
        for (int j = 0; j < km; ++j) staged[j] = Wt[j];
      if (!threaded) keep(n, W, local);
    };
    const int32_t refused =
        pgas::guarded_update(inode, local, dt_node, "turfnl", node_number, trial, accept);
    if (local) return;
    // The increments of the nodes the threads staged, at the step they took.
    const double dt = C.DT;
    const int32_t staged_nodes = refused > 0 ? refused - 1 : inode;
    const bool apply = C.IRETRY == 0;
    for_node_ranges(staged_nodes, [&](int, int32_t first, int32_t last) {
      double W[pgas::GUARD_SCRATCH];
      for (int32_t n = first; n <= last; ++n) {
        trial(n, dt, W);
        keep(n, W, false);
      }
    });
    if (apply) {
      for_node_ranges(inode, [&](int, int32_t first, int32_t last) {
        for (int64_t k = int64_t(first - 1) * km; k < int64_t(last) * km; ++k) {
          U[static_cast<std::size_t>(k)] = res[static_cast<std::size_t>(rows + k)];
          res[static_cast<std::size_t>(rows + k)] = 0.0;
        }
      });
    } else {
      C.DT = C.DTALLOW;
    }
  };
  if (idef == 4 && km == 6)
    update.template operator()<4, 6>();
  else if (idef == 5 && km == 7)
    update.template operator()<5, 7>();
  else
    update.template operator()<0, 0>();
}

}  // namespace tharsil
