// Main program, start-up and the run driver.
#pragma once
#include <cstdint>

namespace tharsil {

void SOLV_MAIN();
void START_RUN();
void SOLV_DRIVER();
void BANNER(const int32_t& code);
void COMP_SELECT();

// Runs SOLV_MAIN and turns a stop into the process exit status.
int run_program();

}  // namespace tharsil
