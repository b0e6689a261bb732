// Boundary flags and unit normals of the boundary nodes, and the outward
// normals of one element side.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/face_integrals.hpp"
#include "solver/element/workspace.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/mesh_checks.hpp"
#include "solver/meshbase/tables.hpp"

namespace tharsil {

using mesh_detail::elem_nodes;
using mesh_detail::node_label;
using mesh_detail::nodes_at;

namespace {

const double kTiny = sp(1e-15f);   // zero length of a summed normal, 1D end test
const double kNoArea = sp(1e-9f);  // a side with no usable direction

// The local nodes of side s of an element with npe nodes in idim dimensions;
// empty when the side does not exist.
std::span<const int32_t> local_side(int32_t idim, int32_t npe, int32_t s) {
  if (idim == 1) return topo::line_side(s);
  const topo::SideTable* t = topo::side_table(idim, npe);
  if (!t || s < 1 || s > t->NSIDE) return {};
  return t->side(s);
}

// Stops the run for a face whose side cannot be found on its element.
[[noreturn]] void bad_face(int32_t i, int32_t e, int32_t s, int32_t npe, int32_t idim) {
  const topo::SideTable* t = idim == 1 ? nullptr : topo::side_table(idim, npe);
  std::string why;
  if (idim == 1)
    why = "a line element has sides 1 to " + std::to_string(npe > 1 ? std::min(npe - 1, 3) : 0);
  else if (!t)
    why = "an element of " + std::to_string(npe) + " nodes in " + std::to_string(idim) +
          "D has no side table";
  else
    why = "its kind has sides 1 to " + std::to_string(t->NSIDE);
  rt::fatal({"Boundary face " + std::to_string(i) + ": side " + std::to_string(s) + " of element " +
                 std::to_string(e) + " does not exist",
             "(" + why + ")", "Program stop"});
}

}  // namespace

void SIDE_NORMAL(std::span<const double> coord, std::span<const int32_t> node_list,
                 std::span<const int32_t> side_nodes, int32_t p, int32_t side, double* NX,
                 double* NY, double* NZ) {
  const int32_t npe = C.NPE, idim = C.IDIM;
  if (npe < 1 || npe > MAXNPE)
    rt::fatal({"Side normal: an element of " + std::to_string(npe) + " nodes cannot be integrated",
               "Program stop"});
  const auto nodes = nodes_at(node_list, p, npe, "Side normal");
  const int64_t nnode = idim > 0 ? static_cast<int64_t>(coord.size()) / idim : 0;
  auto at = [&](int32_t m, int c) { return coord[static_cast<std::size_t>(m - 1) * idim + c]; };
  auto check_node = [&](int32_t m) {
    if (m < 1 || m > nnode)
      rt::fatal({"Side normal: node " + std::to_string(m) +
                     " of the element starting at node-list entry " + std::to_string(p + 1) +
                     " has no coordinates",
                 "Program stop"});
  };

  double ec[3] = {0, 0, 0}, fc[3] = {0, 0, 0};
  for (int32_t j = 1; j <= npe; ++j) {
    const int32_t m = nodes[j - 1];
    check_node(m);
    EW.XX(j) = at(m, 0);
    if (idim >= 2) EW.YY(j) = at(m, 1);
    if (idim >= 3) EW.ZZ(j) = at(m, 2);
    for (int c = 0; c < idim && c < 3; ++c) ec[c] += at(m, c);
  }
  const int32_t count = static_cast<int32_t>(side_nodes.size());
  for (int32_t k = 0; k < count; ++k) {
    const int32_t l = side_nodes[k];
    if (l < 1 || l > npe)
      rt::fatal({"Side normal: side " + std::to_string(side) + " names local node " +
                     std::to_string(l) + " of an element of " + std::to_string(npe) + " nodes",
                 "Program stop"});
    for (int c = 0; c < idim && c < 3; ++c) fc[c] += at(nodes[l - 1], c);
  }

  if (idim == 2)
    SIDE_INT2D(EW.XX.data(), EW.YY.data(), side_nodes.data(), NX, NY, side, count);
  else if (idim == 3)
    FACE_INT3D(EW.XX.data(), EW.YY.data(), EW.ZZ.data(), side_nodes.data(), NX, NY, NZ, side,
               count);
  else
    return;
  if (count == 0) return;

  double d[3] = {0, 0, 0}, len2 = 0;
  for (int c = 0; c < idim; ++c) {
    d[c] = fc[c] / count - ec[c] / npe;
    len2 += d[c] * d[c];
  }
  // The side is turned as a whole, by the sum of its entries: a node share
  // may point inward (the corners of a serendipity face carry negative
  // weights), and turning entries one by one would break the sum.
  const double len = std::sqrt(len2);
  if (len == 0.0) return;
  double dot = 0;
  for (int32_t k = 0; k < count; ++k) {
    dot += NX[k] * d[0] + NY[k] * d[1];
    if (idim == 3) dot += NZ[k] * d[2];
  }
  if (dot / len < 0.0) {
    for (int32_t k = 0; k < count; ++k) {
      NX[k] = -NX[k];
      NY[k] = -NY[k];
      if (idim == 3) NZ[k] = -NZ[k];
    }
  }
}

void SIDE_NODES(std::span<const int32_t> node_list, std::span<const double> coord, int32_t p,
                int32_t side, int32_t& count) {
  count = 0;
  int32_t nside = 0, maxns = 0;
  if (!topo::select_sides(C.IDIM, C.NPE, topo::SW, nside, maxns)) {
    C.IFACEM = 0;
    return;
  }
  if (side < 1 || side > nside)
    rt::fatal({"Side " + std::to_string(side) + " does not exist on an element of " +
                   std::to_string(C.NPE) + " nodes (its kind has sides 1 to " +
                   std::to_string(nside) + ")",
               "Program stop"});
  const auto local = topo::side_table(C.IDIM, C.NPE)->side(side);
  count = static_cast<int32_t>(local.size());
  const std::span<const int32_t> nn(topo::SW.NNSIDE.data(), local.size());
  auto prepare = [&] {
    for (int32_t k = 0; k < count; ++k) {
      topo::SW.NNSIDE[k] = local[k];
      for (auto& f : SG.FACEW) f[k] = 0.0;
    }
  };

  prepare();
  SG.FAREA = 0;
  C.IFACEM = 1;
  SIDE_NORMAL(coord, node_list, nn, p, side, SG.FACEW[0].data(), SG.FACEW[1].data(),
              SG.FACEW[2].data());
  SG.SNORM = {SG.FACEW[0][0], SG.FACEW[1][0], C.IDIM == 3 ? SG.FACEW[2][0] : 0.0};
  SG.FAREA =
      std::sqrt(SG.SNORM[0] * SG.SNORM[0] + SG.SNORM[1] * SG.SNORM[1] + SG.SNORM[2] * SG.SNORM[2]);

  prepare();
  C.IFACEM = 0;
  SIDE_NORMAL(coord, node_list, nn, p, side, SG.FACEW[0].data(), SG.FACEW[1].data(),
              SG.FACEW[2].data());
}

void BND_FLAGS(std::span<const double> coord, std::span<const int32_t> node_list,
               const BFaceList& faces, const topo::ElemTable& elem, std::span<int32_t> IBN,
               std::span<int32_t> IFR, std::span<double> normals, std::span<const int32_t> bc_fixed,
               const FlowKind& kind, std::span<const int32_t> node_number) {
  static const char* who = "Boundary flags";
  const int32_t inode = C.INODE, idim = C.IDIM;
  const int32_t ibcd = C.IBCD == 1 ? 1 : 0;
  const BnodeLayout L{inode, idim, ibcd};
  rt::need_entries(IBN.size(), static_cast<int64_t>(inode) * (ibcd + 2), who,
                   "the wall flag array");
  rt::need_entries(IFR.size(), static_cast<int64_t>(inode) * (ibcd + 1), who,
                   "the far-field flag array");
  rt::need_entries(normals.size(), 2LL * idim * inode, who, "the normal array");
  rt::need_entries(coord.size(), static_cast<int64_t>(idim) * inode, who, "the coordinate array");
  if (faces.side.size() != faces.elem.size() || faces.type.size() != faces.elem.size())
    rt::fatal(
        {"Boundary flags: the element, side and type arrays of the boundary faces differ in length",
         "Program stop"});
  const bool gas = kind.record == FlowRecord::compressible;
  const bool typed = kind.record != FlowRecord::none;
  if (typed && !faces.elem.empty())
    rt::need_entries(bc_fixed.size(), static_cast<int64_t>(C.KMIDEF) * inode, who,
                     "the fixed-value flags");

  auto wall_given = [&](int32_t n) { return ibcd == 1 && IBN[L.wall_given(n)] == 1; };
  auto far_given = [&](int32_t n) { return ibcd == 1 && IFR[L.far_given(n)] == 1; };

  // 1. Clear the flags and the normals a run computes (the zeros of the
  // fresh layout left unwritten).
  for (int32_t n = 1; n <= inode; ++n) {
    rt::set_entry(IBN[n - 1], 0);
    rt::set_entry(IFR[n - 1], 0);
    if (C.IVSCO == 0 || C.IVSCO == 1) rt::set_entry(IBN[L.ibvis(n)], C.IVSCO);
    for (int c = 0; c < idim; ++c) {
      if (!far_given(n)) rt::set_entry(normals[L.far(n) + c], 0.0);
      if (!wall_given(n)) rt::set_entry(normals[L.wall(n) + c], 0.0);
    }
  }

  // 2. Flag pass.
  const int32_t nface = faces.size();
  double xmax = C.XMAX, xmin = C.XMIN;
  if (kind.conical && C.Zloc != 0.0) {
    xmax *= C.Factor / C.Zloc;
    xmin *= C.Factor / C.Zloc;
  }
  for (int32_t i = 1; i <= nface; ++i) {
    const int32_t e = faces.elem[i - 1], s = faces.side[i - 1], t = faces.type[i - 1];
    if (e < 1 || e > elem.NEM)
      rt::fatal({"Boundary face " + std::to_string(i) + " names element " + std::to_string(e) +
                     ", which does not exist (the mesh has " + std::to_string(elem.NEM) +
                     " elements)",
                 "Program stop"});
    C.NPE = elem.npe(e);
    if (t >= 2 && t <= 9) C.IFACEF = 1;
    if (t != FACE_FARFIELD && t != FACE_WALL && t != FACE_SLIP) continue;
    const auto nodes = elem_nodes(elem, node_list, e, inode, who);
    const auto side = local_side(idim, C.NPE, s);
    if (side.empty()) bad_face(i, e, s, C.NPE, idim);
    for (int32_t l : side) {
      if (l > C.NPE) bad_face(i, e, s, C.NPE, idim);
      const int32_t n = nodes[l - 1];
      if (idim >= 2) {
        if (t == FACE_FARFIELD)
          IFR[n - 1] = 1;
        else if (t == FACE_WALL)
          IBN[n - 1] = 1;
        else
          IBN[L.ibvis(n)] = 0;
      } else if (idim == 1) {
        const double x = coord[n - 1];
        const double d1 = x - xmax, d2 = x - xmin;
        if (std::fabs(d1 * d2) < kTiny) {
          if (t == FACE_FARFIELD) IFR[n - 1] = 1;
          if (t == FACE_WALL) IBN[n - 1] = 1;
        }
        if (std::fabs(d1) < kTiny) normals[L.far(n)] = 1.0;
        if (std::fabs(d2) < kTiny) normals[L.far(n)] = -1.0;
      }
    }
  }

  // 3. Normal pass: each far-field and wall side adds its outward unit normal
  // to its nodes, leaving out the components that a prescribed momentum or
  // velocity fixes.
  if ((idim == 2 || idim == 3) && typed) {
    const int32_t v0 = gas ? 2 : 1;  // variable of the x component
    auto fixed = [&](int32_t n, int c) {
      const int32_t var = v0 + c;
      return var <= C.KMIDEF && bc_fixed[static_cast<std::size_t>(n - 1) * C.KMIDEF + var - 1] == 1;
    };
    auto& F = SG.FACEW;
    for (int32_t i = 1; i <= nface; ++i) {
      const int32_t e = faces.elem[i - 1], s = faces.side[i - 1], t = faces.type[i - 1];
      if (t != FACE_FARFIELD && t != FACE_WALL) continue;
      C.NPE = elem.npe(e);
      const int32_t p = elem.start(e);
      const auto nodes = elem_nodes(elem, node_list, e, inode, who);
      const auto side = local_side(idim, C.NPE, s);
      const int32_t count = static_cast<int32_t>(side.size());
      for (int32_t k = 0; k < count; ++k) {
        topo::SW.NNSIDE[k] = side[k];
        for (auto& f : F) f[k] = 0.0;
      }
      C.IFACEM = 1;
      const bool axial = C.IAXIAL == 1 && kind.elements.conserved;
      if (axial) C.IAXIAL = 0;
      SIDE_NORMAL(coord, node_list, std::span<const int32_t>(topo::SW.NNSIDE.data(), side.size()),
                  p, s, F[0].data(), F[1].data(), F[2].data());
      if (axial) C.IAXIAL = 1;

      bool reported = false;
      for (int32_t k = 0; k < count; ++k) {
        const int32_t n = nodes[side[k] - 1];
        double a[3] = {F[0][k], F[1][k], idim == 3 ? F[2][k] : 0.0};
        const double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (!(len > kNoArea)) {
          if (!reported) {
            std::string list;
            for (int32_t l : side)
              list += " " + std::to_string(node_label(node_number, nodes[l - 1]));
            rt::say(" Boundary face " + std::to_string(i) + " (element " + std::to_string(e) +
                    ", side " + std::to_string(s) + ", nodes" + list +
                    ") has no usable normal: its area vector is not longer than 1.0E-09;");
            rt::say(" it adds nothing to the normals of its nodes");
            reported = true;
          }
          continue;
        }
        double u[3];
        for (int c = 0; c < 3; ++c) u[c] = a[c] / len;
        if (t == FACE_FARFIELD) {
          if (far_given(n)) continue;
          for (int c = 0; c < idim; ++c)
            if (IBN[n - 1] == 1 || !fixed(n, c)) normals[L.far(n) + c] += u[c];
        } else {
          if (wall_given(n)) continue;
          for (int c = 0; c < idim; ++c)
            if (!fixed(n, c)) normals[L.wall(n) + c] += u[c];
        }
      }
    }
  }

  // 4. Count and normalise.
  int32_t nfr = 0, nbc = 0;
  for (int32_t n = 1; n <= inode; ++n) {
    if (IFR[n - 1] == 1) ++nfr;
    if (IBN[n - 1] == 1) ++nbc;
    if (!typed) continue;
    auto unit = [&](int64_t off) {
      double len2 = 0;
      for (int c = 0; c < idim; ++c) len2 += normals[off + c] * normals[off + c];
      const double len = std::sqrt(len2);
      if (len > kTiny)
        for (int c = 0; c < idim; ++c) normals[off + c] /= len;
    };
    if (IFR[n - 1] == 1 && !far_given(n)) unit(L.far(n));
    if (IBN[n - 1] == 1 && !wall_given(n)) unit(L.wall(n));
  }
  C.NFRNOD = nfr;
  C.NBCNOD = nbc;

  // 5. The counts.
  static const rt::Format counts(
      "(1X,//,1X,'Total number of farfield points = ',I8,/,1X,'Total number of wall points     = ',I8,/)");
  rt::say(counts, {nfr, nbc});
  C.IFACEM = 0;
}

}  // namespace tharsil
