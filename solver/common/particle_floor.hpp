// The clean-gas floor of the two-fluid gas-particle model: a particle
// concentration n (dimensionless) at or below it is no dust at all, so
// nothing divides by it.
#pragma once

namespace tharsil {

inline constexpr double CLEAN_GAS = 1e-12;

}  // namespace tharsil
