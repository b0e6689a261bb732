// The frontal solver on 2D Laplace: n x n four-node squares numbered row by
// row, one unknown per node, zero on the boundary and a unit source.  Each
// iteration is one solve (assembly, elimination, store, back substitution),
// at one thread and on every core (the second argument: 0 every core);
// "per_unknown" is its wall-clock time per unknown, "store_per_unknown" the
// doubles the equation store holds per unknown, "front" the widest front and
// "prepare_ms" the preparation's time (the pre-pass with its choice of the
// element order; the squares keep theirs).
// `BM_FrontalCavity` solves the main system of the mixed method on the Re 100
// lid-driven cavity (n x n nine-node squares), its element matrices kept from
// one solve of the family's own set-up and given again at every solve.  When
// SuiteSparse is found the same matrices, assembled here once in compressed
// columns, are factorised and solved by UMFPACK (and the symmetric positive
// definite Laplace ones by CHOLMOD) for comparison, with their peak memory
// per unknown; without it the benchmark says so and times the frontal
// solver alone.  The table at the end puts the Laplace figures side by side
// with their ratios to UMFPACK.
// `BM_FrontalPoorOrder` solves Laplace on a 4n x n rectangle whose elements
// (and nodes) are numbered row by row along its length, a front of 4n where
// n would do: with the deck's order (renumber 0) and with the pre-pass's
// renumbering (renumber 1), beside UMFPACK on the same matrix
// (`BM_UmfpackRectangle`); `BM_FrontalPrepare` times the preparation alone
// with and without the choice of the order.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/scratch_deck.hpp"
#include "bench/square_grid.hpp"
#include "bench/thread_table.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/frontal/front_lists.hpp"
#include "solver/frontal/frontal.hpp"
#include "solver/incompressible/implicit/inco.hpp"
#include "tests/e2e/inco_decks.hpp"

#ifdef THARSIL_HAVE_SUITESPARSE
#include <cholmod.h>
#include <umfpack.h>
#endif

namespace {

using namespace tharsil;

// The bilinear square's Laplace matrix (any size) and its load h^2/4 per node.
double square_k(int i, int j) {
  if (i == j) return 2.0 / 3.0;
  const int d = (i - j + 4) % 4;
  return d == 2 ? -1.0 / 3.0 : -1.0 / 6.0;
}

struct Grid : bench_grid::SquareGrid {
  std::vector<int32_t> fixed;
  std::vector<double> yavg, store, start;
  FrontArrays front;

  explicit Grid(int n) : Grid(n, n) {}
  Grid(int nx, int ny) : SquareGrid(nx, ny) {
    const int a = nx + 1, nem = nx * ny, inode = a * (ny + 1);
    C.IDIM = 1;  // the element matrix is known: no coefficient records
    C.NSTOR = 2;
    yavg.assign(static_cast<std::size_t>(nem), 0.0);
    store.assign(1, 0.0);
    start.assign(static_cast<std::size_t>(inode), 0.0);
    fixed.assign(static_cast<std::size_t>(inode), 0);
    for (int k = 0; k < inode; ++k) {
      const int x = k % a, y = k / a;
      if (x == 0 || y == 0 || x == nx || y == ny) fixed[static_cast<std::size_t>(k)] = 1;
    }
    front = prepare(start, fixed);
  }

  FrontSystem system() {
    return FrontSystem{StoreArrays{coords, node_list, elem_table, yavg, store, element_use(C)},
                       node_dof, node_last, eq_sol, front};
  }
};

void element(const ElementCall& c) {
  const double h2 = 1.0;  // unit cells: the answer scales by h^2
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) c.elmat[static_cast<std::size_t>(4 * r + k)] = square_k(r, k);
    c.elrhs[static_cast<std::size_t>(r)] = h2 / 4;
  }
}

// The grid of nx x ny squares, its preparation timed ("prepare_ms": the
// pre-pass and its choice of the order among it), then solved once per
// iteration on `threads` threads; the counters of the solve.
void time_grid(benchmark::State& state, int nx, int ny, bool renumber, int threads) {
  bench_threads::use_threads(threads);
  FRONT_RENUMBER = renumber;
  front::forget_order();
  const auto t0 = std::chrono::steady_clock::now();
  Grid g(nx, ny);
  const std::chrono::duration<double, std::milli> prepare = std::chrono::steady_clock::now() - t0;
  FRONT_RENUMBER = true;
  const FrontSystem s = g.system();
  for (auto _ : state) {
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    FRONT_HEAT(s, element);
    benchmark::DoNotOptimize(g.eq_sol.data());
  }
  bench_threads::use_threads(1);
  const double unknowns = FR.NTDOF;
  state.counters["threads"] = threads;
  state.counters["unknowns"] = unknowns;
  state.counters["per_unknown"] = benchmark::Counter(
      unknowns, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["store_per_unknown"] = static_cast<double>(FR.KEL) / unknowns;
  state.counters["front"] = FR.MAXWAV - 1;
  state.counters["peak_bytes_per_unknown"] = 4.0 * static_cast<double>(FR.MEMUSE) / unknowns;
  state.counters["prepare_ms"] = prepare.count();
  rt::units::reset();
}

void BM_Frontal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads =
      state.range(1) == 0 ? bench_threads::all_cores() : static_cast<int>(state.range(1));
  time_grid(state, n, n, true, threads);
}

// Strips numbered across their long side: fronts of 602 and 1,202
// unknowns, whose rows are shared out to the team.
void BM_FrontalWide(benchmark::State& state) {
  const int threads =
      state.range(1) == 0 ? bench_threads::all_cores() : static_cast<int>(state.range(1));
  time_grid(state, static_cast<int>(state.range(0)), 16, false, threads);
}

void BM_FrontalPoorOrder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  time_grid(state, 4 * n, n, state.range(1) != 0, 1);
}

// The preparation alone on the rectangle of BM_FrontalPoorOrder (aspect 4)
// or the square (aspect 1, whose order is kept), with and without the
// choice of the order: "per_element" its time per element.
void BM_FrontalPrepare(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), aspect = static_cast<int>(state.range(2));
  Grid g(aspect * n, n);
  FRONT_RENUMBER = state.range(1) != 0;
  for (auto _ : state) {
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    state.PauseTiming();
    front::forget_order();
    state.ResumeTiming();
    g.front = g.prepare(g.start, g.fixed);
    benchmark::DoNotOptimize(g.front.order.get());
  }
  FRONT_RENUMBER = true;
  state.counters["per_element"] = benchmark::Counter(
      double(aspect) * n * n,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["front"] = FR.MAXWAV - 1;
  rt::units::reset();
}

BENCHMARK(BM_Frontal)
    ->ArgsProduct({{100}, {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Frontal)
    ->ArgsProduct({{200, 400}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FrontalWide)
    ->ArgsProduct({{600, 1200}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FrontalPrepare)
    ->ArgNames({"n", "renumber", "aspect"})
    ->ArgsProduct({{100, 200}, {0, 1}, {1, 4}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontalPoorOrder)
    ->ArgNames({"n", "renumber"})
    ->ArgsProduct({{50, 100}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The mixed method's main system on the Re 100 lid-driven cavity of n x n
// nine-node squares: the family's set-up and layout, then one frontal solve
// whose element matrices and right-hand sides are kept, with each element's
// equations.  The system stays in the work array while the object lives.
struct Cavity {
  bench_deck::ScratchDeck deck;
  FrontSystem sys;
  std::vector<std::vector<int64_t>> eqs;
  std::vector<std::vector<double>> mats, rhss;

  static std::string text(int n) {
    inco_decks::Deck d = inco_decks::lid_cavity("mix", {.nx = n, .ny = n, .order = 2});
    d.name = "cavity";
    return d.text();
  }
  explicit Cavity(int n) : deck("cavity", text(n)) {
    INCO_ADRS();
    IncArrays a = inco_arrays();
    PEN_PREPARE(a);
    FRONT_FILE_OPEN();
    ISECND = 0;
    C.ISMODE = 0;
    C.NDT = 1;
    DOF_INC(a.elem_table, a.node_list, a.node_dof);
    const FrontArrays fa = front_prepare(FrontFamily::Inc, a.elem_table, a.node_list, a.node_last,
                                         a.node_dof, a.state, a.bc_flags, a.eq_sol);
    sys = FrontSystem{a.store_arrays(), a.node_dof, a.node_last, a.eq_sol, fa};
    const IncElementData data{a.node_list, a.node_dof, a.ifr};
    const std::size_t nem = static_cast<std::size_t>(C.NEM),
                      inode = static_cast<std::size_t>(C.INODE);
    eqs.resize(nem);
    mats.resize(nem);
    rhss.resize(nem);
    const std::vector<double> start(a.eq_sol.begin(), a.eq_sol.end());
    FRONT_INC(sys, [&](const ElementCall& c) {
      ELEM_INC(c, data);
      const std::size_t e = static_cast<std::size_t>(c.e - 1);
      mats[e].assign(c.elmat.begin(), c.elmat.end());
      rhss[e].assign(c.elrhs.begin(), c.elrhs.end());
      for (int32_t k = 0; k < a.elem_table[e]; ++k) {
        const int32_t node = a.node_list[static_cast<std::size_t>(c.p + k)];
        const int64_t g0 = node == 1 ? 0 : a.node_dof[inode + static_cast<std::size_t>(node - 2)];
        for (int32_t u = 1; u <= a.node_dof[static_cast<std::size_t>(node - 1)]; ++u)
          eqs[e].push_back(g0 + u);
      }
    });
    std::copy(start.begin(), start.end(), a.eq_sol.begin());  // the same start at every solve
  }
  ~Cavity() { FRONT_FILE_CLOSE(); }
  // The kept matrices as the element routine.
  void replay(const ElementCall& c) const {
    const std::size_t e = static_cast<std::size_t>(c.e - 1);
    std::copy(mats[e].begin(), mats[e].end(), c.elmat.begin());
    std::copy(rhss[e].begin(), rhss[e].end(), c.elrhs.begin());
  }
};

void BM_FrontalCavity(benchmark::State& state) {
  const int threads =
      state.range(1) == 0 ? bench_threads::all_cores() : static_cast<int>(state.range(1));
  const Cavity cav(static_cast<int>(state.range(0)));
  const std::vector<double> start(cav.sys.eq_sol.begin(), cav.sys.eq_sol.end());
  bench_threads::use_threads(threads);
  for (auto _ : state) {
    std::copy(start.begin(), start.end(), cav.sys.eq_sol.begin());
    FRONT_INC(cav.sys, [&](const ElementCall& c) { cav.replay(c); });
    benchmark::DoNotOptimize(cav.sys.eq_sol.data());
  }
  bench_threads::use_threads(1);
  state.counters["threads"] = threads;
  const double unknowns = FR.NTDOF;
  state.counters["unknowns"] = unknowns;
  state.counters["per_unknown"] = benchmark::Counter(
      unknowns, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["front"] = FR.MAXWAV - 1;
}

BENCHMARK(BM_FrontalCavity)
    ->ArgsProduct({{32, 64}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifndef THARSIL_HAVE_SUITESPARSE
// Said once before the runs, so that a table without the peers is not
// taken for one with them.
const bool kNoPeers = [] {
  std::printf(
      "SuiteSparse (Debian's libsuitesparse-dev) was not found when this benchmark "
      "was built: UMFPACK and CHOLMOD are not timed.\n");
  return true;
}();
#endif

#ifdef THARSIL_HAVE_SUITESPARSE

// A matrix in compressed columns with its right-hand side.
struct Csc {
  int64_t n = 0;
  std::vector<int64_t> p, i;
  std::vector<double> x, b;
};

// (column, row) -> value, summed over the elements.
using Triplets = std::map<std::pair<int64_t, int64_t>, double>;

void compress(const Triplets& t, Csc& c) {
  c.p.assign(static_cast<std::size_t>(c.n + 1), 0);
  for (const auto& [rc, val] : t) {
    ++c.p[static_cast<std::size_t>(rc.first + 1)];
    c.i.push_back(rc.second);
    c.x.push_back(val);
  }
  for (int64_t k = 0; k < c.n; ++k)
    c.p[static_cast<std::size_t>(k + 1)] += c.p[static_cast<std::size_t>(k)];
}

// Laplace on nx x ny squares, zero on the boundary.
Csc laplace_csc(int nx, int ny) {
  const int mx = nx - 1, my = ny - 1;
  auto id = [&](int x, int y) {
    return (x < 1 || y < 1 || x > mx || y > my) ? -1 : (x - 1) + mx * (y - 1);
  };
  Triplets t;
  Csc c;
  c.n = int64_t(mx) * my;
  c.b.assign(static_cast<std::size_t>(c.n), 0.0);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int v[4] = {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
      for (int r = 0; r < 4; ++r) {
        if (v[r] < 0) continue;
        c.b[static_cast<std::size_t>(v[r])] += 0.25;
        for (int k = 0; k < 4; ++k)
          if (v[k] >= 0) t[{v[k], v[r]}] += square_k(r, k);  // (column, row)
      }
    }
  compress(t, c);
  return c;
}
Csc laplace_csc(int n) { return laplace_csc(n, n); }

// The cavity's free equations in compressed columns, the prescribed
// unknowns' terms moved to the right-hand side.
Csc cavity_csc(const Cavity& cav) {
  const auto fixed = [&](int64_t g) {
    return cav.sys.front.fixed_eq[static_cast<std::size_t>(g - 1)] == 1;
  };
  std::vector<int64_t> id(static_cast<std::size_t>(FR.NTDOF) + 1, -1);
  Csc c;
  for (int64_t g = 1; g <= FR.NTDOF; ++g)
    if (!fixed(g)) id[static_cast<std::size_t>(g)] = c.n++;
  c.b.assign(static_cast<std::size_t>(c.n), 0.0);
  Triplets t;
  for (std::size_t e = 0; e < cav.eqs.size(); ++e) {
    const std::vector<int64_t>& q = cav.eqs[e];
    const std::size_t n = q.size();
    for (std::size_t r = 0; r < n; ++r) {
      const int64_t row = id[static_cast<std::size_t>(q[r])];
      if (row < 0) continue;
      c.b[static_cast<std::size_t>(row)] += cav.rhss[e][r];
      for (std::size_t k = 0; k < n; ++k) {
        const double v = cav.mats[e][r * n + k];
        const int64_t col = id[static_cast<std::size_t>(q[k])];
        if (col >= 0)
          t[{col, row}] += v;
        else
          c.b[static_cast<std::size_t>(row)] -=
              v * cav.sys.eq_sol[static_cast<std::size_t>(q[k] - 1)];
      }
    }
  }
  compress(t, c);
  return c;
}

// Analysis, factorisation and solve of one matrix per iteration.
void time_umfpack(benchmark::State& state, const Csc& c) {
  std::vector<double> x(static_cast<std::size_t>(c.n));
  double info[UMFPACK_INFO], peak = 0;
  for (auto _ : state) {
    void *sym = nullptr, *num = nullptr;
    umfpack_dl_symbolic(c.n, c.n, c.p.data(), c.i.data(), c.x.data(), &sym, nullptr, info);
    umfpack_dl_numeric(c.p.data(), c.i.data(), c.x.data(), sym, &num, nullptr, info);
    peak = info[UMFPACK_PEAK_MEMORY] * info[UMFPACK_SIZE_OF_UNIT];
    umfpack_dl_solve(UMFPACK_A, c.p.data(), c.i.data(), c.x.data(), x.data(), c.b.data(), num,
                     nullptr, info);
    umfpack_dl_free_symbolic(&sym);
    umfpack_dl_free_numeric(&num);
  }
  state.counters["per_unknown"] =
      benchmark::Counter(static_cast<double>(c.n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  state.counters["peak_bytes_per_unknown"] = peak / static_cast<double>(c.n);
}

void BM_Umfpack(benchmark::State& state) {
  time_umfpack(state, laplace_csc(static_cast<int>(state.range(0))));
}

// The rectangle of BM_FrontalPoorOrder (UMFPACK orders it itself).
void BM_UmfpackRectangle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  time_umfpack(state, laplace_csc(4 * n, n));
}

// CHOLMOD takes symmetric positive definite matrices: not the cavity's.
void BM_UmfpackCavity(benchmark::State& state) {
  const Cavity cav(static_cast<int>(state.range(0)));
  const Csc c = cavity_csc(cav);
  state.counters["unknowns"] = static_cast<double>(c.n);
  time_umfpack(state, c);
}

void BM_Cholmod(benchmark::State& state) {
  Csc c = laplace_csc(static_cast<int>(state.range(0)));
  cholmod_common cm;
  cholmod_l_start(&cm);
  cholmod_sparse A{};
  A.nrow = A.ncol = static_cast<std::size_t>(c.n);
  A.nzmax = c.x.size();
  A.p = c.p.data();
  A.i = c.i.data();
  A.x = c.x.data();
  A.stype = 1;  // the upper triangle is read
  A.itype = CHOLMOD_LONG;
  A.xtype = CHOLMOD_REAL;
  A.dtype = CHOLMOD_DOUBLE;
  A.sorted = 1;
  A.packed = 1;
  cholmod_dense* b = cholmod_l_zeros(A.nrow, 1, CHOLMOD_REAL, &cm);
  std::copy(c.b.begin(), c.b.end(), static_cast<double*>(b->x));
  double peak = 0;
  for (auto _ : state) {
    cm.memory_usage = cm.memory_inuse;
    cholmod_factor* L = cholmod_l_analyze(&A, &cm);
    cholmod_l_factorize(&A, L, &cm);
    cholmod_dense* x = cholmod_l_solve(CHOLMOD_A, L, b, &cm);
    peak = static_cast<double>(cm.memory_usage);
    cholmod_l_free_dense(&x, &cm);
    cholmod_l_free_factor(&L, &cm);
  }
  cholmod_l_free_dense(&b, &cm);
  cholmod_l_finish(&cm);
  state.counters["per_unknown"] =
      benchmark::Counter(static_cast<double>(c.n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  state.counters["peak_bytes_per_unknown"] = peak / static_cast<double>(c.n);
}

BENCHMARK(BM_Umfpack)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UmfpackRectangle)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cholmod)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UmfpackCavity)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

#endif

// The console report, then one row per Laplace size: the frontal solver at
// one thread (wall clock and CPU time) and on every core (wall clock), the
// peers at one thread (CPU time), microseconds per unknown, and the ratios
// to UMFPACK.
class LaplaceTable : public bench_threads::TableReporter {
 public:
  LaplaceTable() : TableReporter("unknowns", "per_unknown") {}

 protected:
  bool take(const Run& r) override {
    bench_threads::RunName n;
    if (!bench_threads::run_name(r.benchmark_name(), n)) return false;
    if (n.kind == "Frontal" || n.kind == "FrontalWide") return TableReporter::take(r);
    if ((n.kind != "Umfpack" && n.kind != "Cholmod") || !r.counters.count("per_unknown"))
      return false;
    Peers& p = peers_[n.size];
    (n.kind == "Umfpack" ? p.umfpack : p.cholmod) = 1e6 * r.counters.at("per_unknown");
    return true;
  }
  void print() const override {
    std::printf("\n%-16s %7s %12s %12s %8s %10s %10s %14s %14s\n", "us per unknown", "n",
                "1 thread", "1 thread CPU", "threads", "all cores", "UMFPACK", "1 CPU/UMFPACK",
                "all/UMFPACK");
    for (const auto& [key, row] : rows()) {
      const bool square = key.first == "Frontal";
      const auto at = peers_.find(key.second);
      const Peers p = !square || at == peers_.end() ? Peers{} : at->second;
      std::printf("%-16s %7d %12.2f %12.2f %8d %10.2f", square ? "Laplace" : "Strip n x 16",
                  key.second, row.one, row.one_cpu, row.threads, row.all);
      if (p.umfpack > 0)  // the strips have no peer
        std::printf(" %10.2f %14.2f %14.2f", p.umfpack, row.one_cpu / p.umfpack,
                    row.all / p.umfpack);
      if (p.cholmod > 0) std::printf("   CHOLMOD %.2f", p.cholmod);
      std::printf("\n");
    }
  }

 private:
  struct Peers {
    double umfpack = 0, cholmod = 0;
  };
  std::map<int, Peers> peers_;
};

}  // namespace

int main(int argc, char** argv) { return bench_threads::run_with_table<LaplaceTable>(argc, argv); }
