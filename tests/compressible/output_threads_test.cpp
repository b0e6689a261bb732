// The output set of a perfect-gas run (restart file, node results and their
// copy in "pl.res", the six volume views) is made in the step's threads in
// blocks of nodes and elements and written in order: every file the same
// bytes on one, three and eight threads, with edge values in the state.
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>

#include "runtime/message.hpp"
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
};

TEST_F(OutputThreads, EveryFileOfASetIsTheSameOnOneThreeAndEightThreads) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  // 60 x 40 elements: 19 blocks of view records, 3 of node records, 5 of
  // restart records
  set_up(gas_decks::wedge_deck(60, 40, 1));
  const double inf = std::numeric_limits<double>::infinity();
  // rows (rho, rho u, rho v, E) of edge values: tiny and huge densities,
  // digits that carry into a new place, a negative pressure (Mach number
  // not a number), an infinite energy, a negative zero
  const double rows[][4] = {{1e-300, 1e-300, 0.0, 1e-299},
                            {1e300, 9.99999995e299, -1e299, 1e301},
                            {0.99999999999999989, 0.099999999999999992, 0.5, 2.5},
                            {1.0, 2.0, 0.0, 0.1},
                            {1.4, 0.0, -0.0, inf},
                            {5e-324, 0.0, 0.0, 1e-320}};
  int32_t node = 1;
  for (const auto& r : rows) {
    for (int k = 0; k < 4; ++k) a.state[static_cast<std::size_t>((node - 1) * C.KMIDEF + k)] = r[k];
    node += 997;  // spread over the blocks
  }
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

}  // namespace
}  // namespace tharsil
