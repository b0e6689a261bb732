// The steps the pre-pass and the numeric drivers share, so that both see
// the same fronts: activation of an element's equations, its elimination
// list and the kept positions after it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>

#include "solver/frontal/frontal.hpp"

namespace tharsil::front {

// The element's nodes: NODE_LIST(p+1 .. p+npe), each checked to be a node.
struct ElementNodes {
  const int32_t* nodes;
  int32_t npe;
  const int32_t* begin() const { return nodes; }
  const int32_t* end() const { return nodes + npe; }
};
ElementNodes element_nodes(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                           int32_t e, int32_t inode);

// The element's equation count (the sum of NODE_DOF over its nodes).
int32_t element_equations(const ElementNodes& en, std::span<const int32_t> node_dof);

// First equation of node n minus one: T(n-1).
inline int32_t first_eq0(std::span<const int32_t> node_dof, int32_t inode, int32_t n) {
  return n == 1 ? 0 : node_dof[static_cast<std::size_t>(inode + n - 2)];
}

// Activation: each element equation found in KHED(1..nfront) or appended;
// ELEM_POS filled.  An append beyond `cap` positions calls overflow(nfront
// it would reach), which does not return.
template <class Overflow>
int32_t activate(const ElementNodes& en, std::span<const int32_t> node_dof, int32_t inode,
                 int32_t* khed, int32_t& nfront, int32_t cap, int32_t* elem_pos,
                 Overflow&& overflow) {
  int32_t r = 0;
  for (int32_t k = 0; k < en.npe; ++k) {
    const int32_t n = en.nodes[k];
    const int32_t nd = node_dof[static_cast<std::size_t>(n - 1)];
    const int32_t g0 = first_eq0(node_dof, inode, n);
    for (int32_t u = 1; u <= nd; ++u) {
      const int32_t g = g0 + u;
      int32_t c = 0;
      for (int32_t i = 0; i < nfront; ++i)
        if (khed[i] == g) {
          c = i + 1;
          break;
        }
      if (c == 0) {
        if (nfront >= cap) overflow(nfront + 1);
        khed[nfront++] = g;
        c = nfront;
      }
      elem_pos[r++] = c;
    }
  }
  return r;
}

// Per node, the last step whose element holds it (0 for none): step k
// eliminates element order[k-1], or element k when order is null, whose
// nodes nodes_of(e) gives.
template <class NodesOf>
void last_steps(int32_t nem, const int32_t* order, NodesOf&& nodes_of, std::span<int32_t> last) {
  std::fill(last.begin(), last.end(), 0);
  for (int32_t k = 1; k <= nem; ++k)
    for (const int32_t n : nodes_of(order ? order[k - 1] : k))
      last[static_cast<std::size_t>(n - 1)] = k;
}
// The same over the element table's node lists (C.NEM elements, each node
// checked to be one of the last.size() nodes).
void last_steps(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                const int32_t* order, std::span<int32_t> last);

// The element order of a system's elimination: step k's element and, per
// node, the last step whose element holds it (the deck's order and
// NODE_LAST unless its pre-pass renumbered).
struct Steps {
  const int32_t* elem = nullptr;
  std::span<const int32_t> last;
  int32_t element(int32_t k) const { return elem ? elem[k - 1] : k; }
};
Steps steps(const ElementOrder* order, std::span<const int32_t> node_last);
inline Steps steps(const FrontSystem& s) { return steps(s.front.order.get(), s.node_last); }

// The pre-pass's choice of the order for the system (null: the deck's); a
// pre-pass again on the system of the last choice takes that one.
ElementOrderRef choose_order(std::span<const int32_t> elem_table,
                             std::span<const int32_t> node_list, std::span<const int32_t> node_dof,
                             std::span<const int32_t> fixed_eq);
// The kept choice dropped: the next pre-pass chooses again (the benchmark
// of the choice).
void forget_order();

// NEGL: the positions of the unknowns of the nodes whose last step is this
// element's step, then those of the element's prescribed unknowns not
// listed by the first pass.  Returns the count m.
int32_t elimination_list(const ElementNodes& en, int32_t step, std::span<const int32_t> node_dof,
                         std::span<const int32_t> last_step, std::span<const int32_t> fixed_eq,
                         int32_t inode, const int32_t* elem_pos, int32_t* negl);

// KEEP_POS: the positions 1..nfront not in NEGL(1..m), increasing; returns
// their count.
int32_t kept_positions(int32_t nfront, const int32_t* negl, int32_t m, int32_t* keep_pos);

}  // namespace tharsil::front
