// Artificial-dissipation switches from flow-variable differences and from
// Roe wave-strength sums.
#include "solver/compressible/dissipation_switch.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <numbers>
#include <vector>

#include "tests/compressible/gas_cases.hpp"

namespace tharsil {
namespace {

using namespace gas_test;

class DissipationSwitch : public GasFixture {
 protected:
  // A one-dimensional chain of two-node elements over the nodes' states.
  void chain(const std::vector<St>& states) {
    const int n = static_cast<int>(states.size());
    C.INODE = n;
    C.NEM = n - 1;
    C.NEM2 = 2 * C.NEM;
    table.assign(static_cast<std::size_t>(3 * C.NEM), 0);
    list.clear();
    for (int e = 1; e <= C.NEM; ++e) {
      table[e - 1] = 2;
      table[C.NEM2 + e - 1] = static_cast<int32_t>(list.size());
      list.push_back(e);
      list.push_back(e + 1);
    }
    ucons.clear();
    for (const St& s : states) ucons.insert(ucons.end(), s.begin(), s.begin() + C.IDEF);
    A.assign(n, 0.0);
    B.assign(n, 0.0);
    S.assign(n, -1.0);
  }
  void run() { ART_SWITCH(table, list, A, B, S, ucons); }
  std::vector<int32_t> table, list;
  std::vector<double> ucons, A, B, S;
};

TEST_F(DissipationSwitch, NodeSwitchCases) {
  gas_run(1);
  C.DLOW = 0.1;
  C.DUPR = 0.9;
  auto p = [](double v) { return state(1.0, {0, 0, 0}, v); };
  struct Row {
    const char* name;
    int nart;
    std::vector<double> pressures;
    int node;
    double want;
  };
  const Row rows[] = {
      {"uniform flow", 6, {1, 1, 1}, 2, 0.9},          // B = 0: X = 1, clamped
      {"local maximum", 6, {1, 2, 1}, 2, 0.9},         // |A| = B
      {"symmetric neighbours", 6, {1, 2, 3}, 2, 0.1},  // A = 0
      {"one-sided", 6, {1, 2, 4}, 2, 1.0 / 3.0},       // |1 - 2| + |4 - 2|: A = -1, B = 3
      {"no v in 1D", 3, {1, 2, 4}, 2, 0.9},
      {"density", 1, {1, 2, 4}, 2, 0.9},  // density uniform
      {"sound speed squared", 7, {1, 2, 4}, 2, 1.0 / 3.0},
  };
  for (const Row& r : rows) {
    C.NART = r.nart;
    chain({p(r.pressures[0]), p(r.pressures[1]), p(r.pressures[2])});
    run();
    EXPECT_NEAR(S[r.node - 1], r.want, 1e-14) << r.name;
  }
}

TEST_F(DissipationSwitch, SharedNeighboursCountOncePerElement) {
  // two triangles (1 2 3) and (1 3 4) on pressures 1, 2, 3, 5: node 1 meets
  // node 3 in both elements
  gas_run(2);
  C.INODE = 4;
  C.NEM = 2;
  C.NEM2 = 4;
  table = {3, 3, 0, 0, 0, 3};
  list = {1, 2, 3, 1, 3, 4};
  for (double v : {1.0, 2.0, 3.0, 5.0}) {
    const St s = state(1.0, {0.1, 0.2, 0}, v);
    ucons.insert(ucons.end(), s.begin(), s.begin() + 4);
  }
  A.assign(4, 0);
  B.assign(4, 0);
  S.assign(4, 0);
  run();
  EXPECT_NEAR(A[0], (1 - 2) + (1 - 3) + (1 - 3) + (1 - 5), 1e-14);
  EXPECT_NEAR(B[0], 1 + 2 + 2 + 4, 1e-14);
  EXPECT_NEAR(S[0], 1.0, 1e-14);
}

TEST_F(DissipationSwitch, UnknownVariableResetsTheSignedSums) {
  gas_run(1);
  C.NART = 9;
  auto p = [](double v) { return state(1.0, {0, 0, 0}, v); };
  chain({p(1), p(2), p(4)});
  A = {5, 5, 5};
  B = {0, 2, 0};
  run();
  EXPECT_EQ(A, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(S, (std::vector<double>{1, 0, 1}));
}

TEST_F(DissipationSwitch, MachWeightingAndPower) {
  gas_run(1);
  C.NART = 6;
  C.NPOWER = 2;
  C.MACF = 1;
  C.FMACH = 0.5;
  const double c = sound(1.0, 1.0);
  // node 2: |A|/B = 1/3 -> (1/3)^2, times M / FMACH with M = 0.2
  chain({state(1.0, {0.2 * c, 0, 0}, 1.0), state(1.0, {0.2 * c, 0, 0}, 2.0),
         state(1.0, {1.5 * c, 0, 0}, 4.0)});
  run();
  const double M2 = 0.2 * c / std::sqrt(C.GAM * 2.0);
  EXPECT_NEAR(S[1], (1.0 / 9.0) * (M2 / 0.5), 1e-13);
  // node 3 is an extremum: X = 1; its Mach number 0.75 is above FMACH: weight 1
  EXPECT_NEAR(S[2], 1.0, 1e-14);
}

TEST_F(DissipationSwitch, WaveSwitchClampsThenRaises) {
  C.INODE = 2;
  C.Jwave = 3;
  C.DLOW = 0.2;
  C.DUPR = 0.8;
  C.NPOWER = 2;
  const std::vector<double> A = {0, -0.9, 0.1, 1e-10, -5e-11, 4};
  const std::vector<double> B = {0, 1.0, 1.0, 1e-10, 9.9e-11, 4};
  std::vector<double> S(6, -1);
  DISS_POW(B, A, S);
  const std::vector<double> want = {0.04, 0.64, 0.04, 0.64, 0.04, 0.64};
  for (int m = 0; m < 6; ++m) EXPECT_NEAR(S[m], want[m], 1e-15) << m;
}

TEST_F(DissipationSwitch, DefaultsGiveZeroWhereThereIsNoWave) {
  C.INODE = 1;
  C.Jwave = 4;
  const std::vector<double> A = {0, 0, 0, 2}, B = {0, 0, 0, 2};
  std::vector<double> S(4, -1);
  DISS_POW(B, A, S);
  EXPECT_EQ(S, (std::vector<double>{0, 0, 0, 1}));
}

// The switches skip pow for the power 1: the same bits only if this
// machine's pow(x, 1) gives x back, awkward values and a sweep of bit
// patterns over every exponent alike.
TEST(SwitchPower, PowerOneGivesTheLibraryPowBitForBit) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double big = std::numeric_limits<double>::max();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> xs = {0.0,  -0.0, tiny, 3 * tiny, 0x1.fffffffffffffp-1023, 0x1p-1022,
                            1e-300, 1.0 / 3.0, 0.1, 2.0 / 3.0, std::nextafter(1.0, 0.0), 1.0,
                            std::nextafter(1.0, 2.0), std::numbers::pi, 1e300, big, -1.0 / 3.0, -big, inf,
                            -inf};
  uint64_t bits = 0x9e3779b97f4a7c15ULL;
  for (int k = 0; k < 200000; ++k) {
    bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) xs.push_back(x);
  }
  for (const double x : xs) {
    const double p = std::pow(x, 1.0), s = gas::switch_power(x, 1.0);
    uint64_t a, b, c;
    std::memcpy(&a, &p, 8);
    std::memcpy(&b, &s, 8);
    std::memcpy(&c, &x, 8);
    ASSERT_EQ(a, c) << std::hexfloat << x;
    ASSERT_EQ(b, c) << std::hexfloat << x;
  }
  EXPECT_TRUE(std::isnan(gas::switch_power(std::nan(""), 1.0)));
  for (const double x : {0.3, 0.7, 1.7})
    for (const double y : {2.0, 3.0, 0.5}) EXPECT_EQ(gas::switch_power(x, y), std::pow(x, y));
}

}  // namespace
}  // namespace tharsil
