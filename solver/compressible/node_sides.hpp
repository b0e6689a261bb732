// The node states as the Roe faces, the element time steps and the nodal
// flux vectors read them, formed once per element pass in a node loop
// rather than once per element and node: the primitive values, the total
// enthalpy, sqrt(rho) and the sound speed of each node, SideAt<NV>::width
// doubles per node (no place for the velocities a run does not have).  q^2 is not kept: a reader forms it again from the
// velocity, in the order the side was formed (the same bits).
#pragma once
#include <cmath>
#include <cstdint>
#include <span>

#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/roe_waves.hpp"

namespace tharsil::gas {

// The places in a row of a run of NV velocity components: rho, u (NV), E,
// p, H, sqrt(rho), c; `width` doubles a row (the state's own places for
// rho, u and E).
template <int NV>
struct SideAt {
  static constexpr int rho = 0, u = 1, E = NV + 1, p = NV + 2, H = NV + 3, sq = NV + 4, c = NV + 5;
  static constexpr int width = NV + 6;
};
// The width of the rows of a run of idef flow variables (NV = idef - 2).
inline constexpr int side_width(int idef) { return idef + 4; }

// The side of state U into its row r.
template <int NV>
inline void form_side(const double* U, double gam, double* r) {
  using At = SideAt<NV>;
  const RoeSide<NV> s = roe_side_of<NV>(U, gam, true);
  r[At::rho] = s.s.rho;
  for (int k = 0; k < NV; ++k) r[At::u + k] = s.s.u[k];
  r[At::E] = s.s.E;
  r[At::p] = s.s.p;
  r[At::H] = s.H;
  r[At::sq] = s.sq;
  r[At::c] = s.c;
}

// Node n's side (1-based; the caller has checked n against the node rows).
template <int NV>
inline RoeSide<NV> side_of(std::span<const double> sides, int32_t n) {
  using At = SideAt<NV>;
  const double* r = sides.data() + (int64_t(n) - 1) * At::width;
  RoeSide<NV> s;
  s.s.rho = r[At::rho];
  for (int k = 0; k < NV; ++k) s.s.u[k] = r[At::u + k];
  s.s.E = r[At::E];
  s.s.p = r[At::p];
  for (int k = 0; k < NV; ++k) s.s.q2 += s.s.u[k] * s.s.u[k];
  s.H = r[At::H];
  s.sq = r[At::sq];
  s.c = r[At::c];
  return s;
}

}  // namespace tharsil::gas
