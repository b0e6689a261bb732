// The conical cross-section step: the annulus round a 10 degree cone at
// Mach 2 (fco, local time steps) at about 10k, 40k and 160k nodes, each at
// one thread and at every core.  Each iteration is one pseudo-time step of
// the plane (predictor, residual with the wall terms, guarded update,
// solution check); "per_node_step" is the wall-clock time of one node in
// one step.  The table at the end gives the microseconds per node and step
// at both thread counts and the speed-up.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/gas_step.hpp"
#include "bench/scratch_deck.hpp"
#include "bench/thread_table.hpp"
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

// Plane 1 of the annulus of nr x 4 nr quadrilaterals, warmed up as the
// perfect-gas runs are.
class ConeRun {
 public:
  explicit ConeRun(int nr) : deck_("case", cone_deck(nr, 4 * nr, "fco")) {
    a_ = gas_decks::cone_plane_one();
    bench_gas::warm_up([this] { step(); });
  }
  void step() { gas_decks::cone_section_step(a_); }
  int nodes() const { return C.INODE; }

 private:
  bench_deck::ScratchDeck deck_;
  PgasArrays a_;
};

void BM_ConeSectionStep(benchmark::State& state) { bench_threads::time_steps<ConeRun>(state); }

// 51 x 200, 101 x 400 and 201 x 800 nodes
BENCHMARK(BM_ConeSectionStep)
    ->ArgsProduct({{50, 100, 200}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_threads::run_with_table(argc, argv); }
