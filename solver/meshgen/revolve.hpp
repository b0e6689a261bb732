// What the body of revolution and its wing-body variant share: the corner
// configurations of a 2D element and their solids, the node table of the
// rings, and the writers of the deck's later sections.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "solver/meshgen/meshgen.hpp"

namespace tharsil::meshgen {

// A generated solid in corner symbols: 2a is corner a (0-based) at the
// sector's first ring position, 2a + 1 at the next; a corner on the axis has
// the one symbol 2a.
struct Solid {
  int8_t set = 0, n = 0;  // element-type set (1 hexahedron .. 4 pyramid), nodes
  std::array<int8_t, 8> sym{};
};
// The solids of one configuration of corners on the axis, in node orders of
// positive volume for counter-clockwise corners swept toward +z.
struct Config {
  bool valid = false;
  int8_t s = 0;  // distinct nodes; 7 for a quadrilateral split into two pyramids
  int8_t solids = 0;
  std::array<Solid, 2> solid{};
  // Per 2D side: the solid and its face swept by the side; face 0: the side
  // lies on the axis.
  std::array<int8_t, 4> face_solid{}, face{};
  // Per solid: its face on the sector's first and on its next ring position
  // (0: none, the solid touches that position in an edge or a node only).
  std::array<std::array<int8_t, 2>, 2> station_face{};
};

// The far faces of the wings: the station node's stand-in on the other face
// of a wing (WING_NODE_MAP), and per sector (e - 1) NIX + j whether the
// sector's nodes are replaced by it.
struct WingNodes {
  std::span<const int32_t> map;
  std::vector<uint8_t> swap;
};
const Config& config_of(int corners, unsigned axis_mask);

// REV_NODE_TABLE (four columns of INODE entries in WORK) and what the
// writers derive from it.
struct RevTable {
  std::span<int32_t> first, count, wings, loc;
  std::span<int32_t> elem_nodes;     // REV_ELEM_NODES, NIX per 2D element
  std::vector<int32_t> second_rank;  // rank among the two-pyramid elements, 0 none
  int32_t pairs = 0;
  bool flipped = false;                  // a sweep toward -z
  std::span<const double> t1;            // wing thickness per 2D node (wing-body only)
  std::vector<int32_t> extra_at, extra;  // wing-surface nodes of each 2D node (CSR)

  void layout(int64_t at, int32_t inode);
  bool on_axis(int32_t n) const { return count[static_cast<std::size_t>(n - 1)] == 1; }
  bool on_wing(int32_t n) const {
    return !t1.empty() && t1[static_cast<std::size_t>(n - 1)] > 1.0e-25;
  }
  std::span<const int32_t> extra_nodes(int32_t n) const {
    if (extra_at.empty()) return {};
    const auto a = static_cast<std::size_t>(extra_at[static_cast<std::size_t>(n - 1)]);
    const auto b = static_cast<std::size_t>(extra_at[static_cast<std::size_t>(n)]);
    return {extra.data() + a, b - a};
  }
  const Config& config(const UtilMesh& m, int32_t e) const;
  void number_second_pyramids(const UtilMesh& m);
  // Element number of solid 0 or 1 of 2D element e in sector j (from 0):
  // (e - 1) NIX + j + 1; a second pyramid NIX NEM + (q - 1) NIX + j + 1.
  int64_t element(int32_t e, int solid, int32_t j) const;
  // The 3D node of 2D node n at sector j's first (level 0) or next ring position.
  int32_t node(int32_t n, int32_t j, int level) const;

  // The rings of the nodes to `unit`, columns 1 and 2 filled; the 3D node count.
  int32_t write_nodes(const UtilMesh& m, int unit);
  // The element lines of every sector to `unit`, REV_ELEM_NODES filled.
  void write_elements(const UtilMesh& m, int unit, const WingNodes* wing) const;
  // The old deck's property, control and initial-value sections, `total`
  // the 3D node count of a one-line initial card.
  void copy_sections(int32_t total) const;
  void initial_cards(const std::vector<InitialLine>& lines, int32_t total) const;
  void faces(const UtilMesh& m) const;
  void symmetry_cards(const UtilMesh& m, bool wing) const;
  void boundary_cards(const UtilMesh& m, std::span<const int32_t> node_map) const;
  void output_cards() const;
};

// The cross-section ratio, sector count, full or half circle and angle,
// asked on the keyboard where the deck gives none.
void sweep_values(bool wing);
// 2: the end plane of a partial sweep is the x-y plane (180 degrees), 1 the
// x-z plane (90), 0 neither or a full circle.
int j_last_snap(int32_t nkte);
void write_type_block();
// A new slice of `words` words after the last layout entry; its start.
int64_t append_slice(int64_t words);

}  // namespace tharsil::meshgen
