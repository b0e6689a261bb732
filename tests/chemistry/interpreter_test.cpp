#include "solver/chemistry/interpreter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "tests/chemistry/mech_fixture.hpp"

namespace chem_test {
namespace {

using testing_support::lines_of;

bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : lines_of(text))
    if (l == line) return true;
  return false;
}

std::vector<std::size_t> sizes(const std::vector<std::string>& recs) {
  std::vector<std::size_t> s;
  for (const std::string& r : recs) s.push_back(r.size());
  return s;
}

int32_t int_at(const std::string& r, std::size_t byte) {
  int32_t v = 0;
  std::memcpy(&v, r.data() + byte, 4);
  return v;
}

double real_at(const std::string& r, std::size_t byte) {
  double v = 0;
  std::memcpy(&v, r.data() + byte, 8);
  return v;
}

class Interpreter : public MechTest {};

// ------------------------------------------------------- whole mechanisms

TEST_F(Interpreter, EmptyMechanismReadsTheDatabaseAndWritesTheHeaderRecords) {
  const auto t = interpret("");
  EXPECT_FALSE(t->MECH_ERROR);
  const auto r = chemlink_records();
  ASSERT_EQ(sizes(r), (std::vector<std::size_t>{36, 80, 0, 0}));
  EXPECT_EQ(int_at(r[1], 0), 1);
  EXPECT_EQ(int_at(r[1], 4), 3);
  EXPECT_EQ(int_at(r[1], 8), 0);
  const auto l = lines_of(log());
  ASSERT_GE(l.size(), 13u);
  const std::vector<std::string> tail(l.end() - 13, l.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "",
                      " WARNING...NO REACTION INPUT FOUND;",
                      "",
                      " LINKING FILE HAS NO REACTION INFORMATION ON IT.",
                      "",
                      "",
                      "",
                      " NO ERRORS FOUND ON INPUT...CHEMISTRY LINKING FILE WRITTEN.",
                      "",
                      " WORKING SPACE REQUIREMENTS ARE",
                      "    INTEGER:        1",
                      "    REAL:           3",
                      "    CHARACTER:      0",
                  }));
  EXPECT_TRUE(has_line(log(), " MECHANISM INTERPRETER OUTPUT: Version 3.1 Jan. 2025"));
}

TEST_F(Interpreter, FallOffReactionGivesReactionFallOffAndThirdBodyRecords) {
  const auto t = interpret(std::string(kPrologue) +
                           "REACTIONS\nH+O2(+M)=HO2(+M) 4.52E13 0.0 0.0\n"
                           "LOW / 1.05E19 -1.257 0.0 /\nH2O/10.0/ H2/2.0/\nEND\n");
  EXPECT_FALSE(t->MECH_ERROR) << log();
  const auto r = chemlink_records();
  // Header, sizes, elements, species, reactions, fall-off, third bodies.
  ASSERT_EQ(sizes(r), (std::vector<std::size_t>{36, 80, 4 * 24, 9 * (172 + 16), 80, 76, 128}));
  EXPECT_EQ(int_at(r[5], 0), 1);  // reaction
  EXPECT_EQ(int_at(r[5], 4), 1);  // Lindemann
  EXPECT_EQ(int_at(r[5], 8), 0);  // mixture bath
  EXPECT_DOUBLE_EQ(real_at(r[5], 12), 1.05E19);
  EXPECT_EQ(int_at(r[6], 4), 2);  // two efficiencies, then species 0 and -1.0
  EXPECT_EQ(int_at(r[6], 8), 7);
  EXPECT_DOUBLE_EQ(real_at(r[6], 12), 10.0);
  EXPECT_EQ(int_at(r[6], 8 + 2 * 12), 0);
  EXPECT_DOUBLE_EQ(real_at(r[6], 12 + 2 * 12), -1.0);
}

TEST_F(Interpreter, SizesRecordFollowsTheCounts) {
  const auto t = interpret(std::string(kPrologue) +
                           "REACTIONS\nH+O2(+M)=HO2(+M) 1 0 0\nLOW/1 0 0/\n"
                           "H+O+M=OH+M 1 0 0\nH2O/5/\n"
                           "H+HO2=H2+O2 1 0 0\nREV/1 0 0/\n"
                           "OH+H=H2O 1 0 0\nLT/1 2/\n");
  EXPECT_FALSE(t->MECH_ERROR) << log();
  const auto r = chemlink_records();
  const int MM = 4, KK = 9, II = 4, R = 1, F = 1, T = 2, L = 1, Q = 0, H = 0;
  EXPECT_EQ(int_at(r[1], 0), 1 + KK * (MM + 3) + 14 * II + R + 3 * F + 12 * T + L + Q + H);
  EXPECT_EQ(int_at(r[1], 4),
            3 + MM + 22 * KK + 10 * II + 4 * R + 8 * F + 10 * T + 2 * L + 2 * Q + H);
  EXPECT_EQ(int_at(r[1], 8), MM + KK);
  EXPECT_EQ(sizes(r), (std::vector<std::size_t>{36, 80, 96, 9 * 188, 320, 28, 76, 256, 20}));
}

TEST_F(Interpreter, WeightsCompositionAndCoefficientOrder) {
  const auto t = interpret("ELEMENTS H O N AR C END\nSPECIES H2O CO2 CH4 END\n");
  EXPECT_FALSE(t->MECH_ERROR) << log();
  EXPECT_EQ(t->ELEM_WT[0], 1.00797);
  EXPECT_EQ(t->ELEM_WT[1], 15.9994);
  EXPECT_EQ(t->ELEM_WT[2], 14.0067);
  EXPECT_EQ(t->ELEM_WT[3], 39.948);
  EXPECT_NEAR(t->SPEC_WT[0], 18.01534, 1e-9);
  EXPECT_NEAR(t->SPEC_WT[1], 44.00995, 1e-9);
  EXPECT_NEAR(t->SPEC_WT[2], 16.04303, 1e-9);
  EXPECT_EQ(t->SPEC_NCF[2][4], 1);
  EXPECT_EQ(t->SPEC_NCF[2][0], 4);
  // Lower range first in the tables and the file, upper range after it.
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(t->SPEC_COEF[0][static_cast<std::size_t>(c)], 11 + c);
    EXPECT_EQ(t->SPEC_COEF[0][static_cast<std::size_t>(7 + c)], 21 + c);
  }
  EXPECT_EQ(t->SPEC_T[0][0], 200.0);
  EXPECT_EQ(t->SPEC_T[0][1], 1000.0);
  EXPECT_EQ(t->SPEC_T[0][2], 3500.0);
  EXPECT_TRUE(has_line(log(), "   1. H2O              G 0  18.01534  200.0 3500.0  2  1  0  0  0"));
}

// The same species data through THERMO ALL, a plain THERMO section and the
// database: which record wins, which bounds a blank field takes, electrons.
TEST_F(Interpreter, ThermoSectionAndDatabase) {
  const std::string own =
      record("H2O", {{"H", 2}, {"O", 1}}, "   250.000                   ");  // blank high, common
  {
    const auto t = interpret(
        "ELEMENTS H O END\nSPECIES H2O OH END\nTHERMO ALL\n"
        "  100.0 900.0 4000.0\n" +
        own + "END\n");
    EXPECT_TRUE(t->MECH_ERROR);  // OH has no record, and the database is not read
    EXPECT_EQ(t->SPEC_T[0][0], 250.0);
    EXPECT_EQ(t->SPEC_T[0][1], 900.0);
    EXPECT_EQ(t->SPEC_T[0][2], 4000.0);
    EXPECT_EQ(t->SPEC_T[1][0], 100.0);  // defaults given by the table
    EXPECT_TRUE(has_line(log(), "      Error...no thermodynamic properties for species"));
  }
  fresh();
  {
    const auto t = interpret("ELEMENTS H O END\nSPECIES H2O OH END\nTHERMO\n" + own +
                             "REACTIONS\nOH+H2O=H2O+OH 1 0 0\n");
    EXPECT_FALSE(t->MECH_ERROR) << log();
    EXPECT_EQ(t->SPEC_T[0][0], 250.0);   // the section's record wins
    EXPECT_EQ(t->SPEC_T[0][1], 1000.0);  // blank fields: the database's bounds
    EXPECT_EQ(t->SPEC_T[0][2], 5000.0);
    EXPECT_EQ(t->SPEC_T[1][0], 200.0);  // from the database
    EXPECT_EQ(t->REAC_COUNT, 1);        // the REACTIONS line ended the section
  }
  fresh();
  {
    // A second word other than ALL reads the database's bounds too.
    const auto t = interpret("ELEMENTS H O END\nSPECIES H2O END\nTHERMO some\n" + own + "END\n");
    EXPECT_EQ(t->SPEC_T[0][2], 5000.0);
  }
  fresh();
  {
    const auto t = interpret(
        "ELEMENTS H O E ER END\nSPECIES E H2O+ ERH END\nTHERMO ALL\n"
        "300 1000 5000\n" +
        record("E", {{"E", 1}}) + record("H2O+", {{"H", 2}, {"O", 1}, {"E", -1}}) +
        record("ERH", {{"ER", 1}, {"H", 1}, {"H", 1}}) + "END\n");
    EXPECT_FALSE(t->MECH_ERROR) << log();
    EXPECT_EQ(t->SPEC_CHARGE[0], -1);
    EXPECT_EQ(t->SPEC_CHARGE[1], 1);
    EXPECT_EQ(t->SPEC_NCF[1][2], -1);
    EXPECT_EQ(t->SPEC_CHARGE[2], 0);  // ER is an element, not the electron
    EXPECT_EQ(t->SPEC_NCF[2][0], 2);  // H given twice: the counts add up
    EXPECT_NEAR(t->SPEC_WT[2], 167.26 + 2 * 1.00797, 1e-9);
    EXPECT_EQ(t->ION_COUNT, 2);
  }
}

TEST_F(Interpreter, WeightGivenOnTheSpeciesLineWins) {
  const auto t = interpret("ELEMENTS H O END\nSPECIES H2O/20.5/ OH END\n");
  EXPECT_EQ(t->SPEC_WT[0], 20.5);
  EXPECT_NEAR(t->SPEC_WT[1], 17.00737, 1e-9);
}

// ---------------------------------------------------------------- units

TEST_F(Interpreter, ActivationEnergyUnits) {
  struct Case {
    const char* units;
    double factor;
  };
  const Case cases[] = {{"", 1 / 1.987},
                        {"CAL/MOLE", 1 / 1.987},
                        {"KCAL/MOLE", 1000 / 1.987},
                        {"JOULES/MOLE", 1 / 8.314},
                        {"KJOULES/MOLE", 1000 / 8.314},
                        {"KELVINS", 1.0}};
  for (const Case& c : cases) {
    fresh();
    const auto t = interpret(std::string(kPrologue) + "REACTIONS " + c.units +
                             "\nH+O2(+M)=HO2(+M) 1 0 3000.\nLOW/1 0 2000./\n"
                             "H+HO2=H2+O2 1 0 1000.\nREV/1 0 500./\n");
    EXPECT_FALSE(t->MECH_ERROR) << c.units << log();
    EXPECT_NEAR(t->RX_PAR[0][2], 3000 * c.factor, 1e-12 * 3000) << c.units;
    EXPECT_NEAR(t->FALL_PAR[0][2], 2000 * c.factor, 1e-12 * 2000) << c.units;
    EXPECT_NEAR(t->RX_PAR[1][2], 1000 * c.factor, 1e-12 * 1000) << c.units;
    EXPECT_NEAR(t->REV_PAR[0][2], 500 * c.factor, 1e-12 * 500) << c.units;
  }
}

TEST_F(Interpreter, MoleculeUnitsScaleA) {
  const double NA = 6.023E23;
  const auto t = interpret(std::string(kPrologue) +
                           "REACTIONS MOLECULES\n"
                           "H+O2=OH+O 1 0 0\n"      // bimolecular
                           "H+O+M=OH+M 1 0 0\n"     // third-body recombination
                           "HO2=H+O2 1 0 0\nDUP\n"  // unimolecular
                           "H+O2=HO2 1 0 0\nDUP\n"  // its declared reverse duplicate
                           "H+O2(+M)=HO2(+M) 1 0 0\nLOW/1 0 0/\n");
  EXPECT_FALSE(t->MECH_ERROR) << log();
  EXPECT_NEAR(t->RX_PAR[0][0], NA, 1e-6 * NA);
  EXPECT_NEAR(t->RX_PAR[1][0], NA * NA, 1e-6 * NA * NA);
  EXPECT_EQ(t->RX_PAR[2][0], 1.0);
  EXPECT_NEAR(t->RX_PAR[4][0], NA, 1e-6 * NA);
  EXPECT_NEAR(t->FALL_PAR[0][0], NA * NA, 1e-6 * NA * NA);
  EXPECT_TRUE(has_line(log(), " NOTE: A units molecules, E units cal/mole") ||
              has_line(log(), " NOTE: A units molecules E units cal/mole"))
      << log();
}

// ---------------------------------------------------------------- checks

// One-line faults: each gives its message and the flag, and chemlink is
// still written with the flag in its first record.
TEST_F(Interpreter, FaultsAreFlaggedWithTheirMessage) {
  std::string elements21 = "ELEMENTS";
  for (const char* e : {"H", "O",  "N",  "AR", "C",  "HE", "NE", "F",  "CL", "S", "P",
                        "B", "LI", "NA", "K",  "MG", "CA", "FE", "SI", "AL", "XE"})
    elements21 += std::string(" ") + e;
  struct Case {
    std::string mech, message;
  };
  const std::string P = kPrologue;
  const Case cases[] = {
      {P + "REACTIONS\nH+O2=OH 1 0 0\n", "      Error...reaction does not balance..."},
      {P + "REACTIONS\nH+O2=HO2 1 0 0\nHO2=H+O2 1 0 0\n",
       "      Error...undeclared duplicate to reaction number   1"},
      {P + "REACTIONS\nH+O2=HO2 1 0 0\nDUP\n",
       "      Error...no duplicate declared for reaction no.  1"},
      {P + "REACTIONS\nH+O2(+M)=HO2(+M) 1 0 0\n",
       "      Error...no LOW parameters given for fall-off..."},
      {P + "REACTIONS\nH+O2=HO2 1 0 0\nREV/1 0 0/ RLT/1 2/\n",
       "      Error...forward T-L required..."},
      {P + "REACTIONS\nH+O+OH+H2=H2O+HO2 1 0 0\n", "      Error...more than 3 reactants..."},
      {P + "REACTIONS\nH+XX=OH 1 0 0\n", "      Error...undeclared species...XX"},
      {P + "SPECIES\n/16.0/\n", "      Error...misplaced value.../16.0/"},
      {elements21 + "\n", "      Error...character array size too small for  ...XE"},
      {P + "SPECIES ABCDEFGHIJKLMNOPQ\n",
       "      Error...character array element name too long...ABCDEFGHIJKLMNOPQ"},
      {P + "REACTIONS\nH2O/5/\nH+O+M=OH+M 1 0 0\n",
       "      Error...auxiliary data before the first reaction...H2O/5/"},
      {P + "REACTIONS\nH+O+M=OH+M 1 0 0\nH2O/5/ H2O/6/\n",
       "      Error...third body declared more than once...H2O/6/"},
      {P + "REACTIONS\nH+O2+HV=HO2 1 0 0\nHV/2537/\nHV/2/\n",
       "      Error...HV declared more than once...HV/2/"},
      {P + "REACTIONS\nH+O2=HO2 1 0 0\nLOW/1 2 3/\n",
       "      Error...this is not a fall-off reaction...LOW/1 2 3/"},
      {P + "REACTIONS\n=>HO2 1 0 0\n", "      Error...no reactants in reaction..."},
      {"ELEMENTS H O END\nSPECIES OH\nTHERMO ALL\n300 1000 5000\n" +
           record("OH", {{"O", 1}, {"H", 1}}).substr(0, 162),
       "      Error...incomplete thermodynamic record for species OH"},
      {"ELEMENTS H O END\nSPECIES OH\nTHERMO ALL\n300 1000\n",
       "      Error...no TLO,TMID,THI given for THERMO ALL..."},
      {"ELEMENTS H END\nSPECIES OH\nTHERMO ALL\n300 1000 5000\n" +
           record("OH", {{"O", 1}, {"H", 1}}),
       "      Error...element...O               not declared for...OH"},
  };
  for (const Case& c : cases) {
    fresh();
    const auto t = interpret(c.mech);
    EXPECT_TRUE(t->MECH_ERROR) << c.message;
    EXPECT_TRUE(has_line(log(), c.message)) << c.message << "\n" << log();
    EXPECT_TRUE(has_line(log(), " WARNING...THERE IS AN ERROR IN THE LINKING FILE")) << c.message;
    const auto r = chemlink_records();
    ASSERT_GE(r.size(), 4u) << c.message;
    EXPECT_EQ(int_at(r[0], 32), -1) << c.message;
  }
}

TEST_F(Interpreter, DeclaredPairsAndThirdBodyVariantsAreNoDuplicates) {
  const auto t = interpret(std::string(kPrologue) +
                           "REACTIONS\n"
                           "H+O2=HO2 1 0 0\nDUP\n"
                           "HO2=H+O2 1 0 0\nDUP\n"
                           "H+O2+M=HO2+M 1 0 0\n"
                           "H+O2(+N2)=HO2(+N2) 1 0 0\nLOW/1 0 0/\n"
                           "H+O2(+M)=HO2(+M) 1 0 0\nLOW/1 0 0/\n"
                           "H2+O2=>OH+OH 1 0 0\n"
                           "OH+OH=>H2+O2 1 0 0\n");
  EXPECT_FALSE(t->MECH_ERROR) << log();
  EXPECT_EQ(t->RX_DUP[0], 1);
  EXPECT_EQ(t->RX_DUP[1], 1);
}

TEST_F(Interpreter, TwoHundredAndFirstReactionIsRefused) {
  std::string mech = std::string(kPrologue) + "REACTIONS\n";
  for (int i = 0; i < 201; ++i) mech += "H+O2=OH+O " + std::to_string(i + 1) + " 0 0\nDUP\n";
  const auto t = interpret(mech);
  EXPECT_EQ(t->REAC_COUNT, 200);
  EXPECT_TRUE(has_line(log(), "      Error...more than IDIM reactions..."));
  EXPECT_TRUE(t->MECH_ERROR);
}

// ------------------------------------------------------------ fatal input

TEST_F(Interpreter, UnreadableDatabaseStopsNamingFileAndLine) {
  struct Case {
    std::string db;
    bool exists;
    std::string says;
  };
  const std::string bad = record("OH", {{"O", 1}, {"H", 1}});
  std::string coef = bad;
  coef.replace(81, 15, "         1.2.3 ");
  const Case cases[] = {
      {"", false, "thermdat\" can not be read"},
      {"header only\n", true, "ends at line 1, before its line of temperature bounds"},
      {"header\n300 1000 5000\n" + coef, true, "Line 4 of"},
  };
  for (const Case& c : cases) {
    fresh();
    if (!c.exists) {
      tharsil::set_card(25, dir_ + "/missing/thermdat");
      write_file("chemk.tmp", std::string(kPrologue));
      rt::units::open(tharsil::U.ICKSCR, "chemk.tmp", rt::units::Form::Formatted,
                      rt::units::Status::Old);
      chem::MechTables t;
      EXPECT_THROW(chem::interpret(t), rt::Stop);
      EXPECT_FALSE(exists("missing")) << "nothing is created";
    } else {
      EXPECT_THROW(interpret("ELEMENTS H O END\nSPECIES OH END\n", c.db), rt::Stop);
    }
    EXPECT_NE(screen().find(c.says), std::string::npos) << c.says << "\n" << screen();
  }
  EXPECT_NE(screen().find("OH"), std::string::npos);
  // THERMO ALL as the last line: there is no line of bounds to read.
  fresh();
  EXPECT_THROW(interpret("ELEMENTS H END\nSPECIES H END\nTHERMO ALL\n"), rt::Stop);
  EXPECT_NE(screen().find("THERMO ALL at line 3 of \"chemk.tmp\" is the last line"),
            std::string::npos)
      << screen();
}

}  // namespace
}  // namespace chem_test
