// The deck's lines as every section reader takes them: one line read, the
// body lines of a section up to the next header, the echo, the copy to a
// generated mesh deck, and a bulk section's card in the card list.
#pragma once
#include <string>
#include <string_view>

namespace tharsil {

// The text without its trailing blanks.
inline std::string trim_right(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Reads one deck line (A80) from unit INP into card, blank-padded to 80
// columns.  The end of the deck stops the run with a message naming the deck.
void read_deck_line(std::string& card);
// True when the line read last held text past column 80, which its card
// does not keep.
bool deck_line_cut();

// Steps 1-4 of the section line pattern: reads lines, removes leading blanks,
// skips blank and "**" lines.  Returns true with a body line in card, or false
// with the next header line (column 1 "*") left in card.
bool next_body_line(std::string& card);

// (1X,A80) of the card to the screen, then the log.
void echo_card(const std::string& card);

// When IGEOF is 1, copies the card to the generated mesh deck (unit IGEOU),
// cut to `width` columns.
void copy_to_mesh_deck(const std::string& card, int width = 80);

// Appends a bulk section's card name to CARD_LIST (record NCARD + 1); a full
// card list stops the run.
void append_card(std::string_view name);

}  // namespace tharsil
