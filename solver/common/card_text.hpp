// Card text helpers: the lexical rules of deck lines.  The solver works on
// 80-column cards; the converter's variants (namespace conv) on 120 columns.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "runtime/run_state.hpp"

namespace tharsil {

// Item lists filled by the line splitter.  An 80-column card holds at most 40
// items, so every list has room for all of them.
inline constexpr int ITEG_MAX = 40;
struct ItegItems {
  std::array<double, ITEG_MAX + 1> RITEM{};   // 1-based
  std::array<int32_t, ITEG_MAX + 1> IITEM{};  // 1-based
  std::array<std::string, 50 + 1> WITEM;      // 1-based, 80 characters each
};
inline ItegItems ITEG_ITEMS;
inline const rt::RunStateReset reset_iteg_items{[] { ITEG_ITEMS = ItegItems{}; }};

// Removes the card's leading blanks: the text moves to column 1 and the
// card (80 columns) is blank-filled at the right.
void REMV(std::string& card);
// REMV, then the first word (up to the first blank) lower-cased.
void LCKEY(std::string& card);
// Splits the card into integers, reals and (lower-cased) words, stored from
// index 1 of the lists; the card is left holding its last word.  A numeric
// item that does not convert stops the run with a message quoting the card.
void ITEG(std::string& card, ItegItems& out, int& ni, int& nr, int& nw);
inline void ITEG(std::string& card, int& ni, int& nr, int& nw) {
  ITEG(card, ITEG_ITEMS, ni, nr, nw);
}
// A "key = value" card: key is the first word before the first "=", value
// the first word after it, both left-adjusted, lower-cased (LCKEY) and
// blank-padded to 80 columns; the card itself goes through LCKEY.  A card
// without "=" in column 2 or later leaves all three as they were.
void KEYVAL(std::string& card, std::string& value, std::string& key);
// n: the column of the last non-blank among the first `length` (at most 80)
// characters of s; 1 when they are all blank.  n is left alone for length <= 0.
void LASTNB80(const std::string& s, int& n, int length);
// Moves the first `length` characters of s left over their leading blanks,
// blank-filling at the right; an all-blank stretch stays as it is.
void LEFT_ADJ(std::string& s, int length);

// The converter's forms: lines of up to 120 columns, each keeping its own
// length.
namespace conv {
void REMV(std::string& card);
void LCKEY(std::string& card);
// 120-column splitter; the card is left unchanged.  A line with more
// integers, reals or words than the lists hold (40, 40, 50) stops the run.
void ITEG(const std::string& card, ItegItems& out, int& ni, int& nr, int& nw);
void KEYVAL(std::string& card, std::string& value, std::string& key);
}  // namespace conv

}  // namespace tharsil
