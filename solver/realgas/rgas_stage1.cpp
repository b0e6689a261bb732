// Stage 1 of the reacting step: element by element the integrals of every
// unknown and of its flux divergence (less the production of the species),
// the species step limit, the predicted half-step state and the element
// average turned into mixture records, the element's step cut while either
// has no density or temperature, the wave-strength sums of the dissipation
// switch and the node steps.  No allocation and no formatted output on the
// normal path.
#include <atomic>
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/compressible/dissipation_switch.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/realgas/rgas_kernels.hpp"
#include "solver/realgas/rgas_threads.hpp"

namespace tharsil {

using gas::node_of;
using gas::node_row;

namespace {

constexpr int kMaxCuts = 100;

// The element's integrals of its unknowns (A) and of their flux divergence
// (F), and the mean of its node temperatures (K).
struct ElementSums {
  double A[RGAS_MAXK], F[RGAS_MAXK];
  double Te = 0;
};

void element_sums(const RgasArrays& a, int32_t start, int32_t npe, ElementSums& s) {
  const int32_t idef = C.IDEF, km = C.KMIDEF, idim = C.IDIM, lu = RGS.LUOLD;
  const UoldPos q = uold_positions();
  const double kt = C.ITYPGE;
  const bool react = C.KREACT == 1;
  for (int k = 0; k < km; ++k) s.A[k] = s.F[k] = 0.0;
  double tsum = 0;
  for (int i = 1; i <= npe; ++i) {
    const int32_t n = node_of(a.node_list, start, i);
    const double ai = EW.A1J(i), bi = EW.B1J(i);
    const double ci = idim >= 2 ? EW.C1J(i) : 0.0, di = idim == 3 ? EW.D1J(i) : 0.0;
    for (int k = 1; k <= idef; ++k) {
      s.A[k - 1] += ai * EMATK(i, k, 1);
      s.F[k - 1] +=
          bi * EMATK(i, k, 2) + ci * EMATK(i, k, 3) + di * (EMATK(i, k, 4) + kt * EMATK(i, k, 6));
    }
    const double* r = node_row(a.uold, n, lu, lu, i);
    tsum += r[q.T];
    if (km == idef) continue;
    const double* U = node_row(a.state, n, km, km, i);
    const double u = r[q.u], v = idef >= 4 ? r[q.u + 1] : 0.0, w = idef == 5 ? r[q.u + 2] : 0.0;
    const double flux = bi * u + ci * v + di * (kt * v + w);
    for (int k = idef; k < km; ++k) {
      double P = flux * U[k];
      if (react) P -= ai * r[q.wdot + k - idef];
      s.A[k] += ai * U[k];
      s.F[k] += P;
    }
  }
  s.Te = C.Reft * tsum / npe;
}

// The species step limit of the element's first attempt.
void species_limit(const ElementSums& s, double& dt) {
  const int32_t idef = C.IDEF, km = C.KMIDEF;
  const double e = sp(1e-10f), cfl = C.CFL;
  const bool local = C.ITLOCA == 1;
  for (int j = idef; j < km; ++j) {
    const double dtc =
        s.F[j] > 0.0 ? cfl * (std::abs(s.A[j]) + e) / (std::abs(s.F[j]) + e)
                     : cfl * (std::abs(s.A[0] - s.A[j]) + e) / (std::abs(s.F[0] - s.F[j]) + e);
    if (local) {
      if (dt >= dtc) dt = dtc;
      if (C.DTALLOW >= dt) C.DTALLOW = dt;
    } else if (C.DTALLOW > dtc) {
      C.DTALLOW = dtc;
    }
  }
}

// The strengths S of one element's wave at node n added to the switch sums.
void global_cut_message() {
  static const rt::Format f("(1X,'had been reduced to, DT = ',E12.6)");
  rt::say(" ");
  rt::say(" Due to the stability consideration the value of DT");
  rt::say(f, {C.DT});
  rt::say(" First time level calculation");
}

}  // namespace

void RGAS_STAGE1(const RgasArrays& a) {
  const int32_t inode = C.INODE, km = C.KMIDEF, idim = C.IDIM;
  const int32_t le = RGS.Lelmdo, lu = RGS.LUOLD;
  const bool upwind = C.Iupwin == 1, fast = C.JFAST == 1, local = C.ITLOCA == 1;
  const int32_t jwave = C.Jwave;
  const int jw = jwave < NWAVES ? jwave : NWAVES;
  const bool sums = !upwind && !fast;
  const bool third = idim == 3 || C.IAXIAL == 1;
  const double q1 = C.Q1ST, q2 = C.Q2ND, cut = sp(0.9f), small = sp(1e-6f);
  const int32_t* ikn = a.iknwrk.data();

  auto clear = [&](bool all) {
    const int64_t n = int64_t(fast ? 1 : jwave) * inode;
    for (int64_t i = 0; i < n; ++i) {
      a.sw_a[i] = a.sw_b[i] = 0.0;
      if (all) a.sw_s[i] = 0.0;
    }
  };
  if (!upwind) {
    clear(true);
    if (fast) RGAS_NODWGT(a.elem_table, a.node_list, a.sw_a, a.sw_b, a.sw_s, a.uold);
  }
  if (C.NDT >= 2) C.DTALLOW = C.DT;

  const StoreArrays store{a.coord, a.node_list, a.elem_table, a.yavg, a.store, element_use(C)};
  // In threads, an element that would write a report (a bad volume, a
  // density below 1e-6, short weights, the last cut) stops the threaded
  // pass; the serial pass then reports it in element order.
  const bool threaded = pgas::threaded_elements();
  const rgas::WorkerStart start_of{MIX, a.rknwrk};
  std::atomic<bool> redo = false, any_cut = false;
  auto elements = [&](int32_t first, int32_t last, pgas::BlockSink& sink, bool in_threads) {
    double* rkn = in_threads ? rgas::worker_library(start_of) : a.rknwrk.data();
    StorePass pass(store);
    pass.begin();
    ElementSums s;
    double W[2 * RGAS_MAXK];
    for (int32_t e = first; e <= last; ++e) {
      double dt = C.DT;
      const pgas::ElementInHand head = pgas::element_record(a.elem_table, pass, e, false);
      const int32_t npe = head.npe, start = head.p;
      ElemIntegrals el;
      if (!pgas::element_integrals(a.node_list, a.coord, e, start, BAD_VOLUME, in_threads, redo,
                                   el))
        return;
      if (local) {
        dt = RGAS_ELMDT(a.uold, a.node_list, start, el);
        if (C.DTALLOW >= dt) C.DTALLOW = dt;
      } else if (C.NDT == 1) {
        const double d = RGAS_ELMDT(a.uold, a.node_list, start, el);
        if (d < C.DTALLOW) C.DTALLOW = d;
      }
      RGAS_STG1KR(start, a.node_list, a.state, a.uold, npe);
      element_sums(a, start, npe, s);
      if (C.KREACT == 1 && km > C.IDEF) species_limit(s, dt);

      double* rec = a.elmdo.data() + int64_t(e - 1) * le;
      double* rec1 = a.elmdo1.data() + int64_t(e - 1) * le;
      for (int cuts = 0;; ++cuts) {
        const double vol = EW.VOLUME;
        for (int k = 0; k < km; ++k) {
          W[k] = (s.A[k] - q1 * 0.5 * dt * s.F[k]) / vol;
          W[km + k] = (s.A[k] - q2 * 0.5 * dt * s.F[k]) / vol;
        }
        if (in_threads && (!(W[0] >= small) || !(W[km] >= small) || cuts >= kMaxCuts)) {
          redo = true;
          return;
        }
        MIX.ITFAIL = 0;
        bool failed = W[0] < 0.0;
        if (!failed) {
          elmdco(ikn, rkn, a.elmdo.data(), a.elmdo1.data(), W, s.Te, e, 1);
          failed = MIX.ITFAIL == 1;
        }
        if (!failed) {
          elmdco(ikn, rkn, a.elmdo.data(), a.elmdo1.data(), W, s.Te, e, 0);
          failed = MIX.ITFAIL == 1;
        }
        if (!failed) break;
        if (cuts >= kMaxCuts)
          RGAS_NEGSTOP(pgas::input_element(a.elem_map, e), cuts, dt, MIX.ITFAIL == 1 ? s.Te : W[0]);
        dt *= cut;
        any_cut = true;
      }

      if (C.DTALLOW >= dt) C.DTALLOW = dt;
      a.dt_elem[e - 1] = dt;
      if (!sums) continue;
      for (int i = 1; i <= npe; ++i) {
        const int32_t n = node_of(a.node_list, start, i);
        C.LNOD = n;
        double S[NWAVES] = {0, 0, 0, 0, 0};
        const double* N = node_row(a.uold, n, lu, lu, i);
        const double B = EW.B1J(i), Cw = idim >= 2 ? EW.C1J(i) : 0.0, D = third ? EW.D1J(i) : 0.0;
        if (in_threads && rgas::short_weights(B, Cw, D)) {
          redo = true;
          return;
        }
        RGAS_BNDNORM(rec, rec1, W, N, S, EW.A1J(i), B, Cw, D, 1);
        if (pgas::Kept* k = sink.slot(n)) {
          for (int w = 0; w < jw; ++w) k->v[w] = S[w];
          continue;
        }
        gas::add_strengths(a.sw_a, a.sw_b, n, S);
      }
    }
  };

  for (bool first = true;; first = false) {
    any_cut = false;
    redo = false;
    pgas::element_pass(threaded, redo, elements, pgas::kept_strengths(sums, a.sw_a, a.sw_b), [&] {
      if (sums) clear(false);
      any_cut = false;  // the serial pass cuts afresh
    });
    if (local || !first || !any_cut) break;
    if (C.DT > C.DTALLOW) C.DT = C.DTALLOW;
    global_cut_message();
    if (sums) clear(false);  // the second pass starts from cleared sums
  }

  if (sums) DISS_POW(a.sw_b, a.sw_a, a.sw_s);
  if (local) NODE_DT(a.dt_elem, a.dt_node, a.adj_ptr, a.adj_elems);
  if (C.NDT == 1) {
    rt::say(rt::list_text({"Maximum allowed DT_real = ", C.DTALLOW * C.Refl / C.Refu}));
    warn_step_above_allowed();
  }
}

}  // namespace tharsil
