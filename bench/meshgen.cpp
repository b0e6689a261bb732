// The node merge's duplicate search on the meshes it meets: two
// quadrilateral patch grids side by side and two tetrahedron blocks sharing
// a face, every node a candidate.  "per_node" is the time of one candidate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "solver/meshgen/meshgen.hpp"

namespace {

using tharsil::meshgen::find_pairs;

struct Cloud {
  int idim = 2;
  std::vector<double> xyz;
  std::vector<int32_t> cand;
};

// Two n x n node grids of spacing 1/n, the second starting where the first
// ends; every node a candidate.
Cloud quad_grids(int64_t target) {
  Cloud c;
  const int n = static_cast<int>(std::sqrt(target / 2.0));
  for (int patch = 0; patch < 2; ++patch)
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        c.xyz.push_back(patch + static_cast<double>(i) / n);
        c.xyz.push_back(static_cast<double>(j) / n);
        c.cand.push_back(static_cast<int32_t>(c.xyz.size() / 2));
      }
  return c;
}

// Two n x n x n node blocks sharing the face x = 1: every node a candidate.
Cloud tet_blocks(int64_t target) {
  Cloud c;
  c.idim = 3;
  const int n = static_cast<int>(std::cbrt(target / 2.0));
  for (int block = 0; block < 2; ++block)
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j)
        for (int k = 0; k <= n; ++k) {
          c.xyz.push_back(block + static_cast<double>(i) / n);
          c.xyz.push_back(static_cast<double>(j) / n);
          c.xyz.push_back(static_cast<double>(k) / n);
          c.cand.push_back(static_cast<int32_t>(c.xyz.size() / 3));
        }
  return c;
}

void run(benchmark::State& state, const Cloud& c) {
  std::size_t pairs = 0;
  for (auto _ : state) {
    const auto p = find_pairs(c.cand, c.xyz, c.idim, 1e-6);
    pairs = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["candidates"] = static_cast<double>(c.cand.size());
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(c.cand.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_QuadGridsAllNodes(benchmark::State& state) { run(state, quad_grids(state.range(0))); }
void BM_TetBlocks(benchmark::State& state) { run(state, tet_blocks(state.range(0))); }

BENCHMARK(BM_QuadGridsAllNodes)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TetBlocks)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
