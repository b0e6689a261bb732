// The converter on large meshes: NASTRAN tetrahedra to a deck with the
// boundary-surface detection, and a deck of hexahedra to each export format.
// Each run is the whole program in a scratch directory, its screen going to
// a file; the counter is the time per element.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "converter/driver.hpp"
#include "converter/run.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "tests/support/box_mesh.hpp"

namespace {

namespace fs = std::filesystem;

// A scratch directory that is the working directory while it lives.
struct Scratch {
  fs::path old, dir;
  Scratch() {
    old = fs::current_path();
    std::string t = (fs::temp_directory_path() / "talvek-bench-XXXXXX").string();
    dir = mkdtemp(t.data());
    fs::current_path(dir);
  }
  ~Scratch() {
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

void write(const char* name, const std::string& text) {
  std::FILE* f = std::fopen(name, "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// One run of the program on the command file "cmd.msh".
void run_talvek() {
  talvek::reset_run();
  rt::units::reset();
  rt::units::open(6, "screen.txt");
  rt::units::open_memory(5, "1\n");
  rt::WORK.reserve(talvek::R.Maxmem);
  try {
    talvek::MAIN1();
    rt::units::close_files();
  } catch (const rt::Stop&) {
    rt::units::close_all();
    std::fputs("talvek stopped: see screen.txt\n", stderr);
    std::abort();
  }
}

using box_mesh::node;

// An n^3 block of cubes, each cut into six tetrahedra round its diagonal;
// the x = 0 and x = n faces are far field (property 2), the others walls (3).
std::string tetrahedra(int n) {
  std::string t = "BEGIN BULK\n";
  char b[160];
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        std::snprintf(b, sizeof b, "GRID,%d,,%d.,%d.,%d.\n", node(n, i, j, k), i, j, k);
        t += b;
      }
  int e = 0;
  static const int cut[6][4] = {{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7},
                                {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}};
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        int c[8];
        for (int m = 0; m < 8; ++m)
          c[m] = node(n, i + (m & 1), j + ((m >> 1) & 1), k + ((m >> 2) & 1));
        for (const auto& q : cut) {
          std::snprintf(b, sizeof b, "CTETRA,%d,1,%d,%d,%d,%d\n", ++e, c[q[0]], c[q[1]], c[q[2]],
                        c[q[3]]);
          t += b;
        }
      }
  // The boundary: each square of the six sides as two triangles.
  for (int side = 0; side < 6; ++side)
    for (int a = 0; a < n; ++a)
      for (int d = 0; d < n; ++d) {
        const int axis = side / 2, at = side % 2 ? n : 0;
        auto p = [&](int u, int v) {
          int x[3];
          x[axis] = at;
          x[(axis + 1) % 3] = u;
          x[(axis + 2) % 3] = v;
          return node(n, x[0], x[1], x[2]);
        };
        const int pid = axis == 0 ? 2 : 3;
        // The cut of every cube runs along its main diagonal, so each side's
        // square splits along its diagonal from the lower corner.
        const int p00 = p(a, d), p11 = p(a + 1, d + 1), p10 = p(a + 1, d), p01 = p(a, d + 1);
        std::snprintf(b, sizeof b, "CTRIA3,%d,%d,%d,%d,%d\nCTRIA3,%d,%d,%d,%d,%d\n", e + 1, pid,
                      p00, p10, p11, e + 2, pid, p00, p11, p01);
        e += 2;
        t += b;
      }
  return t + "ENDDATA\n";
}

// An n^3 block of hexahedra as a deck, far field at x = 0, walls at x = n.
std::string hexahedra(int n) {
  std::string t = "**begin\nsolver = compressible flow\ndimension = 3d\n*node coordinates\n";
  char b[200];
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        std::snprintf(b, sizeof b, "%d %.6f %.6f %.6f\n", node(n, i, j, k), 0.1 * i, 0.1 * j,
                      0.1 * k);
        t += b;
      }
  t += "*element connectivity\n";
  int e = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const auto v = box_mesh::hexahedron(n, i, j, k);
        std::snprintf(b, sizeof b, "%d 1 1 1\n%d %d %d %d %d %d %d %d\n", ++e, v[0], v[1], v[2],
                      v[3], v[4], v[5], v[6], v[7]);
        t += b;
      }
  t += "*face of boundary\n";
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      const int first = 1 + n * (j + n * k);
      std::snprintf(b, sizeof b, "%d,,,6,0\n%d,,,4,1\n", first, first + n - 1);
      t += b;
    }
  return t + "*enddata\n";
}

void Import(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scratch s;
  write("mesh.nas", tetrahedra(n));
  write(
      "cmd.msh",
      "*exect\ninput = mesh.nas\noutpu = mesh.thr\nresu = cfdinp\ndime = 3d\n*farfield\n2\n*wall\n3\n*end\n");
  for (auto _ : state) run_talvek();
  const double elements = 6.0 * n * n * n;
  state.counters["elements"] = elements;
  state.counters["time_per_element"] = benchmark::Counter(
      elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Export(benchmark::State& state, const char* resu) {
  const int n = static_cast<int>(state.range(0));
  Scratch s;
  write("mesh.thr", hexahedra(n));
  write("cmd.msh", std::string("*exect\ninput = mesh.thr\noutpu = out.msh\nresu = ") + resu +
                       "\ndime = 3d\nmesh_plot = vol_bcd\nmesh_far = yes\nmesh_wall = yes\n*end\n");
  for (auto _ : state) run_talvek();
  const double elements = double(n) * n * n;
  state.counters["elements"] = elements;
  state.counters["time_per_element"] = benchmark::Counter(
      elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// 125k and 1M elements.
BENCHMARK(Import)->Arg(28)->Arg(55)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Export, nastran, "nastin")
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Export, hypermesh, "hype")
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Export, ensight, "ensi")
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Export, gmsh, "gmsh_pre")
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
