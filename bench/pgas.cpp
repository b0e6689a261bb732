// The perfect-gas family's benchmark deck: the Mach 2 wedge with local time
// stepping at about 10k, 40k and 160k nodes.  Each iteration is one step of
// the time loop (predictor, residual, guarded update, solution check);
// "per_node_step" is the time of one node in one step.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/compressible/pgas.hpp"
#include "solver/driver/deck.hpp"
#include "solver/driver/globals.hpp"
#include "solver/mesh/solution_check.hpp"
#include "tests/compressible/gas_decks.hpp"

namespace {

using namespace tharsil;

// A wedge run set up in a scratch directory of its own.
class WedgeRun {
 public:
  explicit WedgeRun(int nj) {
    char tmpl[] = "/tmp/tharsil-bench-XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : ".";
    std::filesystem::current_path(dir_);
    rt::units::reset();
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    rt::units::open_memory(5, "1\n");
    rt::units::set_next_free(42);
    reset_globals();
    rt::WORK.clear();
    PG = PgasRun{};
    const gas_decks::Deck d = gas_decks::wedge_deck(3 * nj / 2, nj, 1000000);
    std::ofstream(d.name + ".thr") << d.text();
    READ_DECK();
    CHK3D();
    a_ = march_prepare(pgas_prepare(pgas_arrays()));
    for (int k = 0; k < 2; ++k) step();  // past the first step's report
    rt::units::open_memory(6);
    rt::units::open_memory(10);
  }
  ~WedgeRun() {
    rt::units::reset();
    std::error_code ec;
    std::filesystem::current_path("/tmp", ec);
    std::filesystem::remove_all(dir_, ec);
  }
  void step() {
    C.DT = PG.dt0;
    PGAS_STEP(a_);
    RESL(a_.state, a_.res, a_.normals, a_.fixed, a_.dt_node, a_.uref, a_.far_list, C.NFRNOD, a_.node_num);
    ++C.NDT;
  }
  int nodes() const { return C.INODE; }

 private:
  std::string dir_;
  PgasArrays a_;
};

void BM_WedgeStep(benchmark::State& state) {
  const std::filesystem::path home = std::filesystem::current_path();
  WedgeRun run(static_cast<int>(state.range(0)));
  for (auto _ : state) run.step();
  state.counters["nodes"] = run.nodes();
  state.counters["per_node_step"] =
      benchmark::Counter(run.nodes(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::current_path(home);
}

// 121 x 81, 241 x 161 and 481 x 321 nodes
BENCHMARK(BM_WedgeStep)->Arg(80)->Arg(160)->Arg(320)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
