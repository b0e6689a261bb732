// Initial- and boundary-condition sections: node ranges, the records of the
// section file, "bcds.tmp" and "tmp.pert", the counters, and a whole deck
// read twice in one folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/driver/deck.hpp"
#include "tests/support/fixture.hpp"
#include "tests/support/section_fixture.hpp"

namespace {

using testing_support::ints_of;
using testing_support::lines_of;
using testing_support::rtrim;

using namespace tharsil;
using testing_support::Reader;

// One XINI-layout record read back: the range and the first `n` values.
struct RangeValues {
  int32_t n1 = -1, n2 = -1, n3 = -1;
  std::vector<double> v;
};
RangeValues read_range_values(const std::string& line, int n) {
  RangeValues r;
  r.v.assign(static_cast<std::size_t>(n), -1.0);
  std::vector<rt::Ref> refs = {r.n1, r.n2, r.n3};
  for (double& x : r.v) refs.emplace_back(x);
  EXPECT_TRUE(rt::read_text(line, records::xini_format(), refs).ok()) << line;
  return r;
}

class ConditionSections : public testing_support::SectionFixture {
 protected:
};

// ---------------------------------------------------------- initial values

struct GroupCase {
  const char* line;
  int32_t n1, n2, n3;
  std::vector<double> values;
};

TEST_F(ConditionSections, InitialValueGroupsTable) {
  const std::vector<GroupCase> cases = {
      {"5 1.0 0.0 0.0 1.0", 5, 5, 1, {1.0, 0.0, 0.0, 1.0}},
      {"1 100 0 1.0", 1, 100, 1, {1.0}},
      {"1 0 2 1.0", 1, 1, 2, {1.0}},
      {"1 100 1.225 0.1 0.2", 1, 100, 1, {1.225, 0.1, 0.2}},
      {"10 1 -3 0.5", 10, 1, -3, {0.5}},
      {"3 9 2", 3, 9, 2, {}},
      // seven values stay on the record's one line
      {"1 9 1 1.0 2.0 3.0 4.0 5.0 6.0 0.123456789012345",
       1,
       9,
       1,
       {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0.123456789012345}},
  };
  std::string body;
  for (const GroupCase& c : cases) body += std::string(c.line) + "\n";
  run(XINI_SECT, "*xini", "** groups\n" + body);
  EXPECT_EQ(C.NXINI, static_cast<int>(cases.size()));
  // the card gives the block's records and lines (one line a record)
  EXPECT_EQ(card(51), pad("XINI               7           7"));
  const auto lines = lines_of(unit_text(U.ISECT, "run.tmp"));
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const GroupCase& c = cases[k];
    const int n = static_cast<int>(c.values.size());
    const RangeValues r = read_range_values(lines[k], n + 1);
    EXPECT_EQ(r.n1, c.n1) << c.line;
    EXPECT_EQ(r.n2, c.n2) << c.line;
    EXPECT_EQ(r.n3, c.n3) << c.line;
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(r.v[i], c.values[i]) << c.line;
    EXPECT_EQ(r.v.back(), 0.0) << "values past the line read as zero: " << c.line;
  }
  // each data line is echoed with one leading blank
  const auto s = lines_of(screen());
  ASSERT_EQ(s.size(), cases.size());
  EXPECT_EQ(s[0], " 5 1.0 0.0 0.0 1.0");
  EXPECT_EQ(lines_of(log()), s);
  EXPECT_EQ(
      lines[0],
      "           5           5           1   1.0000000000000000E+00   0.0000000000000000E+00   "
      "0.0000000000000000E+00   1.0000000000000000E+00");
}

TEST_F(ConditionSections, ReaderTakingFewerValuesStaysOnItsRecord) {
  run(XINI_SECT, "*xini", "1 4 1 1.0 2.0 3.0 4.0 5.0 6.0 7.0\n5 8 1 9.0\n");
  rt::units::rewind(U.ISECT);
  int32_t n1 = 0, n2 = 0, n3 = 0;
  double a = 0, b = 0;
  ASSERT_TRUE(rt::read(U.ISECT, records::xini_format(), {n1, n2, n3, a, b}).ok());
  EXPECT_EQ(b, 2.0);
  ASSERT_TRUE(rt::read(U.ISECT, records::xini_format(), {n1, n2, n3, a, b}).ok());
  EXPECT_EQ(n1, 5);
  EXPECT_EQ(a, 9.0);
  EXPECT_EQ(b, 0.0);
}

TEST_F(ConditionSections, RangeLinesThatStopTheRun) {
  struct Case {
    Reader reader;
    const char* header;
    const char* line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {XINI_SECT, "*xini", "1.0 0.0", "the line gives no node range"},
      {XINI_SECT, "*xini", "0 5 1 1.0", "node numbers must be positive"},
      {XINI_SECT, "*xini", "4 -5 1 1.0", "node numbers must be positive"},
      {PERT_SECT, "*pert", "0.5", "the line gives no node range"},
      {BCDS_SECT, "*bcds", "12 0 ux", "one node or a range of three integers"},
      {BCDS_SECT, "*bcds", "1 10 0 1.0 ux", "the step of the node range is zero"},
      {BCDS_SECT, "*bcds", "12 ux", "no value"},
      {BCDS_SECT, "*bcds", "12 1.0", "no label"},
      {BCDS_SECT, "*bcds", "-3 1.0 ux", "node numbers must be positive"},
      {GRDB_SECT, "*grdb", "1.0 2.0", "no node number"},
      {GRDB_SECT, "*grdb", "4 1.0 2.0 3.0 4.0", "at most 3 values"},
      {GRDB_SECT, "*grdb", "25 abc def", "\"abc\" stands where a number belongs"},
      {GRDB_SECT, "*grdb", "25", "a grid line gives the node number and its x and y"},
      {GRDB_SECT, "*grdb", "25 1.0", "a grid line gives the node number and its x and y"},
      {GRDB_SECT, "*grdb", "2000000000 1.0 2.0", "node numbers above 100000000"},
      {XINI_SECT, "*xini", "1 16 1 1.0 nan", "\"nan\" stands where a number belongs"},
      {XINI_SECT, "*xini", "1 2000000000 1 1.0", "node numbers above 100000000"},
      {BCDS_SECT, "*bcds", "2000000000 1.0 ux", "node numbers above 100000000"},
      {PBCD_SECT, "*pbcd", "1 9 2", "a node pair (2 integers) or two ranges"},
      {PBCD_SECT, "*pbcd", "1 9 0 21 29 2", "the step of a node range is zero"},
      {PBCD_SECT, "*pbcd", "1 9 2 21 29 0", "the step of a node range is zero"},
      {PBCD_SECT, "*pbcd", "0 17", "node numbers must be positive"},
  };
  for (const Case& c : cases) {
    fresh();
    expect_refused(c.reader, c.header, std::string(c.line) + "\n", c.message, c.line);
  }
}

// ------------------------------------------------------ boundary conditions

struct BcRecord {
  int32_t n1 = 0, n2 = 0, n3 = 0;
  double value = -1;
  std::string label;
};
BcRecord read_bc(const std::string& line) {
  BcRecord r;
  EXPECT_TRUE(
      rt::read_text(line, records::bcds_format(), {r.n1, r.n2, r.n3, r.value, rt::Ref(r.label, 16)})
          .ok());
  r.label = rtrim(r.label);
  return r;
}

TEST_F(ConditionSections, BoundaryConditionRecords) {
  run(BCDS_SECT, "*bcds",
      "12 0.0 ux\n\n** comment\n1 50 1 1.0 CNXB\n3 -2.5e-3 temperature_of_the_wall\n");
  const auto lines = lines_of(unit_text(U.IBCDU, "bcds.tmp"));
  ASSERT_EQ(lines.size(), 3u);
  const BcRecord a = read_bc(lines[0]);
  EXPECT_EQ(a.n1, 12);
  EXPECT_EQ(a.n2, 12);
  EXPECT_EQ(a.n3, 1);
  EXPECT_EQ(a.value, 0.0);
  EXPECT_EQ(a.label, "ux");
  const BcRecord b = read_bc(lines[1]);
  EXPECT_EQ(b.n2, 50);
  EXPECT_EQ(b.label, "cnxb");
  const BcRecord c = read_bc(lines[2]);
  EXPECT_EQ(c.value, -2.5e-3);
  EXPECT_EQ(c.label, "temperature_of_t");  // the first 16 characters
  EXPECT_EQ(C.NBCREC, 3);
  EXPECT_EQ(C.IBCD, 1);
  const std::vector<std::string> want = {"",
                                         "  Total number of boundary conditions =            3"};
  EXPECT_EQ(lines_of(screen()), want);  // the lines themselves are not echoed
  EXPECT_EQ(lines_of(log()), want);
}

TEST_F(ConditionSections, SectionsAddUpInOneScratchFile) {
  run(BCDS_SECT, "*bcds", "1 10 1 1.0 cnyf\n", "*grdb");
  run(GRDB_SECT, "*grdb", "7 0.5 1.5\n", "*bcds");
  run(BCDS_SECT, "*bcds", "4 2.0 vy\n");
  const auto lines = lines_of(unit_text(U.IBCDU, "bcds.tmp"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(read_bc(lines[2]).label, "vy");
  int32_t node = 0;
  double v[3] = {-1, -1, -1};
  ASSERT_TRUE(rt::read_text(lines[1], records::grid_format(), {node, v[0], v[1], v[2]}).ok());
  EXPECT_EQ(node, 7);
  EXPECT_EQ(v[1], 1.5);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_EQ(C.NBCREC, 3);
  EXPECT_EQ(C.IBCD, 1);  // a later section without normals keeps the tables sized for them
  EXPECT_NE(screen().find("  Total number of boundary conditions =            3"),
            std::string::npos);
  EXPECT_NE(screen().find(" 7 0.5 1.5"), std::string::npos);  // grid lines are echoed
}

TEST_F(ConditionSections, BoundaryConditionsCopiedCutToTwentyColumnsForTheMeshDeck) {
  rt::units::open_memory(U.IGEOU);
  C.IGEOF = 1;
  run(BCDS_SECT, "*boundary conditions and more", "1 10 1 1.0 ux_with_a_long_tail\n\n** skipped\n");
  EXPECT_EQ(lines_of(rt::units::memory_text(U.IGEOU)),
            (std::vector<std::string>{"*boundary conditions", "1 10 1 1.0 ux_with_a", ""}));
}

// The boundary list starts empty beside a file of its name, which stays;
// the perturbation records of an earlier run are replaced.
TEST_F(ConditionSections, StaleScratchFilesAreLeftOrReplaced) {
  write_file("bcds.tmp", "stale\nstale\nstale\n");
  write_file("tmp.pert", std::string(11, ' ') + "1" + std::string(11, ' ') + "9" +
                             std::string(11, ' ') + "1   1.0000000000000000E+00\n");
  run(BCDS_SECT, "*bcds", "", "*pert");
  run(PERT_SECT, "*pert", "1 5 2 0.01\n");
  EXPECT_EQ(unit_text(U.IBCDU, "bcds.tmp"), "");
  EXPECT_EQ(read_file("bcds.tmp"), "stale\nstale\nstale\n");
  EXPECT_EQ(C.IPERTU, 43);
  const auto lines = lines_of(unit_text(C.IPERTU, "tmp.pert"));
  ASSERT_EQ(lines.size(), 1u);
  const RangeValues r = read_range_values(lines[0], 1);
  EXPECT_EQ(r.n2, 5);
  EXPECT_EQ(r.n3, 2);
  EXPECT_EQ(r.v[0], 0.01);
}

// A "tmp.pert" already there is replaced only when its first line has the
// layout the perturbation records are written in (three 12-column integers,
// then blank and a 24-column real with its exponent, as often as the line
// goes); any other file of the name is a user's and stays.
TEST_F(ConditionSections, PerturbationFileLayoutDecidesWhetherItIsReplaced) {
  const std::string ints = std::string(11, ' ') + "1" + std::string(11, ' ') + "9" +
                           std::string(11, ' ') + "1";
  const std::string real = "   1.0000000000000000E+00";  // blank and 24 columns
  const std::string longest = ints + [&] {
    std::string r;
    while (ints.size() + r.size() + real.size() <= 600) r += real;
    return r;
  }();
  struct Case {
    const char* what;
    std::string head;
    bool ours;
  };
  const std::vector<Case> cases = {
      {"empty file", "", true},
      {"one record of one value", ints + real + "\n", true},
      {"three values, more records", ints + real + real + real + "\n" + ints + real + "\n", true},
      {"no values after the range", ints + "\n", true},
      {"a line past the head read, cut inside a field", longest, true},
      {"a user's note", "my perturbations\n", false},
      {"an empty first line", "\n" + ints + real + "\n", false},
      {"integers left-aligned", "1" + std::string(11, ' ') + ints.substr(12) + real + "\n", false},
      {"a word in an integer field", std::string(9, ' ') + "abc" + ints.substr(12) + real + "\n",
       false},
      {"a real without its exponent", ints + " " + std::string(20, ' ') + "1.00\n", false},
      {"no blank before a real", ints + "X" + real.substr(1) + "\n", false},
      {"a line that ends inside a field", ints + real + "   1.0\n", false},
      {"a short line", "  1  9  1\n", false},
  };
  for (const Case& c : cases) {
    fresh();
    write_file("tmp.pert", c.head);
    if (c.ours) {
      run(PERT_SECT, "*pert", "1 5 2 0.01\n");
      const auto lines = lines_of(unit_text(C.IPERTU, "tmp.pert"));
      ASSERT_EQ(lines.size(), 1u) << c.what;
      EXPECT_EQ(read_range_values(lines[0], 1).v[0], 0.01) << c.what;
    } else {
      const std::string text = stopped(PERT_SECT, "*pert", "1 5 2 0.01\n");
      EXPECT_NE(text.find("tmp.pert"), std::string::npos) << c.what << "\n" << text;
      EXPECT_NE(text.find("perturbation records"), std::string::npos) << c.what << "\n" << text;
      EXPECT_EQ(read_file("tmp.pert"), c.head) << c.what;
    }
  }
}

// ----------------------------------------------------------- periodic pairs

TEST_F(ConditionSections, PeriodicPairExpansion) {
  run(PBCD_SECT, "*pbcd", "3 17\n1 9 2 21 29 2\n10 1 -3 40 31 -3\n");
  EXPECT_EQ(ints_of(unit_text(U.ISECT, "run.tmp")),
            (std::vector<int64_t>{3, 3, 1, 17, 17, 17, 1, 9, 2, 21, 29, 2, 10, 1, -3, 40, 31, -3}));
  EXPECT_EQ(lines_of(unit_text(U.ISECT, "run.tmp")).size(), 3u);
  EXPECT_EQ(C.NPERG, 3);
  EXPECT_EQ(C.NPERI, 1 + 5 + 4);
  EXPECT_EQ(card(51), pad("PBCD               3           3"));
  const std::vector<std::string> want = {
      " 3 17", " 1 9 2 21 29 2", " 10 1 -3 40 31 -3", "",
      " Total number of nodes for periodic boundary conditions =       10"};
  EXPECT_EQ(lines_of(screen()), want);
  EXPECT_EQ(lines_of(log()), want);
}

// The initial values and the periodic pairs come from one section each.
TEST_F(ConditionSections, SecondInitialOrPeriodicSectionIsRefused) {
  run(XINI_SECT, "*xini", "1 4 1 1.0\n");
  run(PBCD_SECT, "*pbcd", "3 17\n");
  std::string text = stopped(XINI_SECT, "*init", "5 1.0\n");
  EXPECT_NE(text.find("a second initial-value section: *init"), std::string::npos) << text;
  text = stopped(PBCD_SECT, "*peri", "4 18\n");
  EXPECT_NE(text.find("a second periodic section: *peri"), std::string::npos) << text;
  EXPECT_EQ(C.NCARD, 52);
}

// ------------------------------------------------------------ a whole deck

const char* kDeck =
    "*exec\n"
    "anal = comp\n"
    "file = case\n"
    "*node\n"
    "1 0.0 0.0\n2 0.5 0.0\n3 1.0 0.0\n4 1.5 0.0\n5 2.0 0.0\n"
    "6 0.0 0.5\n7 0.5 0.5\n8 1.0 0.5\n9 1.5 0.5\n10 2.0 0.5\n"
    "*elem\n"
    "1 1\n1 2 7 6\n2 1\n2 3 8 7\n3 1\n3 4 9 8\n4 1\n4 5 10 9\n"
    "*face\n"
    "1 4 1 1 1\n4 2 0\n"
    "*xini\n"
    "1 10 1 1.0 0.3 0.0 0.0 0.7142857142857143\n"
    "*bcds\n"
    "1 5 1 0.0 vy\n6 10 1 0.0 vy\n1 0.3 ux\n"
    "*pbcd\n"
    "1 6\n"
    "*pert\n"
    "7 8 1 1.0e-3\n"
    "*endd\n";

TEST_F(ConditionSections, DeckReadTwiceGivesIdenticalFiles) {
  rt::units::close(U.ISECT);
  write_file("deck.thr", kDeck);
  const std::vector<std::string> files = {"case.tmp", "bcds.tmp", "tmp.pert"};
  const std::vector<std::string> got = read_whole_deck(files);
  EXPECT_EQ(C.INODE, 10);
  EXPECT_EQ(C.NEM, 4);
  EXPECT_EQ(C.NFACE, 5);
  EXPECT_EQ(C.NXINI, 1);
  EXPECT_EQ(C.NBCREC, 3);
  EXPECT_EQ(C.NPERI, 1);
  EXPECT_EQ(lines_of(got[0]).size(),
            10u + 4u * 2u + 2u + 1u + 1u);  // an element takes two lines
  EXPECT_EQ(lines_of(got[1]).size(), 3u);
  EXPECT_EQ(lines_of(got[2]).size(), 1u);
  // each card: its name, the block's records and lines in the section file
  const std::vector<std::string> cards = {
      "NODE              10          10", "ELEM               4           8",
      "LINT               2           2", "XINI               1           1",
      "PBCD               1           1"};
  for (int k = 51; k <= 55; ++k)
    EXPECT_EQ(card(k), pad(cards[static_cast<std::size_t>(k - 51)])) << k;
  EXPECT_EQ(C.NCARD, 55);
  const std::vector<std::string> again = read_whole_deck(files);
  for (std::size_t k = 0; k < files.size(); ++k) EXPECT_EQ(again[k], got[k]) << files[k];
}

}  // namespace
