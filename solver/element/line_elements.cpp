// One-dimensional line elements of two, three and four nodes.  x is the only
// coordinate; in axisymmetric runs it is the radius.
#include <cmath>

#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/rules.hpp"
#include "solver/element/shape_functions.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

namespace {
// The inner nodes of the cubic line: 1/3 at single precision.
const double kThird = sp(1.0f / 3.0f);  // 0.3333333432674408
}  // namespace

void shape_l2(const double* c, double* N, double* d1, double*, double*) {
  const double x = c[0];
  N[0] = (1 - x) / 2;
  N[1] = (1 + x) / 2;
  d1[0] = -0.5;
  d1[1] = 0.5;
}

void shape_l3(const double* c, double* N, double* d1, double*, double*) {
  const double x = c[0];
  N[0] = -x * (1 - x) / 2;
  N[1] = (1 + x) * (1 - x);
  N[2] = x * (1 + x) / 2;
  d1[0] = x - 0.5;
  d1[1] = -2 * x;
  d1[2] = x + 0.5;
}

void shape_l4(const double* cc, double* N, double* d1, double*, double*) {
  const double x = cc[0], c = kThird;
  const double a = 9.0 / 16.0, b = 27.0 / 16.0;
  N[0] = -a * (x - 1) * (x - c) * (x + c);
  N[1] = b * (x * x - 1) * (x - c);
  N[2] = -b * (x * x - 1) * (x + c);
  N[3] = a * (x + 1) * (x - c) * (x + c);
  // d/dx of (x - p)(x - q)(x - r) = (x-q)(x-r) + (x-p)(x-r) + (x-p)(x-q)
  d1[0] = -a * ((x - c) * (x + c) + (x - 1) * (x + c) + (x - 1) * (x - c));
  d1[1] = b * (2 * x * (x - c) + (x * x - 1));
  d1[2] = -b * (2 * x * (x + c) + (x * x - 1));
  d1[3] = a * ((x - c) * (x + c) + (x + 1) * (x + c) + (x + 1) * (x - c));
}

namespace {

void line_element(const char* name, int npe, int ngu, ShapeFn shape, const NodeVec& XX,
                  const ElementUse& use) {
  EW.NPE = npe;
  EW.NGU = ngu;
  GAUSS_LEG();
  auto& S = EW.SHPMAT;
  for (int j = 1; j <= npe; ++j) {
    EW.A1J(j) = EW.B1J(j) = EW.C1J(j) = EW.D1J(j) = 0.0;
    for (int i = 1; i <= npe; ++i) S[18](i, j) = S[3](i, j) = S[9](i, j) = 0.0;
  }
  EW.VOLUME = 0.0;
  const bool rweight = C.IAXIAL == 1 && !use.conserved;
  bool bad = false;
  double N[4], d[4], Nx[4], unused[4];
  for (int k = 1; k <= ngu; ++k) {
    const double xi = EW.GLEG_X(k);
    shape(&xi, N, d, unused, unused);
    double J = 0, x = 0;
    for (int m = 0; m < npe; ++m) {
      J += d[m] * XX.v[m];
      x += N[m] * XX.v[m];
    }
    {
      const double* dN[1] = {d};
      const NodeVec* X[1] = {&XX};
      if (!jacobian_ok(1, npe, dN, X, J)) bad = true;
    }
    double w = std::fabs(J) * EW.GLEG_W(k);
    if (rweight) w *= x;
    for (int m = 0; m < npe; ++m) Nx[m] = d[m] / J;
    EW.VOLUME += w;
    for (int j = 1; j <= npe; ++j) {
      EW.A1J(j) += N[j - 1] * w;
      EW.B1J(j) += Nx[j - 1] * w;
      for (int i = 1; i <= npe; ++i) {
        S[18](i, j) += N[i - 1] * N[j - 1] * w;
        S[3](i, j) += Nx[i - 1] * Nx[j - 1] * w;
        S[9](i, j) += N[i - 1] * Nx[j - 1] * w;
      }
    }
    for (int m = 0; m < npe; ++m) {
      EW.SHPFN[0].v[m] = N[m];
      EW.SHPFN[1].v[m] = d[m];
    }
  }
  if (use.conserved && C.IAXIAL == 1) {
    double rsum = 0;
    for (int m = 1; m <= npe; ++m) rsum += XX(m);
    for (int j = 1; j <= npe; ++j) EW.D1J(j) = EW.A1J(j) * npe / rsum;
  }
  judge_element(name, bad);
}

}  // namespace

void ELEM_L2(const NodeVec& XX, const ElementUse& use) {
  line_element("ELEM_L2", 2, 2, shape_l2, XX, use);
}
void ELEM_L3(const NodeVec& XX, const ElementUse& use) {
  line_element("ELEM_L3", 3, 2, shape_l3, XX, use);
}
void ELEM_L4(const NodeVec& XX, const ElementUse& use) {
  line_element("ELEM_L4", 4, 3, shape_l4, XX, use);
}

}  // namespace tharsil
