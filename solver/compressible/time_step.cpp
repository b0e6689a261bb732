#include "solver/compressible/time_step.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/element/bad_element.hpp"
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

// Node k's (0-based) velocity and sound speed from its primitives s and
// sound speed c; returns its temperature.  A state no step can be formed
// from stops the run, reported for `who` (a node, or with !at_node the
// element).
template <int NV>
[[gnu::always_inline]] inline double take_speeds(NodeSpeeds& v, int k, const Prim<NV>& s, double c,
                                                 int32_t who, bool at_node,
                                                 std::span<const int32_t> list, int32_t start,
                                                 const ElemIntegrals& el,
                                                 std::span<const double> coords) {
  if (!(s.rho > 0.0 && s.p > 0.0 && std::isfinite(s.rho) && std::isfinite(s.p)))
    non_physical(who, at_node, s.rho, s.u[0], s.p, list, coords, start, el);
  for (int j = 0; j < 3; ++j) v.u[j][k] = s.u[j];
  v.c[k] = c;
  return C.GAM * s.p / s.rho;
}

// The same with, in viscous runs, the diffusion of the state U.
template <int NV>
inline void take_node(NodeSpeeds& v, int k, const double* U, const Prim<NV>& s, double c,
                      const Diffusion& diff, int32_t who, bool at_node,
                      std::span<const int32_t> list, int32_t start, const ElemIntegrals& el,
                      std::span<const double> coords) {
  const double T = take_speeds<NV>(v, k, s, c, who, at_node, list, start, el, coords);
  if (diff.on) v.d[k] = diff.of(U, s.rho, T, NV + 2);
}

// The lanes of one group of nodes' speeds: velocity, sound speed, diffusion.
struct SpeedLanes {
  Lane u[3], c, d;
};

// Lanes of x at the group's nodes k (entries past the last node repeat it).
inline Lane group_lanes(const double* x, const StepGeometry::Group& g) {
  if (!x) return Lane{};
  Lane r;
  if (g.full) {
    std::memcpy(&r, x + g.k[0], sizeof r);
  } else {
    for (int l = 0; l < LANES; ++l) r[l] = x[g.k[l]];
  }
  return r;
}

// The smallest candidate over the element's nodes, formed LANES nodes at a
// time, each lane the scalar operations in their order, and taken in node
// order; speeds(group) gives the group's SpeedLanes.
template <int NPE = 0, class Speeds>
double smallest_step(const StepGeometry& geo, const Diffusion& diff, Speeds&& speeds) {
  const double cfl = C.CFL;
  const int npe = NPE > 0 ? NPE : geo.npe;
  const int groups = NPE > 0 ? (NPE + LANES - 1) / LANES : geo.groups;
  double t[MAXNPE];
  for (int q = 0; q < groups; ++q) {
    const StepGeometry::Group& g = geo.group[q];
    const SpeedLanes v = speeds(g);
    const Lane w = lane_abs(v.u[0] * g.g1 + v.u[1] * g.y + v.u[2] * g.z) / g.ag;
    // A viscous run adds the diffusion speed d / (2 h_k), h_k = A1J(k) / |g_k|
    // (half an element on a line), to the wave speed: on a line and with no
    // wave the step is CFL times the explicit limit of diffusion, L^2 / (2 d).
    Lane speed = w + v.c;
    if (diff.on) speed += 0.5 * v.d * g.ag / lane_abs(g.A);
    const Lane tl = cfl * g.A / (speed * g.ag);
    const int first = q * LANES;
    for (int l = 0; l < LANES && first + l < npe; ++l) t[first + l] = tl[l];
  }
  double result = DT_CAP;
  for (int k = 0; k < npe; ++k)
    if (result >= t[k]) result = t[k];
  return result;
}

// The step of the speeds v of every element node.
template <int NPE>
double smallest_step(const NodeSpeeds& v, const StepGeometry& geo, const Diffusion& diff) {
  return smallest_step<NPE>(geo, diff, [&](const StepGeometry::Group& g) {
    SpeedLanes s;
    for (int j = 0; j < 3; ++j) s.u[j] = group_lanes(v.u[j], g);
    s.c = group_lanes(v.c, g);
    s.d = diff.on ? group_lanes(v.d, g) : Lane{};
    return s;
  });
}

// The step from each node's state: prims(k, n, U) gives the primitives and
// sound speed of element node k, global node n, row U.
// NPE: the node count as a constant (0: el.NPE), for the compiler alone.
// diffs: the nodes' diffusion of a viscous run formed beforehand (empty: formed here).
template <int NV, int NPE, class Prims>
double nodes_dt(std::span<const double> ucons, std::span<const int32_t> list, int32_t start,
                const ElemIntegrals& el, std::span<const double> coords, const StepGeometry& geo,
                Prims&& prims, std::span<const double> diffs = {}) {
  const int npe = NPE > 0 ? NPE : el.NPE;
  const Diffusion diff;
  const int32_t kmidef = C.KMIDEF;
  const int width = row_width<NV>();
  NodeSpeeds v;
  if (!diff.on || !diffs.empty()) {
    for (int k = 1; k <= npe; ++k) {
      const int32_t n = node_of(list, start, k);
      const double* U = node_row(ucons, n, kmidef, width, k);
      double c = 0;
      const Prim<NV> s = prims(n, U, c);
      take_speeds<NV>(v, k - 1, s, c, n, true, list, start, el, coords);
      if (diff.on) v.d[k - 1] = *node_row(diffs, n, 1, 1, k);
    }
    return smallest_step<NPE>(v, geo, diff);
  }
  // viscous: the nodes' diffusion four nodes at a time
  const double* rows[MAXNPE];
  double rho[MAXNPE], T[MAXNPE];
  for (int k = 1; k <= npe; ++k) {
    const int32_t n = node_of(list, start, k);
    rows[k - 1] = node_row(ucons, n, kmidef, width, k);
    double c = 0;
    const Prim<NV> s = prims(n, rows[k - 1], c);
    rho[k - 1] = s.rho;
    T[k - 1] = take_speeds<NV>(v, k - 1, s, c, n, true, list, start, el, coords);
  }
  int k = 0;
  for (; k + LANES <= npe; k += LANES)
    store(v.d + k, diff.of(rows + k, load<Lane>(rho + k), load<Lane>(T + k), NV + 2));
  if constexpr (NPE % LANES != 0 || NPE == 0)  // nodes after the fours
    for (; k < npe; ++k) v.d[k] = diff.of(rows[k], rho[k], T[k], NV + 2);
  return smallest_step<NPE>(v, geo, diff);
}

// The step of an inviscid four-node element of two velocities from its
// nodes' sides, the four nodes' speeds read into the lanes straight from
// their rows (the bits of nodes_dt; a side's density is its state's own);
// false, with no step, when a node's state is not one a step can be formed
// from (nodes_dt then reports it).
bool planar_dt4(std::span<const double> ucons, const NodeSides& sides,
                std::span<const int32_t> list, int32_t start, const StepGeometry& geo,
                const Diffusion& diff, double& dt) {
  const PlanarLanes4 s = planar_lanes4(ucons, sides, list, start, C.KMIDEF);
  const Lane rho = s.U[0];
  const Lane most = lane_of(std::numeric_limits<double>::max());
  const LaneBits good =
      (rho > 0.0) & (s.p > 0.0) & (lane_abs(rho) <= most) & (lane_abs(s.p) <= most);
  if ((good[0] & good[1] & good[2] & good[3]) == 0) return false;
  SpeedLanes v;
  v.u[0] = s.u[0];
  v.u[1] = s.u[1];
  v.u[2] = Lane{};
  v.c = s.c;
  v.d = Lane{};
  dt = smallest_step<4>(geo, diff, [&](const StepGeometry::Group&) { return v; });
  return true;
}

template <int NV>
double element_dt(std::span<const double> ucons, const double* uel, std::span<const int32_t> list,
                  int32_t mode, int32_t start, const ElemIntegrals& el,
                  std::span<const double> coords, const StepGeometry& geo) {
  const double gam = C.GAM;
  if (mode == 1)
    return nodes_dt<NV, 0>(ucons, list, start, el, coords, geo,
                           [gam](int32_t, const double* U, double& c) {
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
  SpeedLanes one;
  for (int j = 0; j < 3; ++j) one.u[j] = lane_of(v.u[j][0]);
  one.c = lane_of(v.c[0]);
  one.d = diff.on ? lane_of(v.d[0]) : Lane{};
  return with_count<LANES, 2 * LANES>(el.NPE, [&]<int NPE>() {
    return smallest_step<NPE>(geo, diff, [&](const StepGeometry::Group&) { return one; });
  });
}

// NPE: the node count as a constant (0: el.NPE), for the compiler alone.
// Formed in place: the table is over a kilobyte, and a copy of it per
// element would cost more than its few groups.
template <int NPE>
void form_geometry(const ElemIntegrals& el, StepGeometry& geo) {
  const int32_t idim = C.IDIM;
  geo.npe = NPE > 0 ? NPE : (el.NPE > 0 ? el.NPE : 0);
  geo.groups = (geo.npe + LANES - 1) / LANES;
  for (int q = 0; q < geo.groups; ++q) {
    StepGeometry::Group& g = geo.group[q];
    const int first = q * LANES;
    g.full = first + LANES <= geo.npe;
    for (int l = 0; l < LANES; ++l) g.k[l] = first + l < geo.npe ? first + l : geo.npe - 1;
    g.g1 = group_lanes(el.B1J, g);
    g.y = group_lanes(idim >= 2 ? el.C1J : nullptr, g);
    g.z = group_lanes(idim == 3 ? el.D1J : nullptr, g);
    g.A = group_lanes(el.A1J, g);
    g.ag = lane_sqrt(g.g1 * g.g1 + g.y * g.y + g.z * g.z);
  }
}

void fill_geometry(const ElemIntegrals& el, StepGeometry& geo) {
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  with_count<LANES, 2 * LANES>(el.NPE, [&]<int NPE>() { form_geometry<NPE>(el, geo); });
}

// The geometry of el, or `given` when the caller formed it.
inline const StepGeometry& geometry_of(const ElemIntegrals& el, const StepGeometry* given,
                                       StepGeometry& own) {
  if (given) return *given;
  fill_geometry(el, own);
  return own;
}

}  // namespace

StepGeometry step_geometry(const ElemIntegrals& el) {
  StepGeometry geo;
  fill_geometry(el, geo);
  return geo;
}

double ELM_DT(std::span<const double> UCONS, const double* UEL, std::span<const int32_t> NODE_LIST,
              int32_t MODE, int32_t start, const ElemIntegrals& el,
              std::span<const double> NODE_COORDS, const StepGeometry* geometry) {
  if (el.NPE <= 0) return DT_CAP;
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  StepGeometry own;
  const StepGeometry& geo = geometry_of(el, geometry, own);
  return with_velocities(C.IDEF, [&](auto nv) {
    return element_dt<decltype(nv)::value>(UCONS, UEL, NODE_LIST, MODE, start, el, NODE_COORDS,
                                           geo);
  });
}

double elm_dt_sides(std::span<const double> UCONS, const NodeSides& sides,
                    std::span<const int32_t> NODE_LIST, int32_t start, const ElemIntegrals& el,
                    std::span<const double> NODE_COORDS, const StepGeometry* geometry,
                    std::span<const double> diffusions) {
  if (el.NPE <= 0) return DT_CAP;
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  StepGeometry own;
  const StepGeometry& geo = geometry_of(el, geometry, own);
  return with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    // U: node n's row of UCONS, the states of the sides
    auto prims = [&sides](int32_t n, const double* U, double& c) {
      const RoeSide<NV> r = side_at<NV>(sides.row<NV>(n), U);
      c = r.c;
      return r.s;
    };
    if constexpr (NV == 2)
      if (el.NPE == 4 && row_width<NV>() == NV + 2 && !step_diffusion()) {
        const Diffusion off;  // inviscid: no constants to form
        double dt;
        if (planar_dt4(UCONS, sides, NODE_LIST, start, geo, off, dt)) return dt;
      }
    return with_count<LANES, 2 * LANES>(el.NPE, [&]<int NPE>() {
      return nodes_dt<NV, NPE>(UCONS, NODE_LIST, start, el, NODE_COORDS, geo, prims, diffusions);
    });
  });
}

bool node_diffusions(std::span<const double> UCONS, const NodeSides& sides,
                     std::span<double> D) {
  const Diffusion diff;
  const int32_t inode = C.INODE, km = C.KMIDEF, idef = C.IDEF;
  if (!diff.on || inode <= 0) return false;
  const int width = diff.turbulent ? idef + 2 : idef;  // what the diffusion reads of a row
  rt::need_entries(UCONS.size(), int64_t(inode - 1) * km + width, "node_diffusions",
                   "the node states");
  const int w = side_width(idef);  // the pressure in place idef - 2 (SideAt)
  rt::need_entries(static_cast<std::size_t>(std::max(sides.nodes, 0)), inode, "node_diffusions",
                   "the node sides");
  rt::need_entries(D.size(), inode, "node_diffusions", "the node diffusions");
  const double gam = C.GAM;
  // node n's density and temperature as take_speeds forms them from its side
  auto rho_T = [&](int32_t n) {
    const double* r = sides.rows + int64_t(n - 1) * w;
    const double rho = UCONS[static_cast<std::size_t>(int64_t(n - 1) * km)];
    return std::pair{rho, gam * r[idef - 2] / rho};
  };
  for_node_ranges(inode, [&](int, int32_t first, int32_t last) {
    int32_t n = first;
    for (; n + LANES - 1 <= last; n += LANES) {
      const double* rows[LANES];
      Lane rho, T;
      for (int l = 0; l < LANES; ++l) {
        rows[l] = UCONS.data() + int64_t(n - 1 + l) * km;
        const auto [r, t] = rho_T(n + l);
        rho[l] = r;
        T[l] = t;
      }
      store(D.data() + (n - 1), diff.of(rows, rho, T, idef));
    }
    for (; n <= last; ++n) {
      const auto [rho, T] = rho_T(n);
      D[static_cast<std::size_t>(n - 1)] =
          diff.of(UCONS.data() + int64_t(n - 1) * km, rho, T, idef);
    }
  });
  return true;
}

void warn_step_above_allowed() {
  if (C.ITLOCA != 0 || !(C.DT > C.DTALLOW)) return;
  static const rt::Format f(
      "(' Warning: the time step DT = ',E12.6,' is above the maximum allowable time step ',"
      "E12.6)");
  const double to_time = C.Refl / C.Refu;
  rt::say(f, {C.DT * to_time, C.DTALLOW * to_time});
}

}  // namespace tharsil
