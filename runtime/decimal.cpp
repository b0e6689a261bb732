#include "runtime/decimal.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace rt::decimal {

namespace {

using u128 = unsigned __int128;

constexpr int kMinS = -330;
constexpr int kMaxS = 350;

// 10**s ~ (hi * 2**64 + lo) * 2**t with the top bit of hi set, truncated:
// each step from 10**0 = 2**127 * 2**-127 multiplies or divides by ten and
// drops what falls below 128 bits, so an entry is below the exact power by
// less than 2**-118 of it.
struct Pow {
  uint64_t hi, lo;
  int t;
};

constexpr std::array<Pow, kMaxS - kMinS + 1> make_powers() {
  std::array<Pow, kMaxS - kMinS + 1> a{};
  const u128 top = u128(1) << 127;
  u128 c = top;
  int t = -127;
  a[size_t(-kMinS)] = {uint64_t(c >> 64), uint64_t(c), t};
  for (int s = 1; s <= kMaxS; ++s) {
    const u128 lo = u128(uint64_t(c)) * 10;          // < 2**68
    const u128 hi = (c >> 64) * 10 + (lo >> 64);     // the product is hi * 2**64 + low 64 bits of lo
    const int sh = std::bit_width(uint64_t(hi >> 64));  // 3 or 4 bits above 128
    c = (hi << (64 - sh)) | u128(uint64_t(lo) >> sh);
    t += sh;
    a[size_t(s - kMinS)] = {uint64_t(c >> 64), uint64_t(c), t};
  }
  c = top;
  t = -127;
  for (int s = -1; s >= kMinS; --s) {
    u128 q = c / 10;
    unsigned r = unsigned(c % 10);
    while (q < top) {  // long division on, one quotient bit at a time
      r *= 2;
      const bool bit = r >= 10;
      if (bit) r -= 10;
      q = q * 2 + (bit ? 1 : 0);
      --t;
    }
    c = q;
    a[size_t(s - kMinS)] = {uint64_t(c >> 64), uint64_t(c), t};
  }
  return a;
}

constexpr auto kPowers = make_powers();

// 10**k (kMinS <= k <= kMaxS) as a double from its table entry: rounded up
// (exact where 10**k is a double) or to nearest; +inf outside the normal
// doubles.
constexpr double power_double(int k, bool up) {
  const Pow& p = kPowers[size_t(k - kMinS)];
  uint64_t m = p.hi >> 11;
  int e = p.t + 75;  // 10**k ~ m * 2**e
  const bool exact = (p.hi & 0x7ff) == 0 && p.lo == 0;
  m += up ? (exact ? 0 : 1) : (p.hi >> 10) & 1;
  if (m == (uint64_t(1) << 53)) {
    m >>= 1;
    ++e;
  }
  const int biased = e + 52 + 1023;
  if (biased < 1 || biased > 2046) return std::numeric_limits<double>::infinity();
  return std::bit_cast<double>((uint64_t(biased) << 52) | (m & ((uint64_t(1) << 52) - 1)));
}

// For k in [kMinEst, kMaxEst], 10**k rounded up (+inf beyond the table):
// ax >= kAbove[k] proves ax >= 10**k.
constexpr int kMinEst = -324, kMaxEst = 309;

constexpr std::array<double, kMaxEst - kMinEst + 1> make_above() {
  std::array<double, kMaxEst - kMinEst + 1> a{};
  for (int k = kMinEst; k <= kMaxEst; ++k)
    a[size_t(k - kMinEst)] = k >= kMinS && k <= kMaxS ? power_double(k, true)
                                                      : std::numeric_limits<double>::infinity();
  return a;
}

constexpr auto kAbove = make_above();

// 10**k as the nearest double, for k in [kMinDouble, kMaxDouble] (normal
// doubles): within 2**-53 of 10**k relative (plus the table's own 2**-118).
constexpr int kMinDouble = -307, kMaxDouble = 308;

constexpr std::array<double, kMaxDouble - kMinDouble + 1> make_doubles() {
  std::array<double, kMaxDouble - kMinDouble + 1> a{};
  for (int k = kMinDouble; k <= kMaxDouble; ++k) a[size_t(k - kMinDouble)] = power_double(k, false);
  return a;
}

constexpr auto kDoubles = make_doubles();

// ax = m * 2**q with m in [2**52, 2**53) for finite ax > 0.
void split(double ax, uint64_t& m, int& q) {
  const uint64_t bits = std::bit_cast<uint64_t>(ax);
  const int be = int(bits >> 52) & 0x7ff;
  m = bits & ((uint64_t(1) << 52) - 1);
  if (be == 0) {  // subnormal: normalised, the exponent below the least normal
    const int lz = std::countl_zero(m) - 11;
    m <<= lz;
    q = -1074 - lz;
  } else {
    m |= uint64_t(1) << 52;
    q = be - 1075;
  }
}

}  // namespace

bool scaled(double ax, int s, uint64_t& n) {
  if (ax == 0) {
    n = 0;
    return true;
  }
  if (s < kMinS || s > kMaxS) return false;
  uint64_t m = 0;
  int q = 0;
  split(ax, m, q);
  const Pow& p = kPowers[size_t(s - kMinS)];
  // The product m * (hi * 2**64 + lo) without its lowest 64 bits: T < 2**117,
  // and the value is T * 2**-shift.
  const u128 T = u128(m) * p.hi + ((u128(m) * p.lo) >> 64);
  const int shift = -(q + p.t + 64);
  if (shift < 57) return false;
  if (shift >= 128) {  // below 2**-11
    n = 0;
    return true;
  }
  const uint64_t ip = uint64_t(T >> shift);
  const uint64_t frac = shift >= 64 ? uint64_t(T >> (shift - 64)) : uint64_t(T) << (64 - shift);
  // T is below the exact product by less than 2**-55: a fraction within
  // 2**-48 of a half is left to the exact conversion.
  constexpr uint64_t half = uint64_t(1) << 63, band = uint64_t(1) << 16;
  if (frac > half - band && frac < half + band) return false;
  n = ip + (frac > half ? 1 : 0);
  return true;
}

bool significant(double ax, int sig, uint64_t& n, int& exp10) {
  uint64_t m = 0;
  int q = 0;
  split(ax, m, q);
  // floor(log10 ax) or one below: log10(2) ~ 78913 / 2**18, raised by one
  // where ax is past the next power of ten.  Never above floor(log10 ax).
  int est = ((q + 52) * 78913) >> 18;
  if (ax >= kAbove[size_t(est + 1 - kMinEst)]) ++est;
  // Up to 15 digits the product in doubles, off the exact one by less than
  // 2.3e-16 of it, rounds the same way wherever it is farther than twice
  // that from a half; the exact product decides the rest, and a carry into
  // a new digit.
  const int s = sig - 1 - est;
  if (sig <= 15 && s >= kMinDouble && s <= kMaxDouble) {
    const double y = ax * kDoubles[size_t(s - kMinDouble)];
    const int64_t t = int64_t(y);  // y < 10**16: exact
    const double frac = y - double(t);
    if (std::fabs(frac - 0.5) > y * 4.5e-16) {
      const uint64_t r = uint64_t(t) + (frac > 0.5 ? 1 : 0);
      if (r >= pow10(sig - 1) && r < pow10(sig)) {
        n = r;
        exp10 = est;
        return true;
      }
    }
  }
  for (int tries = 0; tries < 3; ++tries) {
    if (!scaled(ax, sig - 1 - est, n)) return false;
    if (n >= pow10(sig)) {
      ++est;
    } else if (n < pow10(sig - 1)) {
      --est;
    } else {
      exp10 = est;
      return true;
    }
  }
  return false;
}

}  // namespace rt::decimal
