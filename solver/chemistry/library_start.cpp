// The chemistry start-up of a reacting run, as far as the libraries go: the
// transport work lengths taken from the header of tranlink before any array
// is laid out, then both linking files loaded into the work-array slices the
// driver hands over.  A flagged or damaged file stops the run here.
#include "solver/chemistry/gas_library.hpp"
#include "solver/chemistry/transport_library.hpp"
#include "solver/common/families.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {

void CHEM_WORK_LENGTHS() { chem::TRN_LENGTHS(U.LINKTP, U.ILOG, C.LTPIWK, C.LTPRWK); }

void CHEM_LIBINIT(int32_t* iknwrk, double* rknwrk, char* sknwrk, int32_t* itlwrk,
                  double* rtlwrk) {
  chem::KIN_INIT(C.LENIWK, C.LENRWK, C.LENCWK, U.LINKKN, U.ILOG, iknwrk, rknwrk, sknwrk);
  chem::TRN_INIT(U.LINKTP, U.ILOG, C.LTPIWK, C.LTPRWK, itlwrk, rtlwrk);
}

}  // namespace tharsil
