// The element order of the elimination: the front the deck's order gives,
// and a renumbering that narrows it (a level sweep with a priority on the
// front's growth, from an element at one end of the mesh to one at the
// other), kept when it is clearly narrower.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/message.hpp"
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
  last.resize(at(m.inode));
  last_steps(
      m.nem, order.data(), [&m](int32_t e) { return m.nodes(e); }, last);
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
// share a node: dist[e] the level (-1 beforehand: not yet reached); the
// elements reached, in level order, into `reached`.
void levels(const OrderMesh& m, std::span<const int32_t> from, std::vector<int32_t>& dist,
            std::vector<int32_t>& reached) {
  reached.assign(from.begin(), from.end());
  for (const int32_t s : from) dist[at(s - 1)] = 0;
  for (std::size_t q = 0; q < reached.size(); ++q) {
    const int32_t e = reached[q];
    for (const int32_t n : m.nodes(e))
      for (const int32_t f : m.elements(n))
        if (dist[at(f - 1)] < 0) {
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

// The elements of the deepest level from s into `deep`; returns the one
// that shares nodes with the fewest others (the lower number of two) and
// the depth in `depth`.  dist is left at -1.
int32_t far_end(OrderMesh& m, int32_t s, std::vector<int32_t>& dist, std::vector<int32_t>& reached,
                std::vector<int32_t>& deep, int32_t& mark, int32_t& depth) {
  levels(m, {&s, 1}, dist, reached);
  depth = dist[at(reached.back() - 1)];
  deep.clear();
  int32_t best = 0, best_deg = 0;
  for (auto it = reached.rbegin(); it != reached.rend() && dist[at(*it - 1)] == depth; ++it) {
    deep.push_back(*it);
    const int32_t g = degree(m, *it, mark);
    if (best == 0 || g < best_deg || (g == best_deg && *it < best)) {
      best = *it;
      best_deg = g;
    }
  }
  for (const int32_t e : reached) dist[at(e - 1)] = -1;
  return best;
}

// The parts of the mesh (elements joined through nodes with free
// unknowns), each from one end and from the other: two elements far apart
// (each in the deepest level from the other), and for each of them the
// levels from the deepest level of its own levels, the distance each
// element of the part keeps from the far side.
struct Parts {
  std::vector<std::array<int32_t, 2>> start;  // the two ends of each part, in deck order of parts
  std::array<std::vector<int32_t>, 2> far;    // per element: its level from the far side

  void find(OrderMesh& m) {
    start.clear();
    std::vector<int32_t> dist(at(m.nem), -1), reached;
    for (auto& f : far) f.assign(at(m.nem), -1);
    int32_t mark = 0;
    for (int32_t first = 1; first <= m.nem; ++first) {
      if (far[0][at(first - 1)] >= 0) continue;
      // from the first element's deepest level its narrowest element, and
      // from there again while the levels deepen
      int32_t s = first, depth = 0, d = 0;
      std::array<std::vector<int32_t>, 2> deep;  // the deepest levels from s and from t
      int32_t t = far_end(m, s, dist, reached, deep[0], mark, depth);
      for (int pass = 0;; ++pass) {
        const int32_t u = far_end(m, t, dist, reached, deep[1], mark, d);
        if (d <= depth || pass == 8) break;
        s = t;
        t = u;
        depth = d;
        deep[0].swap(deep[1]);
      }
      start.push_back({s, t});
      for (std::size_t k = 0; k < 2; ++k) levels(m, deep[k], far[k], reached);
    }
  }
};

// Elements by integer priority in lo .. hi, the highest first and of equal
// ones the last put in: a singly linked list per priority.
class Buckets {
 public:
  void reset(int64_t lo, int64_t hi) {
    lo_ = lo;
    head_.assign(at(hi - lo + 1), -1);
    pool_.clear();
    top_ = -1;
  }
  void push(int64_t p, int32_t e) {
    const int64_t b = p - lo_;
    pool_.push_back({e, head_[at(b)]});
    head_[at(b)] = static_cast<int64_t>(pool_.size()) - 1;
    top_ = std::max(top_, b);
  }
  // false when empty
  bool pop(int64_t& p, int32_t& e) {
    while (top_ >= 0 && head_[at(top_)] < 0) --top_;
    if (top_ < 0) return false;
    const Entry& x = pool_[at(head_[at(top_)])];
    head_[at(top_)] = x.next;
    e = x.e;
    p = top_ + lo_;
    return true;
  }

 private:
  struct Entry {
    int32_t e;
    int64_t next;
  };
  int64_t lo_ = 0, top_ = -1;
  std::vector<int64_t> head_;
  std::vector<Entry> pool_;
};

// A renumbering of the elements: each part from one of its ends, an element
// at a time, the one with the highest priority among those touching the
// front: far from the other side (weight `far_w`), and adding few nodes to
// the front less those it closes (weight `grow_w`).
void sweep_order(const OrderMesh& m, const Parts& parts, int end, int32_t far_w, int32_t grow_w,
                 std::vector<int32_t>& order) {
  const int32_t nem = m.nem;
  const std::vector<int32_t>& dist = parts.far[static_cast<std::size_t>(end)];
  order.clear();
  std::vector<char> done(at(nem), 0), touched(at(m.inode), 0);
  std::vector<int32_t> rem(at(m.inode), 0), grow(at(nem), 0), seen(at(nem), 0), changed;
  for (int32_t n = 1; n <= m.inode; ++n) rem[at(n - 1)] = static_cast<int32_t>(m.elements(n).size());
  for (int32_t e = 1; e <= nem; ++e)
    for (const int32_t n : m.nodes(e)) grow[at(e - 1)] += rem[at(n - 1)] == 1 ? 0 : 1;
  int32_t most_nodes = 0, deepest = 0;
  for (int32_t e = 1; e <= nem; ++e) {
    most_nodes = std::max(most_nodes, static_cast<int32_t>(m.nodes(e).size()));
    deepest = std::max(deepest, dist[at(e - 1)]);
  }
  // each node adds one to an element's growth, less one when it joins the
  // front and one when the element is its last
  static Buckets queue;
  queue.reset(-int64_t{grow_w} * most_nodes, int64_t{far_w} * deepest + int64_t{grow_w} * most_nodes);
  auto priority = [&](int32_t e) {
    return int64_t{far_w} * dist[at(e - 1)] - int64_t{grow_w} * grow[at(e - 1)];
  };
  auto change = [&](int32_t f) {
    --grow[at(f - 1)];
    if (seen[at(f - 1)] != static_cast<int32_t>(order.size())) {
      seen[at(f - 1)] = static_cast<int32_t>(order.size());
      changed.push_back(f);
    }
  };
  for (const auto& ends : parts.start) {
    const int32_t s = ends[static_cast<std::size_t>(end)];
    queue.push(priority(s), s);
    int64_t p = 0;
    int32_t e = 0;
    while (queue.pop(p, e)) {
      if (done[at(e - 1)] || p != priority(e)) continue;
      done[at(e - 1)] = 1;
      order.push_back(e);
      changed.clear();
      for (const int32_t n : m.nodes(e)) {
        const int32_t r = --rem[at(n - 1)];
        if (!touched[at(n - 1)]) {
          touched[at(n - 1)] = 1;
          for (const int32_t f : m.elements(n))
            if (!done[at(f - 1)]) change(f);
        }
        if (r == 1)
          for (const int32_t f : m.elements(n))
            if (!done[at(f - 1)]) change(f);
      }
      for (const int32_t f : changed) queue.push(priority(f), f);
    }
  }
}

}  // namespace

Steps steps(const ElementOrder* order, std::span<const int32_t> node_last) {
  if (!order) return {nullptr, node_last};
  if (order->elem.size() != static_cast<std::size_t>(C.NEM) ||
      order->step_last.size() != static_cast<std::size_t>(C.INODE))
    rt::fatal({"Frontal solver: the element order was made for another system (" +
               std::to_string(order->elem.size()) + " elements, " +
               std::to_string(order->step_last.size()) + " nodes; this one " +
               std::to_string(C.NEM) + " and " + std::to_string(C.INODE) + ")"});
  return {order->elem.data(), order->step_last};
}

namespace {

ElementOrderRef choose_anew(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                            std::span<const int32_t> node_dof, std::span<const int32_t> fixed_eq) {
  static OrderMesh m;
  static std::vector<int32_t> deck, trial, best, last, seen;
  m.build(elem_table, node_list, node_dof, fixed_eq);
  deck.resize(at(m.nem));
  for (int32_t e = 1; e <= m.nem; ++e) deck[at(e - 1)] = e;
  const Front given = measure(m, deck, last, seen);
  Front chosen = given;
  static Parts parts;
  parts.find(m);
  // from either end, the growth weighing twice the distance
  for (int end = 0; end < 2; ++end) {
    sweep_order(m, parts, end, 1, 2, trial);
    const Front f = measure(m, trial, last, seen);
    if (f.width < chosen.width || (f.width == chosen.width && f.work < chosen.work)) {
      chosen = f;
      best.swap(trial);
    }
  }
  // only a clearly narrower front (a fifth at least) that is also less work
  if (5 * int64_t{chosen.width} > 4 * int64_t{given.width} || !(chosen.work < given.work))
    return nullptr;
  auto o = std::make_shared<ElementOrder>();
  o->elem.assign(best.begin(), best.end());
  o->step_last.resize(at(m.inode));
  last_steps(elem_table, node_list, o->elem.data(), o->step_last);
  o->deck_width = given.width;
  return o;
}

// The system the last choice was made for and its order: a pre-pass run
// again on the same system (the explicit run's solves, one a step) takes
// that order without the sweeps.
struct LastChoice {
  std::vector<int32_t> table, list, dof, fixed;
  std::array<int32_t, 4> control{-1, -1, -1, -1};  // NEM, INODE, NSTOR, IDIM
  bool renumber = false, held = false;
  ElementOrderRef order;

  static bool same(const std::vector<int32_t>& kept, std::span<const int32_t> now) {
    return std::equal(kept.begin(), kept.end(), now.begin(), now.end());
  }
  bool fits(std::span<const int32_t> t, std::span<const int32_t> l, std::span<const int32_t> d,
            std::span<const int32_t> f) const {
    return held && renumber == FRONT_RENUMBER &&
           control == std::array<int32_t, 4>{C.NEM, C.INODE, C.NSTOR, C.IDIM} &&
           same(table, t) && same(list, l) && same(dof, d) && same(fixed, f);
  }
  void keep(std::span<const int32_t> t, std::span<const int32_t> l, std::span<const int32_t> d,
            std::span<const int32_t> f, ElementOrderRef o) {
    table.assign(t.begin(), t.end());
    list.assign(l.begin(), l.end());
    dof.assign(d.begin(), d.end());
    fixed.assign(f.begin(), f.end());
    control = {C.NEM, C.INODE, C.NSTOR, C.IDIM};
    renumber = FRONT_RENUMBER;
    order = std::move(o);
    held = true;
  }
};

LastChoice& last_choice() {
  static LastChoice last;
  return last;
}

}  // namespace

void forget_order() { last_choice() = LastChoice{}; }

ElementOrderRef choose_order(std::span<const int32_t> elem_table,
                             std::span<const int32_t> node_list, std::span<const int32_t> node_dof,
                             std::span<const int32_t> fixed_eq) {
  // the coefficient records streamed from their file come in the deck's order only
  if (!FRONT_RENUMBER || C.NEM < 2 || (C.NSTOR == 1 && C.IDIM != 1)) return nullptr;
  LastChoice& last = last_choice();
  if (!last.fits(elem_table, node_list, node_dof, fixed_eq))
    last.keep(elem_table, node_list, node_dof, fixed_eq,
              choose_anew(elem_table, node_list, node_dof, fixed_eq));
  return last.order;
}

}  // namespace tharsil::front
