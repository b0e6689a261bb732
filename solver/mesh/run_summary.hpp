// Summary of the settings a time-marching run goes with, printed once before
// its first step: problem kind, reference values, flow and gas parameters,
// control integers and, in turbulent runs, the turbulence constants.  Every
// group of lines goes to the screen and then to the run log.
#pragma once

namespace tharsil {

void SUMMARY_PRT();

}  // namespace tharsil
