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

// The directions of a run that get a flux vector (x, y, z) and the velocity
// the axisymmetric source carries.
struct VectorLayout {
  int ndir = 1, radial = 0;
  bool axial = false;
  VectorLayout() {
    const int32_t ndim1 = C.NDIM1;
    ndir = ndim1 >= 3 ? 3 : (ndim1 == 2 ? 2 : 1);
    radial = ndim1 == 1 ? 0 : 1;
    axial = C.IAXIAL == 1;
  }
};

// The nodal vectors of one state s: F[d] the flux along direction d (zero
// past the run's directions), Q the axisymmetric source (zero in planar runs).
template <int NV>
inline void node_vectors(const Prim<NV>& s, const VectorLayout& lay, double (*F)[NV + 2],
                         double* Q) {
  constexpr int idef = NV + 2;
  for (int d = 0; d < 3; ++d)
    for (int k = 0; k < idef; ++k) F[d][k] = 0.0;
  for (int k = 0; k < idef; ++k) Q[k] = 0.0;
  // flux along direction d: (rho u_d, rho u_k u_d + p delta, (E + p) u_d)
  for (int d = 0; d < lay.ndir; ++d) {
    const double ud = s.u[d];
    F[d][0] = s.rho * ud;
    for (int k = 0; k < NV; ++k) F[d][1 + k] = s.rho * s.u[k] * ud + (k == d ? s.p : 0.0);
    F[d][idef - 1] = (s.E + s.p) * ud;
  }
  if (lay.axial) {
    const double r = s.u[lay.radial];
    Q[0] = s.rho * r;
    Q[1] = s.rho * s.u[0] * r;
    if (NV >= 2) Q[2] = s.rho * r * r;
    if (NV == 3) Q[3] = s.rho * r * s.u[2];
    Q[idef - 1] = (s.E + s.p) * r;
  }
}

template <int NV>
void nodal_vectors(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
                   int32_t npe, NodalVectors& out) {
  const int32_t kmidef = C.KMIDEF;
  const double gam = C.GAM;
  constexpr int idef = NV + 2;
  const VectorLayout lay;
  for (int v = 1; v <= NodalVectors::NVEC; ++v)
    for (int k = 1; k <= idef; ++k)
      for (int i = 1; i <= npe; ++i) out(i, k, v) = 0.0;
  for (int i = 1; i <= npe; ++i) {
    const int32_t n = node_of(list, start, i);
    const double* U = node_row(ucons, n, kmidef, idef, i);
    double F[3][idef], Q[idef];
    node_vectors<NV>(primitives<NV>(U, gam), lay, F, Q);
    for (int k = 1; k <= idef; ++k) {
      out(i, k, 1) = U[k - 1];
      for (int d = 0; d < lay.ndir; ++d) out(i, k, 2 + d) = F[d][k - 1];
      if (lay.axial) out(i, k, 6) = Q[k - 1];
    }
  }
}

template <int NV>
void sums(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
          std::span<const double> sides, const ElemIntegrals& el, double kt, double* m,
          double* dv) {
  constexpr int idef = NV + 2;
  const int32_t kmidef = C.KMIDEF, idim = C.IDIM;
  const VectorLayout lay;
  double M[idef] = {}, DV[idef] = {};
  for (int i = 1; i <= el.NPE; ++i) {
    const int32_t n = node_of(list, start, i);
    const double* U = node_row(ucons, n, kmidef, idef, i);
    double F[3][idef], Q[idef];
    node_vectors<NV>(side_of<NV>(sides, n).s, lay, F, Q);
    const double a = el.A1J[i - 1], b = el.B1J[i - 1];
    const double c = idim >= 2 ? el.C1J[i - 1] : 0.0, e = idim == 3 ? el.D1J[i - 1] : 0.0;
    for (int k = 0; k < idef; ++k) {
      M[k] += U[k] * a;
      double d = F[0][k] * b;
      if (idim >= 2) d += F[1][k] * c;
      if (idim == 3) d += (F[2][k] + kt * Q[k]) * e;
      DV[k] += d;
    }
  }
  for (int k = 0; k < idef; ++k) {
    m[k] = M[k];
    dv[k] = DV[k];
  }
}

}  // namespace

void FLUX_JAC(int32_t START, std::span<const int32_t> NODE_LIST, std::span<const double> UCONS,
              int32_t NPE) {
  if (NPE > MAXNPE) too_many_nodes(NPE);
  with_velocities(C.IDEF, [&](auto nv) {
    nodal_vectors<decltype(nv)::value>(START, NODE_LIST, UCONS, NPE, EMATK);
  });
}

void flux_sums(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
               std::span<const double> sides, const ElemIntegrals& el, double kt, double* m,
               double* dv) {
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  with_velocities(C.IDEF, [&](auto nv) {
    sums<decltype(nv)::value>(start, list, ucons, sides, el, kt, m, dv);
  });
}

}  // namespace tharsil
