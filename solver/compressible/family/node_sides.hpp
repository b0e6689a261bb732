// The node pass of an element pass: the sides of every node's state
// (solver/compressible/node_sides.hpp), formed once per pass.
#pragma once
#include <span>

#include "solver/compressible/node_sides.hpp"

namespace tharsil::pgas {

using gas::NodeSides;
using gas::side_of;

// The sides of the INODE node states (rows of KMIDEF doubles), in threads
// when `threaded`.  The table lives until the next call; the sides read
// the density and energy from `state`.
NodeSides form_node_sides(std::span<const double> state, bool threaded);

// The diffusion of the viscous time step at every node (node_diffusions)
// from the state and the sides just formed of it; empty when the run is not
// viscous.  The table lives until the next call.
std::span<const double> form_node_diffusions(std::span<const double> state,
                                             const NodeSides& sides);

// The predictor's sides of `state` kept for the residual pass that follows
// it on the same states; the residual takes them once (or forms them when
// none are kept for these states).
void keep_node_sides(std::span<const double> state);
NodeSides kept_node_sides(std::span<const double> state, bool threaded);

}  // namespace tharsil::pgas
