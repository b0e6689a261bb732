// The frontal solver on 2D Laplace: n x n four-node squares numbered row by
// row, one unknown per node, zero on the boundary and a unit source.  Each
// iteration is one solve (assembly, elimination, store, back substitution);
// "per_unknown" is its time per unknown, "store_per_unknown" the doubles the
// equation store holds per unknown and "front" the widest front.  When
// SuiteSparse is found the same matrix, assembled here once in compressed
// columns, is factorised and solved by UMFPACK and CHOLMOD for comparison,
// with their peak memory per unknown.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "bench/square_grid.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/frontal/frontal.hpp"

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
  int n;
  std::vector<int32_t> fixed;
  std::vector<double> yavg, store, start;
  FrontArrays front;

  explicit Grid(int n_) : SquareGrid(n_), n(n_) {
    const int a = n + 1, nem = n * n, inode = a * a;
    C.IDIM = 1;  // the element matrix is known: no coefficient records
    C.NSTOR = 2;
    yavg.assign(static_cast<std::size_t>(nem), 0.0);
    store.assign(1, 0.0);
    start.assign(static_cast<std::size_t>(inode), 0.0);
    fixed.assign(static_cast<std::size_t>(inode), 0);
    for (int k = 0; k < inode; ++k) {
      const int x = k % a, y = k / a;
      if (x == 0 || y == 0 || x == n || y == n) fixed[static_cast<std::size_t>(k)] = 1;
    }
    front = prepare(start, fixed);
  }

  FrontSystem system() {
    return FrontSystem{StoreArrays{coords, node_list, elem_table, yavg, store}, node_dof, node_last,
                       eq_sol, front};
  }
};

void element(const ElementCall& c) {
  const double h2 = 1.0;  // unit cells: the answer scales by h^2
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) c.elmat[static_cast<std::size_t>(4 * r + k)] = square_k(r, k);
    c.elrhs[static_cast<std::size_t>(r)] = h2 / 4;
  }
}

void BM_Frontal(benchmark::State& state) {
  Grid g(static_cast<int>(state.range(0)));
  const FrontSystem s = g.system();
  for (auto _ : state) {
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    FRONT_HEAT(s, element);
    benchmark::DoNotOptimize(g.eq_sol.data());
  }
  const double unknowns = FR.NTDOF;
  state.counters["per_unknown"] = benchmark::Counter(
      unknowns, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["store_per_unknown"] = static_cast<double>(FR.KEL) / unknowns;
  state.counters["front"] = FR.MAXWAV - 1;
  state.counters["peak_bytes_per_unknown"] = 4.0 * static_cast<double>(FR.MEMUSE) / unknowns;
  rt::units::reset();
}

BENCHMARK(BM_Frontal)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frontal)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frontal)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef THARSIL_HAVE_SUITESPARSE

// The interior unknowns' matrix in compressed columns (symmetric, so also
// its rows), assembled once per size.
struct Csc {
  int64_t n = 0;
  std::vector<int64_t> p, i;
  std::vector<double> x, b;
};

Csc laplace_csc(int n) {
  const int a = n + 1, m = n - 1;
  auto id = [&](int x, int y) {
    return (x < 1 || y < 1 || x > m || y > m) ? -1 : (x - 1) + m * (y - 1);
  };
  std::map<std::pair<int64_t, int64_t>, double> t;
  Csc c;
  c.n = int64_t(m) * m;
  c.b.assign(static_cast<std::size_t>(c.n), 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int v[4] = {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
      for (int r = 0; r < 4; ++r) {
        if (v[r] < 0) continue;
        c.b[static_cast<std::size_t>(v[r])] += 0.25;
        for (int k = 0; k < 4; ++k)
          if (v[k] >= 0) t[{v[k], v[r]}] += square_k(r, k);  // (column, row)
      }
    }
  (void)a;
  c.p.assign(static_cast<std::size_t>(c.n + 1), 0);
  for (const auto& [rc, val] : t) {
    ++c.p[static_cast<std::size_t>(rc.first + 1)];
    c.i.push_back(rc.second);
    c.x.push_back(val);
  }
  for (int64_t k = 0; k < c.n; ++k)
    c.p[static_cast<std::size_t>(k + 1)] += c.p[static_cast<std::size_t>(k)];
  return c;
}

void BM_Umfpack(benchmark::State& state) {
  Csc c = laplace_csc(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_Cholmod)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
