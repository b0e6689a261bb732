// The perfect-gas family's benchmark decks: the Mach 2 wedge with local time
// stepping at about 10k, 40k, 160k and 640k nodes, the same wedge run
// axisymmetric (a 10 degree cone on the axis y = 0) at about 10k and 40k, the
// wedge extruded to 8-node hexahedra between slip walls at about 10k, 40k and
// 160k, and a k-epsilon flat plate
// with its wall function at about 10k and 40k nodes, each at one thread and
// at every core.  Each iteration is one step of the time loop (predictor,
// residual, guarded update, wall function, solution check); "per_node_step"
// is the wall-clock time of one node in one step (the threads' time is not
// the calling thread's).  The table at the end gives the
// microseconds per node and step at both thread counts and the speed-up.
#include <benchmark/benchmark.h>
#include <unistd.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/gas_step.hpp"
#include "bench/scratch_deck.hpp"
#include "bench/thread_table.hpp"
#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/driver/deck.hpp"
#include "tests/compressible/gas_decks.hpp"

namespace {

using namespace tharsil;
using bench_threads::time_steps;

// A run of a deck in a scratch directory of its own, with the units in
// memory; the deck is read and laid out, then `prepare` gives the views.
class ScratchRun {
 public:
  template <class Prepare>
  ScratchRun(const gas_decks::Deck& d, Prepare prepare) : deck_(d.name, d.text()) {
    a_ = prepare();
  }
  int nodes() const { return C.INODE; }

 protected:
  bench_deck::ScratchDeck deck_;
  PgasArrays a_;
};

// A laminar run of a deck.
class LaminarRun : public ScratchRun {
 public:
  explicit LaminarRun(const gas_decks::Deck& d)
      : ScratchRun(d, [] {
          CHK3D();
          return march_prepare(pgas_prepare(pgas_arrays()));
        }) {
    bench_gas::warm_up([this] { step(); });
  }
  void step() {
    bench_gas::checked_step(a_, [](PgasArrays& a) { PGAS_STEP(a); });
  }
};

// The wedge of 3 nj / 2 x nj quadrilaterals, planar or axisymmetric.
gas_decks::Deck wedge(int nj, const char* dime) {
  gas_decks::Deck d = gas_decks::wedge_deck(3 * nj / 2, nj, 1000000);
  d.dime = dime;
  return d;
}

struct WedgeRun : LaminarRun {
  explicit WedgeRun(int nj) : LaminarRun(wedge(nj, "2d")) {}
};
struct AxialWedgeRun : LaminarRun {
  explicit AxialWedgeRun(int nj) : LaminarRun(wedge(nj, "ax")) {}
};
// 3 n / 2 x n x n / 2 hexahedra, cells of about 1 / n a side.
struct HexWedgeRun : LaminarRun {
  explicit HexWedgeRun(int n)
      : LaminarRun(gas_decks::wedge3d_deck(3 * n / 2, n, n / 2, 0.5, 1000000)) {}
};

void BM_WedgeStep(benchmark::State& state) { time_steps<WedgeRun>(state); }
void BM_AxialWedgeStep(benchmark::State& state) { time_steps<AxialWedgeRun>(state); }
void BM_HexWedgeStep(benchmark::State& state) { time_steps<HexWedgeRun>(state); }

// 121 x 81, 241 x 161, 481 x 321 and 961 x 641 nodes
BENCHMARK(BM_WedgeStep)
    ->ArgsProduct({{80, 160, 320, 640}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

// 121 x 81 and 241 x 161 nodes
BENCHMARK(BM_AxialWedgeStep)
    ->ArgsProduct({{80, 160}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

// 34 x 23 x 12, 55 x 37 x 19 and 88 x 59 x 30 nodes
BENCHMARK(BM_HexWedgeStep)
    ->ArgsProduct({{22, 36, 58}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

// The turbulent flat plate, rows stretched from the wall.
std::vector<double> plate_rows(int nj) {
  std::vector<double> ys;
  for (int j = 0; j <= nj; ++j)
    ys.push_back(0.05 * (std::exp(4.0 * j / nj) - 1.0) / (std::exp(4.0) - 1.0));
  return ys;
}

class PlateRun : public ScratchRun {
 public:
  explicit PlateRun(int nj)
      : ScratchRun(gas_decks::plate_deck(2 * nj, plate_rows(nj), 1000000), [] {
          CHK3D_TB();
          return turb_march_prepare(pgas_prepare(pgas_arrays()));
        }) {
    bench_gas::warm_up([this] { step(); });
  }
  void step() {
    C.DT = PG.dt0;
    TURB_STEP(a_);
    turb_after_step(a_);
    ++C.NDT;
  }
};

// The same plate laminar: the viscous step without k and epsilon.
gas_decks::Deck laminar_plate(int nj) {
  gas_decks::Deck d = gas_decks::plate_deck(2 * nj, plate_rows(nj), 1000000);
  d.exec = {"visc = on", "loco = on"};
  return d;
}
struct LaminarPlateRun : LaminarRun {
  explicit LaminarPlateRun(int nj) : LaminarRun(laminar_plate(nj)) {}
};

void BM_TurbulentPlateStep(benchmark::State& state) { time_steps<PlateRun>(state); }
void BM_LaminarPlateStep(benchmark::State& state) { time_steps<LaminarPlateRun>(state); }

// 141 x 71 and 281 x 141 nodes
BENCHMARK(BM_TurbulentPlateStep)
    ->ArgsProduct({{70, 140}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();
BENCHMARK(BM_LaminarPlateStep)
    ->ArgsProduct({{70, 140}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_threads::run_with_table(argc, argv); }
