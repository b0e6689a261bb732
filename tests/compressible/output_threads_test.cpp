// The output set of a perfect-gas run (restart file, node results and their
// copy in "pl.res", the six volume views) is made in the step's threads in
// blocks of nodes and elements and written in order: every file the same
// bytes on one, three and eight threads, with edge values in the state.
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/text_blocks.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "tests/compressible/pgas_fixture.hpp"

namespace tharsil {
namespace {

using pgas_test::PgasCase;

class OutputThreads : public PgasCase {
 protected:
  // Every file of the working directory but the deck, after one output set;
  // of "pl.res" the part the set added.
  std::map<std::string, std::string> output_set() {
    const std::size_t before = read_file("pl.res").size();
    pgas_outputs(a, false);
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(".thr")) continue;
      files[name] = read_file(name);
    }
    files["pl.res"] = files["pl.res"].substr(before);
    return files;
  }

  // Node rows (rho, rho u, rho v, E) of edge values spread over the blocks:
  // tiny and huge densities, digits that carry into a new place, a negative
  // pressure (Mach number not a number), an infinite energy, a negative zero.
  void put_edge_rows() {
    const double inf = std::numeric_limits<double>::infinity();
    const double rows[][4] = {{1e-300, 1e-300, 0.0, 1e-299},
                              {1e300, 9.99999995e299, -1e299, 1e301},
                              {0.99999999999999989, 0.099999999999999992, 0.5, 2.5},
                              {1.0, 2.0, 0.0, 0.1},
                              {1.4, 0.0, -0.0, inf},
                              {5e-324, 0.0, 0.0, 1e-320}};
    int32_t node = 1;
    for (const auto& r : rows) {
      for (int k = 0; k < 4; ++k)
        a.state[static_cast<std::size_t>((node - 1) * C.KMIDEF + k)] = r[k];
      node += 401;  // the wedge's 2501 nodes hold all six
    }
  }
};

TEST_F(OutputThreads, EveryFileOfASetIsTheSameOnOneThreeAndEightThreads) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  // 60 x 40 elements: 19 blocks of view records, 8 of node records, 10 of
  // restart records
  set_up(gas_decks::wedge_deck(60, 40, 1));
  put_edge_rows();
  omp_set_num_threads(1);
  const auto serial = output_set();
  ASSERT_GE(serial.size(), 8u);  // restart, node results, pl.res, six views
  EXPECT_GT(serial.at("pl.res").size(), 2000u * 80);
  for (const int threads : {3, 8}) {
    omp_set_num_threads(threads);
    const auto threaded = output_set();
    ASSERT_EQ(threaded.size(), serial.size());
    for (const auto& [name, text] : serial) {
      ASSERT_TRUE(threaded.count(name)) << name;
      EXPECT_TRUE(threaded.at(name) == text) << name << " on " << threads << " threads";
    }
  }
  // asked for 8 where the runtime gives one (inside a region, no nesting):
  // the calling thread makes it all, the same bytes
  omp_set_num_threads(8);
  omp_set_max_active_levels(1);
  decltype(output_set()) nested;
#pragma omp parallel num_threads(2)
  if (omp_get_thread_num() == 0) nested = output_set();
  EXPECT_TRUE(nested == serial) << "a set made inside a parallel region";
  omp_set_num_threads(1);
#endif
}

// "pl.res" is made with the node records, on one thread and on eight: the
// same text as read back from the node results file once it is written, the
// lines of values that are not plain numbers read as a list.
TEST_F(OutputThreads, TheCopyMadeWithTheRecordsIsTheOneReadBackFromTheFile) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  set_up(gas_decks::wedge_deck(60, 40, 1));
  put_edge_rows();
  for (const int threads : {1, 8}) {
    omp_set_num_threads(threads);
    const std::size_t before = read_file("pl.res").size();
    NODRES_WRITE(a.state, a.node_num, flow_kind(C));
    const std::size_t made = read_file("pl.res").size();
    PLRES_COPY();
    const std::string text = read_file("pl.res");
    ASSERT_EQ(text.size() - made, made - before) << threads << " threads";
    EXPECT_TRUE(text.substr(made) == text.substr(before, made - before)) << threads << " threads";
    EXPECT_NE(text.find("NaN", before), std::string::npos);
  }
  omp_set_num_threads(1);
#endif
}

// An element naming a node the mesh does not have: the block that holds it
// is written again on the calling thread in its turn, whose stop names the
// element as the serial loop does.
TEST_F(OutputThreads, AViewElementOfANodeWithoutCoordinatesStopsTheRunNamingIt) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  for (const int threads : {1, 3}) {
    fresh();
    set_up(gas_decks::wedge_deck(60, 40, 1));
    const int32_t e = 1500;
    const int32_t start = a.elem_table[static_cast<std::size_t>(C.NEM2 + e - 1)];
    a.node_list[static_cast<std::size_t>(start + 1)] = C.INODE + 7;
    omp_set_num_threads(threads);
    EXPECT_THROW(pgas_outputs(a, false), rt::Stop);
    omp_set_num_threads(1);
    EXPECT_NE(screen().find("element 1500 names node " + std::to_string(C.INODE + 7)),
              std::string::npos)
        << threads << " threads: " << screen();
  }
#endif
}

// A write that fails in a writer thread (a full disk under the third of
// three files, written by a thread of its own; under the first, written by
// the calling thread; on one thread, by the serial writes) stops the run on
// the calling thread, naming the file and the reason.
TEST_F(OutputThreads, AFailedWriteInAWriterThreadStopsTheRunNamingTheFile) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  struct Case {
    int threads;
    std::size_t full;  // the file on the full disk
  };
  for (const Case c : {Case{3, 2}, Case{8, 2}, Case{8, 0}, Case{1, 1}}) {
    fresh();
    const int units[] = {41, 42, 43};
    for (std::size_t f = 0; f < 3; ++f)
      rt::units::open(units[f], f == c.full ? "/dev/full" : "text" + std::to_string(f) + ".txt",
                      rt::units::Form::Formatted, rt::units::Status::Replace);
    // 3000 lines of 40 columns a file, far beyond a stream's buffer
    const auto make = [](int32_t first, int32_t last, TextBlock& b) {
      for (std::size_t f = 0; f < 3; ++f) {
        for (int32_t i = first; i <= last; ++i) b.text[f].text(std::string(39, 'x')).put('\n');
        b.lines[f] += last - first + 1;
      }
      return true;
    };
    const auto redo = [](int32_t, int32_t) { FAIL() << "no block is refused"; };
    omp_set_num_threads(c.threads);
    EXPECT_THROW(threaded_text(3000, 100, units, make, redo, {}), rt::Stop);
    omp_set_num_threads(1);
    const std::string reason = "Cannot write the file \"/dev/full\" (unit " +
                               std::to_string(units[c.full]) + "): No space left on device";
    EXPECT_NE(screen().find(reason), std::string::npos)
        << c.threads << " threads, file " << c.full << ": " << screen();
  }
#endif
}

// A block whose text outgrows the buffers its call announced is made again
// on the calling thread in its turn, and the file holds the serial text; the
// next call's buffers hold such blocks from the start.
TEST_F(OutputThreads, ABlockOutgrowingItsBuffersIsMadeAgainOnTheCallingThread) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  constexpr int32_t kItems = 64, kPer = 4, kBlocks = kItems / kPer;
  // items 21 and 46 (blocks 5 and 11) far longer than any buffer kept before
  const auto line = [](int32_t i) {
    return std::string(i == 21 || i == 46 ? 600000 : 20, char('a' + i % 26));
  };
  std::string serial;
  for (int32_t i = 1; i <= kItems; ++i) serial += line(i) + '\n';
  std::atomic<int> tries[kBlocks];
  int made_on[kBlocks];
  const auto make = [&](int32_t first, int32_t last, TextBlock& b) {
    const int32_t block = (first - 1) / kPer;
    ++tries[block];
    for (int32_t i = first; i <= last; ++i) b.text[0].text(line(i)).put('\n');
    b.lines[0] += last - first + 1;
    made_on[block] = omp_get_thread_num();
    return true;
  };
  const auto redo = [](int32_t, int32_t) { FAIL() << "no block is refused"; };
  const std::size_t bytes[] = {21};
  omp_set_num_threads(4);
  for (int call = 1; call <= 2; ++call) {
    for (auto& t : tries) t = 0;
    const int units[] = {41};
    rt::units::open(units[0], "long.txt", rt::units::Form::Formatted, rt::units::Status::Replace);
    threaded_text(kItems, kPer, units, make, redo, {bytes});
    rt::units::close(units[0]);
    EXPECT_TRUE(read_file("long.txt") == serial) << "call " << call;
    for (const int32_t k : {5, 11}) {
      EXPECT_EQ(tries[k].load(), call == 1 ? 2 : 1) << "block " << k << ", call " << call;
      if (call == 1) {
        EXPECT_EQ(made_on[k], 0) << "block " << k;
      }
    }
    EXPECT_EQ(tries[0].load(), 1) << "call " << call;
  }
  omp_set_num_threads(1);
#endif
}

}  // namespace
}  // namespace tharsil
