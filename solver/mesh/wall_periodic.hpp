// Wall and periodic conditions imposed directly on the node solution and on
// its fixed-value flags.
//
// Arrays (internal node numbers, 1-based within each record):
//  - U: the node solution, KMIDEF doubles per node (compressible: rho,
//    momentum 2..IDEF-1, rho*E at IDEF, then rho*k, rho*eps in turbulent
//    runs; incompressible: velocity in 1..IDIM);
//  - fixed: KMIDEF flags per node, 1 where the value is prescribed;
//  - faces: the boundary-face list (element, side, type);
//  - elem, node_list: the element table and the element node list holding
//    internal node indices;
//  - ibn: the wall-flag array of the boundary node data, INODE * (IBCD + 2)
//    words: IBN in the first block, the no-slip flag IBVIS in the last;
//  - peri_pairs: 2 * NPERI nodes, slave i at i and its master at NPERI + i.
// Counts and switches come from the control values (INODE, NFACE, NPERI,
// KMIDEF, IDEF, IDIM, ITYPE, IWALL, IVSCO, ITURB, IBCD, GAM).
#pragma once
#include <cstdint>
#include <span>

#include "solver/mesh/boundary_data.hpp"
#include "solver/meshbase/elem_table.hpp"

namespace tharsil {

// Zero velocity at the start on the nodes of wall faces (type 10, or every
// face with the wall key in an inviscid run), keeping the internal energy;
// in a two-fluid run (kind.two_fluid) the particle momentum too.
void WALL_NOSLIP(std::span<double> U, const BFaceList& faces, const topo::ElemTable& elem,
                 std::span<const int32_t> node_list, const FlowKind& kind);

// After every step of a compressible run: each wall node (IBN 1) loses the
// part of its momentum along its wall normal, its energy kept (the wall takes
// the normal momentum and does no work), so that no wall node carries mass
// through its wall, whatever its start or its sources.  A wall node that is
// also a far-field node (IFR 1) is held so only where its flow leaves through
// the far field (momentum along the far-field normal above zero); where the
// flow comes in, the far field gives its state.
// Prescribed momentum components are left alone and take no part.  normals:
// the far-field set, then the wall set, nc components per node (nc: the
// momentum components of the record, IDIM or, on a conical line or
// cross-section, NDIM1); with nc 1 the line is the normal and the momentum
// goes to zero, no normals are read, and a wall node on the far field keeps
// the far field's state either way.  ifr and ibn hold one flag per node
// (their first blocks).
void WALL_TANGENT(std::span<double> U, std::span<const int32_t> fixed,
                  std::span<const int32_t> ibn, std::span<const int32_t> ifr,
                  std::span<const double> normals, int32_t nc);

// Prescribed zero velocity (and zero turbulence) at every wall node of a
// flow record (nothing for kind.record none).
void WALL_FIX(std::span<double> U, std::span<int32_t> fixed, std::span<const int32_t> ibn,
              const FlowKind& kind);

// Every unknown of each periodic master copied to its slave, in pair order,
// and marked prescribed there.
void PERI_COPY(std::span<double> U, std::span<int32_t> fixed, std::span<const int32_t> peri_pairs);

// The slaves' unknowns marked prescribed (held) or free: free while a step
// assembles its residual sums, so that the slave's half patch is summed.
void PERI_HOLD(std::span<int32_t> fixed, std::span<const int32_t> peri_pairs, bool held);

// The explicit update of a periodic pair is that of one node: each slave's
// residual row (its `width` first entries) added to its master's and
// cleared; with `masses` (the step that sums them) the slave's lumped mass
// added to the master's; under local stepping the master takes the smaller
// time step of the two.  A master updated from its half patch alone lacks
// the other half's balance and drifts even from rest.
void PERI_FOLD(std::span<double> R, std::span<double> mass, std::span<double> dt_node,
               std::span<const int32_t> peri_pairs, int32_t width, bool masses);

}  // namespace tharsil
