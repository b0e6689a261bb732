// Transient heat conduction on n x n four-node squares of a unit plate
// (n = 100, 200, 400), numbered row by row: the left side at 400 K, the rest
// starting at 300 K, k = 10, rho c = 1e6, dt = 1 s.  Each iteration is one
// step: the heat element (coefficient records in memory) assembled and
// solved by the frontal solver.  "per_node_step" is the time of one node in
// one step, "front" the widest front.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/heat_plate.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/heat/heat_element.hpp"
#include "solver/frontal/frontal.hpp"

namespace {

using namespace tharsil;

struct Plate : bench_grid::HeatPlate {
  explicit Plate(int n) : HeatPlate(n) {
    const int a = n + 1, inode = a * a;
    C.IDIM = 2;
    C.NSTOR = 0;
    C.Refl = C.Refu = C.Reft = 1;
    C.DT = 1;
    C.CKX = C.CKY = C.CKZ = 10;
    C.DENP = 1000;
    C.PARCPC = 1000;
    build_store();
    node_val.assign(2 * static_cast<std::size_t>(inode), 0.0);
    fixed.assign(2 * static_cast<std::size_t>(inode), 0);
    for (int k = 0; k < inode; ++k) {
      node_val[static_cast<std::size_t>(k)] = k % a == 0 ? 400 : 300;
      fixed[static_cast<std::size_t>(k)] = k % a == 0 ? 1 : 0;
    }
    front = prepare(node_val, fixed);
  }
};

void BM_HeatStep(benchmark::State& state) {
  Plate p(static_cast<int>(state.range(0)));
  const FrontSystem sys = p.system();
  const HeatElementArrays ea = p.element_arrays(false);
  auto elem = [&](const ElementCall& c) { ELEM_HEAT(ea, c); };
  int steps = 0;
  for (auto _ : state) {
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    ++C.NDT;
    FRONT_HEAT(sys, elem);
    ++steps;
    benchmark::DoNotOptimize(p.eq_sol.data());
  }
  // the semi-infinite solid's profile after the steps (alpha 1e-5, 1 s each)
  const int a = static_cast<int>(state.range(0)) + 1;
  double worst = 0;
  for (int k = 0; k < a * a; ++k) {
    const double x = double(k % a) / (a - 1);
    const double exact = 300 + 100 * std::erfc(x / (2 * std::sqrt(1e-5 * steps)));
    worst = std::max(worst, std::abs(p.eq_sol[static_cast<std::size_t>(k)] - exact));
  }
  state.counters["erfc_error"] = worst;
  state.counters["per_node_step"] = benchmark::Counter(
      static_cast<double>(C.INODE),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["front"] = FR.MAXWAV - 1;
  rt::units::reset();
}

BENCHMARK(BM_HeatStep)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeatStep)->Arg(200)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeatStep)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
