// A steady user run of equa = 1, 3, 6 uncoupled unknowns on 200 x 200
// four-node squares of the unit plate: unknown k fixed at k on the left side
// and at 0 on the right.  Each iteration is one solve: the user element
// (coefficient records in memory) assembled and solved by the frontal
// solver.  "per_unknown" is the time of one unknown in one solve; the front
// is `equa` times wider, so it may grow at most as equa^2.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/heat_plate.hpp"
#include "bench/scratch_deck.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/heat/heat_element.hpp"
#include "solver/frontal/frontal.hpp"

namespace {

using namespace tharsil;

struct UserPlate : bench_grid::HeatPlate {
  UserPlate(int n, int equa) : HeatPlate(n) {
    const int a = n + 1, inode = a * a;
    C.ITYPE = 7;
    C.IDEF = C.KMIDEF = equa;
    C.IDIM = 2;
    C.ISTEAD = 1;
    C.NSTOR = 0;
    C.Refl = C.Refu = C.Reft = 1;
    C.CKX = C.CKY = C.CKZ = 1;
    build_store();
    const std::size_t slots = static_cast<std::size_t>(inode) * static_cast<std::size_t>(equa + 1);
    node_val.assign(slots, 0.0);
    fixed.assign(slots, 0);
    for (int i = 0; i < inode; ++i)
      for (int k = 0; k < equa; ++k) {
        const std::size_t w = static_cast<std::size_t>(i * equa + k);
        node_val[w] = i % a == 0 ? k + 1.0 : 0.0;
        fixed[w] = i % a == 0 || i % a == n ? 1 : 0;
      }
    front = prepare(node_val, fixed, equa, FrontFamily::User);
  }
};

void BM_UserSolve(benchmark::State& state) {
  UserPlate p(200, static_cast<int>(state.range(0)));
  const FrontSystem sys = p.system();
  const HeatElementArrays ea = p.element_arrays(true);
  auto elem = [&](const ElementCall& c) { ELEM_HEAT(ea, c); };
  // the spill file of the eliminated equations, as the run opens it
  const bench_deck::ScratchDir dir;
  rt::units::open(U.IFRNT, dir.file("front.tmp"), rt::units::Form::Unformatted,
                  rt::units::Status::Unknown);
  rt::units::set_scratch(U.IFRNT);
  for (auto _ : state) {
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    C.NDT = 1;
    FRONT_USER(sys, elem);
    benchmark::DoNotOptimize(p.eq_sol.data());
  }
  state.counters["per_unknown"] = benchmark::Counter(
      static_cast<double>(FR.NTDOF),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["front"] = FR.MAXWAV - 1;
  rt::units::reset();
}

BENCHMARK(BM_UserSolve)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserSolve)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserSolve)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
