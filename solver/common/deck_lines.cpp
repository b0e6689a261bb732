// The deck's line routines shared by every section reader.
#include "solver/common/deck_lines.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {

namespace {

// Overwritten by each read, so a caller must ask about a line before reading the next one.
bool last_line_cut = false;

}  // namespace

bool deck_line_cut() { return last_line_cut; }

void read_deck_line(std::string& card) {
  std::string line;
  const auto r = rt::units::read_line(U.INP, line);
  if (r == rt::units::Result::End) {
    rt::fatal(
        {"The deck \"" + rt::units::file_name(U.INP) + "\" ends without an end header (*endd),",
         "after line " + std::to_string(rt::units::record_number(U.INP)) + "."});
  }
  if (r != rt::units::Result::Ok) {
    rt::fatal({"Can not read line " + std::to_string(rt::units::record_number(U.INP) + 1) +
               " of the deck \"" + rt::units::file_name(U.INP) + "\"."});
  }
  // Trailing blanks past column 80 do not count as a cut: 78 columns of text followed by 10 blanks
  // leaves this false.
  last_line_cut =
      line.size() > CARD_LEN && line.find_first_not_of(' ', CARD_LEN) != std::string::npos;
  card = pad(line);
}

bool next_body_line(std::string& card) {
  for (;;) {
    read_deck_line(card);
    REMV(card);
    // REMV has moved any text to column 1, so two leading blanks mean an empty card. The "**" test
    // must come before the header test, or a comment line would end the section.
    if (card.compare(0, 2, "  ") == 0 || card.compare(0, 2, "**") == 0) continue;
    return card[0] != '*';
  }
}

void echo_card(const std::string& card) {
  static const rt::Format f("(1X,A80)");
  rt::say(f, {card});
}

void copy_to_mesh_deck(const std::string& card, int width) {
  if (C.IGEOF != 1) return;
  // A negative width becomes 0 before the unsigned conversion, which would otherwise turn it into
  // a huge column count.
  const std::size_t w = static_cast<std::size_t>(std::max(0, width));
  rt::units::write_line(U.IGEOU, trim_right(card.substr(0, std::min(w, card.size()))));
}

void append_card(std::string_view name) {
  // Tested before NCARD moves, so record NCARD + 1 exists; from the default NCARD of 50, the first
  // section takes record 51, ICARD1.
  if (C.NCARD >= CARD_RECORDS) {
    rt::fatal({"The deck holds more bulk sections than the card list has room for (" +
                   std::to_string(CARD_RECORDS - C.ICARD1 + 1) + ").",
               "The " + std::string(name) +
                   " section is one too many: merge sections of the same kind."});
  }
  ++C.NCARD;
  set_card(C.NCARD, name);
}

}  // namespace tharsil
