#include "solver/marching/numerics.hpp"

#include <cmath>
#include <cstddef>

namespace tharsil {

void MAT_INVERT(double* a, int n) {
  auto at = [&](int i, int j) -> double& { return a[(j - 1) * n + (i - 1)]; };
  for (int k = 1; k <= n; ++k) {
    const double p = 1.0 / at(k, k);
    at(k, k) = 1.0;
    for (int j = 1; j <= n; ++j) at(k, j) *= p;
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      const double f = at(i, k);
      at(i, k) = 0.0;
      for (int j = 1; j <= n; ++j) at(i, j) -= f * at(k, j);
    }
  }
}

void POLY_ROOTS(double* xcof_in, double* cof_in, int m, double* rootr_in, double* rooti_in,
                int& ier) {
  // 1-based views of the arguments
  double* xcof = xcof_in - 1;
  double* cof = cof_in - 1;
  double* rootr = rootr_in - 1;
  double* rooti = rooti_in - 1;
  const double tiny = double(1e-9f), step_tol = double(1e-5f), imag_tol = double(1e-4f);

  ier = 0;
  if (m < 1) {
    ier = -1;
    return;
  }
  if (std::abs(xcof[m + 1]) < tiny) {
    ier = 4;
    return;
  }
  if (m > 36) {
    ier = 2;
    return;
  }
  int n = m, nx = m, nxx = m + 1, n2 = 1;
  const int kj1 = m + 1;
  for (int l = 1; l <= kj1; ++l) cof[kj1 - l + 1] = xcof[l];

  // Swaps the undeflated (xcof, reversed) and the deflated (cof) polynomial.
  auto swap_arrays = [&] {
    for (int l = 1; l <= nxx; ++l) {
      const int mt = kj1 - l + 1;
      const double t = xcof[mt];
      xcof[mt] = cof[l];
      cof[l] = t;
    }
    const int t = n;
    n = nx;
    nx = t;
  };

  while (n > 0) {
    double x0 = double(0.005f), y0 = double(0.01f);
    int starts = 0;
    bool polish = false;
    double x = 0, y = 0, xpr = 0, ypr = 0;
    bool zero_root = false;
    bool new_start = true;
    for (;;) {
      if (new_start) {
        const double t = x0;
        x0 = -10.0 * y0;
        y0 = -10.0 * t;
        x = x0;
        y = y0;
        ++starts;
        new_start = false;
      }
      int ict = 0;
      bool converged = false, stuck = false;
      while (ict < 500) {
        double u = cof[n + 1];
        if (std::abs(u) < tiny) {
          zero_root = true;
          break;
        }
        double v = 0, ux = 0, uy = 0, xt = 1, yt = 0;
        for (int i = 1; i <= n; ++i) {
          const double c = cof[n - i + 1];
          const double xt2 = x * xt - y * yt, yt2 = x * yt + y * xt;
          u += c * xt2;
          v += c * yt2;
          ux += i * xt * c;
          uy -= i * yt * c;
          xt = xt2;
          yt = yt2;
        }
        const double sumsq = ux * ux + uy * uy;
        if (sumsq < tiny) {
          stuck = true;
          break;
        }
        const double dx = (v * uy - u * ux) / sumsq, dy = -(u * uy + v * ux) / sumsq;
        x += dx;
        y += dy;
        if (std::abs(dx) + std::abs(dy) < step_tol) {
          converged = true;
          break;
        }
        ++ict;
      }
      if (zero_root) break;
      if (stuck) {
        if (!polish) {
          new_start = true;
          continue;
        }
        x = xpr;
        y = ypr;
        swap_arrays();
        polish = false;
        break;
      }
      if (!converged && !polish) {
        if (starts < 5) {
          new_start = true;
          continue;
        }
        ier = 3;
        return;
      }
      // A root of the deflated polynomial is polished on the undeflated one;
      // a polished root (converged or not) is taken.
      swap_arrays();
      if (polish) {
        polish = false;
        break;
      }
      polish = true;
      xpr = x;
      ypr = y;
    }

    double alpha = 0, sumsq = 0;
    if (zero_root) {
      x = 0;
      --nx;
      --nxx;
      y = 0;
      alpha = x;
      --n;
    } else if (std::abs(y) < imag_tol * std::abs(x)) {
      y = 0;
      alpha = x;
      --n;
    } else {
      alpha = x + x;
      sumsq = x * x + y * y;
      n -= 2;
    }
    cof[2] += alpha * cof[1];
    for (int l = 2; l <= n; ++l) cof[l + 1] += alpha * cof[l] - sumsq * cof[l - 1];
    rooti[n2] = y;
    rootr[n2] = x;
    ++n2;
    if (sumsq != 0.0) {
      rooti[n2] = -y;
      rootr[n2] = x;
      ++n2;
    }
  }
}

double SIMPSON(std::span<const double> y, double h) {
  const std::size_t n = y.size();
  if (n < 2) return 0.0;
  if (n == 2) return 0.5 * h * (y[0] + y[1]);
  if (n == 4) return 3.0 * h / 8.0 * (y[0] + 3.0 * y[1] + 3.0 * y[2] + y[3]);
  double s = 0;
  std::size_t i0 = 0;
  if (n % 2 == 0) {
    s = 3.0 * h / 8.0 * (y[0] + 3.0 * y[1] + 3.0 * y[2] + y[3]);
    i0 = 3;
  }
  for (std::size_t i = i0; i + 2 < n; i += 2) s += h / 3.0 * (y[i] + 4.0 * y[i + 1] + y[i + 2]);
  return s;
}

double simpson_unequal(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = x.size();
  if (n < 2) return 0.0;
  if (n == 2) return 0.5 * (x[1] - x[0]) * (y[0] + y[1]);
  double s = 0;
  std::size_t i = 0;
  for (; i + 2 < n; i += 2) {
    const double h0 = x[i + 1] - x[i], h1 = x[i + 2] - x[i + 1], hs = h0 + h1;
    s += hs / 6.0 *
         ((2.0 - h1 / h0) * y[i] + hs * hs / (h0 * h1) * y[i + 1] + (2.0 - h0 / h1) * y[i + 2]);
  }
  if (i + 1 < n) {  // one interval left: the parabola through the last three samples
    const double h0 = x[n - 2] - x[n - 3], h1 = x[n - 1] - x[n - 2], hs = h0 + h1;
    s += (2.0 * h1 * h1 + 3.0 * h0 * h1) / (6.0 * hs) * y[n - 1] +
         (h1 * h1 + 3.0 * h0 * h1) / (6.0 * h0) * y[n - 2] -
         h1 * h1 * h1 / (6.0 * h0 * hs) * y[n - 3];
  }
  return s;
}

double integrate_stations(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = x.size();
  if (n < 2) return 0.0;
  const double h = x[1] - x[0];
  for (std::size_t i = 2; i < n; ++i)
    if (std::abs((x[i] - x[i - 1]) - h) > 1e-9 * std::abs(h)) return simpson_unequal(x, y);
  return SIMPSON(y, h);
}

}  // namespace tharsil
