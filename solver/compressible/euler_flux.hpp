// The inviscid flux of one conservative state through a face vector, and the
// nodal flux vectors of the element in hand.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "runtime/run_state.hpp"
#include "solver/compressible/flow_state.hpp"

namespace tharsil {

// F = the Euler flux of U through the raw (area-weighted) face vector n:
// (rho un, rho u un + n p, (E + p) un), un = n . u.  IDEF entries each.
// Leaves the state's pressure in C.PWAL.
void EUL_FLUX(const double* U, double* F, double nx, double ny, double nz);

// Q = ws times the axisymmetric source of U along its radial velocity v (the
// second velocity component, the first on a line): (rho v, rho u v, rho v v,
// (E + p) v); a third momentum component gets none.  IDEF entries.
void AXIAL_SOURCE(const double* U, double* Q, double ws);

// The element's nodal vector table: for node i (1..27), component k (1..IDEF)
// and vector v: 1 conservative state, 2 x-flux, 3 y-flux, 4 z-flux, 5 unused,
// 6 axisymmetric source.  The energy is component IDEF of every vector.
struct NodalVectors {
  static constexpr int NVEC = 6;
  std::array<double, MAXNPE * MAXDEF * NVEC> a{};
  double& operator()(int i, int k, int v) {
    return a[(i - 1) + MAXNPE * (k - 1) + MAXNPE * MAXDEF * (v - 1)];
  }
  double operator()(int i, int k, int v) const {
    return a[(i - 1) + MAXNPE * (k - 1) + MAXNPE * MAXDEF * (v - 1)];
  }
};

inline thread_local constinit NodalVectors EMATK;  // one per thread
inline const rt::RunStateReset reset_nodal_vectors{[] { EMATK = NodalVectors{}; }};

// Fills EMATK for the NPE nodes of the element whose nodes follow START in
// NODE_LIST, from their states in UCONS (KMIDEF doubles per node).
void FLUX_JAC(int32_t START, std::span<const int32_t> NODE_LIST, std::span<const double> UCONS,
              int32_t NPE);

// The element's sums of the flux divergence from the nodal vectors of
// FLUX_JAC (the primitives of each node's state read from its row of
// `sides`, node_sides.hpp), without the table: for each component i
// (IDEF), m[i] = sum over nodes k of U(k, i) A1J(k) and dv[i] = sum of
// x-flux B1J + y-flux C1J + (z-flux + kt source) D1J over the element's
// IDIM directions, in node order.
void flux_sums(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
               std::span<const double> sides, const ElemIntegrals& el, double kt, double* m,
               double* dv);

// ----------------------------------------------------------------- inline ---

namespace gas {

// The Euler flux of the state U of NV velocity components whose primitives
// are s; returns its pressure.
template <int NV>
inline double euler_flux(const Prim<NV>& s, const double* U, double* F, double nx, double ny,
                         double nz) {
  const double n[3] = {nx, ny, nz};
  double un = 0;
  for (int k = 0; k < NV; ++k) un += n[k] * s.u[k];
  F[0] = s.rho * un;
  for (int k = 0; k < NV; ++k) F[1 + k] = U[1 + k] * un + n[k] * s.p;
  F[NV + 1] = (s.E + s.p) * un;
  return s.p;
}

template <int NV>
inline double euler_flux(const double* U, double* F, double nx, double ny, double nz, double gam) {
  return euler_flux<NV>(primitives<NV>(U, gam), U, F, nx, ny, nz);
}

// The axisymmetric source of a state s, radial velocity s.u[r], times ws.
template <int NV>
inline void axial_source(const Prim<NV>& s, int r, double ws, double* Q) {
  constexpr int idef = NV + 2;
  const double ur = s.u[r];
  for (int k = 0; k < idef; ++k) Q[k] = 0.0;
  Q[0] = ws * (s.rho * ur);
  Q[1] = ws * (s.rho * s.u[0] * ur);
  if (NV >= 2) Q[2] = ws * (s.rho * ur * ur);
  Q[idef - 1] = ws * ((s.E + s.p) * ur);
}

}  // namespace gas
}  // namespace tharsil
