// The element order of the elimination: the front the deck's order gives,
// and a renumbering that narrows it (a level sweep with a priority on the
// front's growth, from an element at one end of the mesh to one at the
// other), kept when it is clearly narrower.
#include <algorithm>
#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/frontal/front_lists.hpp"
#include "solver/frontal/frontal.hpp"

namespace tharsil::front {

namespace {

std::size_t at(int64_t k) { return static_cast<std::size_t>(k); }

// The mesh as the ordering sees it: each element's distinct nodes that hold
// free unknowns (the others never stay in the front), those nodes' elements,
// and each node's free and prescribed unknowns.
struct OrderMesh {
  int32_t nem = 0, inode = 0;
  std::vector<int32_t> free_n, fixed_n;  // per node
  std::vector<int64_t> eptr;             // element e's nodes: enode[eptr[e-1] .. eptr[e])
  std::vector<int32_t> enode, efixed;    // efixed[e-1]: prescribed unknowns the element activates
  std::vector<int64_t> nptr;             // node n's elements: nelem[nptr[n-1] .. nptr[n])
  std::vector<int32_t> nelem;
  std::vector<int32_t> stamp;  // scratch, per node or element

  void build(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
             std::span<const int32_t> node_dof, std::span<const int32_t> fixed_eq) {
    nem = C.NEM;
    inode = C.INODE;
    free_n.assign(at(inode), 0);
    fixed_n.assign(at(inode), 0);
    for (int32_t n = 1; n <= inode; ++n) {
      const int32_t g0 = first_eq0(node_dof, inode, n), nd = node_dof[at(n - 1)];
      for (int32_t u = 0; u < nd; ++u) ++(fixed_eq[at(g0 + u)] == 1 ? fixed_n : free_n)[at(n - 1)];
    }
    stamp.assign(at(std::max(nem, inode)) + 1, 0);
    eptr.assign(at(nem) + 1, 0);
    enode.clear();
    efixed.assign(at(nem), 0);
    for (int32_t e = 1; e <= nem; ++e) {
      const ElementNodes en = element_nodes(elem_table, node_list, e, inode);
      for (int32_t k = 0; k < en.npe; ++k) {
        const int32_t n = en.nodes[k];
        if (stamp[at(n)] == e) continue;
        stamp[at(n)] = e;
        efixed[at(e - 1)] += fixed_n[at(n - 1)];
        if (free_n[at(n - 1)] > 0) enode.push_back(n);
      }
      eptr[at(e)] = static_cast<int64_t>(enode.size());
    }
    nptr.assign(at(inode) + 1, 0);
    for (const int32_t n : enode) ++nptr[at(n)];
    for (int32_t n = 1; n <= inode; ++n) nptr[at(n)] += nptr[at(n - 1)];
    nelem.assign(enode.size(), 0);
    std::vector<int64_t> fill(nptr.begin(), nptr.end() - 1);
    for (int32_t e = 1; e <= nem; ++e)
      for (int64_t q = eptr[at(e - 1)]; q < eptr[at(e)]; ++q) nelem[at(fill[at(enode[at(q)] - 1)]++)] = e;
    std::fill(stamp.begin(), stamp.end(), 0);
  }
  std::span<const int32_t> nodes(int32_t e) const {
    return {enode.data() + eptr[at(e - 1)], enode.data() + eptr[at(e)]};
  }
  std::span<const int32_t> elements(int32_t n) const {
    return {nelem.data() + nptr[at(n - 1)], nelem.data() + nptr[at(n)]};
  }
};

// The front of an order (step k eliminates element order[k-1]): the widest
// front after an element's activation, as the pre-pass finds it, and the sum
// of the squared widths at which free equations are eliminated (the
// elimination's work).
struct Front {
  int32_t width = 0;
  double work = 0;
};

Front measure(const OrderMesh& m, const std::vector<int32_t>& order, std::vector<int32_t>& last,
              std::vector<int32_t>& seen) {
  last.assign(at(m.inode), 0);
  for (int32_t k = 1; k <= m.nem; ++k)
    for (const int32_t n : m.nodes(order[at(k - 1)])) last[at(n - 1)] = k;
  seen.assign(at(m.inode), 0);
  Front f;
  int64_t active = 0;
  for (int32_t k = 1; k <= m.nem; ++k) {
    const int32_t e = order[at(k - 1)];
    for (const int32_t n : m.nodes(e))
      if (!seen[at(n - 1)]) {
        seen[at(n - 1)] = 1;
        active += m.free_n[at(n - 1)];
      }
    const int64_t w = active + m.efixed[at(e - 1)];
    f.width = static_cast<int32_t>(std::max<int64_t>(f.width, w));
    for (const int32_t n : m.nodes(e))
      if (last[at(n - 1)] == k) {
        f.work += double(m.free_n[at(n - 1)]) * double(w) * double(w);
        active -= m.free_n[at(n - 1)];
      }
  }
  return f;
}

// Breadth-first levels from the elements `from` over the elements that
// share a node, among those not yet ordered (done[e] == 0): dist[e] the
// level (-1 not reached); the elements reached, in level order, into
// `reached`.
void levels(const OrderMesh& m, std::span<const int32_t> from, const std::vector<char>& done,
            std::vector<int32_t>& dist, std::vector<int32_t>& reached) {
  reached.assign(from.begin(), from.end());
  for (const int32_t s : from) dist[at(s - 1)] = 0;
  for (std::size_t q = 0; q < reached.size(); ++q) {
    const int32_t e = reached[q];
    for (const int32_t n : m.nodes(e))
      for (const int32_t f : m.elements(n))
        if (!done[at(f - 1)] && dist[at(f - 1)] < 0) {
          dist[at(f - 1)] = dist[at(e - 1)] + 1;
          reached.push_back(f);
        }
  }
}

// The elements sharing a node with e (its degree in the element graph).
int32_t degree(OrderMesh& m, int32_t e, int32_t& mark) {
  ++mark;
  int32_t d = 0;
  m.stamp[at(e)] = mark;
  for (const int32_t n : m.nodes(e))
    for (const int32_t f : m.elements(n))
      if (m.stamp[at(f)] != mark) {
        m.stamp[at(f)] = mark;
        ++d;
      }
  return d;
}

// The depth of the levels from s and, in `end`, the element of the deepest
// level that shares nodes with the fewest others (the lower number of two).
int32_t far_end(OrderMesh& m, int32_t s, const std::vector<char>& done, std::vector<int32_t>& dist,
                std::vector<int32_t>& reached, int32_t& mark, int32_t& end) {
  levels(m, {&s, 1}, done, dist, reached);
  const int32_t d = dist[at(reached.back() - 1)];
  int32_t best = 0, best_deg = 0;
  for (auto it = reached.rbegin(); it != reached.rend() && dist[at(*it - 1)] == d; ++it) {
    const int32_t g = degree(m, *it, mark);
    if (best == 0 || g < best_deg || (g == best_deg && *it < best)) {
      best = *it;
      best_deg = g;
    }
  }
  for (const int32_t e : reached) dist[at(e - 1)] = -1;
  end = best;
  return d;
}

// A renumbering of the elements: for each part of the mesh, two elements
// far apart (each at the end of the other's levels), then from the first an
// element at a time, the one with the highest priority among those touching
// the front: far from the second, and adding few unknowns to the front.
// `far_w` and `grow_w` weigh the two.
void sweep_order(OrderMesh& m, int32_t far_w, int32_t grow_w, bool reverse,
                 std::vector<int32_t>& order) {
  const int32_t nem = m.nem;
  order.clear();
  std::vector<char> done(at(nem), 0);
  std::vector<int32_t> dist(at(nem), -1), reached, ends, rem(at(m.inode), 0), grow(at(nem), 0);
  std::vector<char> touched(at(m.inode), 0);
  for (int32_t n = 1; n <= m.inode; ++n) rem[at(n - 1)] = static_cast<int32_t>(m.elements(n).size());
  for (int32_t e = 1; e <= nem; ++e)
    for (const int32_t n : m.nodes(e)) grow[at(e - 1)] += rem[at(n - 1)] == 1 ? 0 : 1;
  using Entry = std::pair<int64_t, int32_t>;  // priority, then the lower deck number first
  std::priority_queue<Entry> heap;
  int32_t mark = 0;
  auto priority = [&](int32_t e) {
    return int64_t{far_w} * dist[at(e - 1)] - int64_t{grow_w} * grow[at(e - 1)];
  };
  auto push = [&](int32_t e) { heap.push({priority(e), -e}); };
  for (int32_t first = 1; first <= nem; ++first) {
    if (done[at(first - 1)]) continue;
    // the ends of this part: from the first element its deepest level's
    // narrowest element, and from there again while the levels deepen
    int32_t s = first, t = 0;
    int32_t depth = far_end(m, s, done, dist, reached, mark, t);
    for (int pass = 0; pass < 8; ++pass) {
      int32_t u = 0;
      const int32_t d = far_end(m, t, done, dist, reached, mark, u);
      if (d <= depth) break;
      s = t;
      t = u;
      depth = d;
    }
    if (reverse) std::swap(s, t);
    // distances to the far end: the whole deepest level from s
    levels(m, {&s, 1}, done, dist, reached);
    ends.clear();
    for (auto it = reached.rbegin(); it != reached.rend() && dist[at(*it - 1)] == dist[at(reached.back() - 1)]; ++it)
      ends.push_back(*it);
    for (const int32_t e : reached) dist[at(e - 1)] = -1;
    levels(m, ends, done, dist, reached);
    push(s);
    while (!heap.empty()) {
      const auto [p, neg] = heap.top();
      heap.pop();
      const int32_t e = -neg;
      if (done[at(e - 1)] || p != priority(e)) continue;
      done[at(e - 1)] = 1;
      order.push_back(e);
      for (const int32_t n : m.nodes(e)) {
        const int32_t r = --rem[at(n - 1)];
        if (!touched[at(n - 1)]) {
          touched[at(n - 1)] = 1;
          for (const int32_t f : m.elements(n))
            if (!done[at(f - 1)]) {
              --grow[at(f - 1)];
              push(f);
            }
        }
        if (r == 1)
          for (const int32_t f : m.elements(n))
            if (!done[at(f - 1)]) {
              --grow[at(f - 1)];
              push(f);
            }
      }
    }
    for (const int32_t e : reached) dist[at(e - 1)] = -1;
  }
}

}  // namespace

Steps steps(std::span<const int32_t> node_last) {
  const ElementOrder& o = FRONT_ORDER;
  if (o.elem.empty() || o.elem.size() != static_cast<std::size_t>(C.NEM) ||
      o.step_last.size() != static_cast<std::size_t>(C.INODE))
    return {nullptr, node_last};
  return {o.elem.data(), o.step_last};
}

void choose_order(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                  std::span<const int32_t> node_dof, std::span<const int32_t> fixed_eq) {
  ElementOrder& o = FRONT_ORDER;
  o.elem.clear();
  o.step_last.clear();
  o.deck_width = 0;
  // the coefficient records streamed from their file come in the deck's order only
  if (!FRONT_RENUMBER || C.NEM < 2 || (C.NSTOR == 1 && C.IDIM != 1)) return;
  static OrderMesh m;
  static std::vector<int32_t> deck, trial, best, last, seen;
  m.build(elem_table, node_list, node_dof, fixed_eq);
  deck.resize(at(m.nem));
  for (int32_t e = 1; e <= m.nem; ++e) deck[at(e - 1)] = e;
  const Front given = measure(m, deck, last, seen);
  Front chosen = given;
  static constexpr struct {
    int32_t far_w, grow_w;
    bool reverse;
  } kTrials[] = {{1, 2, false}, {1, 2, true}, {2, 1, false}, {2, 1, true}};
  for (const auto& t : kTrials) {
    sweep_order(m, t.far_w, t.grow_w, t.reverse, trial);
    const Front f = measure(m, trial, last, seen);
    if (f.width < chosen.width || (f.width == chosen.width && f.work < chosen.work)) {
      chosen = f;
      best.swap(trial);
    }
  }
  // only a clearly narrower front (a fifth at least) that is also less work
  if (5 * int64_t{chosen.width} > 4 * int64_t{given.width} || !(chosen.work < given.work)) return;
  // NODE_LAST in steps: the last step whose element holds the node
  o.elem.assign(best.begin(), best.end());
  o.step_last.assign(at(m.inode), 0);
  for (int32_t k = 1; k <= m.nem; ++k) {
    const ElementNodes en = element_nodes(elem_table, node_list, best[at(k - 1)], m.inode);
    for (int32_t j = 0; j < en.npe; ++j) o.step_last[at(en.nodes[j] - 1)] = k;
  }
  o.deck_width = given.width;
}

}  // namespace tharsil::front
