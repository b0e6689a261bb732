// Transport library: the transport linking file "tranlink" loaded into two
// caller-owned work arrays (integers, doubles), and the mixture viscosity,
// conductivity and mixture-averaged diffusion coefficients (CGS) from the
// fits in ln T.
#pragma once
#include <cstdint>
#include <string>

namespace chem {

// Library state: the header of the loaded file, its counts and the 0-based
// starts of the tables in ITLWRK (TLGEOM, TLLITE) and RTLWRK (the others).
struct TransportPointers {
  std::string TLVERS, TLPREC;
  bool TLERR = false;
  int32_t TLLENI = 0, TLLENR = 0;
  double TLPATM = 1013250.0, TLSMAL = 1.0e-20;
  int32_t TLKK = 0, TLNO = 0, TLNLIT = 0;
  int64_t TLGEOM = 0, TLLITE = 0;
  int64_t TLWT = 0, TLEPS = 0, TLSIG = 0, TLDIP = 0, TLPOL = 0, TLROT = 0;
  int64_t TLCOND = 0, TLVISC = 0, TLDIFF = 0, TLTDIF = 0, TLXS = 0, TLVSP = 0, TLCSP = 0;
  int64_t TLDBIN = 0, TLEPSP = 0, TLSIGP = 0;
  int64_t int_length = 0, real_length = 0;  // integers and doubles the layout needs
};
inline TransportPointers TLPTR;

// Sets the table starts of TLPTR for K species, N coefficients, L light ones.
void TRN_LAYOUT(int32_t K, int32_t N, int32_t L);

// The work lengths of the two arrays for K species and L light species.
inline int64_t trn_int_length(int64_t K, int64_t L) { return 4 * K + L; }
inline int64_t trn_real_length(int64_t K, int64_t L) { return K * (19 * K + 4 * L + 27); }
// Bytes of record 3 for K species, N coefficients, L light species.
inline int64_t trn_data_bytes(int64_t K, int64_t N, int64_t L) {
  return 8 + 52 * K + 8 * N * (2 * K + K * K + K * L) + 4 * L;
}

// Checks the header of the open linking file `link` (records 1 and 2) and
// returns the integer and real work lengths it declares; the file is left
// rewound.  A flagged, foreign or damaged header stops the run, its message
// written on `out`.
void TRN_LENGTHS(int link, int out, int32_t& leni, int32_t& lenr);
// Loads the whole file into the state and the work arrays of the available
// lengths; stops the run on any fault, its message on `out`.  The unit is
// left after record 3.
void TRN_INIT(int link, int out, int32_t leni, int32_t lenr, int32_t* ITLWRK, double* RTLWRK);
// Pair well depths and diameters (K x K, column by column) from the species
// parameters, with the induced-dipole correction of polar/non-polar pairs.
void TRN_PAIRS(int32_t K, const double* eps, const double* sig, const double* dip,
               const double* pol, double* epsp, double* sigp);

void TRN_VISMIX(double T, const double* X, double* RTLWRK, double& vismix);
void TRN_CONMIX(double T, const double* X, double* RTLWRK, double& conmix);
void TRN_DIFMIX(double P, double T, const double* X, double* RTLWRK, double* D);
void TRN_DIFBIN(double T, int32_t N, int32_t K, const double* X, const double* DIFF,
                const double* WT, double small, double* XS, double* DBIN, double* D);

}  // namespace chem
