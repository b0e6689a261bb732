// The program's start-up, deck choice and summary, run as a user runs it.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/run_program.hpp"

namespace {

// The work array is reserved, not touched: a small deck stays far below its
// 1.6 GB.  Under the address sanitizer the runtime and shadow memory of the
// program alone take some tens of megabytes.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kRssLimitKb = 200 * 1024;
#else
constexpr long kRssLimitKb = 50 * 1024;
#endif

using e2e::Sandbox;

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

const std::string kScalDeck = "*exec\nanal = scal\n*endd\n";

TEST(FirstRun, ScalarDeckPrintsBannerDateAndSummaryToScreenAndLog) {
  Sandbox box;
  box.write("a.thr", kScalDeck);
  const auto r = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string log = box.read("outp.log");
  for (const std::string* text : {&r.screen, &log}) {
    const std::string& t = *text;
    EXPECT_NE(t.find("Maximum words =   400000000"), std::string::npos) << t;
    EXPECT_EQ(count(t, " -------------------- Tharsil  -----------------------------\n"), 2);
    EXPECT_EQ(count(t,
                    " --------"
                    "--- Version 1, Jan. 2025 -----"
                    "--------------------\n"),
              2);
    EXPECT_TRUE(std::regex_search(t, std::regex(R"(\n [0-3][0-9]-[A-Z][a-z][a-z]-[0-9][0-9]\n)")))
        << t;
    EXPECT_NE(t.find("\n Space for boundary conditions   =            0 words\n"
                     " Space for shape functions       =            0 words\n"
                     " Space for input data            =            0 words\n"
                     " Space for result data           =            0 words\n"
                     " End of store\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("\n\n Total disk space needed for this run =          0 Words\n"
                     " Total disk space needed for this run =      0.000 Mega-Bytes\n"
                     " Total CPU (RAM) used for this run    =          0 Words\n"
                     " Total CPU (RAM) used for this run    =      0.000 Mega-Bytes\n"),
              std::string::npos)
        << t;
    EXPECT_TRUE(
        std::regex_search(t, std::regex(R"(\n\n Total time for this run = +[0-9]+ seconds\n\n)")))
        << t;
    EXPECT_NE(t.find("\n *exec" + std::string(75, ' ') + "\n"), std::string::npos);
  }
  // The deck choice goes to both; its trace lines to the screen only.
  EXPECT_NE(r.screen.find(" nas=          49"), std::string::npos) << r.screen;
  EXPECT_EQ(log.find("nas="), std::string::npos);
  EXPECT_NE(log.find("       1          a.thr               \n"), std::string::npos) << log;
  EXPECT_LT(r.max_rss_kb, kRssLimitKb);
}

// Without a wait policy of the user's the program starts itself again with
// waiting threads asleep: the keyboard answer still reaches the one run.
TEST(FirstRun, StartsOnceWhenNoThreadWaitPolicyIsSet) {
  Sandbox box;
  box.write("a.thr", kScalDeck);
  const auto r = box.run(e2e::tharsil_bin(), "1\n",
                         {{"KVEL", box.dir()}, {"OMP_WAIT_POLICY", std::nullopt},
                          {"GOMP_SPINCOUNT", std::nullopt}});
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(count(r.screen, " -------------------- Tharsil  -----------------------------\n"), 2)
      << r.screen;
}

TEST(FirstRun, AsksForTheInstallationDirectoryWhenNeitherVariableIsSet) {
  Sandbox box;
  box.write("a.thr", kScalDeck);
  const auto r = box.run(e2e::tharsil_bin(), "  /opt/cfd\n1\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find("\n Environment variable \"KVEL\" did not set correctly ! \n"),
            std::string::npos)
      << r.screen;
  EXPECT_NE(
      r.screen.find(" e.g. c:\\KVEL or d:\\KVEL\n After this run, you should add theis line : \n"
                    " Set KVEL = c:\\kvel or Set KVEL = d:\\kvel\n in your autoexec.bat file\n"),
      std::string::npos);
  // The lower-case variable is looked up first; a blank one falls through.
  const auto r2 = box.run(e2e::tharsil_bin(), "1\n", {{"kvel", "   "}, {"KVEL", "/opt/cfd"}});
  EXPECT_EQ(r2.status, 0);
  EXPECT_EQ(r2.screen.find("did not set correctly"), std::string::npos);
}

TEST(FirstRun, StopsWithAMessageOnBadInput) {
  struct Case {
    const char* name;
    const char* deck;
    const char* keyboard;
    const char* expected;
  } cases[] = {
      {"illegal header", "*qxyz\n*endd\n", "1\n",
       "***************************************************\n\n Illegal *label, program stop\n"
       " *qxyz      is an illegal label (line 1 of \"a.thr\")\n The section headers are: *exec"},
      {"comment before the first header", "** my deck\n*exec\n*endd\n", "1\n",
       "is an illegal label"},
      {"deck without an end header", "*exec\nanal = scal\n", "1\n", "ends without an end header"},
      {"keyboard ends before a choice", "*exec\n*endd\n", "", "End of keyboard input"},
  };
  for (const auto& c : cases) {
    Sandbox box;
    box.write("a.thr", c.deck);
    const auto r = box.run(e2e::tharsil_bin(), c.keyboard, {{"KVEL", box.dir()}});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.screen;
    EXPECT_NE(r.screen.find(c.expected), std::string::npos) << c.name << "\n" << r.screen;
    EXPECT_NE(box.read("outp.log").find(c.expected), std::string::npos) << c.name;
  }
}

TEST(FirstRun, DeckChoice) {
  Sandbox box;
  box.write("b.thr", kScalDeck);
  box.write("A.THR", "*exec\nanal = scal\n*titl\nupper\n*endd\n");
  box.write("c.da", "*exec\nanal = scal\n*endd\n");
  box.write("d.msh", "*exec\nanal = scal\n*endd\n");
  box.write("notes.txt", "not a deck\n");
  // A reply off the list is refused and the question asked again; a name is
  // taken as typed.
  const auto r = box.run(e2e::tharsil_bin(), "7\n0\nc.da\n", {{"KVEL", box.dir()}});
  ASSERT_EQ(r.status, 0) << r.screen;
  const auto first = r.screen.find("       1          A.THR");
  const auto second = r.screen.find("       2          b.thr");
  const auto third = r.screen.find("       3          c.da");
  const auto fourth = r.screen.find("       4          d.msh");
  EXPECT_TRUE(first < second && second < third && third < fourth) << r.screen;
  EXPECT_EQ(r.screen.find("notes.txt"), std::string::npos);
  EXPECT_EQ(count(r.screen, "is not a file ID of the list"), 2);
  EXPECT_EQ(count(r.screen, "Please choose one file ID as input file"), 3);
  EXPECT_NE(r.screen.find(" string= c.da"), std::string::npos);
  // By number: the second listed file.
  const auto r2 = box.run(e2e::tharsil_bin(), "2\n", {{"KVEL", box.dir()}});
  EXPECT_EQ(r2.status, 0);
  EXPECT_NE(r2.screen.find(" id= b.thr"), std::string::npos) << r2.screen;
}

TEST(FirstRun, DirectoryWithoutDecksAsksForAName) {
  Sandbox box;
  box.write("mydeck", "\r\n*exec\r\nanal\t= scal\r\n*endd\r\n");
  const auto r = box.run(e2e::tharsil_bin(), "mydeck\n", {{"KVEL", box.dir()}});
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find(
                "\n Can not find files with *.thr extension\n Please enter input file name : \n"),
            std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find("Total time for this run"), std::string::npos);
  // A name that names no file stops the run with a message naming it.
  const auto r2 = box.run(e2e::tharsil_bin(), "missing.thr\n", {{"KVEL", box.dir()}});
  EXPECT_EQ(r2.status, 1);
  EXPECT_NE(r2.screen.find("missing.thr"), std::string::npos);
}

TEST(FirstRun, ListsAtMostFiftyDecks) {
  Sandbox box;
  for (int k = 0; k < 53; ++k) box.write("d" + std::to_string(100 + k) + ".thr", kScalDeck);
  const auto r = box.run(e2e::tharsil_bin(), "50\n", {{"KVEL", box.dir()}});
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find("      50          d149.thr"), std::string::npos);
  EXPECT_EQ(r.screen.find("d150.thr"), std::string::npos);
  EXPECT_NE(r.screen.find(" 3 more files are not listed"), std::string::npos);
}

TEST(FirstRun, InstallationDirectoryTooLongForTheDatabasePaths) {
  Sandbox box;
  box.write("a.thr", kScalDeck);
  const auto r = box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", "/" + std::string(75, 'x')}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find("must fit in 80 characters"), std::string::npos) << r.screen;
}

}  // namespace
