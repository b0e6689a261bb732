// Rate constants, rates of progress and molar production rates of the loaded
// mechanism.  Reaction numbers and species numbers in the tables are 1-based;
// the kernels see only their arguments and the guards of the state.
#include <algorithm>
#include <cmath>

#include "solver/chemistry/gas_library.hpp"

namespace chem {

namespace {

// x^n for a small non-negative integer n: 1 and 2 by multiplication.
inline double power(double x, int32_t n) {
  if (n == 1) return x;
  if (n == 2) return x * x;
  // An exponent of 0 gives 1 even for a zero concentration.
  return std::pow(x, double(n));
}

// Powers of one base for the integer exponents a call meets, each formed
// once: exponents -3..3 kept, others computed as they come.
class Powers {
 public:
  explicit Powers(double x) : x_(x) {}
  double operator()(int32_t n) {
    if (n < -SPAN || n > SPAN) return std::pow(x_, double(n));
    double& v = cache_[n + SPAN];
    // cache_ starts uninitialized; have_ tells which entries are valid. Exponent -3 maps to index
    // 0 and 3 to index 6.
    if (!have_[n + SPAN]) {
      v = n == 0 ? 1.0 : n > 0 ? power(x_, n) : std::pow(x_, double(n));
      have_[n + SPAN] = true;
    }
    return v;
  }

 private:
  static constexpr int SPAN = 3;
  double x_;
  double cache_[2 * SPAN + 1];
  bool have_[2 * SPAN + 1] = {};
};

}  // namespace

// Forward constants come first, then equilibrium constants and the reverse constants derived from
// them, and last the reverse constants given explicitly. The order matters because each stage
// reads or overwrites what the one before it left in kf, kr and kc.
void KIN_RATECON(const double* RKNWRK, const int32_t* IKNWRK, int32_t ii, int32_t nslot, double ru,
                 double patm, double T, const int32_t* nspec, const int32_t* coef,
                 const int32_t* spec, int32_t npar, const double* par, int32_t nrev,
                 const int32_t* rev_rx, const double* rev_par, int32_t nlt, int32_t nltpar,
                 const int32_t* lt_rx, const double* lt_par, int32_t nrlt, const int32_t* rlt_rx,
                 const double* rlt_par, double* g, double* kf, double* kr, double* kc) {
  const double lnt = std::log(T), tinv = 1.0 / T;
  for (int32_t i = 0; i < ii; ++i) {
    const double* a = par + int64_t(i) * npar;
    // a[2] is divided by T alone, so it must be an activation temperature in the units of T, not
    // an energy.
    kf[i] = a[0] * std::exp(a[1] * lnt - a[2] * tinv);
  }
  double t1 = 0.0, t2 = 0.0;
  if (nlt > 0 || nrlt > 0) {
    // At T = 1000 these are 0.1 and 0.01. They are formed only when a Landau-Teller list has
    // entries.
    t1 = std::pow(T, -1.0 / 3.0);
    t2 = std::pow(T, -2.0 / 3.0);
  }
  for (int32_t n = 0; n < nlt; ++n) {
    const double* l = lt_par + int64_t(n) * nltpar;
    // Applied before kr is derived below, so the derived reverse constant carries the factor too.
    kf[lt_rx[n] - 1] *= std::exp(l[0] * t1 + l[1] * t2);
  }
  KIN_GIBBS(T, IKNWRK, RKNWRK, g);

  const double small = KNPTR.SMALL, exp_max = KNPTR.EXP_MAX;
  Powers pressure(patm / (ru * T));  // one atmosphere in mol/cm3
  for (int32_t i = 0; i < ii; ++i) {
    const int32_t* nu = coef + int64_t(i) * nslot;
    const int32_t* k = spec + int64_t(i) * nslot;
    double s = 0.0;
    int32_t dnu = 0;
    for (int32_t n = 0; n < nslot; ++n) {
      // s goes into exp without a change of sign, so g is taken as minus the Gibbs energy over RT.
      // Coefficients are negative for reactants.
      if (k[n] != 0) s += nu[n] * g[k[n] - 1];
      // Added for empty slots as well, which therefore must hold a coefficient of 0.
      dnu += nu[n];
    }
    // The power turns the pressure constant into a concentration constant: A + B = C has dnu = -1
    // and divides by the one-atmosphere concentration. The cap on s guards exp against overflow.
    kc[i] = std::exp(std::min(s, exp_max)) * pressure(dnu);
    // A positive nspec marks a reversible reaction; the others get no reverse rate. The floor
    // under kc avoids division by zero.
    kr[i] = nspec[i] > 0 ? kf[i] / std::max(kc[i], small) : 0.0;
  }
  // A reverse constant given as 0 leaves the reaction without reverse; its
  // equilibrium constant is then the guard instead of a division by zero.
  auto equilibrium = [&](int32_t i) { kc[i] = kr[i] != 0.0 ? kf[i] / kr[i] : KNPTR.BIG; };
  for (int32_t n = 0; n < nrev; ++n) {
    const double* a = rev_par + int64_t(n) * npar;
    const int32_t i = rev_rx[n] - 1;
    kr[i] = a[0] * std::exp(a[1] * lnt - a[2] * tinv);
    equilibrium(i);
  }
  // Must follow the loop above, which assigns kr outright and would wipe out this factor.
  for (int32_t n = 0; n < nrlt; ++n) {
    const double* l = rlt_par + int64_t(n) * nltpar;
    const int32_t i = rlt_rx[n] - 1;
    kr[i] *= std::exp(l[0] * t1 + l[1] * t2);
    equilibrium(i);
  }
}

void KIN_PROGRESS(int32_t ii, int32_t kk, int32_t nslot, int32_t maxtb, double T, const double* c,
                  const int32_t* coef, const int32_t* spec, int32_t npar, const double* par,
                  int32_t nfall, const int32_t* fall_rx, const int32_t* fall_type,
                  const int32_t* fall_spec, int32_t nfpar, const double* fall_par, int32_t ntb,
                  const int32_t* tb_rx, const int32_t* tb_n, const int32_t* tb_spec,
                  const double* tb_eff, const double* kf, const double* kr, double* qf, double* qr,
                  double* cm) {
  for (int32_t i = 0; i < ii; ++i) {
    qf[i] = kf[i];
    qr[i] = kr[i];
    cm[i] = 1.0;
  }
  double ctot = 0.0;
  for (int32_t k = 0; k < kk; ++k) ctot += c[k];

  for (int32_t n = 0; n < ntb; ++n) {
    const int32_t* s = tb_spec + int64_t(n) * maxtb;
    const double* e = tb_eff + int64_t(n) * maxtb;
    double m = ctot;
    // Unlisted species count with efficiency 1. With ctot = 10, an efficiency of 6 on a
    // concentration of 2 gives 10 + 5 * 2 = 20.
    for (int32_t l = 0; l < tb_n[n]; ++l) m += (e[l] - 1.0) * c[s[l] - 1];
    cm[tb_rx[n] - 1] = m;
  }

  if (nfall > 0) {
    const double lnt = std::log(T), tinv = 1.0 / T, small = KNPTR.SMALL;
    for (int32_t n = 0; n < nfall; ++n) {
      const int32_t i = fall_rx[n] - 1;
      const double* p = fall_par + int64_t(n) * nfpar;
      // Also keeps the zero out of the divisions for pr.
      if (qf[i] == 0.0) {  // no high-pressure rate: no rate at any pressure
        qf[i] = qr[i] = 0.0;
        continue;
      }
      const double k0 = p[0] * std::exp(p[1] * lnt - p[2] * tinv);
      double pr;
      // A named collider replaces the mixture sum in the reduced pressure.
      if (fall_spec[n] > 0) {
        pr = k0 * c[fall_spec[n] - 1] / qf[i];
      } else {
        pr = k0 * cm[i] / qf[i];
        // The third-body sum is already inside pr; left in cm it would multiply the rate a second
        // time in the final loop.
        cm[i] = 1.0;
      }
      // pr = 1 gives half the high-pressure rate; a large pr approaches the full rate. Forms below
      // 2 stop at this Lindemann factor.
      double f = pr / (1.0 + pr);
      const int32_t form = fall_type[n];
      if (form >= 2) {
        const double lpr = std::log10(std::max(pr, small));
        if (form == 2) {
          const double x = 1.0 / (1.0 + lpr * lpr);
          // SRI broadening. p[6] = 1 and p[7] = 0 make the leading factor neutral.
          f *= p[6] * std::pow(T, p[7]) *
               std::pow(p[3] * std::exp(-p[4] * tinv) + std::exp(-T / p[5]), x);
        } else {
          // Troe broadening; form 4 adds the term with p[6].
          double fcent = (1.0 - p[3]) * std::exp(-T / p[4]) + p[3] * std::exp(-T / p[5]);
          if (form == 4) fcent += std::exp(-p[6] * tinv);
          const double lc = std::log10(std::max(fcent, small));
          const double u = -0.4 - 0.67 * lc, w = 0.75 - 1.27 * lc;
          const double f1 = (lpr + u) / (w - 0.14 * (lpr + u));
          // fcent = 1 gives lc = 0 and a factor of 1, back to the Lindemann value.
          f *= std::pow(10.0, lc / (1.0 + f1 * f1));
        }
      }
      qf[i] *= f;
      // The same factor on both directions keeps their ratio, and so the equilibrium, unchanged.
      qr[i] *= f;
    }
  }

  const int32_t half = nslot / 2;  // slots 1..half reactants, the rest products
  for (int32_t i = 0; i < ii; ++i) {
    const int32_t* nu = coef + int64_t(i) * nslot;
    const int32_t* k = spec + int64_t(i) * nslot;
    // The last column of each parameter row multiplies the forward and reverse rates alike.
    const double scale = par[int64_t(i) * npar + npar - 1] * cm[i];
    double f = scale * qf[i], r = scale * qr[i];
    // The loop stops at the first empty slot, so each half must be filled from its start. Reactant
    // coefficients are negative, hence the sign change: -2 squares the concentration.
    for (int32_t n = 0; n < half && k[n] != 0; ++n) f *= power(c[k[n] - 1], -nu[n]);
    for (int32_t n = half; n < nslot && k[n] != 0; ++n) r *= power(c[k[n] - 1], nu[n]);
    qf[i] = f;
    qr[i] = r;
  }
}

namespace {

// Rate constants, the concentrations that `fill` writes into WK_SP1 (given
// the gas constant), the rates of progress and their sum over the slot
// tables.
template <class Fill>
void production(double T, const int32_t* IKNWRK, double* RKNWRK, double* wdot, Fill fill) {
  const KinPointers& s = KNPTR;
  // The stored offsets are 1-based, so the bases are shifted back by one.
  const int32_t* I = IKNWRK - 1;
  double* R = RKNWRK - 1;
  const int32_t row = s.NARR_PAR + 1;
  double* c = R + s.WK_SP1;
  double* kf = R + s.WK_KF;
  double* kr = R + s.WK_KR;
  double* qf = R + s.WK_RX1;
  double* qr = R + s.WK_RX2;
  // c serves here as scratch for the Gibbs values and qf receives the equilibrium constants; both
  // are overwritten afterwards.
  KIN_RATECON(RKNWRK, IKNWRK, s.REAC_COUNT, s.MAX_RSPEC, R[s.GAS_R], R[s.P_ATM], T, I + s.RX_NSPEC,
              I + s.RX_COEF, I + s.RX_SPEC, row, R + s.RX_PAR, s.REV_COUNT, I + s.REV_RX,
              R + s.REV_PAR, s.LT_COUNT, s.NLT_PAR, I + s.LT_RX, R + s.LT_PAR, s.RLT_COUNT,
              I + s.RLT_RX, R + s.RLT_PAR, c, kf, kr, qf);
  // Has to come after KIN_RATECON, which uses the same space, and before KIN_PROGRESS, which reads
  // the concentrations.
  fill(c, R[s.GAS_R]);
  KIN_PROGRESS(s.REAC_COUNT, s.SPEC_COUNT, s.MAX_RSPEC, s.MAXTB, T, c, I + s.RX_COEF, I + s.RX_SPEC,
               row, R + s.RX_PAR, s.FALL_COUNT, I + s.FALL_RX, I + s.FALL_TYPE, I + s.FALL_SPEC,
               s.NFALL_PAR, R + s.FALL_PAR, s.TB_COUNT, I + s.TB_RX, I + s.TB_N, I + s.TB_SPEC,
               R + s.TB_EFF, kf, kr, qf, qr, R + s.WK_RX3);
  std::fill_n(wdot, s.SPEC_COUNT, 0.0);
  const int32_t* nu = I + s.RX_COEF;
  const int32_t* sp = I + s.RX_SPEC;
  for (int32_t n = 0; n < s.MAX_RSPEC; ++n)
    for (int32_t i = 0; i < s.REAC_COUNT; ++i) {
      const int64_t at = int64_t(i) * s.MAX_RSPEC + n;
      // With qf = 5 and qr = 2, a reactant of coefficient -1 changes by -3 and a product of
      // coefficient 1 by +3.
      if (sp[at] != 0) wdot[sp[at] - 1] += nu[at] * (qf[i] - qr[i]);
    }
}

}  // namespace

void KIN_WDOT_X(double P, double T, const double* X, const int32_t* IKNWRK, double* RKNWRK,
                double* wdot) {
  production(T, IKNWRK, RKNWRK, wdot, [&](double* c, double ru) {
    // Ideal-gas concentrations; X is not normalized, so its sum scales the total.
    for (int32_t k = 0; k < KNPTR.SPEC_COUNT; ++k) c[k] = X[k] * P / (ru * T);
  });
}

void KIN_WDOT_Y(double P, double T, const double* Y, const int32_t* IKNWRK, double* RKNWRK,
                double* wdot) {
  production(T, IKNWRK, RKNWRK, wdot, [&](double* c, double ru) {
    const double* wt = RKNWRK + KNPTR.SPEC_WT - 1;
    double sum = 0.0;
    // Moles per unit mass. Dividing by this sum makes the result independent of the scale of Y:
    // doubling every Y leaves c unchanged.
    for (int32_t k = 0; k < KNPTR.SPEC_COUNT; ++k) sum += Y[k] / wt[k];
    // No moles at all: no concentrations, and so no rates.
    for (int32_t k = 0; k < KNPTR.SPEC_COUNT; ++k)
      c[k] = sum > 0.0 ? P * Y[k] / (sum * T * ru * wt[k]) : 0.0;
  });
}

}  // namespace chem
