// Three-dimensional duct blocks: x from xmin to xmax, at each x the
// rectangle between a lower and an upper y wall and a lower and an upper z
// wall, cut into bricks (written as tetrahedra, pyramids or prisms on
// request), with the lines of its six faces and of the eight edges of its
// two z walls.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/meshgen/meshgen.hpp"
#include "solver/meshgen/patch_grid.hpp"

namespace tharsil::meshgen {

namespace {

// The bricks are written right-handed: the upper z layer first, so brick
// face 1 lies on the upper z wall and face 2 on the lower one; faces 3 to 6
// keep their block faces.
constexpr int32_t kLocalFace[7] = {0, 2, 1, 3, 4, 5, 6};
// Block edges 1 to 4 (lower z wall) are brick edges 5 to 8, and back.
constexpr int32_t kBrickEdge[9][2] = {{0, 0}, {5, 6}, {6, 7}, {7, 8}, {8, 5},
                                      {1, 2}, {2, 3}, {3, 4}, {4, 1}};

// Split elements of a brick of local nodes 1..8 (centre 9) and the edges
// the line list can name on them: s and next(s).
struct Split {
  int count, nodes;
  int32_t local[12][6];
};

Split split_of(int nelty) {
  Split s{};
  int32_t n[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  if (nelty == 4) {
    int32_t t[12][4];
    tet_nodes(n, 9, t);
    s = {12, 4, {}};
    for (int k = 0; k < 12; ++k) std::copy(t[k], t[k] + 4, s.local[k]);
  } else if (nelty == 5) {
    int32_t p[6][5];
    pyr_nodes(n, 9, p);
    s = {6, 5, {}};
    for (int k = 0; k < 6; ++k) std::copy(p[k], p[k] + 5, s.local[k]);
  } else if (nelty == 6) {
    s = {2, 6, {{1, 2, 3, 5, 6, 7}, {1, 3, 4, 5, 7, 8}}};
  }
  return s;
}

int32_t next_node(int32_t n, int32_t e) {
  if (n == 4) return e == 3 ? 1 : e + 1;
  if (n == 5) return e == 4 ? 1 : e + 1;
  if (n == 6) return e == 6 ? 4 : e == 3 ? 1 : e + 1;
  return e == 8 ? 5 : e == 4 ? 1 : e + 1;
}

// The split element (0-based within its brick) and its local edge that
// carry brick edge (p, q).
std::pair<int, int32_t> edge_element(int nelty, int32_t p, int32_t q) {
  if (nelty == 8) {
    for (int32_t e = 1; e <= 8; ++e)
      if (e == p && next_node(8, e) == q) return {0, e};
  }
  const Split s = split_of(nelty);
  const int32_t edges = s.nodes == 4 ? 3 : s.nodes == 5 ? 4 : 6;
  for (int k = 0; k < s.count; ++k)
    for (int32_t e = 1; e <= edges; ++e) {
      const int32_t a = s.local[k][e - 1], b = s.local[k][next_node(s.nodes, e) - 1];
      if ((a == p && b == q) || (a == q && b == p)) return {k, e};
    }
  return {-1, 0};
}

// One wall of the block at x: base b, kind p, slope s, centre xc, semi-axis a.
double wall(double x, double b, int32_t p, double s, double xc, double a, const char* name) {
  double v = 0;
  switch (p) {
    case 0:
      v = b + s * (x - P.XMIN);
      break;
    case 1:
    case -1:
      v = b + p * s * std::sqrt(1 - (x - xc) * (x - xc) / (a * a));
      break;
    case 2:
    case -2:
      v = b * std::pow(x, s);
      break;
    default:
      v = b + p * s * std::sqrt(1 + (x - xc) * (x - xc) / (a * a));
      break;
  }
  if (!std::isfinite(v))
    rt::fatal({"Mesh section, " + patch_name() + ": the " + std::string(name) + " (wall kind " +
                   std::to_string(p) + ") has no real value at x = " + num(x) + ".",
               p == 1 || p == -1
                   ? "An elliptic wall needs |x - its centre| at most its semi-axis over the block."
                   : "A power wall needs x > 0 unless its exponent is a whole number."});
  return v;
}

}  // namespace

// chan3d: nodes z fastest, then y, then x; bricks in the same order.
void FAM_DUCT3D() {
  ++S.KTCON;
  const int32_t nem0 = C.NEM, inode0 = C.INODE;
  const int64_t ex = P.IEX, ey = P.IEY, ez = P.IEZ;
  const int64_t NX = ex + 1, NY = ey + 1, NZ = ez + 1, nn = NX * NY * NZ;
  const int64_t c = ex * ey * ez, cyz = ey * ez;
  const int nelty = P.NELTY;
  const int per = nelty == 4 ? 12 : nelty == 5 ? 6 : nelty == 6 ? 2 : 1;
  const int64_t K2 = 8 * c + 1, K3 = K2 + 2 * nn * 3, K4 = K3 + nn + nn % 2;
  check_room(K4 + 2 * NY, per * c, nn + (per == 12 || per == 6 ? c : 0));
  S.NPEG = 8;
  auto conn = rt::WORK.ints(1, 8 * c);
  auto coord = rt::WORK.doubles(K2, 3 * nn);
  auto numbers = rt::WORK.ints(K3, nn);
  auto ycor = rt::WORK.doubles(K4, NY);

  const auto node = [&](int64_t i, int64_t j, int64_t k) {
    return inode0 + static_cast<int32_t>(i * NY * NZ + j * NZ + k) + 1;
  };
  int32_t* e = conn.data();
  for (int64_t i = 0; i < ex; ++i)
    for (int64_t j = 0; j < ey; ++j)
      for (int64_t k = 0; k < ez; ++k)
        for (int64_t kk : {k + 1, k}) {
          *e++ = node(i, j, kk);
          *e++ = node(i, j + 1, kk);
          *e++ = node(i + 1, j + 1, kk);
          *e++ = node(i + 1, j, kk);
        }

  // Face lines: brick ranges counted within the block.
  const auto face = [&](int64_t first, int64_t last, int64_t step, int32_t f) {
    const int32_t lf = kLocalFace[f];
    const auto b = static_cast<int32_t>(first), l = static_cast<int32_t>(last),
               s = static_cast<int32_t>(step);
    if (nelty == 8) {
      MBCD_RENUM(nem0 + b, nem0 + l, s, lf, f);
      return;
    }
    FaceGroup g[2];
    const int n = face_remap(nelty == 4 ? 4 : nelty == 5 ? 5 : 6, b, l, s, lf, g);
    for (int k = 0; k < n; ++k)
      MBCD_RENUM(nem0 + g[k].first, nem0 + g[k].last, g[k].inc, g[k].nsid, f);
  };
  face(1, cyz, 1, 3);
  face((ex - 1) * cyz + 1, ex * cyz, 1, 5);
  for (int64_t j = 1; j <= ey; ++j) face(j * ez, (ex - 1) * cyz + j * ez, cyz, 2);
  for (int64_t k = 1; k <= ez; ++k) face(k, (ex - 1) * cyz + k, cyz, 6);
  for (int64_t k = 1; k <= ez; ++k)
    face((ey - 1) * ez + k, (ex - 1) * cyz + (ey - 1) * ez + k, cyz, 4);
  for (int64_t j = 0; j < ey; ++j) face(j * ez + 1, (ex - 1) * cyz + j * ez + 1, cyz, 1);

  // Edge lines of the two z walls.
  const int64_t edges[9][3] = {{0, 0, 0},
                               {1, (ey - 1) * ez + 1, ez},
                               {(ey - 1) * ez + 1, (ex - 1) * cyz + (ey - 1) * ez + 1, cyz},
                               {(ex - 1) * cyz + 1, (ex - 1) * cyz + (ey - 1) * ez + 1, ez},
                               {1, (ex - 1) * cyz + 1, cyz},
                               {ez, cyz, ez},
                               {cyz, ex * cyz, cyz},
                               {(ex - 1) * cyz + ez, ex * cyz, ez},
                               {ez, (ex - 1) * cyz + ez, cyz}};
  for (int32_t n = 1; n <= 8; ++n) {
    const auto [k_of, local] = edge_element(nelty, kBrickEdge[n][0], kBrickEdge[n][1]);
    const auto k = k_of;  // a lambda may not capture a structured binding under clang++ 14
    const auto at = [&](int64_t a) { return nem0 + static_cast<int32_t>(per * (a - 1) + k + 1); };
    EDGE_RENUM(at(edges[n][0]), at(edges[n][1]), static_cast<int32_t>(per * edges[n][2]), local, n);
  }

  if (P.IYCO == 1) read_rows(ycor, static_cast<int32_t>(ey));

  const double dx = (P.XMAX - P.XMIN) / double(ex);
  P.DXLMIN = dx;
  double x = P.XMIN;
  for (int64_t i = 0; i < NX; ++i) {
    x = i == ex ? P.XMAX : P.XMIN + double(i) * dx;
    const double zb = wall(x, P.ZMIN, P.IPZB, P.Slzb, P.Xzb, P.azb, "lower z wall");
    const double zu = wall(x, P.ZMAX, P.IPZU, P.SlZu, P.Xzu, P.azu, "upper z wall");
    const double yb = wall(x, P.YMIN, P.IPYB, P.Slyb, P.Xyb, P.ayb, "lower y wall");
    const double yu = wall(x, P.YMAX, P.IPYU, P.Slyu, P.Xyu, P.ayu, "upper y wall");
    for (int64_t j = 0; j < NY; ++j) {
      const double y = j == ey ? yu : yb + double(j) * (yu - yb) / double(ey);
      for (int64_t k = 0; k < NZ; ++k) {
        const int64_t at = i * NY * NZ + j * NZ + k;
        coord[static_cast<std::size_t>(3 * at)] = x;
        coord[static_cast<std::size_t>(3 * at + 1)] = y;
        coord[static_cast<std::size_t>(3 * at + 2)] =
            k == ez ? zu : zb + double(k) * (zu - zb) / double(ez);
        numbers[static_cast<std::size_t>(at)] = inode0 + static_cast<int32_t>(at) + 1;
      }
    }
  }
  P.XINTL = x;
  C.NEM = nem0 + static_cast<int32_t>(c);
  C.INODE = inode0 + static_cast<int32_t>(nn);
  if (P.IPATBC == 1) MBCD_RENUM(nem0 + 1, nem0 + static_cast<int32_t>(per * c), 1, 0, 0);
  C.MAXNPE = std::max(C.MAXNPE, S.NPEG);
  say_counts();
  int32_t jnem = static_cast<int32_t>(c);
  noewrt(conn, coord, numbers, jnem, static_cast<int32_t>(nn));
}

}  // namespace tharsil::meshgen
