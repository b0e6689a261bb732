// Velocity gradients at the nodes of the element in hand, for the k-epsilon
// source terms: the shape-function derivatives at the element's own nodes
// (formed once per element) and, from them, the divergence and the
// dissipation function Phi = 2 S:S - (2/3) (div u)^2 at one node.
#pragma once
#include <cstdint>
#include <span>

#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/roe_lanes.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

// Gathers the coordinates of the element's npe nodes (after s in NODE_LIST;
// NODE_COORD holds NDIM1 values per node) into EW.XX, EW.YY, EW.ZZ (the
// components the run lacks set to 0) and runs the nodal-derivative routine
// of the kind (NDIM1, npe): EW.SHPMAT slot 0 (k, j) = dN_j/dx at node k,
// slot 1 d/dy and, in 3D, slot 2 d/dz.  A kind without a routine (line
// elements, the 10-node triangle, the 12-node quadrilateral) gets zero
// derivatives, so that nothing of the previous element is read; returns
// whether a routine ran.
bool ELEM_NDERIV(std::span<const int32_t> NODE_LIST, std::span<const double> NODE_COORD, int32_t s,
                 int32_t npe);

// Divergence and dissipation function at one node.
struct NodeStrain {
  double PHI = 0;
  double DIV = 0;
};

// The velocity gradient at local node k of the element whose derivatives
// ELEM_NDERIV left in EW.SHPMAT, from the velocities u, v, w of its npe
// nodes (entry j - 1 for local node j).  z-derivatives take part only when
// NDIM1 is 3.
NodeStrain NODDISS(int32_t k, int32_t npe, const double* u, const double* v, const double* w);

// The same at local node k for V = double, or at nodes k..k + 3 for
// V = gas::Lane, each lane NODDISS's operations in its order.
template <class V>
struct NodeStrainOf {
  V PHI{}, DIV{};
};

template <class V>
inline NodeStrainOf<V> node_strain(int32_t k, int32_t npe, const double* u, const double* v,
                                   const double* w) {
  const double *Dx = EW.SHPMAT[0].data(), *Dy = EW.SHPMAT[1].data(), *Dz = EW.SHPMAT[2].data();
  auto at = [k](const double* D, int j) { return gas::load<V>(D + (k - 1) + MAXNPE * (j - 1)); };
  V ux{}, uy{}, vx{}, vy{};
  for (int j = 1; j <= npe; ++j) {
    const V dx = at(Dx, j), dy = at(Dy, j);
    ux += dx * u[j - 1];
    uy += dy * u[j - 1];
    vx += dx * v[j - 1];
    vy += dy * v[j - 1];
  }
  NodeStrainOf<V> r;
  if (C.NDIM1 > 2) {
    V uz{}, vz{}, wx{}, wy{}, wz{};
    for (int j = 1; j <= npe; ++j) {
      const V dz = at(Dz, j);
      uz += dz * u[j - 1];
      vz += dz * v[j - 1];
      wx += at(Dx, j) * w[j - 1];
      wy += at(Dy, j) * w[j - 1];
      wz += dz * w[j - 1];
    }
    r.DIV = ux + vy + wz;
    const V c = r.DIV * keps::TWO_THIRDS;
    r.PHI = (uy + vx) * (uy + vx) + (vz + wy) * (vz + wy) + (uz + wx) * (uz + wx) +
            (2.0 * ux - c) * ux + (2.0 * vy - c) * vy + (2.0 * wz - c) * wz;
  } else {
    r.DIV = ux + vy;
    const V c = r.DIV * keps::TWO_THIRDS;
    r.PHI = (uy + vx) * (uy + vx) + (2.0 * ux - c) * ux + (2.0 * vy - c) * vy;
  }
  return r;
}

}  // namespace tharsil
