// The gas-phase library's loader: the shipped hydrogen-oxygen mechanism
// loaded and queried, and the linking files it refuses, each with its
// message on the run log and a framed stop naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/common/globals.hpp"
#include "tests/chemistry/mech_fixture.hpp"

namespace chem_test {
namespace {

using chem::KNPTR;
using testing_support::lines_of;

int32_t int_at(const std::string& r, std::size_t field) {
  int32_t v = 0;
  std::memcpy(&v, r.data() + 4 * field, 4);
  return v;
}

void set_int(std::string& r, std::size_t byte, int32_t v) { std::memcpy(r.data() + byte, &v, 4); }

std::string h2o2_mechanism() { return deck_mechanism(source_file("examples/h2o2/h2o2.thr")); }

class GasLibrary : public KinTest {};

TEST_F(GasLibrary, HydrogenOxygenMechanismReadsCleanAndLoads) {
  const std::string mech = h2o2_mechanism();
  ASSERT_NE(mech.find("REACTIONS"), std::string::npos);
  Library& lib = load_mechanism(mech);
  const auto l = lines_of(log());
  EXPECT_NE(
      std::find(l.begin(), l.end(), " NO ERRORS FOUND ON INPUT...CHEMISTRY LINKING FILE WRITTEN."),
      l.end());

  // Record 2's work lengths are those of its counts.
  const auto recs = chemlink_records();
  ASSERT_GE(recs.size(), 2u);
  const std::string& z = recs[1];
  const int32_t MM = int_at(z, 3), KK = int_at(z, 4), II = int_at(z, 5), R = int_at(z, 13),
                F = int_at(z, 14), T = int_at(z, 15), L = int_at(z, 16), Q = int_at(z, 17),
                H = int_at(z, 18);
  EXPECT_EQ(MM, 5);
  EXPECT_EQ(KK, 10);
  EXPECT_EQ(II, 27);
  EXPECT_EQ(F, 5);
  EXPECT_EQ(int_at(z, 0), 1 + KK * (MM + 3) + 14 * II + R + 3 * F + 12 * T + L + Q + H);
  EXPECT_EQ(int_at(z, 1), 3 + MM + 22 * KK + 10 * II + 4 * R + 8 * F + 10 * T + 2 * L + 2 * Q + H);
  EXPECT_EQ(int_at(z, 2), MM + KK);

  // The banner, the queries and what the loader sets itself.
  const std::vector<std::string> banner(l.end() - 4, l.end());
  EXPECT_EQ(banner, (std::vector<std::string>{"", "  KINLIB:  Chemical Kinetics Library",
                                              "          Version 4.2, Jan. 2025",
                                              "          DOUBLE PRECISION"}));
  int32_t mm, kk, ii, nfit;
  chem::KIN_SIZES(lib.i.data(), lib.r.data(), mm, kk, ii, nfit);
  EXPECT_EQ(std::vector<int32_t>({mm, kk, ii, nfit}), std::vector<int32_t>({5, 10, 27, 7}));
  double ru, ruc, patm;
  chem::KIN_GASCON(lib.i.data(), lib.r.data(), ru, ruc, patm);
  EXPECT_EQ(ru, 83140000.0);
  EXPECT_EQ(ruc, 1.987);
  EXPECT_EQ(patm, 1013250.0);
  for (int32_t i = 0; i < ii; ++i) EXPECT_EQ(lib.r[KNPTR.RX_PAR - 1 + 4 * i + 3], 1.0);
  EXPECT_EQ(lib.i[0], 1);
  std::vector<double> wt(10);
  chem::KIN_MOLWT(lib.i.data(), lib.r.data(), wt.data());
  EXPECT_NEAR(wt[7], 18.01534, 1e-9);  // H2O

  // Names into entries of 3 characters: H2O2 does not fit and stays blank.
  std::string names(30, '?');
  bool error = false;
  chem::KNSYM(lib.c.data(), rt::LOG, names.data(), 3, error);
  EXPECT_TRUE(error);
  EXPECT_EQ(names.substr(0, 9), "H2 H  O2 ");
  EXPECT_EQ(names.substr(18, 12), "   H2OAR N2 ");
  EXPECT_NE(log().find(" Error in KNSYM...character string length too small"), std::string::npos);

  // Bounds and both coefficient ranges of H2O, as its record holds them.
  std::vector<int32_t> nt(10);
  std::vector<double> tb(3 * 10), a(7 * 2 * 10);
  chem::KIN_THERMO(7, 2, lib.i.data(), lib.r.data(), 3, nt.data(), tb.data(), a.data());
  EXPECT_EQ(nt[7], 3);
  EXPECT_EQ(tb[7 * 3 + 0], 200.0);
  EXPECT_EQ(tb[7 * 3 + 1], 1000.0);
  EXPECT_EQ(tb[7 * 3 + 2], 3500.0);
  EXPECT_DOUBLE_EQ(a[7 * 14 + 0], 4.19864056);      // range 1, a1 (lower range first)
  EXPECT_DOUBLE_EQ(a[7 * 14 + 7 + 0], 3.03399249);  // range 2, a1
}

// A file with records 1 and 2 only: `ii` reactions, one reverse and three
// radiation entries, which need 3 + 10 ii + 4 + 3 reals.
std::vector<std::string> header_only(int32_t ii) {
  std::string r1(36, ' ');
  std::memcpy(r1.data(), "3.1", 3);
  std::memcpy(r1.data() + 16, "DOUBLE", 6);
  set_int(r1, 32, 0);
  const int32_t z[20] = {1 + 14 * ii + 1 + 3,
                         3 + 10 * ii + 4 + 3,
                         0,
                         0,
                         0,
                         ii,
                         6,
                         10,
                         3,
                         5,
                         3,
                         2,
                         8,
                         1,
                         0,
                         0,
                         0,
                         0,
                         3,
                         0};
  return {r1, std::string(reinterpret_cast<const char*>(z), sizeof z)};
}

TEST_F(GasLibrary, DamagedOrForeignLinkingFilesStopTheLoad) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> change;  // of the H2-O2 file's records
    std::vector<std::string> log_lines;
    std::string cause;  // in the framed block
    int32_t real_length = -1;
    int name_length = chem::KIN_NAME_LENGTH;
  };
  const std::vector<Case> cases = {
      {"version 3.2",
       [](auto& r) { std::memcpy(r[0].data(), "3.2", 3); },
       {"", " Chemistry linking file is incompatible with Kinetics Library Version 4.2"},
       "its version \"3.2\""},
      {"precision SINGLE",
       [](auto& r) { std::memcpy(r[0].data() + 16, "SINGLE", 6); },
       {"",
        " Precision of chemistry linking file does not agree with precision of kinetics"
        " library"},
       "its precision \"SINGLE\""},
      {"10000 reals for 12000",
       [](auto& r) { r = header_only(1199); },
       {"          RKNWRK MUST BE DIMENSIONED AT LEAST 12000"},
       "it needs RKNWRK of 12000 entries, 10000 are given.",
       10000},
      {"a length of six digits",
       [](auto& r) { r = header_only(12000); },
       {"          RKNWRK MUST BE DIMENSIONED AT LEAST 120010"},
       "it needs RKNWRK of 120010 entries, 10000 are given.",
       10000},
      {"cut after record 4",
       [](auto& r) { r.resize(4); },
       {"  Error reading reaction data..."},
       "the file ends where record 5 should begin."},
      {"species 99 in record 5",
       [](auto& r) { set_int(r[4], 8 + 24 + 4, 99); },
       {"  Error reading reaction data..."},
       "record 5: reaction 1, slot 1, names species 99, which the file does not hold."},
      {"stored integer length one short",
       [](auto& r) { set_int(r[1], 0, int_at(r[1], 0) - 1); },
       {" Error reading chemistry linking file."},
       "record 2 gives the integer work length 545 where its counts need 546."},
      {"a negative species count",
       [](auto& r) { set_int(r[1], 16, -1); },
       {" Error reading chemistry linking file."},
       "record 2 gives -1 species."},
      {"eleven heat-capacity coefficients",
       [](auto& r) { set_int(r[1], 36, 11); },
       {" Error reading chemistry linking file."},
       "record 2 gives 11 heat-capacity coefficients, the library takes 1 to 10."},
      {"third-body entry naming reaction 28",
       [](auto& r) { set_int(r[6], 0, 28); },
       {"  Error reading third-body data..."},
       "record 8: entry 1 names reaction 28, which the file does not hold."},
      {"names of 8 characters",
       [](auto&) {},
       {"          CHARACTER LENGTH OF SKNWRK MUST BE AT LEAST 16"},
       "its names are 16 characters long, the caller's entries 8.",
       -1,
       8},
  };
  const std::string mech = h2o2_mechanism();
  for (const Case& c : cases) {
    fresh();
    interpret(mech, source_file("data/thermdat"));
    std::vector<std::string> r = chemlink_records();
    ASSERT_EQ(r.size(), 7u) << "records 1-5, 7 and 8";
    c.change(r);
    write_chemlink(r);
    if (c.name_length != chem::KIN_NAME_LENGTH) {
      rt::units::open(tharsil::U.LINKKN, "chemlink", rt::units::Form::Unformatted);
      std::vector<int32_t> i(1000);
      std::vector<double> d(1000);
      std::vector<char> s(1000);
      EXPECT_THROW(chem::KIN_INIT(1000, 1000, 100, tharsil::U.LINKKN, rt::LOG, i.data(), d.data(),
                                  s.data(), c.name_length),
                   rt::Stop)
          << c.what;
    } else {
      EXPECT_THROW(load(c.real_length), rt::Stop) << c.what;
    }
    const auto l = lines_of(log());
    const auto at = std::search(l.begin(), l.end(), c.log_lines.begin(), c.log_lines.end());
    EXPECT_NE(at, l.end()) << c.what << "\n" << log();
    EXPECT_NE(screen().find("The chemistry linking file \"chemlink\" can not be loaded:"),
              std::string::npos)
        << c.what;
    EXPECT_NE(screen().find(c.cause), std::string::npos) << c.what << "\n" << screen();
    if (c.real_length >= 0) {
      EXPECT_EQ(log().find("IKNWRK MUST"), std::string::npos) << "only the short array";
    }
  }

  // Records cut inside: the third-body record.
  fresh();
  interpret(mech, source_file("data/thermdat"));
  std::string bytes = read_file("chemlink");
  bytes.resize(bytes.size() - 100);
  write_file("chemlink", bytes);
  EXPECT_THROW(load(), rt::Stop);
  EXPECT_NE(log().find("  Error reading third-body data..."), std::string::npos) << log();
  EXPECT_NE(screen().find("record 8 is cut or damaged"), std::string::npos) << screen();
}

// Records 6, 9, 10 and 11 land in their tables; a reaction number outside
// the file in any of them stops the load with that record's message.
TEST_F(GasLibrary, ReverseLandauTellerAndRadiationRecords) {
  const std::string mech = std::string(kPrologue) +
                           "REACTIONS\nH2+O2=OH+OH 1.0E13 0.5 1000.0\nLT / 10.0 -50.0 /\n"
                           "REV / 2.0E12 0.3 500.0 /\nRLT / 5.0 -20.0 /\n"
                           "H+OH+HV=H2O 1.0E10 0.0 0.0\nHV / 2537.0 /\nEND\n";
  Library& lib = load_mechanism(mech);
  EXPECT_EQ(lib.i[KNPTR.REV_RX - 1], 1);
  EXPECT_EQ(lib.r[KNPTR.REV_PAR - 1], 2e12);
  EXPECT_EQ(lib.r[KNPTR.LT_PAR - 1], 10.0);
  EXPECT_EQ(lib.r[KNPTR.RLT_PAR], -20.0);
  EXPECT_EQ(lib.i[KNPTR.HV_RX - 1], 2);
  EXPECT_EQ(lib.r[KNPTR.HV_WL - 1], -2537.0);  // a reactant: negative
  struct Case {
    std::size_t record;  // its index in the file
    const char* message;
  };
  for (const Case& c : {Case{5, "  Error reading reverse Arrhenius parameters..."},
                        Case{6, "  Error reading Landau-Teller data..."},
                        Case{7, "  Error reading reverse Landau-Teller data..."},
                        Case{8, "  Error reading Wavelength data..."}}) {
    fresh();
    interpret(mech, source_file("data/thermdat"));
    std::vector<std::string> r = chemlink_records();
    ASSERT_EQ(r.size(), 9u) << "records 1-6 and 9-11";
    set_int(r[c.record], 0, 3);
    write_chemlink(r);
    EXPECT_THROW(load(), rt::Stop) << c.message;
    const auto l = lines_of(log());
    EXPECT_NE(std::find(l.begin(), l.end(), c.message), l.end()) << c.message;
    EXPECT_NE(screen().find("entry 1 names reaction 3, which the file does not hold."),
              std::string::npos)
        << c.message;
  }
}

TEST_F(GasLibrary, FlaggedHeaderFaultsAreAllReported) {
  // A mechanism with an error: the flag; with a foreign version and
  // precision as well, all three groups and one stop.
  interpret(std::string(kPrologue) + "REACTIONS\nH+O2=OH 1.0E13 0 0\nEND\n");
  std::vector<std::string> r = chemlink_records();
  std::memcpy(r[0].data(), "1.8", 3);
  std::memcpy(r[0].data() + 16, "SINGLE", 6);
  write_chemlink(r);
  EXPECT_THROW(load(), rt::Stop);
  const auto l = lines_of(log());
  const std::vector<std::string> groups = {
      "",
      " There is an error in the chemistry linking file...",
      " Check MECHANISM INTERPRETER output for error conditions.",
      "",
      " Chemistry linking file is incompatible with Kinetics Library Version 4.2",
      "",
      " Precision of chemistry linking file does not agree with precision of kinetics library"};
  EXPECT_NE(std::search(l.begin(), l.end(), groups.begin(), groups.end()), l.end()) << log();
  EXPECT_NE(screen().find("the mechanism interpreter found errors"), std::string::npos);
}

}  // namespace
}  // namespace chem_test
