// The chemistry start-up of a reacting run, as far as the libraries go: the
// transport work lengths taken from the header of tranlink before any array
// is laid out, then both linking files loaded into the work-array slices the
// driver hands over, with the lengths each needs kept afterwards and the
// species count and reaction flags taken from the mechanism.  A flagged or
// damaged file stops the run here.
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/chemistry/library_start.hpp"
#include "solver/chemistry/transport_library.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {

void CHEM_WORK_LENGTHS() { chem::TRN_LENGTHS(U.LINKTP, U.ILOG, C.LTPIWK, C.LTPRWK); }

void CHEM_LIBINIT(int32_t* iknwrk, double* rknwrk, char* sknwrk, int32_t* itlwrk, double* rtlwrk) {
  static const rt::Format rule("(/,/,1X,79('-'))");
  static const rt::Format banner(
      "(/,1X,'FOR CHEMICALLY REACTING FLOW, INITIALIZING THE',/,' GAS-PHASE AND TRANSPORT "
      "LIBRARIES.',/)");
  rt::write(U.ILOG, rule, {});
  rt::say(banner, {});
  rt::units::rewind(U.LINKKN);
  rt::units::rewind(U.LINKTP);
  chem::KIN_INIT(C.LENIWK, C.LENRWK, C.LENCWK, U.LINKKN, U.ILOG, iknwrk, rknwrk, sknwrk);
  chem::TRN_INIT(U.LINKTP, U.ILOG, C.LTPIWK, C.LTPRWK, itlwrk, rtlwrk);
  chem::KIN_LENGTHS(U.LINKKN, U.ILOG, C.LENIWK, C.LENRWK, C.LENCWK);
  chem::TRN_LENGTHS(U.LINKTP, U.ILOG, C.LTPIWK, C.LTPRWK);
  int32_t mm = 0, kk = 0, ii = 0, nfit = 0;
  chem::KIN_SIZES(iknwrk, rknwrk, mm, kk, ii, nfit);
  if (kk > 50)
    rt::fatal({"The mechanism has " + std::to_string(kk) +
                   " species; the reacting-flow solver takes at most 50.",
               "Program stop"});
  C.Nspecs = kk;
  if (ii > 0) C.KREACT = 1;
  if (C.KREACT == 1) C.Kmix = 1;
}

}  // namespace tharsil
