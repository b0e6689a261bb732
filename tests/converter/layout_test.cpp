// The import layout: rounded lengths, the pointer table, the memory check.
#include <vector>

#include "converter/layout.hpp"
#include "converter/run.hpp"
#include "tests/converter/talvek_fixture.hpp"

namespace {

using talvek::IADR;
using talvek::R;
using talvek_test::Talvek;

TEST_F(Talvek, AnEmptyImportStillReservesTwoWordsAnArray) {
  talvek::reset_run();
  talvek::ADRES_NEW();
  // Each pointer is the previous one plus the length of the array before it, starting at word 1.
  // Most lengths here are 2; the first is 5 x 2 = 10 and the eleventh 3 x 2 = 6. The sixth is
  // multiplied by the node slots of a face, which are 0, so 19 appears twice.
  const std::vector<int64_t> want = {1,  11, 13, 15, 17, 19, 19, 21, 23,
                                     25, 27, 33, 35, 37, 39, 41, 43, 45};
  // Slot 0 is skipped because the pointers count from 1.
  EXPECT_EQ(std::vector<int64_t>(IADR.begin() + 1, IADR.end()), want);
  EXPECT_EQ(talvek::Memend, 45);
  EXPECT_TRUE(has(screen(), "  Total RAM memory needed is =       45 words")) << screen();
}

TEST_F(Talvek, CountsSizeTheArraysAndTheLargestGridIdTheIndex) {
  talvek::reset_run();
  // A count is rounded to the next even number above it, so 3 gives 4, but 12 gives 14 and not 12.
  R.nem = 3;      // 5 x 4
  R.nodadr = 12;  // 14
  R.isurf = 5;    // 6 each, 6 x 4 node slots
  R.nface_vtx_max = 4;
  R.inode = 9;    // 3 x 10 and 10
  R.nswitch = 1;  // 2 each
  R.max_id = 90;  // 92
  talvek::ADRES_NEW();
  // The length from nodadr is used twice: 21 to 35 and 131 to 145. The last step is 253 - 161 =
  // 92, from max_id.
  const std::vector<int64_t> want = {1,  21,  35,  41,  47,  53,  77,  83,  89,
                                     95, 101, 131, 145, 155, 157, 159, 161, 253};
  EXPECT_EQ(std::vector<int64_t>(IADR.begin() + 1, IADR.end()), want);
}

TEST_F(Talvek, TheMemoryCheckPassesAnExactFitAndStopsOneWordMore) {
  for (int64_t extra : {0, 1}) {
    fresh();
    talvek::reset_run();
    // An empty import needs 45 words, so a limit of 45 must pass and 44 must stop.
    R.Maxmem = 45 - extra;
    if (extra == 0) {
      talvek::ADRES_NEW();
      EXPECT_EQ(talvek::Memend, R.Maxmem);
      continue;
    }
    // The screen is read while the stop is handled. Without a stop the text stays empty and both
    // checks below fail.
    const auto text = [&] {
      try {
        talvek::ADRES_NEW();
      } catch (const rt::Stop&) {
        return screen();
      }
      return std::string();
    }();
    EXPECT_TRUE(has(text, "Insufficient memory to run this problem !")) << text;
    EXPECT_TRUE(has(text, "Memory required for this run ----------- Memend =       45")) << text;
  }
}

TEST_F(Talvek, AddrOnPrintsThePointerTableTwice) {
  talvek::reset_run();
  R.iadres = 1;
  talvek::ADRES_NEW();
  // The first table breaks after five pointers, the second after four.
  const std::string s = screen();
  EXPECT_TRUE(has(s, "  Memory address :\n       1       11       13       15       17 \n\n")) << s;
  EXPECT_TRUE(has(s, "        1       11       13       15 \n      17       19")) << s;
}

}  // namespace
