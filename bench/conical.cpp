// The conical cross-section step: the annulus round a 10 degree cone at
// Mach 2 (fco, local time steps) at about 10k, 40k and 160k nodes.  Each
// iteration is one pseudo-time step of the plane (predictor, residual with
// the wall terms, guarded update, solution check) on one thread (the node
// loops it shares with the planar step would take every core otherwise);
// "per_node_step" is the time of one node in one step.
#include <benchmark/benchmark.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <string>

#include "bench/scratch_deck.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "tests/compressible/cone_decks.hpp"

namespace {

using namespace tharsil;

std::string cone_deck(int nr, int nt, const char* method) {
  gas_decks::Deck d = gas_decks::cone_annulus(10.0, 0.8, nr, nt, 2.0, method);
  std::string t = d.text();
  return t.insert(t.rfind("*endd"), "*plan\n1.0 1.0\n");
}

void BM_ConeSectionStep(benchmark::State& state) {
  const int nr = static_cast<int>(state.range(0)), nt = 4 * nr;
#ifdef _OPENMP
  omp_set_num_threads(1);
#endif
  const bench_deck::ScratchDeck deck("case", cone_deck(nr, nt, "fco"));
  const PgasArrays a = gas_decks::cone_plane_one();
  for (int k = 0; k < 2; ++k) gas_decks::cone_section_step(a);  // past the first step's report
  rt::units::open_memory(6);
  rt::units::open_memory(10);
  for (auto _ : state) gas_decks::cone_section_step(a);
  state.counters["nodes"] = C.INODE;
  state.counters["per_node_step"] = benchmark::Counter(
      C.INODE, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 51 x 200, 101 x 400 and 201 x 800 nodes
BENCHMARK(BM_ConeSectionStep)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace
