// The chemistry files of a reacting run: the mechanism and transport
// interpreters and the loading of their linking files into work arrays.
#pragma once
#include <cstdint>

namespace tharsil {

// Reads the mechanism (the gas-kinetics text formats) and writes chemlink.
void MECH_INTERP();
// Fits the transport properties and writes tranlink.
void FIT_TRANSPORT();
// The transport work lengths LTPIWK, LTPRWK from the header of tranlink.
void CHEM_WORK_LENGTHS();
// Loads chemlink and tranlink into the gas-phase arrays (integers, reals,
// 16-character names) and the transport arrays (integers, reals); then sets
// the five library lengths to what the files need, Nspecs, KREACT and Kmix.
void CHEM_LIBINIT(int32_t* iknwrk, double* rknwrk, char* sknwrk, int32_t* itlwrk, double* rtlwrk);

}  // namespace tharsil
