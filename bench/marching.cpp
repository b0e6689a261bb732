// The space march of a 10 degree cone at Mach 2 (Taylor-Maccoll start) on
// 401 stations of 21, 81 and 321 points.  Each iteration marches stations 3
// to 401 after a fresh start (not timed); "ns_per_point" is the time of one
// station point, "subiter_per_station" the sub-iterations of a station and
// "allocations" what the timed stations allocated (none).
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/scratch_deck.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/marching/march_state.hpp"
#include "solver/marching/slar.hpp"
#include "tests/support/counting_new.hpp"

namespace {

using namespace tharsil;

constexpr int kStations = 401;

std::string cone_deck(int niy) {
  std::string t = "*titl\ncone\n*exec\nanal = slar\ndime = ax\nfile = cone\n*prop\nniy = " +
                  std::to_string(niy) + "\n*flcn\nfmac = 2.0\nnfar = 1\n*slar\n";
  char buf[64];
  for (int i = 0; i < kStations; ++i) {
    const double x = double(i) / (kStations - 1);
    std::snprintf(buf, sizeof buf, "%.12f, %.12f\n", x, x * std::tan(10.0 * M_PI / 180));
    t += buf;
  }
  return t + "*endd\n";
}

void BM_ConeMarch(benchmark::State& state) {
  const int niy = static_cast<int>(state.range(0));
  const bench_deck::ScratchDeck deck("cone", cone_deck(niy));
  const SlarArrays a = slar_layout();
  slar_read_body(a);
  SlarMarch m(a);
  long sub = 0, stations = 0;
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    m.start();
    g_allocations = 0;
    g_counting = true;
    state.ResumeTiming();
    for (int k = 3; k <= C.NIX; ++k) sub += m.station(k);
    state.PauseTiming();
    g_counting = false;
    allocations += g_allocations;
    stations += C.NIX - 2;
    state.ResumeTiming();
  }
  state.counters["ns_per_point"] = benchmark::Counter(
      1e-9 * double(C.NIX - 2) * niy,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["subiter_per_station"] = double(sub) / double(stations);
  state.counters["allocations"] = double(allocations);
}

BENCHMARK(BM_ConeMarch)->Arg(21)->Arg(81)->Arg(321)->Unit(benchmark::kMillisecond);

}  // namespace
