// The gas-phase kinetics library: one mechanism at a time, loaded from the
// chemistry linking file into three caller-owned work arrays (integers,
// doubles, 16-character names).  It gives species and mixture thermodynamic
// properties, composition conversions, rate and equilibrium constants and
// molar production rates, all in CGS (K, g, mol, cm, s, erg, dyn/cm2).
//
// Every routine takes its inputs, then the work arrays, then its outputs.
// The routines after the loader check nothing, allocate nothing and format
// nothing; their scratch lies in the real work array, so one set of arrays
// serves one caller at a time.
#pragma once
#include <cstdint>
#include <string>

namespace chem {

// The library state: the header of the loaded file, its counts, the numeric
// guards and the 1-based start of every table in the work arrays (members
// named after a table hold its start).
struct KinPointers {
  std::string KNPREC, KNVERS;
  bool KNERR = false;
  int32_t KNLENI = 0, KNLENR = 0, KNLENC = 0;
  double SMALL = 1e-300, BIG = 1e300, EXP_MAX = 690.7755278982137;

  int32_t ELEM_COUNT = 0, SPEC_COUNT = 0, REAC_COUNT = 0;
  int32_t MAX_RSPEC = 0, MAXTB = 0, MAX_TBOUND = 0, N_CPCOEF = 0, N_CPCOEF1 = 0, N_THCOEF = 0,
          N_SPCOEF = 0, NARR_PAR = 0, NLT_PAR = 0, NFALL_PAR = 0;
  int32_t LT_COUNT = 0, FALL_COUNT = 0, REV_COUNT = 0, TB_COUNT = 0, RLT_COUNT = 0, HV_COUNT = 0;

  // Names.
  int32_t ELEM_NAME = 0, SPEC_NAME = 0;
  // Integers.
  int32_t SPEC_NCF = 0, SPEC_PHASE = 0, SPEC_CHARGE = 0, SPEC_NT = 0, RX_COEF = 0, RX_SPEC = 0,
          RX_NSPEC = 0, RX_NREAC = 0, LT_RX = 0, RLT_RX = 0, REV_RX = 0, HV_RX = 0, FALL_RX = 0,
          FALL_TYPE = 0, FALL_SPEC = 0, TB_RX = 0, TB_N = 0, TB_SPEC = 0;
  // Doubles.
  int32_t ELEM_WT = 0, SPEC_WT = 0, SPEC_T = 0, SPEC_COEF = 0, RX_PAR = 0, REV_PAR = 0, LT_PAR = 0,
          RLT_PAR = 0, FALL_PAR = 0, TB_EFF = 0, HV_WL = 0, GAS_R = 0, GAS_RC = 0, P_ATM = 0,
          WK_KF = 0, WK_KR = 0, WK_SP1 = 0, WK_SP2 = 0, WK_SP3 = 0, WK_SP4 = 0, WK_RX1 = 0,
          WK_RX2 = 0, WK_RX3 = 0, WK_RX4 = 0;
};

extern KinPointers KNPTR;

inline constexpr int KIN_NAME_LENGTH = 16;  // characters of an SKNWRK entry

// ------------------------------------------------------------------ loader

// Checks the header of the open linking file `link` and returns the three
// work lengths it needs (also kept in KNPTR); the file is left rewound.  A
// refused or damaged header stops the run, its message written on `out`.
void KIN_LENGTHS(int link, int out, int32_t& leni, int32_t& lenr, int32_t& lenc);

// Loads the whole file into the state and the work arrays of the declared
// lengths (`name_length` characters per SKNWRK entry); stops the run on any
// fault, its message on `out`.
void KIN_INIT(int32_t leni, int32_t lenr, int32_t lenc, int link, int out, int32_t* IKNWRK,
              double* RKNWRK, char* SKNWRK, int name_length = KIN_NAME_LENGTH);

void KIN_SIZES(const int32_t* IKNWRK, const double* RKNWRK, int32_t& mm, int32_t& kk, int32_t& ii,
               int32_t& nfit);
void KIN_GASCON(const int32_t* IKNWRK, const double* RKNWRK, double& ru, double& ruc, double& patm);
void KIN_MOLWT(const int32_t* IKNWRK, const double* RKNWRK, double* wt);
// Species names into `names` (entries of `length` characters, blank-padded);
// a name longer than an entry leaves it blank, writes a line on `out` and
// sets `error`.
void KNSYM(const char* SKNWRK, int out, char* names, int length, bool& error);
// Bounds counts nt(k), bounds t(l, k) with leading dimension `ldt` and
// coefficients a(n, L, k) with leading dimensions `lda1`, `lda2`.
void KIN_THERMO(int lda1, int lda2, const int32_t* IKNWRK, const double* RKNWRK, int ldt,
                int32_t* nt, double* t, double* a);

// ------------------------------------------------------ thermodynamics

void KIN_CPMOL(double T, const int32_t* IKNWRK, const double* RKNWRK, double* cp);   // erg/(mol K)
void KIN_CPSPEC(double T, const int32_t* IKNWRK, const double* RKNWRK, double* cp);  // erg/(g K)
void KIN_CVMOL(double T, const int32_t* IKNWRK, const double* RKNWRK, double* cv);   // erg/(mol K)
void KIN_HSPEC(double T, const int32_t* IKNWRK, const double* RKNWRK, double* h);    // erg/g
// S/R - H/(RT) of every species.
void KIN_GIBBS(double T, const int32_t* IKNWRK, const double* RKNWRK, double* g);
// Mixture values per gram from mass fractions; WK_SP1 is their scratch.
void KIN_CPMIX(double T, const double* Y, const int32_t* IKNWRK, double* RKNWRK, double& cpb);
void KIN_CVMIX(double T, const double* Y, const int32_t* IKNWRK, double* RKNWRK, double& cvb);
void KIN_UMIX(double T, const double* Y, const int32_t* IKNWRK, double* RKNWRK, double& ub);

// ------------------------------------------------------ conversions

void KIN_MEANWT(const double* Y, const int32_t* IKNWRK, const double* RKNWRK, double& wtm);
// Either may write over its input (X == Y).
void KIN_X_TO_Y(const double* X, const int32_t* IKNWRK, const double* RKNWRK, double* Y);
void KIN_Y_TO_X(const double* Y, const int32_t* IKNWRK, const double* RKNWRK, double* X);

// ------------------------------------------------------ rates

// Forward, reverse and equilibrium (concentration units) constants of every
// reaction at T; `g` receives S/R - H/(RT) of every species.
void KIN_RATECON(const double* RKNWRK, const int32_t* IKNWRK, int32_t ii, int32_t nslot, double ru,
                 double patm, double T, const int32_t* nspec, const int32_t* coef,
                 const int32_t* spec, int32_t npar, const double* par, int32_t nrev,
                 const int32_t* rev_rx, const double* rev_par, int32_t nlt, int32_t nltpar,
                 const int32_t* lt_rx, const double* lt_par, int32_t nrlt, const int32_t* rlt_rx,
                 const double* rlt_par, double* g, double* kf, double* kr, double* kc);

// Forward and reverse rates of progress and the third-body concentration of
// every reaction from the concentrations c and the rate constants.
void KIN_PROGRESS(int32_t ii, int32_t kk, int32_t nslot, int32_t maxtb, double T, const double* c,
                  const int32_t* coef, const int32_t* spec, int32_t npar, const double* par,
                  int32_t nfall, const int32_t* fall_rx, const int32_t* fall_type,
                  const int32_t* fall_spec, int32_t nfpar, const double* fall_par, int32_t ntb,
                  const int32_t* tb_rx, const int32_t* tb_n, const int32_t* tb_spec,
                  const double* tb_eff, const double* kf, const double* kr, double* qf, double* qr,
                  double* cm);

// Molar production rates, mol/(cm3 s), from pressure (dyn/cm2), temperature
// and mole or mass fractions.
void KIN_WDOT_X(double P, double T, const double* X, const int32_t* IKNWRK, double* RKNWRK,
                double* wdot);
void KIN_WDOT_Y(double P, double T, const double* Y, const int32_t* IKNWRK, double* RKNWRK,
                double* wdot);

}  // namespace chem
