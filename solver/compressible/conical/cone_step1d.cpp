// One pseudo-time step of a conical meridian line (IDEF 4: rho, rho u along
// the cone axis, rho v along the line, E): the predictor states from the
// conical flux divergence, the Roe flux of each node through its conical
// normal (-x dN/dx, dN/dx) with, in axisymmetric runs, the source weight
// A1J / x, the viscous and wall terms and the plain nodal update.  No allocation and no
// formatted output on the normal path.
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/element/bad_element.hpp"
#include "solver/compressible/conical/cone.hpp"
#include "solver/compressible/conical/cone_internal.hpp"
#include "solver/compressible/dissipation_switch.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/element/coefficient_store.hpp"

namespace tharsil::cone {

namespace {

void residual1d(const PgasArrays& a) {
  const int32_t nem = C.NEM, idef = C.IDEF;
  const bool viscous = C.IVSCO == 1, heat = C.IBCFIX == 1;
  const int64_t therm = int64_t(idef) * C.INODE;
  double r[MAXDEF];
  double FV[CONE_VISC_SIZE], GV[CONE_VISC_SIZE], HV[CONE_VISC_SIZE];
  ElementFluxes ef;
  StorePass pass(pgas::store_of(a));
  pass.begin();
  for (int32_t e = 1; e <= nem; ++e) {
    ef.element(a, pass, e);
    const int32_t npe = ef.npe, p = ef.p;
    if (viscous) CONE_VISC(a.state, a.coord, FV, GV, HV, a.node_list, p, C.Zloc);
    for (int i = 1; i <= npe; ++i) {
      const int32_t n = gas::node_of(a.node_list, p, i);
      const std::size_t ni = static_cast<std::size_t>(n - 1);
      double* UN = gas::node_row(a.state, n, idef, idef, i);
      const double x = a.coord[ni], b = ef.el.B1J[i - 1];
      const double N3 = ef.N[i - 1][2];
      const bool wall = a.ibn[ni] == 1, far = a.ifr[ni] != 0;
      const double* Phi = ef.Phi[i - 1];
      const double pwal = ef.pwal[i - 1];
      const int32_t* f = a.fixed.data() + int64_t(ni) * idef;
      for (int j = 0; j < idef; ++j) {
        double V = 0, P = 0;
        if (viscous) {
          const int o = (i - 1) * idef + j;
          V = HV[o] - (FV[o] + GV[o]);
          // a prescribed wall heat flux times the length of the node's side vector
          if (j == idef - 1 && heat && a.fixed[static_cast<std::size_t>(therm) + ni] == 2)
            V += std::abs(b) * std::sqrt(1.0 + x * x) * a.state[static_cast<std::size_t>(therm) + ni];
        } else if (wall) {
          P = j == 1 ? pwal * x * b : j == 2 ? -pwal * b : 0.0;
        }
        r[j] = f[j] == 1 ? 0.0 : V + (Phi[j] + P);
      }
      double* R = a.res.data() + int64_t(ni) * idef;
      if (!wall && !far)
        for (int j = 0; j < idef; ++j) R[j] += r[j];
      if (wall && !far) {
        R[0] += r[0];
        R[idef - 1] += r[idef - 1];
        if (viscous) {  // no slip: the wall node's momentum does not move
          R[1] = R[2] = 0.0;
          if (C.NDT == 1) a.mass[ni] += ef.el.A1J[i - 1];
          continue;
        }
        const double* cn = wall_normal(a, n);
        double fn, s, scale;
        wall_momentum(R, r, cn, 2, fn, s, scale);
        if (std::abs(fn) > 1e-9 * scale) {
          WallTrace t{n, e,  pwal, ef.W1, UN, Phi, r, cn, {-x * b, b, N3}, {-x * b, b, 0.0},
                      R, fn, s};
          wall_stop(t);
        }
      }
      if (C.NDT == 1) a.mass[ni] += ef.el.A1J[i - 1];
    }
  }
}

void update1d(const PgasArrays& a) {
  const int32_t inode = C.INODE, idef = C.IDEF;
  const bool local = C.ITLOCA == 1;
  for (int32_t n = 0; n < inode; ++n) {
    const double dt = local ? a.dt_node[static_cast<std::size_t>(n)] : C.DT;
    const double s = dt * (1.0 / a.mass[static_cast<std::size_t>(n)]);
    double* R = a.res.data() + int64_t(n) * idef;
    double* u = a.state.data() + int64_t(n) * idef;
    const int32_t* f = a.fixed.data() + int64_t(n) * idef;
    for (int j = 0; j < idef; ++j) {
      R[j] *= s;
      if (f[j] == 0) u[j] += R[j];
    }
    if (local) C.DT = dt;
  }
}

}  // namespace

void CONE_STEP1D(const PgasArrays& a) {
  predict(a);
  residual1d(a);
  if (C.NDT == 1) {
    scale_masses(a);
    rt::say_screen(rt::list_text({"Maximum allowable DT=", C.DTALLOW}));
    rt::say_log(rt::list_text({"Maximum allowable DT=", C.DTALLOW}));
  }
  if (C.ITLOCA == 1) NODE_DT(a.dt_elem, a.dt_node, a.adj_ptr, a.adj_elems);
  update1d(a);
}

}  // namespace tharsil::cone
