// The subtraction kernel of the front's sweeps: a row takes its waiting
// pivot rows, each entry x(c) -= f(t) * r(t)(c) for t = 0 .. n-1 in turn.
#pragma once
#include <cstdint>
#include <cstring>

namespace tharsil::front {

// Four entries of a row at once: each lane does the scalar operations, so
// the same bits.
using Lane4 = double __attribute__((vector_size(4 * sizeof(double))));
inline Lane4 load4(const double* p) {
  Lane4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(double* p, Lane4 v) { std::memcpy(p, &v, sizeof v); }

namespace detail {

// L lanes of four and S single entries from x + c, all in one pass over the
// records, so that their chains of subtractions run side by side.
template <int L, int S>
inline void subtract_tail(double* __restrict x, const double* const* r, const double* f,
                          int32_t n, int32_t c) {
  Lane4 v[L > 0 ? L : 1];
  double u[S > 0 ? S : 1];
  for (int l = 0; l < L; ++l) v[l] = load4(x + c + 4 * l);
  for (int k = 0; k < S; ++k) u[k] = x[c + 4 * L + k];
  for (int32_t t = 0; t < n; ++t) {
    const double ft = f[t];
    const Lane4 g{ft, ft, ft, ft};
    const double* rt = r[t] + c;
    for (int l = 0; l < L; ++l) v[l] -= load4(rt + 4 * l) * g;
    for (int k = 0; k < S; ++k) u[k] -= rt[4 * L + k] * ft;
  }
  for (int l = 0; l < L; ++l) store4(x + c + 4 * l, v[l]);
  for (int k = 0; k < S; ++k) x[c + 4 * L + k] = u[k];
}

template <int L>
inline void subtract_tail(double* x, const double* const* r, const double* f, int32_t n,
                          int32_t c, int32_t singles) {
  switch (singles) {
    case 0: subtract_tail<L, 0>(x, r, f, n, c); break;
    case 1: subtract_tail<L, 1>(x, r, f, n, c); break;
    case 2: subtract_tail<L, 2>(x, r, f, n, c); break;
    default: subtract_tail<L, 3>(x, r, f, n, c); break;
  }
}

}  // namespace detail

// x(c) -= f(t) * r(t)(c) for t = 0 .. n-1 in turn, over the entries
// c0 .. c1-1 (no row r(t) overlaps x).  Each entry of x is read and written
// once whatever n: 32 entries a pass are held in eight lanes of four, and
// the last fewer than 32 in one more pass (up to seven lanes and three
// single entries), whose chains run side by side.
inline void subtract_rows(double* __restrict x, const double* const* r, const double* f,
                          int32_t n, int32_t c0, int32_t c1) {
  constexpr int kLanes = 8;
  int32_t c = c0;
  for (; c + 4 * kLanes <= c1; c += 4 * kLanes) {
    Lane4 v[kLanes];
    for (int l = 0; l < kLanes; ++l) v[l] = load4(x + c + 4 * l);
    for (int32_t t = 0; t < n; ++t) {
      const Lane4 g{f[t], f[t], f[t], f[t]};
      const double* rt = r[t] + c;
      for (int l = 0; l < kLanes; ++l) v[l] -= load4(rt + 4 * l) * g;
    }
    for (int l = 0; l < kLanes; ++l) store4(x + c + 4 * l, v[l]);
  }
  const int32_t rest = c1 - c, singles = rest % 4;
  switch (rest / 4) {
    case 0:
      if (singles > 0) detail::subtract_tail<0>(x, r, f, n, c, singles);
      break;
    case 1: detail::subtract_tail<1>(x, r, f, n, c, singles); break;
    case 2: detail::subtract_tail<2>(x, r, f, n, c, singles); break;
    case 3: detail::subtract_tail<3>(x, r, f, n, c, singles); break;
    case 4: detail::subtract_tail<4>(x, r, f, n, c, singles); break;
    case 5: detail::subtract_tail<5>(x, r, f, n, c, singles); break;
    case 6: detail::subtract_tail<6>(x, r, f, n, c, singles); break;
    default: detail::subtract_tail<7>(x, r, f, n, c, singles); break;
  }
}

}  // namespace tharsil::front
