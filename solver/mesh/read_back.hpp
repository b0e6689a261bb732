// Read-back of the deck's bulk records once a family has laid out WORK: the
// element table and node maps, boundary faces, planes, periodic pairs,
// initial values and boundary conditions.
//
// Every routine takes its arrays as views with their sizes (slices of WORK in
// a run, small arrays in tests) and checks each index against them.  The
// section-file readers read `records` records from the current position of
// the section file (unit ISECT); the replay (replay.hpp) gives each the size
// of its card's block.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "solver/common/control.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/flow_kind.hpp"

namespace tharsil {

// What one replay has read so far.  The read-back routines keep it up to
// date, so that a second block of a kind (two node sections) goes on where
// the first ended.
struct MeshReadState {
  int32_t elem_read = 0;  // element-read flag: 1 once every ELEM record is read
  int32_t node_read = 0;  // node-read flag: 1 once every NODE record is read
  int32_t elems = 0;      // ELEM records read, the elements placed in ELEM_TABLE
  int32_t nodes = 0;      // NODE records read
  int32_t faces = 0;      // BFACE_LIST entries written
  int32_t face_groups = 0;
  // NODE_LIST holds internal node indices and NODE_MAP leads to them
  // (ACTIVE_NODES or RENUM_ELEM has run).
  bool internal_nodes = false;
};

// BFACE_LIST as the read-back fills it: per boundary face the element
// (internal index), the side of the element kind's side table and the
// face-set kind; NFACE entries each.  The boundary routines read the same
// arrays through BFaceList (boundary_data.hpp).
struct BFaceSlots {
  std::span<int32_t> elem, side, type;
  BFaceList view() const { return {elem, side, type}; }
};

// ELEM records into ELEM_TABLE (blocks of NEM words: NPE, packed wall
// sides, NODE_LIST start, coefficient-store start, material, wing values),
// NODE_LIST (input node numbers; NCONN entries) and ELEM_MAP (input element
// number to position; NEMAX entries).  Sets the element-read flag once the
// last of the NEM records is read, and checks the totals then.  The heat
// conduction problem (kind.problem) reads a material word whatever IELMAT says.
void ELEMBAK(std::span<int32_t> node_list, std::span<int32_t> elem_table,
             std::span<int32_t> elem_map, int32_t records, MeshReadState& st, const FlowKind& kind);

// NODE records into NODE_COORD (IDIM doubles per node × SCALAR / Refl, then
// the two wing blocks of a wing-body run), NODE_MAP (input node number to
// record position; NOMAX entries, 0 for a number no record carries) and
// NODE_INV (record position to input number; INODE entries).
void NODEBAK(std::span<double> node_coord, std::span<int32_t> node_map, std::span<int32_t> node_inv,
             int32_t records, MeshReadState& st);

// Drops the nodes no element uses: compacts NODE_COORD (and the wing
// blocks), rewrites NODE_MAP (0 for a dropped node), fills NODE_NUMBER
// (internal index to input number) and turns NODE_LIST into internal
// indices.  NODE_USE: 2·INODE words of work space.  ELEM_MAP only names the
// element in a message.  Replaces INODE by the number of active nodes.
void ACTIVE_NODES(std::span<int32_t> node_use, std::span<int32_t> elem_table,
                  std::span<int32_t> node_list, std::span<int32_t> node_map,
                  std::span<const int32_t> node_inv, std::span<int32_t> node_number,
                  std::span<double> node_coord, std::span<const int32_t> elem_map,
                  MeshReadState& st);

// Turns a NODE_LIST of input node numbers into internal indices through
// NODE_MAP; does nothing when the list holds internal indices already.
void RENUM_ELEM(std::span<int32_t> node_list, std::span<const int32_t> elem_table,
                std::span<const int32_t> node_map, MeshReadState& st);

// LINT face groups expanded into BFACE_LIST through ELEM_MAP; sets IFACEF
// and IFACER, and copies the groups to "lint.tmp" for the conical marching
// stages (kind.conical) and mesh-generation runs.
void LINTBAK(const BFaceSlots& faces, std::span<const int32_t> elem_map, int32_t records,
             MeshReadState& st, const FlowKind& kind);

// PLAN records: PLANE_FACTOR(I) the x-y factor, PLANE_ZLOC(I) the axial
// position × SCALAR / Refl; NPLANE entries each.
void PLANBAK(std::span<double> plane_factor, std::span<double> plane_zloc, int32_t records);

// PBCD ranges expanded into PERI_PAIRS (2·NPERI entries: the periodic nodes,
// then their partners), internal indices through NODE_MAP.
void PBCDBAK(std::span<int32_t> peri_pairs, std::span<const int32_t> node_map, int32_t records,
             const MeshReadState& st);

// XINI groups: default rows, then the normalised values of each group in
// the rows of its nodes of NODE_STATE (KMIDEF doubles per node), laid out
// for kind.problem.
void XINIBAK(std::span<double> node_state, std::span<const int32_t> node_map, int32_t records,
             const MeshReadState& st, const FlowKind& kind);


// The records of "bcds.tmp" (unit IBCDU): normalised values into NODE_STATE
// with their flags in BC_FIXED (same size), deck normals into the normal
// array (2·IDIM·INODE doubles, far field first) with their marks in words
// INODE+1..2·INODE of IBN (wall) and IFR (far field).  The file is deleted
// after, unless the run is a conical sweep.  The family's kind says which
// entries of its node record the labels name: the problem type's unknowns;
// in a two-fluid record the particle values after the ISPIE gas values; an
// incompressible p held as (p - Repr) / (Refu^2 Redn) when relative_pressure;
// a conical sweep reads the conditions at every plane, so their file is kept.
void BCDSBAK(std::span<double> node_state, std::span<int32_t> bc_fixed, std::span<int32_t> ibn,
             std::span<int32_t> ifr, std::span<const int32_t> node_map, std::span<double> normals,
             const FlowKind& record);

}  // namespace tharsil
