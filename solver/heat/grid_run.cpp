// Entry, work-array layout and set-up of the grid-smoothing run: the mesh as
// read is the computational domain, the new coordinates its unknowns.
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/heat/user_grid.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back_input.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/surface_loads.hpp"

namespace tharsil {

namespace {

// The mesh arrays with the words this layout gives them; the store follows.
std::vector<Slice<GridArrays>> grid_rows() {
  const int64_t n = C.INODE, e = C.NEM, nd = C.NDOUB, u = nd * IR(n), idef = C.IDEF;
  const int64_t dim = C.IDIM;
  FrontalWords words;
  words.ifr = C.IBCD == 1 ? u : IR(n);
  words.elem_table = 5 * IR(e);
  words.state = (idef + 1) * u;
  words.eq_sol = (idef + 1) * u;
  words.node_last = u;
  words.coord = dim * u;
  words.yavg = IR(e) * nd;
  words.normals = 2 * dim * u;
  words.node_dof = u;
  return frontal_rows<GridArrays>(words);
}

}  // namespace

GridArrays grid_arrays() {
  GridArrays a;
  frontal_views(grid_rows(), a);
  return a;
}

// The whole store in WORK when twice it fits with 1000 words to spare, else
// streamed through the spill file with the preset buffer.
void GRID_ADRS() {
  frontal_layout(grid_rows(),
                 FrontalStoreRule{.reserve = 1000,
                                  .recompute = false,
                                  .fit_buffer = false,
                                  .cap_at_preset = false,
                                  .least_words = 0},
                 FrontalReport{.trace_width = 12, .short_form = true});
}

void GRID_BCD(std::span<double> node_val, std::span<int32_t> bc_fixed,
              std::span<const int32_t> node_map) {
  static const rt::Format head(
      "(//1X,'Total number of boundary conditions = ',I6//1X,'Normalization of boundary conditions'/)");
  rt::say(head, {C.NBCREC});
  const int32_t inode = C.INODE, idef = C.IDEF, idim = C.IDIM;
  for (int32_t i = 0; i < inode; ++i)
    for (int32_t d = 0; d < idim; ++d) bc_fixed[static_cast<std::size_t>(i * idef + d)] = 0;
  if (C.NBCREC > 0) {
    if (!rt::units::is_open(U.IBCDU))
      rt::fatal(
          {"The grid-boundary records of the deck (\"bcds.tmp\") are not open.", "Program stop"});
    rt::units::rewind(U.IBCDU);
    static const rt::Format echo("(I6,3E12.6)");
    for (int32_t r = 1; r <= C.NBCREC; ++r) {
      int32_t n = 0;
      double p[3] = {0, 0, 0};
      readback::read_record(records::grid_format(), {n, p[0], p[1], p[2]},
                            "the grid-boundary records", U.IBCDU);
      rt::Items items{n};
      for (int32_t d = 0; d < idim; ++d) items.add(p[d]);
      rt::say(echo, items.span());
      const int32_t k = n >= 1 && n <= C.NOMAX && n <= static_cast<int64_t>(node_map.size())
                            ? node_map[static_cast<std::size_t>(n - 1)]
                            : 0;
      if (k < 1 || k > inode)
        rt::fatal({"Record " + std::to_string(r) + " of the grid section (*grid) names node " +
                       std::to_string(n) + ", which is no node of the mesh",
                   "Program stop"});
      for (int32_t d = 0; d < idim; ++d) {
        const std::size_t w = static_cast<std::size_t>((k - 1) * idef + d);
        bc_fixed[w] = 1;
        node_val[w] = p[d] / C.Refl;
      }
    }
  }
  rt::units::delete_if_open(U.IBCDU);
}

void GRID_SETUP(GridArrays a) {
  if (C.IRESSH != 0 && C.NSTOR != 0)
    rt::fatal({"The saved shape functions can be taken back only when they all fit in memory;",
               "this run streams them (NSTOR = " + std::to_string(C.NSTOR) + ")", "Program stop"});
  if (rt::units::is_open(U.ISHPU[0])) rt::units::rewind(U.ISHPU[0]);
  const ReplayArrays r = a.replay_arrays();
  std::fill(a.state.begin(), a.state.end(), 0.0);
  replay_cards(r, [&](const CardBlock& b, MeshReadState& s) {
    if (b.name != "XINI") return false;
    XINIBAK_US(a.state, a.node_map, s);
    return true;
  });
  a = grid_arrays();  // INODE is the active node count now
  C.NEQT = int64_t{C.INODE} * C.IDEF;
  GRID_BCD(a.state, a.bc_flags, a.node_map);
  say_input_memory();
  frontal_boundary_flags(a);
  rt::say_note(
      {"Finishing process of input data", "", "Integration of finite element shape functions "});
  BUILD_STORE(StoreFamily::Field, a.store_arrays());
  rt::say_note(
      {"Finish finite element integration", "", "Handling boundary elements for normal direction"});
  if (C.IREST == 1) {
    rt::say(rt::list_text({" READING DATA FROM PREVIOUS CALCULATION"}));
    RESTART_RD(a.state.first(static_cast<std::size_t>(C.NEQT)), FlowRecord::none, a.node_num);
    rt::say(rt::list_text({"MEMORY OCCUPIED BY PREVIOUS  RESULTS =", 2 * C.NEQT, "WORDS"}));
  }
  if (C.NSTOR == 0 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);
  GRID_LOOP(a);
  if (C.ISAVSH == 0 && C.NSTOR == 1) rt::units::delete_if_open(U.ISHPU[0]);
  // the sums of the load faces over the mesh as read
  if (C.IFACEF == 1)
    SURFLOAD(a.state, a.coord, BFaceList{a.face_elem, a.face_side, a.face_type}, a.node_list,
             topo::ElemTable{a.elem_table, C.NEM}, FlowKind{});
}

void GRID_RUN() {
  if (C.IDIM != 2 || C.IAXIAL == 1)
    rt::fatal({"Grid smoothing moves the nodes of planar 2D meshes; this deck is " +
                   (C.IDIM == 2 ? std::string("axisymmetric") : std::to_string(C.IDIM) + "D"),
               "Program stop"});
  GRID_ADRS();
  GRID_SETUP(grid_arrays());
}

}  // namespace tharsil
