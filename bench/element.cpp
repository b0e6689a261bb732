// Element routines per element: the integration of one element of each common
// kind into the workspace, as the coefficient builders and the recomputing
// storage mode run it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "solver/driver/globals.hpp"
#include "solver/element/workspace.hpp"

namespace {

using namespace tharsil;

// A mildly distorted element of the kind, from its local node coordinates.
void place(int npe, const double* u, int dim) {
  for (int m = 1; m <= npe; ++m) {
    const double x = u[3 * (m - 1)], y = u[3 * (m - 1) + 1], z = u[3 * (m - 1) + 2];
    EW.XX(m) = 1.1 * x + 0.1 * y + 0.02 * std::sin(3.0 * m);
    EW.YY(m) = dim >= 2 ? -0.1 * x + 0.9 * y + 0.1 * z + 0.02 * std::cos(2.0 * m) : 0.0;
    EW.ZZ(m) = dim >= 3 ? 0.05 * x + 1.2 * z + 0.01 * std::sin(5.0 * m) : 0.0;
  }
}

constexpr double kT3[] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
constexpr double kQ4[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
constexpr double kTet4[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
constexpr double kHex8[] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                            -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};

double kHex27[81];
void make_hex27() {
  int m = 0;
  for (int k = -1; k <= 1; ++k)
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        kHex27[m++] = i;
        kHex27[m++] = j;
        kHex27[m++] = k;
      }
}

template <class Run>
void run_kind(benchmark::State& state, int npe, const double* u, int dim, int itype, int mono,
              Run run) {
  reset_globals();
  reset_element_work();
  C.ITYPE = itype;
  C.MONO = mono;
  C.IDIM = dim;
  place(npe, u, dim);
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(EW.VOLUME);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_T3(benchmark::State& s) {
  run_kind(s, 3, kT3, 2, 2, 2, [] { ELEM_T3(EW.XX, EW.YY); });
}
void BM_Q4(benchmark::State& s) {
  run_kind(s, 4, kQ4, 2, 2, 2, [] { ELEM_Q4(EW.XX, EW.YY); });
}
void BM_Tet4(benchmark::State& s) {
  run_kind(s, 4, kTet4, 3, 2, 2, [] { Tri4d(EW.XX, EW.YY, EW.ZZ); });
}
void BM_Hex8_gas(benchmark::State& s) {
  run_kind(s, 8, kHex8, 3, 2, 2, [] { ELEM_HE8(EW.XX, EW.YY, EW.ZZ); });
}
void BM_Hex8_incompressible(benchmark::State& s) {
  run_kind(s, 8, kHex8, 3, 1, 3, [] { ELEM_HE8(EW.XX, EW.YY, EW.ZZ); });
}
void BM_Hex27(benchmark::State& s) {
  make_hex27();
  run_kind(s, 27, kHex27, 3, 2, 2, [] { ELEM_HE27(EW.XX, EW.YY, EW.ZZ); });
}
void BM_Hex27_consistent_penalty(benchmark::State& s) {
  make_hex27();
  run_kind(s, 27, kHex27, 3, 1, 7, [] { ELEM_HE27(EW.XX, EW.YY, EW.ZZ); });
}

// 2D: axisymmetric runs (nodes moved off the axis, YAVG set as the builders do)
// with the compressible closing steps and the incompressible penalty terms, and
// the consistent penalty of the 9-node quadrilateral.
template <class Run>
void run_plane_axial(benchmark::State& state, int npe, const double* u, int itype, int mono,
                     Run run) {
  reset_globals();
  reset_element_work();
  C.ITYPE = itype;
  C.MONO = mono;
  C.IDIM = 2;
  C.IAXIAL = 1;
  place(npe, u, 2);
  double sy = 0;
  for (int m = 1; m <= npe; ++m) sy += (EW.YY(m) += 2.0);
  EW.YAVG = sy / npe;
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(EW.VOLUME);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

constexpr double kQ9[] = {-1, -1, 0, 0, -1, 0, 1, -1, 0, 1, 0, 0, 1, 1, 0,
                          0,  1,  0, -1, 1, 0, -1, 0, 0, 0, 0, 0};

void BM_T3_axial_gas(benchmark::State& s) {
  run_plane_axial(s, 3, kT3, 2, 2, [] { ELEM_T3(EW.XX, EW.YY); });
}
void BM_T3_axial_penalty(benchmark::State& s) {
  run_plane_axial(s, 3, kT3, 1, 3, [] { ELEM_T3(EW.XX, EW.YY); });
}
void BM_Q4_axial_gas(benchmark::State& s) {
  run_plane_axial(s, 4, kQ4, 2, 2, [] { ELEM_Q4(EW.XX, EW.YY); });
}
void BM_Q4_axial_penalty(benchmark::State& s) {
  run_plane_axial(s, 4, kQ4, 1, 3, [] { ELEM_Q4(EW.XX, EW.YY); });
}
void BM_Q9_axial_consistent_penalty(benchmark::State& s) {
  run_plane_axial(s, 9, kQ9, 1, 7, [] { ELEM_Q9(EW.XX, EW.YY); });
}

}  // namespace

BENCHMARK(BM_T3_axial_gas);
BENCHMARK(BM_T3_axial_penalty);
BENCHMARK(BM_Q4_axial_gas);
BENCHMARK(BM_Q4_axial_penalty);
BENCHMARK(BM_Q9_axial_consistent_penalty);
BENCHMARK(BM_T3);
BENCHMARK(BM_Q4);
BENCHMARK(BM_Tet4);
BENCHMARK(BM_Hex8_gas);
BENCHMARK(BM_Hex8_incompressible);
BENCHMARK(BM_Hex27);
BENCHMARK(BM_Hex27_consistent_penalty);
