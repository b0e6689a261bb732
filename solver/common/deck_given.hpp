// Deck values whose default a solver family may choose for itself: whether
// the deck gave them.
#pragma once

namespace tharsil {

// The power of the dissipation switch (npow, or the second integer of a
// bare flow-control line); cleared wherever NPOWER takes its start value.
inline bool NPOWER_GIVEN = false;

}  // namespace tharsil
