// Gmsh views of the gas field: Mach number, pressure, temperature, density,
// velocity magnitude and velocity vector, from the dimensionless
// conservative node state (ρ, ρu, [ρv], [ρw], E; IDEF values per node),
// scaled to dimensional units with the deck's reference values.
//
// A solver family calls, at every output step (NDT set to the step):
//   GMSH_VOL_PG   all elements of a time-marching or conical run;
//   GMSH_SRF_PG   the solid-wall faces, after GMSH_VOL_PG, when IDIM is 3;
//   GMSH_VOL_SLAR once at the end of a space-marching run.
// Each call takes six units, writes six complete files named after NDT and
// closes them.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "solver/common/text_blocks.hpp"
#include "solver/post/view_buffers.hpp"
#include "solver/post/view_file.hpp"

namespace tharsil::post {

inline constexpr int GAS_VIEWS = 6;

// The six views in the order they are opened, written and closed; the
// surface views carry the prefix "surf_".
const std::array<ViewDef, GAS_VIEWS>& gas_volume_views();
const std::array<ViewDef, GAS_VIEWS>& gas_surface_views();
// VALG column of each view; 0 for the velocity vector (VECG).
inline constexpr std::array<int, GAS_VIEWS> GAS_VIEW_COLUMN = {1, 2, 4, 3, 5, 0};

// The constants of the value formulas, read from the control values once per call.
struct GasScales {
  double gam = 0, repr = 0, redn = 0, reft = 0, refu = 0;
  int32_t idef = 0;
  // Stops the run when IDEF cannot hold a compressible state.
  static GasScales from_control();
};

// Position k of the buffers from one conservative row of idef values:
//   p = (γ-1)(E - ½ρq²); Mach √(ρq²/(γp)); p·Repr·γ (the node results'
//   pressure); ρ·Redn; γp/ρ·Reft;
//   √q²·Refu; (u, v, w)·Refu, v and w 0 when the row does not carry them.
void gas_node_values(const GasScales& g, const double* row, int k, ViewBuffers& b);

// The row of node i in node records of `stride` values each; stops the run
// when they hold no row i, the message led by `views` ("Gmsh gas views")
// and naming what is missing (`missing`: "row in the node state").
const double* node_row(std::span<const double> records, std::size_t stride, int32_t i,
                       const char* views, const char* missing);
// The same, null where there is no row i.
const double* node_row_at(std::span<const double> records, std::size_t stride, int32_t i);

// Node i of a state array into position k; stops the run when the state has
// no row i.
void gather_gas_node(const GasScales& g, std::span<const double> state, int32_t i, int k,
                     ViewBuffers& b);

// The six gas views of one call.
class GasViewSet {
 public:
  void open(const std::array<ViewDef, GAS_VIEWS>& defs, int32_t ndt,
            NotFinite bad = NotFinite::AsIs);
  // One record of the element or face in the buffers into each view.
  void write(const RecordNodes& r, const ViewBuffers& b);
  // The same records into texts 0..5 of a block made in a thread, `coords`
  // the text of the record's coordinates; false where write would stop.
  bool block_records(TextBlock& block, const RecordNodes& r, const ViewBuffers& b,
                     std::string_view coords) const;
  // The units of the six files, and the values not finite their blocks
  // wrote as 0 added to each.
  std::array<int, GAS_VIEWS> units() const;
  // The bytes block_records appends to each text for a record of `nodes` nodes.
  std::array<std::size_t, GAS_VIEWS> record_bytes(int nodes) const;
  void add_not_finite(const std::array<int64_t, GAS_VIEWS>& changed);
  void close();

 private:
  std::array<ViewFile, GAS_VIEWS> files_;
};

void GMSH_VOL_PG(std::span<const int32_t> ELEM_TABLE, std::span<const double> UCONS,
                 std::span<const double> NODE_COORD, std::span<const int32_t> NODE_LIST);

void GMSH_SRF_PG(std::span<const int32_t> ELEM_TABLE, std::span<const int32_t> face_elem,
                 std::span<const int32_t> face_side, std::span<const int32_t> face_type,
                 std::span<const double> UCONS, std::span<const double> NODE_COORD,
                 std::span<const int32_t> NODE_LIST);

// A k-epsilon run: UTURB holds KMIDEF values per node, the flow's IDEF
// first, then rho k and rho epsilon.  The six gas views and the views of k
// and epsilon ("k_", "epsilon_"), in the units of the node results.
void GMSH_VOL_TB(std::span<const int32_t> ELEM_TABLE, std::span<const double> UTURB,
                 std::span<const double> NODE_COORD, std::span<const int32_t> NODE_LIST);

// The space-marching mesh: IELTY the node count of each element, NOD the
// element-node table with MAXNPE entries per element, XYZ IDIM coordinates
// per node, NTUU the conservative state in the deck's units (written
// without the reference values).
void GMSH_VOL_SLAR(std::span<const int32_t> IELTY, std::span<const double> NTUU,
                   std::span<const double> XYZ, std::span<const int32_t> NOD);

}  // namespace tharsil::post
