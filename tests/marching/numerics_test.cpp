// The small numerical tools of the space march on cases with known answers.
#include "solver/marching/numerics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using tharsil::POLY_ROOTS;

struct RootCase {
  const char* what;
  std::vector<double> xcof;  // lowest power first
  int ier;
  std::vector<std::array<double, 2>> roots;  // expected (real, imaginary), any order
};

TEST(PolyRoots, RootsOfKnownPolynomials) {
  const double h = std::sqrt(3.0) / 2;
  const std::vector<RootCase> cases = {
      {"(z-1)(z-2)(z-3)", {-6, 11, -6, 1}, 0, {{1, 0}, {2, 0}, {3, 0}}},
      {"z^3 - 1", {-1, 0, 0, 1}, 0, {{1, 0}, {-0.5, h}, {-0.5, -h}}},
      {"zero constant term: z(z-2)(z+1)", {0, -2, -1, 1}, 0, {{0, 0}, {2, 0}, {-1, 0}}},
      {"zero leading coefficient", {1, 2, 3, 0}, 4, {}},
  };
  for (const RootCase& c : cases) {
    std::vector<double> xcof = c.xcof, cof(4), rr(3, 99), ri(3, 99);
    int ier = -7;
    POLY_ROOTS(xcof.data(), cof.data(), 3, rr.data(), ri.data(), ier);
    EXPECT_EQ(ier, c.ier) << c.what;
    if (c.ier != 0) continue;
    EXPECT_EQ(xcof, c.xcof) << c.what << ": the coefficients come back as given";
    for (const auto& want : c.roots) {
      bool found = false;
      for (int i = 0; i < 3; ++i)
        found = found || (std::abs(rr[i] - want[0]) < 1e-6 && std::abs(ri[i] - want[1]) < 1e-6);
      EXPECT_TRUE(found) << c.what << ": no root " << want[0] << " + " << want[1] << "i";
    }
  }
  // the complex pair of z^3 - 1 sits in consecutive places, conjugated
  std::vector<double> xcof = {-1, 0, 0, 1}, cof(4), rr(3), ri(3);
  int ier = 0;
  POLY_ROOTS(xcof.data(), cof.data(), 3, rr.data(), ri.data(), ier);
  const int pair = ri[0] != 0 ? 0 : 1;
  EXPECT_EQ(rr[pair], rr[pair + 1]);
  EXPECT_EQ(ri[pair], -ri[pair + 1]);
  // the root of the zero constant term is exactly 0
  std::vector<double> z = {0, -2, -1, 1};
  POLY_ROOTS(z.data(), cof.data(), 3, rr.data(), ri.data(), ier);
  EXPECT_TRUE(std::count(rr.begin(), rr.end(), 0.0) == 1);
  POLY_ROOTS(z.data(), cof.data(), 0, rr.data(), ri.data(), ier);
  EXPECT_EQ(ier, -1);
}

double cubic(double x) { return 2 * x * x * x - 3 * x * x + x - 5; }
double cubic_integral(double a, double b) {
  auto F = [](double x) { return 0.5 * x * x * x * x - x * x * x + 0.5 * x * x - 5 * x; };
  return F(b) - F(a);
}

TEST(Simpson, ExactOnCubicsForEvenAndOddCounts) {
  for (const int n : {2, 3, 4, 5, 6, 7, 8, 101}) {
    const double a = 0.3, h = 0.7 / (n - 1);
    std::vector<double> y;
    for (int i = 0; i < n; ++i) y.push_back(cubic(a + i * h));
    const double want = n == 2 ? 0.5 * h * (y[0] + y[1]) : cubic_integral(a, a + (n - 1) * h);
    EXPECT_NEAR(tharsil::SIMPSON(y, h), want, 1e-12) << "n = " << n;
  }
  // n = 6 of ones is 5h; n = 8 of a straight line 24.5h
  EXPECT_NEAR(tharsil::SIMPSON(std::vector<double>(6, 1.0), 0.25), 1.25, 1e-14);
  std::vector<double> line;
  for (int i = 1; i <= 8; ++i) line.push_back(i - 1);
  EXPECT_NEAR(tharsil::SIMPSON(line, 0.5), 24.5 * 0.5, 1e-13);
}

TEST(Simpson, UnequalIntervalsExactOnQuadratics) {
  auto q = [](double x) { return 3 * x * x - 2 * x + 0.5; };
  auto Q = [](double x) { return x * x * x - x * x + 0.5 * x; };
  for (const int n : {3, 4, 7, 30, 31}) {
    std::vector<double> x = {0.1}, y;
    double h = 0.01;
    for (int i = 1; i < n; ++i, h *= 1.07) x.push_back(x.back() + h);
    for (double xi : x) y.push_back(q(xi));
    EXPECT_NEAR(tharsil::simpson_unequal(x, y), Q(x.back()) - Q(x.front()), 1e-12) << "n = " << n;
    EXPECT_NEAR(tharsil::integrate_stations(x, y), Q(x.back()) - Q(x.front()), 1e-12)
        << "n = " << n;
  }
}

TEST(MatInvert, InvertsInPlaceWithoutPivoting) {
  std::array<double, 9> id = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  tharsil::MAT_INVERT(id.data(), 3);
  EXPECT_EQ(id, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // column by column: a = [[4, 1, 0], [2, 3, 1], [0, 1, 2]]
  const std::array<double, 9> a = {4, 2, 0, 1, 3, 1, 0, 1, 2};
  std::array<double, 9> inv = a;
  tharsil::MAT_INVERT(inv.data(), 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a[k * 3 + i] * inv[j * 3 + k];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
    }
  // a zero first pivot gives non-finite entries even for a regular matrix
  std::array<double, 9> swap = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  tharsil::MAT_INVERT(swap.data(), 3);
  EXPECT_FALSE(std::isfinite(swap[0]));
}

}  // namespace
