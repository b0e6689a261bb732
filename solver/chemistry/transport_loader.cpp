// The transport library's loader: the transport linking file read into the
// library state and the caller's two work arrays, trusting nothing in the
// file, and the pair well depths and diameters of every species pair.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/mech_text.hpp"
#include "solver/chemistry/records.hpp"
#include "solver/chemistry/transport_library.hpp"

namespace chem {

namespace {

using wide = __int128;  // lengths of any 32-bit counts, without overflow

// Five 4-byte integers, the members of Sizes.
constexpr int SIZES_BYTES = 20;
constexpr const char* kKind = "transport";

struct Sizes {
  int32_t leni, lenr, N, K, L;
};

// Record 1 into the header members.
bool read_header(int link, std::string& why) {
  return chem::read_header(link, TLPTR.TLVERS, TLPTR.TLPREC, TLPTR.TLERR, why);
}

// Takes the values in the order they stand in the record, so the reads can't be rearranged. Their
// sense is left to sizes_fault.
bool read_sizes(int link, Sizes& z, std::string& why) {
  std::vector<unsigned char> b;
  if (!read_record(link, b, SIZES_BYTES, 2, why)) return false;
  Fields f(b);
  z.leni = f.i4();
  z.lenr = f.i4();
  z.N = f.i4();
  z.K = f.i4();
  z.L = f.i4();
  return true;
}

// What in record 2 the library can not take; empty when all is well.
std::string sizes_fault(const Sizes& z) {
  const std::string gives = "record 2 gives ";
  if (z.N != 4) return gives + std::to_string(z.N) + " coefficients per fit, the library takes 4.";
  if (z.K < 0) return gives + std::to_string(z.K) + " species.";
  if (z.L < 0 || z.L > z.K)
    return gives + std::to_string(z.L) + " light species of " + std::to_string(z.K) + " species.";
  // With K near 2^31 the term 19 * K * K is about 8.8e19, beyond a 64-bit integer, so the products
  // are formed in 128 bits.
  const wide K = z.K, L = z.L;
  // For K = 10 and L = 2 this asks for 42 integers and 10 * (190 + 8 + 27) = 2250 doubles.
  const wide ints = 4 * K + L, reals = K * (19 * K + 4 * L + 27);
  if (ints != z.leni)
    return gives + "the integer work length " + std::to_string(z.leni) + " where its counts need " +
           std::to_string(static_cast<long long>(ints)) + ".";
  // The needed length is capped at INT64_MAX for the message alone; the comparison uses the full
  // value.
  if (reals != z.lenr)
    return gives + "the real work length " + std::to_string(z.lenr) + " where its counts need " +
           std::to_string(static_cast<long long>(std::min<wide>(reals, INT64_MAX))) + ".";
  return {};
}

[[noreturn]] void read_fault(int link, int out, const std::string& why) {
  rt::write_list(out, {"Error reading Transport linking file..."});
  stop_load(kKind, link, why);
}

}  // namespace

// Places the tables end to end, so the start of one is the end of the one before. For K = 10, N =
// 4 and L = 2, TLCOND is 60, TLVISC 100, TLDIFF 140, TLTDIF 540, TLXS 620 and TLDBIN 690. TRN_INIT
// relies on this order when it fills neighbouring tables in one sweep.
void TRN_LAYOUT(int32_t K, int32_t N, int32_t L) {
  TransportPointers& t = TLPTR;
  const int64_t k = K, n = N, l = L;
  t.TLKK = K;
  t.TLNO = N;
  t.TLNLIT = L;
  t.TLGEOM = 0;
  t.TLLITE = k;
  t.int_length = 4 * k + l;
  t.TLWT = 0;
  t.TLEPS = k;
  t.TLSIG = 2 * k;
  t.TLDIP = 3 * k;
  t.TLPOL = 4 * k;
  t.TLROT = 5 * k;
  t.TLCOND = 6 * k;
  t.TLVISC = t.TLCOND + n * k;
  t.TLDIFF = t.TLVISC + n * k;
  t.TLTDIF = t.TLDIFF + n * k * k;
  t.TLXS = t.TLTDIF + n * k * l;
  t.TLVSP = t.TLXS + k;
  t.TLCSP = t.TLXS + 2 * k;
  t.TLDBIN = t.TLXS + 7 * k;
  t.TLEPSP = t.TLDBIN + k * k;
  t.TLSIGP = t.TLDBIN + 2 * k * k;
  // For the same counts this gives 690 + 1500 + 60 = 2250. It must agree with trn_real_length and
  // with the formula in sizes_fault, which assume N = 4.
  t.real_length = t.TLDBIN + 15 * k * k + 6 * k;
}

void TRN_LENGTHS(int link, int out, int32_t& leni, int32_t& lenr) {
  TransportPointers& s = TLPTR;
  // Clears what an earlier load left, so a failed read can't leave old header values in the state.
  s.TLVERS = s.TLPREC = std::string(16, ' ');
  s.TLERR = false;
  s.TLLENI = s.TLLENR = 0;
  leni = lenr = 0;
  rt::units::rewind(link);
  std::string why;
  if (!read_header(link, why)) {
    rt::units::write_line(out, " Error reading Multi-component Transport linking file.");
    stop_load(kKind, link, why);
  }
  static const HeaderFaults faults{
      {" There is an error in the transport linking file...",
       " Check FITTER output for error conditions."},
      "the transport fitter found errors in the transport data (see the run log).",
      " Transport Linking File is incompatible with Transport Library Version 1.7",
      " Precision of Transport Linking File does not agree with precision of Transport Library"};
  const std::string_view v = trim_right(s.TLVERS);
  // The version is compared without its padding blanks. The header is judged before record 2 is
  // read, so a flagged or foreign file is reported as such and not as wrong sizes.
  check_header(kKind, link, out, faults, s.TLERR, v == "1.7" || v == "1.8" || v == "1.9", s.TLVERS,
               s.TLPREC);
  Sizes z{};
  if (!read_sizes(link, z, why)) {
    rt::units::write_line(out, " Error reading Multi-component Transport linking file.");
    stop_load(kKind, link, why);
  }
  if (const std::string fault = sizes_fault(z); !fault.empty()) {
    rt::units::write_line(out, " Error reading Multi-component Transport linking file.");
    stop_load(kKind, link, fault);
  }
  rt::units::rewind(link);
  leni = s.TLLENI = z.leni;
  lenr = s.TLLENR = z.lenr;
}

void TRN_INIT(int link, int out, int32_t leni, int32_t lenr, int32_t* ITLWRK, double* RTLWRK) {
  TransportPointers& s = TLPTR;
  s.TLSMAL = 1.0e-20;
  s.TLPATM = 1013250.0;
  rt::units::write_line(out, "");
  rt::units::write_line(out, " MTLIB:  Multicomponent transport library,");
  rt::units::write_line(out, "           Version 1.7, Jan. 2025");
  rt::units::write_line(out, "           DOUBLE PRECISION");
  int32_t need_i = 0, need_r = 0;
  // Runs all the header and size checks, and stops there on a fault; the second read below repeats
  // the reading without the checks.
  TRN_LENGTHS(link, out, need_i, need_r);
  std::string short_of;
  if (leni < need_i) {
    write_short_array(out, "ITLWRK", need_i);
    short_of = "it needs ITLWRK of " + std::to_string(need_i) + " entries, " +
               std::to_string(leni) + " are given.";
  }
  if (lenr < need_r) {
    write_short_array(out, "RTLWRK", need_r);
    if (short_of.empty())
      short_of = "it needs RTLWRK of " + std::to_string(need_r) + " entries, " +
                 std::to_string(lenr) + " are given.";
  }
  // Both arrays are tested before stopping, so the output names each one that is too short, while
  // the stop message gives the first.
  if (!short_of.empty()) stop_load(kKind, link, short_of);

  rt::units::rewind(link);
  std::string why;
  Sizes z{};
  if (!read_header(link, why) || !read_sizes(link, z, why)) read_fault(link, out, why);
  // Must come before anything is stored, because the table starts used below are set here.
  TRN_LAYOUT(z.K, z.N, z.L);
  const int64_t K = z.K, N = z.N, L = z.L;
  std::vector<unsigned char> b;
  // For K = 10, N = 4 and L = 2 the record has 8 + 520 + 4480 + 8 = 5016 bytes. Asking for the
  // exact size ties the record to the counts of record 2.
  if (!read_record(link, b, trn_data_bytes(K, N, L), 3, why)) read_fault(link, out, why);
  Fields f(b);
  s.TLPATM = f.r8();
  for (int64_t k = 0; k < K; ++k) {
    // The record keeps a species' six doubles and its geometry together, while the work arrays
    // hold one table per property, so the values are spread out here.
    for (int64_t table : {s.TLWT, s.TLEPS, s.TLSIG, s.TLDIP, s.TLPOL, s.TLROT})
      RTLWRK[table + k] = f.r8();
    ITLWRK[s.TLGEOM + k] = f.i4();
  }
  // Conductivity, viscosity and diffusion fits are adjacent in both the record and the layout, so
  // one loop fills all three.
  for (double *p = RTLWRK + s.TLCOND, *e = RTLWRK + s.TLTDIF; p < e; ++p) *p = f.r8();
  for (int64_t l = 0; l < L; ++l) {
    const int32_t k = ITLWRK[s.TLLITE + l] = f.i4();
    // Species numbers in the file count from 1. A number outside 1 to K would make later lookups
    // index past the tables.
    if (k < 1 || k > K)
      read_fault(link, out,
                 "record 3: light species " + std::to_string(l + 1) + " is species " +
                     std::to_string(k) + ", which the file does not hold.");
  }
  for (double *p = RTLWRK + s.TLTDIF, *e = RTLWRK + s.TLXS; p < e; ++p) *p = f.r8();
  // The pair tables are not in the file; they are worked out from the species values just loaded.
  TRN_PAIRS(z.K, RTLWRK + s.TLEPS, RTLWRK + s.TLSIG, RTLWRK + s.TLDIP, RTLWRK + s.TLPOL,
            RTLWRK + s.TLEPSP, RTLWRK + s.TLSIGP);
}

void TRN_PAIRS(int32_t K, const double* eps, const double* sig, const double* dip,
               const double* pol, double* epsp, double* sigp) {
  const double small = TLPTR.TLSMAL;
  const auto kk = static_cast<std::size_t>(std::max(K, 0));
  // Works through one triangle with the diagonal and mirrors the result, so both tables are
  // symmetric.
  for (std::size_t j = 0; j < kk; ++j)
    for (std::size_t k = 0; k <= j; ++k) {
      double xi = 1.0;
      bool corrected = false;
      auto polar_with = [&](std::size_t p, std::size_t n) {
        // Applies when p is polar and n is not. The two calls below try both roles, and at most
        // one can match, so xi is set no more than once.
        if (dip[p] > small && dip[n] < small) {
          xi = 1.0 +
               (pol[n] / (sig[n] * sig[n] * sig[n])) *
                   (1810.8596027799115 * dip[p] * dip[p] / (eps[p] * sig[p] * sig[p] * sig[p])) *
                   std::sqrt(eps[p] / eps[n]);
          corrected = true;
        }
      };
      polar_with(j, k);
      polar_with(k, j);
      // Geometric mean of the depths and arithmetic mean of the diameters: 100 and 400 give 200, 3
      // and 4 give 3.5.
      double e = std::sqrt(eps[j] * eps[k]), d = 0.5 * (sig[j] + sig[k]);
      if (corrected) {
        // The correction deepens the well and shrinks the diameter. An xi of 1.1 multiplies the
        // depth by 1.21 and the diameter by about 0.984.
        e *= xi * xi;
        d *= std::pow(xi, -1.0 / 6.0);
      }
      epsp[k * kk + j] = epsp[j * kk + k] = e;
      sigp[k * kk + j] = sigp[j * kk + k] = d;
    }
}

}  // namespace chem
