// Shape functions of every element kind, in one calling form, so that the
// element routines and the property tests evaluate the same functions.
#pragma once
#include <cstdint>

namespace tharsil {

// Reference shape of a kind, which fixes what its local coordinates mean.
enum class Domain {
  Line,      // c = (xi)                      on [-1, 1]
  Quad,      // c = (xi, eta)                 on [-1, 1]^2
  Triangle,  // c = (L1, L2, L3)              xi = L1, eta = L2, L3 = 1 - L1 - L2
  Hex,       // c = (xi, eta, zeta)           on [-1, 1]^3 (also the pyramids)
  Tet,       // c = (L1, L2, L3, L4)          xi = L1, eta = L2, zeta = L3
  Prism,     // c = (L1, L2, L3, zeta)        xi = L1, eta = L2, zeta on [-1, 1]
};

// Evaluates the npe shape functions of a kind at the local point c: N[m - 1]
// and their derivatives with respect to the independent local coordinates
// (d1 by xi, d2 by eta, d3 by zeta; 2D kinds leave d3 alone, 1D kinds d2, d3).
// The dependent area or volume coordinate is taken from c as given, as the
// rules store it.
using ShapeFn = void (*)(const double* c, double* N, double* d1, double* d2, double* d3);

// Values only: the pressure (corner) functions of the quadratic kinds, zero at
// the nodes that carry none.
using PressureFn = void (*)(const double* c, double* P);

// The local point c of a domain from its independent coordinates (xi, eta,
// zeta), filling the dependent coordinate.
void local_point(Domain d, const double* indep, double* c);

// The one-dimensional quadratics with nodes at -1, 0, +1 at s, and their
// derivatives: the factors of the nine- and 27-node tensor-product shapes.
inline void quad1d(double s, double* L, double* dL) {
  L[0] = s * (s - 1) / 2;
  L[1] = 1 - s * s;
  L[2] = s * (s + 1) / 2;
  dL[0] = s - 0.5;
  dL[1] = -2 * s;
  dL[2] = s + 0.5;
}

// ---- one-dimensional ----
void shape_l2(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_l3(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_l4(const double* c, double* N, double* d1, double* d2, double* d3);

// ---- two-dimensional (triangles at c = (L1, L2, L3), quadrilaterals at (xi, eta)) ----
void shape_t3(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_t6(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_t7(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_t10(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_q4(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_q5(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_q8(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_q9(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_q12(const double* c, double* N, double* d1, double* d2, double* d3);

// ---- three-dimensional ----
void shape_tet4(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_tet10(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_pyr5(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_pyr13(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_prism6(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_prism15(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_prism18(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_hex8(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_hex20(const double* c, double* N, double* d1, double* d2, double* d3);
void shape_hex27(const double* c, double* N, double* d1, double* d2, double* d3);

void pressure_tet10(const double* c, double* P);
void pressure_pyr13(const double* c, double* P);
void pressure_prism15(const double* c, double* P);
void pressure_prism18(const double* c, double* P);
void pressure_hex20(const double* c, double* P);
void pressure_hex27(const double* c, double* P);

// ---- the two-node side of the boundary integrators (their faces take the
// quadrilaterals' shapes) ----
void shape_side2(const double* c, double* N, double* d1, double* d2,
                 double* d3);  // nodes at +1, -1

}  // namespace tharsil
