// Weighted least-squares polynomial fit by polynomials orthogonal over the
// points (three-term recurrence), their evaluation with derivatives, and the
// conversion to Taylor coefficients.
//
// Work array: [0] maximum degree m, then b[0..m], c[0..m] (c[0], never
// used by the recurrence, holds the degree fitted), the expansion
// coefficients a[0..m], and two vectors of the point count (the last two
// orthogonal polynomials at the points): 3m + 4 + 2n doubles.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "solver/chemistry/error_handler.hpp"
#include "solver/chemistry/transport_fit.hpp"

namespace chem {
namespace {

struct Layout {
  int m;
  std::size_t b, c, a, p0, p1;
  explicit Layout(int maxdeg, int n = 0)
      : m(maxdeg),
        b(1),
        c(b + static_cast<std::size_t>(maxdeg) + 1),
        a(c + static_cast<std::size_t>(maxdeg) + 1),
        p0(a + static_cast<std::size_t>(maxdeg) + 1),
        p1(p0 + static_cast<std::size_t>(n)) {}
};

}  // namespace

void DPOLFT(int n, const double* x, const double* y, double* w, int maxdeg, int& ndeg, double& eps,
            double* r, int& ierr, double* work) {
  bool valid = n > 0 && maxdeg >= 0 && maxdeg < n && !(eps < 0.0 && n == maxdeg + 1);
  work[0] = maxdeg;
  if (valid) {
    if (w[0] < 0.0) {
      for (int i = 0; i < n; ++i) w[i] = 1.0;
    } else {
      for (int i = 0; i < n && valid; ++i) valid = w[i] > 0.0;
    }
  }
  if (!valid || eps < 0.0) {
    // The statistical degree choice is not provided: no caller asks for it.
    ierr = 2;
    XERROR("DPOLFT-INVALID INPUT PARAMETER.", 31, 2, XERR_RECOVERABLE);
    return;
  }
  const Layout at(maxdeg, n);
  double* b = work + at.b;
  double* c = work + at.c;
  double* a = work + at.a;
  double* pold = work + at.p0;
  double* pcur = work + at.p1;
  double wsum = 0.0;
  for (int i = 0; i < n; ++i) {
    wsum += w[i];
    pold[i] = 0.0;
    pcur[i] = 1.0;
    r[i] = 0.0;
  }
  double normprev = 1.0, sse = 0.0;
  ierr = 3;
  ndeg = maxdeg;
  for (int k = 0; k <= maxdeg; ++k) {
    double norm = 0.0, xnorm = 0.0, proj = 0.0;
    for (int i = 0; i < n; ++i) {
      const double wp = w[i] * pcur[i];
      norm += wp * pcur[i];
      xnorm += wp * pcur[i] * x[i];
      proj += wp * (y[i] - r[i]);  // projection of the residual
    }
    b[k] = xnorm / norm;
    if (k > 0) c[k] = norm / normprev;
    a[k] = proj / norm;
    sse = 0.0;
    for (int i = 0; i < n; ++i) {
      r[i] += a[k] * pcur[i];
      const double d = y[i] - r[i];
      sse += w[i] * d * d;
    }
    normprev = norm;
    const double rms = std::sqrt(static_cast<double>(static_cast<float>(sse)) / wsum);
    if (eps > 0.0 && rms <= eps) {
      ndeg = k;
      ierr = 1;
      break;
    }
    for (int i = 0; i < n; ++i) {
      const double next = (x[i] - b[k]) * pcur[i] - (k > 0 ? c[k] * pold[i] : 0.0);
      pold[i] = pcur[i];
      pcur[i] = next;
    }
  }
  if (eps == 0.0) ierr = 1;
  c[0] = ndeg;
  eps = std::sqrt(static_cast<double>(static_cast<float>(sse)) / wsum);
}

void DP1VLU(int l, int nder, double x, double& yfit, double* yp, const double* work) {
  if (l < 0) {
    XERROR(
        "DP1VLU-INVALID INPUT PARAMETER.  ORDER OF POLYNOMIAL EVALUATION REQUESTED IS "
        "NEGATIVE -- EXECUTION TERMINATED.",
        110, 2, XERR_FATAL);
    return;
  }
  const Layout at(static_cast<int>(work[0]));
  const int nord = static_cast<int>(work[at.c]);
  if (l > nord) {
    XERROR(
        "DP1VLU-THE ORDER OF POLYNOMIAL EVALUATION, L(I1), REQUESTED EXCEEDS THE HIGHEST "
        "ORDER FIT, NORD(I2), COMPUTED BY POLFIT -- EXECUTION TERMINATED.",
        144, 8, XERR_FATAL, 2, l, nord);
    return;
  }
  const double* b = work + at.b;
  const double* c = work + at.c;
  const double* a = work + at.a;
  const int nd = nder > 0 ? nder : 0;
  // Derivatives 0..nd of p_{k-1} and p_k, advanced by the recurrence.
  std::vector<double> pold(static_cast<std::size_t>(nd) + 1, 0.0), pcur(pold), sum(pold);
  pcur[0] = 1.0;
  for (int k = 0; k <= l; ++k) {
    for (int d = 0; d <= nd; ++d)
      sum[static_cast<std::size_t>(d)] += a[k] * pcur[static_cast<std::size_t>(d)];
    if (k == l) break;
    for (int d = nd; d >= 0; --d) {
      const auto u = static_cast<std::size_t>(d);
      const double next =
          (x - b[k]) * pcur[u] + (d > 0 ? d * pcur[u - 1] : 0.0) - (k > 0 ? c[k] * pold[u] : 0.0);
      pold[u] = pcur[u];
      pcur[u] = next;
    }
  }
  yfit = sum[0];
  for (int d = 1; d <= nd; ++d) yp[d - 1] = sum[static_cast<std::size_t>(d)];
}

void POLY_TAYLOR(int l, double c, double* tc, const double* work) {
  const int m = std::abs(l);
  DP1VLU(m, m, c, tc[0], tc + 1, work);
  double fact = 1.0;
  for (int k = 2; k <= m; ++k) {
    fact *= k;
    tc[k] /= fact;
  }
  if (l < 0)
    for (int i = 0, j = m; i < j; ++i, --j) std::swap(tc[i], tc[j]);
}

}  // namespace chem
