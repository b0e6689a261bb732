// Correctly rounded decimal digits of a double at a fraction of the cost of a
// general conversion: the value times a power of ten in 128-bit fixed point,
// rounded to the nearest integer, ties to even.  Where 128 bits cannot tell
// on which side of a half the exact product lies (exact ties among them) the
// functions decline and the caller converts exactly (std::to_chars).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rt::decimal {

// n = ax * 10**s rounded to nearest, ties to even, for finite ax >= 0 (+0
// included).  False when the product is 2**60 or more, s is outside
// [-330, 350], or the product lies within 2**-48 of a half.
bool scaled(double ax, int s, uint64_t& n);

// The first `sig` significant digits of finite ax > 0 (1 <= sig <= 17) as
// the integer n (10**(sig-1) <= n < 10**sig), rounded to nearest, ties to
// even, and the decimal exponent of the first digit: ax ~ n * 10**(exp10 -
// sig + 1).  False where `scaled` declines.
bool significant(double ax, int sig, uint64_t& n, int& exp10);

namespace detail {

inline constexpr std::array<uint64_t, 20> kPow10 = [] {
  std::array<uint64_t, 20> p{};
  p[0] = 1;
  for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

inline constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> p{};
  for (int k = 0; k < 100; ++k) {
    p[size_t(2 * k)] = char('0' + k / 10);
    p[size_t(2 * k + 1)] = char('0' + k % 10);
  }
  return p;
}();

}  // namespace detail

// 10**k as a double for 0 <= k <= 22, where it is exact.
inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kMaxExactPow10 = 22;

// 10**k for 0 <= k <= 19.
inline uint64_t pow10(int k) { return detail::kPow10[size_t(k)]; }

// Writes v as exactly `count` digits (zero-padded on the left) at p.
inline void put_digits(char* p, uint64_t v, int count) {
  int k = count;
  while (k >= 2) {
    const size_t pair = size_t(v % 100) * 2;
    v /= 100;
    k -= 2;
    p[k] = detail::kPairs[pair];
    p[k + 1] = detail::kPairs[pair + 1];
  }
  if (k == 1) p[0] = char('0' + v % 10);
}

// Writes v < 10**8 as eight digits (zero-padded on the left) into one
// 64-bit word, the first digit in its lowest byte: the bytes to store.
inline uint64_t eight_digits(uint32_t v) {
  // four digits in each half, two in each quarter, one in each byte
  uint64_t x = (v / 10000) | (uint64_t(v % 10000) << 32);
  uint64_t y = ((x * 10486) >> 20) & 0x0000007F0000007FULL;
  x = y | ((x - y * 100) << 16);
  y = ((x * 103) >> 10) & 0x000F000F000F000FULL;
  x = y | ((x - y * 10) << 8);
  return x | 0x3030303030303030ULL;
}

// Writes v < 10**count (1 <= count <= 8) as exactly `count` digits at p, and
// up to 8 - count bytes of scratch after them.
inline void put_digits8(char* p, uint32_t v, int count) {
  const uint64_t w = eight_digits(v) >> (8 * (8 - count));
  std::memcpy(p, &w, 8);
}

// The number of decimal digits of v (1 for 0).
inline int digit_count(uint64_t v) {
  int n = 1;
  while (n < 20 && v >= detail::kPow10[size_t(n)]) ++n;
  return n;
}

}  // namespace rt::decimal
