// Mixture transport properties: Wilke's rule for the viscosity, the mean of
// the arithmetic and harmonic averages for the conductivity, and the
// mixture-averaged diffusion coefficients.
#include <cmath>

#include "solver/chemistry/transport_library.hpp"

namespace chem {
namespace {

// exp of the fit c[0] + c[1] x + ... + c[n-1] x^(n-1), highest first.
inline double fit_value(const double* c, int n, double x) {
  // Horner's scheme from the highest coefficient down. It returns the polynomial itself and
  // callers apply exp; n must be at least 1.
  double p = c[n - 1];
  for (int i = n - 2; i >= 0; --i) p = p * x + c[i];
  return p;
}

}  // namespace

void TRN_VISMIX(double T, const double* X, double* RTLWRK, double& vismix) {
  const TransportPointers& t = TLPTR;
  const int K = t.TLKK, N = t.TLNO;
  vismix = 0.0;
  if (K < 1) return;
  const double x = std::log(T);
  double* mu = RTLWRK + t.TLVSP;
  const double* wt = RTLWRK + t.TLWT;
  const double* fits = RTLWRK + t.TLVISC;
  // The pair loop reads the viscosity of every species for each j, so all of them are formed
  // first.
  for (int k = 0; k < K; ++k) mu[k] = std::exp(fit_value(fits + N * k, N, x));
  const double r8 = 1.0 / std::sqrt(8.0);
  for (int j = 0; j < K; ++j) {
    double s = 0.0;
    for (int k = 0; k < K; ++k) {
      // For j == k, a is 2 and the term becomes X[k] * 4 / (sqrt(8) * sqrt(2)) = X[k], so a pure
      // species gets back its own viscosity.
      const double a = 1.0 + std::sqrt(mu[j] / mu[k]) * std::pow(wt[k] / wt[j], 0.25);
      s += X[k] * r8 * a * a / std::sqrt(1.0 + wt[j] / wt[k]);
    }
    vismix += X[j] * mu[j] / s;
  }
}

void TRN_CONMIX(double T, const double* X, double* RTLWRK, double& conmix) {
  const TransportPointers& t = TLPTR;
  const int K = t.TLKK, N = t.TLNO;
  const double x = std::log(T);
  double* lam = RTLWRK + t.TLCSP;
  const double* fits = RTLWRK + t.TLCOND;
  double a = 0.0, b = 0.0;
  for (int k = 0; k < K; ++k) {
    lam[k] = std::exp(fit_value(fits + N * k, N, x));
    a += X[k] * lam[k];
    b += X[k] / lam[k];
  }
  // Two species at 0.5 each with conductivities 1 and 3 give a = 2 and 1/b = 1.5, hence 1.75.
  conmix = 0.5 * (a + 1.0 / b);
}

void TRN_DIFBIN(double T, int32_t N, int32_t K, const double* X, const double* DIFF,
                const double* WT, double small, double* XS, double* DBIN, double* D) {
  const double x = std::log(T);
  const auto kk = static_cast<std::size_t>(K);
  double wbar = 0.0;
  for (std::size_t k = 0; k < kk; ++k) {
    wbar += WT[k] * X[k];
    // The padding keeps b above zero when species k is alone in the mixture; wbar uses the
    // unpadded fractions.
    XS[k] = X[k] + small;
  }
  for (std::size_t k = 0; k < kk; ++k) {
    double* col = DBIN + k * kk;
    // N coefficients per pair, with j running fastest inside the block of k.
    const double* fits = DIFF + k * kk * static_cast<std::size_t>(N);
    for (std::size_t j = 0; j < kk; ++j)
      col[j] = std::exp(fit_value(fits + j * static_cast<std::size_t>(N), N, x));
    if (K == 1) {  // one species: its self-diffusion coefficient
      D[0] = col[0];
      return;
    }
    double a = 0.0, b = 0.0;
    for (std::size_t j = 0; j < kk; ++j) {
      if (j == k) continue;
      a += XS[j] * WT[j];
      b += XS[j] / col[j];
    }
    // Species k is left out of both sums but counts in wbar.
    D[k] = a / (b * wbar);
  }
}

void TRN_DIFMIX(double P, double T, const double* X, double* RTLWRK, double* D) {
  const TransportPointers& t = TLPTR;
  TRN_DIFBIN(T, t.TLNO, t.TLKK, X, RTLWRK + t.TLDIFF, RTLWRK + t.TLWT, t.TLSMAL, RTLWRK + t.TLXS,
             RTLWRK + t.TLDBIN, D);
  // The fits hold at the pressure TLPATM, and diffusion varies inversely with pressure: P = 2 *
  // TLPATM halves each coefficient. P must be in the units of TLPATM.
  const double scale = t.TLPATM / P;
  for (int k = 0; k < t.TLKK; ++k) D[k] *= scale;
}

}  // namespace chem
