// Families and section readers not yet built: each returns at once (a section
// reader skips its body lines).  Remove an entry when its real one lands.
#include "runtime/message.hpp"
#include "solver/common/families.hpp"
#include "solver/driver/deck.hpp"

namespace tharsil {}  // namespace tharsil
