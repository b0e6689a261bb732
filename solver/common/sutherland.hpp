// Sutherland's law of the deck: the viscosity visc (1 + S) T^1.5 / (S + T),
// with T in units of Reft, S = TC2 / Reft and visc the viscosity at T = 1.
#pragma once
#include <cmath>

#include "solver/common/globals.hpp"

namespace tharsil {

// The law's numerator visc (1 + S) T^1.5 and denominator S + T, for a caller
// that folds its own scale into the denominator before it divides.
struct SutherlandTerms {
  double num, den;
};

inline SutherlandTerms sutherland_terms(double T, double S, double visc) {
  return {visc * (1.0 + S) * T * std::sqrt(T), S + T};
}

inline double sutherland(double T, double S, double visc) {
  const SutherlandTerms t = sutherland_terms(T, S, visc);
  return t.num / t.den;
}

// The deck's viscosity VISC at T: dimensional.
inline double sutherland(double T) { return sutherland(T, C.TC2 / C.Reft, C.VISC); }

}  // namespace tharsil
