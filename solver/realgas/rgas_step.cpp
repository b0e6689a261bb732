// One step of the reacting-flow run: stage 1 (element states, time steps,
// dissipation sums) and stage 2 (element residuals and the nodal update).
#include "runtime/message.hpp"
#include "solver/realgas/rgas.hpp"

namespace tharsil {

void RGAS_STEP(const RgasArrays& a) {
  (void)a;
  rt::fatal({"The reacting-flow step (its element stages and nodal update) is not available",
             "yet: the run stops after its set-up, its run summary and its first node records.",
             "Program stop"});
}

}  // namespace tharsil
