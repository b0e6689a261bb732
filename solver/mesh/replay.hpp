// Replay of the card list: the section file is rewound and each bulk
// section's block is read back, in deck order, by the routine of its card.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "solver/mesh/flow_kind.hpp"
#include "solver/mesh/read_back.hpp"

namespace tharsil {

// The arrays the standard cards fill, slices of the family's WORK layout.  A
// family that replays no card of a kind may leave its arrays empty.
struct ReplayArrays {
  std::span<int32_t> elem_table;   // ELEM_TABLE: blocks of NEM words
  std::span<int32_t> node_list;    // NODE_LIST: NCONN
  std::span<int32_t> elem_map;     // ELEM_MAP: NEMAX
  std::span<double> node_coord;    // NODE_COORD: IDIM·INODE (+ 2·INODE in wing-body runs)
  std::span<int32_t> node_map;     // NODE_MAP: NOMAX
  std::span<int32_t> node_inv;     // NODE_INV: INODE
  std::span<int32_t> node_number;  // NODE_NUMBER: INODE
  std::span<int32_t> node_use;     // NODE_USE: 2·INODE
  BFaceSlots faces;                // BFACE_LIST: NFACE each
  std::span<double> plane_factor;  // PLANE_FACTOR: NPLANE
  std::span<double> plane_zloc;    // PLANE_ZLOC: NPLANE
  std::span<int32_t> peri_pairs;   // PERI_PAIRS: 2·NPERI
  std::span<double> node_state;    // NODE_STATE: KMIDEF·INODE and the words after the rows
  FlowKind kind;                   // the family's run: what the element, face and XINI cards hold
};

// The slices every family's layout holds under the same names; the
// coordinates, the node-use words and the node states are named by each
// family its own way and given apart.
template <class Arrays>
ReplayArrays mesh_replay_arrays(const Arrays& a, std::span<double> coord,
                                std::span<int32_t> node_use, std::span<double> state,
                                const FlowKind& kind) {
  ReplayArrays r;
  r.kind = kind;
  r.elem_table = a.elem_table;
  r.node_list = a.node_list;
  r.elem_map = a.elem_map;
  r.node_coord = coord;
  r.node_map = a.node_map;
  r.node_inv = a.node_inv;
  r.node_number = a.node_num;
  r.node_use = node_use;
  r.faces = {a.face_elem, a.face_side, a.face_type};
  r.node_state = state;
  return r;
}

// One card of the list and the size of its block.
struct CardBlock {
  int k = 0;             // record of CARD_LIST
  std::string name;      // columns 1-4 ("PLAN" for "PLANE", "CKXI" for "CKXINI")
  int64_t records = -1;  // records of the block; -1 when the card does not say
  int64_t lines = -1;    // lines of the block in the section file; -1 when not known
};

// A family's reader: reads the block of a card it knows from the section
// file and returns true, or returns false to leave the card to the standard
// read-back.  It is asked first for every card.
using CardReader = std::function<bool(const CardBlock&, MeshReadState&)>;

// Rewinds the section file, walks CARD_LIST from ICARD1 to NCARD and reads
// each block: PLAN, ELEM, NODE, LINT, XINI and PBCD by the standard
// read-back, other cards by `family`.  ACTIVE_NODES runs once every element
// and node record is read.  A block its reader leaves partly unread is
// passed over, so each card starts on its own block; a reader that reads
// into the next block stops the run.  Closes the section file with DELETE.
MeshReadState replay_cards(const ReplayArrays& a, const CardReader& family = {});

// ------------------------------------------------------------ particles ---

// Positions in a particle record (0-based), from IDIM and the group flags.
struct PartRecord {
  int vel = 0, temp = 0, rad = -1, den = -1, cp = -1, num = 0, pos = 0, size = 0;
};
PartRecord part_record();

// Particle groups of one TWOX card (`records` records of the section file):
// one particle at every node of the groups.  Sets NPART.
void TWOXBAK_LA(std::span<double> part_rec, std::span<const int32_t> node_map,
                std::span<const double> coord, std::span<int32_t> part_node,
                std::span<int32_t> node_part, int32_t records);
// Traced groups of one TRAC card: the traced nodes into TRAC_LIST (first
// mention order) and their coordinates into step 0 of TRAJ_HIST.  Sets NTRAC.
void TRACBAK(std::span<const int32_t> node_map, std::span<const double> coord,
             std::span<int32_t> trac_list, std::span<double> traj_hist,
             std::span<const int32_t> node_part, int32_t records);
// The arrays the particle and tracing cards fill.
struct ParticleSlices {
  std::span<double> part_rec;
  std::span<const int32_t> node_map;
  std::span<const double> coord;
  std::span<int32_t> part_node, node_part, trac_list;
  std::span<double> traj_hist;
};
// The TWOX and TRAC cards of a card replay (the Lagrangian set-up's and the
// mesh utility run's): TWOX by TWOXBAK_LA, TRAC by TRACBAK; both need the
// mesh first, and TRAC the particles of a TWOX card before it.  `slices` is
// asked for the arrays when a card is read (after the mesh).
struct ParticleCards {
  std::function<ParticleSlices()> slices;
  bool groups = false;  // a TWOX card was read
  // Reads the block of a TWOX or TRAC card; false for any other card.
  bool operator()(const CardBlock& b, const MeshReadState& s);
};

}  // namespace tharsil
