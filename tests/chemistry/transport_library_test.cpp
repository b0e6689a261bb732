// The transport fitter run on a mechanism and a transport database, its
// listing and its refusals, the transport linking file it writes, and the
// transport library that loads it: header, sizes and data checks, the array
// lengths, the pair rules, and the start-up of a 50-species mechanism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/chemistry/library_start.hpp"
#include "solver/chemistry/transport_fit.hpp"
#include "solver/chemistry/transport_library.hpp"
#include "solver/common/globals.hpp"
#include "tests/chemistry/mech_fixture.hpp"

namespace chem_test {
namespace {

using tharsil::U;
namespace units = rt::units;

const char* kSix = "ELEMENTS H O N AR END\nSPECIES N2 O2 AR H2 H2O H END\n";
enum { N2, O2, AR, H2, H2O, H, KK };

int32_t i4(const std::string& rec, std::size_t at) {
  int32_t v;
  std::memcpy(&v, rec.data() + at, 4);
  return v;
}
double r8(const std::string& rec, std::size_t at) {
  double v;
  std::memcpy(&v, rec.data() + at, 8);
  return v;
}
void set_i4(std::string& rec, std::size_t at, int32_t v) { std::memcpy(rec.data() + at, &v, 4); }

class TransportTest : public MechTest {
 protected:
  // Interprets `mech` with the database `db`, then runs the fitter on the
  // transport database text `trandat`; true when it flagged an error.
  bool fit(const std::string& mech, const std::string& trandat = source_file("data/trandat"),
           const std::string& db = source_file("data/thermdat")) {
    interpret(mech, db);
    units::open(U.LINKKN, "chemlink", units::Form::Unformatted, units::Status::Old);
    write_file("trandat", trandat);
    tharsil::set_card(26, dir_ + "/trandat");
    fit_ = std::make_unique<chem::TransportFit>();
    return chem::fit_transport(*fit_);
  }
  // Loads the tranlink on U.LINKTP into arrays of the lengths it declares
  // (or of the lengths given).
  void load(int32_t leni = -1, int32_t lenr = -1) {
    int32_t li = 0, lr = 0;
    chem::TRN_LENGTHS(U.LINKTP, U.ILOG, li, lr);
    if (leni >= 0) li = leni;
    if (lenr >= 0) lr = lenr;
    iw_.assign(static_cast<std::size_t>(std::max(li, 1)), -7);
    rw_.assign(static_cast<std::size_t>(std::max(lr, 1)), -7.0);
    chem::TRN_INIT(U.LINKTP, U.ILOG, li, lr, iw_.data(), rw_.data());
  }
  // Writes the records as "tranlink" and opens it on U.LINKTP.
  void write_tranlink(const std::vector<std::string>& records) {
    if (units::is_open(U.LINKTP)) units::close(U.LINKTP);
    write_chemlink(records, "tranlink");
    units::open(U.LINKTP, "tranlink", units::Form::Unformatted, units::Status::Old);
  }
  double table(int64_t start, int k) const { return rw_[static_cast<std::size_t>(start + k)]; }

  std::unique_ptr<chem::TransportFit> fit_;
  std::vector<int32_t> iw_;
  std::vector<double> rw_;
};

// Lemmon & Jacobsen, Int. J. Thermophys. 25, 21 (2004); H2 from the CRC
// Handbook; D(H2-N2) Marrero & Mason, J. Phys. Chem. Ref. Data 1, 3 (1972).
TEST_F(TransportTest, ShippedDataThroughTheLinkingFileAgainstMeasuredValues) {
  ASSERT_FALSE(fit(kSix)) << log();
  load();
  const chem::TransportPointers& t = chem::TLPTR;
  ASSERT_EQ(t.TLKK, KK);
  ASSERT_EQ(t.TLNLIT, 2);
  EXPECT_EQ(iw_[static_cast<std::size_t>(t.TLLITE)], H2 + 1);
  EXPECT_EQ(iw_[static_cast<std::size_t>(t.TLLITE) + 1], H + 1);
  EXPECT_EQ(iw_[static_cast<std::size_t>(t.TLGEOM) + AR], 0);
  EXPECT_EQ(iw_[static_cast<std::size_t>(t.TLGEOM) + H2O], 2);
  struct Case {
    int k;
    double visc, cond;  // µPa s, mW/(m K); 0 when not compared
  } cases[] = {{N2, 17.9, 25.9}, {O2, 20.7, 0}, {AR, 22.7, 17.7}, {H2, 8.96, 187.0}};
  for (const Case& c : cases) {
    std::vector<double> X(KK, 0.0);
    X[c.k] = 1.0;
    double eta = 0, lam = 0;
    chem::TRN_VISMIX(300.0, X.data(), rw_.data(), eta);
    chem::TRN_CONMIX(300.0, X.data(), rw_.data(), lam);
    EXPECT_NEAR(eta / 1.0e-5, c.visc, 0.03 * c.visc) << c.k;
    if (c.cond > 0) {
      EXPECT_NEAR(lam / 100.0, c.cond, 0.05 * c.cond) << c.k;
    }
  }
  // H2 as a trace in N2 diffuses with the binary coefficient.
  std::vector<double> X(KK, 0.0), D(KK);
  X[N2] = 1.0;
  chem::TRN_DIFMIX(t.TLPATM, 298.0, X.data(), rw_.data(), D.data());
  EXPECT_NEAR(D[H2], 0.78, 0.05 * 0.78);
  // An atom: lambda W / eta = 3.75 R at every temperature of the range.
  std::vector<double> ar(KK, 0.0);
  ar[AR] = 1.0;
  for (double T : {300.0, 1500.0, 3500.0}) {
    double eta = 0, lam = 0;
    chem::TRN_VISMIX(T, ar.data(), rw_.data(), eta);
    chem::TRN_CONMIX(T, ar.data(), rw_.data(), lam);
    EXPECT_NEAR(lam * table(t.TLWT, AR) / eta / (3.75 * fit_->RU), 1.0, 1e-9) << T;
  }
  // The listing: range, the database lines used, four coefficient tables.
  const std::string l = log();
  EXPECT_NE(l.find(" FITTER:  Transport property fitting,\n           Version 1.9, Jan. 2025\n"),
            std::string::npos);
  EXPECT_NE(l.find(" DATA HAS BEEN FIT OVER THE RANGE:  TLOW=   200.00, THIGH=  3500.00\n"),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("\n N2                 1    97.530     3.621"), std::string::npos);
  EXPECT_EQ(l.find("\n CH4 "), std::string::npos);  // not in the mechanism
  for (const char* title :
       {"\n\n\n COEFFICIENTS FOR SPECIES CONDUCTIVITIES\n\n  MAXIMUM FITTING ERROR =  ",
        "\n\n\n COEFFICIENTS FOR SPECIES VISCOSITIES\n\n  MAXIMUM FITTING ERROR =  ",
        "\n\n\n COEFFICIENTS FOR SPECIES DIFFUSION COEFFICIENTS\n\n",
        "\n\n\n COEFFICIENTS FOR THERMAL DIFFUSION RATIOS\n\n"})
    EXPECT_NE(l.find(title), std::string::npos) << title;
  EXPECT_NE(l.find("\n  N2          -0.174E+02   0.274E+01"), std::string::npos) << l;
  EXPECT_NE(l.find("\n  H         N2       "), std::string::npos) << l;  // a pair row
  EXPECT_EQ(l.find("ERROR..."), std::string::npos);
}

TEST_F(TransportTest, DatabaseLinesKeptSkippedAndReplaced) {
  const std::string db =
      "! a comment line\n"
      "\n"
      "N2\n"
      "h2                 1    99.000     9.000     0.000     0.000     0.000\n"
      "H2 1 40.0 3.0 0.0 0.5 200.0 ! trailing comment\n"
      "CH4                2   141.400     3.746     0.000     2.600    13.000\n"
      "N2                 1    11.000     1.100     0.000     0.000     0.000\n"
      "N2,1.9,97.53,3.621,0,1.76,4   is not read (name up to the first blank)\n"
      "N2  1.9,97.53,3.621,0,1.76,4\n";
  ASSERT_FALSE(fit("ELEMENTS H N END\nSPECIES H2 N2 END\n", db)) << log();
  const chem::TransportFit& f = *fit_;
  EXPECT_EQ(f.TF_GEOM[0], 1);
  EXPECT_EQ(f.TF_EPS[0], 40.0);
  EXPECT_EQ(f.TF_SIG[0], 3.0);
  EXPECT_EQ(f.TF_POL[0], 0.5);
  EXPECT_EQ(f.TF_ZROT[0], 200.0);
  EXPECT_EQ(f.TF_GEOM[1], 1);
  EXPECT_EQ(f.TF_EPS[1], 97.53);
  EXPECT_EQ(f.TF_ZROT[1], 4.0);
  const std::string l = log();
  EXPECT_NE(l.find("\n H2 1 40.0 3.0 0.0 0.5 200.0 ! trailing comment"), std::string::npos);
  EXPECT_NE(l.find("\n N2                 1    11.000"), std::string::npos);  // both echoed
  EXPECT_NE(l.find("\n N2  1.9,97.53"), std::string::npos);
  for (const char* absent : {"h2 ", "CH4", "a comment", "not read", "Error", "ERROR..."})
    EXPECT_EQ(l.find(absent), std::string::npos) << absent;
}

// Thermodynamic records of the ranges given, for the fit range cases.
std::string ranged_database(const std::string& h2, const std::string& n2) {
  return "THERMO\n   300.000  1000.000  5000.000\n" + record("H2", {{"H", 2}}, h2) +
         record("N2", {{"N", 2}}, n2) + "END\n";
}

TEST_F(TransportTest, FitRangeIsTheCommonPartOfTheSpeciesRanges) {
  ASSERT_FALSE(
      fit("ELEMENTS H N END\nSPECIES H2 N2 END\n", source_file("data/trandat"),
          ranged_database("   300.000  5000.000  1000.00", "   200.000  3500.000  1000.00")))
      << log();
  EXPECT_EQ(fit_->TLOW, 300.0);
  EXPECT_DOUBLE_EQ(fit_->temperature(2), 300.0 + 3200.0 / 49.0);
  EXPECT_DOUBLE_EQ(fit_->temperature(50), 3500.0);
}

// Each fault sets the flag: the warning, no fits, and a flagged tranlink
// without light species that the library refuses.
TEST_F(TransportTest, FaultsFlagTheLinkingFile) {
  const std::string h2 = "H2 1 38.0 2.92 0.0 0.79 280.0\n", n2 = "N2 1 97.53 3.621 0.0 1.76 4.0\n",
                    h = "H 0 145.0 2.05 0.0 0.0 0.0\n";
  const std::string both = "ELEMENTS H N END\nSPECIES H2 N2 H END\n";
  struct Case {
    const char* what;
    std::string trandat, db;
    std::vector<std::string> says;
  } cases[] = {
      {"no line for N2",
       h2 + h,
       "",
       {"\n          ERROR...TRANSPORT DATA NOT GIVEN FOR N2\n\n WARNING...THERE IS AN ERROR"}},
      {"two species without lines, in species order",
       h,
       "",
       {"\n          ERROR...TRANSPORT DATA NOT GIVEN FOR H2\n"
        "          ERROR...TRANSPORT DATA NOT GIVEN FOR N2\n\n WARNING"}},
      {"five numbers",
       h2 + "N2 1 97.53 3.621 0.0 1.76\n" + h,
       "",
       {"          ERROR IN KNXNUM READING FROM TRANSPORT DATA BASE\n N2 1 97.53"}},
      {"geometry 3",
       h2 + "N2 3 97.53 3.621 0.0 1.76 4.0\n" + h,
       "",
       {"          ERROR...GEOMETRY INDEX OF N2 IS 3, NOT 0, 1 OR 2\n"}},
      {"a zero diameter",
       h2 + "N2 1 97.53 0.0 0.0 1.76 4.0\n" + h,
       "",
       {"          ERROR...WELL DEPTH AND COLLISION DIAMETER OF N2 MUST BE POSITIVE\n"}},
      {"no common range",
       h2 + n2 + h,
       ranged_database("   300.000   800.000   500.00", "  1000.000  3000.000  2000.00"),
       {" DATA HAS BEEN FIT OVER THE RANGE:  TLOW=  1000.00, THIGH=   800.00\n"
        "          ERROR...NO COMMON TEMPERATURE RANGE: TLOW=  1000.00 OF N2 IS NOT BELOW "
        "THIGH=   800.00 OF H2\n"}},
  };
  for (const Case& c : cases) {
    fresh();
    const bool ranged = !c.db.empty();
    std::string db = c.db;
    if (ranged)
      db.insert(db.find("END\n"), record("H", {{"H", 1}}, "   300.000   800.000   500.00"));
    EXPECT_TRUE(fit(both, c.trandat, ranged ? db : source_file("data/thermdat"))) << c.what;
    const std::string l = log();
    for (const std::string& s : c.says)
      EXPECT_NE(l.find(s), std::string::npos) << c.what << "\n" << l;
    EXPECT_NE(l.find("\n\n WARNING...THERE IS AN ERROR IN THE TRANSPORT LINKING FILE\n"),
              std::string::npos)
        << c.what;
    EXPECT_EQ(l.find("COEFFICIENTS FOR"), std::string::npos) << c.what;
    const std::vector<std::string> rec = chemlink_records("tranlink");
    ASSERT_EQ(rec.size(), 3u) << c.what;
    EXPECT_EQ(i4(rec[0], 32), -1) << c.what;
    EXPECT_EQ(rec[1], std::string("\x0c\0\0\0\xfc\0\0\0\x04\0\0\0\x03\0\0\0\0\0\0\0", 20))
        << c.what;  // 4K, K (19K + 27), 4, K = 3, L = 0
    EXPECT_EQ(static_cast<int64_t>(rec[2].size()), chem::trn_data_bytes(3, 4, 0)) << c.what;
    EXPECT_THROW(load(), rt::Stop) << c.what;
    EXPECT_NE(log().find("\n\n There is an error in the transport linking file...\n"
                         " Check FITTER output for error conditions.\n"),
              std::string::npos)
        << c.what;
  }
}

TEST_F(TransportTest, MissingDatabaseOrFlaggedChemlinkStops) {
  interpret(kSix, source_file("data/thermdat"));
  units::open(U.LINKKN, "chemlink", units::Form::Unformatted, units::Status::Old);
  tharsil::set_card(26, dir_ + "/inst/trandat");
  chem::TransportFit f;
  EXPECT_THROW(chem::fit_transport(f), rt::Stop);
  EXPECT_NE(screen().find("The transport database \"" + dir_ + "/inst/trandat\" can not be read"),
            std::string::npos)
      << screen();
  EXPECT_FALSE(exists("inst/trandat"));
  EXPECT_FALSE(exists("tranlink"));

  fresh();
  // O + H = OH2 does not balance: the interpreter flags chemlink.
  interpret("ELEMENTS H O END\nSPECIES H O OH END\nREACTIONS\nO+H=OH+H 1e13 0 0\nEND\n",
            source_file("data/thermdat"));
  units::open(U.LINKKN, "chemlink", units::Form::Unformatted, units::Status::Old);
  write_file("trandat", source_file("data/trandat"));
  tharsil::set_card(26, dir_ + "/trandat");
  chem::TransportFit g;
  EXPECT_THROW(chem::fit_transport(g), rt::Stop);
  EXPECT_NE(log().find(" There is an error in the chemistry linking file..."), std::string::npos);
}

// K = 3 with one light species, and without any.
TEST_F(TransportTest, LinkingFileLayout) {
  ASSERT_FALSE(fit("ELEMENTS H N AR END\nSPECIES N2 H2 AR END\n")) << log();
  std::vector<std::string> rec = chemlink_records("tranlink");
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0].substr(0, 32), "1.9             DOUBLE          ");
  EXPECT_EQ(i4(rec[0], 32), 0);
  ASSERT_EQ(rec[1].size(), 20u);
  EXPECT_EQ(std::vector<int32_t>(
                {i4(rec[1], 0), i4(rec[1], 4), i4(rec[1], 8), i4(rec[1], 12), i4(rec[1], 16)}),
            std::vector<int32_t>({13, 264, 4, 3, 1}));
  ASSERT_EQ(rec[2].size(), 744u);
  EXPECT_EQ(r8(rec[2], 0), 1013250.0);
  EXPECT_EQ(i4(rec[2], 8 + 48), 1);          // geometry of N2
  EXPECT_EQ(r8(rec[2], 8 + 52 + 16), 2.92);  // sigma of H2
  const std::size_t diff = 8 + 3 * 52 + 2 * 8 * 4 * 3;
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k)
      for (int n = 0; n < 4; ++n)
        EXPECT_EQ(r8(rec[2], diff + 8 * (n + 4 * j + 12 * k)),
                  r8(rec[2], diff + 8 * (n + 4 * k + 12 * j)));
  EXPECT_EQ(i4(rec[2], diff + 8 * 36), 2);  // the light species H2
  load();
  const chem::TransportPointers& t = chem::TLPTR;
  EXPECT_EQ(t.TLLENI, 13);
  EXPECT_EQ(t.TLLENR, 264);
  EXPECT_EQ(t.real_length, 264);
  EXPECT_EQ(t.int_length, 13);
  EXPECT_EQ(table(t.TLSIG, 1), 2.92);
  EXPECT_EQ(table(t.TLROT, 1), 280.0);
  EXPECT_EQ(table(t.TLCOND, 4), fit_->TF_COND[4]);
  EXPECT_EQ(table(t.TLTDIF, 11), fit_->TF_TDIF[11]);
  for (int k = 0; k < 3; ++k) {  // the diagonal of the pair tables
    EXPECT_DOUBLE_EQ(table(t.TLEPSP, 4 * k), table(t.TLEPS, k));
    EXPECT_EQ(table(t.TLSIGP, 4 * k), table(t.TLSIG, k));
  }

  fresh();
  ASSERT_FALSE(fit("ELEMENTS N AR END\nSPECIES N2 AR END\n")) << log();
  rec = chemlink_records("tranlink");
  EXPECT_EQ(i4(rec[1], 0), 8);
  EXPECT_EQ(i4(rec[1], 16), 0);
  EXPECT_EQ(rec[2].size(), static_cast<std::size_t>(8 + 104 + 8 * 4 * (4 + 4)));
  load();
  EXPECT_EQ(chem::TLPTR.TLNLIT, 0);
  EXPECT_EQ(chem::TLPTR.TLXS, chem::TLPTR.TLTDIF);
}

// The records of a good two-species file, for the refusal cases.
class TransportLoader : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    ASSERT_FALSE(fit("ELEMENTS H N END\nSPECIES N2 H2 END\n")) << log();
    good_ = chemlink_records("tranlink");
  }
  std::vector<std::string> good_;
};

TEST_F(TransportLoader, HeaderChecks) {
  struct Case {
    const char* version;
    const char* precision;
    int32_t flag;
    std::vector<const char*> says;  // empty: loads
  } cases[] = {
      {"1.8", "DOUBLE", 0, {}},
      {"1.7", "DOUBLE", 0, {}},
      {"1.9", "xxDOUBxx", 2, {}},  // the lowest bit is the flag
      {" 1.9",
       "DOUBLE",
       0,
       {"\n\n Transport Linking File is incompatible with Transport Library Version 1.7\n"}},
      {"1.91", "DOUBLE", 0, {"incompatible"}},
      {"1.9",
       "SINGLE",
       0,
       {"\n\n Precision of Transport Linking File does not agree with precision of Transport Library\n"}},
      {"2.0",
       "SINGLE",
       1,
       {"\n\n There is an error in the transport linking file...\n Check FITTER output for error "
        "conditions.\n\n Transport Linking File is incompatible with Transport Library Version 1.7\n\n"
        " Precision of Transport Linking File does not agree"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> r = good_;
    std::string v(c.version), p(c.precision);
    v.resize(16, ' ');
    p.resize(16, ' ');
    r[0] = v + p;
    r[0].append(4, '\0');
    set_i4(r[0], 32, c.flag);
    write_tranlink(r);
    if (c.says.empty()) {
      EXPECT_NO_THROW(load()) << c.version << " " << c.precision;
      EXPECT_EQ(chem::TLPTR.TLKK, 2);
    } else {
      EXPECT_THROW(load(), rt::Stop) << c.version;
      for (const char* s : c.says)
        EXPECT_NE(log().find(s), std::string::npos) << c.version << "\n" << log();
    }
    fresh();
  }
}

TEST_F(TransportLoader, SizesAndDataChecked) {
  struct Case {
    const char* what;
    std::size_t record, at;
    int32_t value;
    const char* says;
  } cases[] = {
      {"three coefficients", 1, 8, 3,
       "record 2 gives 3 coefficients per fit, the library takes 4."},
      {"an integer length off by one", 1, 0, 10,
       "record 2 gives the integer work length 10 where its counts need 9."},
      {"a real length off by one", 1, 4, 1, "where its counts need"},
      {"more light species than species", 1, 16, 3, "record 2 gives 3 light species of 2 species."},
      {"a light species 0", 2, 8 + 104 + 8 * 4 * 8, 0, "light species 1 is species 0"},
      {"a light species 3", 2, 8 + 104 + 8 * 4 * 8, 3, "light species 1 is species 3"},
      {"a cut data record", 2, 0, -1, "record 3 holds 435 bytes where its counts give 436."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> r = good_;
    if (c.value < 0)
      r[c.record].pop_back();
    else
      set_i4(r[c.record], c.at, c.value);
    write_tranlink(r);
    EXPECT_THROW(load(), rt::Stop) << c.what;
    EXPECT_NE(screen().find(c.says), std::string::npos) << c.what << "\n" << screen();
    EXPECT_NE(log().find(c.record == 1 ? " Error reading Multi-component Transport linking file."
                                       : " Error reading Transport linking file..."),
              std::string::npos)
        << c.what;
    fresh();
  }
}

TEST_F(TransportLoader, ArrayLengths) {
  // 4K + L = 9, K (19K + 4L + 27) = 138.
  write_tranlink(good_);
  EXPECT_NO_THROW(load(9, 138));
  struct Case {
    int32_t leni, lenr;
    std::vector<const char*> says;
  } cases[] = {
      {8, 138, {"\n          ITLWRK MUST BE DIMENSIONED AT LEAST     9\n"}},
      {9, 137, {"\n          RTLWRK MUST BE DIMENSIONED AT LEAST   138\n"}},
      {0,
       0,
       {"ITLWRK MUST BE DIMENSIONED AT LEAST     9\n          RTLWRK MUST BE DIMENSIONED AT LEAST   138\n"}},
  };
  for (const Case& c : cases) {
    fresh();
    write_tranlink(good_);
    EXPECT_THROW(load(c.leni, c.lenr), rt::Stop) << c.leni;
    for (const char* s : c.says) EXPECT_NE(log().find(s), std::string::npos) << log();
  }
  // A length of six digits widens its field.
  fresh();
  std::vector<std::string> r(good_.begin(), good_.begin() + 2);
  set_i4(r[1], 12, 100);
  set_i4(r[1], 16, 0);
  set_i4(r[1], 0, 400);
  set_i4(r[1], 4, 192700);
  write_tranlink(r);
  EXPECT_THROW(load(400, 10), rt::Stop);
  EXPECT_NE(log().find("RTLWRK MUST BE DIMENSIONED AT LEAST 192700\n"), std::string::npos);
}

TEST(TransportPairs, MeansAndTheInducedDipoleCorrection) {
  chem::TLPTR.TLSMAL = 1.0e-20;
  // N2-like, H2O-like (polar), a polar species without polarizability, and
  // one whose dipole is exactly the small number.
  const double eps[] = {97.5, 572.4, 300.0, 100.0}, sig[] = {3.6, 2.6, 3.0, 3.2},
               dip[] = {0.0, 1.844, 1.0, 1.0e-20}, pol[] = {1.76, 0.0, 0.0, 2.0};
  double e[16], s[16];
  chem::TRN_PAIRS(4, eps, sig, dip, pol, e, s);
  auto E = [&](int j, int k) { return e[k * 4 + j]; };
  auto S = [&](int j, int k) { return s[k * 4 + j]; };
  for (int j = 0; j < 4; ++j) {
    EXPECT_DOUBLE_EQ(E(j, j), eps[j]);
    EXPECT_EQ(S(j, j), sig[j]);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(E(j, k), E(k, j));
      EXPECT_EQ(S(j, k), S(k, j));
    }
  }
  // Polar 1 with non-polar 0 of positive polarizability.
  const double xi = 1.0 + (1.76 / (3.6 * 3.6 * 3.6)) *
                              (1810.8596027799115 * 1.844 * 1.844 / (572.4 * 2.6 * 2.6 * 2.6)) *
                              std::sqrt(572.4 / 97.5);
  EXPECT_GT(xi, 1.0);
  EXPECT_DOUBLE_EQ(E(0, 1), std::sqrt(97.5 * 572.4) * xi * xi);
  EXPECT_DOUBLE_EQ(S(0, 1), 0.5 * (3.6 + 2.6) * std::pow(xi, -1.0 / 6.0));
  // Two polar species, and a non-polar one of no polarizability: plain means.
  EXPECT_DOUBLE_EQ(E(1, 2), std::sqrt(572.4 * 300.0));
  EXPECT_DOUBLE_EQ(S(1, 2), 0.5 * (2.6 + 3.0));
  // The dipole 1e-20 is neither polar nor non-polar: no correction with anyone.
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(E(3, k), std::sqrt(100.0 * eps[k])) << k;
    EXPECT_DOUBLE_EQ(S(3, k), 0.5 * (3.2 + sig[k])) << k;
  }
}

// 50 species of the shipped databases (light: H and H2) need far more than
// the driver's first transport lengths; the start-up sizes the arrays from
// the file's header and loads into two separate arrays.
TEST_F(TransportTest, StartUpOfFiftySpecies) {
  const std::string species =
      "O O2 H H2 OH H2O HO2 H2O2 C CH\n"
      "CH2 CH2(S) CH3 CH4 CO CO2 HCO CH2O CH2OH CH3O\n"
      "CH3OH C2H C2H2 C2H3 C2H4 C2H5 C2H6 CH2CO HCCO HCCOH\n"
      "H2CN HCN HNO N NNH N2O NH NH2 NH3 NO\n"
      "NO2 HCNO HOCN HNCO NCO CN HCNN N2 AR C3H8\n";
  ASSERT_FALSE(fit("ELEMENTS H O C N AR END\nSPECIES " + species + " END\n")) << log();
  ASSERT_EQ(fit_->KK, 50);
  EXPECT_EQ(tharsil::C.LTPIWK, 100);
  EXPECT_EQ(tharsil::C.LTPRWK, 25000);
  units::open(U.LINKKN, "chemlink", units::Form::Unformatted, units::Status::Old);
  tharsil::CHEM_WORK_LENGTHS();
  EXPECT_EQ(tharsil::C.LTPIWK, 4 * 50 + 2);
  EXPECT_EQ(tharsil::C.LTPRWK, 50 * (19 * 50 + 4 * 2 + 27));
  std::vector<int32_t> ik(10000), it(static_cast<std::size_t>(tharsil::C.LTPIWK));
  std::vector<double> rk(10000), rt(static_cast<std::size_t>(tharsil::C.LTPRWK));
  std::vector<char> ck(100 * 16);
  tharsil::C.Kmix = 0;
  tharsil::CHEM_LIBINIT(ik.data(), rk.data(), ck.data(), it.data(), rt.data());
  // The lengths the files need replace the first ones; no reactions: Kmix kept.
  int32_t li = 0, lr = 0, lc = 0;
  chem::KIN_LENGTHS(U.LINKKN, U.ILOG, li, lr, lc);
  EXPECT_EQ(tharsil::C.LENIWK, li);
  EXPECT_EQ(tharsil::C.LENRWK, lr);
  EXPECT_EQ(tharsil::C.LENCWK, lc);
  EXPECT_EQ(tharsil::C.LTPIWK, 202);
  EXPECT_EQ(tharsil::C.Nspecs, 50);
  EXPECT_EQ(tharsil::C.KREACT, 0);
  EXPECT_EQ(tharsil::C.Kmix, 0);
  for (const std::string& text : {screen(), log()})
    EXPECT_NE(text.find("\n FOR CHEMICALLY REACTING FLOW, INITIALIZING THE\n GAS-PHASE AND "
                        "TRANSPORT LIBRARIES.\n"),
              std::string::npos);
  const chem::TransportPointers& t = chem::TLPTR;
  ASSERT_EQ(t.TLKK, 50);
  ASSERT_EQ(t.TLNLIT, 2);
  EXPECT_EQ(it[static_cast<std::size_t>(t.TLLITE)], 3);      // H
  EXPECT_EQ(it[static_cast<std::size_t>(t.TLLITE) + 1], 4);  // H2
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(it[static_cast<std::size_t>(t.TLGEOM + k)],
              fit_->TF_GEOM[static_cast<std::size_t>(k)]);
    EXPECT_EQ(rt[static_cast<std::size_t>(t.TLWT + k)], fit_->TF_WT[static_cast<std::size_t>(k)]);
  }
  EXPECT_EQ(rt[static_cast<std::size_t>(t.TLDIFF + 4 * 50 * 50 - 1)], fit_->TF_DIFF.back());
  // The driver's first lengths would have stopped it, naming both needs.
  std::vector<int32_t> small_i(100);
  std::vector<double> small_r(25000);
  EXPECT_THROW(chem::TRN_INIT(U.LINKTP, U.ILOG, 100, 25000, small_i.data(), small_r.data()),
               rt::Stop);
  EXPECT_NE(log().find("ITLWRK MUST BE DIMENSIONED AT LEAST   202\n"
                       "          RTLWRK MUST BE DIMENSIONED AT LEAST 49250\n"),
            std::string::npos);
}

}  // namespace
}  // namespace chem_test
