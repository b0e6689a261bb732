// Artificial-dissipation switches per node: large where the solution varies
// sharply, small where it is smooth.  A: signed sums, B: absolute sums,
// S: the switch; NW entries per node, entry (i, k) at index (i - 1) NW + k - 1.
#pragma once
#include <cmath>
#include <cstdint>
#include <span>

#include "solver/common/node_loops.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/node_sides.hpp"

namespace tharsil {

// One switch per node (NW = 1) from the differences of the flow variable
// chosen by NART between each node and the other nodes of every element
// around it, optionally weighted by the local Mach number (MACF, FMACH).
// Element e has ELEM_TABLE(e) nodes following ELEM_TABLE(NEM2 + e) in
// NODE_LIST (1-based positions).  A and B are added to (cleared first, with
// S, when `clear`); S is written for nodes 1..INODE.  Given the node-element
// adjacency (adj_ptr, adj_elems: as NODE_DT reads them, elements ascending),
// the sums are gathered node by node in threads, with the same additions.
// Given the node sides of UCONS (node_sides.hpp), the pressure is read from
// them.
void ART_SWITCH(std::span<const int32_t> ELEM_TABLE, std::span<const int32_t> NODE_LIST,
                std::span<double> A, std::span<double> B, std::span<double> S,
                std::span<const double> UCONS, std::span<const int32_t> adj_ptr = {},
                std::span<const int32_t> adj_elems = {}, const gas::NodeSides& sides = {},
                bool clear = false);

namespace gas {

using ::tharsil::switch_power;

// Node n's wave strengths s into the sums of DISS_POW: A += s, B += |s| over
// the first NWAVES of its Jwave entries.
inline void add_strengths(std::span<double> A, std::span<double> B, int32_t n, const double* s) {
  const int32_t jwave = C.Jwave;
  const int jw = jwave < NWAVES ? jwave : NWAVES;
  double* a = node_row(A, n, jwave, jwave, 1);
  double* b = node_row(B, n, jwave, jwave, 1);
  for (int w = 0; w < jw; ++w) {
    a[w] += s[w];
    b[w] += std::abs(s[w]);
  }
}

}  // namespace gas

}  // namespace tharsil
