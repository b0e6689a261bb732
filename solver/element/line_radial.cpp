// Two-node line element of one-dimensional problems with the volume element
// of cylindrical or spherical symmetry, F r^k dr, in compressible runs.
#include <cmath>

#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/rules.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

void LINE2_RAD(const NodeVec& XX, const ElementUse& use) {
  EW.NPE = 2;
  EW.NGU = 2;
  GAUSS_LEG();
  const double F = C.ITYPGE == 1 ? sp(6.28318f) : C.ITYPGE == 2 ? sp(12.56636f) : 1.0;
  const double k = static_cast<double>(C.ITYPGE);

  for (int j = 1; j <= 2; ++j) EW.A1J(j) = EW.B1J(j) = EW.C1J(j) = EW.D1J(j) = 0.0;
  EW.VOLUME = 0.0;
  for (int s : {3, 9, 18})
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 2; ++i) EW.SHPMAT[s](i, j) = 0.0;

  const double x1 = XX(1), x2 = XX(2);
  const double J = 0.5 * (x2 - x1);  // signed
  const double dNxi[2] = {-0.5, 0.5};
  const double* dN[1] = {dNxi};
  const NodeVec* X[1] = {&XX};
  const bool ok = jacobian_ok(1, 2, dN, X, J);
  if (ok) {
    const double dN[2] = {-0.5 / J, 0.5 / J};  // N,x
    for (int g = 1; g <= 2; ++g) {
      const double xi = EW.GLEG_X(g);
      const double N[2] = {0.5 * (1.0 - xi), 0.5 * (1.0 + xi)};
      const double r = N[0] * x1 + N[1] * x2;
      double w = std::fabs(J) * EW.GLEG_W(g);
      if (C.IAXIAL == 1) w *= !use.conserved ? r : F * std::pow(r, k);
      EW.VOLUME += w;
      for (int j = 0; j < 2; ++j) {
        EW.A1J.v[j] += w * N[j];
        EW.B1J.v[j] += w * dN[j];
        EW.D1J.v[j] += w * N[j] / r;
        for (int i = 0; i < 2; ++i) {
          EW.SHPMAT[18](i + 1, j + 1) += w * N[i] * N[j];
          EW.SHPMAT[3](i + 1, j + 1) += w * dN[i] * dN[j];
          EW.SHPMAT[9](i + 1, j + 1) += w * N[i] * dN[j];
        }
      }
    }
  }
  judge_element("LINE2_RAD", !ok);
}

}  // namespace tharsil
