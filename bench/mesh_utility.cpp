// The writers of the mesh utility run on large meshes, written to a scratch
// file (rewritten by each run; the units truncate a file they rewrite, which
// /dev/null refuses): the hexahedron-to-tetrahedron conversion of an n x n x n box
// and the body of revolution of a quadrilateral grid at 36 sectors.
// "per_element" is the time of one output element (nodes included).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/scratch_deck.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/meshgen/meshgen.hpp"
#include "solver/meshgen/revolve.hpp"
#include "tests/support/box_mesh.hpp"

namespace {

using namespace tharsil;

// Element table and node list of quadrilaterals or hexahedra.
struct Grid {
  std::vector<int32_t> table, list;
  std::vector<double> xyz;
  int32_t nem = 0, nodes = 0;
  int idim = 2;
  meshgen::UtilMesh mesh() const { return {table, list, xyz, nem, nodes, idim, true}; }
  void add(const int32_t* v, int n) {
    list.insert(list.end(), v, v + n);
    ++nem;
  }
  void finish(int npe) {
    table.assign(static_cast<std::size_t>(5 * nem), 0);
    for (int32_t e = 0; e < nem; ++e) {
      table[static_cast<std::size_t>(e)] = npe;
      table[static_cast<std::size_t>(2 * nem + e)] = npe * e;
      table[static_cast<std::size_t>(4 * nem + e)] = 1;
    }
  }
};

Grid box(int n) {
  Grid g;
  g.idim = 3;
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        g.xyz.insert(g.xyz.end(), {double(i) / n, double(j) / n, double(k) / n});
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        g.add(box_mesh::hexahedron(n, i, j, k).data(), 8);
      }
  g.nodes = (n + 1) * (n + 1) * (n + 1);
  g.finish(8);
  return g;
}

// nx x ny quadrilaterals of [0, 2/3] x [1, 2], off the axis: coordinates of
// full length at every size, so that the node lines of the revolution take
// their widest form (17 digits do not fit 80 columns three times) at each.
Grid plate(int nx, int ny) {
  Grid g;
  const auto node = [&](int i, int j) { return 1 + i + (nx + 1) * j; };
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i)
      g.xyz.insert(g.xyz.end(), {(2.0 / 3.0) * i / nx, 1.0 + double(j) / ny});
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int32_t v[4] = {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)};
      g.add(v, 4);
    }
  g.nodes = (nx + 1) * (ny + 1);
  g.finish(4);
  return g;
}

// The new deck's unit on a file of a scratch directory.
class ScratchUnit {
 public:
  void open() const {
    rt::units::open(U.IGEOU, dir_.file("geo.bench"), rt::units::Form::Formatted,
                    rt::units::Status::Unknown);
  }
  void close() const { rt::units::close(U.IGEOU); }

 private:
  bench_deck::ScratchDir dir_;
};

void per_element(benchmark::State& state, int64_t elements) {
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(elements),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_HexToTet(benchmark::State& state) {
  const Grid g = box(static_cast<int>(std::cbrt(static_cast<double>(state.range(0))) + 0.5));
  const meshgen::UtilMesh m = g.mesh();
  const ScratchUnit out;
  for (auto _ : state) {
    out.open();
    meshgen::HEX_TO_TET(m);
    out.close();
  }
  per_element(state, 12 * int64_t(g.nem));
}

// The node and element sections of the revolution of 5k or 50k
// quadrilaterals about the axis at 36 sectors (0.18M and 1.8M hexahedra).
void BM_Revolve(benchmark::State& state) {
  const int ny = static_cast<int>(std::sqrt(state.range(0) / 2.0) + 0.5);
  const Grid g = plate(static_cast<int>(state.range(0) / ny), ny);
  const meshgen::UtilMesh m = g.mesh();
  C.NIX = 36;
  C.NIY = 0;
  C.NKTE = 360;
  C.RATIO = 1.0;
  C.NEM = g.nem;
  std::vector<int32_t> table(static_cast<std::size_t>(4 * g.nodes)),
      kinds(static_cast<std::size_t>(36 * g.nem));
  meshgen::RevTable t;
  const auto n = static_cast<std::size_t>(g.nodes);
  t.first = std::span<int32_t>(table).subspan(0, n);
  t.count = std::span<int32_t>(table).subspan(n, n);
  t.elem_nodes = kinds;
  const ScratchUnit out;
  for (auto _ : state) {
    out.open();
    t.write_nodes(m, U.IGEOU);
    t.number_second_pyramids(m);
    t.write_elements(m, U.IGEOU, nullptr);
    out.close();
  }
  per_element(state, 36 * int64_t(g.nem));
}

BENCHMARK(BM_HexToTet)->Arg(64000)->Arg(512000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Revolve)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
