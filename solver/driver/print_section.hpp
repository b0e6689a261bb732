// Print-control section (*prin, *prnt, *outp): the x-y plot requests.
#pragma once
#include <string_view>

namespace tharsil {

// Print-variable code of a (lower-case) word: 1 density, 2 to 4 velocity
// components, 5 pressure, 6 temperature, 7 Mach number, 8 pressure
// coefficient, 9 velocity magnitude, 10 to 15 particle variables (gas-particle
// runs only), 16 coordinate plots; 17, with NPVAR set to 17, for any other word.
int PRNT_LABEL(std::string_view word);

// At the end of a run: the print files this run made and never wrote to
// (a run with no mesh, or no output step) are closed and deleted.
void DROP_UNWRITTEN_PRINT_FILES();

}  // namespace tharsil
