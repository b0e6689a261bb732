// The kept contributions of the threaded element loops added node by node
// in threads: every node's entries in the order of the serial loop over the
// list, the deferred nodes' entries after, in list order, and a pass whose
// entries went to other nodes than the build gave them added as the list;
// and the blocks themselves, plain and tapered, each element in one.
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/compressible/family/element_blocks.hpp"

namespace tharsil::pgas {
namespace {

// nx x ny four-node squares numbered row by row, so that each block's first
// row of nodes was touched by the block before: many kept entries.
struct Grid {
  int32_t nx, ny;
  std::vector<int32_t> table, list;
  Grid(int32_t x, int32_t y) : nx(x), ny(y) {
    const int32_t nem = nx * ny;
    table.assign(static_cast<std::size_t>(3 * nem), 0);
    for (int32_t j = 0; j < ny; ++j)
      for (int32_t i = 0; i < nx; ++i) {
        const int32_t e = j * nx + i + 1, n = j * (nx + 1) + i + 1;
        table[static_cast<std::size_t>(e - 1)] = 4;
        table[static_cast<std::size_t>(2 * nem + e - 1)] = static_cast<int32_t>(list.size());
        for (int32_t m : {n, n + 1, n + nx + 2, n + nx + 1}) list.push_back(m);
      }
    C.NEM = nem;
    C.INODE = (nx + 1) * (ny + 1);
    C.ITURB = 0;
    build_element_blocks(table, list);
  }
  // One pass of the threaded loop's sinks: element e's node n keeps the
  // value e + i / 8; `reversed` visits each element's nodes backwards.
  void fill(bool reversed) {
    ElementBlocks& b = element_blocks();
    for (int32_t blk = 0; blk < b.count; ++blk) {
      BlockSink sink(&b, blk);
      int32_t first = 0, last = 0;
      elements_of(b, blk, first, last);
      for (int32_t e = first; e <= last; ++e)
        for (int k = 0; k < 4; ++k) {
          const int i = reversed ? 3 - k : k;
          const int32_t n = list[static_cast<std::size_t>(table[2 * C.NEM + e - 1] + i)];
          if (Kept* kept = sink.slot(n)) kept->v[0] = e + i / 8.0;
        }
    }
  }
};

// Sums whose bits depend on the order of the additions at each node.
void take(std::vector<double>& row, const Kept& k) {
  double& r = row[static_cast<std::size_t>(k.node - 1)];
  r = r * 1.0000001 + k.v[0];
}

TEST(AddKept, EachNodesEntriesInListOrderOnAnyThreadCount) {
  Grid g(80, 60);
  const ElementBlocks& b = element_blocks();
  ASSERT_GT(b.kept.size(), 2000u);
  auto deferred = [](const Kept& k) { return k.node % 7 == 0; };
  for (bool reversed : {false, true}) {
    g.fill(reversed);
    std::vector<double> serial(static_cast<std::size_t>(C.INODE), 0.5);
    std::vector<int64_t> listed;  // the deferred nodes' entries, in the order the serial loop adds them
    for (const Kept& k : b.kept) {
      take(serial, k);
      if (deferred(k)) listed.push_back(&k - b.kept.data());
    }
    for (int threads : {1, 3, 8}) {
#ifdef _OPENMP
      omp_set_num_threads(threads);
#else
      if (threads > 1) continue;
#endif
      std::vector<double> row(static_cast<std::size_t>(C.INODE), 0.5);
      std::vector<int64_t> after;
      add_kept(element_blocks(), deferred, [&](const Kept& k) {
        take(row, k);
        if (deferred(k)) after.push_back(&k - b.kept.data());
      });
      EXPECT_TRUE(row == serial) << threads << " threads, reversed " << reversed;
      // a listing written while the deferred entries are added keeps its order
      EXPECT_EQ(after, listed) << threads << " threads, reversed " << reversed;
    }
  }
#ifdef _OPENMP
  omp_set_num_threads(omp_get_num_procs());
#endif
}

TEST(AddKept, APassVisitingTheNodesOtherwiseIsTold) {
  Grid g(80, 60);
  g.fill(false);
  for (uint8_t s : element_blocks().strayed) EXPECT_EQ(s, 0);
  g.fill(true);
  int strayed = 0;
  for (uint8_t s : element_blocks().strayed) strayed += s;
  EXPECT_GT(strayed, 0);
}

// The blocks cut the elements into consecutive ranges: each element in one
// block and run once by the threaded loop, by its own block.  From 6,912
// elements on the blocks taper, the last ones a quarter of the first.
TEST(ElementBlocks, EveryElementInOneBlockAndLargeMeshesTaper) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  struct Case {
    int32_t nx, ny;
    bool tapered;
  };
  const Case cases[] = {
      {7, 3, false},     // fewer elements than one block holds
      {6911, 1, false},  // one element short of the tapered blocks
      {96, 72, true},    // 6,912 elements
      {97, 73, true},    // 7,081: the weights do not divide it
      {400, 250, true},  // 100,000
  };
  for (const Case& c : cases) {
    Grid g(c.nx, c.ny);
    const ElementBlocks& b = element_blocks();
    const int32_t nem = c.nx * c.ny;
    const std::string what = std::to_string(nem) + " elements";
    ASSERT_EQ(b.start.size(), static_cast<std::size_t>(b.count) + 1) << what;
    EXPECT_GE(b.count, 1) << what;
    EXPECT_LE(b.count, 64) << what;
    EXPECT_EQ(b.start.front(), 1) << what;
    EXPECT_EQ(b.start.back(), nem + 1) << what;
    for (int32_t k = 0; k < b.count; ++k)
      EXPECT_LT(b.start[k], b.start[k + 1]) << what << ": block " << k << " is empty";
    const int32_t first = b.start[1] - b.start[0];
    const int32_t last = b.start[b.count] - b.start[b.count - 1];
    if (c.tapered) {
      EXPECT_EQ(b.count, 64) << what;
      EXPECT_LE(std::abs(first - 4 * last), 4) << what << ": first " << first << ", last " << last;
    } else {
      for (int32_t k = 1; k + 1 < b.count; ++k)
        EXPECT_EQ(b.start[k + 1] - b.start[k], first) << what << ": block " << k;
    }
    omp_set_num_threads(8);
    std::vector<std::atomic<int32_t>> runs(static_cast<std::size_t>(nem));
    std::atomic<int32_t> elsewhere = 0;  // elements run that the mesh does not have
    for_blocks(true, [&](int32_t blk, BlockSink&) {
      int32_t e0 = 0, e1 = 0;
      elements_of(b, blk, e0, e1);
      for (int32_t e = e0; e <= e1; ++e) {
        if (e < 1 || e > nem) {
          ++elsewhere;
          continue;
        }
        ++runs[static_cast<std::size_t>(e - 1)];
      }
    });
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(elsewhere, 0) << what;
    int32_t wrong = 0;
    for (const auto& r : runs) wrong += r != 1;
    EXPECT_EQ(wrong, 0) << what << ": elements not run exactly once";
  }
#endif
}

}  // namespace
}  // namespace tharsil::pgas
