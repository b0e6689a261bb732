// Compressible-flow kernels per element (and per node for the boundary
// fluxes): the Roe flux over an element's nodes in both modes, the nodal flux
// vectors, the element time step, the viscous terms, and the switches over a
// mesh, as the explicit steps call them.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/compressible/boundary_fluxes.hpp"
#include "solver/compressible/dissipation_switch.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/workspace.hpp"
#include "tests/compressible/gas_runs.hpp"

namespace {

using namespace tharsil;

// The kernel tests' gas run with the benchmark's own choices: five wave
// strengths and a viscosity large enough to weigh in the viscous terms.
void gas(int idim) {
  rt::reset_run_state();
  gas_test::gas_run(idim);
  C.Jwave = 5;
  C.VISC = 0.01;
}

// Conservative state of (rho, u, v, w, p) in the run's IDEF values.
gas_test::St state(double rho, double u, double v, double w, double p) {
  return gas_test::state(rho, {u, v, w}, p);
}

// One element of the kind integrated in the workspace, its node list
// 1..npe and smoothly varying node states.
struct Element {
  int npe;
  std::vector<int32_t> list;
  std::vector<double> ucons, coords;
};

Element element(int idim, int npe) {
  gas(idim);
  static const double t3[] = {0, 0, 1, 0.1, 0.2, 1};
  static const double q4[] = {0, 0, 1, 0.1, 1.1, 1, -0.1, 0.9};
  static const double h8[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                              0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
  Element el{npe, {}, {}, {}};
  for (int m = 1; m <= npe; ++m) {
    const double* x = idim == 3 ? h8 + 3 * (m - 1) : (npe == 3 ? t3 : q4) + 2 * (m - 1);
    EW.XX(m) = x[0] + 0.03 * std::sin(m);
    EW.YY(m) = x[1] + 0.02 * std::cos(m);
    EW.ZZ(m) = idim == 3 ? x[2] : 0.0;
    el.list.push_back(m);
    for (int d = 0; d < idim; ++d)
      el.coords.push_back(d == 0 ? EW.XX(m) : d == 1 ? EW.YY(m) : EW.ZZ(m));
    const auto U = state(1.0 + 0.05 * m, 0.3 + 0.02 * m, -0.1 * m, 0.05, 0.9 + 0.01 * m);
    el.ucons.insert(el.ucons.end(), U.begin(), U.begin() + C.IDEF);
  }
  EW.NPE = npe;
  if (idim == 3)
    ELEM_HE8(EW.XX, EW.YY, EW.ZZ, element_use(C));
  else if (npe == 3)
    ELEM_T3(EW.XX, EW.YY, element_use(C));
  else
    ELEM_Q4(EW.XX, EW.YY, element_use(C));
  return el;
}

void per_element(benchmark::State& s) {
  s.SetItemsProcessed(s.iterations());
  s.counters["elements/s"] =
      benchmark::Counter(double(s.iterations()), benchmark::Counter::kIsRate);
}

// Residual stage: ROE_FLUX mode 2 at every node of the element.
void BM_RoeFlux_element(benchmark::State& s, int idim, int npe) {
  Element el = element(idim, npe);
  const auto UL = state(1.02, 0.31, -0.12, 0.04, 0.93), UC = state(1.01, 0.3, -0.1, 0.05, 0.92);
  std::array<double, 5> sw = {0.4, 0.6, 0.5, 0.7, 0.3}, F{};
  for (auto _ : s) {
    for (int j = 1; j <= npe; ++j) {
      ROE_FLUX(UC.data(), UL.data(), el.ucons.data() + (j - 1) * C.IDEF, F.data(), sw.data(),
               EW.B1J(j), EW.C1J(j), idim == 3 ? EW.D1J(j) : 0.0, 2, j);
      benchmark::DoNotOptimize(F);
    }
  }
  per_element(s);
}

// Predictor with wave-strength switches: FLUX_JAC and ROE_FLUX mode 1.
void BM_Predictor_element(benchmark::State& s, int idim, int npe) {
  Element el = element(idim, npe);
  const auto UL = state(1.02, 0.31, -0.12, 0.04, 0.93);
  std::array<double, 5> sw{};
  for (auto _ : s) {
    FLUX_JAC(0, el.list, el.ucons, npe);
    for (int j = 1; j <= npe; ++j) {
      ROE_FLUX(nullptr, UL.data(), el.ucons.data() + (j - 1) * C.IDEF, nullptr, sw.data(),
               EW.B1J(j), EW.C1J(j), idim == 3 ? EW.D1J(j) : 0.0, 1, j);
      benchmark::DoNotOptimize(sw);
    }
    benchmark::DoNotOptimize(EMATK.a.data());
  }
  per_element(s);
}

void BM_ElementDt(benchmark::State& s, int idim, int npe) {
  Element el = element(idim, npe);
  const ElemIntegrals ints = integrals_of(EW);
  for (auto _ : s) {
    double dt = ELM_DT(el.ucons, nullptr, el.list, 1, 0, ints, el.coords);
    benchmark::DoNotOptimize(dt);
  }
  per_element(s);
}

void BM_Viscous_element(benchmark::State& s, int idim, int npe) {
  Element el = element(idim, npe);
  const ElemMatrices m = matrices_of(EW);
  std::array<double, 2> elavg = {0, 0};
  for (auto _ : s) {
    VISC_PL(el.ucons, FV, GV, HV, el.list, 0, m, elavg);
    benchmark::DoNotOptimize(FV.data());
    benchmark::ClobberMemory();
  }
  per_element(s);
}

void BM_WallFlux_node(benchmark::State& s) {
  gas(1);
  const auto UC = state(1.0, 0.1, 0, 0, 1.0), UL = state(1.02, 0.05, 0, 0, 1.01),
             UR = state(0.98, -0.02, 0, 0, 0.99);
  std::array<double, 5> sw = {1, 1, 1, 1, 1}, F{};
  for (auto _ : s) {
    WALL_BFLUX(UC.data(), UL.data(), UR.data(), F.data(), sw.data(), -0.5, 0, 0, 1);
    benchmark::DoNotOptimize(F);
  }
  s.SetItemsProcessed(s.iterations());
}

void BM_CharFlux_node(benchmark::State& s) {
  gas(2);
  C.ISIDEF = 1;
  const auto U1 = state(1.0, 0.3, 0.1, 0, 1.0), UX = state(1.0, 0.35, 0.0, 0, 1.0),
             UR = state(0.97, 0.32, 0.05, 0, 0.98);
  std::array<double, 5> sw = {1, 1, 1, 1, 1}, F{};
  for (auto _ : s) {
    CHAR_BFLUX(U1.data(), U1.data(), UX.data(), UR.data(), F.data(), sw.data(), -0.4, -0.3, 0, 0.8,
               0.6, 0, 1);
    benchmark::DoNotOptimize(F);
  }
  s.SetItemsProcessed(s.iterations());
}

// One-switch mode over a 100 x 100 quadrilateral mesh, per element.
void BM_ArtSwitch_mesh(benchmark::State& s) {
  gas(2);
  const int m = 100, nx = m + 1;
  C.INODE = nx * nx;
  C.NEM = m * m;
  C.NEM2 = 2 * C.NEM;
  std::vector<int32_t> table(3 * C.NEM, 0), list;
  std::vector<double> ucons;
  for (int e = 0; e < C.NEM; ++e) {
    const int i = e % m, j = e / m, a = j * nx + i + 1;
    table[e] = 4;
    table[C.NEM2 + e] = static_cast<int32_t>(list.size());
    for (int n : {a, a + 1, a + 1 + nx, a + nx}) list.push_back(n);
  }
  for (int n = 0; n < C.INODE; ++n) {
    const auto U = state(1.0, 0.3, 0.1, 0, 1.0 + 0.1 * std::sin(0.05 * n));
    ucons.insert(ucons.end(), U.begin(), U.begin() + 4);
  }
  std::vector<double> A(C.INODE), B(C.INODE), S(C.INODE);
  for (auto _ : s) {
    std::fill(A.begin(), A.end(), 0.0);
    std::fill(B.begin(), B.end(), 0.0);
    ART_SWITCH(table, list, A, B, S, ucons);
    benchmark::DoNotOptimize(S.data());
  }
  s.SetItemsProcessed(s.iterations() * C.NEM);
  s.counters["elements/s"] =
      benchmark::Counter(double(s.iterations()) * C.NEM, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(BM_RoeFlux_element, tri3, 2, 3);
BENCHMARK_CAPTURE(BM_RoeFlux_element, quad4, 2, 4);
BENCHMARK_CAPTURE(BM_RoeFlux_element, hex8, 3, 8);
BENCHMARK_CAPTURE(BM_Predictor_element, tri3, 2, 3);
BENCHMARK_CAPTURE(BM_Predictor_element, hex8, 3, 8);
BENCHMARK_CAPTURE(BM_ElementDt, tri3, 2, 3);
BENCHMARK_CAPTURE(BM_ElementDt, hex8, 3, 8);
BENCHMARK_CAPTURE(BM_Viscous_element, tri3, 2, 3);
BENCHMARK_CAPTURE(BM_Viscous_element, quad4, 2, 4);
BENCHMARK_CAPTURE(BM_Viscous_element, hex8, 3, 8);
BENCHMARK(BM_WallFlux_node);
BENCHMARK(BM_CharFlux_node);
BENCHMARK(BM_ArtSwitch_mesh);

// --- k-epsilon kernels: turbulent viscous terms, source terms (with the
// element's nodal derivatives), face terms at every node, wall function ---
#include "runtime/run_state.hpp"
#include "solver/compressible/keps_sources.hpp"
#include "solver/compressible/turbulent_face_flux.hpp"
#include "solver/compressible/turbulent_viscous_flux.hpp"
#include "solver/compressible/wall_function.hpp"
#include "solver/element/element_kinds.hpp"

namespace {

// The element of element() with turbulent node rows (rho k, rho epsilon
// after the flow values) and the model's constants.
Element turbulent_element(int idim, int npe, int iaxial = 0) {
  Element el = element(idim, npe);
  C.IAXIAL = iaxial;
  gas_test::turbulence_on();
  if (iaxial) {
    EW.YAVG = 0;
    for (int m = 1; m <= npe; ++m) EW.YAVG += (EW.YY(m) + 1.0) / npe;
    for (int m = 1; m <= npe; ++m) EW.YY(m) += 1.0;
    ELEM_Q4(EW.XX, EW.YY, element_use(C));
  }
  std::vector<double> rows;
  for (int m = 0; m < npe; ++m) {
    rows.insert(rows.end(), el.ucons.begin() + m * C.IDEF, el.ucons.begin() + (m + 1) * C.IDEF);
    rows.push_back(el.ucons[static_cast<std::size_t>(m * C.IDEF)] * (0.01 + 0.002 * m));
    rows.push_back(el.ucons[static_cast<std::size_t>(m * C.IDEF)] * (0.02 - 0.001 * m));
  }
  el.ucons = rows;
  return el;
}

void BM_TurbViscous_element(benchmark::State& s, int idim, int npe) {
  Element el = turbulent_element(idim, npe);
  const ElemMatrices m = matrices_of(EW);
  for (auto _ : s) {
    double mue = TVISC_PL(el.ucons, FV, GV, HV, el.list, 0, m);
    benchmark::DoNotOptimize(mue);
    benchmark::DoNotOptimize(FV.data());
    benchmark::ClobberMemory();
  }
  per_element(s);
}

void BM_KeSources_element(benchmark::State& s, int idim, int npe, int iaxial) {
  Element el = turbulent_element(idim, npe, iaxial);
  const ElemMatrices m = matrices_of(EW);
  KeTerms out;
  for (auto _ : s) {
    if (iaxial)
      KE_SRC_AX(el.ucons, el.list, 0, m, out);
    else
      KE_SRC_PL(el.ucons, el.list, el.coords, 0, m, out);
    benchmark::DoNotOptimize(out.SRCKE.data());
    benchmark::ClobberMemory();
  }
  per_element(s);
}

// The residual's face terms at every node of the element: the flow and the
// turbulence dissipation and the turbulence flux.
void BM_TurbFace_element(benchmark::State& s, int idim, int npe) {
  Element el = turbulent_element(idim, npe);
  std::array<double, 7> UA{}, out{}, fn{};
  for (int q = 0; q < C.KMIDEF; ++q) UA[q] = el.ucons[q] * 1.01;
  const std::array<double, 5> sw = {0.4, 0.6, 0.5, 0.7, 0.3};
  for (auto _ : s) {
    for (int j = 1; j <= npe; ++j) {
      const double* UN = el.ucons.data() + (j - 1) * C.KMIDEF;
      const double nz = idim == 3 ? EW.D1J(j) : 0.0;
      TFACE_DISS(UA.data(), UN, out.data(), sw.data(), EW.B1J(j), EW.C1J(j), nz, j);
      KE_FACE_DISS(UA.data(), UN, out.data(), EW.B1J(j), EW.C1J(j), nz, j);
      KE_NFLUX(UA.data(), fn.data(), EW.B1J(j), EW.C1J(j), nz);
      benchmark::DoNotOptimize(out);
      benchmark::DoNotOptimize(fn);
    }
  }
  per_element(s);
}

// 1000 wall nodes with partners in the log layer, per wall node.
void BM_WallFunction_nodes(benchmark::State& s) {
  turbulent_element(2, 4);
  C.Refu = 340;
  C.Refl = 0.1;
  C.REFK = C.Refu * C.Refu;
  C.REFE = C.REFK * C.Refu / C.Refl;
  C.VISC = 1.8126880206768785e-05;
  const int nb = 1000;
  C.INODE = 2 * nb;
  C.NBCNOD = nb;
  std::vector<double> rows, coords, normals(static_cast<std::size_t>(4 * nb * 2), 0.0);
  std::vector<int32_t> list(static_cast<std::size_t>(2 * nb));
  for (int n = 1; n <= C.INODE; ++n) {
    const bool wall = n % 2 == 1;
    const auto U = state(1.0, wall ? 0.0 : 0.2 + 1e-4 * n, 0.0, 0, 1.0 / C.GAM);
    rows.insert(rows.end(), U.begin(), U.begin() + 4);
    rows.push_back(0.01);
    rows.push_back(0.02);
    coords.push_back(1e-3 * n);
    coords.push_back(wall ? 0.0 : 2e-4);
  }
  for (int i = 0; i < nb; ++i) {
    list[static_cast<std::size_t>(i)] = 2 * i + 1;
    list[static_cast<std::size_t>(nb + i)] = 2 * i + 2;
    normals[static_cast<std::size_t>(2 * C.INODE + 2 * (2 * i) + 1)] = 1.0;
  }
  for (auto _ : s) {
    WALL_FUNC(rows, normals, coords, list);
    benchmark::DoNotOptimize(rows.data());
  }
  s.SetItemsProcessed(s.iterations() * nb);
}

}  // namespace

BENCHMARK_CAPTURE(BM_TurbViscous_element, tri3, 2, 3);
BENCHMARK_CAPTURE(BM_TurbViscous_element, quad4, 2, 4);
BENCHMARK_CAPTURE(BM_TurbViscous_element, hex8, 3, 8);
BENCHMARK_CAPTURE(BM_KeSources_element, quad4, 2, 4, 0);
BENCHMARK_CAPTURE(BM_KeSources_element, hex8, 3, 8, 0);
BENCHMARK_CAPTURE(BM_KeSources_element, quad4_axisymmetric, 2, 4, 1);
BENCHMARK_CAPTURE(BM_TurbFace_element, quad4, 2, 4);
BENCHMARK_CAPTURE(BM_TurbFace_element, hex8, 3, 8);
BENCHMARK(BM_WallFunction_nodes);
