// One step of the reacting-flow run: stage 1 (element states, time steps,
// dissipation sums) and stage 2 (element residuals and the nodal update),
// redone from cleared sums while the nodal update cuts a global time step.
#include "solver/compressible/pgas/pgas_internal.hpp"
#include "solver/realgas/rgas.hpp"
#include "solver/realgas/rgas_kernels.hpp"

namespace tharsil {

namespace {

const RgasArrays* STEP = nullptr;  // the arrays of the step in hand

void attempt(const PgasArrays&) {
  RGAS_STAGE1(*STEP);
  RGAS_STAGE2(*STEP);
}

}  // namespace

void RGAS_STEP(const RgasArrays& a) {
  // the perfect-gas redo clears the residual rows and, on step 1, the masses
  PgasArrays sums;
  sums.res = a.res;
  sums.mass = a.mass;
  STEP = &a;
  pgas::redo_step(sums, 1, nullptr, attempt);
  STEP = nullptr;
}

}  // namespace tharsil
