// The step loop allocates nothing: every operator new of this test program is
// counted while steps run.  Nor do the output set's makers in the other
// threads (their buffers are grown on the calling thread).
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <cstdlib>
#include <new>
#include <string>

#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/compressible/wall_function.hpp"
#include "tests/compressible/pgas_fixture.hpp"
#include "tests/support/counting_new.hpp"

namespace tharsil {
namespace {

using gas_decks::Deck;

struct LoopCase {
  const char* name;
  std::vector<std::string> exec;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class StepLoop : public pgas_test::PgasCase, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(StepLoop, AllocatesNothing) {
  Deck d = gas_decks::wedge_deck(12, 8, 10);
  d.exec = GetParam().exec;
  set_up(d);
  step();  // the first step reports the largest stable time step
  g_allocations = 0;
  g_counting = true;
  for (int k = 0; k < 3; ++k) step();
  g_counting = false;
  EXPECT_EQ(g_allocations, 0) << GetParam().name;

  g_counting = true;  // the counter does count
  std::string text(100, 'x');
  g_counting = false;
  EXPECT_GT(g_allocations, 0);
}

// The k-epsilon step with its wall function and solution check (not the
// step line), on a plate of stretched rows whose interior nodes take the
// residual's lanes.
TEST_F(StepLoop, KEpsilonStepAllocatesNothing) {
  const Deck d = gas_decks::plate_deck(12, {0.0, 0.001, 0.003, 0.008, 0.02, 0.05}, 10);
  write_file(d.name + ".thr", d.text());
  keyboard("1\n");
  READ_DECK();
  CHK3D_TB();
  a = turb_march_prepare(pgas_prepare(pgas_arrays()));
  auto turb_step = [&] {
    C.DT = PG.dt0;
    TURB_STEP(a);
    WALL_FUNC(a.state, a.normals, a.coord, a.wall_list, PG.wall_mu);
    RESLTB(a.state, a.res, a.normals, a.fixed, a.uref, a.far_list, C.NFRNOD, a.node_num);
    ++C.NDT;
  };
  turb_step();
  g_allocations = 0;
  g_counting = true;
  for (int k = 0; k < 3; ++k) turb_step();
  g_counting = false;
  EXPECT_EQ(g_allocations, 0);
}

// The restart, node results and views of a set of 19 blocks of view records
// in eight threads: only the calling thread allocates, in the first set
// (the kept buffers grown to the text the writers announce) and the next.
TEST_F(StepLoop, TheOutputSetAllocatesOnlyOnTheCallingThread) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#else
  set_up(gas_decks::wedge_deck(60, 40, 1));
  omp_set_num_threads(8);
  g_counted_apart = true;
  for (int set = 1; set <= 2; ++set) {
    g_allocations_elsewhere = 0;
    g_counting_elsewhere = true;
    pgas_outputs(a, false);
    g_counting_elsewhere = false;
    EXPECT_EQ(g_allocations_elsewhere.load(), 0) << "set " << set;
  }
  // the counter does count the other threads
  g_counting_elsewhere = true;
#pragma omp parallel num_threads(2)
  if (omp_get_thread_num() == 1) {
    std::string text(100, 'x');
  }
  g_counting_elsewhere = false;
  g_counted_apart = false;
  omp_set_num_threads(1);
  EXPECT_GT(g_allocations_elsewhere.load(), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Methods, StepLoop,
    ::testing::Values(LoopCase{"local steps, one switch per node", {"loco = on", "wall = on"}},
                      LoopCase{"global steps, wave switches", {"wall = on", "meth = wav"}},
                      LoopCase{"viscous", {"loco = on", "visc = on"}},
                      LoopCase{"first-order upwind", {"loco = on", "upwi = on"}}));

}  // namespace
}  // namespace tharsil
