// Summary of the settings a time-marching run goes with, printed once before
// its first step: problem kind, reference values, flow and gas parameters,
// control integers and, in turbulent runs, the turbulence constants.  Every
// group of lines goes to the screen and then to the run log.
#pragma once

#include "solver/mesh/flow_kind.hpp"

namespace tharsil {

// kind: the run's problem type and method (printed) and whether it marches
// conically.
void SUMMARY_PRT(const FlowKind& kind);
// Its reference values, flow and gas parameters; with total_time the gas
// lines end in the run's total time (the reacting family's summary).
void say_reference_values(const double* total_time = nullptr);

}  // namespace tharsil
