// Triangle elements: the linear 3-node triangle, the quadratic 6- and 7-node
// triangles and the cubic 10-node triangle of the boundary stress routine.
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/passes_2d.hpp"

namespace tharsil {

namespace {

// Triangles: a function f(L1, L2, L3) with L3 = 1 - xi - eta has
// df/dxi = f,1 - f,3 and df/deta = f,2 - f,3.
inline void tri_derivs(double f1, double f2, double f3, double& dxi, double& deta) {
  dxi = f1 - f3;
  deta = f2 - f3;
}

// The quadratic triangle's functions in area coordinates, with partials.
void t6_area(double L1, double L2, double L3, double* N, double (*P)[3]) {
  const double L[3] = {L1, L2, L3};
  for (int c = 0; c < 3; ++c) {  // corners 1, 3, 5
    const int n = 2 * c;
    N[n] = L[c] * (2.0 * L[c] - 1.0);
    P[n][0] = P[n][1] = P[n][2] = 0.0;
    P[n][c] = 4.0 * L[c] - 1.0;
  }
  for (int s = 0; s < 3; ++s) {  // mid-sides 2 (L1 L2), 4 (L2 L3), 6 (L3 L1)
    const int n = 2 * s + 1, a = s, b = (s + 1) % 3;
    N[n] = 4.0 * L[a] * L[b];
    P[n][0] = P[n][1] = P[n][2] = 0.0;
    P[n][a] = 4.0 * L[b];
    P[n][b] = 4.0 * L[a];
  }
}

using plane::FullPass;
using plane::Pressure;
using plane::Rule;

// The 3-node triangle's dump of a small Jacobian determinant; the run goes on.
void t3_jacobian_check(double det, const NodeVec& x, const NodeVec& y) {
  if (!(std::fabs(det) < sp(1.0e-9f))) return;
  static const rt::Format xs("('XX=',3(E12.6,1X))");
  static const rt::Format ys("('YY=',3(E12.6,1X))");
  rt::say(rt::list_text({"DJCOB=", det, " YAVG=", EW.YAVG}));
  rt::say(xs, {x(1), x(2), x(3)});
  rt::say(ys, {y(1), y(2), y(3)});
}

Rule one_point_triangle() { return plane::triangle_rule(1); }

constexpr Pressure TRI_PRESSURE{true, 3, {1, 3, 5, 0}};

// The quadratic triangles: full pass, then the closing D1J of compressible
// axisymmetric runs or the second pass of the incompressible methods.
void quadratic_triangle(const char* name, ShapeFn f, int npe, bool radial_in_gas, const NodeVec& x,
                        const NodeVec& y, const ElementUse& use) {
  EW.NPE = npe;
  const Rule rule = plane::triangle_rule(3);
  FullPass opt;
  opt.radial = C.IAXIAL == 1 && (radial_in_gas || !use.conserved);
  opt.d1j = true;
  bool bad = plane::full_pass(f, npe, rule, x, y, opt);
  if (use.conserved) {
    if (C.IAXIAL == 1) plane::d1j_mean_radius(npe, y);
  } else {
    bad |= plane::higher_second_pass(f, npe, x, y, rule, one_point_triangle, true, TRI_PRESSURE,
                                     false, use.pressure);
  }
  judge_element(name, bad);
}

}  // namespace

// Shape functions at c = (L1, L2, L3); derivatives by xi = L1 and eta = L2.
void shape_t3(const double* c, double* N, double* Nxi, double* Neta, double*) {
  N[0] = c[0];
  N[1] = c[1];
  N[2] = c[2];
  Nxi[0] = 1.0;
  Nxi[1] = 0.0;
  Nxi[2] = -1.0;
  Neta[0] = 0.0;
  Neta[1] = 1.0;
  Neta[2] = -1.0;
}

void shape_t6(const double* c, double* N, double* Nxi, double* Neta, double*) {
  double P[6][3];
  t6_area(c[0], c[1], c[2], N, P);
  for (int n = 0; n < 6; ++n) tri_derivs(P[n][0], P[n][1], P[n][2], Nxi[n], Neta[n]);
}

void shape_t7(const double* c, double* N, double* Nxi, double* Neta, double*) {
  const double L1 = c[0], L2 = c[1], L3 = c[2];
  double P[7][3];
  t6_area(L1, L2, L3, N, P);
  const double B = L1 * L2 * L3;
  const double PB[3] = {L2 * L3, L1 * L3, L1 * L2};
  for (int n = 0; n < 6; ++n) {
    const double c = (n % 2 == 0) ? 3.0 : -12.0;  // corners + 3B, mid-sides - 12B
    N[n] += c * B;
    for (int k = 0; k < 3; ++k) P[n][k] += c * PB[k];
  }
  N[6] = 27.0 * B;
  for (int k = 0; k < 3; ++k) P[6][k] = 27.0 * PB[k];
  for (int n = 0; n < 7; ++n) tri_derivs(P[n][0], P[n][1], P[n][2], Nxi[n], Neta[n]);
}

void shape_t10(const double* c, double* N, double* Nxi, double* Neta, double*) {
  const double L[3] = {c[0], c[1], c[2]};
  double P[10][3] = {};
  // corners 1, 4, 7: L (3L - 1)(3L - 2) / 2
  for (int c = 0; c < 3; ++c) {
    const double l = L[c];
    N[3 * c] = 0.5 * l * (3.0 * l - 1.0) * (3.0 * l - 2.0);
    P[3 * c][c] = 0.5 * (27.0 * l * l - 18.0 * l + 2.0);
  }
  // side nodes: 9/2 a b (3a - 1), a the coordinate of the nearer corner
  struct Side {
    int node, a, b;
  };
  constexpr Side sides[6] = {{1, 0, 1}, {2, 1, 0}, {4, 1, 2}, {5, 2, 1}, {7, 2, 0}, {8, 0, 2}};
  for (const Side& s : sides) {
    const double a = L[s.a], b = L[s.b];
    N[s.node] = 4.5 * a * b * (3.0 * a - 1.0);
    P[s.node][s.a] = 4.5 * b * (6.0 * a - 1.0);
    P[s.node][s.b] = 4.5 * a * (3.0 * a - 1.0);
  }
  N[9] = 27.0 * L[0] * L[1] * L[2];
  P[9][0] = 27.0 * L[1] * L[2];
  P[9][1] = 27.0 * L[0] * L[2];
  P[9][2] = 27.0 * L[0] * L[1];
  for (int n = 0; n < 10; ++n) tri_derivs(P[n][0], P[n][1], P[n][2], Nxi[n], Neta[n]);
}

void ELEM_T3(const NodeVec& XX, const NodeVec& YY, const ElementUse& use) {
  constexpr int npe = 3;
  EW.NPE = npe;
  const Rule rule = plane::triangle_rule(3);
  const bool expl = use.explicit_flow;
  FullPass opt;
  opt.radial = C.IAXIAL == 1 && !use.conserved && !expl;
  opt.d1j = true;
  opt.yavg_radius = true;
  opt.penalty = expl ? 1 : 0;
  opt.clear_penalty = true;
  opt.check = t3_jacobian_check;
  bool bad = plane::full_pass(shape_t3, npe, rule, XX, YY, opt);

  if (use.conserved) {
    if (C.IAXIAL == 1) plane::d1j_mean_radius(npe, YY);
    if (use.nodal_scales) {
      // Heights of the nodes above their opposite sides; constant derivatives.
      const double V = EW.VOLUME;
      const bool sound = std::isfinite(V) && V > 0.0;
      constexpr int side[3][2] = {{2, 3}, {1, 3}, {1, 2}};
      for (int m = 1; m <= npe; ++m) {
        const int a = side[m - 1][0], b = side[m - 1][1];
        const double dx = XX(a) - XX(b), dy = YY(a) - YY(b);
        const double len = std::sqrt(dx * dx + dy * dy);
        EW.DX(m) = len > 0.0 ? 2.0 * V / len : 0.0;
        EW.DY(m) = EW.DX(m);
      }
      for (int j = 1; j <= npe; ++j) {
        for (int m = 1; m <= npe; ++m) {
          EW.SHPMAT[0](m, j) = sound ? EW.DX(m) * EW.B1J(j) / V : 0.0;
          EW.SHPMAT[1](m, j) = sound ? EW.DY(m) * EW.C1J(j) / V : 0.0;
        }
      }
    }
  } else if (!expl) {
    if (C.IAXIAL == 0)
      bad |= plane::one_point_penalty(shape_t3, npe, plane::triangle_rule(1), XX, YY);
    else if (C.IAXIAL == 1)
      plane::product_penalty(npe);
  }
  judge_element("ELEM_T3", bad);
}

void ELEM_T6(const NodeVec& XX, const NodeVec& YY, const ElementUse& use) {
  quadratic_triangle("ELEM_T6", shape_t6, 6, false, XX, YY, use);
}

void ELEM_T7(const NodeVec& XX, const NodeVec& YY, const ElementUse& use) {
  quadratic_triangle("ELEM_T7", shape_t7, 7, true, XX, YY, use);
}

// The cubic triangle: the full pass only (its one caller reads nothing else).
void ELEM_T10(const NodeVec& XX, const NodeVec& YY, const ElementUse& use) {
  constexpr int npe = 10;
  EW.NPE = npe;
  const Rule rule = plane::triangle_rule(3);
  FullPass opt;
  opt.radial = C.IAXIAL == 1;
  opt.d1j = true;
  const bool bad = plane::full_pass(shape_t10, npe, rule, XX, YY, opt);
  if (use.conserved && C.IAXIAL == 1) plane::d1j_mean_radius(npe, YY);
  judge_element("ELEM_T10", bad);
}

}  // namespace tharsil
