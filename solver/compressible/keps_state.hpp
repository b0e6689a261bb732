// What the k-epsilon kernels share: the primitive values of an element's
// nodes decoded from turbulent node rows (IDEF flow values, then rho k and
// rho epsilon), Sutherland's law and the eddy viscosity of the model.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <utility>

#include "solver/common/sutherland.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/roe_lanes.hpp"

namespace tharsil::keps {

// Single-precision constants of the model widened to double.
inline constexpr double TWO_THIRDS = 0.6666666865348816;
inline constexpr double TINY_25 = 1.0000000195414814e-25;
inline constexpr double TINY_20 = 9.999999682655225e-21;
inline constexpr double TINY_15 = 1.0000000036274937e-15;

// Primitive values of the element's nodes, entry j - 1 for local node j:
// density, velocity (vel[0..2], components the row lacks are 0), the
// temperature variable T = GAM (GAM - 1) e / rho, k, epsilon and rho
// epsilon; Sutherland's viscosity mu at T and the eddy viscosity mut
// (eddy_viscosity below) where epsilon exceeds 1e-25, else 0: every kernel's
// own threshold on epsilon is at least that.
struct ElemFlow {
  int npe = 0;
  double rho[MAXNPE], T[MAXNPE], k[MAXNPE], eps[MAXNPE], reps[MAXNPE];
  double mu[MAXNPE], mut[MAXNPE];
  double vel[3][MAXNPE];
};

// Stops the run unless the node rows hold IDEF (3..5) flow values followed
// by rho k and rho epsilon (KMIDEF >= IDEF + 2).
void require_turbulent_rows();

// Sutherland's law normalised at Reft (dimensional, VISC at T = 1).
using tharsil::sutherland;

// sutherland(T) for V = double or gas::Lane (one node a lane), the same
// operations.
template <class V>
inline V sutherland_of(V T) {
  const double S = C.TC2 / C.Reft;
  return C.VISC * (1.0 + S) * T * gas::vsqrt(T) / (S + T);
}

// Eddy viscosity C_mu rho k^2 / epsilon, dimensional, from the
// non-dimensional rho, k and epsilon of a node (V = double) or of one node a
// lane (V = gas::Lane).
template <class V>
inline V eddy_viscosity(V rho, V k, V eps) {
  const V kd = C.REFK * k;
  return C.CVIS * rho * C.Redn * kd * kd / (C.REFE * eps);
}

// Local nodes j..j+3 of f from their rows q, four nodes in lanes, each
// lane the operations of decode below in their order.
template <int NV>
inline void decode_four(const double* const* q, int j, double gam, ElemFlow& f) {
  using gas::Lane;
  auto col = [q](int c) { return Lane{q[0][c], q[1][c], q[2][c], q[3][c]}; };
  auto put = [j](double* to, const Lane& v) { std::memcpy(to + (j - 1), &v, sizeof v); };
  const Lane rho = col(0);
  Lane u[3] = {}, q2 = {};
  for (int k = 0; k < NV; ++k) {
    u[k] = col(1 + k) / rho;
    q2 += u[k] * u[k];
  }
  const Lane T = gam * (gam - 1.0) * (col(NV + 1) - 0.5 * rho * q2) / rho;
  const Lane k = col(NV + 2) / rho, eps = col(NV + 3) / rho;
  // Sutherland's law and, where epsilon is above 1e-25, eddy_viscosity
  const Lane mu = sutherland_of(T);
  const auto live = eps > TINY_25;
  const Lane kd = C.REFK * k, den = live ? C.REFE * eps : gas::lane_of(1.0);
  const Lane mut = C.CVIS * rho * C.Redn * kd * kd / den;
  for (int a = 0; a < 3; ++a) put(f.vel[a], u[a]);
  put(f.rho, rho);
  put(f.T, T);
  put(f.k, k);
  put(f.eps, eps);
  put(f.reps, col(NV + 3));
  put(f.mu, mu);
  put(f.mut, live ? mut : Lane{});
}

// Decodes the npe nodes of the element whose nodes follow s in the list.
template <int NV>
inline void decode(std::span<const double> U, std::span<const int32_t> list, int32_t s, int npe,
                   ElemFlow& f) {
  const double gam = C.GAM;
  const int32_t kmidef = C.KMIDEF;
  f.npe = npe;
  int first = 1;
  for (; first + 3 <= npe; first += 4) {
    const double* q[4];
    for (int l = 0; l < 4; ++l)
      q[l] = gas::node_row(U, gas::node_of(list, s, first + l), kmidef, NV + 4, first + l);
    decode_four<NV>(q, first, gam, f);
  }
  for (int j = first; j <= npe; ++j) {
    const double* q = gas::node_row(U, gas::node_of(list, s, j), kmidef, NV + 4, j);
    const double rho = q[0];
    const gas::NodeVelocity n = gas::velocity_and_temperature<NV>(q, gam);
    for (int a = 0; a < 3; ++a) f.vel[a][j - 1] = n.u[a];
    const double k = q[NV + 2] / rho, eps = q[NV + 3] / rho;
    f.rho[j - 1] = rho;
    f.T[j - 1] = n.T;
    f.k[j - 1] = k;
    f.eps[j - 1] = eps;
    f.reps[j - 1] = q[NV + 3];
    f.mu[j - 1] = sutherland(n.T);
    f.mut[j - 1] = eps > TINY_25 ? eddy_viscosity(rho, k, eps) : 0.0;
  }
}

// Decodes the element for the run's velocity count (with_turbulent_rows).
void decode_element(std::span<const double> U, std::span<const int32_t> list, int32_t s, int npe,
                    ElemFlow& f);

// The element's npe nodes decoded (an element of more nodes than the kernels
// hold stops the run), then flow(f) run on them.
template <class Flow>
inline decltype(auto) with_decoded(std::span<const double> U, std::span<const int32_t> list,
                                   int32_t s, int npe, Flow&& flow) {
  if (npe > MAXNPE) gas::too_many_nodes(npe);
  ElemFlow f;
  decode_element(U, list, s, npe, f);
  return flow(f);
}

// Runs f(std::integral_constant<int, NV>{}) for the velocity count of the
// run after checking the rows carry the turbulence values.
template <class F>
inline decltype(auto) with_turbulent_rows(F&& f) {
  require_turbulent_rows();
  return gas::with_velocities(C.IDEF, std::forward<F>(f));
}

// Stops the run: element EW.IM lacks the element matrix of `slot`.
[[noreturn]] void missing_slot(const char* kernel, int slot);

template <class El>
inline void require_slots(const char* kernel, const El& el, std::initializer_list<int> slots) {
  for (int s : slots)
    if (!el.SHPMAT[s]) missing_slot(kernel, s);
}

}  // namespace tharsil::keps
