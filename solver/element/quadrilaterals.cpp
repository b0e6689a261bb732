// Quadrilateral elements on the square [-1, 1]^2: the bilinear 4-node and the
// 5-node bubble quadrilaterals, the 8-node serendipity, the 9-node Lagrange and
// the 12-node cubic serendipity quadrilaterals.
#include <cmath>

#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/passes_2d.hpp"

namespace tharsil {

namespace {

// Corner (xi, eta) of the square, nodes 1..4 anticlockwise from (-1, -1).
constexpr double QXI[4] = {-1.0, 1.0, 1.0, -1.0};
constexpr double QETA[4] = {-1.0, -1.0, 1.0, 1.0};

// One-dimensional quadratic Lagrange functions at -1, 0, +1 and derivatives.
inline double lag(int a, double s) {
  return a < 0 ? 0.5 * s * (s - 1.0) : a > 0 ? 0.5 * s * (s + 1.0) : 1.0 - s * s;
}
inline double dlag(int a, double s) { return a < 0 ? s - 0.5 : a > 0 ? s + 0.5 : -2.0 * s; }

// Side and corner positions of the 8- and 9-node quadrilaterals.
constexpr double Q9_XI[] = {-1, 0, 1, 1, 1, 0, -1, -1, 0};
constexpr double Q9_ETA[] = {-1, -1, -1, 0, 1, 1, 1, 0, 0};
// 12-node node positions as multiples of 1/3, so 9 * xi_n is exact.
constexpr int Q12_XI3[] = {-3, -1, 1, 3, 3, 3, 3, 1, -1, -3, -3, -3};
constexpr int Q12_ETA3[] = {-3, -3, -3, -3, -1, 1, 3, 3, 3, 3, 1, -1};

using plane::FullPass;
using plane::Pressure;
using plane::Rule;

Rule one_point_square() { return plane::square_rule(1); }
Rule two_point_square() { return plane::square_rule(2); }

// Per-node length scales of the gas dissipation and the nodal derivative
// slots 0 and 1, from the Jacobian at each corner.  Returns true when a
// corner has a bad determinant (its rows are left zero).
bool q4_nodal_scales(const NodeVec& x, const NodeVec& y) {
  constexpr double cxi[4] = {-1.0, 1.0, 1.0, -1.0};  // node table, rewritten per call
  constexpr double ceta[4] = {-1.0, -1.0, 1.0, 1.0};
  bool bad = false;
  double N[4], Nxi[4], Neta[4];
  for (int m = 1; m <= 4; ++m) {
    const double c[2] = {cxi[m - 1], ceta[m - 1]};
    shape_q4(c, N, Nxi, Neta, nullptr);
    double xx = 0, xe = 0, yx = 0, ye = 0;
    for (int n = 0; n < 4; ++n) {
      xx += x.v[n] * Nxi[n];
      xe += x.v[n] * Neta[n];
      yx += y.v[n] * Nxi[n];
      ye += y.v[n] * Neta[n];
    }
    const double det = xx * ye - yx * xe;
    EW.DJCOB = det;
    EW.DX(m) = 2.0 * (std::fabs(xx) + std::fabs(xe));
    EW.DY(m) = 2.0 * (std::fabs(yx) + std::fabs(ye));
    const double* dN[2] = {Nxi, Neta};
    const NodeVec* X[2] = {&x, &y};
    const bool ok = jacobian_ok(2, 4, dN, X, det);
    bad |= !ok;
    for (int j = 1; j <= 4; ++j) {
      const double nx = ok ? (ye * Nxi[j - 1] - yx * Neta[j - 1]) / det : 0.0;
      const double ny = ok ? (xx * Neta[j - 1] - xe * Nxi[j - 1]) / det : 0.0;
      EW.SHPMAT[0](m, j) = EW.DX(m) * nx;
      EW.SHPMAT[1](m, j) = EW.DY(m) * ny;
    }
  }
  return bad;
}

// The higher quadrilaterals: full pass with the radius at the point (off in
// compressible runs), then the second pass of the incompressible methods.
void higher_quad(const char* name, ShapeFn f, int npe, int ngu, Rule (*reduced)(),
                 bool reduced_radial, const Pressure& psi, const NodeVec& x, const NodeVec& y,
                 const ElementUse& use) {
  EW.NPE = npe;
  const Rule rule = plane::square_rule(ngu);
  FullPass opt;
  opt.radial = C.IAXIAL == 1 && !use.conserved;
  bool bad = plane::full_pass(f, npe, rule, x, y, opt);
  if (!use.conserved)
    bad |= plane::higher_second_pass(f, npe, x, y, rule, reduced, reduced_radial, psi, true,
                                     use.pressure);
  judge_element(name, bad);
}

constexpr Pressure Q5_PRESSURE{false, 4, {1, 2, 3, 4}};
constexpr Pressure Q9_PRESSURE{false, 4, {1, 3, 5, 7}};
constexpr Pressure Q12_PRESSURE{false, 4, {1, 4, 7, 10}};

}  // namespace

// Shape functions at c = (xi, eta).
void shape_q4(const double* c, double* N, double* Nxi, double* Neta, double*) {
  const double xi = c[0], eta = c[1];
  for (int n = 0; n < 4; ++n) {
    const double a = 1.0 + QXI[n] * xi, b = 1.0 + QETA[n] * eta;
    N[n] = 0.25 * a * b;
    Nxi[n] = 0.25 * QXI[n] * b;
    Neta[n] = 0.25 * a * QETA[n];
  }
}

void shape_q5(const double* c, double* N, double* Nxi, double* Neta, double*) {
  const double xi = c[0], eta = c[1];
  shape_q4(c, N, Nxi, Neta, nullptr);
  const double B = (1.0 - xi * xi) * (1.0 - eta * eta);
  const double Bxi = -2.0 * xi * (1.0 - eta * eta);
  const double Beta = -2.0 * eta * (1.0 - xi * xi);
  for (int n = 0; n < 4; ++n) {
    N[n] -= 0.25 * B;
    Nxi[n] -= 0.25 * Bxi;
    Neta[n] -= 0.25 * Beta;
  }
  N[4] = B;
  Nxi[4] = Bxi;
  Neta[4] = Beta;
}

void shape_q8(const double* c, double* N, double* Nxi, double* Neta, double*) {
  const double xi = c[0], eta = c[1];
  for (int n = 0; n < 8; ++n) {
    const double xn = Q9_XI[n], en = Q9_ETA[n];
    if (n % 2 == 0) {  // corner
      const double a = 1.0 + xn * xi, b = 1.0 + en * eta, c = xn * xi + en * eta - 1.0;
      N[n] = 0.25 * a * b * c;
      Nxi[n] = 0.25 * xn * b * (c + a);
      Neta[n] = 0.25 * en * a * (c + b);
    } else if (xn == 0.0) {  // side node on eta = +-1
      N[n] = 0.5 * (1.0 - xi * xi) * (1.0 + en * eta);
      Nxi[n] = -xi * (1.0 + en * eta);
      Neta[n] = 0.5 * (1.0 - xi * xi) * en;
    } else {  // side node on xi = +-1
      N[n] = 0.5 * (1.0 + xn * xi) * (1.0 - eta * eta);
      Nxi[n] = 0.5 * xn * (1.0 - eta * eta);
      Neta[n] = -eta * (1.0 + xn * xi);
    }
  }
}

void shape_q9(const double* c, double* N, double* Nxi, double* Neta, double*) {
  const double xi = c[0], eta = c[1];
  for (int n = 0; n < 9; ++n) {
    const int a = static_cast<int>(Q9_XI[n]), b = static_cast<int>(Q9_ETA[n]);
    const double la = lag(a, xi), lb = lag(b, eta);
    N[n] = la * lb;
    Nxi[n] = dlag(a, xi) * lb;
    Neta[n] = la * dlag(b, eta);
  }
}

void shape_q12(const double* c, double* N, double* Nxi, double* Neta, double*) {
  const double xi = c[0], eta = c[1];
  constexpr double C1 = 0.03125, C9 = 0.28125;  // 1/32 and 9/32
  for (int n = 0; n < 12; ++n) {
    const int x3 = Q12_XI3[n], e3 = Q12_ETA3[n];
    if (x3 * x3 == 9 && e3 * e3 == 9) {  // corner
      const double xn = x3 / 3, en = e3 / 3;
      const double a = 1.0 + xn * xi, b = 1.0 + en * eta;
      const double c = 9.0 * (xi * xi + eta * eta) - 10.0;
      N[n] = C1 * a * b * c;
      Nxi[n] = C1 * b * (xn * c + 18.0 * xi * a);
      Neta[n] = C1 * a * (en * c + 18.0 * eta * b);
    } else if (e3 * e3 == 9) {                 // side node on eta = +-1, xi_n = +-1/3
      const double en = e3 / 3, k = 3.0 * x3;  // k = 9 xi_n
      const double p = 1.0 - xi * xi, q = 1.0 + k * xi, b = 1.0 + en * eta;
      N[n] = C9 * p * q * b;
      Nxi[n] = C9 * b * (-2.0 * xi * q + k * p);
      Neta[n] = C9 * p * q * en;
    } else {                                   // side node on xi = +-1, eta_n = +-1/3
      const double xn = x3 / 3, k = 3.0 * e3;  // k = 9 eta_n
      const double p = 1.0 - eta * eta, q = 1.0 + k * eta, a = 1.0 + xn * xi;
      N[n] = C9 * a * p * q;
      Nxi[n] = C9 * xn * p * q;
      Neta[n] = C9 * a * (-2.0 * eta * q + k * p);
    }
  }
}

void ELEM_Q4(const NodeVec& XX, const NodeVec& YY, const ElementUse& use) {
  constexpr int npe = 4;
  EW.NPE = npe;
  const Rule rule = plane::square_rule(2);
  // Explicit incompressible methods in axisymmetric runs: plain measure for
  // the volume and vectors, radius-weighted slots 5, 7, 8 and penalty terms.
  const bool expl = use.explicit_flow && C.IAXIAL == 1;
  FullPass opt;
  opt.d1j = true;
  opt.clear_penalty = true;
  if (expl) {
    opt.radial_578 = true;
    opt.penalty = 2;
  } else {
    opt.radial = C.IAXIAL == 1 && !use.conserved;
  }
  bool bad = plane::full_pass(shape_q4, npe, rule, XX, YY, opt);

  if (use.conserved) {
    if (C.IAXIAL == 1) plane::d1j_mean_radius(npe, YY);
    if (use.nodal_scales) bad |= q4_nodal_scales(XX, YY);
  } else if (!expl) {
    if (C.IAXIAL == 0)
      bad |= plane::one_point_penalty(shape_q4, npe, plane::square_rule(1), XX, YY);
    else if (C.IAXIAL == 1)
      plane::product_penalty(npe);
  }
  judge_element("ELEM_Q4", bad);
}

void ELEM_Q5(const NodeVec& XX, const NodeVec& YY, const ElementUse& use) {
  // The one-point penalty pass weighs by the plain measure also when axisymmetric.
  higher_quad("ELEM_Q5", shape_q5, 5, 2, one_point_square, false, Q5_PRESSURE, XX, YY, use);
}

void ELEM_Q8(const NodeVec& XX, const NodeVec& YY, const ElementUse& use) {
  higher_quad("ELEM_Q8", shape_q8, 8, 3, two_point_square, true, Q9_PRESSURE, XX, YY, use);
}

void ELEM_Q9(const NodeVec& XX, const NodeVec& YY, const ElementUse& use) {
  higher_quad("ELEM_Q9", shape_q9, 9, 3, two_point_square, true, Q9_PRESSURE, XX, YY, use);
}

void ELEM_Q12(const NodeVec& XX, const NodeVec& YY, const ElementUse& use) {
  higher_quad("ELEM_Q12", shape_q12, 12, 3, two_point_square, true, Q12_PRESSURE, XX, YY, use);
}

}  // namespace tharsil
