// The inviscid flux of one conservative state through a face vector, and the
// nodal flux vectors of the element in hand.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <type_traits>

#include "runtime/run_state.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/node_sides.hpp"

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
// FLUX_JAC (each node's vectors formed by gas::node_vectors from its side in
// `sides`, the node sides of the same states), without the table: for each
// component i (IDEF), m[i] = sum over nodes k of U(k, i) A1J(k) and dv[i] =
// sum of x-flux B1J + y-flux C1J + (z-flux + kt source) D1J over the
// element's IDIM directions, in node order.
void flux_sums(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
               const gas::NodeSides& sides, const ElemIntegrals& el, double kt, double* m,
               double* dv);

// ----------------------------------------------------------------- inline ---

namespace gas {

// The directions of a run that get a flux vector (x, y, z) and the velocity
// the axisymmetric source carries.
struct FluxLayout {
  int ndir = 1, radial = 0;
  bool axial = false;
  FluxLayout() {
    const int32_t ndim1 = C.NDIM1;
    ndir = ndim1 >= 3 ? 3 : (ndim1 == 2 ? 2 : 1);
    radial = ndim1 == 1 ? 0 : 1;
    axial = C.IAXIAL == 1;
  }
};

// The nodal vectors of one state (rho, u, E, p) with NV velocity components:
// F[d] the flux along direction d (zero past the run's directions), Q the
// axisymmetric source (zero in planar runs).  T is double, or Lane for one
// state per lane.
template <int NV, class T>
inline void node_vectors(const T& rho, const T* u, const T& E, const T& p, const FluxLayout& lay,
                         T (*F)[NV + 2], T* Q) {
  constexpr int idef = NV + 2;
  for (int d = 0; d < 3; ++d)
    for (int k = 0; k < idef; ++k) F[d][k] = T{};
  for (int k = 0; k < idef; ++k) Q[k] = T{};
  // flux along direction d: (rho u_d, rho u_k u_d + p delta, (E + p) u_d)
  for (int d = 0; d < lay.ndir; ++d) {
    const T ud = u[d];
    F[d][0] = rho * ud;
    for (int k = 0; k < NV; ++k) F[d][1 + k] = rho * u[k] * ud + (k == d ? p : T{});
    F[d][idef - 1] = (E + p) * ud;
  }
  if (lay.axial) {
    const T r = u[lay.radial];
    Q[0] = rho * r;
    Q[1] = rho * u[0] * r;
    if (NV >= 2) Q[2] = rho * r * r;
    if (NV == 3) Q[3] = rho * r * u[2];
    Q[idef - 1] = (E + p) * r;
  }
}

// The Euler flux of the state U of NV velocity components whose primitives
// are s; returns its pressure.  T is double, or Lane for one face vector
// per lane.
template <int NV, class T = double>
inline double euler_flux(const Prim<NV>& s, const double* U, T* F, std::type_identity_t<T> nx,
                         std::type_identity_t<T> ny, std::type_identity_t<T> nz) {
  const T n[3] = {nx, ny, nz};
  T un{};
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

// The axisymmetric source of a state (rho, u, E, p), radial velocity u[r],
// times ws, into Q (NV + 2 entries).  S and W are double or a vector of
// faces (roe_lanes.hpp): one state for all of them (S double) or one each.
template <int NV, class S, class Vel, class W>
inline void axial_source_of(const S& rho, const Vel& u, const S& E, const S& p, int r, const W& ws,
                            W* Q) {
  constexpr int idef = NV + 2;
  const S ur = u[r];
  for (int k = 0; k < idef; ++k) Q[k] = W{};
  Q[0] = ws * (rho * ur);
  Q[1] = ws * (rho * u[0] * ur);
  if (NV >= 2) Q[2] = ws * (rho * ur * ur);
  Q[idef - 1] = ws * ((E + p) * ur);
}

// The axisymmetric source of a state s, radial velocity s.u[r], times ws.
template <int NV>
inline void axial_source(const Prim<NV>& s, int r, double ws, double* Q) {
  axial_source_of<NV>(s.rho, s.u, s.E, s.p, r, ws, Q);
}

}  // namespace gas
}  // namespace tharsil
