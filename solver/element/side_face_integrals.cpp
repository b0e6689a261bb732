// Normal measure of one boundary side (2D) or face (3D): for each node of the
// side its share of n dS, or in whole-side mode (IFACEM = 1) the vector of the
// whole side.  The sign follows the node order; callers orient the result.
#include <cmath>

#include "solver/common/globals.hpp"
#include "solver/element/face_integrals.hpp"
#include "solver/element/rules.hpp"
#include "solver/element/shape_functions.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

// Two-node side: node 1 at xi = +1, node 2 at xi = -1.
void shape_side2(const double* c, double* N, double* d1, double*, double*) {
  const double x = c[0];
  N[0] = (1 + x) / 2;
  N[1] = (1 - x) / 2;
  d1[0] = 0.5;
  d1[1] = -0.5;
}

void SIDE_INT2D(const double* X, const double* Y, const int32_t* nodes, double* NX, double* NY,
                int32_t /*side*/, int32_t n) {
  ShapeFn shape = n == 2 ? shape_side2 : n == 3 ? shape_l3 : n == 4 ? shape_l4 : nullptr;
  if (!shape) return;
  EW.NGU = n;
  GAUSS_LEG();
  const bool whole = C.IFACEM == 1;
  for (int i = 0; i < n; ++i) NX[i] = NY[i] = 0.0;
  double N[4], d[4], unused[4];
  for (int k = 1; k <= n; ++k) {
    const double xi = EW.GLEG_X(k);
    shape(&xi, N, d, unused, unused);
    double xs = 0, ys = 0, r = 0;
    for (int m = 0; m < n; ++m) {
      const double x = X[nodes[m] - 1], y = Y[nodes[m] - 1];
      xs += d[m] * x;
      ys += d[m] * y;
      r += N[m] * y;
    }
    double w = EW.GLEG_W(k);
    if (C.IAXIAL == 1) w *= 2 * r;
    for (int i = 0; i < n; ++i) {
      const double f = whole ? 1.0 : N[i];
      NX[i] += ys * w * f;
      NY[i] -= xs * w * f;
    }
    for (int m = 0; m < n; ++m) {
      EW.SHPFN[0].v[m] = N[m];
      EW.SHPFN[1].v[m] = d[m];
    }
  }
}

void QFACE_INT(const double* X, const double* Y, const double* Z, const int32_t* nodes, double* NX,
               double* NY, double* NZ, int32_t /*side*/, int32_t n) {
  // a face takes the shape functions of the quadrilateral of its nodes
  ShapeFn shape = n == 4   ? shape_q4
                  : n == 5 ? shape_q5
                  : n == 8 ? shape_q8
                  : n == 9 ? shape_q9
                           : nullptr;
  if (!shape) return;
  EW.NGU = n == 4 ? 2 : 3;
  GAUSS_LEG();
  const bool whole = C.IFACEM == 1;
  for (int i = 0; i < n; ++i) NX[i] = NY[i] = NZ[i] = 0.0;
  double N[9], dx[9], dy[9], unused[9];
  for (int a = 1; a <= EW.NGU; ++a)
    for (int b = 1; b <= EW.NGU; ++b) {
      const double c[2] = {EW.GLEG_X(a), EW.GLEG_X(b)};
      shape(c, N, dx, dy, unused);
      double xa = 0, ya = 0, za = 0, xb = 0, yb = 0, zb = 0;
      for (int m = 0; m < n; ++m) {
        const int p = nodes[m] - 1;
        xa += dx[m] * X[p];
        ya += dx[m] * Y[p];
        za += dx[m] * Z[p];
        xb += dy[m] * X[p];
        yb += dy[m] * Y[p];
        zb += dy[m] * Z[p];
      }
      const double cx = ya * zb - za * yb, cy = za * xb - xa * zb, cz = xa * yb - ya * xb;
      const double wab = EW.GLEG_W(a) * EW.GLEG_W(b);
      for (int i = 0; i < n; ++i) {
        const double w = wab * (whole ? 1.0 : N[i]);
        NX[i] += w * cx;
        NY[i] += w * cy;
        NZ[i] += w * cz;
      }
      for (int m = 0; m < n; ++m) {
        EW.SHPFN[0].v[m] = N[m];
        EW.SHPFN[1].v[m] = dx[m];
        EW.SHPFN[2].v[m] = dy[m];
      }
    }
}

void FACE_INT3D(const double* X, const double* Y, const double* Z, const int32_t* nodes, double* NX,
                double* NY, double* NZ, int32_t side, int32_t n) {
  switch (n) {
    case 4:
    case 5:
    case 8:
    case 9:
      QFACE_INT(X, Y, Z, nodes, NX, NY, NZ, side, n);
      break;
    case 3:
    case 6:
    case 7:
      TFACE_INT(X, Y, Z, nodes, NX, NY, NZ, side, n);
      break;
    default:
      break;  // no face of that many nodes
  }
}

}  // namespace tharsil
