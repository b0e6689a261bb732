#include "solver/compressible/euler_flux.hpp"

#include "solver/compressible/node_sides.hpp"

namespace tharsil {

using namespace gas;

void EUL_FLUX(const double* U, double* F, double nx, double ny, double nz) {
  C.PWAL = with_velocities(
      C.IDEF, [&](auto nv) { return euler_flux<decltype(nv)::value>(U, F, nx, ny, nz, C.GAM); });
}

void AXIAL_SOURCE(const double* U, double* Q, double ws) {
  const int r = C.NDIM1 == 1 ? 0 : 1;
  with_velocities(C.IDEF, [&](auto nv) {
    axial_source<decltype(nv)::value>(primitives<decltype(nv)::value>(U, C.GAM), r, ws, Q);
  });
}

namespace {

// The nodal vectors into out; the primitives of node n's state from
// prims(n, U).
template <int NV, class Prims>
void nodal_vectors(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
                   int32_t npe, Prims&& prims, NodalVectors& out) {
  const int32_t kmidef = C.KMIDEF, ndim1 = C.NDIM1;
  const bool axial = C.IAXIAL == 1;
  constexpr int idef = NV + 2;
  // directions that get a flux vector (2, 3, 4 for x, y, z)
  const int ndir = ndim1 >= 3 ? 3 : (ndim1 == 2 ? 2 : 1);
  const int radial = ndim1 == 1 ? 0 : 1;  // velocity carried by the axisymmetric source

  for (int v = 1; v <= NodalVectors::NVEC; ++v)
    for (int k = 1; k <= idef; ++k)
      for (int i = 1; i <= npe; ++i) out(i, k, v) = 0.0;

  for (int i = 1; i <= npe; ++i) {
    const int32_t n = node_of(list, start, i);
    const double* U = node_row(ucons, n, kmidef, idef, i);
    const Prim<NV> s = prims(n, U);
    for (int k = 1; k <= idef; ++k) out(i, k, 1) = U[k - 1];
    // flux along direction d (0-based): (rho u_d, rho u_k u_d + p delta, (E + p) u_d)
    auto flux = [&](int v, double ud, int d) {
      out(i, 1, v) = s.rho * ud;
      for (int k = 0; k < NV; ++k) out(i, 2 + k, v) = s.rho * s.u[k] * ud + (k == d ? s.p : 0.0);
      out(i, idef, v) = (s.E + s.p) * ud;
    };
    for (int d = 0; d < ndir; ++d) flux(2 + d, s.u[d], d);
    if (axial) {
      const double r = s.u[radial];
      out(i, 1, 6) = s.rho * r;
      out(i, 2, 6) = s.rho * s.u[0] * r;
      if (NV >= 2) out(i, 3, 6) = s.rho * r * r;
      if (NV == 3) out(i, 4, 6) = s.rho * r * s.u[2];
      out(i, idef, 6) = (s.E + s.p) * r;
    }
  }
}

}  // namespace

void FLUX_JAC(int32_t START, std::span<const int32_t> NODE_LIST, std::span<const double> UCONS,
              int32_t NPE) {
  if (NPE > MAXNPE) too_many_nodes(NPE);
  const double gam = C.GAM;
  with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    nodal_vectors<NV>(
        START, NODE_LIST, UCONS, NPE,
        [gam](int32_t, const double* U) { return primitives<NV>(U, gam); }, EMATK);
  });
}

void flux_vectors(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
                  std::span<const double> sides, int32_t npe, NodalVectors& out) {
  if (npe > MAXNPE) too_many_nodes(npe);
  with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    nodal_vectors<NV>(
        start, list, ucons, npe,
        [sides](int32_t n, const double*) { return side_of<NV>(sides, n).s; }, out);
  });
}

}  // namespace tharsil
