// One pseudo-time step of a conical cross-section: the element predictor
// (time steps, two predicted element states from the conical flux
// divergence, the switch sums), the residual (the Roe flux of the predicted
// state through each node's conical normal, the viscous, heat-flux and wall
// terms, the wall-tangent projection) and the guarded nodal update, the pass
// redone while the guard cuts a global step.  No allocation and no
// formatted output on the normal path.
#include <atomic>
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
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
#include "solver/compressible/time_step.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/wall_sides.hpp"

namespace tharsil::cone {

namespace {

// Adds element e's contribution r to the residual of node n: all of it
// inside, none on the far field; a wall node takes its density and energy
// and, inviscid, the part of its momentum in the wall's tangent plane
// (viscous: no momentum).  False when the momentum left keeps a normal part
// (fn and s for the trace).
bool add_to_node(const PgasArrays& a, int32_t n, const double* r, double& fn, double& s) {
  const int32_t idef = C.IDEF;
  const std::size_t ni = static_cast<std::size_t>(n - 1);
  if (a.ifr[ni] != 0) return true;
  double* R = a.res.data() + int64_t(ni) * idef;
  if (a.ibn[ni] != 1) {
    for (int j = 0; j < idef; ++j) R[j] += r[j];
    return true;
  }
  R[0] += r[0];
  R[idef - 1] += r[idef - 1];
  if (C.IVSCO == 1) {
    R[1] = R[2] = R[3] = 0.0;
    return true;
  }
  double scale;
  wall_momentum(R, r, wall_normal(a, n), 3, fn, s, scale);
  return !(std::abs(fn) > 1e-9 * scale);
}

void residual2d(const PgasArrays& a) {
  const int32_t idef = C.IDEF, inode = C.INODE;
  const bool viscous = C.IVSCO == 1, heat = C.IBCFIX == 1, first_step = C.NDT == 1;
  const int64_t therm = int64_t(idef) * inode;
  // Threads after step 1 (whose masses are summed in element order).  A
  // wall node whose residual keeps a normal part ends the threaded pass;
  // the serial pass then stops at it with its trace.
  const bool threaded = !first_step && pgas::threaded_elements();
  std::atomic<bool> redo = false;
  const gas::NodeSides sides = pgas::kept_node_sides(a.state, pgas::threaded_nodes());

  auto elements = [&](int32_t first, int32_t last, pgas::BlockSink& sink, bool in_threads) {
    double r[MAXDEF];
    double FV[CONE_VISC_SIZE], GV[CONE_VISC_SIZE], HV[CONE_VISC_SIZE];
    double FEL[2 * PGAS_MAXNPE];
    ElementFluxes ef;
    StorePass pass(pgas::store_of(a));
    pass.begin();
    for (int32_t e = first; e <= last; ++e) {
      ef.element(a, pass, e, sides);
      const int32_t npe = ef.npe, p = ef.p;
      bool visc_done = false, sides_done = false;
      for (int k = 0; k < 2 * npe; ++k) FEL[k] = 0.0;
      for (int i = 1; i <= npe; ++i) {
        const int32_t n = gas::node_of(a.node_list, p, i);
        const std::size_t ni = static_cast<std::size_t>(n - 1);
        const bool wall = a.ibn[ni] == 1;
        const double* Phi = ef.Phi[i - 1];
        if (!viscous && !wall && a.ifr[ni] == 0) {
          // An inviscid interior node: the sums below (no viscous, no wall
          // term), straight into its row.
          // (no contribution array in between: a row of single stores read
          // back whole waits for them to land)
          const int32_t* f = a.fixed.data() + int64_t(ni) * idef;
          auto value = [&](int j) { return f[j] == 1 ? 0.0 : 0.0 + (Phi[j] + 0.0); };
          if (first_step) a.mass[ni] += ef.el.A1J[i - 1];
          if (pgas::Kept* k = sink.slot(n)) {
            for (int j = 0; j < idef; ++j) k->v[j] = value(j);
            continue;
          }
          double* R = a.res.data() + int64_t(ni) * idef;
          for (int j = 0; j < idef; ++j) R[j] += value(j);
          continue;
        }
        const double x = a.coord[2 * ni], y = a.coord[2 * ni + 1];
        const double pwal = ef.pwal[i - 1];
        if (viscous && !visc_done) {
          CONE_VISC(a.state, a.coord, FV, GV, HV, a.node_list, p, C.Zloc);
          visc_done = true;
        }
        if (wall && !sides_done) {
          ELEM_NORMALS(a.node_list, a.coord, std::span<double>(FEL, 2 * PGAS_MAXNPE), p);
          sides_done = true;
        }
        const double bk = FEL[2 * (i - 1)], ck = FEL[2 * (i - 1) + 1], dk = -(bk * x + ck * y);
        const int32_t* f = a.fixed.data() + int64_t(ni) * idef;
        for (int j = 0; j < idef; ++j) {
          double V = 0;
          if (viscous) {
            const int o = (i - 1) * idef + j;
            V = HV[o] - (FV[o] + GV[o]);
            if (j == idef - 1 && heat && a.fixed[static_cast<std::size_t>(therm) + ni] == 2)
              V += std::sqrt(bk * bk + ck * ck + dk * dk) *
                   a.state[static_cast<std::size_t>(therm) + ni];
          }
          double P = 0;
          if (!viscous && wall)
            P = j == 1 ? -pwal * bk : j == 2 ? -pwal * ck : j == 3 ? -pwal * dk : 0.0;
          r[j] = f[j] == 1 ? 0.0 : V + (Phi[j] + P);
        }
        if (first_step) a.mass[ni] += ef.el.A1J[i - 1];
        if (pgas::Kept* k = sink.slot(n)) {
          for (int j = 0; j < idef; ++j) k->v[j] = r[j];
          continue;
        }
        double fn = 0, s = 0;
        if (add_to_node(a, n, r, fn, s)) continue;
        if (in_threads) {
          redo = true;
          return;
        }
        const double b = ef.N[i - 1][0], c = ef.N[i - 1][1], d = ef.N[i - 1][2];
        WallTrace t{n,   e, pwal, ef.W1, gas::node_row(a.state, n, idef, idef, i), Phi, r,
                    wall_normal(a, n), {b, c, d}, {bk, ck, dk}, a.res.data() + int64_t(ni) * idef,
                    fn,  s};
        wall_stop(t);
      }
    }
  };

  element_pass(
      threaded, redo, elements,
      [&](pgas::ElementBlocks& blocks) {
        // a wall node left with a normal momentum ends the pass (the serial
        // pass redoes it and stops there)
        std::atomic<bool> sound = true;
        pgas::add_kept(blocks, [&](const pgas::Kept& k) {
          double fn = 0, s = 0;
          if (!add_to_node(a, k.node, k.v, fn, s)) sound.store(false, std::memory_order_relaxed);
        });
        return sound.load();
      },
      [&] {
        for (int64_t k = 0; k < therm; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
      });
  if (first_step) scale_masses(a);
  confnl(a);
}

void attempt(const PgasArrays& a) {
  predict(a);
  finish_predictor(a);
  residual2d(a);
}

}  // namespace

void CONE_STEP2D(const PgasArrays& a) { pgas::redo_step(a, 1, nullptr, attempt); }

}  // namespace tharsil::cone
