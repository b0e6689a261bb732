#include "solver/chemistry/text_parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/units.hpp"

namespace chem {
namespace {

// The message lines below were written by gfortran with the same formats and
// list-directed statements; the values by gfortran reading each item under
// (Ew.0) of the item's width.

constexpr int OUT = 77;
constexpr double UNSET = -99.0;

class ParseTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::units::open_memory(OUT); }
  void TearDown() override { rt::units::close(OUT); }
  std::string out() const { return rt::units::memory_text(OUT); }
};

TEST(TextMeasure, FirstLastAndSignificantLength) {
  struct Case {
    std::string text;
    int first, last, sig;
  };
  const Case cases[] = {
      {"  1.0 2.0   ! note", 3, 18, 9},
      {"   ! only a comment", 4, 19, 0},
      {"1.0!x", 1, 5, 3},
      {"AB ! CD ! EF", 1, 12, 2},
      {"", 0, 0, 0},
      {"     ", 0, 0, 0},
      {"\tX ", 1, 2, 2},  // a tab is text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FIRST_NONBL(c.text), c.first) << c.text;
    EXPECT_EQ(LAST_NONBL(c.text), c.last) << c.text;
    EXPECT_EQ(LAST_SIGCH(c.text), c.sig) << c.text;
  }
}

TEST(NameLookup, TrimmedExactLowestIndex) {
  const std::vector<std::string> list = {"H2              ", "O2", "  H2", " "};
  EXPECT_EQ(NAME_LOOKUP(" H2 ", list, 3), 1);
  EXPECT_EQ(NAME_LOOKUP("O2", list, 3), 2);
  EXPECT_EQ(NAME_LOOKUP("h2", list, 3), 0);
  EXPECT_EQ(NAME_LOOKUP("  ", list, 4), 0);  // a blank name never matches a blank entry
  EXPECT_EQ(NAME_LOOKUP("O2", list, 1), 0);  // only the first `count` entries
  EXPECT_EQ(NAME_LOOKUP("O2", list, 0), 0);
  EXPECT_EQ(NAME_LOOKUP("O2", list, 99), 2);  // the count is bounded by the list
  const char* keys = "ELEMSPECTHERREACEND ";
  EXPECT_EQ(NAME_LOOKUP("REAC", keys, 4, 5), 4);
  EXPECT_EQ(NAME_LOOKUP("END", keys, 4, 5), 5);
  EXPECT_EQ(NAME_LOOKUP("ENDS", keys, 4, 5), 0);
}

TEST_F(ParseTest, ValuesCountsCodesAndMessages) {
  struct Case {
    std::string text;
    int statement, expected;
    std::vector<double> values;  // UNSET: left as the caller set it
    int found, code;
    std::string output;
  };
  const Case cases[] = {
      {"1.0, 2.0 3", 1, 3, {1.0, 2.0, 3.0}, 3, PARSE_OK, ""},
      {"1.0,,3.0", 1, 3, {1.0, UNSET, 3.0}, 3, PARSE_OK, ""},
      {",5", 1, -2, {UNSET, 5.0}, 2, PARSE_OK, ""},
      {"1 2 3 4",
       7,
       3,
       {1, 2, 3, UNSET},
       4,
       PARSE_TOO_MANY,
       "!! ERROR IN DATA STATEMENT NUMBER  7\n TOO MANY DATA ITEMS.  NUMBER EXPECTED =  3\n"},
      {"1 2 3",
       0,
       -2,
       {1, 2, UNSET},
       3,
       PARSE_TOO_MANY,
       " TOO MANY DATA ITEMS.  NUMBER EXPECTED = -2\n"},
      {"1 2",
       0,
       3,
       {1, 2, UNSET},
       2,
       PARSE_TOO_FEW,
       " TOO FEW DATA ITEMS.  NUMBER FOUND =  2  NUMBER EXPECTED =  3\n"},
      {"1 2", 0, -3, {1, 2, UNSET}, 2, PARSE_OK, ""},
      {"   ",
       0,
       2,
       {UNSET, UNSET},
       0,
       PARSE_TOO_FEW,
       " TOO FEW DATA ITEMS.  NUMBER FOUND =  0  NUMBER EXPECTED =  2\n"},
      {"   ", 0, 0, {UNSET}, 0, PARSE_OK, ""},
      {"", 0, -2, {UNSET}, 0, PARSE_OK, ""},
      {"1.5D2 15 15E3 1.0+3 -2.5e-1",
       -1,
       5,
       {150.0, 15.0, 15000.0, 1000.0, -0.25},
       5,
       PARSE_OK,
       ""},
      {"1 1.2.3 4", -1, -3, {1.0}, 2, PARSE_SYNTAX, "1.2.3\n"},
      {"1.2.3", 0, -3, {}, 1, PARSE_SYNTAX, "1.2.3\nSYNTAX ERROR, OR ILLEGAL VALUE\n"},
      // An exact count not reached reports too few, after the echo.
      {"1.2.3",
       0,
       3,
       {},
       1,
       PARSE_TOO_FEW,
       "1.2.3\n TOO FEW DATA ITEMS.  NUMBER FOUND =  1  NUMBER EXPECTED =  3\n"},
      {"abc",
       4,
       -1,
       {},
       1,
       PARSE_SYNTAX,
       "abc\n!! ERROR IN DATA STATEMENT NUMBER  4\nSYNTAX ERROR, OR ILLEGAL VALUE\n"},
      {"1.00000000000000000000001", -1, 1, {}, 1, PARSE_SYNTAX, "1.00000000000000000000001\n"},
  };
  for (const Case& c : cases) {
    rt::units::open_memory(OUT);
    std::vector<double> v(6, UNSET);
    int found = -1, code = -1;
    PARSE_REALS(c.text, c.statement, c.expected, v.data(), found, code, OUT);
    EXPECT_EQ(found, c.found) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(v[i], c.values[i]) << c.text << " #" << i;
    EXPECT_EQ(out(), c.output) << c.text;
  }
}

TEST_F(ParseTest, KnxnumLinesAndCopies) {
  struct Case {
    std::string line;
    int expected;
    int found;
    bool error;
    bool copied;
    std::string output;
  };
  const std::string long_line = std::string(80, '1') + "2";
  const Case cases[] = {
      {"1 2 3 ! three", 3, 3, false, true, ""},
      {"1 2 ! three", 3, 2, true, true,
       "  Error in KNXNUM...\n1 2 ! three\n           3  values expected,            2  values found.\n"},
      {"1 2 3 4", 3, 4, true, false,
       "  Error in KNXNUM...\n1 2 3 4\n           3  values expected,            4  values found.\n"},
      {"   ! comment only", 3, 0, false, false, ""},
      {long_line, 3, 0, true, false, "  Error in KNXNUM...line length > 80 \n" + long_line + "\n"},
      {"1 x", 2, 2, true, true, "x\n  Syntax errors in KNXNUM...\n1 x\n"},
      {"1 x", -2, 2, false, true, "x\n"},  // an upper bound: only the echo, no flag
  };
  for (const Case& c : cases) {
    rt::units::open_memory(OUT);
    std::vector<double> v(6, UNSET);
    int found = -1;
    bool error = !c.error;
    KNXNUM(c.line, c.expected, OUT, found, v.data(), error);
    EXPECT_EQ(found, c.found) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
    EXPECT_EQ(v[0] != UNSET, c.copied) << c.line;
    EXPECT_EQ(out(), c.output) << c.line;
  }
}

}  // namespace
}  // namespace chem
