// X-y plot output: every request line of the print-control section (the
// request file on unit IPLOTU, JPLOT lines) gives a range of input node
// numbers, optional scales and offsets and one or two variable words; each
// call appends one block of points to the print file of the plotted
// variable: the separator line, the first point with ";" and the file's
// label, then the plain points.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "solver/mesh/flow_kind.hpp"

namespace tharsil {

// Variable code of a lower-case word: 1-3 x, y, z coordinate, 4 polar angle,
// 5-7 velocity components, 8 velocity magnitude, 9 density, 10 pressure,
// 11 temperature, 12 Mach number, 13 pressure coefficient, 14-19 particle
// variables (with `particles`, the Eulerian gas-particle runs), 13 + k
// species k of `species` (reacting runs), 0 for none.  The species names are
// those of the reacting family (any case, cut at their first blank); a word
// that names none of them is reported as an undefined label.
int XY_LABEL(std::string_view word, std::span<const std::string> species = {},
             bool particles = false);

// The unit of the print file of variable code 5..13 (0: the coordinate
// file), opened when the print-control section did not open it, and the
// file's label.
int xy_print_unit(int code);
const char* xy_print_label(int code);

// Appends the points of every request for the current solution.  W: KMIDEF
// doubles per node; coord: IDIM non-dimensional coordinates per node;
// node_map: internal index of each input node number 1..NOMAX; kind: what
// W holds.
void XYPLOT(std::span<const double> W, std::span<const double> coord,
            std::span<const int32_t> node_map, const FlowKind& kind);

}  // namespace tharsil
