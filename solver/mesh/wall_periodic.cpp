// Wall start condition, permanent wall condition and periodic copy.
#include "solver/mesh/wall_periodic.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/mesh/arrays.hpp"
#include "solver/mesh/mesh_checks.hpp"
#include "solver/meshbase/tables.hpp"

namespace tharsil {

namespace {

// Densities below this (in magnitude) give no usable velocity.
const double kTinyDensity = sp(1e-15f);

// Velocity of a compressible node record (rho, rho*u, [rho*v], [rho*w], ...).
// A density below kTinyDensity gives zero velocity: its momentum is about to
// be cleared and the energy keeps its value.
struct Velocity {
  double u = 0, v = 0, w = 0;
  double sq() const { return u * u + v * v + w * w; }
};

Velocity velocity(const double* r, int32_t idef) {
  Velocity q;
  const double rho = r[0];
  if (!(std::fabs(rho) >= kTinyDensity)) return q;
  q.u = r[1] / rho;
  if (idef >= 4) q.v = r[2] / rho;
  if (idef >= 5) q.w = r[3] / rho;
  return q;
}

[[noreturn]] void bad_face(int32_t i, int32_t e, int32_t s, const std::string& why) {
  rt::fatal({"Wall face " + std::to_string(i) + " (element " + std::to_string(e) + ", side " +
                 std::to_string(s) + ") " + why,
             "Program stop"});
}

}  // namespace

void WALL_NOSLIP(std::span<double> U, const BFaceList& faces, const topo::ElemTable& elem,
                 std::span<const int32_t> node_list, const FlowKind& kind) {
  rt::say(rt::list_text({" "}));
  rt::say(rt::list_text({"Set initial velocity along solid wall to zero"}));

  const int32_t nface = C.NFACE, inode = C.INODE;
  const int32_t km = C.KMIDEF, idef = C.IDEF;
  need_size(faces.elem, nface, "WALL_NOSLIP", "face element list");
  need_size(faces.side, nface, "WALL_NOSLIP", "face side list");
  need_size(faces.type, nface, "WALL_NOSLIP", "face type list");
  need_size(U, int64_t(inode) * km, "WALL_NOSLIP", "node solution");
  if (idef < 3 || idef > km) {
    rt::fatal({"WALL_NOSLIP: a compressible node record of " + std::to_string(km) +
                   " values cannot hold IDEF = " + std::to_string(idef) + " flow variables.",
               "Program stop"});
  }
  const bool every_face = C.IWALL == 1 && C.IVSCO == 0;
  const bool two_fluid = kind.two_fluid && km >= 2 * C.ISPIE && C.ISPIE >= idef;
  const double gam = C.GAM;
  const double keep = (gam - 1) * (1 / (gam - 1));

  for (int32_t i = 1; i <= nface; ++i) {
    if (!(faces.type[i - 1] == 10 || every_face)) continue;
    const int32_t e = faces.elem[i - 1], s = faces.side[i - 1];
    if (e < 1 || e > elem.NEM) bad_face(i, e, s, "names no element of the mesh.");
    const auto nodes = mesh_detail::elem_nodes(elem, node_list, e, inode, "WALL_NOSLIP");
    std::span<const int32_t> side;
    if (C.IDIM == 1) {
      side = topo::line_side(s);
    } else if (const topo::SideTable* t = topo::side_table(C.IDIM, elem.npe(e))) {
      if (s >= 1 && s <= t->NSIDE) side = t->side(s);
    }
    if (side.empty()) bad_face(i, e, s, "is not a side of its element kind.");
    for (int32_t local : side) {
      if (local > int32_t(nodes.size())) bad_face(i, e, s, "has a node the element does not have.");
      const int32_t n = nodes[static_cast<std::size_t>(local - 1)];
      double* r = U.data() + int64_t(n - 1) * km;
      const Velocity q = velocity(r, idef);
      const double kinetic = 0.5 * r[0] * q.sq();
      for (int32_t k = 2; k <= idef - 1; ++k) r[k - 1] = 0;
      r[idef - 1] = keep * (r[idef - 1] - kinetic);
      // the particle momentum of a two-fluid record, after its ISPIE gas values
      if (two_fluid)
        for (int32_t k = 2; k <= idef - 1; ++k) r[C.ISPIE + k - 1] = 0;
    }
  }
}

void WALL_TANGENT(std::span<double> U, std::span<const int32_t> fixed,
                  std::span<const int32_t> ibn, std::span<const int32_t> ifr,
                  std::span<const double> normals, int32_t nc) {
  const int32_t inode = C.INODE, km = C.KMIDEF, idef = C.IDEF;
  if (inode < 1 || nc < 1 || nc > idef - 2) return;
  need_size(U, int64_t(inode) * km, "WALL_TANGENT", "node solution");
  need_size(fixed, int64_t(inode) * km, "WALL_TANGENT", "fixed-value flags");
  need_size(ibn, inode, "WALL_TANGENT", "wall flags");
  need_size(ifr, inode, "WALL_TANGENT", "far-field flags");
  if (nc >= 2) need_size(normals, 2 * int64_t(inode) * nc, "WALL_TANGENT", "wall normals");
  // each node's momentum its own: the node ranges in threads
  for_node_ranges(inode, [&](int, int32_t first, int32_t last) {
    for (int32_t n = first; n <= last; ++n) {
      if (ibn[static_cast<std::size_t>(n - 1)] != 1) continue;
      double* m = U.data() + int64_t(n - 1) * km + 1;
      const int32_t* f = fixed.data() + int64_t(n - 1) * km + 1;
      if (ifr[static_cast<std::size_t>(n - 1)] != 0) {
        // A wall node on the far field: where the flow comes in, the far
        // field gives its state; where it leaves, the wall still holds.
        if (nc == 1) continue;
        const double* o = normals.data() + int64_t(n - 1) * nc;
        double out = 0;
        for (int k = 0; k < nc; ++k) out += m[k] * o[k];
        if (!(out > 0)) continue;
      }
      if (nc == 1) {
        if (f[0] != 1) m[0] = 0.0;
        continue;
      }
      const double* c = normals.data() + int64_t(inode) * nc + int64_t(n - 1) * nc;
      double s = 0, l2 = 0;
      for (int k = 0; k < nc; ++k)
        if (f[k] != 1) {
          s += m[k] * c[k];
          l2 += c[k] * c[k];
        }
      if (!(l2 > kTinyDensity)) continue;  // no wall normal reaches the node
      s /= l2;
      for (int k = 0; k < nc; ++k)
        if (f[k] != 1) m[k] -= s * c[k];
    }
  });
}

void WALL_FIX(std::span<double> U, std::span<int32_t> fixed, std::span<const int32_t> ibn,
              const FlowKind& kind) {
  const int32_t inode = C.INODE, km = C.KMIDEF, idef = C.IDEF;
  need_size(U, int64_t(inode) * km, "WALL_FIX", "node solution");
  need_size(fixed, int64_t(inode) * km, "WALL_FIX", "fixed-value flags");
  need_size(ibn, int64_t(inode) * (C.IBCD + 2), "WALL_FIX", "wall flag array");
  const bool compressible = kind.record == FlowRecord::compressible;
  const bool incompressible = kind.record == FlowRecord::incompressible;
  if (!compressible && !incompressible) return;
  if (C.IWALL != 0 && C.IWALL != 1) return;
  if (compressible && (idef < 3 || idef > km)) {
    rt::fatal({"WALL_FIX: a compressible node record of " + std::to_string(km) +
                   " values cannot hold IDEF = " + std::to_string(idef) + " flow variables.",
               "Program stop"});
  }
  const bool turbulent = compressible && C.ITURB == 1 && idef + 2 <= km;
  const int32_t nvel = incompressible ? std::min(C.IDIM, km) : 0;
  const BnodeLayout layout{inode, C.IDIM, C.IBCD};

  for (int32_t n = 1; n <= inode; ++n) {
    if (ibn[n - 1] != 1) continue;
    double* r = U.data() + int64_t(n - 1) * km;
    int32_t* f = fixed.data() + int64_t(n - 1) * km;
    if (incompressible) {
      for (int32_t k = 1; k <= nvel; ++k) {
        if (C.IWALL == 1 && f[k - 1] != 0) continue;
        f[k - 1] = 1;
        r[k - 1] = 0;
      }
      continue;
    }
    if (C.IWALL == 0) {
      const double rho = r[0];
      if (std::fabs(rho) < kTinyDensity) rt::say(rt::list_text({"i=", n, " rk=", rho}));
      const Velocity q = velocity(r, idef);
      const double e = r[idef - 1];
      const bool noslip = ibn[static_cast<std::size_t>(layout.ibvis(n))] == 1;
      for (int32_t k = 2; k <= idef - 1; ++k) {
        if (noslip) f[k - 1] = 1;
        r[k - 1] = 0;
      }
      r[idef - 1] = e - 0.5 * rho * q.sq();
    } else {
      for (int32_t k = 2; k <= idef - 1; ++k) {
        if (f[k - 1] != 0) continue;
        f[k - 1] = 1;
        r[k - 1] = 0;
      }
    }
    if (turbulent) {
      for (int32_t k = idef + 1; k <= idef + 2; ++k) {
        f[k - 1] = 1;
        r[k - 1] = 0;
      }
    }
  }
}

namespace {

void check_pair(int32_t i, int32_t s, int32_t m, int32_t inode) {
  if (s < 1 || s > inode || m < 1 || m > inode) {
    rt::fatal({"Periodic pair " + std::to_string(i) + " joins nodes " + std::to_string(s) +
                   " and " + std::to_string(m) + ": one of them is not a node of the mesh.",
               "Program stop"});
  }
}

}  // namespace

void PERI_COPY(std::span<double> U, std::span<int32_t> fixed, std::span<const int32_t> peri_pairs) {
  const int32_t nperi = C.NPERI;
  if (nperi <= 0) return;
  const int32_t inode = C.INODE, km = C.KMIDEF;
  need_size(U, int64_t(inode) * km, "PERI_COPY", "node solution");
  need_size(fixed, int64_t(inode) * km, "PERI_COPY", "fixed-value flags");
  need_size(peri_pairs, 2 * int64_t(nperi), "PERI_COPY", "periodic pair list");
  for (int32_t i = 1; i <= nperi; ++i) {
    const int32_t s = peri_pairs[i - 1], m = peri_pairs[nperi + i - 1];
    check_pair(i, s, m, inode);
    const double* from = U.data() + int64_t(m - 1) * km;
    double* to = U.data() + int64_t(s - 1) * km;
    int32_t* f = fixed.data() + int64_t(s - 1) * km;
    for (int32_t k = 0; k < km; ++k) {
      to[k] = from[k];
      f[k] = 1;
    }
  }
}

void PERI_HOLD(std::span<int32_t> fixed, std::span<const int32_t> peri_pairs, bool held) {
  const int32_t nperi = C.NPERI;
  if (nperi <= 0) return;
  const int32_t inode = C.INODE, km = C.KMIDEF;
  need_size(fixed, int64_t(inode) * km, "PERI_HOLD", "fixed-value flags");
  need_size(peri_pairs, 2 * int64_t(nperi), "PERI_HOLD", "periodic pair list");
  for (int32_t i = 1; i <= nperi; ++i) {
    const int32_t s = peri_pairs[i - 1], m = peri_pairs[nperi + i - 1];
    check_pair(i, s, m, inode);
    if (s == m) continue;
    int32_t* f = fixed.data() + int64_t(s - 1) * km;
    for (int32_t k = 0; k < km; ++k) f[k] = held ? 1 : 0;
  }
}

void PERI_FOLD(std::span<double> R, std::span<double> mass, std::span<double> dt_node,
               std::span<const int32_t> peri_pairs, int32_t width, bool masses) {
  const int32_t nperi = C.NPERI;
  if (nperi <= 0) return;
  const int32_t inode = C.INODE, km = C.KMIDEF;
  const bool local = C.ITLOCA == 1;
  need_size(R, int64_t(inode) * km, "PERI_FOLD", "residual array");
  need_size(mass, inode, "PERI_FOLD", "lumped mass");
  if (local) need_size(dt_node, inode, "PERI_FOLD", "local time steps");
  need_size(peri_pairs, 2 * int64_t(nperi), "PERI_FOLD", "periodic pair list");
  const int32_t w = std::min(width, km);
  for (int32_t i = 1; i <= nperi; ++i) {
    const int32_t s = peri_pairs[i - 1], m = peri_pairs[nperi + i - 1];
    check_pair(i, s, m, inode);
    if (s == m) continue;
    double* from = R.data() + int64_t(s - 1) * km;
    double* to = R.data() + int64_t(m - 1) * km;
    for (int32_t k = 0; k < w; ++k) {
      to[k] += from[k];
      from[k] = 0.0;
    }
    if (masses) mass[m - 1] += mass[s - 1];
    if (local) dt_node[m - 1] = std::min(dt_node[m - 1], dt_node[s - 1]);
  }
}

}  // namespace tharsil
