// The chemistry libraries of a reacting run, loaded before its layout: the
// interpreters write the linking files, then each work array gets its slice
// at the start of WORK.
#include <algorithm>
#include <cstdint>

#include "runtime/work.hpp"
#include "solver/chemistry/library_start.hpp"
#include "solver/common/globals.hpp"
#include "solver/realgas/rgas.hpp"

namespace tharsil {

void load_chemistry() {
  MECH_INTERP();
  FIT_TRANSPORT();
  // The transport arrays are sized from tranlink's header and each gets its
  // own slice behind the gas-phase arrays.
  CHEM_WORK_LENGTHS();
  const int64_t rw = C.LENIWK + 1;
  const int64_t cw = C.LENIWK + static_cast<int64_t>(C.LENRWK) * C.NDOUB + 1;
  const int64_t cwords = (static_cast<int64_t>(C.LENCWK) * 16 + 3) / 4;
  const int64_t tiw = cw + cwords;
  const int64_t trw = (tiw + C.LTPIWK) | 1;  // a double starts on an odd word
  auto iw = rt::WORK.ints(1, C.LENIWK);
  auto rwk = rt::WORK.doubles(rw, C.LENRWK);
  auto cwk = rt::WORK.ints(cw, cwords);
  auto itl = rt::WORK.ints(tiw, std::max<int32_t>(C.LTPIWK, 1));
  auto rtl = rt::WORK.doubles(trw, std::max<int32_t>(C.LTPRWK, 1));
  char* chars = reinterpret_cast<char*>(cwk.data());
  CHEM_LIBINIT(iw.data(), rwk.data(), chars, itl.data(), rtl.data());
}

}  // namespace tharsil
