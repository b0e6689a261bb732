// The transport fitter: the mechanism's species from chemlink, their
// molecular parameters from the transport database, the fits of their
// transport properties over the common temperature range, the listing on the
// run log and the transport linking file "tranlink".
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/chemistry/library_start.hpp"
#include "solver/chemistry/mech_text.hpp"
#include "solver/chemistry/records.hpp"
#include "solver/chemistry/text_parse.hpp"
#include "solver/chemistry/transport_fit.hpp"
#include "solver/common/globals.hpp"

namespace chem {

namespace {

using tharsil::U;

// Lies outside the valid 0 to 2, so check_species can tell a species that read_database never
// filled from one with a geometry.
constexpr int NO_DATA = 1000;  // geometry of a species without a database line
// Also the length of line_of_, so load_mechanism has to stop a larger mechanism before a species
// index can pass its end. The text of that stop spells out 99 and must change with this value.
constexpr int MAX_KK = 99;

std::size_t at(int n) { return static_cast<std::size_t>(n); }

// A database field as a geometry index, truncated toward zero; a value no
// index can have stays out of range.
int32_t geometry(double v) {
  // Clamping leaves a NaN as it is, and casting one to an integer is undefined. The -1 is refused
  // later by check_species.
  if (!std::isfinite(v)) return -1;
  // The clamp comes before the cast because a double beyond the int32_t range has no defined
  // conversion. So 2.7 gives 2, -0.5 gives 0, and 5e12 gives 1000000000, which check_species
  // reports as out of range.
  return static_cast<int32_t>(std::clamp(std::trunc(v), -1.0e9, 1.0e9));
}

// Carries one fitting run from the mechanism to the linking file. The steps share the work arrays,
// the names and error_, and run() fixes their order: load_mechanism sizes everything the later
// steps index by species. Faults in the data set error_ and let the checks go on, so one run can
// list several of them; too many species or a fit that is not finite stops the run at once. The
// results live in the caller's TransportFit, held by reference, which must outlive the Fitter.
class Fitter {
 public:
  explicit Fitter(TransportFit& f) : f_(f), log_(U.ILOG) {}
  bool run();

 private:
  void load_mechanism();
  void fit_range();
  void read_database(int unit);
  void check_species();
  void check_fits(const std::string& path) const;
  void print_fits();
  std::string name10(int k) const { return std::string(trim_right(names_.substr(16 * at(k), 10))); }

  TransportFit& f_;
  int log_;
  bool error_ = false;
  std::vector<int32_t> iwork_;
  std::vector<double> rwork_;
  std::vector<char> cwork_;
  std::string names_;     // 16 characters a species
  double field_[6] = {};  // the numbers of the last database line read
  // Stays 0 for a species without a line; check_fits quotes it to point the user at the data
  // behind a bad fit.
  std::vector<long> line_of_ = std::vector<long>(MAX_KK);  // database line of each species
};

void Fitter::load_mechanism() {
  int32_t li = 0, lr = 0, lc = 0;
  KIN_LENGTHS(U.LINKKN, log_, li, lr, lc);
  // At least one entry is allocated even when a length is 0, so data() points to real storage.
  iwork_.assign(at(std::max(li, 1)), 0);
  rwork_.assign(at(std::max(lr, 1)), 0.0);
  cwork_.assign(at(std::max(lc, 1)) * KIN_NAME_LENGTH, ' ');
  KIN_INIT(li, lr, lc, U.LINKKN, log_, iwork_.data(), rwork_.data(), cwork_.data());
  int32_t mm = 0, kk = 0, ii = 0, nfit = 0;
  KIN_SIZES(iwork_.data(), rwork_.data(), mm, kk, ii, nfit);
  // Has to come before the arrays are sized and before read_database writes to line_of_, which
  // holds MAX_KK entries.
  if (kk > MAX_KK) {
    static const rt::Format limit(
        "(10X,'ERROR...THE TRANSPORT FITTING CODE IS DIMENSIONEDFOR ONLY',I3,' SPECIES')");
    rt::write(log_, limit, {MAX_KK});
    rt::fatal({"The mechanism has " + std::to_string(kk) +
                   " species; the transport fitter takes at most 99.",
               "Program stop"});
  }
  f_.size(kk);
  // Marks all species as lacking data; read_database replaces the mark for those it finds.
  std::fill(f_.TF_GEOM.begin(), f_.TF_GEOM.end(), NO_DATA);
  names_.assign(at(kk) * 16, ' ');
  bool bad_name = false;
  KNSYM(cwork_.data(), log_, names_.data(), 16, bad_name);
  error_ = error_ || bad_name;
  KIN_MOLWT(iwork_.data(), rwork_.data(), f_.TF_WT.data());
  double ruc = 0.0;
  KIN_GASCON(iwork_.data(), rwork_.data(), f_.RU, ruc, f_.PATM);
  f_.BOLTZ = f_.RU * 1.6605310523413847e-24;
}

// The common range runs from the highest lower bound to the lowest upper bound of the species'
// thermodynamic data. With one species valid from 300 to 5000 and another from 200 to 3500, the
// fits cover 300 to 3500.
void Fitter::fit_range() {
  const KinPointers& s = KNPTR;
  const int kk = f_.KK, nb = s.MAX_TBOUND;
  std::vector<int32_t> nt(at(kk));
  std::vector<double> t(at(kk) * at(nb));
  std::vector<double> a(at(kk) * at(s.N_THCOEF) * at(std::max(nb - 1, 1)));
  KIN_THERMO(s.N_THCOEF, nb - 1, iwork_.data(), rwork_.data(), nb, nt.data(), t.data(), a.data());
  int low = -1, high = -1;
  double tlow = 0.0, thigh = 0.0;
  for (int k = 0; k < kk; ++k) {
    // Bounds are stored nb to a species, of which the first nt[k] are in use. For nb = 3, k = 2
    // and nt = 2, the lower bound is t[6] and the upper one t[7].
    const double lo = t[at(k) * at(nb)], hi = t[at(k) * at(nb) + at(nt[at(k)] - 1)];
    // The test on low takes the first species whatever its bound. The strict comparison then keeps
    // the earliest species on a tie, and that is the one named in the error text.
    if (low < 0 || lo > tlow) tlow = lo, low = k;
    if (high < 0 || hi < thigh) thigh = hi, high = k;
  }
  f_.TLOW = tlow;
  // The factor is 1/49, so 49 steps of DT lead from tlow to thigh. A range of 300 to 5000 gives a
  // step of about 95.92.
  f_.DT = (thigh - tlow) * 0.02040816326530612;
  static const rt::Format range(
      "(/' DATA HAS BEEN FIT OVER THE RANGE:  TLOW=',F9.2,', THIGH=',F9.2)");
  rt::write(log_, range, {tlow, thigh});
  // Without species both limits are 0 and low and high are still -1, so the kk test keeps name10
  // from being called with a negative index.
  if (kk > 0 && tlow >= thigh) {
    static const rt::Format none(
        "(10X,'ERROR...NO COMMON TEMPERATURE RANGE: TLOW=',F9.2,' OF ',A,' IS NOT BELOW THIGH=',"
        "F9.2,' OF ',A)");
    rt::write(log_, none, {tlow, name10(low), thigh, name10(high)});
    error_ = true;
  }
  static const rt::Format title("(///' TRANSPORT PARAMETERS FROM DATA BASE:'/)");
  rt::write(log_, title, {});
}

// Goes through the whole database once and picks out the lines whose first word is a species of
// the mechanism. When a species has several lines, the last one wins, since each match overwrites
// the parameters and the line number.
void Fitter::read_database(int unit) {
  static const rt::Format knxnum("(10X,'ERROR IN KNXNUM READING FROM TRANSPORT DATA BASE')");
  std::string line;
  while (read_line80(unit, line)) {
    const int last = LAST_SIGCH(line);
    if (last < 1) continue;
    const std::string_view sig = std::string_view(line).substr(0, at(last));
    const std::size_t first = at(FIRST_NONBL(sig) - 1);
    const std::size_t blank = sig.find(' ', first);
    if (blank == std::string_view::npos) continue;  // a name alone
    const int k = NAME_LOOKUP(sig.substr(first, blank - first), names_, 16, f_.KK);
    // NAME_LOOKUP counts from 1. A database may hold many more species than the mechanism, so an
    // unknown name is skipped without an error.
    if (k < 1) continue;
    int found = 0;
    bool bad = false;
    KNXNUM(sig.substr(blank), 6, log_, found, field_, bad);
    // A bad line is flagged but still echoed and stored, so the log shows the offending text right
    // after the error.
    if (bad) {
      rt::write(log_, knxnum, {});
      error_ = true;
    }
    rt::units::write_line(log_, " " + line);
    const std::size_t s = at(k - 1);
    line_of_[s] = rt::units::record_number(unit);
    f_.TF_GEOM[s] = geometry(field_[0]);
    f_.TF_EPS[s] = field_[1];
    f_.TF_SIG[s] = field_[2];
    f_.TF_DIP[s] = field_[3];
    f_.TF_POL[s] = field_[4];
    f_.TF_ZROT[s] = field_[5];
  }
}

// Reports one fault per species, the first that applies, and goes on through the whole list so the
// user sees all affected species in one run.
void Fitter::check_species() {
  static const rt::Format missing("(10X,'ERROR...TRANSPORT DATA NOT GIVEN FOR ',A)");
  static const rt::Format geom("(10X,'ERROR...GEOMETRY INDEX OF ',A,' IS ',I0,', NOT 0, 1 OR 2')");
  static const rt::Format size(
      "(10X,'ERROR...WELL DEPTH AND COLLISION DIAMETER OF ',A,' MUST BE POSITIVE')");
  for (int k = 0; k < f_.KK; ++k) {
    const int32_t g = f_.TF_GEOM[at(k)];
    // Must be tested before the range, because NO_DATA is above 2 and would otherwise be reported
    // as a wrong geometry index.
    if (g == NO_DATA) {
      rt::write(log_, missing, {name10(k)});
    } else if (g < 0 || g > 2) {
      rt::write(log_, geom, {name10(k), g});
    } else if (!(f_.TF_EPS[at(k)] > 0.0 && f_.TF_SIG[at(k)] > 0.0)) {
      rt::write(log_, size, {name10(k)});
    } else {
      continue;
    }
    error_ = true;
  }
}

// Database values inside the number range can still give fits that are not
// (a well depth of 1e300 overflows the collision integrals): the run stops
// naming the first species whose fit is no finite number and its line.
void Fitter::check_fits(const std::string& path) const {
  const auto finite = [](const double* c) {
    for (std::size_t i = 0; i < TF_NCOEF; ++i)
      if (!std::isfinite(c[i])) return false;
    return true;
  };
  // Does not come back: rt::fatal ends the run, so the first bad fit found is the one reported.
  const auto stop = [&](int k, const std::string& what) {
    rt::fatal({"The " + what + " fit of the species " + name10(k) +
                   " is no finite number: its transport data (line " +
                   std::to_string(line_of_[at(k)]) + " of \"" + path + "\")",
               "lie outside the range the fits can take."});
  };
  const std::size_t kk = at(f_.KK);
  for (int k = 0; k < f_.KK; ++k) {
    if (!finite(&f_.TF_VISC[TF_NCOEF * at(k)])) stop(k, "viscosity");
    if (!finite(&f_.TF_COND[TF_NCOEF * at(k)])) stop(k, "conductivity");
  }
  // Coefficient sets of pairs lie column by column. With 3 species, j = 1 and k = 2 select set 1 +
  // 3 * 2 = 7, which starts at entry 7 * TF_NCOEF.
  for (int k = 0; k < f_.KK; ++k)
    for (int j = 0; j < f_.KK; ++j)
      if (!finite(&f_.TF_DIFF[TF_NCOEF * (at(j) + kk * at(k))]))
        stop(k, "diffusion (with " + name10(j) + ")");
  // The second index counts light species, not all species. TF_LITE turns it into a species number
  // counted from 1, hence the -1.
  for (int l = 0; l < f_.TF_NLITE; ++l)
    for (int j = 0; j < f_.KK; ++j)
      if (!finite(&f_.TF_TDIF[TF_NCOEF * (at(j) + kk * at(l))]))
        stop(f_.TF_LITE[at(l)] - 1, "thermal diffusion (with " + name10(j) + ")");
}

void Fitter::print_fits() {
  static const rt::Format title("(///A/)");
  static const rt::Format maxerr("('  MAXIMUM FITTING ERROR = ',1PE12.3/'  ')");
  static const rt::Format one("(2X,A10,4E12.3)");
  static const rt::Format two("(2X,A10,A10,4E12.3)");
  const int kk = f_.KK;
  // Names in their first ten columns, blank-padded.
  auto column = [&](int k) { return std::string_view(names_).substr(16 * at(k), 10); };
  // A negative k selects the one-name layout for single-species fits; otherwise both names of the
  // pair are printed.
  auto row = [&](const double* c, int j, int k) {
    if (k < 0)
      rt::write(log_, one, {column(j), c[0], c[1], c[2], c[3]});
    else
      rt::write(log_, two, {column(j), column(k), c[0], c[1], c[2], c[3]});
  };
  auto section = [&](const char* text, double err) {
    rt::write(log_, title, {text});
    rt::write(log_, maxerr, {err});
  };
  section(" COEFFICIENTS FOR SPECIES CONDUCTIVITIES", f_.ERR_COND);
  for (int k = 0; k < kk; ++k) row(&f_.TF_COND[TF_NCOEF * at(k)], k, -1);
  section(" COEFFICIENTS FOR SPECIES VISCOSITIES", f_.ERR_VISC);
  for (int k = 0; k < kk; ++k) row(&f_.TF_VISC[TF_NCOEF * at(k)], k, -1);
  section(" COEFFICIENTS FOR SPECIES DIFFUSION COEFFICIENTS", f_.ERR_DIFF);
  for (int j = 0; j < kk; ++j) {
    rt::units::write_line(log_, "  ");
    // Stopping at k = j lists a pair once, the species with itself included: 3 species give 6
    // rows.
    for (int k = 0; k <= j; ++k) row(&f_.TF_DIFF[TF_NCOEF * (at(k) + at(kk) * at(j))], j, k);
  }
  section(" COEFFICIENTS FOR THERMAL DIFFUSION RATIOS", f_.ERR_TDIF);
  for (int l = 0; l < f_.TF_NLITE; ++l) {
    rt::units::write_line(log_, "  ");
    for (int k = 0; k < kk; ++k)
      row(&f_.TF_TDIF[TF_NCOEF * (at(k) + at(kk) * at(l))], f_.TF_LITE[at(l)] - 1, k);
  }
}

bool Fitter::run() {
  rt::units::rewind(U.LINKKN);
  const std::string path = open_database(U.ITPOUT, 26, "transport", "tran");
  static const rt::Format banner(
      "(/' FITTER:  Transport property fitting,'/'           Version ',A,', Jan. 2025'/"
      "'           DOUBLE PRECISION'///' OUTPUT FROM THE TRANSPORT PROPERTY FITTING PACKAGE'//)");
  rt::write(log_, banner, {"1.9"});
  load_mechanism();
  fit_range();
  read_database(U.ITPOUT);
  check_species();
  // With flagged data the fits are skipped, yet the linking file is still written, carrying the
  // error flag.
  if (error_) {
    static const rt::Format flagged(
        "(/' WARNING...THERE IS AN ERROR IN THE TRANSPORT LINKING FILE')");
    rt::write(log_, flagged, {});
  } else {
    std::vector<double> cv(at(std::max(f_.KK, 1)));
    FIT_VISCON(f_, KIN_CVMOL, iwork_.data(), rwork_.data(), cv.data());
    FIT_DIFF(f_);
    FIT_THDIFF(f_);
    // Placed before the printing and before "tranlink" is opened, so a fit that is not finite
    // reaches neither the listing nor the file.
    check_fits(path);
    print_fits();
  }
  // Has to precede the open below, whose Replace status would already have destroyed a file that
  // belongs to something else.
  rt::units::refuse_foreign(
      "tranlink", [](std::string_view head) { return linking_header(head, "1.9"); },
      "the run would overwrite it with the transport linking file");
  rt::units::open(U.LINKTP, "tranlink", rt::units::Form::Unformatted, rt::units::Status::Replace);
  write_tranlink(f_, error_, U.LINKTP);
  rt::units::flush(U.LINKTP);
  rt::units::set_kept(U.LINKTP);  // a result of its own, as chemlink
  return error_;
}

}  // namespace

// Returns true when the data were flagged, not on success.
bool fit_transport(TransportFit& f) { return Fitter(f).run(); }

}  // namespace chem

namespace tharsil {

void FIT_TRANSPORT() {
  // Being static, the same object serves repeated calls; load_mechanism sizes it again each time.
  // The returned flag is dropped here, as "tranlink" carries it.
  static chem::TransportFit fit;
  chem::fit_transport(fit);
}

}  // namespace tharsil
