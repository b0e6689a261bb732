// The gas-phase library's per-node kernels on a mechanism of 50 species of
// the shipped thermdat and 200 (or 50) random reactions of every kind: plain,
// third-body with 5 efficiencies, Troe, Lindemann, SRI, explicit reverse and
// irreversible.  The tables are filled after the interpreter has read the
// species, written with the linking-file writer and loaded by the library.
// "per_reaction" is the time of KIN_WDOT_Y per reaction, "per_species" that
// of KIN_CPMIX + KIN_UMIX per species; "allocations" counts the allocations
// inside the timed loop (none is made).  BM_FitTransport times one run of
// the transport fitter on the same 50 species and the shipped trandat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/mechanism.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/chemistry/interpreter.hpp"
#include "solver/chemistry/transport_fit.hpp"
#include "solver/chemistry/transport_library.hpp"
#include "solver/common/globals.hpp"
#include "tests/support/counting_new.hpp"

namespace {

using namespace tharsil;

// The first 50 species names of the database.
std::vector<std::string> species_of(const std::string& thermdat) {
  std::istringstream in(thermdat);
  std::string line;
  std::vector<std::string> names;
  while (std::getline(in, line) && names.size() < 50)
    if (line.size() >= 80 && line[79] == '1') names.push_back(line.substr(0, line.find(' ')));
  return names;
}

// A loaded library of `reactions` random reactions.
class Mechanism : public bench::LoadedMechanism {
 public:
  explicit Mechanism(int reactions)
      : LoadedMechanism(mechanism_text(),
                        [reactions](chem::MechTables& t) { add_reactions(t, reactions); }) {
    Y.assign(std::size_t(chem::KNPTR.SPEC_COUNT), 1.0 / chem::KNPTR.SPEC_COUNT);
    wdot.resize(Y.size());
  }
  std::vector<double> Y, wdot;

 private:
  static std::string mechanism_text() {
    std::ifstream in(bench::thermdat_path());
    std::stringstream text;
    text << in.rdbuf();
    std::string mech = "ELEMENTS H O C N AR END\nSPECIES\n";
    for (const std::string& s : species_of(text.str())) mech += s + "\n";
    return mech + "END\n";
  }
  static void add_reactions(chem::MechTables& t, int count) {
    std::mt19937 gen(3);
    auto uniform = [&](double a, double b) {
      return std::uniform_real_distribution<double>(a, b)(gen);
    };
    auto species = [&] { return std::uniform_int_distribution<int>(1, t.SPEC_COUNT)(gen); };
    for (int i = 0; i < count; ++i) {
      const int nr = 1 + i % 3, np = 1 + (i / 3) % 3, kind = i % 7;
      for (int s = 0; s < nr; ++s) {
        t.RX_COEF[i][s] = -(1 + (i + s) % 2);
        t.RX_SPEC[i][s] = species();
      }
      for (int s = 0; s < np; ++s) {
        t.RX_COEF[i][3 + s] = 1 + (i + s) % 2;
        t.RX_SPEC[i][3 + s] = species();
      }
      t.RX_NSPEC[i] = kind == 6 ? -(nr + np) : nr + np;
      t.RX_NREAC[i] = nr;
      t.RX_PAR[i] = {std::pow(10.0, uniform(10, 14)), uniform(-1, 2), uniform(0, 20000)};
      const int rx = i + 1;
      if (kind >= 1 && kind <= 4) {  // third body, and the fall-off forms with (+M)
        const int n = t.TB_COUNT++;
        t.TB_RX[n] = rx;
        t.TB_N[n] = 5;
        for (int j = 0; j < 5; ++j) {
          t.TB_SPEC[n][j] = species();
          t.TB_EFF[n][j] = uniform(0, 5);
        }
      }
      if (kind >= 2 && kind <= 4) {
        const int n = t.FALL_COUNT++;
        t.FALL_RX[n] = rx;
        t.FALL_TYPE[n] = kind == 2 ? 4 : kind == 3 ? 1 : 2;
        t.FALL_PAR[n] = {std::pow(10.0, uniform(15, 20)),
                         uniform(-2, 0),
                         uniform(0, 5000),
                         kind == 2 ? 0.5 : 0.5,
                         kind == 2 ? 100.0 : 200.0,
                         kind == 2 ? 2000.0 : 1000.0,
                         kind == 2 ? 5000.0 : 1.0,
                         0.0};
      }
      if (kind == 5) {
        const int n = t.REV_COUNT++;
        t.REV_RX[n] = rx;
        t.REV_PAR[n] = {std::pow(10.0, uniform(10, 14)), uniform(-1, 2), uniform(0, 20000)};
      }
    }
    t.REAC_COUNT = count;
    t.MECH_ERROR = false;
  }
};

// Counting on before the timed loop; after it, the allocations made and the
// time per `n` things of kind `per`.
void count_allocations() {
  g_allocations = 0;
  g_counting = true;
}
void report(benchmark::State& state, const char* per, int32_t n) {
  g_counting = false;
  state.counters["allocations"] = double(g_allocations);
  state.counters[per] = benchmark::Counter(
      double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WdotY(benchmark::State& state) {
  Mechanism m(static_cast<int>(state.range(0)));
  double T = 1500.0;
  count_allocations();
  for (auto _ : state) {
    chem::KIN_WDOT_Y(1013250.0, T, m.Y.data(), m.i(), m.r(), m.wdot.data());
    benchmark::DoNotOptimize(m.wdot.data());
    T = T < 2500.0 ? T + 0.1 : 1500.0;
  }
  report(state, "per_reaction", chem::KNPTR.REAC_COUNT);
}
BENCHMARK(BM_WdotY)->Arg(50)->Arg(200);

void BM_CpmixUmix(benchmark::State& state) {
  Mechanism m(200);
  double T = 1500.0, cp = 0, u = 0;
  count_allocations();
  for (auto _ : state) {
    chem::KIN_CPMIX(T, m.Y.data(), m.i(), m.r(), cp);
    chem::KIN_UMIX(T, m.Y.data(), m.i(), m.r(), u);
    benchmark::DoNotOptimize(cp);
    benchmark::DoNotOptimize(u);
    T = T < 2500.0 ? T + 0.1 : 1500.0;
  }
  report(state, "per_species", chem::KNPTR.SPEC_COUNT);
}
BENCHMARK(BM_CpmixUmix);

// The transport fitter on the 50 species (no reactions): chemlink read, the
// database read, every fit made and listed, tranlink written; time per run.
void BM_FitTransport(benchmark::State& state) {
  Mechanism m(0);
  set_card(26, std::string(THARSIL_SOURCE_DIR) + "/data/trandat");
  for (auto _ : state) {
    rt::units::open_memory(10);  // a fresh log for each run
    chem::TransportFit f;
    benchmark::DoNotOptimize(chem::fit_transport(f));
  }
  state.counters["species"] = double(chem::KNPTR.SPEC_COUNT);
}
BENCHMARK(BM_FitTransport)->Unit(benchmark::kMillisecond);

// Transport tables of k species with fits of the size of real gases (ln of
// viscosity, conductivity and diffusion coefficient, slowly varying in ln T).
struct Transport {
  explicit Transport(int k) : X(static_cast<std::size_t>(k)), D(X.size()) {
    chem::TRN_LAYOUT(k, 4, 0);
    const chem::TransportPointers& t = chem::TLPTR;
    rw.assign(static_cast<std::size_t>(t.real_length), 0.0);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double sum = 0.0;
    for (int i = 0; i < k; ++i) {
      rw[static_cast<std::size_t>(t.TLWT + i)] = 2.0 + 48.0 * u(gen);
      const double c[3] = {-14.0 + u(gen), -8.0 + u(gen), -10.0 + u(gen)};
      for (int n = 0; n < 4; ++n) {
        const double lin = n == 1 ? 0.7 : (n == 0 ? 0.0 : 1e-3 / n);
        rw[static_cast<std::size_t>(t.TLVISC + 4 * i + n)] = n == 0 ? c[0] : lin;
        rw[static_cast<std::size_t>(t.TLCOND + 4 * i + n)] = n == 0 ? c[1] : lin;
      }
      for (int j = 0; j < k; ++j)
        for (int n = 0; n < 4; ++n)
          rw[static_cast<std::size_t>(t.TLDIFF + 4 * (j + k * i) + n)] =
              n == 0 ? c[2] : (n == 1 ? 1.7 : 1e-3 / n);
      X[static_cast<std::size_t>(i)] = u(gen);
      sum += X[static_cast<std::size_t>(i)];
    }
    for (double& x : X) x /= sum;
  }
  std::vector<double> rw, X, D;
};

// Mixture viscosity, conductivity or diffusion coefficients; time per species pair.
void BM_TransportMixture(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0)), which = static_cast<int>(state.range(1));
  Transport m(k);
  double T = 1500.0, v = 0.0;
  count_allocations();
  for (auto _ : state) {
    if (which == 0) {
      chem::TRN_VISMIX(T, m.X.data(), m.rw.data(), v);
    } else if (which == 1) {
      chem::TRN_CONMIX(T, m.X.data(), m.rw.data(), v);
    } else {
      chem::TRN_DIFMIX(1013250.0, T, m.X.data(), m.rw.data(), m.D.data());
      v = m.D[0];
    }
    benchmark::DoNotOptimize(v);
    T = T < 2500.0 ? T + 0.1 : 1500.0;
  }
  report(state, "per_pair", k * k);
}
BENCHMARK(BM_TransportMixture)
    ->ArgNames({"species", "vis0_con1_dif2"})
    ->ArgsProduct({{25, 50}, {0, 1, 2}});

}  // namespace
