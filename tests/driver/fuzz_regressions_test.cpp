// Hostile decks read by the whole deck reader, as the deck fuzz target reads
// them: truncated, binary, enormous numbers, missing sections, wrong counts,
// 10,000-character lines, and every input the fuzzers ever found a fault
// with.  Each ends in a normal return or a fatal stop with status 1 and a
// framed message; the sanitizer build (make asan) runs them as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;

struct Case {
  Case(const char* what, std::string deck, int status, std::string message,
       std::string keyboard = {}, std::string include = {})
      : what(what),
        deck(std::move(deck)),
        status(status),
        message(std::move(message)),
        keyboard(std::move(keyboard)),
        include(std::move(include)) {}
  const char* what;
  std::string deck;
  int status;            // 0: the deck is read to its end
  std::string message;   // on the screen, inside the framed block of a stop
  std::string keyboard;  // answers after the deck choice
  std::string include;   // the file "incl.dat"
};

class HostileDeck : public testing_support::RunFixture {
 protected:
  // Reads the deck as the run does, in a working directory that holds a
  // folder "sub"; returns the stop status, 0 when the deck is read to its end
  // header.
  int read(const Case& c) {
    std::filesystem::create_directory("sub");
    write_file("deck.thr", c.deck);
    if (!c.include.empty()) write_file("incl.dat", c.include);
    keyboard("1\n" + c.keyboard);
    try {
      READ_DECK();
    } catch (const rt::Stop& s) {
      return s.status;
    }
    return 0;
  }
  void fresh() {
    TearDown();
    SetUp();
  }
  void check(const std::vector<Case>& cases) {
    const std::string stars(51, '*');
    for (const Case& c : cases) {
      fresh();
      EXPECT_EQ(read(c), c.status) << c.what << "\n" << screen();
      const std::string s = screen();
      const auto at = s.find(c.message);
      EXPECT_NE(at, std::string::npos) << c.what << "\n" << s;
      if (c.status == 1 && at != std::string::npos) {
        EXPECT_NE(s.rfind(stars, at), std::string::npos)
            << c.what << ": the message is not framed\n"
            << s;
        EXPECT_NE(s.find(stars, at), std::string::npos) << c.what << ": the message is not framed\n"
                                                        << s;
      }
    }
  }
};

const std::string kLong(10000, 'x');
const std::string kDigits(10000, '9');
const std::string kScal = "*exec\nanal = scal\nfile = run\n";

std::string all_bytes() {
  std::string s;
  for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

TEST_F(HostileDeck, TruncatedBinaryAndEmptyDecks) {
  check({
      {"empty deck", "", 1, "ends without an end header"},
      {"blank lines only", "  \n\n \n", 1, "ends without an end header"},
      {"cut inside a key line", "*exec\nanal = scal", 1, "ends without an end header"},
      {"cut inside a key word", "*exec\nanal = sc", 1, "unknown value of anal sc in *exec, line 2; did you mean scal?"},
      {"cut inside a node line", kScal + "*node\n1 0.0", 1, "node 1 gives 1 of its 2 coordinates"},
      {"cut between the two lines of an element", kScal + "*elem\n1 1\n", 1,
       "the file ends before the node line of element 1"},
      {"every byte value", all_bytes(), 1, "is an illegal label"},
      {"NUL before the first header", std::string("\0*exec\n*endd\n", 13), 1,
       "is an illegal label"},
      {"binary after a header", "*titl\n" + all_bytes() + "\n*endd\n", 0, "*endd"},
      {"line ends CR LF", "*exec\r\nanal = scal\r\n*endd\r\n", 0, "*endd"},
  });
}

TEST_F(HostileDeck, EnormousNumbers) {
  check({
      {"node number past 32 bits", kScal + "*node\n99999999999999999999 0. 0.\n*endd\n", 1,
       "Can not read the number \"99999999999999999999\""},
      {"integer key past 32 bits", "*exec\nanal = comp\n*flcn\niter = 99999999999999\n*endd\n", 1,
       "The integer \"99999999999999\" is too large"},
      {"real past the double range", kScal + "*node\n1 1.e999 0.\n*endd\n", 1,
       "Can not read the number \"1.e999\""},
      {"10,000-digit integer", kScal + "*node\n" + kDigits + " 0. 0.\n*endd\n", 1,
       "Can not read the number"},
      {"10,000-digit real", kScal + "*node\n1 " + kDigits + ". 0.\n*endd\n", 1,
       "Can not read the number"},
      {"work words past the work array", "*exec\nblan = 99999999999999999\n*endd\n", 1,
       "blan must lie between"},
      {"negative node number", kScal + "*node\n-5 0. 0.\n*endd\n", 1,
       "node numbers must be positive"},
  });
}

TEST_F(HostileDeck, LongLinesAreCutToTheCard) {
  check({
      {"10,000-character title", "*titl\n" + kLong + "\n*exec\nanal = scal\n*endd\n", 0, "*endd"},
      {"10,000-character header", "*exec" + kLong + "\nanal = scal\n*endd\n", 0, "*endd"},
      {"10,000-character run name", "*exec\nfile = " + kLong + "\n*endd\n", 1,
       "the line runs past column 80, so the run name would be cut"},
      {"10,000 blanks before a key", "*exec\n" + std::string(10000, ' ') + "anal = scal\n*endd\n",
       0, "*endd"},
  });
}

TEST_F(HostileDeck, MissingSectionsAndWrongCounts) {
  check({
      {"print section before the execution section", "*prin\n1 2 1 pres\n*endd\n", 1,
       "before the result-file names are formed"},
      {"more bulk sections than the card list holds",
       kScal +
           [] {
             std::string s;
             for (int k = 0; k < 200; ++k) s += "*node\n" + std::to_string(k + 1) + " 0. 0.\n";
             return s;
           }() +
           "*endd\n",
       1, "more bulk sections than the card list has room for"},
      {"element type line with two integers", kScal + "*elty\n1,4\n*endd\n", 1,
       "a line needs three integers"},
      {"3D element type in a 2D run, keyboard ends", kScal + "*elty\n1,4,1\n*endd\n", 1,
       "End of keyboard input"},
      {"3D element type in a 2D run, answer 3", kScal + "*elty\n1,4,1\n*endd\n", 0, "*endd", "3\n"},
      {"include of a folder", kScal + "*node\ninclude = sub\n*endd\n", 1, "can not be opened"},
      {"include without the file", kScal + "*node\ninclude = incl.dat\n*endd\n", 1,
       "can not be opened"},
      {"include with a short node line", kScal + "*node\ninclude = incl.dat\n*endd\n", 1,
       "node 2 gives 1 of its 2 coordinates", "", "1 0. 0.\n2 1.\n"},
  });
}

// Found by the deck fuzzer: a NUL byte after ".." passed the run-name check
// ("..\0" is no ".." component) and the system was then asked to open "..".
// Names with a NUL byte are refused when the file is opened.
TEST_F(HostileDeck, FuzzFindingNulInAName) {
  using namespace std::string_literals;
  check({
      {"run name \"..\\0\\0\\0\\0\" (the fuzzer's input)",
       "*exec\nanal = scal\nfile =..\0\0\0\0 seed\n*xini\n3 1al endd\n"s, 1,
       "the name holds a NUL character"},
      {"run name \"sub/..\\0x\"", "*exec\nfile = sub/..\0x\n*endd\n"s, 1,
       "the name holds a NUL character"},
      {"include name \"sub/..\\0\"", kScal + "*node\ninclude = sub/..\0\n*endd\n"s, 1,
       "the name holds a NUL character"},
  });
}

}  // namespace
