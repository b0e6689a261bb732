#include "solver/compressible/flow_state.hpp"

#include <string>

#include "runtime/message.hpp"
#include "runtime/units.hpp"

namespace tharsil::gas {

void bad_state_size(int32_t idef) {
  rt::fatal({"Compressible flux kernels need 3, 4 or 5 flow unknowns per node,",
             "but IDEF = " + std::to_string(idef) + "."});
}

void bad_node_reference(int32_t local, int64_t entry, int64_t node) {
  std::string line = "Element " + std::to_string(EW.IM) + ", local node " + std::to_string(local);
  if (entry >= 0)
    line += ": node-list entry " + std::to_string(entry) + " lies outside the node list.";
  else
    line += ": node " + std::to_string(node) + " lies outside the nodal arrays.";
  rt::fatal(line);
}

void too_many_nodes(int32_t npe) {
  rt::fatal("Element " + std::to_string(EW.IM) + " has " + std::to_string(npe) +
            " nodes; the compressible kernels take at most " + std::to_string(MAXNPE) + ".");
}

void write_if_open(int unit, std::string_view record) {
  if (rt::units::is_open(unit)) rt::units::write_line(unit, record);
}

}  // namespace tharsil::gas
