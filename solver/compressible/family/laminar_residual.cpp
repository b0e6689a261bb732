// Residual assembly of the perfect-gas step: every element's upwind flux at
// each of its nodes, with the viscous, gravity and boundary terms, summed
// into the node's residual row; the lumped masses on the first step.  The
// same loop serves the net-flux check (FLUX_RESID) and the runs with solid
// zones (HEAT_RESID), which differ in a few points marked below.
//
// The upwind dissipation of a node is a Roe dissipation between the
// element's state and the node's own, with the node's switch: left alone,
// its sum over the element's nodes is not zero, and mass, momentum and
// energy would leak at every shock (a Sod shock lags five cells at 400
// elements, more on finer meshes).  Each element's dissipation total is
// therefore taken back from its nodes in proportion to their weights A1J;
// in axisymmetric runs the total is weighted by the nodes' radii, and the
// geometric source balances the element's radial flux, so that the
// radius-weighted totals are kept.
//
// Per element and node nothing is allocated and nothing is written, except
// the dumps of the chosen node (NODOPT) and the slip-wall listing.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <span>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/compressible/boundary_fluxes.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/family/core.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/family/node_dump.hpp"
#include "solver/compressible/family/node_sides.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "solver/compressible/roe_lanes.hpp"
#include "solver/compressible/roe_waves.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/flow_kind.hpp"
#include "solver/mesh/wall_sides.hpp"

namespace tharsil {

namespace pgas {

namespace {

// The upwind flux of one element node and what it was formed with.
struct NodeFlux {
  double F[MAXDEF] = {};                    // flux with dissipation
  double X1[MAXDEF] = {}, X2[MAXDEF] = {};  // its Euler and other parts (net-flux check)
  double Sw[NWAVES] = {};                   // wave weights
  double g[3] = {};                         // gradient triple
  double P = 0;                             // pressure of the flux state
};

// The upwind fluxes of an element's planar faces, lane by lane: group g
// holds nodes 4g+1..4g+4 (lanes past the last node repeat it).
constexpr int LANE_GROUPS = (MAXNPE + gas::LANES - 1) / gas::LANES;
using LaneFluxes = gas::Lane[LANE_GROUPS][MAXDEF];

// The upwind fluxes of an element's npe faces, planar or (axial) in two
// dimensions axisymmetric, LANES at a time, the same bits as roe_flux<NV>
// face by face, into FL; their dissipation (less the central state's
// source when axial) into Dsum, then taken back from the nodes by their
// shares (share_of).
// face_inputs(i, f, n, dt, dtel) as in assemble; C.DT and C.DTEL are left
// as the last node's inputs leave them.  False, with Dsum untouched, when a
// face vector is too short for a normal.
// NPE: the node count as a constant (0: npe, at run time).
template <int NV, int NPE, class Inputs>
[[gnu::flatten]] bool lane_faces(const PgasArrays& a, int32_t p, int npe_given,
                                 const gas::RoeSide<NV>& left, const gas::Prim<NV>& prim_a,
                                 const double* EA, const double* EB, const NodeSides& sides,
                                 NodeFlux* nf, Inputs&& face_inputs, double* Dsum,
                                 const ConservedWeights& cw, const double* A1J, LaneFluxes& FL,
                                 bool axial) {
  constexpr int idef = NV + 2, W = gas::LANES;
  const int npe = NPE > 0 ? NPE : npe_given;
  if (npe < 1) return false;
  gas::Lane E[LANE_GROUPS][MAXDEF], an[LANE_GROUPS];
  double dt = C.DT, dtel = C.DTEL;
  const int groups = (npe + W - 1) / W;
  const gas::MethodReads reads(code(C.MONO));
  for (int g = 0; g < groups; ++g) {
    gas::LaneInputs<NV> in;
    const int live = std::min(W, npe - g * W);  // lanes of nodes, at least one
    for (int l = 0; l < live; ++l) {
      const int i = g * W + l + 1;
      NodeFlux& f = nf[i - 1];
      const int32_t n = gas::node_of(a.node_list, p, i);
      const bool central_b = face_inputs(i, f, n, dt, dtel);
      f.P = central_b ? left.s.p : prim_a.p;
      in.side[l] = sides.row<NV>(n);
      in.U[l] = sides.state(n);
      in.sc[l] = central_b ? &left.s : &prim_a;
      in.UC[l] = central_b ? EB : EA;
      in.g[l] = f.g;
      in.sw[l] = f.Sw;
      in.dt[l] = dt;
      in.dtel[l] = dtel;
    }
    for (int l = std::max(live, 1); l < W; ++l) {  // the rest repeat the last node
      in.side[l] = in.side[l - 1];
      in.U[l] = in.U[l - 1];
      in.sc[l] = in.sc[l - 1];
      in.UC[l] = in.UC[l - 1];
      in.g[l] = in.g[l - 1];
      in.sw[l] = in.sw[l - 1];
      in.dt[l] = in.dt[l - 1];
      in.dtel[l] = in.dtel[l - 1];
    }
    gas::FaceLanes<NV> R;
    gas::fill_lanes(R, in, reads);
    gas::roe_flux_lanes<NV>(left, R, C.NDIM1, C.MONO == Method::res, FL[g], E[g], an[g], axial);
    if constexpr (NV >= 2)
      if (axial) {
        gas::Lane Q[MAXDEF];
        gas::central_source_lanes<NV>(R, R.nz, Q);
        const double kt = C.ITYPGE;
        for (int k = 0; k < idef; ++k) E[g][k] -= kt * Q[k];
      }
  }
  C.DT = dt;
  C.DTEL = dtel;
  for (int i = 0; i < npe; ++i)
    if (an[i / W][i % W] < gas::MIN_FACE_VECTOR) return false;
  for (int g = 0; g < groups; ++g) {
    gas::Lane w;
    for (int l = 0; l < W; ++l) w[l] = cw.w[std::min(g * W + l, npe - 1)];
    for (int k = 0; k < idef; ++k) {
      const gas::Lane d = w * (FL[g][k] - E[g][k]);
      for (int l = 0; l < W && g * W + l < npe; ++l) Dsum[k] += d[l];
    }
  }
  for (int g = 0; g < groups; ++g) {
    gas::Lane aj;
    for (int l = 0; l < W; ++l) aj[l] = A1J[std::min(g * W + l, npe - 1)];
    const gas::Lane share = cw.total != 0.0 ? aj / cw.total : gas::Lane{};
    for (int k = 0; k < idef; ++k) FL[g][k] -= share * Dsum[k];
  }
  C.PWAL = nf[npe - 1].P;
  return true;
}

// The element states' primitives and Roe side, held for any state size.
struct ElementSides {
  gas::RoeSide<3> left;
  gas::Prim<3> prim_a;
};

template <int B, int A>
gas::Prim<B> as_prim(const gas::Prim<A>& s) {
  gas::Prim<B> r;
  r.rho = s.rho;
  r.E = s.E;
  r.p = s.p;
  r.q2 = s.q2;
  r.u = s.u;
  return r;
}

template <int B, int A>
gas::RoeSide<B> as_side(const gas::RoeSide<A>& s) {
  gas::RoeSide<B> r;
  r.s = as_prim<B>(s.s);
  r.H = s.H;
  r.sq = s.sq;
  r.c = s.c;
  return r;
}

}  // namespace

void planar_element_normals(const PgasArrays& a, std::span<double> W, int32_t p) {
  planar_elem_normals(a.node_list, a.coord, W, p);
}

ConservedWeights conserved_weights(const PgasArrays& a, int32_t p, int npe,
                                   const ElemIntegrals* given) {
  const ElemIntegrals el = given ? *given : integrals_of(EW);
  return gas::conserved_weights({a.node_list, a.coord, p, npe, el.A1J, el.B1J, el.C1J},
                                C.IAXIAL == 1, C.IDIM, C.ITYPGE);
}

namespace {

// Element e's two predicted states (n values each) into A and B, left in
// their rows.
void read_element_states(const PgasArrays& a, int32_t e, int32_t km, int n, double* A, double* B) {
  const int64_t at = int64_t(e - 1) * km;
  for (int k = 0; k < n; ++k) {
    A[k] = a.pred1[static_cast<std::size_t>(at + k)];
    B[k] = a.pred2[static_cast<std::size_t>(at + k)];
  }
}

// What a residual pass reads of the run, fixed for the pass.
template <Assembly V>
struct PassRun : SweepRun {
  static constexpr bool NET = V == Assembly::NetFlux;
  static constexpr bool HEAT = V == Assembly::Heat;
  NetFluxSums* ns;
  const PredictorStep* fused;
  bool viscous, materials;
  int32_t nem4;
  bool arith_c;
  // Threads when the sums of the first step (the masses), the net-flux sums
  // and the node dump, which run in element order, are not asked for.
  bool threaded;
  NodeSides node_sides;
  bool node_steps;  // the faces read this step's node steps
  // the residual already holds the particle pass's sources (two-fluid runs)
  bool sums_before;
};

template <Assembly V>
PassRun<V> pass_run(const PgasArrays& a, NetFluxSums* ns, const PredictorStep* fused) {
  const SweepRun run = sweep_run(a);
  const bool threaded =
      V == Assembly::Laminar && !run.first_step && run.nodopt == 0 && threaded_elements();
  const NodeSides node_sides = PassRun<V>::NET ? NodeSides{}
                               : fused         ? fused->node_sides
                                               : kept_node_sides(a.state, threaded_nodes());
  return PassRun<V>{run,
                    ns,
                    fused,
                    C.IVSCO == 1,
                    C.IELMAT == 1,
                    4 * C.NEM,
                    C.MONO == Method::res,
                    threaded,
                    node_sides,
                    run.local && !fused,
                    threaded && flow_kind(C).two_fluid};
}

// What a block's sweep carries from element to element.
struct SweepScratch {
  double sums[3] = {0, 0, 0};          // closure sums of the node dump
  double lf2 = 0, lf3 = 0, lf4 = 0;    // momentum of the last slip-wall projection
  std::array<double, 3 * MAXNPE> W{};  // element normals, IDIM per element node
  std::array<double, 2> elavg{};
  std::array<double, MAXNPE> cond{};
  NodeFlux nf[MAXNPE];  // the element's node fluxes
  LaneFluxes FL;        // or, from the lanes, their fluxes alone
  // the next element's sides, formed ahead so that their divisions and
  // roots overlap this element's faces and sums
  ElementSides ahead;
  int32_t ahead_e = 0;
};

// The element in hand: its states, integrals and what is formed of it yet.
struct ElementWork {
  int32_t e = 0;
  double EA[MAXDEF], EB[MAXDEF];
  ElementInHand h;
  ElemIntegrals el;
  int32_t npe = 0, p = 0;
  bool normals_done = false, visc_done = false, w_clear = false;
  bool in_threads = false;
};

// One node of the element in hand, as the second pass takes it.
struct NodeInHand {
  int i;  // local number
  int32_t n;
  const double* Un;  // its state
  double* Rs;        // its residual row
  const double* F;   // its upwind flux
  int32_t ibn, ifr, v, therm;
};

// W holds zeros until the element's normals are asked for.
template <Assembly V>
[[gnu::always_inline]] inline void clear_w(const PassRun<V>& r, SweepScratch& s, ElementWork& w) {
  if (w.w_clear) return;
  for (int k = 0; k < r.idim * w.npe; ++k) s.W[k] = 0.0;
  w.w_clear = true;
}

template <Assembly V>
[[gnu::always_inline]] inline void element_normals(const PassRun<V>& r, SweepScratch& s,
                                                   ElementWork& w) {
  if (w.normals_done) return;
  clear_w(r, s, w);
  planar_element_normals(
      r.a, std::span<double>(s.W.data(), static_cast<std::size_t>(r.idim * w.npe)), w.p);
  w.normals_done = true;
}

// The gather: element e's two states (EA, EB), its record and integrals;
// with `fused`, its predicted states formed here.  False when the predictor
// stopped the threaded sweep.
template <Assembly V>
[[gnu::always_inline]] inline bool gather_element(const PassRun<V>& r, StorePass& pass, int32_t e,
                                                  bool in_threads, std::atomic<bool>& redo,
                                                  ElementWork& w) {
  w.e = e;
  w.in_threads = in_threads;
  if (r.fused) {
    if (!predicted_states(r.a, *r.fused, pass, e, true, in_threads, redo, w.h, w.el, w.EA, w.EB))
      return false;
  } else {
    // in threads the states stay in their rows, for a serial pass that
    // redoes this one (the predictor writes them afresh)
    if (in_threads) {
      w.h = element_record(r.a.elem_table, pass, e, true);
      read_element_states(r.a, e, r.km, r.idef, w.EA, w.EB);
    } else {
      w.h = element_in_hand(r.a, pass, e, r.idef, w.EA, w.EB);
    }
    w.el = integrals_of(EW);
  }
  w.npe = w.h.npe;
  w.p = w.h.p;
  return true;
}

// A solid element (runs with solid zones): its lumped mass and, in viscous
// runs, conduction in the energy equation; no flow.  False for a fluid one.
template <Assembly V>
[[gnu::always_inline]] inline bool solid_element(const PassRun<V>& r, SweepScratch& s,
                                                 ElementWork& w) {
  const PgasArrays& a = r.a;
  if (!(r.materials && a.elem_table[r.nem4 + w.e - 1] >= 2)) return false;
  const int32_t npe = w.npe, p = w.p;
  if (r.heat_flux && r.idim > 1) {
    for (int i = 1; i <= npe; ++i)
      if (a.fixed[r.rows + gas::node_of(a.node_list, p, i) - 1] == 2) {
        element_normals(r, s, w);
        break;
      }
  }
  clear_w(r, s, w);
  if (r.viscous) SOLID_COND(a.node_list, a.fixed, a.state, s.cond.data(), s.W.data(), p);
  for (int i = 1; i <= npe; ++i) {
    const int32_t n = gas::node_of(a.node_list, p, i);
    C.LNOD = n;
    if (r.first_step) a.mass[n - 1] += w.el.A1J[i - 1];
    if (r.viscous) gas::node_row(a.res, n, r.km, r.idef, i)[r.idef - 1] += s.cond[i - 1];
  }
  return true;
}

// What a node's face takes: its step and switches (dt, dtel, f.Sw), its
// face vector f.g; true when its central state is EB.  dt and dtel carry
// over from the node before where the run leaves them.
template <Assembly V>
[[gnu::always_inline]] inline bool face_inputs(const PassRun<V>& r, const ElementWork& w,
                                               const ConservedWeights& cw, int i, NodeFlux& f,
                                               int32_t n, double& dt, double& dtel) {
  const PgasArrays& a = r.a;
  const ElemIntegrals& el = w.el;
  const int32_t idim = r.idim;
  if (r.node_steps) dt = a.dt_node[n - 1];
  gas::node_row(a.state, n, r.km, r.idef, i);  // checks n
  const int32_t ibn = a.ibn[n - 1], ifr = a.ifr[n - 1];
  f.g[0] = el.B1J[i - 1];
  f.g[1] = idim >= 2 ? el.C1J[i - 1] : 0.0;
  f.g[2] = idim == 3 ? el.D1J[i - 1] : 0.0;
  if (r.axial) f.g[2] = PassRun<V>::NET && idim == 1 ? el.D1J[i - 1] : el.A1J[i - 1] * cw.source;
  // wave weights of the dissipation
  for (double& sw : f.Sw) sw = 1.0;
  if (!r.upwind) {
    if (!r.fast) {
      if (!(ifr == 1 || (idim == 1 && ibn == 1))) {
        const double* S = gas::node_row(a.sw_s, n, r.jwave, r.jwave, i);
        for (int j = 0; j < NWAVES; ++j) f.Sw[j] = j < r.jw ? S[j] : 0.0;
      }
    } else {
      const double d = ifr == 1 ? 1.0 : a.sw_s[n - 1];
      dtel = (idim == 1 && ibn == 1) ? 1.0 : d;
    }
  } else if (r.fast) {
    dtel = 1.0;
  }
  return ifr == 1;
}

// The upwind faces one node at a time (the net-flux check, the
// axisymmetric runs in three dimensions, and an element with a face vector
// too short for a normal, which roe_flux reports): each node's flux, its
// dissipation (the flux less the Euler flux E of the central state UC and,
// when axial, UC's source) summed into Dsum.
template <Assembly V, int NV>
[[gnu::always_inline]] inline void scalar_faces(const PassRun<V>& r, SweepScratch& s,
                                                const ElementWork& w, const ConservedWeights& cw,
                                                const gas::RoeSide<NV>& left,
                                                const gas::Prim<NV>& prim_a, double* Dsum) {
  constexpr bool NET = PassRun<V>::NET;
  const PgasArrays& a = r.a;
  const int32_t idef = r.idef;
  for (int i = 1; i <= w.npe; ++i) {
    NodeFlux& f = s.nf[i - 1];
    const int32_t n = gas::node_of(a.node_list, w.p, i);
    for (int k = 0; k < idef; ++k) f.F[k] = f.X1[k] = f.X2[k] = 0.0;
    const bool central_b = face_inputs(r, w, cw, i, f, n, C.DT, C.DTEL);
    const double* Un = gas::node_row(a.state, n, r.km, idef, i);
    const double* UC = central_b ? w.EB : w.EA;
    const double gx = f.g[0], gy = f.g[1], gz = f.g[2];
    double E[MAXDEF];
    bool long_face = false;
    if constexpr (NET) {
      FLUX_ROE(UC, w.EB, Un, f.F, f.Sw, gx, gy, gz, i, f.X1, f.X2);
      f.P = C.PWAL;
      EUL_FLUX(UC, E, gx, gy, gz);
      double nh[3];
      long_face = gas::unit_normal(C.NDIM1, gx, gy, gz, nh) >= gas::MIN_FACE_VECTOR;
    } else {
      const double an =
          gas::roe_flux<NV>(UC, central_b ? left.s : prim_a, left, side_of<NV>(r.node_sides, n),
                            f.F, E, f.Sw, gx, gy, gz, 2, i);
      f.P = C.PWAL;
      long_face = an >= gas::MIN_FACE_VECTOR;
    }
    if (long_face) {
      if (r.axial) {
        double Q[MAXDEF];
        if (NET && r.idim == 1) {
          for (int k = 0; k < idef; ++k) Q[k] = 0.0;
          Q[1] = -C.PWAL * f.g[2];  // the pressure source of the net-flux kernels
        } else {
          AXIAL_SOURCE(UC, Q, f.g[2]);
        }
        for (int k = 0; k < idef; ++k) E[k] -= C.ITYPGE * Q[k];
      }
      gas::add_dissipation(cw.w[i - 1], f.F, E, idef, Dsum);
    }
    C.PWAL = f.P;
  }
}

// The upwind faces: the Roe flux from the element's states to each node,
// with the node's switch, and the element's dissipation total in Dsum.
// The next element's states are formed here, ahead of its turn.  True when
// the fluxes came from the lanes (in FL, already taken back).
template <Assembly V>
[[gnu::always_inline]] inline bool upwind_faces(const PassRun<V>& r, SweepScratch& s,
                                                const ElementWork& w, const ConservedWeights& cw,
                                                int32_t last, double* Dsum) {
  constexpr bool NET = PassRun<V>::NET;
  return gas::with_velocities(r.idef, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    const PgasArrays& a = r.a;
    const int32_t e = w.e;
    // the element's states, shared by the faces to its nodes
    // (initialised where they are declared, so that they are formed in place)
    const bool formed = !NET && s.ahead_e == e;
    const gas::RoeSide<NV> left = NET      ? gas::RoeSide<NV>{}
                                  : formed ? as_side<NV>(s.ahead.left)
                                           : gas::roe_side_of<NV>(w.EB, r.gam, r.arith_c);
    const gas::Prim<NV> prim_a = NET      ? gas::Prim<NV>{}
                                 : formed ? as_prim<NV>(s.ahead.prim_a)
                                          : gas::primitives<NV>(w.EA, r.gam);
    if constexpr (!NET) {
      if (!r.fused && e < last) {  // the next element's states, still in its rows
        const double* P1 = a.pred1.data() + int64_t(e) * r.km;
        const double* P2 = a.pred2.data() + int64_t(e) * r.km;
        s.ahead.left = as_side<3>(gas::roe_side_of<NV>(P2, r.gam, r.arith_c));
        s.ahead.prim_a = as_prim<3>(gas::primitives<NV>(P1, r.gam));
        s.ahead_e = e + 1;
      }
      // Planar and two-dimensional axisymmetric faces in lanes; an element
      // with a face vector too short for a normal takes the scalar faces,
      // which report it.
      auto inputs = [&](int i, NodeFlux& f, int32_t n, double& dt, double& dtel) {
        return face_inputs(r, w, cw, i, f, n, dt, dtel);
      };
      if ((!r.axial || r.idim == 2) &&
          gas::with_count<gas::LANES, 2 * gas::LANES>(w.npe, [&]<int NPE>() {
            return lane_faces<NV, NPE>(a, w.p, w.npe, left, prim_a, w.EA, w.EB, r.node_sides, s.nf,
                                       inputs, Dsum, cw, w.el.A1J, s.FL, r.axial);
          }))
        return true;
    }
    scalar_faces<V, NV>(r, s, w, cw, left, prim_a, Dsum);
    return false;
  });
}

// The take-back of the scalar faces' dissipation: it sums to zero over the
// element's nodes (weighted by radius in axisymmetric runs), its total taken
// back from the nodes by their weights, so that the upwinding conserves
// mass, momentum and energy.
[[gnu::always_inline]] inline void take_back(const ElementWork& w, const ConservedWeights& cw,
                                             const double* Dsum, int idef, SweepScratch& s) {
  for (int i = 1; i <= w.npe; ++i) {
    double d[MAXDEF];
    share_of(cw.total, w.el.A1J[i - 1], Dsum, idef, d);
    for (int k = 0; k < idef; ++k) {
      s.nf[i - 1].F[k] -= d[k];
      s.nf[i - 1].X2[k] -= d[k];
    }
  }
}

// The lanes' fluxes into the nodes' rows: each four nodes' as rows
// (store_rows4), those of the nodes after them entry by entry.
[[gnu::always_inline]] inline void fluxes_from_lanes(SweepScratch& s, int npe, int idef) {
  const int full = npe / gas::LANES;
  for (int g = 0; g < full; ++g) {
    const int at = g * gas::LANES;
    double* const rows[gas::LANES] = {s.nf[at].F, s.nf[at + 1].F, s.nf[at + 2].F, s.nf[at + 3].F};
    gas::store_rows4(s.FL[g], idef, rows);
  }
  for (int i = full * gas::LANES + 1; i <= npe; ++i)
    for (int k = 0; k < idef; ++k)
      s.nf[i - 1].F[k] = s.FL[(i - 1) / gas::LANES][k][(i - 1) % gas::LANES];
}

// The element's viscous and conduction terms at its nodes (FV, GV, HV),
// formed once, at its first node.
template <Assembly V>
[[gnu::always_inline]] inline void viscous_terms(const PassRun<V>& r, SweepScratch& s,
                                                 ElementWork& w) {
  if (!r.viscous || w.visc_done) return;
  if (r.axial)
    VISC_AX(r.a.state, FV, GV, HV, r.a.node_list, w.p, matrices_of(EW));
  else
    VISC_PL(r.a.state, FV, GV, HV, r.a.node_list, w.p, matrices_of(EW), s.elavg);
  w.visc_done = true;
}

// Adds a node's contribution d to its residual row Rs, then zeroes the
// momentum (zero bit 0) or the energy (bit 1); bit 2: a slip-wall node,
// whose residual keeps no normal momentum.  True when it does not.
template <Assembly V>
[[gnu::always_inline]] inline bool add_to_row(const PassRun<V>& r, double* Rs, const double* d,
                                              int32_t zero, int32_t n, double& rn) {
  const int32_t idef = r.idef, idim = r.idim;
  for (int k = 0; k < idef; ++k) Rs[k] += d[k];
  if (zero & 1)
    for (int k = 1; k < idef - 1; ++k) Rs[k] = 0.0;
  if (zero & 2) Rs[idef - 1] = 0.0;
  if (!(zero & 4)) return false;
  const double* m = r.a.normals.data() + r.L.wall(n);
  const double mx = m[0], my = m[1], mz = idim == 3 ? m[2] : 0.0;
  rn = Rs[1] * mx + Rs[2] * my + (idim == 3 ? Rs[3] * mz : 0.0);
  return std::abs(rn) > 1e-9;
}

// An interior node (no wall, no far field, no wall heat flux, not the
// dumped node): its flux, gravity and viscous terms, for the state size of
// the run, straight into its row or kept for it.  False for any other node.
template <Assembly V>
[[gnu::always_inline]] inline bool interior_node(const PassRun<V>& r, const ElementWork& w,
                                                 BlockSink& sink, const NodeInHand& nd) {
  if (!(nd.ibn == 0 && nd.ifr == 0 && nd.n != r.nodopt &&
        !(nd.v == 1 && r.heat_flux && nd.therm == 2)))
    return false;
  const PgasArrays& a = r.a;
  const int i = nd.i;
  const int32_t n = nd.n;
  gas::with_velocities(r.idef, [&](auto nv) {
    constexpr int ND = decltype(nv)::value + 2;
    const int32_t* fix = a.fixed.data() + int64_t(n - 1) * r.km;
    const int at = (i - 1) * ND;
    const double* F = nd.F;
    double G[ND] = {};
    if (r.gravity) {
      const double m = w.el.A1J[i - 1] * nd.Un[0];
      G[1] = r.glx * m * r.gc;
      if (ND > 3) G[2] = r.gly * m * r.gc;
      if (ND == 5) G[3] = r.glz * m * r.gc;
    }
    // entry k of the contribution, formed where it is summed (a row
    // written entry by entry and read whole would wait on its stores)
    auto d = [&](int k) __attribute__((always_inline)) {
      const double q = r.viscous ? -(FV[at + k] + GV[at + k] + HV[at + k]) : 0.0;
      return fix[k] == 1 ? 0.0 : (G[k] + F[k]) + q;
    };
    const int32_t zero = nd.v == 1 && nd.therm == 1 ? 2 : 0;
    if (Kept* k = sink.slot(n)) {
      for (int j = 0; j < ND; ++j) k->v[j] = d(j);
      k->zero = zero;
    } else {
      for (int j = 0; j < ND; ++j) nd.Rs[j] += d(j);
      if (zero) nd.Rs[ND - 1] = 0.0;
    }
  });
  if (r.first_step) a.mass[n - 1] += w.el.A1J[i - 1];
  return true;
}

// The boundary terms of a node (and its gravity): a wall's flux on a line,
// the normals of a slip wall or a wall of given heat flux, and the
// characteristic flux of a far-field node into B (its parts into Y1, Y2
// for the net-flux check).
template <Assembly V>
[[gnu::always_inline]] inline void boundary_terms(const PassRun<V>& r, SweepScratch& s,
                                                  ElementWork& w, const NodeInHand& nd,
                                                  const NodeFlux& f, double* B, double* G,
                                                  double* Y1, double* Y2) {
  constexpr bool NET = PassRun<V>::NET, HEAT = PassRun<V>::HEAT;
  const PgasArrays& a = r.a;
  const int32_t idim = r.idim, n = nd.n;
  const int i = nd.i;
  const double* Un = nd.Un;
  const double* Rn = gas::node_row(a.uref, n, r.km, r.idef, i);
  double Sw[NWAVES];
  for (int j = 0; j < NWAVES; ++j) Sw[j] = f.Sw[j];
  const double gx = f.g[0], gy = f.g[1], gz = f.g[2];

  if (r.gravity) {
    const double m = w.el.A1J[i - 1] * Un[0];
    G[1] = r.glx * m * r.gc;
    if (r.idef > 3) G[2] = r.gly * m * r.gc;
    if (r.idef == 5) G[3] = r.glz * m * r.gc;
  }

  if (nd.ibn == 1 && nd.v == 0) {
    if (idim >= 2) {
      element_normals(r, s, w);
    } else {
      const double nz = (r.axial && !HEAT) ? -gz : 0.0;
      if constexpr (NET)
        FLUX_WALL(w.EA, w.EB, Un, B, Sw, -gx, 0.0, nz, i);
      else
        WALL_BFLUX(w.EA, w.EB, Un, B, Sw, -gx, 0.0, nz, i);
    }
  }
  if (nd.v == 1 && idim >= 2 && r.heat_flux && nd.therm == 2) element_normals(r, s, w);

  if (nd.ifr == 1 && r.far_flux) {
    const double* fn = a.normals.data() + r.L.far(n);
    const double fx = fn[0], fy = idim >= 2 ? fn[1] : 0.0, fz = idim == 3 ? fn[2] : 0.0;
    const double hz = idim == 3 ? -gz : (idim == 1 && r.axial && !HEAT ? -gz : 0.0);
    // a line's far-field node is a side of its own
    if (idim == 1)
      C.ISIDEF = 1;
    else
      ON_FLAGSIDE(r.far_flags, a.node_list, w.p, n);
    if constexpr (NET)
      FLUX_CHAR(w.EB, w.EB, Rn, Un, B, Sw, -gx, -gy, hz, fx, fy, fz, i, Y1, Y2);
    else
      CHAR_BFLUX(w.EB, w.EB, Rn, Un, B, Sw, -gx, -gy, hz, fx, fy, fz, i);
  }
}

// A boundary node's contribution Cn: flux, gravity, boundary and viscous
// terms (a slip wall takes the wall pressure, a wall of given heat flux that
// flux); with the net-flux check, its parts into the sums.
template <Assembly V>
[[gnu::always_inline]] inline void node_contribution(const PassRun<V>& r, const NodeInHand& nd,
                                                     const NodeFlux& f, const double* wv,
                                                     const double* B, const double* G,
                                                     const double* Y1, const double* Y2,
                                                     double* Cn) {
  const PgasArrays& a = r.a;
  const int32_t idim = r.idim, idef = r.idef, n = nd.n, ibn = nd.ibn, ifr = nd.ifr;
  const bool far_flux = r.far_flux;
  const double wx = wv[0], wy = wv[1], wz = wv[2];
  const bool slip = ibn == 1 && ifr == 0 && nd.v == 0 && idim >= 2;
  const int32_t* fix = a.fixed.data() + int64_t(n - 1) * r.km;
  const double P = f.P;
  for (int k = 0; k < idef; ++k) {
    const int at = (nd.i - 1) * idef + k;
    double q = r.viscous ? -(FV[at] + GV[at] + HV[at]) : 0.0;
    if (nd.v == 1 && r.heat_flux && nd.therm == 2 && k == idef - 1)
      q += a.state[r.rows + n - 1] * std::sqrt(wx * wx + wy * wy + wz * wz);
    double t = G[k] + nd.F[k];
    if (slip && k >= 1 && k <= idim) t -= P * (k == 1 ? wx : k == 2 ? wy : wz);
    if (idim == 1 && ibn == 1) t += B[k];
    const double sk = (far_flux && ifr == 1) ? t + B[k] : t;
    Cn[k] = fix[k] == 1 ? 0.0 : ((ifr == 1 && !far_flux) ? 0.0 : sk + q);
    if constexpr (PassRun<V>::NET) {
      NetFluxSums* ns = r.ns;
      ns->invs[k] += f.X1[k];
      ns->arti[k] += f.X2[k];
      ns->visc[k] += q;
      if (ifr == 1 && far_flux) {
        ns->far_invs[k] += Y1[k];
        ns->far_arti[k] += Y2[k];
        ns->invs[k] -= Y1[k];
        ns->arti[k] -= Y2[k];
      }
      if (slip && k >= 1 && k <= idim) ns->invs[k] -= P * (k == 1 ? wx : k == 2 ? wy : wz);
      if (idim == 1 && ibn == 1) ns->invs[k] += B[k];
    }
  }
}

// The wall rules on a contribution Cn, into d: a no-slip wall keeps no
// momentum residual (nor energy at a fixed temperature), a slip wall only
// the tangential momentum.  Returns the zero bits of add_to_row.
template <Assembly V>
[[gnu::always_inline]] inline int32_t wall_rules(const PassRun<V>& r, SweepScratch& s,
                                                 const NodeInHand& nd, const double* Cn,
                                                 double* d) {
  const int32_t idim = r.idim, idef = r.idef;
  int32_t zero = 0;
  for (int k = 0; k < idef; ++k) d[k] = Cn[k];
  if (nd.v == 1) {
    if (nd.ibn == 1) {
      for (int k = 1; k < idef - 1; ++k) d[k] = 0.0;
      zero |= 1;
    }
    if (nd.therm == 1) zero |= 2;
  } else if (nd.ibn == 1 && idim >= 2) {
    const double* m = r.a.normals.data() + r.L.wall(nd.n);
    const double mx = m[0], my = m[1], mz = idim == 3 ? m[2] : 0.0;
    s.lf2 = Cn[1];
    s.lf3 = Cn[2];
    s.lf4 = idim == 3 ? Cn[3] : 0.0;
    const double fn = s.lf2 * mx + s.lf3 * my + s.lf4 * mz;
    d[1] = s.lf2 - fn * mx;
    d[2] = s.lf3 - fn * my;
    if (idim == 3) d[3] = s.lf4 - fn * mz;
    zero |= 4;
  }
  return zero;
}

// The scatter of a boundary node's contribution d: into its row, or kept
// for it when an earlier block owns the node; a slip-wall node whose
// residual keeps a normal momentum is listed.  False in threads when a node
// is to be listed: the serial pass redoes the sweep and writes the listing
// in element order.
template <Assembly V>
[[gnu::always_inline]] inline bool scatter(const PassRun<V>& r, const SweepScratch& s,
                                           const ElementWork& w, BlockSink& sink,
                                           const NodeInHand& nd, const NodeFlux& f,
                                           const double* wv, const double* d, int32_t zero) {
  double rn = 0;
  if (Kept* k = sink.slot(nd.n)) {
    for (int j = 0; j < r.idef; ++j) k->v[j] = d[j];
    k->zero = zero;
  } else if (add_to_row(r, nd.Rs, d, zero, nd.n, rn)) {
    if (w.in_threads) return false;
    const double* m = r.a.normals.data() + r.L.wall(nd.n);
    WallCheck wc;
    wc.W1M = w.EA;
    wc.W0 = w.EB;
    wc.QEM = nd.Un;
    wc.EXM = nd.F;
    wc.FD = nd.Rs;
    wc.FNORM = rn;
    wc.CXX = m[0];
    wc.CYY = m[1];
    wc.CZZ = r.idim == 3 ? m[2] : 0.0;
    wc.SUMB = s.sums[0];
    wc.SUMC = s.sums[1];
    wc.SUMD = s.sums[2];
    wc.BKK = wv[0];
    wc.CKK = wv[1];
    wc.DKK = wv[2];
    wc.F2 = s.lf2;
    wc.F3 = s.lf3;
    wc.F4 = s.lf4;
    wc.B1J = f.g[0];
    wc.C1J = f.g[1];
    wc.D1J = f.g[2];
    wc.INO = nd.n;
    wc.IM = w.e;
    WALL_DUMP(wc);
  }
  return true;
}

// The second pass at node i: the node's other terms and its sums; false
// when the scatter stops a threaded sweep.
template <Assembly V>
[[gnu::always_inline]] inline bool node_terms(const PassRun<V>& r, SweepScratch& s, ElementWork& w,
                                              BlockSink& sink, int i) {
  const PgasArrays& a = r.a;
  const int32_t idim = r.idim, idef = r.idef, km = r.km;
  NodeFlux& f = s.nf[i - 1];
  const int32_t n = gas::node_of(a.node_list, w.p, i);
  C.LNOD = n;
  if (r.node_steps) C.DT = a.dt_node[n - 1];
  const NodeInHand nd{i,
                      n,
                      gas::node_row(a.state, n, km, idef, i),
                      gas::node_row(a.res, n, km, idef, i),
                      f.F,
                      a.ibn[n - 1],
                      a.ifr[n - 1],
                      PassRun<V>::HEAT ? C.IVSCO : a.ibn[r.L.ibvis(n)],
                      a.fixed[r.rows + n - 1]};
  viscous_terms(r, s, w);
  if constexpr (!PassRun<V>::NET)
    if (interior_node(r, w, sink, nd)) return true;

  double B[MAXDEF] = {}, G[MAXDEF] = {}, Cn[MAXDEF] = {};
  double Y1[MAXDEF] = {}, Y2[MAXDEF] = {};
  boundary_terms(r, s, w, nd, f, B, G, Y1, Y2);
  clear_w(r, s, w);
  const double* wn = s.W.data() + int64_t(i - 1) * idim;
  const double wv[3] = {wn[0], idim >= 2 ? wn[1] : 0.0, idim == 3 ? wn[2] : 0.0};
  node_contribution(r, nd, f, wv, B, G, Y1, Y2, Cn);
  double d[MAXDEF];
  const int32_t zero = wall_rules(r, s, nd, Cn, d);
  if (!scatter(r, s, w, sink, nd, f, wv, d, zero)) return false;

  if (r.first_step) a.mass[n - 1] += w.el.A1J[i - 1];
  if (n == r.nodopt)
    node_dump({&a,
               w.p,
               i,
               n,
               {f.g[0], f.g[1], f.g[2]},
               {wv[0], wv[1], wv[2]},
               w.EA,
               f.F,
               Cn,
               s.lf2,
               s.lf3,
               s.lf4,
               s.sums});
  return true;
}

// The residual pass of assemble; with `fused`, each element's predicted
// states are formed in the same sweep (one_sweep()), and no node step is read.
// Per element: the gather of its states, the upwind faces, the take-back of
// their dissipation, then node by node the other terms and the scatter.
template <Assembly V>
void assemble_pass(const PgasArrays& a, NetFluxSums* ns, const PredictorStep* fused) {
  const PassRun<V> run = pass_run<V>(a, ns, fused);
  std::atomic<bool> redo = false;

  auto elements = [&](int32_t first, int32_t last, BlockSink& sink, bool in_threads) {
    if (run.sums_before && in_threads) hold_block(element_blocks(), sink.block(), a.res);
    SweepScratch s;
    StorePass pass(store_of(a));
    pass.begin();
    for (int32_t e = first; e <= last; ++e) {
      ElementWork w;
      if (!gather_element(run, pass, e, in_threads, redo, w)) return;
      if constexpr (PassRun<V>::HEAT)
        if (solid_element(run, s, w)) continue;
      const ConservedWeights cw = conserved_weights(a, w.p, w.npe, &w.el);
      double Dsum[MAXDEF] = {};
      if (upwind_faces(run, s, w, cw, last, Dsum))
        fluxes_from_lanes(s, w.npe, run.idef);
      else
        take_back(w, cw, Dsum, run.idef, s);
      for (int i = 1; i <= w.npe; ++i)
        if (!node_terms(run, s, w, sink, i)) {
          redo = true;
          return;
        }
    }
  };

  // The contributions kept for nodes of an earlier block, in element order;
  // those of slip-wall nodes, whose sums may be listed, on the calling thread
  // in list order.  A sum to be listed ends the threaded pass: the serial
  // pass redoes it and writes the listings in element order.
  auto kept = [&](ElementBlocks& blocks) {
    // entries of other nodes are added in threads: the flag is shared
    std::atomic<bool> listing = false;
    add_kept(
        blocks, [](const Kept& k) { return (k.zero & 4) != 0; },
        [&](const Kept& k) {
          if (listing.load(std::memory_order_relaxed)) return;
          double rn = 0;
          double* Rs = gas::node_row(a.res, k.node, run.km, run.idef, 1);
          if (add_to_row(run, Rs, k.v, k.zero, k.node, rn))
            listing.store(true, std::memory_order_relaxed);
        });
    return !listing.load();
  };
  // A threaded sweep stopped by its predictor leaves sums the serial sweep redoes.
  // The residual of a two-fluid step already holds the particle pass's
  // sources: each block of a threaded pass holds the gas entries of the rows
  // it writes into as it begins, for the serial pass to start from.
  const int64_t rows = int64_t(run.inode) * run.km;
  if (run.sums_before) begin_holds(element_blocks(), run.idef, run.km);
  auto clear = [&] {
    if (run.sums_before) {
      put_back_held(element_blocks(), a.res);
      return;
    }
    for (int64_t k = 0; k < rows; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
  };
  element_pass(run.threaded, redo, elements, kept, clear);
}

}  // namespace

template <Assembly V>
void assemble(const PgasArrays& a, NetFluxSums* ns) {
  assemble_pass<V>(a, ns, nullptr);
}

bool one_sweep() {
  const gas::MethodReads reads(code(C.MONO));
  return C.IHEAT == 0 && C.icheck == 0 && C.NDT != 1 && C.NODOPT == 0 && C.IVSCO != 1 &&
         !reads.dt && (C.Iupwin == 1 || C.JFAST == 1);
}

template void assemble<Assembly::Laminar>(const PgasArrays&, NetFluxSums*);
template void assemble<Assembly::NetFlux>(const PgasArrays&, NetFluxSums*);
template void assemble<Assembly::Heat>(const PgasArrays&, NetFluxSums*);

}  // namespace pgas

void PGAS_SWEEP(const PgasArrays& a) {
  pgas::free_pairs(a);
  const pgas::PredictorStep s = pgas::begin_predict(a, BAD_VOLUME_PGAS, nullptr);
  pgas::assemble_pass<pgas::Assembly::Laminar>(a, nullptr, &s);
  pgas::end_predict(a, s);
  // C.DT as the residual pass leaves it: the last node's step
  const int32_t nem = C.NEM;
  if (C.ITLOCA == 1 && nem > 0) {
    const topo::ElemTable t = pgas::elem_of(a);
    const int32_t n = gas::node_of(a.node_list, t.at(t.START_BLOCK, nem), t.at(t.NPE_BLOCK, nem));
    C.DT = a.dt_node[n - 1];
  }
  pgas::fold_pairs(a);
  secfnl(a.state, a.res, a.mass, a.fixed, a.dt_node, a.node_num);
}

void PGAS_RESID(const PgasArrays& a) {
  pgas::free_pairs(a);
  pgas::assemble<pgas::Assembly::Laminar>(a, nullptr);
  pgas::fold_pairs(a);
  secfnl(a.state, a.res, a.mass, a.fixed, a.dt_node, a.node_num);
}

}  // namespace tharsil
