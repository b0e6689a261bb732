// Rate constants, rates of progress and production rates of the gas-phase
// library: an equilibrium constant against JANAF, element and mass
// conservation, a reactor run to equilibrium against a Gibbs minimisation,
// the fall-off forms and the guards that keep the arithmetic finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "solver/chemistry/gas_library.hpp"
#include "tests/chemistry/mech_fixture.hpp"

namespace chem_test {
namespace {

using chem::KNPTR;
using Vec = std::vector<double>;

constexpr double RU = 83140000.0, PATM = 1013250.0;

const char* kSpecies =
    "ELEMENTS H O N AR END\nSPECIES H O H2 O2 OH HO2 H2O H2O2 N2 AR END\nREACTIONS\n";
enum { H, O, H2, O2, OH, HO2, H2O, H2O2, N2, AR, NSPEC };

struct Constants {
  Vec kf, kr, kc;
};

// What one production-rate call leaves: the rates and, from the work
// areas, the rates of progress and third-body concentrations.
struct Progress {
  Vec wdot, qf, qr, cm, c;
};

class ProductionRates : public KinTest {
 protected:
  int kk() const { return KNPTR.SPEC_COUNT; }
  int ii() const { return KNPTR.REAC_COUNT; }
  const double* R(int32_t start) const { return lib_.r.data() + start - 1; }
  const int32_t* I(int32_t start) const { return lib_.i.data() + start - 1; }

  Constants constants(double T) {
    const chem::KinPointers& s = KNPTR;
    Constants k{Vec(ii()), Vec(ii()), Vec(ii())};
    Vec g(kk());
    chem::KIN_RATECON(lib_.r.data(), lib_.i.data(), s.REAC_COUNT, s.MAX_RSPEC, RU, PATM, T,
                      I(s.RX_NSPEC), I(s.RX_COEF), I(s.RX_SPEC), s.NARR_PAR + 1, R(s.RX_PAR),
                      s.REV_COUNT, I(s.REV_RX), R(s.REV_PAR), s.LT_COUNT, s.NLT_PAR, I(s.LT_RX),
                      R(s.LT_PAR), s.RLT_COUNT, I(s.RLT_RX), R(s.RLT_PAR), g.data(), k.kf.data(),
                      k.kr.data(), k.kc.data());
    return k;
  }

  Progress from_x(double P, double T, const Vec& X) {
    Progress p;
    p.wdot.assign(static_cast<std::size_t>(kk()), 0.0);
    chem::KIN_WDOT_X(P, T, X.data(), lib_.i.data(), lib_.r.data(), p.wdot.data());
    return areas(p);
  }
  Progress from_y(double P, double T, const Vec& Y) {
    Progress p;
    p.wdot.assign(static_cast<std::size_t>(kk()), 0.0);
    chem::KIN_WDOT_Y(P, T, Y.data(), lib_.i.data(), lib_.r.data(), p.wdot.data());
    return areas(p);
  }

  Vec weights() const { return Vec(R(KNPTR.SPEC_WT), R(KNPTR.SPEC_WT) + kk()); }
  int ncf(int k, int m) const { return I(KNPTR.SPEC_NCF)[k * KNPTR.ELEM_COUNT + m]; }

 private:
  Progress& areas(Progress& p) {
    auto area = [&](int32_t start, int n) { return Vec(R(start), R(start) + n); };
    p.qf = area(KNPTR.WK_RX1, ii());
    p.qr = area(KNPTR.WK_RX2, ii());
    p.cm = area(KNPTR.WK_RX3, ii());
    p.c = area(KNPTR.WK_SP1, kk());
    return p;
  }
};

Vec mole_fractions(std::initializer_list<std::pair<int, double>> parts) {
  Vec x(NSPEC, 0.0);
  double sum = 0;
  for (auto [k, v] : parts) sum += v;
  for (auto [k, v] : parts) x[static_cast<std::size_t>(k)] = v / sum;
  return x;
}

// 2 H2 + O2 = 2 H2O at 2000 K: log10 Kp = 2 log10 Kf(H2O) = 2 x 3.540 (JANAF).
TEST_F(ProductionRates, EquilibriumConstantAgreesWithJanaf) {
  load_mechanism(std::string(kSpecies) + "2H2+O2=2H2O 1.0E10 0.0 0.0\nEND\n");
  const double T = 2000.0;
  const double kp = constants(T).kc[0] * std::pow(RU * T / PATM, -1.0);
  EXPECT_NEAR(std::log10(kp), 7.080, 0.02);
}

TEST_F(ProductionRates, GuardsAndEdgeReactions) {
  load_mechanism(std::string(kSpecies) +
                 "H2+O2=OH+OH 1.0E13 0.0 0.0\nREV / 0.0 0.0 0.0 /\n"  // reverse given as 0
                 "H+O2=>HO2 1.0E13 0.0 0.0\n"                         // irreversible
                 "H+O2(+M)=HO2(+M) 0.0 0.0 0.0\nLOW / 1.0E19 -1.0 0.0 /\n"
                 "H+OH+M=H2O+M 2.2E22 -2.0 0.0\nH2O/0.0/\n"
                 "O+H2=H+OH 5.06E4 2.67 6290.0\nEND\n");
  const double T = 1500.0;
  const Constants k = constants(T);
  EXPECT_EQ(k.kr[0], 0.0);
  EXPECT_EQ(k.kc[0], 1e300);
  EXPECT_EQ(k.kr[1], 0.0);
  EXPECT_GT(k.kc[1], 0.0);
  // Delta nu = 0: Kc is Kp, the exponential of the Gibbs sum.
  Vec g(NSPEC);
  chem::KIN_GIBBS(T, lib_.i.data(), lib_.r.data(), g.data());
  EXPECT_NEAR(k.kc[4], std::exp(g[H] + g[OH] - g[O] - g[H2]), 1e-12 * k.kc[4]);

  const Vec X = mole_fractions(
      {{H, 1}, {O, 1}, {H2, 1}, {O2, 1}, {OH, 1}, {HO2, 1}, {H2O, 2}, {H2O2, 1}, {AR, 1}});
  const Progress p = from_x(PATM, T, X);
  for (double v : p.wdot) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(p.wdot[N2], 0.0) << "in no reaction, and not present";
  EXPECT_EQ(p.qf[2], 0.0) << "no high-pressure rate";
  EXPECT_EQ(p.qr[2], 0.0);
  EXPECT_EQ(p.qr[1], 0.0);
  // Efficiency 0 takes water out of [M].
  double ctot = 0;
  for (double c : p.c) ctot += c;
  EXPECT_NEAR(p.cm[3], ctot - p.c[H2O], 1e-14 * ctot);
  EXPECT_NEAR(p.qf[4], k.kf[4] * p.c[O] * p.c[H2], 1e-14 * p.qf[4]);

  // No moles at all: no concentrations and no rates.
  const Progress none = from_y(PATM, T, Vec(NSPEC, 0.0));
  for (double v : none.wdot) EXPECT_EQ(v, 0.0);
  // One species alone gives the same through mass and mole fractions.
  Vec pure(NSPEC, 0.0);
  pure[HO2] = 1.0;
  const Progress py = from_y(PATM, T, pure), px = from_x(PATM, T, pure);
  for (int k = 0; k < NSPEC; ++k) {
    EXPECT_DOUBLE_EQ(py.c[k], px.c[k]);
    EXPECT_DOUBLE_EQ(py.wdot[k], px.wdot[k]);
  }
}

// Landau-Teller factors on both directions, an explicit reverse expression
// replacing the thermodynamic one, and K_c = k_f / k_r with the final k_r.
TEST_F(ProductionRates, LandauTellerAndExplicitReverse) {
  load_mechanism(std::string(kSpecies) +
                 "H2+O2=OH+OH 1.0E13 0.5 1000.0\nLT / 10.0 -50.0 /\n"
                 "REV / 2.0E12 0.3 500.0 /\nRLT / 5.0 -20.0 /\n"
                 "H+O2=OH+O 1.0E14 0.0 16000.0\nLT / 3.0 1.0 /\nEND\n");
  const double T = 1800.0, t1 = std::pow(T, -1.0 / 3), t2 = std::pow(T, -2.0 / 3);
  const Constants k = constants(T);
  const double lt = std::exp(10.0 * t1 - 50.0 * t2);
  const double kf = 1e13 * std::pow(T, 0.5) * std::exp(-1000.0 / 1.987 / T) * lt;
  const double kr =
      2e12 * std::pow(T, 0.3) * std::exp(-500.0 / 1.987 / T) * std::exp(5.0 * t1 - 20.0 * t2);
  EXPECT_NEAR(k.kf[0], kf, 1e-13 * kf);
  EXPECT_NEAR(k.kr[0], kr, 1e-13 * kr);
  EXPECT_NEAR(k.kc[0], kf / kr, 1e-12 * kf / kr);
  // Without reverse parameters the Landau-Teller factor reaches k_r through
  // k_f: k_r = k_f / K_c with the thermodynamic K_c.
  Vec g(NSPEC);
  chem::KIN_GIBBS(T, lib_.i.data(), lib_.r.data(), g.data());
  const double kc = std::exp(g[OH] + g[O] - g[H] - g[O2]);
  EXPECT_NEAR(k.kc[1], kc, 1e-12 * kc);
  EXPECT_NEAR(k.kr[1], k.kf[1] / kc, 1e-12 * k.kf[1] / kc);
  EXPECT_NEAR(k.kf[1], 1e14 * std::exp(-16000.0 / 1.987 / T) * std::exp(3.0 * t1 + t2),
              1e-13 * k.kf[1]);
}

// One fall-off reaction H + O2 (+M) = HO2 (+M) at 1000 K, k_inf = 1e13,
// k0 = 1e19, with the auxiliary lines given.
TEST_F(ProductionRates, FallOffForms) {
  const double T = 1000.0, kinf = 1e13, k0 = 1e19;
  auto one = [&](const char* body, const std::string& aux) {
    fresh();
    char line[160];
    std::snprintf(line, sizeof line, "H+O2(+%s)=HO2(+%s) %.6E 0.0 0.0\nLOW / %.6E 0.0 0.0 /\n",
                  body, body, kinf, k0);
    load_mechanism(std::string(kSpecies) + line + aux + "END\n");
  };
  // The pressure at which k0 [M] / k_inf is `pr` for a gas of H, O2 and N2.
  auto pressure = [&](double pr) { return pr * kinf / k0 * RU * T; };
  const Vec X = mole_fractions({{H, 1}, {O2, 1}, {N2, 2}});
  auto f_of = [&](double P) {  // q_f / (k_inf c_H c_O2)
    const Progress p = from_x(P, T, X);
    return p.qf[0] / (kinf * p.c[H] * p.c[O2]);
  };
  // Lindemann, and Troe with Fcent = 1: the high- and low-pressure limits.
  for (const std::string& aux : {std::string(), std::string("TROE / 0.0 1.0E30 1.0 /\n")}) {
    one("M", aux);
    EXPECT_NEAR(f_of(pressure(1e6)), 1.0, 1e-4) << aux;
    const double P = pressure(1e-6);
    EXPECT_NEAR(f_of(P) * kinf / (k0 * P / (RU * T)), 1.0, 1e-4) << aux;
  }
  // Pr = 1 and Fcent = 0.5 (both Troe temperatures T / ln 2): F = 0.25497.
  char troe[96];
  std::snprintf(troe, sizeof troe, "TROE / 0.5 %.12E %.12E /\n", T / std::log(2.0),
                T / std::log(2.0));
  one("M", troe);
  EXPECT_NEAR(f_of(pressure(1.0)), 0.25497, 5e-6);
  // (+N2): only nitrogen's concentration enters, and [M] stays 1.
  one("N2", "");
  const Progress p = from_x(PATM, T, X);
  const double pr = k0 * p.c[N2] / kinf;
  EXPECT_NEAR(p.qf[0], kinf * pr / (1 + pr) * p.c[H] * p.c[O2], 1e-13 * p.qf[0]);
  EXPECT_EQ(p.cm[0], 1.0);
}

TEST_F(ProductionRates, ElementsAndMassAreConserved) {
  load_mechanism(deck_mechanism(source_file("examples/h2o2/h2o2.thr")));
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const Vec w = weights();
  for (int n = 0; n < 20; ++n) {
    const double T = 300 + 2700 * u(gen), P = PATM * std::pow(10.0, -1 + 2 * u(gen));
    Vec Y(kk());
    for (double& y : Y) y = u(gen);
    const Vec wdot = from_y(P, T, Y).wdot;
    double mass = 0, scale = 0;
    for (int k = 0; k < kk(); ++k) {
      mass += w[k] * wdot[k];
      scale += std::abs(w[k] * wdot[k]);
    }
    EXPECT_LE(std::abs(mass), 1e-12 * scale) << T << " " << P;
    for (int m = 0; m < KNPTR.ELEM_COUNT; ++m) {
      double sum = 0, mag = 0;
      for (int k = 0; k < kk(); ++k) {
        sum += ncf(k, m) * wdot[k];
        mag += std::abs(ncf(k, m) * wdot[k]);
      }
      EXPECT_LE(std::abs(sum), 1e-12 * std::max(mag, 1e-300)) << "element " << m;
    }
  }
}

// Solves a x = b in place (Gaussian elimination, partial pivoting).
void solve(std::vector<Vec>& a, Vec& b) {
  const std::size_t n = b.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
    std::swap(a[c], a[p]);
    std::swap(b[c], b[p]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (std::size_t j = c; j < n; ++j) a[r][j] -= f * a[c][j];
      b[r] -= f * b[c];
    }
  }
  for (std::size_t c = n; c-- > 0;) {
    for (std::size_t j = c + 1; j < n; ++j) b[c] -= a[c][j] * b[j];
    b[c] /= a[c][c];
  }
}

// An isothermal, isobaric reactor at 2500 K and 1 atm from H2:O2:N2 =
// 2:1:3.76, by implicit Euler to 1 s: every reaction balanced, and the
// composition that of the Gibbs minimum by element potentials.
TEST_F(ProductionRates, ReactorReachesTheGibbsEquilibrium) {
  load_mechanism(deck_mechanism(source_file("examples/h2o2/h2o2.thr")));
  enum { sH2, sH, sO2, sO, sOH, sHO2, sH2O2, sH2O, sAR, sN2 };  // the mechanism's order
  const int K = kk();
  const double T = 2500.0, P = PATM;
  Vec X(K, 0.0);
  X[sH2] = 2 / 6.76;
  X[sO2] = 1 / 6.76;
  X[sN2] = 3.76 / 6.76;
  Vec Y(K);
  chem::KIN_X_TO_Y(X.data(), lib_.i.data(), lib_.r.data(), Y.data());
  const Vec w = weights();
  auto rate = [&](const Vec& y) {  // dY/dt = W wdot / rho
    Vec f = from_y(P, T, y).wdot;
    double wm = 0;
    chem::KIN_MEANWT(y.data(), lib_.i.data(), lib_.r.data(), wm);
    const double rho = P * wm / (RU * T);
    for (int k = 0; k < K; ++k) f[k] *= w[k] / rho;
    return f;
  };
  double t = 0, dt = 1e-10;
  while (t < 1.0) {
    dt = std::min(dt, 1.0 - t);
    const Vec y0 = Y;
    for (int it = 0; it < 30; ++it) {
      const Vec f = rate(Y);
      Vec g(K);
      for (int k = 0; k < K; ++k) g[k] = -(Y[k] - y0[k] - dt * f[k]);
      std::vector<Vec> a(K, Vec(K));
      for (int j = 0; j < K; ++j) {
        Vec yp = Y;
        const double h = 1e-7 * std::max(std::abs(Y[j]), 1e-10);
        yp[j] += h;
        const Vec fp = rate(yp);
        for (int k = 0; k < K; ++k) a[k][j] = (k == j ? 1.0 : 0.0) - dt * (fp[k] - f[k]) / h;
      }
      solve(a, g);
      double change = 0;
      for (int k = 0; k < K; ++k) {
        Y[k] = std::max(Y[k] + g[k], 0.0);
        change = std::max(change, std::abs(g[k]));
      }
      if (change < 1e-16) break;
    }
    t += dt;
    dt *= 1.5;
  }
  const Progress p = from_y(P, T, Y);
  for (int i = 0; i < ii(); ++i)
    EXPECT_LE(std::abs(p.qf[i] - p.qr[i]), 1e-6 * p.qf[i]) << "reaction " << i + 1;

  // Element potentials on the species of H, O and N: x_k = exp(G_k +
  // sum_m a_mk lambda_m) at 1 atm; unknowns lambda_H, lambda_O, lambda_N and
  // ln n, from sum x = 1 and n sum_k a_mk x_k = b_m.
  Vec g(K);
  chem::KIN_GIBBS(T, lib_.i.data(), lib_.r.data(), g.data());
  const int elem[3] = {0, 1, 3};  // H, O, N of ELEMENTS H O C N AR
  const double b[3] = {4.0, 2.0, 7.52};
  std::vector<int> used;
  for (int k = 0; k < K; ++k)
    if (ncf(k, 2) == 0 && ncf(k, 4) == 0) used.push_back(k);
  double lam[3] = {(std::log(0.05) - g[sH2]) / 2, 0, (std::log(0.55) - g[sN2]) / 2};
  lam[1] = std::log(0.3) - g[sH2O] - 2 * lam[0];
  double lnn = std::log(6.0);
  Vec x(K, 0.0);
  for (int it = 0; it < 200; ++it) {
    for (int k : used) {
      double e = g[k];
      for (int m = 0; m < 3; ++m) e += ncf(k, elem[m]) * lam[m];
      x[k] = std::exp(e);
    }
    const double n = std::exp(lnn);
    std::vector<Vec> a(4, Vec(4, 0.0));
    Vec r(4, 0.0);
    r[3] = 1.0;
    for (int k : used) {
      r[3] -= x[k];
      for (int m = 0; m < 3; ++m) {
        const double amk = ncf(k, elem[m]);
        r[m] -= n * amk * x[k];
        a[3][m] += amk * x[k];
        a[m][3] += n * amk * x[k];
        for (int j = 0; j < 3; ++j) a[m][j] += n * amk * ncf(k, elem[j]) * x[k];
      }
    }
    for (int m = 0; m < 3; ++m) r[m] += b[m];
    solve(a, r);
    const double big = std::max({std::abs(r[0]), std::abs(r[1]), std::abs(r[2]), std::abs(r[3])});
    const double damp = big > 1.0 ? 1.0 / big : 1.0;
    for (int m = 0; m < 3; ++m) lam[m] += damp * r[m];
    lnn += damp * r[3];
    if (big < 1e-14) break;
  }
  Vec xr(K);
  chem::KIN_Y_TO_X(Y.data(), lib_.i.data(), lib_.r.data(), xr.data());
  for (int k = 0; k < K; ++k) EXPECT_NEAR(xr[k], x[k], 1e-5) << "species " << k + 1;
  EXPECT_GT(x[sOH], 1e-3) << "dissociated at 2500 K";
}

TEST(Composition, ConversionsOfTwoSpecies) {
  // Weights 2 and 32 in a library of two species.
  chem::KinPointers saved = KNPTR;
  KNPTR.SPEC_COUNT = 2;
  KNPTR.SPEC_WT = 1;
  const double r[2] = {2.0, 32.0};
  const int32_t i[1] = {0};
  Vec x = {0.5, 0.5}, y(2), back(2);
  chem::KIN_X_TO_Y(x.data(), i, r, y.data());
  EXPECT_DOUBLE_EQ(y[0], 1.0 / 17);
  EXPECT_DOUBLE_EQ(y[1], 16.0 / 17);
  chem::KIN_Y_TO_X(y.data(), i, r, back.data());
  EXPECT_DOUBLE_EQ(back[0], 0.5);
  EXPECT_DOUBLE_EQ(back[1], 0.5);
  Vec inplace = x;
  chem::KIN_X_TO_Y(inplace.data(), i, r, inplace.data());
  EXPECT_EQ(inplace, y);
  chem::KIN_Y_TO_X(inplace.data(), i, r, inplace.data());
  EXPECT_EQ(inplace, back);
  // Fractions summing to 2: the same mass fractions, half the mean weight.
  Vec twice = {1.0, 1.0}, y2(2);
  chem::KIN_X_TO_Y(twice.data(), i, r, y2.data());
  EXPECT_EQ(y2, y);
  double wm = 0, wm2 = 0;
  chem::KIN_MEANWT(y.data(), i, r, wm);
  Vec y_twice = {2 * y[0], 2 * y[1]};
  chem::KIN_MEANWT(y_twice.data(), i, r, wm2);
  EXPECT_DOUBLE_EQ(wm, 17.0);
  EXPECT_DOUBLE_EQ(wm2, wm / 2);
  KNPTR = saved;
}

}  // namespace
}  // namespace chem_test
