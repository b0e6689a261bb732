// The sweeps' subtraction kernel against the one-entry-at-a-time loop, bit
// for bit: every entry x - f1 r1 - f2 r2 ... evaluated left to right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "solver/frontal/sweep.hpp"

namespace tharsil {
namespace {

// Widths around the passes of 32 and the lanes of four, records from none
// to a deep ring, and column ranges that start and end off the lanes.
struct SweepCase {
  int32_t width, records, c0, c1;
};

class FrontalSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FrontalSweep, EveryEntrySubtractsItsRecordsInTurn) {
  const SweepCase& k = GetParam();
  std::mt19937_64 gen(static_cast<uint64_t>(k.width * 131 + k.records * 7 + k.c0));
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // room either side of the range: nothing outside c0 .. c1-1 may change
  const int32_t pad = 8, W = k.width + 2 * pad;
  std::vector<double> ring(static_cast<std::size_t>(std::max(k.records, 1) * W)), f(64);
  for (double& v : ring) v = u(gen) * std::ldexp(1.0, static_cast<int>(gen() % 40) - 20);
  for (double& v : f) v = u(gen);
  std::vector<const double*> r(64);
  for (int32_t t = 0; t < k.records; ++t) r[static_cast<std::size_t>(t)] = ring.data() + t * W;
  std::vector<double> x(static_cast<std::size_t>(W));
  for (double& v : x) v = u(gen) * 3.0;
  // a signed zero, a subnormal and an infinity in the range
  if (k.c1 - k.c0 > 3) {
    x[static_cast<std::size_t>(pad + k.c0)] = -0.0;
    x[static_cast<std::size_t>(pad + k.c0 + 1)] = std::numeric_limits<double>::denorm_min();
    x[static_cast<std::size_t>(pad + k.c1 - 1)] = std::numeric_limits<double>::infinity();
  }
  std::vector<double> want = x;
  for (int32_t c = pad + k.c0; c < pad + k.c1; ++c) {
    double v = want[static_cast<std::size_t>(c)];
    for (int32_t t = 0; t < k.records; ++t)
      v -= r[static_cast<std::size_t>(t)][c] * f[static_cast<std::size_t>(t)];
    want[static_cast<std::size_t>(c)] = v;
  }
  // the kernel sees the rows from their first column, as the front does
  std::vector<const double*> rs(64);
  for (int32_t t = 0; t < k.records; ++t)
    rs[static_cast<std::size_t>(t)] = r[static_cast<std::size_t>(t)] + pad;
  front::subtract_rows(x.data() + pad, rs.data(), f.data(), k.records, k.c0, k.c1);
  for (int32_t c = 0; c < W; ++c) {
    uint64_t a = 0, b = 0;
    std::memcpy(&a, &x[static_cast<std::size_t>(c)], sizeof a);
    std::memcpy(&b, &want[static_cast<std::size_t>(c)], sizeof b);
    ASSERT_EQ(a, b) << "entry " << c - pad << " of " << k.c0 << " .. " << k.c1 << ", "
                    << k.records << " records";
  }
}

std::vector<SweepCase> sweep_cases() {
  std::vector<SweepCase> cases;
  for (int32_t records : {0, 1, 3, 16, 33})
    for (int32_t width : {1, 3, 4, 7, 31, 32, 33, 63, 95, 127, 202, 402}) {
      cases.push_back({width, records, 0, width});
      if (width > 8) cases.push_back({width, records, 3, width - 2});  // off the lanes
      if (width > 128) cases.push_back({width, records, 128, width});  // a last block
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Widths, FrontalSweep, ::testing::ValuesIn(sweep_cases()),
                         [](const auto& info) {
                           const SweepCase& k = info.param;
                           return "W" + std::to_string(k.width) + "R" + std::to_string(k.records) +
                                  "From" + std::to_string(k.c0) + "To" + std::to_string(k.c1);
                         });

}  // namespace
}  // namespace tharsil
