// Kinetic-theory transport properties of dilute gases and their fits over
// the fit range: viscosity and conductivity (with Parker's rotational
// relaxation), binary diffusion with its second-order correction, and the
// thermal diffusion ratios of the light species.
#include <cmath>
#include <string>

#include "runtime/message.hpp"
#include "solver/chemistry/transport_fit.hpp"

namespace chem {
namespace {

std::size_t at(int n) { return static_cast<std::size_t>(n); }

double reduced_dipole(const TransportFit& f, int k) {
  const double mu = f.TF_DIP[at(k)] * f.DEBYE;
  return 0.5 * mu * mu * f.LENGTH * f.LENGTH * f.LENGTH /
         (f.TF_EPS[at(k)] * f.BOLTZ * f.TF_SIG[at(k)] * f.TF_SIG[at(k)] * f.TF_SIG[at(k)]);
}

double parker(double x) {
  return 1.0 + 2.7842 * std::sqrt(x) + 4.4674 * x + 5.5683 * x * std::sqrt(x);
}

// The standard fit of the 50 ordinates into coef (4 values, lowest power
// first); raises the running maximum `err`; a failed fit stops the run.
void standard_fit(TransportFit& f, double* coef, double& err, const std::string& failure) {
  f.WGT[0] = -1.0;
  int ndeg = 0, status = 0;
  double eps = f.FITTOL;
  DPOLFT(TF_NPTS, f.X, f.Y, f.WGT, TF_NCOEF - 1, ndeg, eps, f.FIT, status, f.WORK);
  if (eps > err) err = eps;
  if (status != 1) {
    rt::fatal({failure});
  }
  POLY_TAYLOR(TF_NCOEF - 1, 0.0, coef, f.WORK);
}

std::string i3(int v) {
  std::string s = std::to_string(v);
  return s.size() < 3 ? std::string(3 - s.size(), ' ') + s : s;
}

// Polar/non-polar pair rule: the factor xi and the pair's reduced dipole.
void pair_rule(const TransportFit& f, int j, int k, double& xi, double& dst) {
  const double g = f.DEBYE * f.DEBYE * 0.5 * f.LENGTH * f.LENGTH * f.LENGTH / f.BOLTZ;
  const double muj = f.TF_DIP[at(j)], muk = f.TF_DIP[at(k)];
  const double ej = f.TF_EPS[at(j)], ek = f.TF_EPS[at(k)];
  const double sj3 = std::pow(f.TF_SIG[at(j)], 3), sk3 = std::pow(f.TF_SIG[at(k)], 3);
  xi = 1.0;
  dst = 0.0;
  if (muj < f.DIPMIN && muk > f.DIPMIN) {
    xi = 1.0 + muk * muk * g * f.TF_POL[at(j)] * std::sqrt(ek / ej) / (sk3 * 2.0 * sj3 * ek);
  } else if (muj > f.DIPMIN && muk < f.DIPMIN) {
    xi = 1.0 + muj * muj * g * f.TF_POL[at(k)] * std::sqrt(ej / ek) / (sk3 * 2.0 * sj3 * ej);
  } else {
    const double sbar = 0.5 * (f.TF_SIG[at(j)] + f.TF_SIG[at(k)]);
    dst = muj * muk * g / (sbar * sbar * sbar * std::sqrt(ej * ek));
  }
}

}  // namespace

void TransportFit::size(int kk) {
  KK = kk;
  const auto k = at(kk);
  for (auto* v : {&TF_WT, &TF_EPS, &TF_SIG, &TF_DIP, &TF_POL, &TF_ZROT}) v->assign(k, 0.0);
  TF_GEOM.assign(k, 0);
  TF_VISC.assign(TF_NCOEF * k, 0.0);
  TF_COND.assign(TF_NCOEF * k, 0.0);
  TF_DIFF.assign(TF_NCOEF * k * k, 0.0);
  TF_TDIF.assign(TF_NCOEF * k * k, 0.0);
  TF_LITE.assign(k, 0);
  TF_NLITE = 0;
  ERR_VISC = ERR_COND = ERR_DIFF = ERR_TDIF = 0.0;
}

double species_viscosity(const TransportFit& f, int k, double T, bool* reported) {
  const double sig = f.TF_SIG[at(k)];
  const double om22 = COLL_TABLE(2, T / f.TF_EPS[at(k)], reduced_dipole(f, k), reported);
  return 2.6693e-5 * std::sqrt(f.TF_WT[at(k)] * T) / (sig * sig * om22);
}

double species_conductivity(const TransportFit& f, int k, double T, double cv, bool* reported) {
  const double eta = species_viscosity(f, k, T, reported);
  const double w = f.TF_WT[at(k)], R = f.RU;
  if (f.TF_GEOM[at(k)] == 0) return 3.75 * R * eta / w;
  const double sig = f.TF_SIG[at(k)], eps = f.TF_EPS[at(k)];
  const double om11 = COLL_TABLE(1, T / eps, reduced_dipole(f, k), reported);
  const double r = 0.002628 * f.PATM * std::sqrt(w * T) / (sig * sig * om11 * R * eta);
  const double a = 2.5 - r;
  const double z = f.TF_ZROT[at(k)] * parker(eps / 298.0) / parker(eps / T);
  double s = 0.0;
  if (f.TF_GEOM[at(k)] == 1) {
    const double q = 1.0 / (f.PI * ((2.0 * r + 10.0 / 3.0) / f.PI + z));
    s = R * (3.75 - 5.0 * a * q + r * (1.0 + 2.0 * a * q)) + r * (cv - 2.5 * R);
  } else {
    const double q = 1.0 / (f.PI * ((2.0 * r + 5.0) / f.PI + z));
    s = 1.5 * R * (2.5 - 5.0 * a * q + r * (1.0 + 2.0 * a * q)) + r * (cv - 3.0 * R);
  }
  return s * eta / w;
}

double pair_diffusion(const TransportFit& f, int j, int k, double T, bool* reported) {
  double xi = 1.0, dst = 0.0;
  pair_rule(f, j, k, xi, dst);
  const double ej = f.TF_EPS[at(j)], ek = f.TF_EPS[at(k)];
  const double sj = f.TF_SIG[at(j)], sk = f.TF_SIG[at(k)];
  const double wj = f.TF_WT[at(j)], wk = f.TF_WT[at(k)];
  const double epair = xi * xi * std::sqrt(ej * ek);
  const double spair = 0.5 * (sj + sk) * std::pow(xi, -1.0 / 6.0);
  const double om11 = COLL_TABLE(1, T / epair, dst, reported);
  const double d = 0.002628 * f.PATM * std::sqrt(T * T * T * (wj + wk) / (2.0 * wj * wk)) /
                   (f.PATM * spair * spair * om11);
  return FIT_DCORR(wj, wk, T, ej, ek, sj, sk, dst) * d;
}

double pair_thermal_diffusion(const TransportFit& f, int k, int j, double T) {
  const double sk = f.TF_SIG[at(k)] * 1.0e-8, sj = f.TF_SIG[at(j)] * 1.0e-8;
  const double ej = f.TF_EPS[at(j)], ek = f.TF_EPS[at(k)];
  const double a = f.TF_POL[at(k)] * 2.5e-25 / (sk * sk * sk);
  const double m = f.TF_DIP[at(j)] * 1.0e-18 / std::sqrt(sj * sj * sj * f.BOLTZ * ej);
  const double xi = 1.0 + a * m * m * std::sqrt(ej / ek);
  const double L = std::log(T / (xi * xi * std::sqrt(ej * ek)));
  const double astar =
      1.1069105 +
      L * (-0.0070655174 +
           L * (-0.016719755 +
                L * (0.011887087 + L * (0.00075693673 + L * (-0.0013139984 + L * 0.00017208533)))));
  const double bq =
      0.032196403 +
      6.0 * L *
          (0.047483254 +
           L * (0.032500975 +
                L * (-0.016258596 + L * (-0.0022601534 + L * (0.0018449228 - L * 0.00021154177)))));
  const double cq =
      40.6039176 + 16.0 * astar -
      12.0 * L *
          (-0.11409288 +
           L * (-0.0021476366 +
                L * (0.025129654 + L * (-0.003030373 + L * (-0.001445009 + L * 0.0002492955)))));
  const double wj = f.TF_WT[at(j)], wk = f.TF_WT[at(k)];
  return 7.5 * (wj - wk) * (2.0 * astar + 5.0) * bq / (astar * (wj + wk) * cq);
}

double FIT_DCORR(double w1, double w2, double t, double eps1, double eps2, double sig1, double sig2,
                 double dst) {
  const double m = w1 + w2;
  const double s12 = 0.5 * (sig1 + sig2);
  const double t12 = t / std::sqrt(eps1 * eps2);
  double om1 = 0, om2 = 0, om11 = 0, om22 = 0, bst = 0, cst = 0;
  OMEGXX(2, t / eps1, om1, dst);
  OMEGXX(2, t / eps2, om2, dst);
  OMEGXX(1, t12, om11, dst);
  OMEGXX(2, t12, om22, dst);
  OMEGXX(3, t12, bst, dst);
  OMEGXX(4, t12, cst, dst);
  const double ast = om22 / om11;
  const double p1 = 2.0 * std::sqrt(2.0 * w1 / m) / (om11 * m * w1);
  const double p2 = 2.0 * std::sqrt(2.0 * w2 / m) / (om11 * m * w2);
  const double dw = (w1 - w2) / m;
  const double d = 15.0 * dw * dw;
  const double h = 2.5 - 1.2 * bst;
  const double r12 = sig1 / sig2, r21 = sig2 / sig1;
  const double u = 8.0 * w1 * w2 * ast / (m * m) + d + r12 * r12 * om1 * p2 * w1 * w1 +
                   r21 * r21 * om2 * p1 * w2 * w2;
  const double q2 = sig2 / s12, q1 = sig1 / s12;
  const double v = 1.6 * m * om1 * om2 * sig1 * sig1 * sig2 * sig2 /
                       (om11 * om11 * s12 * s12 * s12 * s12 * std::sqrt(w1 * w2)) +
                   4.0 * w1 * w2 * (11.0 - 2.4 * bst) * ast / (m * m) + h * d +
                   p1 * q2 * q2 * om2 * (3.0 * w1 * w1 + h * w2 * w2 + 1.6 * w1 * w2 * ast) +
                   p2 * q1 * q1 * om1 * (3.0 * w2 * w2 + h * w1 * w1 + 1.6 * w1 * w2 * ast);
  const double e = 6.0 * cst - 5.0;
  return 1.0 + 0.1 * e * e * u / v;
}

void FIT_VISCON(TransportFit& f, CvFunction cvmol, const int32_t* iwork, const double* rwork,
                double* cv) {
  const std::string failure = "         ERROR IN POLFIT WHILE FITTING VISCOSITY OR CONDUCTIVITY";
  for (int k = 0; k < f.KK; ++k) {
    bool reported = false;
    double lnvisc[TF_NPTS];
    for (int n = 1; n <= TF_NPTS; ++n) {
      const double T = f.temperature(n);
      cvmol(T, iwork, rwork, cv);
      f.X[n - 1] = std::log(T);
      f.Y[n - 1] = std::log(species_conductivity(f, k, T, cv[k], &reported));
      lnvisc[n - 1] = std::log(species_viscosity(f, k, T, &reported));
    }
    standard_fit(f, &f.TF_COND[TF_NCOEF * at(k)], f.ERR_COND, failure);
    for (int n = 0; n < TF_NPTS; ++n) f.Y[n] = lnvisc[n];
    standard_fit(f, &f.TF_VISC[TF_NCOEF * at(k)], f.ERR_VISC, failure);
  }
}

void FIT_DIFF(TransportFit& f) {
  const auto kk = at(f.KK);
  for (int n = 1; n <= TF_NPTS; ++n) f.X[n - 1] = std::log(f.temperature(n));
  for (int j = 0; j < f.KK; ++j) {
    bool reported = false;
    for (int k = 0; k <= j; ++k) {
      for (int n = 1; n <= TF_NPTS; ++n)
        f.Y[n - 1] = std::log(pair_diffusion(f, j, k, f.temperature(n), &reported));
      standard_fit(
          f, &f.TF_DIFF[TF_NCOEF * (at(k) + kk * at(j))], f.ERR_DIFF,
          "          ERROR IN FITTING" + i3(j + 1) + "," + i3(k + 1) + "DIFFUSION COEFFICIENT");
    }
  }
  for (std::size_t j = 0; j < kk; ++j)
    for (std::size_t k = 0; k < j; ++k)
      for (std::size_t c = 0; c < TF_NCOEF; ++c)
        f.TF_DIFF[c + TF_NCOEF * (j + kk * k)] = f.TF_DIFF[c + TF_NCOEF * (k + kk * j)];
}

void FIT_THDIFF(TransportFit& f) {
  const auto kk = at(f.KK);
  f.TF_NLITE = 0;
  for (int n = 1; n <= TF_NPTS; ++n) f.X[n - 1] = f.temperature(n);
  for (int k = 0; k < f.KK; ++k) {
    if (f.TF_WT[at(k)] > 5.0) continue;
    f.TF_LITE[at(f.TF_NLITE)] = k + 1;
    ++f.TF_NLITE;
    for (int j = 0; j < f.KK; ++j) {
      for (int n = 1; n <= TF_NPTS; ++n)
        f.Y[n - 1] = pair_thermal_diffusion(f, k, j, f.temperature(n));
      standard_fit(f, &f.TF_TDIF[TF_NCOEF * (at(j) + kk * at(f.TF_NLITE - 1))], f.ERR_TDIF,
                   "          ERROR IN FITTING THE " + i3(k + 1) + "," + i3(j + 1) +
                       " THERMAL DIFFUSION RATIO");
    }
  }
}

}  // namespace chem
