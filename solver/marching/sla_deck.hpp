// sla.nis: the marched mesh as a compressible-flow deck (quadrilaterals
// column by column, then the apex triangles; the body as one boundary-line
// group; a uniform initial state).
#pragma once
#include <cstdint>
#include <span>

namespace tharsil {

// Fills the element table (MAXNPE per element) and the node counts from
// NIX and NIY and writes sla.nis with the coordinates (IDIM per node).
void SLA_DECK(std::span<int32_t> NOD, std::span<int32_t> IELTY, std::span<const double> XYZ);

}  // namespace tharsil
