// Integration passes shared by the two-dimensional element routines: the full
// pass over the kind's rule, the second passes of the incompressible methods
// (reduced-rule penalty, mixed and consistent penalty, the linear kinds'
// one-point and product forms) and the closing D1J of compressible runs.
// Everything is written into the element workspace EW for nodes 1..npe.
#pragma once
#include <cstdint>

#include "solver/element/element_use.hpp"
#include "solver/element/shape_functions.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil::plane {

// The local points and absolute weights of one pass: c = (L1, L2, L3) on
// triangles, (xi, eta) on the square.
struct Rule {
  int n = 0;
  double c[16][3];
  double w[16];
};

// Sets NTU, calls TRI_RULE and returns its points.
Rule triangle_rule(int32_t ntu);
// Sets NGU, calls GAUSS_LEG and returns the tensor-product rule on the square.
Rule square_rule(int32_t ngu);

// The geometry of the element at one point.  N, Nxi, Neta point into EW.SHPFN.
struct Point {
  const double* N;
  const double* Nxi;
  const double* Neta;
  double Nx[MAXNPE], Ny[MAXNPE];  // global derivatives
  double det;                     // signed Jacobian determinant (also EW.DJCOB)
  double dOmega;                  // |det| * W
  double r;                       // sum N_n y_n
  bool ok;                        // sound Jacobian (jacobian_ok); else no derivatives, dOmega = 0
};

void eval_point(ShapeFn f, int npe, const NodeVec& x, const NodeVec& y, const double* c, double W,
                Point& p);

// Options of the full pass.
struct FullPass {
  bool radial = false;         // w = dOmega * r for VOLUME, the vectors and the slots
  bool radial_578 = false;     // slots 5, 7, 8 take dOmega * r even when `radial` is off
  bool d1j = false;            // accumulate D1J like C1J
  bool yavg_radius = false;    // r = YAVG instead of the radius at the point
  int penalty = 0;             // add slots 12, 13, 15 in this pass: 1 plain weight, 2 dOmega * r
  bool clear_penalty = false;  // clear slots 12, 13, 15 first
  // Called at each point with the determinant (the 3-node triangle's dump).
  void (*check)(double det, const NodeVec& x, const NodeVec& y) = nullptr;
};

// Clears and accumulates the full pass; returns true when a point had a bad
// determinant.  With IAXIAL = 1 the axisymmetric slots are filled too.
bool full_pass(ShapeFn f, int npe, const Rule& rule, const NodeVec& x, const NodeVec& y,
               const FullPass& opt);

// Pressure functions of the mixed methods: the corner functions placed on the
// corner nodes (triangles: L1, L2, L3; quadrilaterals: the bilinear L1..L4).
struct Pressure {
  bool triangle;
  int ncorner;
  int node[4];  // local node numbers (1-based) of the corners
};

// Second pass of the quadratic and higher kinds of a non-conserved record.
// reduced: the rule routine of the penalty pass; reduced_radial: whether that
// pass weights by the radius in axisymmetric runs; psi_radius: the mixed
// passes take the radius from the pressure functions.  Returns det_bad.
bool higher_second_pass(ShapeFn f, int npe, const NodeVec& x, const NodeVec& y, const Rule& full,
                        Rule (*reduced)(), bool reduced_radial, const Pressure& psi,
                        bool psi_radius, PressurePass pass);

// Linear kinds, planar: slots 12, 13, 15 at the points of a one-point rule.
bool one_point_penalty(ShapeFn f, int npe, const Rule& rule, const NodeVec& x, const NodeVec& y);
// Linear kinds, axisymmetric: slots 12, 13, 15, 16, 17 from the integral vectors.
void product_penalty(int npe);
// Compressible axisymmetric runs: D1J(j) = A1J(j) * npe / sum of the node radii.
void d1j_mean_radius(int npe, const NodeVec& y);

// The block (1..npe, 1..npe) of slot s set to zero.
void clear_slot(int s, int npe);

}  // namespace tharsil::plane
