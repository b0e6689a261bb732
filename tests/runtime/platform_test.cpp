#include "runtime/platform.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "scratch_dir.hpp"

namespace rt {
namespace {

class Platform : public testing::ScratchDir {};

const std::string kStars(51, '*');

TEST_F(Platform, SayWritesScreenThenLogWhenOpen) {
  units::open_memory(SCREEN);
  say("only screen");  // no log yet: skipped, not an error
  units::open_memory(LOG);
  say("both");
  say_screen("screen");
  say_log("log");
  EXPECT_EQ(units::memory_text(SCREEN), "only screen\nboth\nscreen\n");
  EXPECT_EQ(units::memory_text(LOG), "both\nlog\n");
}

TEST_F(Platform, FatalFramesItsLinesOnScreenAndLog) {
  units::open_memory(SCREEN);
  units::open(LOG, "outp.log");
  try {
    fatal({"First line", "second"});
    FAIL() << "fatal returned";
  } catch (const Stop& s) {
    EXPECT_EQ(s.status, 1);
  }
  const std::string block = "\n" + kStars + "\n First line\n second\n" + kStars + "\n";
  EXPECT_EQ(units::memory_text(SCREEN), block);
  units::close_all();
  EXPECT_EQ(slurp("outp.log"), block);

  try {
    stop(0);
  } catch (const Stop& s) {
    EXPECT_EQ(s.status, 0);
  }
}

TEST_F(Platform, FatalWhileWritingTheFatalBlockStillStops) {
  // The log is on a unit that refuses formatted records, so writing the block
  // to it raises a second fatal.
  units::open(LOG, "log.bin", units::Form::Unformatted);
  std::string text = fatal_text([] { say("x"); });
  EXPECT_NE(text.find("Unit 10 (log.bin) is open for unformatted I/O"), std::string::npos) << text;
}

TEST_F(Platform, KeyboardLinesThenEndOfInputIsFatal) {
  units::open_memory(KEYBOARD, "2\r\n  deck.thr\n");
  EXPECT_EQ(keyboard_line("the deck number"), "2");
  EXPECT_EQ(keyboard_line("the deck name"), "  deck.thr");
  std::string text = fatal_text([] { keyboard_line("the installation directory"); });
  EXPECT_EQ(text, "\n" + kStars +
                      "\n End of keyboard input while waiting for the installation directory\n" +
                      kStars + "\n");
}

TEST_F(Platform, Environment) {
  setenv("RT_TEST_VAR", "/opt/x", 1);
  EXPECT_EQ(env("RT_TEST_VAR"), "/opt/x");
  unsetenv("RT_TEST_VAR");
  EXPECT_EQ(env("RT_TEST_VAR"), "");
}

TEST_F(Platform, ClockAndDate) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  double expect = t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec;
  double s = seconds_since_midnight();
  EXPECT_GE(s, 0.0);
  EXPECT_LT(s, 86400.0);
  EXPECT_NEAR(s, expect, 2.0);  // may straddle midnight once in a long while

  std::string d = run_date();
  ASSERT_TRUE(std::regex_match(
      d, std::regex("[0-3][0-9]-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-[0-9][0-9]")))
      << d;
  char expect_day[8];
  snprintf(expect_day, sizeof expect_day, "%02d", t.tm_mday);
  char expect_year[8];
  snprintf(expect_year, sizeof expect_year, "%02d", (t.tm_year + 1900) % 100);
  EXPECT_EQ(d.substr(0, 2), expect_day);
  EXPECT_EQ(d.substr(7, 2), expect_year);
}

TEST_F(Platform, ListFilesGivesSortedPlainFilesOnly) {
  for (const char* name : {"b.thr", "a.da", "Z.msh", "a.b c", ".hidden"}) spit(name, "x");
  std::filesystem::create_directory("sub.thr");
  spit("sub.thr/inner.thr", "x");
  std::filesystem::create_symlink("a.da", "link.da");
  std::filesystem::create_directory_symlink("sub.thr", "dirlink");
  std::filesystem::create_symlink("nowhere", "dangling");
  const std::vector<std::string> want = {".hidden", "Z.msh", "a.b c", "a.da", "b.thr", "link.da"};
  EXPECT_EQ(list_files(), want);
  EXPECT_EQ(list_files(dir_.string()), want);
  EXPECT_EQ(list_files("sub.thr"), std::vector<std::string>{"inner.thr"});
  std::string text = fatal_text([] { list_files("no_such_dir"); });
  EXPECT_NE(text.find("no_such_dir"), std::string::npos) << text;
}

TEST(LeadsOutside, OnlyNamesInsideTheWorkingDirectoryPass) {
  using namespace std::string_literals;
  const struct {
    std::string name;
    bool outside;
  } cases[] = {
      {"deck.msh", false},   {"sub/deck.msh", false},
      {"a..b", false},       {"..deck", false},
      {"./deck", false},     {"", false},
      {"/etc/passwd", true}, {"..", true},
      {"../deck", true},     {"sub/../../deck", true},
      {"sub/..", true},      {"ok\0/../x"s, true},
  };
  for (const auto& c : cases) EXPECT_EQ(leads_outside(c.name), c.outside) << c.name;
}

}  // namespace
}  // namespace rt
