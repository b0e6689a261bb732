// Print-control section: request count and file, the print-word table, and
// the print files it opens (names from the card list, fixed and new units).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "solver/driver/print_section.hpp"
#include "tests/support/section_fixture.hpp"

namespace {

using namespace tharsil;
namespace units = rt::units;

class PrintSection : public testing_support::SectionFixture {
 protected:
  void SetUp() override {
    SectionFixture::SetUp();
    name_results("case1");
  }
  // The card-list records the result-file naming gives run name `base`.
  static void name_results(const std::string& base) {
    set_card(2, "." + base);
    const std::pair<int, const char*> prefixes[] = {
        {7, "mach"}, {8, "cp"},    {9, "pres"},  {10, "dnst"}, {14, "ux"}, {15, "vy"},
        {16, "wz"},  {17, "temp"}, {18, "vel"},  {19, "pcon"}, {20, "up"}, {21, "vp"},
        {22, "wp"},  {23, "tp"},   {24, "radi"}, {27, "xy"},
    };
    for (const auto& [record, prefix] : prefixes)
      set_card(record, std::string(prefix) + "." + base);
  }
  PrintSection() : SectionFixture(PRNT2, "*prin", "*endd") {}
  // Units 11..60 that are open, with their file names.
  static std::vector<std::pair<int, std::string>> open_print_units() {
    std::vector<std::pair<int, std::string>> out;
    for (int u = 11; u <= 60; ++u)
      if (u != U.IPLOTU && u != U.INP && units::is_open(u))
        out.emplace_back(u, units::file_name(u));
    return out;
  }
  using Opened = std::vector<std::pair<int, std::string>>;
};

TEST_F(PrintSection, RequestsAreCountedCopiedAndOpenTheirFiles) {
  run("1 50 1 pres\n** a comment\n\n   51 100 1 pres mach\n");
  EXPECT_EQ(C.JPLOT, 2);
  EXPECT_EQ(open_print_units(), (Opened{{11, "pres.case1"}, {12, "mach.case1"}}));
  ASSERT_TRUE(units::is_open(U.IPLOTU));
  EXPECT_EQ(units::file_name(U.IPLOTU), "out.case1");
  units::close(U.IPLOTU);
  EXPECT_EQ(read_file("out.case1"),
            " " + pad("1 50 1 pres") + "\n" + " " + pad("51 100 1 pres mach") + "\n");
  EXPECT_NE(screen().find(" " + pad("51 100 1 pres mach") + "\n"), std::string::npos);
  EXPECT_NE(log().find(" " + pad("1 50 1 pres") + "\n"), std::string::npos);
  EXPECT_EQ(screen().find("a comment"), std::string::npos);
}

// Prefixes on their own length, the last match wins; particle words only in
// gas-particle runs; any other word is 17 and sets NPVAR.
TEST_F(PrintSection, PrintWordTable) {
  struct Case {
    const char* word;
    int gas;
    int gas_particle;
  };
  const Case cases[] = {
      {"density", 1, 1},    {"dn", 1, 1},       {"rho", 1, 1},       {"ux", 2, 2},
      {"x-velocity", 2, 2}, {"vy", 3, 3},       {"y-vel", 3, 3},     {"wz", 4, 4},
      {"z-vel", 4, 4},      {"pressure", 5, 5}, {"pr", 5, 5},        {"temperature", 6, 6},
      {"te", 6, 6},         {"mach", 7, 7},     {"ma", 7, 7},        {"cp", 8, 8},
      {"p-coef", 8, 8},     {"velocity", 9, 9}, {"resultant", 9, 9}, {"q-vel", 9, 9},
      {"total", 9, 9},      {"pcon", 17, 10},   {"up", 17, 11},      {"vp", 17, 12},
      {"wp", 17, 13},       {"tp", 17, 14},     {"radius", 17, 15},  {"yy", 16, 16},
      {"zz", 16, 16},       {"theta", 16, 16},  {"xx", 17, 17},      {"p", 17, 17},
      {"Pressure", 17, 17},  // words reach the table lower-cased
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    C.NPVAR = 0;
    C.ISTATE = FlowState::perfect_gas;
    EXPECT_EQ(PRNT_LABEL(pad(c.word)), c.gas);
    EXPECT_EQ(C.NPVAR, c.gas == 17 ? 17 : 0);
    C.ISTATE = FlowState::two_phase;
    EXPECT_EQ(PRNT_LABEL(pad(c.word)), c.gas_particle);
  }
}

TEST_F(PrintSection, WordsOpenTheirFilesOncePerSection) {
  struct Case {
    const char* body;
    int istate;
    Opened opened;
    int npvar;
  };
  const std::vector<Case> cases = {
      {"1 9 1 Pressure\n2 8 1 pressure\n", 1, {{11, "pres.case1"}}, 0},
      {"1 9 1 xx yy\n", 1, {{43, "xy.case1"}}, 17},
      {"1 9 1 up pcon\n", 1, {}, 17},
      {"1 9 1 up pcon\n1 9 1 radius\n",
       3,
       {{43, "up.case1"}, {44, "pcon.case1"}, {45, "radi.case1"}},
       0},
      {"1 9 1 dens ux vy wz temp cp vel\n",
       1,
       {{13, "cp.case1"},
        {14, "dnst.case1"},
        {15, "ux.case1"},
        {16, "vy.case1"},
        {17, "wz.case1"},
        {18, "temp.case1"},
        {19, "vel.case1"}},
       0},
      {"1 9 1 2.0 0.5\n", 1, {}, 0},  // a request without words opens nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fresh();
    C.ISTATE = FlowState{c.istate};
    run(c.body);
    EXPECT_EQ(open_print_units(), c.opened);
    EXPECT_EQ(C.NPVAR, c.npvar);
  }
  EXPECT_EQ(C.JPLOT, 1);
}

TEST_F(PrintSection, ParticleAndCoordinateUnitsAreRecorded) {
  C.ISTATE = FlowState::two_phase;
  run("1 9 1 wp tp vp\n1 9 1 theta\n");
  EXPECT_EQ(U.IUWP, 43);
  EXPECT_EQ(U.IUTP, 44);
  EXPECT_EQ(U.IUVP, 45);
  EXPECT_EQ(U.IURAD, 46);
  EXPECT_EQ(U.IUPCON, 0);
  EXPECT_EQ(units::last_free(), 46);
  EXPECT_EQ(U.IUPRE, 11);
  EXPECT_EQ(U.IQRES, 19);
}

// Before the execution section the request file is "out"; a print word then
// has no file name yet, which stops the run.
TEST_F(PrintSection, BeforeTheExecutionSection) {
  for (int k = 1; k <= CARD_RECORDS; ++k) set_card(k, "");
  run("1 9 1 2.0\n");
  EXPECT_EQ(units::file_name(U.IPLOTU), "out");
  EXPECT_EQ(C.JPLOT, 1);

  fresh();
  for (int k = 1; k <= CARD_RECORDS; ++k) set_card(k, "");
  EXPECT_EQ(run_stopped("1 9 1 pres\n"), 1);
  EXPECT_NE(screen().find("the print section must follow the execution section"),
            std::string::npos);
}

// A second print section replaces the first: its requests alone are kept and
// the files of the first are closed.
TEST_F(PrintSection, SecondSectionReplacesTheFirst) {
  C.ISTATE = FlowState::two_phase;
  run("1 9 1 pres up\n1 9 1 mach\n");
  ASSERT_EQ(open_print_units().size(), 3u);
  run("3 4 1 mach\n");
  EXPECT_EQ(C.JPLOT, 1);
  EXPECT_EQ(open_print_units(), (Opened{{12, "mach.case1"}}));
  EXPECT_EQ(U.IUUP, 0);
  units::close(U.IPLOTU);
  EXPECT_EQ(read_file("out.case1"), " " + pad("3 4 1 mach") + "\n");
}

TEST_F(PrintSection, ExistingFilesAreOverwritten) {
  write_file("out.case1", "old requests\nmore\n");
  write_file("pres.case1", "old points\n");
  run("1 9 1 pres\n");
  units::close(U.IPLOTU);
  units::close(U.IUPRE);
  EXPECT_EQ(read_file("out.case1"), " " + pad("1 9 1 pres") + "\n");
  EXPECT_EQ(read_file("pres.case1"), "");
}

// At the end of a run: a print file the run made and never wrote to goes;
// one it wrote to stays, and so does one an earlier run left, though this
// run wrote nothing to it (its open emptied it).
TEST_F(PrintSection, UnwrittenPrintFilesGoAtTheEndButAnEarlierRunsStay) {
  write_file("pres.case1", "old points\n");
  run("1 9 1 pres mach cp\n");
  units::write_line(U.IUCPP, "a point");
  DROP_UNWRITTEN_PRINT_FILES();
  EXPECT_TRUE(exists("pres.case1")) << "left by an earlier run";
  EXPECT_FALSE(exists("mach.case1")) << "made and never written";
  EXPECT_TRUE(exists("cp.case1")) << "written";
  EXPECT_TRUE(units::is_open(U.IUCPP));
}

// A fixed print unit that now holds another file, the run's own and never
// written, keeps it: it is not a print file.
TEST_F(PrintSection, AFixedUnitReusedForAnotherFileKeepsIt) {
  run("1 9 1 pres\n");
  units::close(U.IUPRE);
  ASSERT_FALSE(exists("other.case1"));
  units::open(U.IUPRE, "other.case1", units::Form::Formatted, units::Status::Replace);
  ASSERT_TRUE(units::made_by_run(U.IUPRE));
  DROP_UNWRITTEN_PRINT_FILES();
  EXPECT_TRUE(units::is_open(U.IUPRE));
  EXPECT_TRUE(exists("other.case1"));
  EXPECT_TRUE(exists("pres.case1")) << "closed before the end";
}

TEST_F(PrintSection, TraceRecords) {
  C.ITRACE = 10;
  run("1 9 1 pres\n");
  const std::string s = screen();
  EXPECT_EQ(s.rfind(" ENTER SUBROUTINE PRNT2\n", 0), 0u) << s;
  EXPECT_NE(s.find(" IUDNT=          14 IUUX=          15 IUVY=          16\n"), std::string::npos)
      << s;
  EXPECT_NE(s.find(" kh=           5\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" n=  11  nfile= 9 name=pres.case1   lstfil=42\n"), std::string::npos) << s;
  EXPECT_NE(log().find(" n=  11  nfile= 9 name=pres.case1   lstfil=42\n"), std::string::npos);
}

// A whole deck: the print section after the execution section takes the
// names the result-file naming formed from the run name.
TEST_F(PrintSection, WholeDeckNamesFilesFromTheRunName) {
  for (int k = 1; k <= CARD_RECORDS; ++k) set_card(k, "");
  write_file("run.thr",
             "*exec\nsolv = comp\nfile = Case7\n*prop\n*flcn\n*prin\n1 9 1 pres xx yy\n*endd\n");
  keyboard("run.thr\n");
  READ_DECK();
  EXPECT_EQ(C.JPLOT, 1);
  EXPECT_EQ(units::file_name(U.IPLOTU), "out.case7");
  EXPECT_EQ(units::file_name(U.IUPRE), "pres.case7");
  EXPECT_EQ(units::file_name(U.IURAD), "xy.case7");
  EXPECT_NE(screen().find("Referenc velocity--------------------- Refu     = 0.118322E+01\n"),
            std::string::npos);
}

}  // namespace
