// Unknown tables and the symbolic pre-pass of the frontal solver.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/frontal/front_lists.hpp"
#include "solver/frontal/frontal.hpp"

namespace tharsil {

namespace front {

ElementNodes element_nodes(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                           int32_t e, int32_t inode) {
  const std::size_t nem = static_cast<std::size_t>(C.NEM);
  const std::size_t i = static_cast<std::size_t>(e - 1);
  if (elem_table.size() < 3 * nem)
    rt::fatal({"Frontal solver: the element table holds " + std::to_string(elem_table.size()) +
                   " words where " + std::to_string(3 * nem) + " are needed",
               "Program stop"});
  const int32_t npe = elem_table[i];
  const int64_t p = elem_table[2 * nem + i];
  if (npe < 0 || p < 0 || p + npe > static_cast<int64_t>(node_list.size()))
    rt::fatal({"Frontal solver: element " + std::to_string(e) + " has " + std::to_string(npe) +
                   " nodes from node-list entry " + std::to_string(p + 1) +
                   ", outside the node list of " + std::to_string(node_list.size()) + " entries",
               "Program stop"});
  const int32_t* nodes = node_list.data() + p;
  for (int32_t k = 0; k < npe; ++k)
    if (nodes[k] < 1 || nodes[k] > inode)
      rt::fatal({"Frontal solver: local node " + std::to_string(k + 1) + " of element " +
                     std::to_string(e) + " is node " + std::to_string(nodes[k]) +
                     ", not one of the " + std::to_string(inode) + " nodes",
                 "Program stop"});
  return {nodes, npe};
}

int32_t element_equations(const ElementNodes& en, std::span<const int32_t> node_dof) {
  int32_t neq = 0;
  for (int32_t k = 0; k < en.npe; ++k) neq += node_dof[static_cast<std::size_t>(en.nodes[k] - 1)];
  return neq;
}

int32_t elimination_list(const ElementNodes& en, int32_t step, std::span<const int32_t> node_dof,
                         std::span<const int32_t> last_step, std::span<const int32_t> fixed_eq,
                         int32_t inode, const int32_t* elem_pos, int32_t* negl) {
  int32_t m = 0;
  int32_t r = 0;
  for (int32_t k = 0; k < en.npe; ++k) {
    const int32_t n = en.nodes[k];
    const int32_t nd = node_dof[static_cast<std::size_t>(n - 1)];
    if (last_step[static_cast<std::size_t>(n - 1)] <= step)
      for (int32_t u = 0; u < nd; ++u) negl[m++] = elem_pos[r + u];
    r += nd;
  }
  const int32_t first = m;
  r = 0;
  for (int32_t k = 0; k < en.npe; ++k) {
    const int32_t n = en.nodes[k];
    const int32_t nd = node_dof[static_cast<std::size_t>(n - 1)];
    const int32_t g0 = first_eq0(node_dof, inode, n);
    for (int32_t u = 0; u < nd; ++u, ++r) {
      if (fixed_eq[static_cast<std::size_t>(g0 + u)] != 1) continue;
      const int32_t pos = elem_pos[r];
      if (std::find(negl, negl + first, pos) == negl + first) negl[m++] = pos;
    }
  }
  return m;
}

void last_steps(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                const int32_t* order, std::span<int32_t> last) {
  const int32_t inode = static_cast<int32_t>(last.size());
  last_steps(
      C.NEM, order, [&](int32_t e) { return element_nodes(elem_table, node_list, e, inode); },
      last);
}

int32_t kept_positions(int32_t nfront, const int32_t* negl, int32_t m, int32_t* keep_pos) {
  // every position, the listed ones struck out (marked 0), then closed up
  for (int32_t i = 1; i <= nfront; ++i) keep_pos[i - 1] = i;
  for (int32_t j = 0; j < m; ++j)
    if (negl[j] >= 1 && negl[j] <= nfront) keep_pos[negl[j] - 1] = 0;
  int32_t k = 0;
  for (int32_t i = 0; i < nfront; ++i)
    if (keep_pos[i] != 0) keep_pos[k++] = keep_pos[i];
  return k;
}

}  // namespace front

void LAST_ELEM(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
               std::span<int32_t> node_last) {
  front::last_steps(elem_table, node_list, nullptr, node_last);
}

void FRONT_INIT(std::span<const double> v, std::span<double> eq_sol, std::span<const int32_t> f,
                std::span<const int32_t> node_dof, std::span<int32_t> fixed_eq) {
  const int32_t inode = C.INODE;
  if (inode < 1) return;
  const int64_t idef = C.IDEF;
  for (int32_t i = 1; i <= inode; ++i) {
    const int32_t nd = node_dof[static_cast<std::size_t>(i - 1)];
    const int32_t q0 = front::first_eq0(node_dof, inode, i);
    for (int32_t k = 1; k <= nd; ++k) {
      const std::size_t src = static_cast<std::size_t>((i - 1) * idef + k - 1);
      const std::size_t q = static_cast<std::size_t>(q0 + k - 1);
      eq_sol[q] = v[src];
      fixed_eq[q] = f[src] == 1 ? 1 : 0;
    }
  }
}

std::pair<int32_t, int32_t> node_of_equation(std::span<const int32_t> node_dof, int64_t g) {
  const std::size_t inode = node_dof.size() / 2;
  const auto totals = node_dof.subspan(inode, inode);
  const auto it = std::lower_bound(totals.begin(), totals.end(), g);
  if (it == totals.end()) return {0, 0};
  const int32_t n = static_cast<int32_t>(it - totals.begin()) + 1;
  const int64_t before = n == 1 ? 0 : totals[static_cast<std::size_t>(n - 2)];
  return {n, static_cast<int32_t>(g - before)};
}

ElementOrderRef FRONT_SIZE(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                           std::span<const int32_t> node_last, std::span<const int32_t> node_dof,
                           std::span<const int32_t> fixed_eq, std::span<int32_t> khed,
                           std::span<int32_t> keep_pos) {
  const int32_t nem = C.NEM, inode = C.INODE;
  int64_t kelimi = 1, kel = 0;
  int32_t maxwav = 0, nfront = 0, left = 0, maxneq = 0, widest = 0;
  std::vector<int32_t> pos, negl;
  const int32_t cap = static_cast<int32_t>(std::min<std::size_t>(khed.size(), keep_pos.size()));
  ElementOrderRef chosen = front::choose_order(elem_table, node_list, node_dof, fixed_eq);
  const front::Steps order = front::steps(chosen.get(), node_last);
  for (int32_t step = 1; step <= nem; ++step) {
    const int32_t e = order.element(step);
    const front::ElementNodes en = front::element_nodes(elem_table, node_list, e, inode);
    C.NPE = en.npe;
    const int32_t neq = front::element_equations(en, node_dof);
    if (neq > maxneq) {
      maxneq = neq;
      pos.resize(static_cast<std::size_t>(neq));
      negl.resize(static_cast<std::size_t>(2 * neq));
    }
    front::activate(en, node_dof, inode, khed.data(), nfront, cap, pos.data(), [&](int32_t) {
      rt::fatal({"Frontal pre-pass: element " + std::to_string(e) +
                     " widens the front beyond the " + std::to_string(cap) +
                     " unknowns of the system",
                 "Program stop"});
    });
    maxwav = std::max(maxwav, nfront);
    const int32_t m = front::elimination_list(en, step, node_dof, order.last, fixed_eq, inode,
                                              pos.data(), negl.data());
    for (int32_t j = 0; j < m; ++j) {
      const int32_t g = khed[static_cast<std::size_t>(negl[static_cast<std::size_t>(j)] - 1)];
      if (fixed_eq[static_cast<std::size_t>(g - 1)] == 1) continue;
      kel += nfront < 1 ? 3 : 2 * int64_t{nfront} + 3;
      kelimi += 1;
      widest = std::max(widest, nfront);
    }
    if (step == nem) {
      left = nfront - m;
      break;
    }
    const int32_t k = front::kept_positions(nfront, negl.data(), m, keep_pos.data());
    for (int32_t j = 0; j < k; ++j)
      khed[static_cast<std::size_t>(j)] =
          khed[static_cast<std::size_t>(keep_pos[static_cast<std::size_t>(j)] - 1)];
    nfront = k;
    if (step == nem / 3 || step == nem / 2 || step == 2 * (nem / 3))
      rt::say_screen(rt::list_text({"IM=", step, " NFRONT=", nfront}));
  }
  if (order.elem) C.NPE = front::element_nodes(elem_table, node_list, nem, inode).npe;
  FR.MAXWAV = maxwav + 1;
  FR.KEL = kel;
  FR.KELIMI = kelimi + 1;
  FR.MAXNEQ = maxneq;
  FR.WIDEST_STORED = widest;
  std::vector<std::string> lines = {
      rt::list_text({"NUMBER OF INFORMATION STORE, KEL=", static_cast<long long>(kel)}),
      rt::list_text({"WAVE FRONT LEFT IN CORE NFRONT =", left}),
      rt::list_text({"MAXIMUM WAVE FRONT, MAXWAV=", FR.MAXWAV}),
      rt::list_text({"NUMBER OF EQUATIONS STORE, KELIMI=", static_cast<long long>(FR.KELIMI)})};
  if (order.elem)
    lines.insert(lines.begin() + 3, rt::list_text({"ELEMENTS RENUMBERED, DECK ORDER MAXWAV=",
                                                   chosen->deck_width + 1}));
  for (const std::string& l : lines) rt::say_screen(l);
  for (const std::string& l : lines) rt::say_log(l);
  return chosen;
}

}  // namespace tharsil
