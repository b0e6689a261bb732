// The node states as the Roe faces, the element time steps and the nodal
// flux vectors read them, formed once per element pass in a node loop
// rather than once per element and node: the velocity, the pressure, the
// total enthalpy, sqrt(rho) and the sound speed of each node,
// SideAt<NV>::width doubles per node (no place for the velocities a run
// does not have).  The density and energy are not copied: a reader takes
// them from the node's state row, as the side was formed of them, and q^2
// it forms again from the velocity in the side's order (the same bits).
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/roe_waves.hpp"

namespace tharsil::gas {

// The places in a row of a run of NV velocity components: u (NV), p, H,
// sqrt(rho), c; `width` doubles a row.
template <int NV>
struct SideAt {
  static constexpr int u = 0, p = NV, H = NV + 1, sq = NV + 2, c = NV + 3;
  static constexpr int width = NV + 4;
};
// The width of the rows of a run of idef flow variables (NV = idef - 2).
inline constexpr int side_width(int idef) { return idef + 2; }

// The sides of `nodes` node states: their rows, and the state rows (km
// doubles a node) they were formed of, from which the density (place 0)
// and the energy (place idef - 1) are read.
struct NodeSides {
  const double* rows = nullptr;
  const double* states = nullptr;
  int32_t km = 0, nodes = 0;
  bool empty() const { return rows == nullptr; }
  // node n's (1-based; the caller has checked n against the node rows)
  template <int NV>
  const double* row(int32_t n) const {
    return rows + (int64_t(n) - 1) * SideAt<NV>::width;
  }
  // the same, checked against the sides (local names the element node in
  // the message of a bad reference)
  template <int NV>
  const double* checked_row(int32_t n, int32_t local) const {
    if (n < 1 || n > nodes) bad_node_reference(local, -1, n);
    return row<NV>(n);
  }
  const double* state(int32_t n) const { return states + (int64_t(n) - 1) * km; }
};

// The side of state U into its row r.
template <int NV>
inline void form_side(const double* U, double gam, double* r) {
  using At = SideAt<NV>;
  const RoeSide<NV> s = roe_side_of<NV>(U, gam, true);
  for (int k = 0; k < NV; ++k) r[At::u + k] = s.s.u[k];
  r[At::p] = s.s.p;
  r[At::H] = s.H;
  r[At::sq] = s.sq;
  r[At::c] = s.c;
}

// The side of row r and the state row U it was formed of.
template <int NV>
inline RoeSide<NV> side_at(const double* r, const double* U) {
  using At = SideAt<NV>;
  RoeSide<NV> s;
  s.s.rho = U[0];
  for (int k = 0; k < NV; ++k) s.s.u[k] = r[At::u + k];
  s.s.E = U[NV + 1];
  s.s.p = r[At::p];
  for (int k = 0; k < NV; ++k) s.s.q2 += s.s.u[k] * s.s.u[k];
  s.H = r[At::H];
  s.sq = r[At::sq];
  s.c = r[At::c];
  return s;
}

// Node n's side (1-based; the caller has checked n against the node rows).
template <int NV>
inline RoeSide<NV> side_of(const NodeSides& sides, int32_t n) {
  return side_at<NV>(sides.row<NV>(n), sides.state(n));
}

}  // namespace tharsil::gas
