// One output set of the perfect-gas family: the restart file, the node
// results with their accumulation file "pl.res" and the six volume views of
// the Mach 2 wedge (3n/2 x n four-node quadrilaterals, 10k and 40k nodes),
// written into a scratch directory; `per_node` is the time of one node.
#include <benchmark/benchmark.h>

#include "bench/scratch_deck.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "tests/compressible/gas_decks.hpp"

namespace {

using namespace tharsil;

void BM_OutputSet(benchmark::State& state) {
  const int nj = int(state.range(0));
  const gas_decks::Deck d = gas_decks::wedge_deck(3 * nj / 2, nj, 1);
  bench_deck::ScratchDeck deck(d.name, d.text());
  CHK3D();
  PgasArrays a = march_prepare(pgas_prepare(pgas_arrays()));
  for (auto _ : state) pgas_outputs(a, false);
  state.counters["nodes"] = C.INODE;
  state.counters["per_node"] = benchmark::Counter(
      double(C.INODE), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OutputSet)->Arg(80)->Arg(160)->Unit(benchmark::kMillisecond);

}  // namespace
