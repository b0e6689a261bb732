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

// The state of element node k as the step reads it.
template <int NV>
struct NodeState {
  int32_t who = 0;            // the node (or element) a bad state is reported for
  const double* U = nullptr;  // its conservative row
  Prim<NV> s;
  double c = 0;  // sound speed sqrt(GAM p / rho)
};

// The entries of a node row the step reads: the gas, and the turbulence
// of viscous k-epsilon runs.
template <int NV>
int row_width() {
  return C.ITURB == 1 && C.IVSCO == 1 && C.KMIDEF >= NV + 4 ? NV + 4 : NV + 2;
}

// state(k, st) fills st for element node k.
template <int NV, class State>
double element_dt(State&& state, bool at_node, std::span<const int32_t> list, int32_t start,
                  const ElemIntegrals& el, std::span<const double> coords) {
  constexpr int idef = NV + 2;
  const double gam = C.GAM, cfl = C.CFL;
  const int32_t idim = C.IDIM;
  const int npe = el.NPE;
  const Diffusion diff;
  double result = DT_CAP, m = DT_CAP;
  NodeState<NV> st;
  for (int k = 1; k <= npe; ++k) {
    const double g1 = el.B1J[k - 1];
    const double g2 = idim >= 2 ? el.C1J[k - 1] : 0.0;
    const double g3 = idim == 3 ? el.D1J[k - 1] : 0.0;
    state(k, st);
    const Prim<NV>& s = st.s;
    if (!(s.rho > 0.0 && s.p > 0.0 && std::isfinite(s.rho) && std::isfinite(s.p)))
      non_physical(st.who, at_node, s.rho, s.u[0], s.p, list, coords, start, el);
    const double c = st.c;
    const double ag = std::sqrt(g1 * g1 + g2 * g2 + g3 * g3);
    const double w = std::abs(s.u[0] * g1 + s.u[1] * g2 + s.u[2] * g3) / ag;
    // A viscous run adds the diffusion speed d / (2 h_k), h_k = A1J(k) / |g_k|
    // (half an element on a line), to the wave speed: on a line and with no
    // wave the step is CFL times the explicit limit of diffusion, L^2 / (2 d).
    double speed = w + c;
    if (diff.on)
      speed += 0.5 * diff.of(st.U, s.rho, gam * s.p / s.rho, idef) * ag / std::abs(el.A1J[k - 1]);
    const double t = cfl * el.A1J[k - 1] / (speed * ag);
    if (m >= t) {
      m = t;
      result = t;
    }
  }
  return result;
}

template <int NV>
double element_dt(std::span<const double> ucons, const double* uel, std::span<const int32_t> list,
                  int32_t mode, int32_t start, const ElemIntegrals& el,
                  std::span<const double> coords) {
  const double gam = C.GAM;
  const int32_t kmidef = C.KMIDEF;
  const int width = row_width<NV>();
  if (mode == 1)
    return element_dt<NV>(
        [&](int k, NodeState<NV>& st) {
          st.who = node_of(list, start, k);
          st.U = node_row(ucons, st.who, kmidef, width, k);
          st.s = primitives<NV>(st.U, gam);
          st.c = std::sqrt(gam * st.s.p / st.s.rho);
        },
        true, list, start, el, coords);
  // one state for every node
  NodeState<NV> one;
  one.who = EW.IM;
  one.U = uel;
  one.s = primitives<NV>(uel, gam);
  one.c = std::sqrt(gam * one.s.p / one.s.rho);
  return element_dt<NV>([&](int, NodeState<NV>& st) { st = one; }, false, list, start, el, coords);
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
  const int32_t kmidef = C.KMIDEF;
  return with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    const int width = row_width<NV>();
    return element_dt<NV>(
        [&](int k, NodeState<NV>& st) {
          st.who = node_of(NODE_LIST, start, k);
          st.U = node_row(UCONS, st.who, kmidef, width, k);
          const RoeSide<NV> r = side_of<NV>(sides, st.who);
          st.s = r.s;
          st.c = r.c;
        },
        true, NODE_LIST, start, el, NODE_COORDS);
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
