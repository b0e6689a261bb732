// What the user-equation and grid-smoothing runs share beyond the heat frame:
// their initial-value reader; the arrays and steps of the grid run.
#pragma once
#include <cstdint>
#include <span>

#include "solver/frontal_family/frontal_family.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"

namespace tharsil {

// Clears the first INODE x IDEF values, then gives the IDEF values of every
// initial-value record (N1, N2, N3, u_1 .. u_IDEF, as given) to the nodes
// N1, N1+N3, ... it covers; a number no active node carries is passed over.
void XINIBAK_US(std::span<double> values, std::span<const int32_t> node_map,
                const MeshReadState& st);

// The arrays of the grid-smoothing run: the frontal families' mesh arrays
// (the state holds the new coordinates, IDEF per node) and the store.
struct GridArrays : FrontalMesh {};

// The views of the laid-out slices by the current counts.
GridArrays grid_arrays();
// Layout: IADR(1 .. 22), the store mode, LOFRNT, MEMUSE and the report.
// The grid family's entry.
void GRID_RUN();
void GRID_ADRS();
// Replay, fixed boundary positions, coefficient store, restart, then the loop.
void GRID_SETUP(GridArrays a);
// The grid-boundary records: every node with one is fixed at its position
// (divided by Refl) in both coordinates.
void GRID_BCD(std::span<double> node_val, std::span<int32_t> bc_fixed,
              std::span<const int32_t> node_map);
// The iterations on the frontal solver and the outputs.
void GRID_LOOP(GridArrays a);

}  // namespace tharsil
