#include "solver/compressible/euler_flux.hpp"

#include "solver/compressible/node_sides.hpp"
#include "solver/compressible/roe_lanes.hpp"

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

template <int NV>
void nodal_vectors(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
                   int32_t npe, NodalVectors& out) {
  const int32_t kmidef = C.KMIDEF;
  const double gam = C.GAM;
  constexpr int idef = NV + 2;
  const FluxLayout lay;
  for (int v = 1; v <= NodalVectors::NVEC; ++v)
    for (int k = 1; k <= idef; ++k)
      for (int i = 1; i <= npe; ++i) out(i, k, v) = 0.0;
  for (int i = 1; i <= npe; ++i) {
    const int32_t n = node_of(list, start, i);
    const double* U = node_row(ucons, n, kmidef, idef, i);
    double F[3][idef], Q[idef];
    const Prim<NV> s = primitives<NV>(U, gam);
    node_vectors<NV>(s.rho, s.u.data(), s.E, s.p, lay, F, Q);
    for (int k = 1; k <= idef; ++k) {
      out(i, k, 1) = U[k - 1];
      for (int d = 0; d < lay.ndir; ++d) out(i, k, 2 + d) = F[d][k - 1];
      if (lay.axial) out(i, k, 6) = Q[k - 1];
    }
  }
}

// The sums of a planar four-node element of two velocities, its four nodes
// in the vector lanes: each node's terms as the scalar loop below forms
// them (the same operations in the same order), then summed node by node.
// The density and energy of a side are its state's own.
void planar_sums4(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
                  const NodeSides& sides, const ElemIntegrals& el, double* m, double* dv) {
  constexpr int NV = 2, idef = NV + 2;
  const PlanarLanes4 g = planar_lanes4(ucons, sides, list, start, C.KMIDEF);
  const Lane* U = g.U;
  FluxLayout lay;
  lay.ndir = 2;  // two directions, no source
  lay.axial = false;
  Lane F[3][idef], Q[idef];
  node_vectors<NV, Lane>(U[0], g.u, U[idef - 1], g.p, lay, F, Q);
  const Lane a = load<Lane>(el.A1J), b = load<Lane>(el.B1J), c = load<Lane>(el.C1J);
  Lane t[idef], d[idef];
  for (int k = 0; k < idef; ++k) {
    t[k] = U[k] * a;
    d[k] = F[0][k] * b + F[1][k] * c;
  }
  double M[idef] = {}, DV[idef] = {};
  for (int l = 0; l < LANES; ++l)
    for (int k = 0; k < idef; ++k) {
      M[k] += t[k][l];
      DV[k] += d[k][l];
    }
  for (int k = 0; k < idef; ++k) {
    m[k] = M[k];
    dv[k] = DV[k];
  }
}

// PLANE: a planar two-dimensional run (IDIM and NDIM1 2), NPE the node
// count as a constant (0: el.NPE), for the compiler alone: the sums are the
// same.  Each node's vectors are formed from its side as FLUX_JAC forms them
// from its state.
template <int NV, bool PLANE, int NPE>
void sums(int32_t start, std::span<const int32_t> list, std::span<const double> ucons,
          const NodeSides& sides, const ElemIntegrals& el, double kt, double* m,
          double* dv) {
  constexpr int idef = NV + 2;
  const int32_t kmidef = C.KMIDEF, idim = PLANE ? 2 : C.IDIM;
  FluxLayout lay;
  if (PLANE) {  // two directions, no source
    lay.ndir = 2;
    lay.axial = false;
  }
  const int npe = NPE > 0 ? NPE : el.NPE;
  double M[idef] = {}, DV[idef] = {};
  for (int i = 1; i <= npe; ++i) {
    const int32_t n = node_of(list, start, i);
    const double* U = node_row(ucons, n, kmidef, idef, i);
    using At = SideAt<NV>;
    const double* r = sides.checked_row<NV>(n, i);
    // directions past the run's have zero vectors, as has the source of planar runs
    const double u[3] = {r[At::u], NV >= 2 ? r[At::u + 1] : 0.0, NV >= 3 ? r[At::u + 2] : 0.0};
    double F[3][idef], Q[idef];
    node_vectors<NV>(U[0], u, U[NV + 1], r[At::p], lay, F, Q);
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
               const NodeSides& sides, const ElemIntegrals& el, double kt, double* m,
               double* dv) {
  if (el.NPE > MAXNPE) too_many_nodes(el.NPE);
  const bool plane = C.IDIM == 2 && C.NDIM1 == 2 && C.IAXIAL != 1;
  with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    // the constant paths for planar 2-D quadrilaterals and for hexahedra alone
    if constexpr (NV == 2)
      if (plane && el.NPE == 4) return planar_sums4(start, list, ucons, sides, el, m, dv);
    if (plane)
      with_count<4>(el.NPE, [&]<int NPE>() {
        sums<NV, NPE == 4, NPE>(start, list, ucons, sides, el, kt, m, dv);
      });
    else
      with_count<8>(C.IDIM == 3 ? el.NPE : 0, [&]<int NPE>() {
        sums<NV, false, NPE>(start, list, ucons, sides, el, kt, m, dv);
      });
  });
}

}  // namespace tharsil
