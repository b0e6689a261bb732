// Entry points of the solver families and the mesh utilities, called by the
// run driver.
#pragma once
#include <cstdint>

namespace tharsil {

void PGAS_ENTRY();
void CONE_ENTRY();  // the perfect-gas family in its conical mode (meth fco, con, wco)
void RGAS_ENTRY();
void SOLGAS();
void SLAR_ENTRY();
void INCO_RUN();  // the implicit methods (pen, con, mix)
void ART_RUN();   // the explicit methods (art, fra)
void HEAT_RUN();
void USER_RUN();
void GRID_RUN();
void MECH_INTERP();
void FIT_TRANSPORT();
// The transport work lengths LTPIWK, LTPRWK from the header of tranlink.
void CHEM_WORK_LENGTHS();
// Loads chemlink and tranlink into the gas-phase arrays (integers, reals,
// 16-character names) and the transport arrays (integers, reals); then sets
// the five library lengths to what the files need, Nspecs, KREACT and Kmix.
void CHEM_LIBINIT(int32_t* iknwrk, double* rknwrk, char* sknwrk, int32_t* itlwrk, double* rtlwrk);
void Adrcvt();
void MESH_UTIL(const int64_t* starts);  // the first twenty IADR offsets

}  // namespace tharsil
