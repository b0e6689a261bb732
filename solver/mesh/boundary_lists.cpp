// Far-field and wall node lists and the interior partner of each boundary node.
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/boundary_lists.hpp"
#include "solver/mesh/far_field.hpp"
#include "solver/mesh/mesh_checks.hpp"

namespace tharsil {

using mesh_detail::elem_nodes;
using mesh_detail::node_label;

namespace {

const double kCoincide = sp(1e-7f);  // a wall candidate this close is the node itself

enum class Kind { Far, Wall };

struct Candidates {
  int32_t node[MAX_PARTNER_CANDIDATES];
  int32_t n = 0;
  bool has(int32_t m) const {
    for (int32_t k = 0; k < n; ++k)
      if (node[k] == m) return true;
    return false;
  }
};

struct Search {
  Kind kind;
  std::span<const int32_t> flag;  // IFR or IBN, block 1
  const topo::ElemTable& elem;
  std::span<const double> coord;
  std::span<const int32_t> node_list;
  std::span<const double> normals;
  topo::NodeElems adj;
  std::span<const int32_t> node_number;
  int32_t inode, idim;

  const double* normal(int32_t n) const {
    const BnodeLayout L{inode, idim, 0};
    return normals.data() + (kind == Kind::Far ? L.far(n) : L.wall(n));
  }

  // The neighbours of n in element-list order, each element's nodes in local
  // order: with `any` every distinct node but n, else those not flagged.  The
  // far-field search of a node in one element alone takes every other node
  // of that element.
  Candidates gather(int32_t n, bool any) const {
    Candidates c;
    const auto els = adj.of(n);
    const bool single = kind == Kind::Far && els.size() == 1 && !any;
    for (int32_t e : els) {
      C.NPE = elem.npe(e);
      for (int32_t m : elem_nodes(elem, node_list, e, inode, "Partner search")) {
        if (single) {
          if (m != n && c.n < MAX_PARTNER_CANDIDATES) c.node[c.n++] = m;
          continue;
        }
        if (c.n >= MAX_PARTNER_CANDIDATES) break;
        if (m == n || c.has(m)) continue;
        if (!any && flag[m - 1] != 0) continue;
        c.node[c.n++] = m;
      }
    }
    return c;
  }

  // The candidate most nearly along the normal (later ones win ties); 0 when
  // none is taken.
  int32_t select(int32_t n, const Candidates& c, bool trace) const {
    const double* f = normal(n);
    const double* P = coord.data() + static_cast<std::size_t>(n - 1) * idim;
    double best = 0;
    int32_t partner = 0;
    for (int32_t k = 0; k < c.n; ++k) {
      const int32_t m = c.node[k];
      const double* Q = coord.data() + static_cast<std::size_t>(m - 1) * idim;
      double dd = 0, df = 0;
      for (int a = 0; a < idim; ++a) {
        const double d = P[a] - Q[a];
        dd += d * d;
        df += d * f[a];
      }
      const double len = std::sqrt(dd);
      if (kind == Kind::Wall && len < kCoincide) {
        if (trace) {
          rt::write_list(rt::SCREEN, {"INO=", n, " LL=", m, " LK=", c.n});
          rt::Items all;
          all.add("LK=");
          for (int32_t j = 0; j < c.n; ++j) all.add(c.node[j]);
          rt::write_list(rt::SCREEN, all.span());
        }
        continue;
      }
      if (len == 0.0) continue;
      const double score = std::fabs(df) / len;
      if (score >= best) {
        best = score;
        partner = m;
      }
    }
    return partner;
  }

  void run(std::span<int32_t> list, int32_t count) const {
    const char* what = kind == Kind::Far ? "Far-field" : "Wall";
    for (int32_t i = 1; i <= count; ++i) {
      const int32_t n = list[i - 1];
      if (n < 1 || n > inode)
        rt::fatal({std::string(what) + " node list: entry " + std::to_string(i) + " is node " +
                       std::to_string(n) + ", which does not exist",
                   "Program stop"});
      if (flag[n - 1] != 1) {
        if (kind == Kind::Far) {
          rt::write_list(rt::SCREEN, {"INO=", n, " I=", i});
        } else {
          rt::write_list(rt::SCREEN, {"INO=", n, " IBN=", flag[n - 1]});
          continue;
        }
      }
      int32_t partner = select(n, gather(n, false), true);
      if (partner == 0) {
        partner = select(n, gather(n, true), false);
        const std::string name = std::string(what) + " node " +
                                 std::to_string(node_label(node_number, n)) +
                                 ": no neighbour qualifies as its interior partner;";
        if (partner != 0) {
          rt::say(" " + name);
          rt::say(" it takes node " + std::to_string(node_label(node_number, partner)) +
                  ", the neighbour most nearly along its normal");
        } else {
          partner = n;
          rt::say(" " + name);
          rt::say(" it has no neighbour apart from itself and takes its own values");
        }
      }
      list[count + i - 1] = partner;
    }
  }
};

Search make_search(Kind kind, std::span<const int32_t> flag, const topo::ElemTable& elem,
                   std::span<const double> coord, std::span<const int32_t> node_list,
                   std::span<const double> normals, std::span<const int32_t> ptr,
                   std::span<const int32_t> elems, std::span<const int32_t> node_number) {
  const char* who = "Partner search";
  const int32_t inode = C.INODE, idim = C.IDIM;
  rt::need_entries(flag.size(), inode, who,
                   kind == Kind::Far ? "the far-field flag array" : "the wall flag array");
  rt::need_entries(coord.size(), static_cast<int64_t>(idim) * inode, who, "the coordinate array");
  rt::need_entries(normals.size(), 2LL * idim * inode, who, "the normal array");
  rt::need_entries(ptr.size(), 3LL * inode, who, "the node-element pointer array");
  if (inode > 0) rt::need_entries(elems.size(), ptr[inode - 1], who, "the node-element list");
  return Search{
      kind,        flag,  elem, coord, node_list, normals, topo::NodeElems{ptr, elems, inode},
      node_number, inode, idim};
}

}  // namespace

void FAR_PARTNER(std::span<const int32_t> IFR, const topo::ElemTable& elem,
                 std::span<const double> coord, std::span<const int32_t> node_list,
                 std::span<const double> normals, std::span<const int32_t> ptr,
                 std::span<const int32_t> elems, std::span<int32_t> far_list,
                 std::span<const int32_t> node_number) {
  rt::need_entries(far_list.size(), 2LL * C.NFRNOD, "Partner search", "the far-field node list");
  make_search(Kind::Far, IFR, elem, coord, node_list, normals, ptr, elems, node_number)
      .run(far_list, C.NFRNOD);
  keep_far_list(far_list, C.NFRNOD);
}

void WALL_PARTNER(std::span<const int32_t> IBN, const topo::ElemTable& elem,
                  std::span<const double> coord, std::span<const int32_t> node_list,
                  std::span<const double> normals, std::span<const int32_t> ptr,
                  std::span<const int32_t> elems, std::span<int32_t> wall_list,
                  std::span<const int32_t> node_number) {
  rt::need_entries(wall_list.size(), 2LL * C.NBCNOD, "Partner search", "the wall node list");
  make_search(Kind::Wall, IBN, elem, coord, node_list, normals, ptr, elems, node_number)
      .run(wall_list, C.NBCNOD);
}

void BND_LISTS(std::span<const int32_t> IBN, std::span<const int32_t> IFR,
               const topo::ElemTable& elem, std::span<const double> coord,
               std::span<const int32_t> node_list, std::span<const double> normals,
               std::span<const int32_t> ptr, std::span<const int32_t> elems,
               std::span<int32_t> far_list, std::span<int32_t> wall_list,
               std::span<const int32_t> node_number) {
  const int32_t inode = C.INODE;
  rt::need_entries(IBN.size(), inode, "Boundary node lists", "the wall flag array");
  rt::need_entries(IFR.size(), inode, "Boundary node lists", "the far-field flag array");
  int32_t nfod = 0, nbod = 0;
  for (int32_t n = 1; n <= inode; ++n) {
    if (IFR[n - 1] == 1) ++nfod;
    if (IBN[n - 1] == 1) ++nbod;
  }
  C.NFOD = nfod;
  C.NBOD = nbod;
  if (nbod != C.NBCNOD || nfod != C.NFRNOD) {
    rt::write_list(rt::SCREEN, {"WARNING ! MEMORY SPACE PROBLEM !"});
    rt::write_list(rt::SCREEN, {"NFOD =", nfod, " NFRNOD =", C.NFRNOD});
    rt::write_list(rt::SCREEN, {"NBOD =", nbod, " NBCNOD =", C.NBCNOD});
    rt::stop(1);
  }
  rt::need_entries(far_list.size(), 2LL * nfod, "Boundary node lists", "the far-field node list");
  rt::need_entries(wall_list.size(), 2LL * nbod, "Boundary node lists", "the wall node list");
  int32_t jf = 0, jw = 0;
  for (int32_t n = 1; n <= inode; ++n) {
    if (IFR[n - 1] == 1) far_list[jf++] = n;
    if (IBN[n - 1] == 1) wall_list[jw++] = n;
  }
  if (nbod > 0)
    WALL_PARTNER(IBN, elem, coord, node_list, normals, ptr, elems, wall_list, node_number);
  if (nfod > 0)
    FAR_PARTNER(IFR, elem, coord, node_list, normals, ptr, elems, far_list, node_number);
}

}  // namespace tharsil
