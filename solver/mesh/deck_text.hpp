// Lines of a generated deck and of the deck it is made from, shared by the
// mesh generator and the writers of stacked decks: the old deck read line by
// line, section header keys, node lines and real fields written with the
// digits that give the values back.
#pragma once
#include <cstdint>
#include <string>

namespace tharsil {

// The next old-deck line (unit INP) after REMV and LCKEY; false at its end.
bool old_deck_line(std::string& line);
// "*" and the first three letters of a header's name in lower case; empty
// for a line that is no section header.
std::string header_key(const std::string& line);

// A node line of the new deck: number, four commas, the coordinates in as
// few digits as give them back exactly (fewer when the line would pass 80).
void append_node_line(std::string& out, int32_t i, const double* x, int idim);

// The value in exponent form with as many digits as fit w columns.
std::string real_field(double v, int w);

// The next record of the deck's boundary conditions ("bcds.tmp", unit
// IBCDU): node range, value and label (16 characters).  Record r that does
// not read back stops the run.
struct DeckCondition {
  int32_t n1 = 0, n2 = 0, n3 = 0;
  double value = 0;
  std::string label;
};
DeckCondition deck_condition(int32_t r);

}  // namespace tharsil
