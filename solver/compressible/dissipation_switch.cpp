#include "solver/compressible/dissipation_switch.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "solver/common/node_loops.hpp"

namespace tharsil {

using namespace gas;
namespace {

[[noreturn]] void bad_element_entry(int32_t e, int32_t count, int32_t start) {
  rt::fatal("ART_SWITCH: element " + std::to_string(e) + " has " + std::to_string(count) +
            " nodes from node-list position " + std::to_string(start) +
            ", outside the node list or the largest element.");
}

// The switch variable of one state; false when the state does not carry it.
template <int NV>
inline bool variable(int32_t nart, const double* U, double gam, double& v) {
  const Prim<NV> s = primitives<NV>(U, gam);
  switch (nart) {
    case 1:
      v = s.rho;
      return true;
    case 2:
      v = s.u[0];
      return true;
    case 3:
      v = s.u[1];
      return NV >= 2;
    case 4:
      v = s.u[2];
      return NV >= 3;
    case 5:
      v = s.E;
      return true;
    case 6:
      v = s.p;
      return true;
    case 7:
      v = gam * (gam - 1.0) * (s.E - 0.5 * s.rho * s.q2) / s.rho;
      return true;
    case 8:
      v = std::sqrt(s.q2);
      return true;
    default:
      return false;
  }
}

std::vector<double> VALUES;  // the switch variable per node, grown on the first step

// Whether the adjacency (ptr, elems as NODE_DT reads them) can be read for
// nodes first..last of inode and names elements 1..nem only.
bool readable(std::span<const int32_t> ptr, std::span<const int32_t> elems, int32_t inode,
              int32_t nem, int32_t first, int32_t last) {
  for (int32_t n = first; n <= last; ++n) {
    const int64_t from = n == 1 ? 0 : ptr[n - 2], count = ptr[inode + n - 1];
    if (from < 0 || count < 0 || from + count > int64_t(elems.size())) return false;
    for (int64_t q = from; q < from + count; ++q)
      if (elems[q] < 1 || elems[q] > nem) return false;
  }
  return true;
}

// Whether the entries (count, start, nodes) of elements first..last in the
// element table and the node list can be read; the element loop reports the
// first that cannot.
bool elements_readable(std::span<const int32_t> table, std::span<const int32_t> list,
                       int32_t nem2, int32_t inode, int32_t first, int32_t last) {
  for (int32_t e = first; e <= last; ++e) {
    const int32_t cnt = table[e - 1];
    if (cnt < 1) continue;
    const int32_t start = table[nem2 + e - 1];
    if (cnt > MAXNPE || start < 0 || int64_t(start) + cnt > int64_t(list.size())) return false;
    for (int i = 0; i < cnt; ++i)
      if (list[start + i] < 1 || list[start + i] > inode) return false;
  }
  return true;
}

template <int NV>
void art_switch(std::span<const int32_t> table, std::span<const int32_t> list, std::span<double> A,
                std::span<double> B, std::span<double> S, std::span<const double> ucons,
                std::span<const int32_t> adj_ptr, std::span<const int32_t> adj_elems,
                const NodeSides& sides, bool clear) {
  constexpr int idef = NV + 2;
  const double gam = C.GAM;
  const int32_t nem = C.NEM, nem2 = C.NEM2, inode = C.INODE, kmidef = C.KMIDEF;
  const int32_t nart = C.NART;
  const bool known = nart >= 1 && nart <= 8;
  const bool carried = known && !(nart == 3 && NV < 2) && !(nart == 4 && NV < 3);
  rt::need_entries(table.size(), int64_t(nem2) + nem, "ART_SWITCH", "the element table");
  for (auto* a : {&A, &B, &S}) rt::need_entries(a->size(), inode, "ART_SWITCH", "a switch array");

  // In threads the sums are gathered node by node from the elements around
  // it in ascending order: the additions of the element loop, node by node.
  // The gather reads every element's entries, checked in threads first; with
  // one that cannot be read the element loop runs, and reports it.
  const int ranges = node_ranges(inode);
  const bool try_gather = carried && ranges > 1 && !adj_ptr.empty() &&
                          adj_ptr.size() >= 2 * std::size_t(inode);
  const int64_t rows = int64_t(inode - 1) * kmidef + idef;
  // The switch variable per node, for the element loop or the gather (the
  // element loop reads a short state array node by node): node n's at
  // v[(n - 1) * vs], read in place where the node states hold it (the
  // density) or their sides (the pressure), otherwise formed once.
  const bool per_node = carried && inode > 0 && int64_t(ucons.size()) >= rows;
  const bool in_sides = nart == 6 && sides.states == ucons.data() && sides.nodes >= inode &&
                        sides.km == kmidef;
  const double* v = nullptr;
  double* formed = nullptr;
  int64_t vs = 1;
  if (per_node && nart == 1) {
    v = ucons.data();
    vs = kmidef;
  } else if (per_node && in_sides) {
    v = sides.rows + SideAt<NV>::p;
    vs = SideAt<NV>::width;
  } else if (per_node) {
    if (VALUES.size() < std::size_t(inode)) VALUES.resize(std::size_t(inode));
    v = formed = VALUES.data();
  }
  // One pass over the node ranges: the sums cleared, the entries the gather
  // reads checked (range r of the elements with range r of the nodes), the
  // switch variable formed.
  bool bad[NODE_RANGES_MAX] = {};
  for_node_ranges(inode, [&](int r, int32_t first, int32_t last) {
    if (clear)
      for (int32_t i = first - 1; i < last; ++i) A[i] = B[i] = S[i] = 0.0;
    if (try_gather) {
      int32_t e0 = 0, e1 = 0;
      node_range(nem, ranges, r, e0, e1);
      bad[r] = !readable(adj_ptr, adj_elems, inode, nem, first, last) ||
               !elements_readable(table, list, nem2, inode, e0, e1);
    }
    if (formed)
      for (int32_t n = first; n <= last; ++n)
        variable<NV>(nart, ucons.data() + int64_t(n - 1) * kmidef, gam, formed[n - 1]);
  });
  bool gather = try_gather;
  for (int r = 0; r < ranges && gather; ++r) gather = !bad[r];
  if (gather) rt::need_entries(ucons.size(), rows, "ART_SWITCH", "the nodal state");
  int32_t nodes[MAXNPE];
  double val[MAXNPE];
  for (int32_t e = 1; e <= nem && !gather; ++e) {
    const int32_t cnt = table[e - 1];
    if (cnt < 1) continue;
    const int32_t start = table[nem2 + e - 1];
    if (cnt > MAXNPE || start < 0 || int64_t(start) + cnt > int64_t(list.size()))
      bad_element_entry(e, cnt, start);
    for (int i = 0; i < cnt; ++i) {
      const int32_t n = list[start + i];
      if (n < 1 || n > inode) {
        EW.IM = e;
        bad_node_reference(i + 1, -1, n);
      }
      nodes[i] = n;
    }
    if (!known) {  // no variable: the signed sums of the element's nodes are reset
      for (int i = 0; i < cnt; ++i) A[nodes[i] - 1] = 0.0;
      continue;
    }
    if (!carried) continue;
    // The values straight from the node table and the node list (checked
    // above), not through a copy: a copy of single stores read back whole
    // waits for the stores to land.
    const int32_t* at = list.data() + start;
    auto value = [&](int i) { return v ? v[(at[i] - 1) * vs] : val[i]; };
    for (int i = 0; !v && i < cnt; ++i) {
      const double* U = node_row(ucons, nodes[i], kmidef, idef, i + 1);
      variable<NV>(nart, U, gam, val[i]);
    }
    gas::with_count<4, 8>(cnt, [&]<int N>() {
      const int count = N > 0 ? N : cnt;
      for (int i = 0; i < count; ++i) {
        double a = A[at[i] - 1], b = B[at[i] - 1];
        const double vi = value(i);
        for (int k = 0; k < count; ++k) {
          const double d = vi - value(k);
          a += d;
          b += std::abs(d);
        }
        A[at[i] - 1] = a;
        B[at[i] - 1] = b;
      }
    });
  }

  constexpr double BMIN = 9.999999717180685e-10;  // 1e-9 in single precision
  const double npower = C.NPOWER, dlow = C.DLOW, dupr = C.DUPR;
  const int32_t macf = C.MACF;
  const double fmach = C.FMACH;
  if (macf >= 1)
    rt::need_entries(ucons.size(), int64_t(inode - 1) * kmidef + idef, "ART_SWITCH",
                     "the nodal state");
  // The switch of node i from its sums.
  auto node_switch = [&](int32_t i) {
    double X = 1.0;
    if (B[i] > BMIN) {
      X = switch_power(std::abs(A[i]) / B[i], npower);
      if (macf >= 1) {
        const Prim<NV> s = primitives<NV>(ucons.data() + int64_t(i) * kmidef, gam);
        const double M = std::sqrt(s.q2 * s.rho / ((s.E - 0.5 * s.rho * s.q2) * gam * (gam - 1.0)));
        X *= std::min(1.0, switch_power(M / fmach, double(macf)));
      }
    }
    S[i] = std::max(dlow, std::min(dupr, X));
  };
  // The gather and the switch of each node in one pass.
  for_node_ranges(inode, [&](int, int32_t first, int32_t last) {
    for (int32_t n = first; n <= last && gather; ++n) {
      const int64_t from = n == 1 ? 0 : adj_ptr[n - 2], count = adj_ptr[inode + n - 1];
      double a = A[n - 1], b = B[n - 1];
      int32_t previous = 0;
      for (int64_t q = from; q < from + count; ++q) {
        const int32_t e = adj_elems[q];
        if (e == previous) continue;
        previous = e;
        const int32_t cnt = table[e - 1];
        const int32_t* at = list.data() + (cnt > 0 ? table[nem2 + e - 1] : 0);
        for (int i = 0; i < cnt; ++i) {
          if (at[i] != n) continue;
          for (int k = 0; k < cnt; ++k) {
            const double d = v[(n - 1) * vs] - v[(at[k] - 1) * vs];
            a += d;
            b += std::abs(d);
          }
        }
      }
      A[n - 1] = a;
      B[n - 1] = b;
      node_switch(n - 1);
    }
    for (int32_t i = first - 1; i < last && !gather; ++i) node_switch(i);
  });
}

}  // namespace

void ART_SWITCH(std::span<const int32_t> ELEM_TABLE, std::span<const int32_t> NODE_LIST,
                std::span<double> A, std::span<double> B, std::span<double> S,
                std::span<const double> UCONS, std::span<const int32_t> adj_ptr,
                std::span<const int32_t> adj_elems, const gas::NodeSides& sides, bool clear) {
  with_velocities(C.IDEF, [&](auto nv) {
    art_switch<decltype(nv)::value>(ELEM_TABLE, NODE_LIST, A, B, S, UCONS, adj_ptr, adj_elems,
                                    sides, clear);
  });
}

}  // namespace tharsil
