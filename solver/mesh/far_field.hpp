// Far-field boundary update of the explicit compressible steps: every
// far-field node is brought to the characteristic boundary state between the
// exterior (free-stream) state and the interior state of its partner node.
//
// Arrays (internal node numbers):
//  - U, ustart: KMIDEF doubles per node (rho, rho*u, [rho*v], [rho*w], rho*E,
//    then further unknowns); ustart is the set-up's copy of the node values
//    and serves as the exterior state;
//  - normals: the boundary normals, IDIM doubles per node, far-field block
//    first (only that block is read);
//  - fixed: KMIDEF flags per node, 1 where the value is prescribed;
//  - far_list: the far-field node list, nodes at 1..nfrnod and the partner of
//    node i at nfrnod + i.  A partner of 0 (no interior node found) takes the
//    node's own current values as the interior state.
// kind.conical: a plane of a conical march, whose nodes keep a third
// momentum component.  Control values: Nfar, GAM, IDEF, KMIDEF, ISPIE, IDIM,
// INODE.
// Both routines run every step: they allocate nothing and write only when
// they stop the run.  FAR_CHAR takes a long list in threads when its nodes
// rise and no partner is a node of the list (the serial loop's bits, and its
// stop at the first entry that cannot be updated).  That answer is found when
// the list is made (keep_far_list) and taken again while the list is
// unchanged; any other list is searched at each call.
#pragma once
#include <cstdint>
#include <span>

#include "solver/mesh/flow_kind.hpp"

namespace tharsil {

void FAR_CHAR(std::span<double> U, std::span<const double> normals, std::span<const int32_t> fixed,
              std::span<const double> ustart, std::span<const int32_t> far_list, int32_t nfrnod,
              const FlowKind& kind);

// Keeps a copy of a far-field list (FAR_PARTNER calls it on the list it has
// made) and whether its entries may run in any order: its nodes rise
// strictly and no partner is another entry's node.  Allocates.
void keep_far_list(std::span<const int32_t> far_list, int32_t nfrnod);

// Whether the entries of far_list may run in any order: the kept answer when
// far_list holds the kept list, else found by a search of the list.
bool far_entries_independent(std::span<const int32_t> far_list, int32_t nfrnod);

// The particle phase of the Eulerian gas-particle model at far-field nodes:
// the ISPIE particle unknowns that follow the first ISPIE unknowns of a node
// are taken from the partner where the particles leave the domain and from
// the exterior state where they enter.
void solfar(std::span<double> U, std::span<const double> normals, std::span<const int32_t> fixed,
            std::span<const double> ustart, std::span<const int32_t> far_list, int32_t nfrnod);

}  // namespace tharsil
