#include <unistd.h>

#include <cstdlib>

#include "solver/driver/driver.hpp"

// Step threads that wait by spinning hold their cores, and on a machine shared
// with other work a spinning team runs many times slower than one thread.
// Unless the user chose a wait policy, the program starts itself again with
// waiting threads asleep: the threads' runtime reads its settings once, when
// it is loaded, before main.
int main(int, char** argv) {
  if (!std::getenv("OMP_WAIT_POLICY") && !std::getenv("GOMP_SPINCOUNT")) {
    setenv("OMP_WAIT_POLICY", "passive", 1);
    execv("/proc/self/exe", argv);  // if that fails, run on with the runtime's default
  }
  return tharsil::run_program();
}
