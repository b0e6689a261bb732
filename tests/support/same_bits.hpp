// Equality of doubles bit for bit (a NaN equals the same NaN, +0 and -0
// differ): what the answers of a reordered or vectorised kernel must keep.
#pragma once
#include <cstring>
#include <span>

namespace testing_support {

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool same_bits(std::span<const double> a, std::span<const double> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace testing_support
