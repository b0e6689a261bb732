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
                std::span<const double> sides, const double (*Sw)[NWAVES], const double* dt,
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
      in.side[l] = sides.data() + (int64_t(n) - 1) * gas::SIDE_WIDTH;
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

void TURB_RESID(const PgasArrays& a) {
  const int32_t nem = C.NEM, inode = C.INODE, idim = C.IDIM, idef = C.IDEF, km = C.KMIDEF;
  const bool local = C.ITLOCA == 1, upwind = C.Iupwin == 1, fast = C.JFAST == 1;
  const bool axial = C.IAXIAL == 1, far_flux = C.Nfar == 1, turbulent = C.ITURB == 1;
  const bool heat_flux = C.IBCFIX == 1;
  const double gam = C.GAM;
  const int32_t jwave = C.Jwave;
  const int jw = jwave < NWAVES ? jwave : NWAVES;
  const double gsum = C.GLX * C.GLX + C.GLY * C.GLY + C.GLZ * C.GLZ;
  const bool gravity = gsum > pgas::kGravity;
  const double gc = C.Refl * C.GRAV / (C.Refu * C.Refu);
  const double glx = C.GLX, gly = C.GLY, glz = C.GLZ;
  const double kt = C.ITYPGE;
  const bool first_step = C.NDT == 1;
  const int32_t nodopt = C.NODOPT;
  const BnodeLayout L{inode, idim, C.IBCD};
  const int64_t rows = int64_t(km) * inode;  // THERM_FLAG and WALL_THERM after the rows
  const int R = idim >= 2 ? 2 : 1;           // the radial momentum of an axisymmetric row
  const std::span<const int32_t> far_flags = a.ifr.first(static_cast<std::size_t>(inode));
  const std::span<double> vres = a.visc_res, dres = a.diss_res, tks = tkefac_sum(a);
  pgas::free_pairs(a);
  need_size(vres, rows, "TURB_RESID", "viscous residual sums");
  need_size(dres, rows, "TURB_RESID", "dissipation residual sums");
  const RecordSlots slots(record_layout(element_use(C)));
  // the node states' sides, which the predictor formed from the same states
  const std::span<const double> sides =
      axial ? std::span<const double>{} : pgas::kept_node_sides(a.state, pgas::threaded_nodes());

  // Threads when the sums of the first step (the masses) and the node trace,
  // which run in element order, are not asked for.  A contribution to a node
  // first touched by an earlier block is kept: the three sums and the
  // dissipation taken back (after the KMIDEF-wide sums, IDEF entries), with
  // the time-scale sum last.
  pgas::ElementBlocks& blocks = pgas::element_blocks();
  const std::size_t width = pgas::kept_more_width();
  const bool threaded = !first_step && nodopt == 0 && pgas::threaded_elements() &&
                        blocks.more.size() == blocks.kept.size() * width;
  auto more_of = [&](const pgas::Kept* k) {
    return blocks.more.data() + (k - blocks.kept.data()) * static_cast<std::ptrdiff_t>(width);
  };

  // The element's dissipation o(j) taken back from node n.
  auto take_back = [&](int32_t n, auto&& o) __attribute__((always_inline)) {
    const int32_t* fix = a.fixed.data() + int64_t(n - 1) * km;
    double* r3 = dres.data() + int64_t(n - 1) * km;
    for (int j = 0; j < idef; ++j)
      if (fix[j] != 1) r3[j] -= o(j);
  };

  auto elements = [&](int32_t first, int32_t last, pgas::BlockSink& sink) {
    double sums[3] = {0, 0, 0};          // closure sums of the node trace
    std::array<double, 3 * MAXNPE> W{};  // element wall normals, IDIM per element node
    KeTerms KT;                          // the k-epsilon terms of the element in hand

    StorePass pass(pgas::store_of(a));
    pass.begin();
    const ElemMatrices in_work = slots.base();
    for (int32_t e = first; e <= last; ++e) {
      double UH[KMAX], UA[KMAX];
      const pgas::ElementInHand h =
          pgas::element_in_hand(a, pass, e, km, UH, UA, pgas::Reading::MatricesInPlace);
      const int32_t npe = h.npe, p = h.p;
      bool normals_done = false;
      for (int k = 0; k < idim * npe; ++k) W[k] = 0.0;
      auto element_normals = [&] {
        if (normals_done) return;
        pgas::planar_element_normals(
            a, std::span<double>(W.data(), static_cast<std::size_t>(idim * npe)), p);
        normals_done = true;
      };

      // The element's dissipation of the flow variables is taken back from the
      // nodes that take upwind dissipation (not the no-slip wall nodes), so
      // that it sums to zero over the element and the upwinding conserves mass
      // and energy.
      const pgas::ConservedWeights cw = pgas::conserved_weights(a, p, npe);
      double Dsum[MAXDEF] = {}, taking = 0.0;
      bool takes[MAXNPE], slips[MAXNPE];
      pgas::Kept* kept[MAXNPE];

      // The momentum of a slip-wall node's contribution s loses its component
      // along the wall normal.
      auto tangential = [&](int32_t n, double* s) {
        const double* m = a.normals.data() + L.wall(n);
        const double mx = m[0], my = m[1], mz = idim == 3 ? m[2] : 0.0;
        const double fn = s[1] * mx + s[2] * my + (idim == 3 ? s[3] * mz : 0.0);
        s[1] -= fn * mx;
        s[2] -= fn * my;
        if (idim == 3) s[3] -= fn * mz;
      };

      // Wave weights of the dissipation and the step of every node: the
      // switches Sw, and DTEL in fast runs.
      double Sws[MAXNPE][NWAVES], dts[MAXNPE], dtels[MAXNPE];
      // Node n's contributions (local node i) into its sums, or kept for it:
      // value(j) gives entry j of the three, formed where it is summed (a
      // row written entry by entry and read whole would wait on its
      // stores); `take`: it takes back a share of the element's dissipation.
      // kw and dw: km and idef, as compile-time constants where known.
      auto put = [&](auto kw, auto dw, int i, int32_t n, auto&& value, bool take, bool slip)
          __attribute__((always_inline)) {
        const int K = kw, D = dw;
        const double aj = EW.A1J(i);
        kept[i - 1] = sink.slot(n, e);
        if (kept[i - 1]) {
          double* m = more_of(kept[i - 1]);
          for (int j = 0; j < K; ++j) {
            const Contribution t = value(j);
            m[j] = t.c;
            m[K + j] = t.d;
            m[2 * K + j] = t.o;
            if (j < D) Dsum[j] += cw.w[i - 1] * t.o;
          }
          for (int j = 0; j < D; ++j) m[3 * K + j] = 0.0;
          m[3 * K + D] = turbulent ? aj * KT.TKEFAC : 0.0;
        } else {
          double* r1 = a.res.data() + int64_t(n - 1) * K;
          double* r2 = vres.data() + int64_t(n - 1) * K;
          double* r3 = dres.data() + int64_t(n - 1) * K;
          for (int j = 0; j < K; ++j) {
            const Contribution t = value(j);
            r1[j] += t.c;
            r2[j] += t.d;
            r3[j] += t.o;
            if (j < D) Dsum[j] += cw.w[i - 1] * t.o;
          }
        }
        takes[i - 1] = take;
        slips[i - 1] = slip;
        if (take) taking += cw.w[i - 1] * aj;
        if (first_step) a.mass[n - 1] += aj;
        if (turbulent && !kept[i - 1]) tks[n - 1] += aj * KT.TKEFAC;
      };

      for (int i = 1; i <= npe; ++i) {
        const int32_t n = gas::node_of(a.node_list, p, i);
        gas::node_row(a.state, n, km, km, i);  // checks n
        const int32_t ibn = a.ibn[n - 1], ifr = a.ifr[n - 1];
        double* Sw = Sws[i - 1];
        for (int j = 0; j < NWAVES; ++j) Sw[j] = 1.0;
        dts[i - 1] = local ? a.dt_node[n - 1] : C.DT;
        dtels[i - 1] = C.DTEL;
        if (!upwind) {
          if (!fast) {
            if (!(ifr == 1 || (idim == 1 && ibn == 1))) {
              const double* S = gas::node_row(a.sw_s, n, jwave, jwave, i);
              for (int j = 0; j < NWAVES; ++j) Sw[j] = j < jw ? S[j] : 0.0;
            }
          } else {
            dtels[i - 1] = (ifr == 1 || (idim == 1 && ibn == 1)) ? 1.0 : a.sw_s[n - 1];
          }
        } else if (fast) {
          dtels[i - 1] = 1.0;
        }
      }
      // The upwind terms of planar faces in lanes; an element with a face
      // vector too short for a normal takes the scalar kernels, which report it.
      double OUTS[MAXNPE][KMAX], FNS[MAXNPE][KMAX], UH_p = 0.0;
      const bool in_lanes = !axial && gas::with_velocities(idef, [&](auto nv) {
        return face_lanes<decltype(nv)::value>(a, p, npe, UA, UH, sides, Sws, dts, dtels, turbulent,
                                               OUTS, FNS, UH_p);
      });

      for (int i = 1; i <= npe; ++i) {
        const int32_t n = gas::node_of(a.node_list, p, i);
        C.LNOD = n;
        if (local) C.DT = dts[i - 1];
        if (fast) C.DTEL = dtels[i - 1];
        const double* UN = gas::node_row(a.state, n, km, km, i);
        const double* UR = gas::node_row(a.uref, n, km, km, i);
        double OUT[KMAX] = {};
        const int32_t ibn = a.ibn[n - 1], ifr = a.ifr[n - 1];
        const int32_t v = a.ibn[L.ibvis(n)];
        const int32_t therm = a.fixed[rows + n - 1];
        double* Sw = Sws[i - 1];

        // Direction of the node: its integral vector, with the axisymmetric
        // source weight in the third place.
        const double aj = EW.A1J(i);
        const double nx = EW.B1J(i);
        const double ny = idim >= 2 ? EW.C1J(i) : 0.0;
        const double nz = idim == 3 ? EW.D1J(i) : (axial ? aj * cw.source : 0.0);

        // Upwind dissipation of the jump from the element state to the node.
        const bool ke = turbulent && ifr == 0;
        if (in_lanes) {
          if (!ke || km != idef + 2)  // else the lanes' row is read where it lies
            for (int j = 0; j < (ke ? idef + 2 : idef); ++j) OUT[j] = OUTS[i - 1][j];
        } else {
          TFACE_DISS(UA, UN, OUT, Sw, nx, ny, nz, i);
          if (ke) KE_FACE_DISS(UA, UN, OUT, nx, ny, nz, i);
        }
        const double* out = in_lanes && ke && km == idef + 2 ? OUTS[i - 1] : OUT;

        if (i == 1) {
          const ElemMatrices el = slots.matrices(pass, h.rec, in_work);
          // Elements with a no-slip wall node take the wall layer's viscosity
          // at the wall partners.
          bool at_wall = false;
          for (int k = 1; k <= npe && !at_wall; ++k) {
            const int32_t m = gas::node_of(a.node_list, p, k);
            at_wall = a.ibn[m - 1] == 1 && a.ibn[L.ibvis(m)] == 1;
          }
          const std::span<const double> wall_mu =
              at_wall ? std::span<const double>(PG.wall_mu) : std::span<const double>{};
          // the element's nodes decoded once for both kernels
          keps::with_decoded(a.state, a.node_list, p, npe, [&](const keps::ElemFlow& f) {
            if (axial) {
              C.Renold = TVISC_AX(f, FV, GV, HV, a.node_list, p, el, wall_mu);
              KE_SRC_AX(f, a.node_list, p, el, KT);
            } else {
              C.Renold = TVISC_PL(f, FV, GV, HV, a.node_list, p, el, wall_mu);
              KE_SRC_PL(f, a.node_list, a.coord, p, el, KT);
            }
          });
        }

        // An interior node of a planar run (no wall, no far field, no wall
        // heat flux): the sums below for the run's state size.
        if (!axial && ibn == 0 && ifr == 0 && n != nodopt && km == idef + 2 &&
            !(v == 1 && heat_flux && therm == 2)) {
          gas::with_velocities(idef, [&](auto nv) {
            constexpr int NV = decltype(nv)::value, ND = NV + 2, KD = ND + 2;
            const int32_t* fix = a.fixed.data() + int64_t(n - 1) * km;
            double F[KD] = {}, AZ[KD] = {}, GZ[KD] = {};
            if (in_lanes) {
              for (int j = 0; j < (turbulent ? KD : ND); ++j) F[j] = FNS[i - 1][j];
              C.PWAL = UH_p;
            } else {
              C.PWAL = gas::euler_flux<NV>(gas::primitives<NV>(UH, gam), UH, F, nx, ny, nz);
              if (turbulent) gas::ke_nflux<NV>(UH, F, nx, ny, nz);
            }
            if (gravity) {
              const double m = aj * UN[0];
              GZ[1] = glx * m * gc;
              if (ND > 3) GZ[2] = gly * m * gc;
              if (ND == 5) GZ[3] = glz * m * gc;
            }
            const int at = (i - 1) * ND;
            const double* src = KT.SRCKE.data() + 2 * (i - 1);
            const bool wall_temp = v == 1 && therm == 1;  // no energy residual
            auto value = [&](int j) __attribute__((always_inline)) {
              const double D = j < ND ? -(FV[at + j] + GV[at + j] + HV[at + j])
                                      : (turbulent ? -src[j - ND] : 0.0);
              if (fix[j] == 1 || (wall_temp && j == ND - 1)) return Contribution{};
              return Contribution{F[j] - AZ[j] + GZ[j], D, out[j]};
            };
            put(std::integral_constant<int, KD>{}, std::integral_constant<int, ND>{}, i, n, value,
                true, false);
          });
          continue;
        }

        // Normal flux; far-field nodes take the element average, like the
        // characteristic flux they are closed with.
        double FN[KMAX] = {}, AX[KMAX] = {}, G[KMAX] = {}, B[KMAX] = {};
        const double* UC = ifr == 1 ? UA : UH;
        EUL_FLUX(UC, FN, nx, ny, nz);
        const double P = C.PWAL;
        if (turbulent) KE_NFLUX(UC, FN, nx, ny, nz);

        if (axial) {
          const double t = nz * kt, vr = UC[R] / UC[0];
          AX[0] = UC[R] * t;
          AX[1] = UC[1] * vr * t;
          if (idef > 3) AX[2] = UC[2] * vr * t;
          AX[idef - 1] = vr * t * (P + UC[idef - 1]);
          if (turbulent) {
            AX[idef] = UC[idef] * vr * t;
            AX[idef + 1] = UC[idef + 1] * vr * t;
          }
        }

        if (gravity) {
          const double m = aj * UN[0];
          G[1] = glx * m * gc;
          if (idef > 3) G[2] = gly * m * gc;
          if (idef == 5) G[3] = glz * m * gc;
        }

        // Boundary terms.
        if (ibn == 1 && v == 0) {
          if (idim >= 2)
            element_normals();
          else
            WALL_BFLUX(UH, UA, UN, B, Sw, -nx, 0.0, axial ? -EW.D1J(i) : 0.0, i);
        }
        if (v == 1 && idim >= 2 && heat_flux && therm == 2) element_normals();
        if (ifr == 1 && far_flux) {
          const double* fn = a.normals.data() + L.far(n);
          const double fx = fn[0], fy = idim >= 2 ? fn[1] : 0.0, fz = idim == 3 ? fn[2] : 0.0;
          const double hz = idim == 3 ? -nz : (idim == 1 && axial ? -nz : 0.0);
          ON_FLAGSIDE(far_flags, a.node_list, p, n);
          CHAR_BFLUX(UA, UA, UR, UN, B, Sw, -nx, -ny, hz, fx, fy, fz, i);
          if (turbulent) {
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
            const double* up = un >= 0.0 ? UN : UR;
            B[idef] = m * up[idef] / up[0];
            B[idef + 1] = m * up[idef + 1] / up[0];
          }
        }

        // The node's contributions.
        const double* w = W.data() + int64_t(i - 1) * idim;
        const double wx = w[0], wy = idim >= 2 ? w[1] : 0.0, wz = idim == 3 ? w[2] : 0.0;
        const bool slip = ibn == 1 && ifr == 0 && v == 0 && idim >= 2;
        const bool noslip = ibn == 1 && v == 1;
        const bool closed = ifr == 1 && !far_flux;  // values set by the solution check
        const int32_t* fix = a.fixed.data() + int64_t(n - 1) * km;
        double c[KMAX], d[KMAX], o[KMAX];
        for (int j = 0; j < km; ++j) {
          double cj = FN[j] - AX[j] + G[j];
          if (slip && j >= 1 && j <= idim) cj -= P * (j == 1 ? wx : j == 2 ? wy : wz);
          if ((idim == 1 && ibn == 1 && v == 0) || (ifr == 1 && far_flux)) cj += B[j];
          double dj;
          if (j < idef) {
            const int at = (i - 1) * idef + j;
            dj = -(FV[at] + GV[at] + HV[at]);
            if (j == idef - 1 && v == 1 && heat_flux && therm == 2)
              dj += a.state[rows + n - 1] * std::sqrt(wx * wx + wy * wy + wz * wz);
          } else {
            dj = turbulent ? -KT.SRCKE[static_cast<std::size_t>(2 * (i - 1) + (j - idef))] : 0.0;
          }
          const bool none = fix[j] == 1 || closed;
          c[j] = none ? 0.0 : cj;
          d[j] = none ? 0.0 : dj;
          o[j] = none ? 0.0 : out[j];
        }
        if (slip)
          for (double* s : {c, d, o}) tangential(n, s);
        if (noslip) {
          for (double* s : {c, d, o}) {
            for (int j = 1; j < idef - 1; ++j) s[j] = 0.0;
            for (int j = idef; j < km; ++j) s[j] = 0.0;
          }
          // Nothing crosses a no-slip wall: the upwind dissipation of the jump
          // from the element to a wall node would pump mass and energy through
          // it and thin the wall layer.
          for (int j = 0; j < km; ++j) o[j] = 0.0;
        }
        if (v == 1 && therm == 1) c[idef - 1] = d[idef - 1] = o[idef - 1] = 0.0;
        put(
            km, idef, i, n,
            [&](int j) {
              return Contribution{c[j], d[j], o[j]};
            },
            !noslip && !closed, slip);

        if (n == nodopt) {
          if (idim >= 2 && heat_flux && ibn == 1) element_normals();
          static const double zeros[KMAX] = {};
          node_dump({&a, p, i, n, {nx, ny, nz}, {wx, wy, wz}, UH, out, zeros, 0.0, 0.0, 0.0, sums});
        }
      }

      for (int i = 1; i <= npe; ++i) {
        if (!takes[i - 1]) continue;
        const int32_t n = gas::node_of(a.node_list, p, i);
        if (!slips[i - 1] && !kept[i - 1]) {  // share_of's row, entry by entry
          const double f = pgas::share_factor(taking, EW.A1J(i));
          take_back(n, [&](int j) { return f * Dsum[j]; });
          continue;
        }
        double o[MAXDEF];
        pgas::share_of(taking, EW.A1J(i), Dsum, idef, o);
        if (slips[i - 1]) tangential(n, o);
        if (kept[i - 1]) {
          double* m = more_of(kept[i - 1]) + 3 * km;
          for (int j = 0; j < idef; ++j) m[j] = o[j];
          continue;
        }
        take_back(n, [&](int j) { return o[j]; });
      }
    }
  };

  if (!threaded) {
    pgas::BlockSink direct(nullptr, 0);
    elements(1, nem, direct);
  } else {
    pgas::for_blocks(true, [&](int32_t b, pgas::BlockSink& sink) {
      int32_t first = 0, last = 0;
      pgas::elements_of(blocks, b, first, last);
      elements(first, last, sink);
    });
    // The contributions kept for nodes of an earlier block, in element order.
    pgas::add_kept(blocks, [&](const pgas::Kept& k) {
      const double* m = more_of(&k);
      const int64_t at = int64_t(k.node - 1) * km;
      for (int j = 0; j < km; ++j) {
        a.res[at + j] += m[j];
        vres[at + j] += m[km + j];
        dres[at + j] += m[2 * km + j];
      }
      take_back(k.node, [&](int j) { return m[3 * km + j]; });
      if (turbulent) tks[k.node - 1] += m[3 * km + idef];
    });
  }
  if (C.NPERI != 0) {
    pgas::fold_pairs(a);
    PERI_FOLD(vres, a.mass, a.dt_node, a.peri_pairs, km, false);
    PERI_FOLD(dres, a.mass, a.dt_node, a.peri_pairs, km, false);
    for (int32_t i = 0; i < C.NPERI; ++i) {  // the time-scale sums as the masses
      const int32_t sl = a.peri_pairs[static_cast<std::size_t>(i)],
                    ms = a.peri_pairs[static_cast<std::size_t>(C.NPERI + i)];
      if (sl != ms) tks[ms - 1] += std::exchange(tks[sl - 1], 0.0);
    }
  }
  turfnl(a.state, a.res, vres, dres, a.mass, a.fixed, a.dt_node, a.node_num);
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
