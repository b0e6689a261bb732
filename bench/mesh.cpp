// Per-step services of the explicit compressible families: the solution
// check with its step measures (RESL) and the characteristic far-field update
// (FAR_CHAR), on a two-dimensional field of nodes with a far-field rim.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/run_state.hpp"
#include "solver/common/globals.hpp"
#include "solver/mesh/far_field.hpp"
#include "solver/mesh/solution_check.hpp"

namespace {

using namespace tharsil;

// An n x n grid of nodes in a uniform subsonic stream with small
// disturbances; the rim nodes form the far-field list, each paired with the
// node next to it inside.
struct Field {
  int32_t inode = 0, nfrnod = 0;
  std::vector<double> U, dU, ustart, normals, dt;
  std::vector<int32_t> fixed, far_list, numbers;

  explicit Field(int32_t n) {
    rt::reset_run_state();
    C.IDIM = 2;
    C.IDEF = 4;
    C.KMIDEF = 4;
    C.GAM = 1.4;
    C.Nfar = 2;
    inode = n * n;
    C.INODE = inode;
    U.resize(size_t(inode) * 4);
    dU.resize(U.size());
    fixed.assign(U.size(), 0);
    normals.assign(size_t(inode) * 4, 0.0);
    dt.assign(size_t(inode), 1e-3);
    numbers.resize(size_t(inode));
    std::vector<int32_t> rim, inner;
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t i = 0; i < n; ++i) {
        const int32_t node = j * n + i + 1;
        numbers[size_t(node - 1)] = node;
        const double rho = 1.0 + 0.01 * std::sin(0.1 * node);
        const double u = 0.5 + 0.01 * std::cos(0.2 * node), v = 0.05;
        double* r = &U[size_t(node - 1) * 4];
        r[0] = rho;
        r[1] = rho * u;
        r[2] = rho * v;
        r[3] = 1 / (1.4 * 0.4) + 0.5 * rho * (u * u + v * v);
        dU[size_t(node - 1) * 4] = 1e-4 * std::sin(0.3 * node);
        const bool edge = i == 0 || j == 0 || i == n - 1 || j == n - 1;
        if (!edge) continue;
        const double nx = i == 0 ? -1 : i == n - 1 ? 1 : 0;
        const double ny = j == 0 ? -1 : j == n - 1 ? 1 : 0;
        const double len = std::sqrt(nx * nx + ny * ny);
        normals[size_t(node - 1) * 2] = nx / len;
        normals[size_t(node - 1) * 2 + 1] = ny / len;
        rim.push_back(node);
        const int32_t ii = i == 0 ? 1 : i == n - 1 ? n - 2 : i;
        const int32_t jj = j == 0 ? 1 : j == n - 1 ? n - 2 : j;
        inner.push_back(jj * n + ii + 1);
      }
    }
    ustart = U;
    nfrnod = int32_t(rim.size());
    far_list = rim;
    far_list.insert(far_list.end(), inner.begin(), inner.end());
  }
};

void BM_RESL(benchmark::State& state) {
  Field f(int32_t(state.range(0)));
  C.Nfar = 1;  // the check alone
  const std::vector<double> increments = f.dU;
  for (auto _ : state) {
    state.PauseTiming();
    f.dU = increments;
    state.ResumeTiming();
    RESL(f.U, f.dU, f.normals, f.fixed, f.dt, f.ustart, f.far_list, f.nfrnod, f.numbers,
         flow_kind(C));
    benchmark::DoNotOptimize(C.RL2NRM);
  }
  state.SetItemsProcessed(state.iterations() * f.inode);
}
BENCHMARK(BM_RESL)->Arg(100)->Arg(400);

// Args: grid side, Nfar, whether the list is kept as a run keeps it (else
// FAR_CHAR searches it at each call).
void BM_FAR_CHAR(benchmark::State& state) {
  Field f(int32_t(state.range(0)));
  C.Nfar = int32_t(state.range(1));
  if (state.range(2) == 1) {
    keep_far_list(f.far_list, f.nfrnod);
  } else {
    keep_far_list({}, 0);
  }
  for (auto _ : state) {
    FAR_CHAR(f.U, f.normals, f.fixed, f.ustart, f.far_list, f.nfrnod, flow_kind(C));
    benchmark::DoNotOptimize(f.U.data());
  }
  state.SetItemsProcessed(state.iterations() * f.nfrnod);
}
BENCHMARK(BM_FAR_CHAR)
    ->Args({400, 2, 1})
    ->Args({400, 3, 1})
    ->Args({1200, 2, 1})  // 4796 entries: in threads when the run has them
    ->Args({1200, 2, 0});

}  // namespace
