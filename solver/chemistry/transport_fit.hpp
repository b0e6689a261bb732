// Transport fitter: reduced collision integrals of the polar Lennard-Jones
// potential, the least-squares polynomial fit, and the kinetic-theory
// viscosity, conductivity, binary diffusion and thermal diffusion fits.
#pragma once
#include <cstdint>
#include <vector>

namespace chem {

// Omega(1,1)* (selector 1) or Omega(2,2)* (selector 2) at reduced
// temperature T* and reduced dipole moment delta*.  Outside the tables the
// value at the nearest edge; the message (with T* and delta*) is written on
// the run log unless *reported is already set, which it then sets.
double COLL_TABLE(int selector, double tstar, double dstar, bool* reported = nullptr);
// Selectors 1, 2 as COLL_TABLE, 3 B*, 4 C*; another selector leaves `out`.
void OMEGXX(int selector, double tstar, double& out, double dstar, bool* reported = nullptr);

// Weighted least-squares fit of degree up to `maxdeg` by polynomials
// orthogonal over the points.  `eps` in: 0 every degree, > 0 the RMS error
// asked for; out: the RMS error.  Status 1 normal, 2 invalid input (reported
// through XERROR), 3 accuracy not met.  `work` holds at least
// 3n + 3 maxdeg + 3 doubles.
void DPOLFT(int n, const double* x, const double* y, double* w, int maxdeg, int& ndeg, double& eps,
            double* r, int& ierr, double* work);
// Value and the first `nder` derivatives at x of the fit truncated to degree l.
void DP1VLU(int l, int nder, double x, double& yfit, double* yp, const double* work);
// Taylor coefficients about c of the degree-|l| fit, lowest power first
// (highest first when l < 0).
void POLY_TAYLOR(int l, double c, double* tc, const double* work);

inline constexpr int TF_NPTS = 50;    // fit temperatures
inline constexpr int TF_NCOEF = 4;    // coefficients of each fit
inline constexpr int TF_NWORK = 168;  // at least 3 npts + 3 (ncoef - 1) + 3

// Species data, constants and fit tables of the fitter.  Pair tables are
// [k][j][coef] with j fastest after the coefficient: TF_DIFF(n, k, j) at
// (n-1) + 4 (k-1) + 4 KK (j-1); TF_TDIF(n, j, l) at (n-1) + 4 (j-1) + 4 KK (l-1).
struct TransportFit {
  int KK = 0;
  std::vector<double> TF_WT, TF_EPS, TF_SIG, TF_DIP, TF_POL, TF_ZROT;
  std::vector<int32_t> TF_GEOM;
  double PI = 3.14159265358979323846, RU = 8.314e7, PATM = 1.01325e6, BOLTZ = 0;
  double FITTOL = 0.0, DEBYE = 1.0e-18, LENGTH = 1.0e8, DIPMIN = 1.0e-20;
  double TLOW = 300, DT = 0;
  std::vector<double> TF_VISC, TF_COND, TF_DIFF, TF_TDIF;
  int32_t TF_NLITE = 0;
  std::vector<int32_t> TF_LITE;
  // Largest RMS errors: viscosity, conductivity, diffusion, thermal diffusion.
  double ERR_VISC = 0, ERR_COND = 0, ERR_DIFF = 0, ERR_TDIF = 0;
  // Work arrays shared by the fits.
  double X[TF_NPTS], Y[TF_NPTS], WGT[TF_NPTS], FIT[TF_NPTS], WORK[TF_NWORK];

  // Sizes the species and fit tables for kk species.
  void size(int kk);
  double temperature(int n) const { return TLOW + (n - 1) * DT; }  // n = 1..50
};

// cv of every species at T in erg/(mol K), from the gas-phase library.
using CvFunction = void (*)(double T, const int32_t* iwork, const double* rwork, double* cv);

void FIT_VISCON(TransportFit& f, CvFunction cvmol, const int32_t* iwork, const double* rwork,
                double* cv);
void FIT_DIFF(TransportFit& f);
void FIT_THDIFF(TransportFit& f);
double FIT_DCORR(double wj, double wk, double t, double epsj, double epsk, double sigj, double sigk,
                 double dst);

// Pure-species kinetic-theory values at T (CGS), the ordinates of the fits.
double species_viscosity(const TransportFit& f, int k, double T, bool* reported = nullptr);
double species_conductivity(const TransportFit& f, int k, double T, double cv,
                            bool* reported = nullptr);
// Binary diffusion coefficient of species j, k at T and one atmosphere, cm2/s,
// with the correction factor.
double pair_diffusion(const TransportFit& f, int j, int k, double T, bool* reported = nullptr);
double pair_thermal_diffusion(const TransportFit& f, int k, int j, double T);

// One run of the fitter into `f` (fresh): the mechanism from the open
// chemlink on U.LINKKN, the database from the path of card 26 on U.ITPOUT,
// the listing on U.ILOG, "tranlink" written on U.LINKTP and left open.  True
// when it found an error (the file is then flagged).
bool fit_transport(TransportFit& f);

// Writes the three records of "tranlink" on the open unformatted `unit`,
// rewound before and after.  A flagged file (`error`) has no light species
// and the fit tables as they are (zeros when no fits were made).
void write_tranlink(const TransportFit& f, bool error, int unit);

}  // namespace chem
