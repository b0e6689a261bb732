// One step of the reacting-flow run: stage 1 (element states, time steps,
// dissipation sums) and stage 2 (element residuals and the nodal update),
// redone from cleared sums while the nodal update cuts a global time step.
#include "solver/compressible/family/family.hpp"
#include "solver/realgas/rgas.hpp"
#include "solver/realgas/rgas_kernels.hpp"

namespace tharsil {

namespace {

void attempt(const RgasArrays& a) {
  RGAS_STAGE1(a);
  RGAS_STAGE2(a);
}

}  // namespace

void RGAS_STEP(const RgasArrays& a) { pgas::redo_step<RgasArrays>(a, 1, nullptr, attempt); }

}  // namespace tharsil
