// Element routines per element: the integration of one element of each common
// kind into the workspace, as the coefficient builders and the recomputing
// storage mode run it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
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
  rt::reset_run_state();
  C.ITYPE = Problem{itype};
  C.MONO = Method{mono};
  C.IDIM = dim;
  place(npe, u, dim);
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(EW.VOLUME);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_T3(benchmark::State& s) {
  run_kind(s, 3, kT3, 2, 2, 2, [] { ELEM_T3(EW.XX, EW.YY, element_use(C)); });
}
void BM_Q4(benchmark::State& s) {
  run_kind(s, 4, kQ4, 2, 2, 2, [] { ELEM_Q4(EW.XX, EW.YY, element_use(C)); });
}
void BM_Tet4(benchmark::State& s) {
  run_kind(s, 4, kTet4, 3, 2, 2, [] { Tri4d(EW.XX, EW.YY, EW.ZZ, element_use(C)); });
}
void BM_Hex8_gas(benchmark::State& s) {
  run_kind(s, 8, kHex8, 3, 2, 2, [] { ELEM_HE8(EW.XX, EW.YY, EW.ZZ, element_use(C)); });
}
void BM_Hex8_incompressible(benchmark::State& s) {
  run_kind(s, 8, kHex8, 3, 1, 3, [] { ELEM_HE8(EW.XX, EW.YY, EW.ZZ, element_use(C)); });
}
void BM_Hex27(benchmark::State& s) {
  make_hex27();
  run_kind(s, 27, kHex27, 3, 2, 2, [] { ELEM_HE27(EW.XX, EW.YY, EW.ZZ, element_use(C)); });
}
void BM_Hex27_consistent_penalty(benchmark::State& s) {
  make_hex27();
  run_kind(s, 27, kHex27, 3, 1, 7, [] { ELEM_HE27(EW.XX, EW.YY, EW.ZZ, element_use(C)); });
}

// 2D: axisymmetric runs (nodes moved off the axis, YAVG set as the builders do)
// with the compressible closing steps and the incompressible penalty terms, and
// the consistent penalty of the 9-node quadrilateral.
template <class Run>
void run_plane_axial(benchmark::State& state, int npe, const double* u, int itype, int mono,
                     Run run) {
  rt::reset_run_state();
  C.ITYPE = Problem{itype};
  C.MONO = Method{mono};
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

constexpr double kQ9[] = {-1, -1, 0, 0, -1, 0, 1, -1, 0, 1, 0, 0, 1, 1,
                          0,  0,  1, 0, -1, 1, 0, -1, 0, 0, 0, 0, 0};

void BM_T3_axial_gas(benchmark::State& s) {
  run_plane_axial(s, 3, kT3, 2, 2, [] { ELEM_T3(EW.XX, EW.YY, element_use(C)); });
}
void BM_T3_axial_penalty(benchmark::State& s) {
  run_plane_axial(s, 3, kT3, 1, 3, [] { ELEM_T3(EW.XX, EW.YY, element_use(C)); });
}
void BM_Q4_axial_gas(benchmark::State& s) {
  run_plane_axial(s, 4, kQ4, 2, 2, [] { ELEM_Q4(EW.XX, EW.YY, element_use(C)); });
}
void BM_Q4_axial_penalty(benchmark::State& s) {
  run_plane_axial(s, 4, kQ4, 1, 3, [] { ELEM_Q4(EW.XX, EW.YY, element_use(C)); });
}
void BM_Q9_axial_consistent_penalty(benchmark::State& s) {
  run_plane_axial(s, 9, kQ9, 1, 7, [] { ELEM_Q9(EW.XX, EW.YY, element_use(C)); });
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

// ---------------------------------------------------------------------------
// Coefficient store: one element pass of a step, loading every element's
// record into the workspace, from the store in WORK (mode 0), from the s9
// file block by block (mode 1, a buffer of 500 records) or by recomputing
// the integrals (mode 2).  Items are elements.
#include <filesystem>
#include <vector>

#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/element_kinds.hpp"

namespace {

using namespace tharsil;

struct PassMesh {
  std::vector<double> coords, store, yavg;
  std::vector<int32_t> nodes, table;
  StoreArrays arrays() { return {coords, nodes, table, yavg, store, element_use(C)}; }
};

// nem copies of one element kind, each on nodes of its own, mildly distorted.
PassMesh pass_mesh(int dim, int npe, const double* u, int nem) {
  PassMesh m;
  m.table.assign(5 * static_cast<std::size_t>(nem), 0);
  C.MEMTOL = 0;
  C.NTOL = 0;
  for (int e = 0; e < nem; ++e) {
    m.table[static_cast<std::size_t>(e)] = npe;
    m.table[static_cast<std::size_t>(2 * nem + e)] = static_cast<int32_t>(m.nodes.size());
    for (int k = 0; k < npe; ++k) {
      const double x = u[3 * k], y = u[3 * k + 1], z = u[3 * k + 2];
      const double wobble = 0.02 * std::sin(3.0 * k + e);
      m.coords.push_back(1.1 * x + 0.1 * y + wobble + 3.0 * e);
      if (dim >= 2) m.coords.push_back(-0.1 * x + 0.9 * y + 0.1 * z + 2.0 + wobble);
      if (dim >= 3) m.coords.push_back(0.05 * x + 1.2 * z - wobble);
      m.nodes.push_back(static_cast<int32_t>(m.nodes.size()) + 1);
    }
    C.MEMTOL += record_layout(element_use(C)).length(npe);
    C.NTOL =
        std::max<int32_t>(C.NTOL, static_cast<int32_t>(record_layout(element_use(C)).length(npe)));
  }
  C.NEM = nem;
  C.NEM2 = 2 * nem;
  C.NEM3 = 3 * nem;
  m.yavg.assign(static_cast<std::size_t>(nem), 0.0);
  return m;
}

void store_pass(benchmark::State& state, int mode, int dim, int npe, const double* u, int itype,
                int ivsco, int mono = 2) {
  rt::reset_run_state();
  rt::units::open_memory(6);  // the builders' progress lines
  C.IDIM = dim;
  C.ITYPE = Problem{itype};
  C.IVSCO = ivsco;
  C.MONO = Method{mono};
  const int nem = 200;
  PassMesh m = pass_mesh(dim, npe, u, nem);
  const std::string s9 = (std::filesystem::temp_directory_path() / "tharsil-bench-s9").string();
  rt::units::open(U.ISHPU[0], s9, rt::units::Form::Binary);
  C.NSTOR = mode;
  C.NSHPBF = mode == 1 ? 500 * int64_t{C.NTOL} : 0;
  m.store.assign(mode == 0   ? static_cast<std::size_t>(C.MEMTOL)
                 : mode == 1 ? static_cast<std::size_t>(C.NSHPBF)
                             : 2u,
                 0.0);
  BUILD_STORE(itype == 2 ? StoreFamily::Compressible : StoreFamily::Field, m.arrays());
  StorePass pass(m.arrays());
  for (auto _ : state) {
    pass.begin();
    for (int32_t e = 1; e <= nem; ++e) {
      pass.load(e);
      benchmark::DoNotOptimize(EW.VOLUME);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * nem);
  state.counters["doubles/element"] =
      static_cast<double>(record_layout(element_use(C)).length(npe));
  rt::units::close(U.ISHPU[0], rt::units::Disp::Delete);
}

void BM_Load_T3_inviscid_memory(benchmark::State& s) { store_pass(s, 0, 2, 3, kT3, 2, 0); }
void BM_Load_Q4_viscous_memory(benchmark::State& s) { store_pass(s, 0, 2, 4, kQ4, 2, 1); }
void BM_Load_Q4_viscous_streamed(benchmark::State& s) { store_pass(s, 1, 2, 4, kQ4, 2, 1); }
void BM_Load_Q4_viscous_recomputed(benchmark::State& s) { store_pass(s, 2, 2, 4, kQ4, 2, 1); }
void BM_Load_Hex8_viscous_memory(benchmark::State& s) { store_pass(s, 0, 3, 8, kHex8, 2, 1); }
void BM_Load_Hex8_viscous_streamed(benchmark::State& s) { store_pass(s, 1, 3, 8, kHex8, 2, 1); }
void BM_Load_Hex8_viscous_recomputed(benchmark::State& s) { store_pass(s, 2, 3, 8, kHex8, 2, 1); }
void BM_Load_Hex27_incompressible_memory(benchmark::State& s) {
  make_hex27();
  store_pass(s, 0, 3, 27, kHex27, 1, 0, 3);
}

}  // namespace

BENCHMARK(BM_Load_T3_inviscid_memory);
BENCHMARK(BM_Load_Q4_viscous_memory);
BENCHMARK(BM_Load_Q4_viscous_streamed);
BENCHMARK(BM_Load_Q4_viscous_recomputed);
BENCHMARK(BM_Load_Hex8_viscous_memory);
BENCHMARK(BM_Load_Hex8_viscous_streamed);
BENCHMARK(BM_Load_Hex8_viscous_recomputed);
BENCHMARK(BM_Load_Hex27_incompressible_memory);
