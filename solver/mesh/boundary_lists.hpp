// Boundary node lists (BND_NODE_LISTS) and the interior partner node INO of
// each boundary node: the neighbour that lies most nearly along its normal.
//   far-field list: 2*NFRNOD words, the far-field nodes ascending, then the
//                   partner of each;
//   wall list:      2*NBCNOD words, likewise.
#pragma once
#include <cstdint>
#include <span>

#include "solver/meshbase/adjacency.hpp"
#include "solver/meshbase/elem_table.hpp"

namespace tharsil {

inline constexpr int MAX_PARTNER_CANDIDATES = 32;

// Builds both lists from the flags, checks their lengths against C.NFRNOD and
// C.NBCNOD (stops the run when they differ) and finds the partners.
// ptr/elems: NODE_ELEMS as built by topo::CONECT.  node_number (optional)
// names nodes by their input numbers in messages.
void BND_LISTS(std::span<const int32_t> IBN, std::span<const int32_t> IFR,
               const topo::ElemTable& elem, std::span<const double> coord,
               std::span<const int32_t> node_list, std::span<const double> normals,
               std::span<const int32_t> ptr, std::span<const int32_t> elems,
               std::span<int32_t> far_list, std::span<int32_t> wall_list,
               std::span<const int32_t> node_number = {});

// Partners of the far-field list (far-field normal block) and of the wall
// list (wall normal block).  A node for which no neighbour qualifies gets a
// message naming it; it then takes the neighbour most nearly along its normal
// whatever that neighbour's flags, or itself when it has no distinct neighbour.
// FAR_PARTNER keeps the list it has made for FAR_CHAR (keep_far_list).
void FAR_PARTNER(std::span<const int32_t> IFR, const topo::ElemTable& elem,
                 std::span<const double> coord, std::span<const int32_t> node_list,
                 std::span<const double> normals, std::span<const int32_t> ptr,
                 std::span<const int32_t> elems, std::span<int32_t> far_list,
                 std::span<const int32_t> node_number = {});
void WALL_PARTNER(std::span<const int32_t> IBN, const topo::ElemTable& elem,
                  std::span<const double> coord, std::span<const int32_t> node_list,
                  std::span<const double> normals, std::span<const int32_t> ptr,
                  std::span<const int32_t> elems, std::span<int32_t> wall_list,
                  std::span<const int32_t> node_number = {});

}  // namespace tharsil
