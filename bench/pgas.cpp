// The perfect-gas family's benchmark decks: the Mach 2 wedge with local time
// stepping at about 10k, 40k and 160k nodes, and a k-epsilon flat plate with
// its wall function at about 10k and 40k nodes.  Each iteration is one step
// of the time loop (predictor, residual, guarded update, wall function,
// solution check); "per_node_step" is the time of one node in one step.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/compressible/pgas.hpp"
#include "solver/compressible/turbulent.hpp"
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

// A turbulent flat plate (Mach 0.2, Re 1e7, rows stretched from the wall)
// set up in a scratch directory of its own.
class PlateRun {
 public:
  explicit PlateRun(int nj) {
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
    const int ni = 2 * nj;
    const double T0 = 288.0, mu0 = 1.8126880206768785e-05, U0 = 0.2 * std::sqrt(1.4 * 287.0 * T0);
    const double rho0 = 1e7 * mu0 / U0, p0 = rho0 * 287.0 * T0;
    gas_decks::Deck d = gas_decks::quad_deck(ni, nj, [](double x, double t) {
      return std::array<double, 2>{x, 0.05 * (std::exp(4.0 * t) - 1.0) / (std::exp(4.0) - 1.0)};
    }, {1, 0, 0, 0});
    d.name = "plate";
    d.exec = {"turb = on", "visc = on", "loco = on"};
    d.prop.push_back("esio = 0.001");
    char buf[160];
    std::snprintf(buf, sizeof buf, "redn = %.10e\nrepr = %.10e\nreft = %.4f\nrefl = 1.0", rho0, p0, T0);
    d.flcn = {"iter = 1000000", "npri = 100000000", "dt = 0.001", "resi = 1.0e-30", buf};
    d.init = {gas_decks::init_line(1, int(d.nodes.size()), rho0, U0, 0, 0, p0)};
    std::ofstream(d.name + ".thr") << d.text();
    READ_DECK();
    CHK3D_TB();
    a_ = turb_march_prepare(pgas_prepare(pgas_arrays()));
    for (int k = 0; k < 2; ++k) step();  // past the first step's report
    rt::units::open_memory(6);
    rt::units::open_memory(10);
  }
  ~PlateRun() {
    rt::units::reset();
    std::error_code ec;
    std::filesystem::current_path("/tmp", ec);
    std::filesystem::remove_all(dir_, ec);
  }
  void step() {
    C.DT = PG.dt0;
    TURB_STEP(a_);
    turb_after_step(a_);
    ++C.NDT;
  }
  int nodes() const { return C.INODE; }

 private:
  std::string dir_;
  PgasArrays a_;
};

void BM_TurbulentPlateStep(benchmark::State& state) {
  const std::filesystem::path home = std::filesystem::current_path();
  PlateRun run(static_cast<int>(state.range(0)));
  for (auto _ : state) run.step();
  state.counters["nodes"] = run.nodes();
  state.counters["per_node_step"] =
      benchmark::Counter(run.nodes(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::current_path(home);
}

// 141 x 71 and 281 x 141 nodes
BENCHMARK(BM_TurbulentPlateStep)->Arg(70)->Arg(140)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
