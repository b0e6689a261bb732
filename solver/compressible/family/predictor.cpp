// The explicit predictor of the perfect-gas step, laminar and k-epsilon:
// element time steps, the two element states advanced by half a step with
// the element-averaged flux divergence, the wave-strength sums of the
// dissipation switch and, under local time stepping, the nodal steps.  No
// allocation and no formatted output on the normal path.
#include <atomic>
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/compressible/dissipation_switch.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/family/core.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/family/node_sides.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "solver/compressible/roe_lanes.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/element/coefficient_store.hpp"

namespace tharsil {

namespace {

// A state from which a time step can be formed.
bool physical(const double* U, int idef, double gam) {
  const double rho = U[0];
  double m2 = 0;
  for (int k = 1; k < idef - 1; ++k) m2 += U[k] * U[k];
  const double p = (gam - 1.0) * (U[idef - 1] - 0.5 * m2 / rho);
  return rho > 0 && p > 0 && std::isfinite(rho) && std::isfinite(p);
}

// The wave strengths of the faces from the element state `left` to its npe
// nodes, LANES faces at a time (the bits of roe_flux mode 1), handed to
// take(k, n, s) in node order; face(k, g) gives node k's face vector and
// number.  False, with nothing taken, when a face vector is too short for a
// normal.
template <int NV, class Face, class Take>
bool strength_lanes(const gas::NodeSides& sides, const gas::RoeSide<NV>& left, int npe,
                    Face&& face, Take&& take) {
  constexpr int W = gas::LANES;
  if (npe < 1 || npe > MAXNPE) return false;
  double S[MAXNPE][NWAVES], an[MAXNPE];
  int32_t nodes[MAXNPE];
  for (int first = 0; first < npe; first += W) {
    gas::FaceLanes<NV> R{};
    double g[3] = {};
    for (int l = 0; l < W; ++l) {
      // lanes past the last node repeat it
      const int i = first + l < npe ? first + l : npe - 1;
      if (i == first + l) nodes[i] = face(i + 1, g);
      gas::set_lane(R, l, pgas::side_of<NV>(sides, nodes[i]), left.s, nullptr, g, nullptr, 0.0,
                    0.0);
    }
    const gas::WaveLanes w = gas::roe_face_lanes(left, R, C.NDIM1, C.MONO == Method::res);
    gas::Lane SW[NWAVES];
    gas::strengths_lanes(w, C.MONO == Method::res, SW);
    for (int l = 0; l < W && first + l < npe; ++l) {
      for (int j = 0; j < NWAVES; ++j) S[first + l][j] = SW[j][l];
      an[first + l] = w.an[l];
    }
  }
  for (int i = 0; i < npe; ++i)
    if (an[i] < gas::MIN_FACE_VECTOR) return false;
  for (int i = 0; i < npe; ++i) take(i + 1, nodes[i], S[i]);
  return true;
}

void report_max_step(pgas::StepReport report) {
  // DTALLOW stays in the units of DT; the report gives it in the deck's units.
  if (report == pgas::StepReport::Allowed) {
    rt::say(rt::list_text({"Maximum allowed DT = ", C.DTALLOW * C.Refl / C.Refu}));
    warn_step_above_allowed();
    return;
  }
  if (report == pgas::StepReport::Lagrangian) {
    static const rt::Format framed(
        "('******* Maximum allowable time step = ',E12.6,' ***********',/,'"
        + std::string(62, '*') + "')");
    rt::say(framed, {C.DTALLOW * C.Refl / C.Refu});
    warn_step_above_allowed();
    return;
  }
  static const rt::Format f(
      "('******* Maximum allowable time step = ',E12.6,' ***********','*************')");
  static const rt::Format stars(
      "('**********************************************************','*****************')");
  rt::say(f, {C.DTALLOW * C.Refl / C.Refu});
  rt::say(stars, std::span<const rt::Item>{});
  warn_step_above_allowed();
}

}  // namespace

pgas::PredictorStep pgas::begin_predict(const PgasArrays& a, double bad_volume,
                                        PredictorRows extra) {
  const int32_t inode = C.INODE, jwave = C.Jwave;
  const bool upwind = C.Iupwin == 1, fast = C.JFAST == 1;
  if (!upwind && !fast) {
    const int64_t w = jwave;
    for_node_ranges(inode, [&](int, int32_t first, int32_t last) {
      for (int64_t i = (first - 1) * w; i < last * w; ++i) a.sw_a[i] = a.sw_b[i] = a.sw_s[i] = 0.0;
    });
  }
  PredictorStep s;
  s.node_sides = form_node_sides(a.state, threaded_nodes());
  if (fast)  // the pressure switch from the sides, cleared in its own pass
    ART_SWITCH(a.elem_table, a.node_list, a.sw_a, a.sw_b, a.sw_s, a.state, a.adj_ptr, a.adj_elems,
               s.node_sides, !upwind);
  s.bad_volume = bad_volume;
  s.extra = extra;
  s.sums = !upwind && !fast;
  if (C.ITLOCA == 1 || C.NDT == 1)  // the steps predicted_states forms from the node states
    s.node_diffusions = form_node_diffusions(a.state, s.node_sides);
  return s;
}

bool pgas::predicted_states(const PgasArrays& a, const PredictorStep& s, StorePass& pass, int32_t e,
                            bool sides, bool in_threads, std::atomic<bool>& redo,
                            ElementInHand& head, ElemIntegrals& el, double* P1, double* P2) {
  const int32_t idef = C.IDEF;
  const bool local = C.ITLOCA == 1;
  const double q1 = C.Q1ST, q2 = C.Q2ND, kt = C.ITYPGE, gam = C.GAM;
  double dt = C.DT;
  head = element_record(a.elem_table, pass, e, sides, Reading::InPlace);
  const int32_t npe = head.npe, p = head.p;
  el = integrals_read(pass, head);
  if (!volume_ok(a.node_list, a.coord, e, p, s.bad_volume, in_threads, redo, el)) return false;
  const StepGeometry geo = step_geometry(el);
  if (local || C.NDT == 1)
    dt = elm_dt_sides(a.state, s.node_sides, a.node_list, p, el, a.coord, &geo, s.node_diffusions);
  if (dt <= C.DTALLOW) C.DTALLOW = dt;
  if (!local) dt = C.DT;

  double m[MAXDEF], dv[MAXDEF];
  flux_sums(p, a.node_list, a.state, s.node_sides, el, kt, m, dv);
  const double vol = el.VOLUME;
  if (idef == gas::LANES) {  // the two states' divisions in two lane divisions
    using gas::Lane;
    const Lane h = 0.5 * dt * gas::load<Lane>(dv), mv = gas::load<Lane>(m);
    gas::store(P1, (mv - q1 * h) / vol);
    gas::store(P2, (mv - q2 * h) / vol);
  } else {
    for (int i = 0; i < idef; ++i) {
      const double h = 0.5 * dt * dv[i];
      P1[i] = (m[i] - q1 * h) / vol;
      P2[i] = (m[i] - q2 * h) / vol;
    }
  }
  if (s.extra && !s.extra(a, el, P1, P2, dt, p, npe, in_threads)) {
    redo = true;
    return false;
  }
  if (P1[0] < 0) {
    if (in_threads) {
      redo = true;
      return false;
    }
    rt::write_list(U.IOUT, {" IM=", e, " DENSITY =", P1[0]});
  }
  // The stored local step belongs to the predicted state; a predicted state
  // from which no step can be formed keeps the step of the node states.
  if (local && physical(P1, idef, gam))
    dt = ELM_DT(a.state, P1, a.node_list, 2, p, el, a.coord, &geo);
  a.dt_elem[e - 1] = dt;
  return true;
}

void pgas::end_predict(const PgasArrays& a, const PredictorStep& s) {
  if (s.sums) DISS_POW(a.sw_b, a.sw_a, a.sw_s);
  if (C.ITLOCA == 1) NODE_DT(a.dt_elem, a.dt_node, a.adj_ptr, a.adj_elems);
  if (C.NDT == 1 && s.report != StepReport::Framed) {
    report_max_step(s.report);
  } else if (C.NDT == 1 && !PG.dt_reported) {
    PG.dt_reported = true;
    report_max_step(s.report);
  }
}

void pgas::predict(const PgasArrays& a, double bad_volume, PredictorRows extra,
                   StepReport report) {
  const int32_t inode = C.INODE, km = C.KMIDEF, idim = C.IDIM, idef = C.IDEF;
  const int32_t jwave = C.Jwave;
  const int jw = jwave < NWAVES ? jwave : NWAVES;  // waves with a strength of their own
  const double gam = C.GAM;
  PredictorStep s = begin_predict(a, bad_volume, extra);
  s.report = report;
  const bool sums = s.sums;
  const bool third = idim == 3 || C.IAXIAL == 1;
  // In threads, a bad element or a negative predicted density stops the
  // threaded pass; the serial pass then reports it in element order.
  const bool threaded = pgas::threaded_elements();
  const bool arith_c = C.MONO == Method::res;
  std::atomic<bool> redo = false;
  auto elements = [&](int32_t first, int32_t last, pgas::BlockSink& sink, bool in_threads) {
    StorePass pass(pgas::store_of(a));
    pass.begin();
    for (int32_t e = first; e <= last; ++e) {
      double* P1 = a.pred1.data() + int64_t(e - 1) * km;
      double* P2 = a.pred2.data() + int64_t(e - 1) * km;
      pgas::ElementInHand head;
      ElemIntegrals el;
      if (!predicted_states(a, s, pass, e, false, in_threads, redo, head, el, P1, P2)) return;
      const int32_t npe = head.npe, p = head.p;
      if (sums) {
        gas::with_velocities(idef, [&](auto nv) {
          constexpr int NV = decltype(nv)::value;
          const gas::RoeSide<NV> left = gas::roe_side_of<NV>(P2, gam, arith_c);
          // node k's wave strengths s into its sums
          auto take = [&](int, int32_t n, const double* w) {
            if (pgas::Kept* kept = sink.slot(n)) {
              for (int j = 0; j < jw; ++j) kept->v[j] = w[j];
              return;
            }
            gas::add_strengths(a.sw_a, a.sw_b, n, w);
          };
          auto face = [&](int k, double* g) {
            g[0] = el.B1J[k - 1];
            g[1] = idim >= 2 ? el.C1J[k - 1] : 0.0;
            g[2] = third ? el.D1J[k - 1] : 0.0;
            const int32_t n = gas::node_of(a.node_list, p, k);
            gas::node_row(a.state, n, km, idef, k);  // checks n
            return n;
          };
          if (strength_lanes<NV>(s.node_sides, left, npe, face, take)) return;
          for (int k = 1; k <= npe; ++k) {
            double g[3], w[NWAVES] = {0, 0, 0, 0, 0};
            const int32_t n = face(k, g);
            gas::roe_flux<NV>(nullptr, left.s, left, pgas::side_of<NV>(s.node_sides, n), nullptr,
                              nullptr, w, g[0], g[1], g[2], 1, k);
            take(k, n, w);
          }
        });
      }
    }
  };

  // The switch sums are cleared again before a serial pass redoes them.
  auto clear_sums = [&] {
    if (!sums) return;
    const int64_t n = int64_t(jwave) * inode;
    for (int64_t i = 0; i < n; ++i) a.sw_a[i] = a.sw_b[i] = 0.0;
  };
  pgas::element_pass(threaded, redo, elements, pgas::kept_strengths(sums, a.sw_a, a.sw_b),
                     clear_sums);
  end_predict(a, s);
  keep_node_sides(a.state);  // the residual pass reads the same states
}

void pgas::take_element_states(const PgasArrays& a, int32_t e, int n, double* A, double* B) {
  const int32_t km = C.KMIDEF;
  double* P1 = a.pred1.data() + int64_t(e - 1) * km;
  double* P2 = a.pred2.data() + int64_t(e - 1) * km;
  gas::with_count<4, 6>(n, [&]<int N>() {
    for (int k = 0; k < (N > 0 ? N : n); ++k) {
      A[k] = P1[k];
      B[k] = P2[k];
      P1[k] = P2[k] = 0.0;
    }
  });
}

void PGAS_PRED(const PgasArrays& a) { pgas::predict(a, BAD_VOLUME_PGAS, nullptr); }

}  // namespace tharsil
