// One output set of the perfect-gas family: the restart file, the node
// results with their accumulation file "pl.res" and the six volume views of
// the Mach 2 wedge (3n/2 x n four-node quadrilaterals, 10k and 40k nodes),
// written into a scratch directory, at one thread (/1) and on every core
// (/0); the time is the wall clock's (the records are made in the step's
// threads), `per_node` the time of one node.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/scratch_deck.hpp"
#include "bench/thread_table.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "tests/compressible/gas_decks.hpp"

namespace {

using namespace tharsil;

void BM_OutputSet(benchmark::State& state) {
  const std::filesystem::path home = std::filesystem::current_path();
  const int threads =
      state.range(1) == 0 ? bench_threads::all_cores() : static_cast<int>(state.range(1));
  bench_threads::use_threads(threads);
  {
    const int nj = int(state.range(0));
    const gas_decks::Deck d = gas_decks::wedge_deck(3 * nj / 2, nj, 1);
    bench_deck::ScratchDeck deck(d.name, d.text());
    CHK3D();
    PgasArrays a = march_prepare(pgas_prepare(pgas_arrays()));
    for (auto _ : state) pgas_outputs(a, false);
    state.counters["nodes"] = C.INODE;
    state.counters["threads"] = threads;
    state.counters["per_node"] = benchmark::Counter(
        double(C.INODE),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  bench_threads::use_threads(bench_threads::all_cores());
  std::filesystem::current_path(home);
}
BENCHMARK(BM_OutputSet)
    ->ArgsProduct({{80, 160}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
