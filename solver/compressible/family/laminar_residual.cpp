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
                                 const double* EA, const double* EB, std::span<const double> sides,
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
      in.side[l] = sides.data() + (int64_t(n) - 1) * gas::SIDE_WIDTH;
      in.sc[l] = central_b ? &left.s : &prim_a;
      in.UC[l] = central_b ? EB : EA;
      in.g[l] = f.g;
      in.sw[l] = f.Sw;
      in.dt[l] = dt;
      in.dtel[l] = dtel;
    }
    for (int l = std::max(live, 1); l < W; ++l) {  // the rest repeat the last node
      in.side[l] = in.side[l - 1];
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

// The rows a threaded pass started from (sized on first use).
std::vector<double> HELD_ROWS;

void hold_rows(std::span<const double> res, int64_t rows) {
  if (int64_t(HELD_ROWS.size()) < rows) HELD_ROWS.resize(static_cast<std::size_t>(rows));
  std::copy(res.begin(), res.begin() + rows, HELD_ROWS.begin());
}
void put_back_rows(std::span<double> res, int64_t rows) {
  std::copy(HELD_ROWS.begin(), HELD_ROWS.begin() + rows, res.begin());
}

// Element e's two predicted states (n values each) into A and B, left in
// their rows.
void read_element_states(const PgasArrays& a, int32_t e, int n, double* A, double* B) {
  const int64_t at = int64_t(e - 1) * C.KMIDEF;
  for (int k = 0; k < n; ++k) {
    A[k] = a.pred1[static_cast<std::size_t>(at + k)];
    B[k] = a.pred2[static_cast<std::size_t>(at + k)];
  }
}

// The residual pass of assemble; with `fused`, each element's predicted
// states are formed in the same sweep (one_sweep()), and no node step is read.
template <Assembly V>
void assemble_pass(const PgasArrays& a, NetFluxSums* ns, const PredictorStep* fused) {
  constexpr bool NET = V == Assembly::NetFlux;
  constexpr bool HEAT = V == Assembly::Heat;
  const int32_t nem = C.NEM, inode = C.INODE, idim = C.IDIM, idef = C.IDEF, km = C.KMIDEF;
  const bool local = C.ITLOCA == 1, upwind = C.Iupwin == 1, fast = C.JFAST == 1;
  const bool axial = C.IAXIAL == 1, viscous = C.IVSCO == 1, far_flux = C.Nfar == 1;
  const bool heat_flux = C.IBCFIX == 1;
  const int32_t jwave = C.Jwave;
  const int jw = jwave < NWAVES ? jwave : NWAVES;
  const double gsum = C.GLX * C.GLX + C.GLY * C.GLY + C.GLZ * C.GLZ;
  const bool gravity = gsum > kGravity;
  const double gc = C.Refl * C.GRAV / (C.Refu * C.Refu);
  const double glx = C.GLX, gly = C.GLY, glz = C.GLZ;
  const bool first_step = C.NDT == 1;
  const int32_t nodopt = C.NODOPT;
  const BnodeLayout L{inode, idim, C.IBCD};
  const int64_t therm0 = int64_t(km) * inode;  // THERM_FLAG and WALL_THERM after the rows
  const std::span<const int32_t> far_flags = a.ifr.first(static_cast<std::size_t>(inode));
  const bool materials = C.IELMAT == 1;
  const int32_t nem4 = 4 * nem;

  const double gam = C.GAM;
  const bool arith_c = C.MONO == Method::res;
  // Threads when the sums of the first step (the masses), the net-flux sums
  // and the node dump, which run in element order, are not asked for.
  const bool threaded = V == Assembly::Laminar && !first_step && nodopt == 0 && threaded_elements();
  const std::span<const double> node_sides = NET     ? std::span<const double>{}
                                             : fused ? fused->node_sides
                                                     : kept_node_sides(a.state, threaded_nodes());
  const bool node_steps = local && !fused;  // the faces read this step's node steps
  std::atomic<bool> redo = false;

  // Adds a node's contribution d to its residual row Rs, then zeroes the
  // momentum (zero bit 0) or the energy (bit 1); bit 2: a slip-wall node,
  // whose residual keeps no normal momentum.  True when it does not.
  auto add = [&](double* Rs, const double* d, int32_t zero, int32_t n, double& rn) {
    for (int k = 0; k < idef; ++k) Rs[k] += d[k];
    if (zero & 1)
      for (int k = 1; k < idef - 1; ++k) Rs[k] = 0.0;
    if (zero & 2) Rs[idef - 1] = 0.0;
    if (!(zero & 4)) return false;
    const double* m = a.normals.data() + L.wall(n);
    const double mx = m[0], my = m[1], mz = idim == 3 ? m[2] : 0.0;
    rn = Rs[1] * mx + Rs[2] * my + (idim == 3 ? Rs[3] * mz : 0.0);
    return std::abs(rn) > 1e-9;
  };

  auto elements = [&](int32_t first, int32_t last, BlockSink& sink, bool in_threads) {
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

    StorePass pass(store_of(a));
    pass.begin();
    for (int32_t e = first; e <= last; ++e) {
      double EA[MAXDEF], EB[MAXDEF];
      ElementInHand h;
      ElemIntegrals el;
      if (fused) {
        if (!predicted_states(a, *fused, pass, e, true, in_threads, redo, h, el, EA, EB)) return;
      } else {
        // in threads the states stay in their rows, for a serial pass that
        // redoes this one (the predictor writes them afresh)
        h = in_threads ? element_record(a.elem_table, pass, e, true) : element_in_hand(a, pass, e, idef, EA, EB);
        if (in_threads) read_element_states(a, e, idef, EA, EB);
        el = integrals_of(EW);
      }
      const int32_t npe = h.npe, p = h.p;
      bool normals_done = false, visc_done = false, w_clear = false;
      // W holds zeros until the element's normals are asked for
      auto clear_w = [&] {
        if (w_clear) return;
        for (int k = 0; k < idim * npe; ++k) W[k] = 0.0;
        w_clear = true;
      };
      auto element_normals = [&] {
        if (normals_done) return;
        clear_w();
        planar_element_normals(a, std::span<double>(W.data(), static_cast<std::size_t>(idim * npe)),
                               p);
        normals_done = true;
      };

      if (HEAT && materials && a.elem_table[nem4 + e - 1] >= 2) {
        // Solid element: its lumped mass and, in viscous runs, conduction in
        // the energy equation.
        if (heat_flux && idim > 1) {
          for (int i = 1; i <= npe; ++i)
            if (a.fixed[therm0 + gas::node_of(a.node_list, p, i) - 1] == 2) {
              element_normals();
              break;
            }
        }
        clear_w();
        if (viscous) SOLID_COND(a.node_list, a.fixed, a.state, cond.data(), W.data(), p);
        for (int i = 1; i <= npe; ++i) {
          const int32_t n = gas::node_of(a.node_list, p, i);
          C.LNOD = n;
          if (first_step) a.mass[n - 1] += el.A1J[i - 1];
          if (viscous) gas::node_row(a.res, n, km, idef, i)[idef - 1] += cond[i - 1];
        }
        continue;
      }

      // First pass: the upwind flux at every node of the element.
      const ConservedWeights cw = conserved_weights(a, p, npe, &el);
      double Dsum[MAXDEF] = {};
      bool lanes = false;  // the fluxes are in FL, already taken back
      gas::with_velocities(idef, [&](auto nv) {
        constexpr int NV = decltype(nv)::value;
        // the element's states, shared by the faces to its nodes
        // (initialised where they are declared, so that they are formed in place)
        const bool formed = !NET && ahead_e == e;
        const gas::RoeSide<NV> left = NET      ? gas::RoeSide<NV>{}
                                      : formed ? as_side<NV>(ahead.left)
                                               : gas::roe_side_of<NV>(EB, gam, arith_c);
        const gas::Prim<NV> prim_a = NET      ? gas::Prim<NV>{}
                                     : formed ? as_prim<NV>(ahead.prim_a)
                                              : gas::primitives<NV>(EA, gam);
        if constexpr (!NET) {
          if (!fused && e < last) {  // the next element's states, still in its rows
            const double* P1 = a.pred1.data() + int64_t(e) * km;
            const double* P2 = a.pred2.data() + int64_t(e) * km;
            ahead.left = as_side<3>(gas::roe_side_of<NV>(P2, gam, arith_c));
            ahead.prim_a = as_prim<3>(gas::primitives<NV>(P1, gam));
            ahead_e = e + 1;
          }
        }
        // What a node's face takes: its step and switches (dt, dtel, f.Sw),
        // its face vector f.g; true when its central state is EB.  dt and
        // dtel carry over from the node before where the run leaves them.
        auto face_inputs = [&](int i, NodeFlux& f, int32_t n, double& dt, double& dtel) {
          if (node_steps) dt = a.dt_node[n - 1];
          gas::node_row(a.state, n, km, idef, i);  // checks n
          const int32_t ibn = a.ibn[n - 1], ifr = a.ifr[n - 1];
          f.g[0] = el.B1J[i - 1];
          f.g[1] = idim >= 2 ? el.C1J[i - 1] : 0.0;
          f.g[2] = idim == 3 ? el.D1J[i - 1] : 0.0;
          if (axial) f.g[2] = NET && idim == 1 ? el.D1J[i - 1] : el.A1J[i - 1] * cw.source;
          // wave weights of the dissipation
          for (double& w : f.Sw) w = 1.0;
          if (!upwind) {
            if (!fast) {
              if (!(ifr == 1 || (idim == 1 && ibn == 1))) {
                const double* S = gas::node_row(a.sw_s, n, jwave, jwave, i);
                for (int j = 0; j < NWAVES; ++j) f.Sw[j] = j < jw ? S[j] : 0.0;
              }
            } else {
              const double d = ifr == 1 ? 1.0 : a.sw_s[n - 1];
              dtel = (idim == 1 && ibn == 1) ? 1.0 : d;
            }
          } else if (fast) {
            dtel = 1.0;
          }
          return ifr == 1;
        };
        // The node's dissipation, its flux less the conservative part: the
        // Euler flux E of UC and the axisymmetric source of UC.
        auto add_dissipation = [&](int i, const NodeFlux& f, const double* UC, double* E) {
          if (axial) {
            double Q[MAXDEF];
            if (NET && idim == 1) {
              for (int k = 0; k < idef; ++k) Q[k] = 0.0;
              Q[1] = -C.PWAL * f.g[2];  // the pressure source of the net-flux kernels
            } else {
              AXIAL_SOURCE(UC, Q, f.g[2]);
            }
            for (int k = 0; k < idef; ++k) E[k] -= C.ITYPGE * Q[k];
          }
          gas::add_dissipation(cw.w[i - 1], f.F, E, idef, Dsum);
        };
        auto scalar_faces = [&] {
          for (int i = 1; i <= npe; ++i) {
            NodeFlux& f = nf[i - 1];
            const int32_t n = gas::node_of(a.node_list, p, i);
            for (int k = 0; k < idef; ++k) f.F[k] = f.X1[k] = f.X2[k] = 0.0;
            const bool central_b = face_inputs(i, f, n, C.DT, C.DTEL);
            const double* Un = gas::node_row(a.state, n, km, idef, i);
            const double* UC = central_b ? EB : EA;
            const double gx = f.g[0], gy = f.g[1], gz = f.g[2];
            double E[MAXDEF];
            bool long_face = false;
            if constexpr (NET) {
              FLUX_ROE(UC, EB, Un, f.F, f.Sw, gx, gy, gz, i, f.X1, f.X2);
              f.P = C.PWAL;
              EUL_FLUX(UC, E, gx, gy, gz);
              double nh[3];
              long_face = gas::unit_normal(C.NDIM1, gx, gy, gz, nh) >= gas::MIN_FACE_VECTOR;
            } else {
              const double an =
                  gas::roe_flux<NV>(UC, central_b ? left.s : prim_a, left,
                                    side_of<NV>(node_sides, n), f.F, E, f.Sw, gx, gy, gz, 2, i);
              f.P = C.PWAL;
              long_face = an >= gas::MIN_FACE_VECTOR;
            }
            if (long_face) add_dissipation(i, f, UC, E);
            C.PWAL = f.P;
          }
        };
        if constexpr (!NET) {
          // Planar and two-dimensional axisymmetric faces in lanes; an
          // element with a face vector too short for a normal takes the
          // scalar faces, which report it.
          if ((!axial || idim == 2) &&
              gas::with_count<gas::LANES, 2 * gas::LANES>(npe, [&]<int NPE>() {
                return lane_faces<NV, NPE>(a, p, npe, left, prim_a, EA, EB, node_sides, nf,
                                           face_inputs, Dsum, cw, el.A1J, FL, axial);
              })) {
            lanes = true;
            return;
          }
        }
        scalar_faces();
      });
      // The element's dissipation sums to zero over its nodes (weighted by
      // radius in axisymmetric runs): its total is taken back from the nodes by
      // their weights, so that the upwinding conserves mass, momentum and energy.
      for (int i = 1; i <= npe && !lanes; ++i) {
        double d[MAXDEF];
        share_of(cw.total, el.A1J[i - 1], Dsum, idef, d);
        for (int k = 0; k < idef; ++k) {
          nf[i - 1].F[k] -= d[k];
          nf[i - 1].X2[k] -= d[k];
        }
      }

      // Second pass: the other terms and the sums.  The fluxes of each four
      // nodes come out of the lanes as rows (store_rows4); those of the
      // nodes after them entry by entry.
      const int full = lanes ? npe / gas::LANES : 0;
      for (int g = 0; g < full; ++g) {
        const int at = g * gas::LANES;
        double* const rows[gas::LANES] = {nf[at].F, nf[at + 1].F, nf[at + 2].F, nf[at + 3].F};
        gas::store_rows4(FL[g], idef, rows);
      }
      for (int i = 1; i <= npe; ++i) {
        NodeFlux& f = nf[i - 1];
        if (lanes && i > full * gas::LANES)
          for (int k = 0; k < idef; ++k) f.F[k] = FL[(i - 1) / gas::LANES][k][(i - 1) % gas::LANES];
        const int32_t n = gas::node_of(a.node_list, p, i);
        C.LNOD = n;
        if (node_steps) C.DT = a.dt_node[n - 1];
        const double* Un = gas::node_row(a.state, n, km, idef, i);
        double* Rs = gas::node_row(a.res, n, km, idef, i);
        const double* F = f.F;
        const int32_t ibn = a.ibn[n - 1], ifr = a.ifr[n - 1];
        const int32_t v = HEAT ? C.IVSCO : a.ibn[L.ibvis(n)];
        const int32_t therm = a.fixed[therm0 + n - 1];

        if (viscous && !visc_done) {
          if (axial)
            VISC_AX(a.state, FV, GV, HV, a.node_list, p, matrices_of(EW));
          else
            VISC_PL(a.state, FV, GV, HV, a.node_list, p, matrices_of(EW), elavg);
          visc_done = true;
        }

        if constexpr (!NET) {
          // An interior node (no wall, no far field, no wall heat flux): the
          // same sums as below, for the state size of the run, straight into
          // its row.
          if (ibn == 0 && ifr == 0 && n != nodopt && !(v == 1 && heat_flux && therm == 2)) {
            gas::with_velocities(idef, [&](auto nv) {
              constexpr int ND = decltype(nv)::value + 2;
              const int32_t* fix = a.fixed.data() + int64_t(n - 1) * km;
              const int at = (i - 1) * ND;
              double G[ND] = {};
              if (gravity) {
                const double m = el.A1J[i - 1] * Un[0];
                G[1] = glx * m * gc;
                if (ND > 3) G[2] = gly * m * gc;
                if (ND == 5) G[3] = glz * m * gc;
              }
              // entry k of the contribution, formed where it is summed (a row
              // written entry by entry and read whole would wait on its stores)
              auto d = [&](int k) __attribute__((always_inline)) {
                const double q = viscous ? -(FV[at + k] + GV[at + k] + HV[at + k]) : 0.0;
                return fix[k] == 1 ? 0.0 : (G[k] + F[k]) + q;
              };
              const int32_t zero = v == 1 && therm == 1 ? 2 : 0;
              if (Kept* k = sink.slot(n, e)) {
                for (int j = 0; j < ND; ++j) k->v[j] = d(j);
                k->zero = zero;
              } else {
                for (int j = 0; j < ND; ++j) Rs[j] += d(j);
                if (zero) Rs[ND - 1] = 0.0;
              }
            });
            if (first_step) a.mass[n - 1] += el.A1J[i - 1];
            continue;
          }
        }

        const double* Rn = gas::node_row(a.uref, n, km, idef, i);
        double B[MAXDEF] = {}, G[MAXDEF] = {}, Cn[MAXDEF] = {};
        double Y1[MAXDEF] = {}, Y2[MAXDEF] = {};
        double Sw[NWAVES];
        for (int j = 0; j < NWAVES; ++j) Sw[j] = f.Sw[j];
        const double *X1 = f.X1, *X2 = f.X2;
        const double gx = f.g[0], gy = f.g[1], gz = f.g[2];
        const double P = f.P;

        if (gravity) {
          const double m = el.A1J[i - 1] * Un[0];
          G[1] = glx * m * gc;
          if (idef > 3) G[2] = gly * m * gc;
          if (idef == 5) G[3] = glz * m * gc;
        }

        if (ibn == 1 && v == 0) {
          if (idim >= 2) {
            element_normals();
          } else {
            const double nz = (axial && !HEAT) ? -gz : 0.0;
            if constexpr (NET)
              FLUX_WALL(EA, EB, Un, B, Sw, -gx, 0.0, nz, i);
            else
              WALL_BFLUX(EA, EB, Un, B, Sw, -gx, 0.0, nz, i);
          }
        }
        if (v == 1 && idim >= 2 && heat_flux && therm == 2) element_normals();

        if (ifr == 1 && far_flux) {
          const double* fn = a.normals.data() + L.far(n);
          const double fx = fn[0], fy = idim >= 2 ? fn[1] : 0.0, fz = idim == 3 ? fn[2] : 0.0;
          const double hz = idim == 3 ? -gz : (idim == 1 && axial && !HEAT ? -gz : 0.0);
          // a line's far-field node is a side of its own
          if (idim == 1)
            C.ISIDEF = 1;
          else
            ON_FLAGSIDE(far_flags, a.node_list, p, n);
          if constexpr (NET)
            FLUX_CHAR(EB, EB, Rn, Un, B, Sw, -gx, -gy, hz, fx, fy, fz, i, Y1, Y2);
          else
            CHAR_BFLUX(EB, EB, Rn, Un, B, Sw, -gx, -gy, hz, fx, fy, fz, i);
        }

        // The node's contribution.
        clear_w();
        const double* w = W.data() + int64_t(i - 1) * idim;
        const double wx = w[0], wy = idim >= 2 ? w[1] : 0.0, wz = idim == 3 ? w[2] : 0.0;
        const bool slip = ibn == 1 && ifr == 0 && v == 0 && idim >= 2;
        const int32_t* fix = a.fixed.data() + int64_t(n - 1) * km;
        for (int k = 0; k < idef; ++k) {
          const int at = (i - 1) * idef + k;
          double q = viscous ? -(FV[at] + GV[at] + HV[at]) : 0.0;
          if (v == 1 && heat_flux && therm == 2 && k == idef - 1)
            q += a.state[therm0 + n - 1] * std::sqrt(wx * wx + wy * wy + wz * wz);
          double t = G[k] + F[k];
          if (slip && k >= 1 && k <= idim) t -= P * (k == 1 ? wx : k == 2 ? wy : wz);
          if (idim == 1 && ibn == 1) t += B[k];
          const double s = (far_flux && ifr == 1) ? t + B[k] : t;
          Cn[k] = fix[k] == 1 ? 0.0 : ((ifr == 1 && !far_flux) ? 0.0 : s + q);
          if constexpr (NET) {
            ns->invs[k] += X1[k];
            ns->arti[k] += X2[k];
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
        // The node's contribution d; wall nodes: a no-slip wall keeps no
        // momentum residual (nor energy at a fixed temperature), a slip wall
        // only the tangential momentum.
        double d[MAXDEF];
        int32_t zero = 0;
        for (int k = 0; k < idef; ++k) d[k] = Cn[k];
        if (v == 1) {
          if (ibn == 1) {
            for (int k = 1; k < idef - 1; ++k) d[k] = 0.0;
            zero |= 1;
          }
          if (therm == 1) zero |= 2;
        } else if (ibn == 1 && idim >= 2) {
          const double* m = a.normals.data() + L.wall(n);
          const double mx = m[0], my = m[1], mz = idim == 3 ? m[2] : 0.0;
          lf2 = Cn[1];
          lf3 = Cn[2];
          lf4 = idim == 3 ? Cn[3] : 0.0;
          const double fn = lf2 * mx + lf3 * my + lf4 * mz;
          d[1] = lf2 - fn * mx;
          d[2] = lf3 - fn * my;
          if (idim == 3) d[3] = lf4 - fn * mz;
          zero |= 4;
        }
        double rn = 0;
        if (Kept* k = sink.slot(n, e)) {
          for (int j = 0; j < idef; ++j) k->v[j] = d[j];
          k->zero = zero;
        } else if (add(Rs, d, zero, n, rn)) {
          if (in_threads) {  // the listing is written by the serial pass, in element order
            redo = true;
            return;
          }
          const double* m = a.normals.data() + L.wall(n);
          const double mx = m[0], my = m[1], mz = idim == 3 ? m[2] : 0.0;
          {
            WallCheck wc;
            wc.W1M = EA;
            wc.W0 = EB;
            wc.QEM = Un;
            wc.EXM = F;
            wc.FD = Rs;
            wc.FNORM = rn;
            wc.CXX = mx;
            wc.CYY = my;
            wc.CZZ = mz;
            wc.SUMB = sums[0];
            wc.SUMC = sums[1];
            wc.SUMD = sums[2];
            wc.BKK = wx;
            wc.CKK = wy;
            wc.DKK = wz;
            wc.F2 = lf2;
            wc.F3 = lf3;
            wc.F4 = lf4;
            wc.B1J = gx;
            wc.C1J = gy;
            wc.D1J = gz;
            wc.INO = n;
            wc.IM = e;
            WALL_DUMP(wc);
          }
        }

        if (first_step) a.mass[n - 1] += el.A1J[i - 1];

        if (n == nodopt) {
          node_dump({&a, p, i, n, {gx, gy, gz}, {wx, wy, wz}, EA, F, Cn, lf2, lf3, lf4, sums});
        }
      }
    }
  };

  // The contributions kept for nodes of an earlier block, in element order;
  // those of slip-wall nodes, whose sums may be listed, on the calling thread
  // in list order.  A sum to be listed ends the threaded pass: the serial
  // pass redoes it and writes the listings in element order.
  auto kept = [&](ElementBlocks& blocks) {
    bool listing = false;
    add_kept(blocks, [](const Kept& k) { return (k.zero & 4) != 0; }, [&](const Kept& k) {
      if (listing) return;
      double rn = 0;
      double* Rs = gas::node_row(a.res, k.node, km, idef, 1);
      listing = add(Rs, k.v, k.zero, k.node, rn);
    });
    return !listing;
  };
  // A threaded sweep stopped by its predictor leaves sums the serial sweep redoes.
  // The residual of a two-fluid step already holds the particle pass's
  // sources: a threaded pass keeps a copy for the serial one to start from.
  const int64_t rows = int64_t(inode) * km;
  const bool sums_before = threaded && flow_kind(C).two_fluid;
  if (sums_before) hold_rows(a.res, rows);
  auto clear = [&] {
    if (sums_before) {
      put_back_rows(a.res, rows);
      return;
    }
    for (int64_t k = 0; k < rows; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
  };
  element_pass(threaded, redo, elements, kept, clear);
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
