// The node states as the Roe faces, the element time steps and the nodal
// flux vectors read them, formed once per element pass in a node loop
// rather than once per element and node: the primitive values, the total
// enthalpy, sqrt(rho) and the sound speed of each node, SIDE_WIDTH doubles
// per node.  q^2 is not kept: a reader forms it again from the velocity, in
// the order the side was formed (the same bits).
#pragma once
#include <cmath>
#include <cstdint>
#include <span>

#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/roe_waves.hpp"

namespace tharsil::gas {

// rho, u (3), E, p, H, sqrt(rho), c.
inline constexpr int SIDE_WIDTH = 9;

// The side of state U into its row r.
template <int NV>
inline void form_side(const double* U, double gam, double* r) {
  const RoeSide<NV> s = roe_side_of<NV>(U, gam, true);
  r[0] = s.s.rho;
  r[1] = s.s.u[0];
  r[2] = s.s.u[1];
  r[3] = s.s.u[2];
  r[4] = s.s.E;
  r[5] = s.s.p;
  r[6] = s.H;
  r[7] = s.sq;
  r[8] = s.c;
}

// Node n's side (1-based; the caller has checked n against the node rows).
template <int NV>
inline RoeSide<NV> side_of(std::span<const double> sides, int32_t n) {
  const double* r = sides.data() + (int64_t(n) - 1) * SIDE_WIDTH;
  RoeSide<NV> s;
  s.s.rho = r[0];
  s.s.u = {r[1], r[2], r[3]};
  s.s.E = r[4];
  s.s.p = r[5];
  for (int k = 0; k < NV; ++k) s.s.q2 += s.s.u[k] * s.s.u[k];
  s.H = r[6];
  s.sq = r[7];
  s.c = r[8];
  return s;
}

}  // namespace tharsil::gas
