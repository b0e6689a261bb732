// One output set of the perfect-gas family: the restart file, the node
// results with their accumulation file "pl.res" and the six volume views of
// the Mach 2 wedge (3n/2 x n four-node quadrilaterals, 10k and 40k nodes),
// written into a scratch directory, at one thread (/1) and on every core
// (/0); the time is the wall clock's (the records are made in the step's
// threads), `per_node` the time of one node.
#include <benchmark/benchmark.h>

#include "bench/scratch_deck.hpp"
#include "bench/thread_table.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "tests/compressible/gas_decks.hpp"

namespace {

using namespace tharsil;

// The output set of the wedge of 3n/2 x n elements, as a step of time_steps.
class OutputSet {
 public:
  explicit OutputSet(int nj)
      : deck_(gas_decks::wedge_deck(3 * nj / 2, nj, 1)), scratch_(deck_.name, deck_.text()) {
    CHK3D();
    a_ = march_prepare(pgas_prepare(pgas_arrays()));
  }
  void step() { pgas_outputs(a_, false); }
  double nodes() const { return C.INODE; }

 private:
  gas_decks::Deck deck_;
  bench_deck::ScratchDeck scratch_;
  PgasArrays a_;
};

void BM_OutputSet(benchmark::State& state) {
  bench_threads::time_steps<OutputSet>(state, "per_node");
}
BENCHMARK(BM_OutputSet)
    ->ArgsProduct({{80, 160}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
