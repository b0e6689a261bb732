#include "solver/chemistry/error_handler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "tests/support/fixture.hpp"

namespace chem {
namespace {

using testing_support::lines_of;

// Expected lines from gfortran writing the same formats and values.

class XerrorTest : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    int count = 0;
    // An empty table for each case: what an earlier case left is printed
    // and dropped, and the screen starts afresh.
    XERR_SUMRY(" ", 0, 0, 0, count);
    rt::units::open_memory(rt::SCREEN);
  }
  std::vector<std::string> screen_from(std::size_t first) const {
    const std::vector<std::string> all = lines_of(screen());
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(first, all.size())),
                                    all.end());
  }
};

TEST_F(XerrorTest, LongMessageInLinesOf72) {
  const std::string msg = std::string(72, 'a') + std::string(72, 'b') + "cccccc";
  XERR_PRINT(msg, 150);
  XERR_PRINT(msg, 0);
  EXPECT_EQ(lines_of(screen()), (std::vector<std::string>{" " + std::string(72, 'a'),
                                                          " " + std::string(72, 'b'), " cccccc"}));
}

TEST_F(XerrorTest, WarningsCountedAndPrintedUpToTheLimit) {
  for (int i = 0; i < 11; ++i) XERROR("SMALL RESIDUAL", 14, 3, XERR_WARNING, 1, -42, 0, 1, 2.5e-3f);
  const std::vector<std::string> lines = lines_of(screen());
  const std::vector<std::string> one = {"",
                                        " WARNING IN...",
                                        " SMALL RESIDUAL",
                                        "           IN ABOVE MESSAGE, I1=       -42",
                                        "           IN ABOVE MESSAGE, R1=    0.24999999E-02",
                                        " ERROR NUMBER =         3"};
  ASSERT_EQ(lines.size(), 10 * one.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), one);
  EXPECT_EQ(XERR_NUMBER(), 3);
  XERROR("ONCE ONLY", 9, 4, XERR_ONCE);
  XERROR("ONCE ONLY", 9, 4, XERR_ONCE);
  EXPECT_EQ(
      screen_from(lines.size()),
      (std::vector<std::string>{"", " WARNING MESSAGE...THIS MESSAGE WILL ONLY BE PRINTED ONCE.",
                                " ONCE ONLY", " ERROR NUMBER =         4"}));
  int count = 0;
  XERR_SUMRY("SMALL RESIDUAL", 14, 3, 0, count);
  EXPECT_EQ(count, 12);
}

TEST_F(XerrorTest, TableEntriesOverflowAndUnrecoveredStop) {
  // Same first 20 characters, other error number: a second entry.
  int count = 0;
  XERR_SUMRY("SINGULAR MATRIX IN LEAST SQUARES", 32, 7, 1, count);
  XERR_SUMRY("SINGULAR MATRIX IN LX", 21, 8, 1, count);
  EXPECT_EQ(count, 1);
  for (int n = 1; n <= 9; ++n) XERR_SUMRY("OTHER " + std::to_string(n), 7, n, 0, count);
  EXPECT_EQ(count, 1);  // the eleventh distinct message: the overflow count
  const std::size_t before = lines_of(screen()).size();
  EXPECT_THROW(XERROR("SINGULAR MATRIX IN LEAST SQUARES", 32, 7, XERR_RECOVERABLE), rt::Stop);
  const std::vector<std::string> lines = screen_from(before);
  const std::vector<std::string> expected = {"",
                                             " RECOVERABLE ERROR IN...",
                                             " SINGULAR MATRIX IN LEAST SQUARES",
                                             " ERROR NUMBER =         7",
                                             " JOB ABORT DUE TO UNRECOVERED ERROR.",
                                             "0          ERROR MESSAGE SUMMARY",
                                             " MESSAGE START             NERR     LEVEL     COUNT",
                                             " SINGULAR MATRIX IN L         7         1         2",
                                             " SINGULAR MATRIX IN L         8         1         1"};
  ASSERT_GE(lines.size(), expected.size() + 10);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), expected);
  EXPECT_EQ(lines[16],
            " OTHER 8             "
            "         8         0         1");
  EXPECT_EQ(lines[17], "0OTHER ERRORS NOT INDIVIDUALLY TABULATED=         1");
  // Then the framed stop, on the screen and the log.
  EXPECT_NE(log().find("The least-squares fit stopped on error number 7:"), std::string::npos);
  XERR_SUMRY(" ", -1, 0, 0, count);  // -1 kept the table
  EXPECT_NE(screen().rfind(" SINGULAR MATRIX IN L         7"),
            screen().find(" SINGULAR MATRIX IN L         7"));
}

TEST_F(XerrorTest, InvalidReportStops) {
  int count = 0;
  XERR_SUMRY("EARLIER", 7, 5, 0, count);
  EXPECT_THROW(XERROR("NO NUMBER", 9, 0, XERR_WARNING), rt::Stop);
  const std::vector<std::string> lines = lines_of(screen());
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(
      std::vector<std::string>(lines.begin(), lines.begin() + 7),
      (std::vector<std::string>{
          " FATAL ERROR IN...", " XERROR -- INVALID INPUT", " JOB ABORT DUE TO FATAL ERROR.",
          "0          ERROR MESSAGE SUMMARY", " MESSAGE START             NERR     LEVEL     COUNT",
          " EARLIER             "
          "         5         0         1",
          ""}));
  EXPECT_THROW(XERROR("BAD LEVEL", 9, 1, 3), rt::Stop);
  EXPECT_THROW(XERROR("", 0, 1, 0), rt::Stop);
}

}  // namespace
}  // namespace chem
