// The time loop of the Eulerian two-fluid run.
#include "runtime/message.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

void EUL_LOOP(PgasArrays) {
  rt::fatal({"The time loop of the two-fluid gas-particle model is not available yet:",
             "the deck is read and set up, nothing is solved.", "Program stop"});
}

}  // namespace tharsil
