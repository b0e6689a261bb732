// Small numerical tools of the space march: in-place inversion, polynomial
// roots and the integrals along the body.  No globals, no messages.
#pragma once
#include <span>

namespace tharsil {

// a (n×n, column by column) replaced by its inverse: Gauss-Jordan in place,
// without pivoting (a zero pivot gives non-finite entries).
void MAT_INVERT(double* a, int n);

// The m roots of xcof(1) + xcof(2) z + ... + xcof(m+1) z^m by Newton's method
// in complex arithmetic with deflation and a polish of each root on the
// undeflated polynomial.  cof: work array of m+1.  ier: 0 all found; -1
// m < 1; 2 m > 36; 3 no root from 5 starts of 500 steps; 4 zero leading
// coefficient.  xcof holds its input again on a normal return.
void POLY_ROOTS(double* xcof, double* cof, int m, double* rootr, double* rooti, int& ier);

// ∫ of n samples at spacing h: for even n >= 6 the three-eighths rule on the
// first three intervals and Simpson's rule after; for odd n the composite
// Simpson rule; n = 2 and 4 the trapezoid and the three-eighths rule.
double SIMPSON(std::span<const double> y, double h);

// ∫ y dx over samples at the abscissae x (increasing): Simpson's rule for
// unequal intervals, pair by pair, the last interval of an odd count on the
// parabola through the last three samples; exact on quadratics.
double simpson_unequal(std::span<const double> x, std::span<const double> y);

// ∫ y dx: SIMPSON when the abscissae are equally spaced, else simpson_unequal.
double integrate_stations(std::span<const double> x, std::span<const double> y);

}  // namespace tharsil
