// The solver's shared state: the control values set by the deck reader, the
// card list, the unit words and the pointer table of the running family.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_state.hpp"
#include "solver/common/control.hpp"

namespace tharsil {

// Single-precision constants widened to double, as the stored results use them.
constexpr double sp(float v) { return static_cast<double>(v); }

// Each thread has its own copy: the threaded loops of a step start their
// workers from the master's values (a plain copy; Control holds no pointer).
inline thread_local constinit Control C;

// The run's texts.
struct RunTexts {
  std::string VERTXT;   // 80-character version text
  std::string INSTDIR;  // 80-character installation directory
  std::string RUNDATE;  // dd-Mon-yy
};
inline RunTexts RUN;

// Fixed unit numbers of a run, set by SOLV_DRIVER.
struct UnitWords {
  int32_t IKEY = 5, IOUT = 6, ILOG = 10;
  int32_t IUPRE = 11, IUMAC = 12, IUCPP = 13, IUDNT = 14;
  int32_t IUUX = 15, IUVY = 16, IUWZ = 17, IUTMP = 18, IQRES = 19;
  int32_t IRESU = 20, ILINTU = 21, IGEOU = 22, IBCDU = 23, INP = 24, ISLARU = 25;
  int32_t IRSTU = 26;
  std::array<int32_t, 2> ISHPU{27, 28};
  int32_t ISECT = 29, IFRNT = 30, ICONU = 31, ICKSCR = 34, ICKOUT = 35, LINKKN = 36;
  int32_t ITPOUT = 37, LINKTP = 38, ITRDAT = 39, ICKBC = 40, IQTER = 41, IPLOTU = 42;
  int32_t NRESF = 0;  // unit of "pl.res"
  // --- print-control section: units of the particle and coordinate print
  // files, taken from the next-free counter when opened (0 before) ---
  int32_t IUPCON = 0, IUUP = 0, IUVP = 0, IUWP = 0, IUTP = 0, IURADI = 0, IURAD = 0;
  // --- component section: unit of "part.tmp" (0 before) ---
  int32_t ICOMPU = 0;
};

inline UnitWords U;

// CARD_LIST: records 1..127 of 80 blank-padded characters; record 0 unused.
inline constexpr int CARD_RECORDS = 127;
inline constexpr int CARD_LEN = 80;
inline std::array<std::string, CARD_RECORDS + 1> CARD_LIST = [] {
  std::array<std::string, CARD_RECORDS + 1> a;
  for (auto& r : a) r.assign(CARD_LEN, ' ');
  return a;
}();

// The text cut or blank-padded to n characters.
std::string pad(std::string_view s, std::size_t n = CARD_LEN);
void set_card(int k, std::string_view text);
const std::string& card(int k);

// The size of a bulk section's block in the section file, kept in its card
// record behind the name: records in columns 9-20 and lines in columns 21-32
// (I12 each).  The replay compares columns 1-4 only.  -1 when not given.
struct CardCount {
  int64_t records = -1;
  int64_t lines = -1;
};
void set_card_count(int k, int64_t records, int64_t lines);
CardCount card_count(int k);

// Pointer table of the running family: start offsets in WORK.
inline std::vector<int64_t> IADR;
// IADR(k) with the layouts' numbering from 1.
inline int64_t& iadr(int k) { return IADR.at(static_cast<std::size_t>(k - 1)); }

// C, U, CARD_LIST and IADR back to their program-load values.
void reset_globals();
inline const rt::RunStateReset reset_globals_state{reset_globals};

}  // namespace tharsil
