// The common frame of the three-dimensional element routines: points of the
// current rule, the isoparametric evaluation at a point, the main pass, the
// reduced pass and the second (incompressible) pass of the quadratic kinds.
// Each point is evaluated once and every (i, j) entry sums its point
// contributions in the rule's point order.
#pragma once
#include <cstdint>
#include <string>

#include "solver/element/element_use.hpp"
#include "solver/element/shape_functions.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil::frame {

// One integration point: the local point as the kind's shape function takes
// it, and the product of the rule weights (without |det J|).
struct QuadPoint {
  double c[4];
  double w;
};

struct PointSet {
  int n = 0;
  QuadPoint p[343];  // up to 7 points per direction
};

// Points of the current tables (GAUSS_LEG / TRI_RULE / TET_RULE already run).
void cube_points(PointSet& ps);   // NGU^3, xi outermost, zeta innermost
void tet_points(PointSet& ps);    // NTU, RULE_P(1..4, k)
void prism_points(PointSet& ps);  // Gauss point in zeta outer, triangle point inner

// A point evaluated on the element in hand.
struct PointEval {
  double N[MAXNPE], dxi[MAXNPE], deta[MAXNPE], dzeta[MAXNPE];
  double Nx[MAXNPE], Ny[MAXNPE], Nz[MAXNPE];
  double jac[9];  // a b c / d e f / g h k
  double det;
  bool ok;  // det usable for the element's size (jacobian_ok)
};

// Shape functions, Jacobian from nodes 1..npe, signed determinant and global
// derivatives at local point c.
void eval_point(ShapeFn shape, int npe, const double* c, const NodeVec& X, const NodeVec& Y,
                const NodeVec& Z, PointEval& e);

// Writes the dump of a point whose determinant failed the kind's check.
using DumpFn = void (*)(double det, const QuadPoint& q, const NodeVec& X, const NodeVec& Y,
                        const NodeVec& Z);

struct MainPassOptions {
  DumpFn dump = nullptr;     // kind's determinant dump, or none
  double dump_below = 0;     // dump when |det| < dump_below
  bool dump_always = false;  // dump every point (the NEMOPT element of Tri4d)
  bool write_shpfn = true;   // the 8-node hexahedron keeps its shape functions
};

// Main pass: A1J..D1J, VOLUME, slots 3..11 and 18 for i, j = 1..npe.
// Returns true when a point had a zero or non-finite determinant.
bool main_pass(ShapeFn shape, int npe, const PointSet& ps, const NodeVec& X, const NodeVec& Y,
               const NodeVec& Z, const MainPassOptions& opt);

// Reduced pass: slots 12..17 = the derivative products over the points of ps.
// Returns true when a point had a zero or non-finite determinant.
bool reduced_pass(ShapeFn shape, int npe, const PointSet& ps, const NodeVec& X, const NodeVec& Y,
                  const NodeVec& Z, bool write_shpfn = true);

// Second pass of the quadratic kinds (the penalty terms over ps, the mixed
// terms, or the consistent penalty with its products; slots 12 to 17 zero
// without a pass).  pmm/ldp: the pressure mass matrix the kind uses.
bool second_pass(ShapeFn shape, PressureFn pressure, int npe, const PointSet& ps, const NodeVec& X,
                 const NodeVec& Y, const NodeVec& Z, PressurePass pass, double* pmm, int ldp);

// A dump record in free format: the label, then the first npe coordinates.
std::string coords_line(const char* label, const NodeVec& X, int npe);

}  // namespace tharsil::frame
