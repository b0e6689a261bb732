// What the k-epsilon kernels share: the primitive values of an element's
// nodes decoded from turbulent node rows (IDEF flow values, then rho k and
// rho epsilon), Sutherland's law and the eddy viscosity of the model.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

#include "solver/common/sutherland.hpp"
#include "solver/compressible/flow_state.hpp"

namespace tharsil::keps {

// Single-precision constants of the model widened to double.
inline constexpr double TWO_THIRDS = 0.6666666865348816;
inline constexpr double TINY_25 = 1.0000000195414814e-25;
inline constexpr double TINY_20 = 9.999999682655225e-21;
inline constexpr double TINY_15 = 1.0000000036274937e-15;

// Primitive values of the element's nodes, entry j - 1 for local node j:
// density, velocity (vel[0..2], components the row lacks are 0), the
// temperature variable T = GAM (GAM - 1) e / rho, k, epsilon and rho epsilon.
struct ElemFlow {
  int npe = 0;
  double rho[MAXNPE], T[MAXNPE], k[MAXNPE], eps[MAXNPE], reps[MAXNPE];
  double vel[3][MAXNPE];
};

// Stops the run unless the node rows hold IDEF (3..5) flow values followed
// by rho k and rho epsilon (KMIDEF >= IDEF + 2).
void require_turbulent_rows();

// Decodes the npe nodes of the element whose nodes follow s in the list.
template <int NV>
inline void decode(std::span<const double> U, std::span<const int32_t> list, int32_t s, int npe,
                   ElemFlow& f) {
  const double gam = C.GAM;
  const int32_t kmidef = C.KMIDEF;
  f.npe = npe;
  for (int j = 1; j <= npe; ++j) {
    const double* q = gas::node_row(U, gas::node_of(list, s, j), kmidef, NV + 4, j);
    const double rho = q[0];
    const gas::NodeVelocity n = gas::velocity_and_temperature<NV>(q, gam);
    for (int a = 0; a < 3; ++a) f.vel[a][j - 1] = n.u[a];
    f.rho[j - 1] = rho;
    f.T[j - 1] = n.T;
    f.k[j - 1] = q[NV + 2] / rho;
    f.eps[j - 1] = q[NV + 3] / rho;
    f.reps[j - 1] = q[NV + 3];
  }
}

// Sutherland's law normalised at Reft (dimensional, VISC at T = 1).
using tharsil::sutherland;

// Eddy viscosity C_mu rho k^2 / epsilon, dimensional, from the
// non-dimensional rho, k and epsilon of a node.
inline double eddy_viscosity(double rho, double k, double eps) {
  const double kd = C.REFK * k;
  return C.CVIS * rho * C.Redn * kd * kd / (C.REFE * eps);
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
