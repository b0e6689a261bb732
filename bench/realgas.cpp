// The two stages of the reacting step on a square of m x m four-node
// quadrilaterals (m = 100, 200, 400: about 10k, 40k and 160k nodes), five
// species H2 O2 H2O OH N2 and one reaction, the coefficient store in memory:
// a gas at rest with a warm spot.  "per_node_step" is the time of one call
// per node; stage 2 includes the nodal update.  The stages and the whole
// step of the time loop (stages, node records, measures) at one thread and
// at every core, by the wall clock, with the table of both after the runs;
// the one-thread step beside the peer's reacting solver per cell and step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/mechanism.hpp"
#include "bench/thread_table.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/realgas/rgas.hpp"
#include "solver/realgas/rgas_kernels.hpp"
#include "tests/realgas/rgas_cases.hpp"

namespace {

using namespace tharsil;

constexpr int NS = 5;

class ReactingSquare : rgas_test::StepArrays {
 public:
  explicit ReactingSquare(int m)
      : mech_(
            "ELEMENTS H O N END\nSPECIES H2 O2 H2O OH N2 END\nREACTIONS\n"
            "2H2+O2=>2H2O 1.0E8 0 0\nEND\n") {
    rgas_test::reacting_run(2, NS, mech_.i(), mech_.r());
    C.KREACT = 1;
    rgas_test::size_records();
    const int nn = (m + 1) * (m + 1), ne = m * m, km = C.KMIDEF;
    C.NEM = ne;
    C.INODE = nn;
    C.NEM2 = 2 * ne;
    C.NEM3 = 3 * ne;
    coord.resize(2 * nn);
    for (int j = 0; j <= m; ++j)
      for (int i = 0; i <= m; ++i) {
        coord[2 * (j * (m + 1) + i)] = double(i) / m;
        coord[2 * (j * (m + 1) + i) + 1] = double(j) / m;
      }
    table.assign(5 * ne, 0);
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        const int e = j * m + i, a = j * (m + 1) + i + 1;
        table[e] = 4;
        table[2 * ne + e] = static_cast<int32_t>(list.size());
        for (int n : {a, a + 1, a + m + 2, a + m + 1}) list.push_back(n);
      }
    size_arrays();
    pgas::build_element_blocks(table, list);
    const double Y[NS] = {0.02, 0.22, 0.0, 0.0, 0.76}, vel[2] = {0.0, 0.0};
    for (int n = 0; n < nn; ++n) {
      const double x = coord[2 * n] - 0.5, y = coord[2 * n + 1] - 0.5;
      const double T = 900.0 + 300.0 * std::exp(-40.0 * (x * x + y * y));
      rgas_test::mixture_node(mech_.i(), mech_.r(), T, 1e5, vel, Y, state.data() + n * km,
                              uold.data() + n * RGS.LUOLD);
    }
    // the coefficient store in memory
    C.NSTOR = 0;
    C.MEMTOL = ne * record_layout(element_use(C)).length(4);
    store.assign(static_cast<std::size_t>(C.MEMTOL), 0.0);
    a_ = view(mech_.ints(), mech_.reals());
    SHPST2_MEM({coord, list, table, yavg, store, element_use(C)});
    RGAS_STAGE1(a_);  // step 1: the lumped masses
    RGAS_STAGE2(a_);
    C.NDT = 2;
  }
  int nodes() const { return C.INODE; }
  void stage1() { RGAS_STAGE1(a_); }
  void stage2() {
    C.IRETRY = 0;
    RGAS_STAGE2(a_);
  }
  // the loop's step: both stages (redone on a cut), the node records, the measures
  void step() {
    RGAS_STEP(a_);
    BEGKMI(a_);
    reslcr(a_);
  }

 private:
  bench::LoadedMechanism mech_;
  RgasArrays a_;
};

// Threads of the run: the second argument, 0 for all cores.
template <void (ReactingSquare::*Stage)()>
void time_stage(benchmark::State& state) {
  const int threads = state.range(1) == 0 ? bench_threads::all_cores() : int(state.range(1));
  bench_threads::use_threads(threads);
  {
    ReactingSquare run(static_cast<int>(state.range(0)));
    for (auto _ : state) (run.*Stage)();
    state.counters["nodes"] = run.nodes();
    state.counters["threads"] = threads;
    state.counters["per_node_step"] = benchmark::Counter(
        run.nodes(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  bench_threads::use_threads(bench_threads::all_cores());
}

void BM_RgasStage1(benchmark::State& state) { time_stage<&ReactingSquare::stage1>(state); }
void BM_RgasStage2(benchmark::State& state) { time_stage<&ReactingSquare::stage2>(state); }
void BM_RgasStep(benchmark::State& state) { time_stage<&ReactingSquare::step>(state); }
BENCHMARK(BM_RgasStage1)
    ->ArgsProduct({{100, 200, 400}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RgasStage2)
    ->ArgsProduct({{100, 200, 400}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RgasStep)
    ->ArgsProduct({{100, 200, 400}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_threads::run_with_table(argc, argv); }
