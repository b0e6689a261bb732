// The predictor of both conical steps: element time steps, the two element
// states advanced from the element mean by half a step of the conical flux
// divergence sum_i g_i . (F, G, H)(node i), g_i the node's integral vector
// with the element's mean coordinates, and the wave-strength sums of the
// switch.  No allocation and no formatted output on the normal path.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "solver/element/bad_element.hpp"
#include "solver/compressible/conical/cone.hpp"
#include "solver/compressible/conical/cone_internal.hpp"
#include "solver/compressible/dissipation_switch.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/family/node_sides.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "solver/compressible/roe_lanes.hpp"
#include "solver/element/coefficient_store.hpp"

namespace tharsil::cone {

namespace {

// The element's sums over its nodes, in node order, of a cross-section
// (three velocities): T = sum A1J U and D = sum g . (F, G, H), the node
// fluxes from the primitives of the node sides: those of FLUX_JAC's table.
// Each node's terms are formed four nodes at a time in vector lanes (the
// scalar operations in their order), then summed node by node.
void section_sums(const PgasArrays& a, const gas::NodeSides& sides, int32_t p, int npe,
                  const double* A1J, const double (*g)[3], double* T, double* D) {
  using gas::Lane;
  constexpr int NV = 3, idef = NV + 2, W = gas::LANES;
  static_assert(W == 4);
  for (int first = 0; first < npe; first += W) {
    const double *U[W], *r[W];
    int gi[W];
    for (int l = 0; l < W; ++l) {
      const int i = first + l < npe ? first + l + 1 : npe;  // lanes past the last repeat it
      const int32_t n = gas::node_of(a.node_list, p, i);
      U[l] = gas::node_row(a.state, n, idef, idef, i);
      r[l] = sides.row<NV>(n);
      gi[l] = i;
    }
    using At = gas::SideAt<NV>;
    auto lane = [](auto v) { return Lane{v(0), v(1), v(2), v(3)}; };
    const Lane rho = lane([&](int l) { return U[l][0]; });
    const Lane u[3] = {lane([&](int l) { return r[l][At::u]; }),
                       lane([&](int l) { return r[l][At::u + 1]; }),
                       lane([&](int l) { return r[l][At::u + 2]; })};
    const Lane E = lane([&](int l) { return U[l][idef - 1]; }),
               pr = lane([&](int l) { return r[l][At::p]; });
    const Lane A = lane([&](int l) { return A1J[gi[l] - 1]; });
    Lane G[3];
    for (int d = 0; d < 3; ++d) G[d] = lane([&](int l) { return g[gi[l] - 1][d]; });
    Lane F[3][idef];
    for (int d = 0; d < 3; ++d) {
      const Lane ud = u[d];
      F[d][0] = rho * ud;
      for (int k = 0; k < NV; ++k) F[d][1 + k] = rho * u[k] * ud + (k == d ? pr : Lane{});
      F[d][idef - 1] = (E + pr) * ud;
    }
    Lane t[idef], dv[idef];
    for (int j = 0; j < idef; ++j) {
      t[j] = A * lane([&](int l) { return U[l][j]; });
      dv[j] = G[0] * F[0][j] + G[1] * F[1][j] + G[2] * F[2][j];
    }
    for (int l = 0; l < W && first + l < npe; ++l)
      for (int j = 0; j < idef; ++j) {
        T[j] += t[j][l];
        D[j] += dv[j][l];
      }
  }
}

// Elements per run of the cross-section's predictor.
constexpr int CHUNK = 32;

// What the predictor keeps of an element between its passes over a run:
// its integrals (copied: a streamed store's buffer moves on), node count
// and NODE_LIST offset, mean coordinates, step geometry, step and face
// vectors.
struct Ahead {
  double vec[4][PGAS_MAXNPE];  // A1J, B1J, C1J, D1J
  ElemIntegrals el;
  SectionDt sd;
  double xm = 0, ym = 0, rv = 0, dt = 0;
  double g[PGAS_MAXNPE][3];
  int32_t npe = 0, p = 0, npside = 0;

  void take(const ElemIntegrals& from, int32_t start) {
    npe = from.NPE;
    p = start;
    const double* v[4] = {from.A1J, from.B1J, from.C1J, from.D1J};
    // four doubles at a time (a copy call per vector costs more than the copy)
    for (int k = 0; k < 4; ++k) {
      int i = 0;
      for (; i + 4 <= npe && i + 4 <= PGAS_MAXNPE; i += 4) std::memcpy(vec[k] + i, v[k] + i, 32);
      for (; i < npe && i < PGAS_MAXNPE; ++i) vec[k][i] = v[k][i];
    }
    el = from;
    el.A1J = vec[0];
    el.B1J = vec[1];
    el.C1J = vec[2];
    el.D1J = vec[3];
    npside = C.NPSIDE;
  }
  // Makes element e the one in hand again for the kernels' messages.
  void enter(int32_t e) const {
    C.NPE = EW.NPE = npe;
    EW.IM = e;
    C.NPSIDE = npside;
  }
};

}  // namespace

void predict(const PgasArrays& a) {
  const int32_t nem = C.NEM, idef = C.IDEF, idim = C.IDIM;
  const bool upwind = C.Iupwin == 1, local = C.ITLOCA == 1, plane = idim == 2;
  const int32_t jwave = C.Jwave;
  const int jw = jwave < NWAVES ? jwave : NWAVES;
  const bool sums = !upwind && C.MONO == Method::wing_conical;
  const double q1 = C.Q1ST, q2 = C.Q2ND, rz = 1.0 / C.Zloc;
  // the node states' primitives, formed once for the switch, the stable
  // steps and the residual
  const gas::NodeSides sides = pgas::form_node_sides(a.state, pgas::threaded_nodes());
  clear_switch(a, sides);

  // In threads, a bad element or a predicted density that is not positive
  // ends the threaded pass; the serial pass then stops at it in element order.
  const bool threaded = pgas::threaded_elements();
  std::atomic<bool> redo = false;
  // A cross-section's nodes go four at a time, its record read where it lies.
  const bool lanes = plane && idef == 5 && !sides.empty();
  const pgas::Reading how = lanes ? pgas::Reading::InPlace : pgas::Reading::Whole;
  // A cross-section's elements go in runs of CHUNK: first every element's
  // geometry and stable step from the node states, then the predicted
  // states, then the steps from them and the switch sums, so that one
  // element's chain of steps does not wait on the last's.
  const int chunk = lanes ? CHUNK : 1;
  auto elements = [&](int32_t first, int32_t last, pgas::BlockSink& sink, bool in_threads) {
    StorePass pass(pgas::store_of(a));
    pass.begin();
    Ahead ahead[CHUNK];
    for (int32_t e0 = first; e0 <= last; e0 += chunk) {
      const int32_t e1 = std::min(last, e0 + chunk - 1);
      for (int32_t e = e0; e <= e1; ++e) {
        Ahead& h = ahead[e - e0];
        C.NPSIDE = a.elem_table[static_cast<std::size_t>(nem + e - 1)];
        const pgas::ElementInHand head = pgas::element_record(a.elem_table, pass, e, false, how);
        const ElemIntegrals el = pgas::integrals_read(pass, head);
        h.take(el, head.p);
        const int32_t npe = h.npe, p = h.p;
        double xm = 0, ym = 0;
        for (int i = 1; i <= npe; ++i) {
          const std::size_t n = static_cast<std::size_t>(gas::node_of(a.node_list, p, i) - 1);
          xm += a.coord[n * idim];
          if (plane) ym += a.coord[n * idim + 1];
        }
        // the mean coordinates and 1 / volume in one lane division
        const gas::Lane q =
            gas::Lane{xm, ym, 1.0, 0.0} / gas::Lane{double(npe), double(npe), el.VOLUME, 1.0};
        h.xm = xm = q[0];
        h.ym = ym = q[1];
        h.rv = q[2];
        // Under global stepping the cross-section forms its stable step on
        // step 1 only, to report it; the line not at all.
        h.dt = C.DT;
        if (lanes) h.sd.form(el, xm, ym);
        if (local || (plane && C.NDT == 1))
          h.dt = lanes ? h.sd.of_nodes(a.state, a.node_list, p, sides)
                       : CONE_DT(a.state, nullptr, a.node_list, 1, p, xm, ym, h.el, sides);
      }
      for (int32_t e = e0; e <= e1; ++e) {
        Ahead& h = ahead[e - e0];
        const ElemIntegrals& el = h.el;
        const int32_t npe = h.npe, p = h.p;
        h.enter(e);
        if (el.VOLUME < BAD_VOLUME) {
          if (in_threads) {
            redo = true;
            return;
          }
          BAD_ELEM(a.node_list, a.coord, e, p, el);
        }
        double(*g)[3] = h.g;
        for (int i = 1; i <= npe; ++i) {
          const double b = el.B1J[i - 1], c = plane ? el.C1J[i - 1] : 0.0;
          // cross-section: (F, G, H) . (b, c, -(x b + y c)); line: (H, G) . (-x b, b)
          g[i - 1][0] = plane ? b : -h.xm * b;
          g[i - 1][1] = plane ? c : b;
          g[i - 1][2] = plane ? -(h.xm * b + h.ym * c) : 0.0;
        }
        double dt = h.dt;
        if (C.DTALLOW >= dt) C.DTALLOW = dt;
        if (!local) dt = C.DT;

        double T[MAXDEF] = {}, D[MAXDEF] = {};
        if (lanes) {
          section_sums(a, sides, p, npe, el.A1J, g, T, D);
        } else {
          FLUX_JAC(p, a.node_list, a.state, npe);
          for (int j = 1; j <= idef; ++j)
            for (int i = 1; i <= npe; ++i) {
              T[j - 1] += el.A1J[i - 1] * EMATK(i, j, 1);
              D[j - 1] += g[i - 1][0] * EMATK(i, j, 2) + g[i - 1][1] * EMATK(i, j, 3) +
                          g[i - 1][2] * EMATK(i, j, 4);
            }
        }
        double* P1 = a.pred1.data() + int64_t(e - 1) * idef;
        double* P2 = a.pred2.data() + int64_t(e - 1) * idef;
        const double rv = h.rv;
        for (int j = 0; j < idef; ++j) {
          const double hj = D[j] * 0.5 * dt;
          P1[j] = (T[j] - q1 * rz * hj) * rv;
          P2[j] = (T[j] - q2 * rz * hj) * rv;
        }
        if (!(P1[0] > 0)) {
          if (in_threads) {
            redo = true;
            return;
          }
          DNSITY(a.node_list, a.state, p, npe, e, P1[0]);
        }
        h.dt = dt;
      }
      for (int32_t e = e0; e <= e1; ++e) {
        Ahead& h = ahead[e - e0];
        const int32_t npe = h.npe, p = h.p;
        h.enter(e);
        const double* P1 = a.pred1.data() + int64_t(e - 1) * idef;
        const double* P2 = a.pred2.data() + int64_t(e - 1) * idef;
        double dt = h.dt;
        if (local) {
          dt = lanes ? h.sd.of_state(P1)
                     : CONE_DT(a.state, P1, a.node_list, 2, p, h.xm, h.ym, h.el, {});
          if (!plane && C.DTALLOW >= dt) C.DTALLOW = dt;
        }
        a.dt_elem[static_cast<std::size_t>(e - 1)] = dt;

        if (sums)
          for (int i = 1; i <= npe; ++i) {
            const int32_t n = gas::node_of(a.node_list, p, i);
            double s[NWAVES] = {0, 0, 0, 0, 0};
            ROE_FLUX(P1, P2, gas::node_row(a.state, n, idef, idef, i), nullptr, s, h.g[i - 1][0],
                     h.g[i - 1][1], h.g[i - 1][2], 1, i);
            if (pgas::Kept* k = sink.slot(n)) {
              for (int w = 0; w < jw; ++w) k->v[w] = s[w];
              continue;
            }
            gas::add_strengths(a.sw_a, a.sw_b, n, s);
          }
      }
    }
  };

  element_pass(threaded, redo, elements, pgas::kept_strengths(sums, a.sw_a, a.sw_b), [&] {
    if (!sums) return;
    const int64_t n = int64_t(jwave) * C.INODE;
    for (int64_t i = 0; i < n; ++i)
      a.sw_a[static_cast<std::size_t>(i)] = a.sw_b[static_cast<std::size_t>(i)] = 0.0;
  });
  if (sums) DISS_POW(a.sw_b, a.sw_a, a.sw_s);
  pgas::keep_node_sides(a.state);  // the residual pass reads the same states
}

}  // namespace tharsil::cone
