#include "runtime/work.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "scratch_dir.hpp"

namespace rt {
namespace {

class Work : public testing::ScratchDir {};

// Resident set size of this process in kB.
long vm_rss_kb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return -1;
}

TEST_F(Work, SlicesAreBoundsCheckedAndDoublesAligned) {
  WorkArray w;
  w.reserve(1000);
  enum Kind { I, F, D };
  struct Case {
    Kind kind;
    int64_t off, n;
    bool ok;
  } cases[] = {
      {I, 1, 1000, true},
      {I, 1000, 1, true},
      {I, 1001, 0, true},
      {F, 500, 501, true},
      {D, 1, 500, true},
      {D, 999, 1, true},
      {D, 3, 0, true},
      {I, 0, 1, false},
      {I, -5, 1, false},
      {I, 1000, 2, false},
      {I, 1, 1001, false},
      {I, 5, -1, false},
      {F, 1002, 0, false},
      {D, 2, 1, false},
      {D, 1000, 1, false},
      {D, 1, 501, false},
      {D, 1001, 1, false},
      {I, 2, std::numeric_limits<int64_t>::max(), false},
      {D, 1, std::numeric_limits<int64_t>::max() / 2 + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " off " + std::to_string(c.off) + " n " +
                 std::to_string(c.n));
    auto take = [&] {
      if (c.kind == I) return w.ints(c.off, c.n).size();
      if (c.kind == F) return w.floats(c.off, c.n).size();
      return w.doubles(c.off, c.n).size();
    };
    if (c.ok) {
      EXPECT_EQ(take(), static_cast<std::size_t>(c.n));
    } else {
      std::string text = fatal_text([&] { take(); });
      EXPECT_NE(text.find("offset " + std::to_string(c.off)), std::string::npos) << text;
      EXPECT_NE(text.find("length " + std::to_string(c.n)), std::string::npos) << text;
    }
  }
}

TEST_F(Work, ViewsShareOneStoreAddressedByWordOffset) {
  WorkArray w;
  w.reserve(100);
  w.i4(1) = 11;
  w.i4(100) = 100;
  w.r8(3) = 2.5;  // words 3 and 4
  EXPECT_EQ(w.ints(1, 1).data() + 2, w.ints(3, 1).data());
  EXPECT_EQ(static_cast<void*>(w.doubles(3, 1).data()), static_cast<void*>(w.ints(3, 2).data()));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.doubles(1, 1).data()) % 8, 0u);
  EXPECT_EQ(w.doubles(3, 1)[0], 2.5);
  EXPECT_EQ(w.ints(100, 1)[0], 100);
  w.floats(50, 2)[1] = 0.5f;
  EXPECT_EQ(w.floats(51, 1)[0], 0.5f);

  int32_t* before = w.ints(1, 1).data();
  w.reserve(100);  // a second reserve keeps the store
  w.reserve(5000);
  EXPECT_EQ(w.ints(1, 1).data(), before);
  EXPECT_EQ(w.size(), 100);
  EXPECT_EQ(w.i4(1), 11);

  w.clear();
  EXPECT_EQ(w.i4(1), 0);
  EXPECT_EQ(w.r8(3), 0.0);
  EXPECT_EQ(w.i4(100), 0);
}

TEST_F(Work, FullReservationCommitsOnlyTouchedPages) {
  long rss0 = vm_rss_kb();
  ASSERT_GT(rss0, 0);
  WorkArray w;
  EXPECT_EQ(w.size(), 0);
  w.ints(1, 1)[0] = 1;  // first access reserves
  EXPECT_EQ(w.size(), MAXWORDS_DEFAULT);
  // Touch 4 MB at the far end and a little at the start.
  auto far = w.doubles(MAXWORDS_DEFAULT - 1'000'000 + 1, 500'000);
  for (double& x : far) x = 1.0;
  auto near = w.ints(1, 1000);
  for (int32_t& k : near) k = 3;
  long rss1 = vm_rss_kb();
  EXPECT_LT(rss1 - rss0, 12 * 1024) << "rss " << rss0 << " kB -> " << rss1 << " kB";
  w.clear();
  long rss2 = vm_rss_kb();
  EXPECT_LT(rss2, rss1 - 2 * 1024) << "clear should hand the pages back";
  EXPECT_EQ(w.doubles(MAXWORDS_DEFAULT - 1, 1)[0], 0.0);
}

// A cleared range of the work array: every entry zero afterwards, whatever
// it held and wherever the range starts and ends within a page; the pages
// that held only zeros are left unwritten, so that a range of a fresh
// layout that is only cleared commits no memory.
TEST_F(Work, ZeroFillWritesOnlyThePagesThatHoldSomething) {
  WorkArray w;
  const int64_t n = 4'000'000;  // 32 MB of doubles, never written
  const long rss0 = vm_rss_kb();
  zero_fill(w.doubles(1, n));
  const long rss1 = vm_rss_kb();
  EXPECT_LT(rss1 - rss0, 4 * 1024) << "rss " << rss0 << " kB -> " << rss1 << " kB";
  EXPECT_EQ(w.doubles(n - 1, 1)[0], 0.0);

  // entries set in a few places, cleared over ranges that start and end
  // inside pages and cover several
  struct Case {
    int64_t first, count;  // doubles, 1-based word offset 2 first - 1
  };
  for (const Case c : {Case{1, 1}, Case{3, 509}, Case{500, 1100}, Case{1000, 20000}}) {
    std::span<double> all = w.doubles(1, 30000);
    for (std::size_t k = 0; k < all.size(); k += 97) all[k] = -0.0;
    for (std::size_t k = 1; k < all.size(); k += 131) all[k] = 1.5;
    zero_fill(all.subspan(static_cast<std::size_t>(c.first - 1), static_cast<std::size_t>(c.count)));
    for (int64_t k = 0; k < 30000; ++k) {
      const bool inside = k >= c.first - 1 && k < c.first - 1 + c.count;
      const uint64_t bits = std::bit_cast<uint64_t>(all[static_cast<std::size_t>(k)]);
      if (inside) {
        EXPECT_EQ(bits, 0u) << "entry " << k << " of the cleared range at " << c.first;
      } else if (k % 131 == 1) {
        EXPECT_EQ(all[static_cast<std::size_t>(k)], 1.5) << "entry " << k << " outside the range";
      }
    }
  }
  int32_t flag = 7;
  set_entry(flag, 0);
  EXPECT_EQ(flag, 0);
  double z = -0.0;
  set_entry(z, 0.0);
  EXPECT_FALSE(std::signbit(z)) << "-0 is not +0, bit for bit";
}

TEST_F(Work, GlobalWorkArrayReservesLazily) {
  WORK.i4(7) = 42;
  EXPECT_EQ(WORK.size(), MAXWORDS_DEFAULT);
  EXPECT_EQ(WORK.ints(7, 1)[0], 42);
  WORK.clear();
  EXPECT_EQ(WORK.i4(7), 0);
}

}  // namespace
}  // namespace rt
