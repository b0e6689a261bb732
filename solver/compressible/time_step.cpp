#include "solver/compressible/time_step.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/compressible/bad_element.hpp"
#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/node_sides.hpp"
#include "solver/compressible/roe_lanes.hpp"

namespace tharsil {

using namespace gas;
namespace {

// A state no time step can be formed from: the state record, the element
// report, and the stop.
[[noreturn]] void non_physical(int32_t who, bool at_node, double rho, double u1, double p,
                               std::span<const int32_t> list, std::span<const double> coords,
                               int32_t start, const ElemIntegrals& el) {
  const std::string rec = rt::list_text({"i=", who, " rho=", rho, " u1=", u1, " p1=", p});
  write_if_open(U.ILOG, rec);
  write_if_open(U.IOUT, rec);
  BAD_ELEM(list, coords, EW.IM, start, el);
  rt::fatal(
      "Non-physical state " +
      (at_node ? "at node " + std::to_string(who) + " of element " : std::string("of element ")) +
      std::to_string(EW.IM) + " at step " + std::to_string(C.NDT) +
      ": no time step can be formed (diverged solution).");
}

// The diffusion of a viscous run: the largest of the kinematic viscosity
// 4/3 (mu + mu_t) / rho and the thermal diffusivity GAM (GAM - 1) kappa /
// rho (the conduction flux is kappa times grad T, T = GAM (GAM - 1) e), in
// the units of the state, with the viscosity and conductivity of the
// viscous terms; the eddy viscosity of rho k and rho epsilon when the row
// carries them (turb, KMIDEF > IDEF).
struct Diffusion {
  bool on = false, turbulent = false;
  double r = 0, kap = 0, kap_t = 0;
  Diffusion() {
    on = C.IVSCO == 1;
    if (!on) return;
    turbulent = C.ITURB == 1 && C.KMIDEF >= C.IDEF + 2;
    r = 1.0 / (C.Redn * C.Refu * C.Refl);
    kap = C.Reft * C.CONDUT * r / (C.Refu * C.Refu);
    if (turbulent) kap_t = C.Reft * C.CP / (C.Refu * C.Refu) * r / C.PRNDTT;
  }
  double of(const double* U, double rho, double T, int idef) const {
    double mu = keps::sutherland(T), kap_all = kap;
    if (turbulent && U[idef + 1] / rho > keps::TINY_15) {
      const double mut = keps::eddy_viscosity(rho, U[idef] / rho, U[idef + 1] / rho);
      mu += mut;
      kap_all += kap_t * mut;
    }
    const double g = C.GAM;
    return std::max(4.0 / 3.0 * mu * r, g * (g - 1.0) * kap_all) / rho;
  }
};

// The entries of a node row the step reads: the gas, and the turbulence
// of viscous k-epsilon runs.
template <int NV>
int row_width() {
  return C.ITURB == 1 && C.IVSCO == 1 && C.KMIDEF >= NV + 4 ? NV + 4 : NV + 2;
}

// What the step reads of each element node: velocity, sound speed and, in
// viscous runs, the diffusion.
struct NodeSpeeds {
  double u[3][MAXNPE], c[MAXNPE], d[MAXNPE];
};

// Node k's (0-based) entries from its state U with primitives s and sound
// speed c; a state no step can be formed from stops the run, reported for
// `who` (a node, or with !at_node the element).
template <int NV>
inline void take_node(NodeSpeeds& v, int k, const double* U, const Prim<NV>& s, double c,
                      const Diffusion& diff, int32_t who, bool at_node,
                      std::span<const int32_t> list, int32_t start, const ElemIntegrals& el,
                      std::span<const double> coords) {
  if (!(s.rho > 0.0 && s.p > 0.0 && std::isfinite(s.rho) && std::isfinite(s.p)))
    non_physical(who, at_node, s.rho, s.u[0], s.p, list, coords, start, el);
  for (int j = 0; j < 3; ++j) v.u[j][k] = s.u[j];
  v.c[k] = c;
  if (diff.on) v.d[k] = diff.of(U, s.rho, C.GAM * s.p / s.rho, NV + 2);
}

// The smallest candidate over the element's nodes, formed LANES nodes at a
// time, each lane the scalar operations in their order, and taken in node
// order.
double smallest_step(const NodeSpeeds& v, const ElemIntegrals& el, const Diffusion& diff) {
  const double cfl = C.CFL;
  const int32_t idim = C.IDIM;
  const int npe = el.NPE;
  const double* g2 = idim >= 2 ? el.C1J : nullptr;
  const double* g3 = idim == 3 ? el.D1J : nullptr;
  double t[MAXNPE];
  for (int first = 0; first < npe; first += LANES) {
    int k[LANES];  // lanes past the last node repeat it
    for (int l = 0; l < LANES; ++l) k[l] = first + l < npe ? first + l : npe - 1;
    auto lanes = [&k](const double* x) {
      return x ? Lane{x[k[0]], x[k[1]], x[k[2]], x[k[3]]} : Lane{};
    };
    const Lane g1 = lanes(el.B1J), y = lanes(g2), z = lanes(g3), A = lanes(el.A1J);
    const Lane ag = lane_sqrt(g1 * g1 + y * y + z * z);
    const Lane w = lane_abs(lanes(v.u[0]) * g1 + lanes(v.u[1]) * y + lanes(v.u[2]) * z) / ag;
    // A viscous run adds the diffusion speed d / (2 h_k), h_k = A1J(k) / |g_k|
    // (half an element on a line), to the wave speed: on a line and with no
    // wave the step is CFL times the explicit limit of diffusion, L^2 / (2 d).
    Lane speed = w + lanes(v.c);
    if (diff.on) speed += 0.5 * lanes(v.d) * ag / lane_abs(A);
    const Lane tl = cfl * A / (speed * ag);
    for (int l = 0; l < LANES && first + l < npe; ++l) t[first + l] = tl[l];
  }
  double result = DT_CAP;
  for (int k = 0; k < npe; ++k)
    if (result >= t[k]) result = t[k];
  return result;
}

// The step from each node's state: prims(k, n, U) gives the primitives and
// sound speed of element node k, global node n, row U.
template <int NV, class Prims>
double nodes_dt(std::span<const double> ucons, std::span<const int32_t> list, int32_t start,
                const ElemIntegrals& el, std::span<const double> coords, Prims&& prims) {
  const Diffusion diff;
  const int32_t kmidef = C.KMIDEF;
  const int width = row_width<NV>();
  NodeSpeeds v;
  for (int k = 1; k <= el.NPE; ++k) {
    const int32_t n = node_of(list, start, k);
    const double* U = node_row(ucons, n, kmidef, width, k);
    double c = 0;
    const Prim<NV> s = prims(n, U, c);
    take_node<NV>(v, k - 1, U, s, c, diff, n, true, list, start, el, coords);
  }
  return smallest_step(v, el, diff);
}

template <int NV>
double element_dt(std::span<const double> ucons, const double* uel, std::span<const int32_t> list,
                  int32_t mode, int32_t start, const ElemIntegrals& el,
                  std::span<const double> coords) {
  const double gam = C.GAM;
  if (mode == 1)
    return nodes_dt<NV>(ucons, list, start, el, coords, [gam](int32_t, const double* U, double& c) {
      const Prim<NV> s = primitives<NV>(U, gam);
      c = std::sqrt(gam * s.p / s.rho);
      return s;
    });
  // one state for every node
  const Diffusion diff;
  const Prim<NV> s = primitives<NV>(uel, gam);
  const double c = std::sqrt(gam * s.p / s.rho);
  NodeSpeeds v;
  take_node<NV>(v, 0, uel, s, c, diff, EW.IM, false, list, start, el, coords);
  for (int k = 1; k < el.NPE; ++k) {
    for (int j = 0; j < 3; ++j) v.u[j][k] = v.u[j][0];
    v.c[k] = v.c[0];
    if (diff.on) v.d[k] = v.d[0];
  }
  return smallest_step(v, el, diff);
}

}  // namespace

double ELM_DT(std::span<const double> UCONS, const double* UEL, std::span<const int32_t> NODE_LIST,
              int32_t MODE, int32_t start, const ElemIntegrals& el,
              std::span<const double> NODE_COORDS) {
  if (el.NPE <= 0) return DT_CAP;
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  return with_velocities(C.IDEF, [&](auto nv) {
    return element_dt<decltype(nv)::value>(UCONS, UEL, NODE_LIST, MODE, start, el, NODE_COORDS);
  });
}

double elm_dt_sides(std::span<const double> UCONS, std::span<const double> sides,
                    std::span<const int32_t> NODE_LIST, int32_t start, const ElemIntegrals& el,
                    std::span<const double> NODE_COORDS) {
  if (el.NPE <= 0) return DT_CAP;
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  return with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    return nodes_dt<NV>(UCONS, NODE_LIST, start, el, NODE_COORDS,
                        [sides](int32_t n, const double*, double& c) {
                          const RoeSide<NV> r = side_of<NV>(sides, n);
                          c = r.c;
                          return r.s;
                        });
  });
}

void NODE_DT(std::span<const double> DT_ELEM, std::span<double> DT_NODE, std::span<const int32_t> P,
             std::span<const int32_t> L) {
  const int32_t inode = C.INODE;
  if (inode <= 0) return;
  rt::need_entries(DT_NODE.size(), inode, "NODE_DT", "DT_NODE");
  rt::need_entries(P.size(), 2 * int64_t(inode), "NODE_DT", "the adjacency pointers");
  // The smallest step of the elements around node n; false (or, with
  // `report`, the stop) for an element list that cannot be read.
  auto node = [&]<bool report>(int32_t n) {
    const int64_t first = n == 1 ? 0 : P[n - 2];
    const int64_t count = P[inode + n - 1];
    if (first < 0 || count < 0 || first + count > int64_t(L.size())) {
      if constexpr (report)
        rt::fatal("NODE_DT: the element list of node " + std::to_string(n) +
                  " lies outside the adjacency list.");
      return false;
    }
    double m = DT_CAP;
    for (int64_t q = first; q < first + count; ++q) {
      const int32_t e = L[q];
      if (e < 1 || e > int64_t(DT_ELEM.size())) {
        if constexpr (report)
          rt::fatal("NODE_DT: node " + std::to_string(n) + " lists element " + std::to_string(e) +
                    ", which has no time step.");
        return false;
      }
      if (DT_ELEM[e - 1] <= m) m = DT_ELEM[e - 1];
    }
    DT_NODE[n - 1] = m;
    return true;
  };
  guarded_node_loop(
      inode, NodeTail::OwnRange, [&](int32_t n) { return node.operator()<false>(n); },
      [&](int32_t n) { node.operator()<true>(n); });
}

void RES_ZERO(std::span<const double> UCONS, std::span<double> RES_NODE,
              std::span<double> MASS_NODE, std::span<double> U_INIT) {
  const int32_t inode = C.INODE, idef = C.IDEF, kmidef = C.KMIDEF;
  if (inode <= 0) return;
  const int64_t need = int64_t(inode - 1) * kmidef + idef;
  rt::need_entries(MASS_NODE.size(), inode, "RES_ZERO", "MASS_NODE");
  for (auto size : {UCONS.size(), RES_NODE.size(), U_INIT.size()})
    rt::need_entries(size, need, "RES_ZERO", "a nodal array");
  for (int32_t n = 0; n < inode; ++n) MASS_NODE[n] = 0.0;
  for (int32_t n = 0; n < inode; ++n)
    for (int32_t j = 0; j < idef; ++j) {
      const int64_t i = int64_t(n) * kmidef + j;
      RES_NODE[i] = 0.0;
      U_INIT[i] = UCONS[i];
    }
}

}  // namespace tharsil
