// Entry, work-array layout and set-up of the grid-smoothing run: the mesh as
// read is the computational domain, the new coordinates its unknowns.
#include <algorithm>
#include <limits>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/heat/user_grid.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back_input.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/surface_loads.hpp"

namespace tharsil {

namespace {

constexpr int kEntries = GRID_SLICES + 1;  // IADR(22): the first word after the store

std::array<Slice<GridArrays>, GRID_SLICES - 1> grid_slices() {
  using V = GridArrays;
  const int64_t n = C.INODE, e = C.NEM, nd = C.NDOUB, u = nd * IR(n), idef = C.IDEF;
  const int64_t nf = C.NFACE, dim = C.IDIM;
  const int64_t flags = C.IBCD == 1 ? u : IR(n);
  return {{
      // behind the wall flags the viscous-wall flags of the boundary flags
      ints(1, &V::ibn, (C.IBCD + 2) * n),
      ints(2, &V::ifr, (C.IBCD + 1) * n).room(flags),
      ints(3, &V::elem_table, 5 * e).room(5 * IR(e)),
      ints(4, &V::face_elem, nf),
      ints(5, &V::face_side, nf),
      ints(6, &V::face_type, nf),
      reals(7, &V::node_val, (idef + 1) * n).room((idef + 1) * u),
      reals(8, &V::eq_sol, (idef + 1) * n).room((idef + 1) * u),
      ints(9, &V::node_list, C.NCONN),
      ints(10, &V::bc_fixed, (idef + 1) * n),
      ints(11, &V::node_use, 2 * n).room(u),  // NODE_LAST after the replay
      ints(12, &V::reserved, C.NCONN),
      reals(13, &V::coords, dim * n).room(dim * u),
      ints(14, &V::elem_map, C.NEMAX),
      ints(15, &V::node_map, C.NOMAX),
      ints(16, &V::node_inv, C.NOMAX),
      ints(17, &V::node_num, C.NOMAX),
      reals(18, &V::yavg, e).room(IR(e) * nd),
      reals(19, &V::normals, 2 * dim * n).room(2 * dim * u),
      ints(20, &V::node_dof, 2 * n).room(u),
  }};
}

}  // namespace

GridArrays grid_arrays() {
  const auto rows = grid_slices();
  GridArrays a;
  take_views<GridArrays>(rows, a);
  a.store = rt::WORK.doubles(iadr(GRID_SLICES), std::max<int64_t>(C.NCON, 1));
  return a;
}

void GRID_ADRS() {
  C.NSHPBF = int64_t{C.NTOL} * (C.IDIM == 3 ? 400 : 500);
  C.NEQT = int64_t{C.IDEF} * C.INODE;
  const auto rows = grid_slices();
  const int64_t start = lay_out<GridArrays>(rows, kEntries);
  // the whole store in WORK when twice it fits, else streamed through the spill file
  if (C.MEMORY == 1 || int64_t{C.MAXWORDS} - start - 1000 < 2 * C.MEMTOL) {
    C.NSTOR = 1;
    C.NCON = C.NSHPBF;
  } else {
    C.NSTOR = 0;
    C.NCON = C.MEMTOL;
  }
  iadr(kEntries) = start + C.NCON * C.NDOUB;
  C.NLAST = kEntries;
  const int64_t memuse = iadr(kEntries);
  C.LOFRNT = static_cast<int32_t>(std::min<int64_t>(memuse, std::numeric_limits<int32_t>::max()));
  C.MEMUSE = C.LOFRNT;
  if (C.IADPRT == 1) {
    rt::say(rt::list_text({"MEMORY =", C.MEMORY, " , NCON = ", static_cast<long long>(C.NCON)}));
    say_iadr(12, true);
  }
  rt::say_screen(rt::list_text({"NSTOR = ", C.NSTOR}));
  rt::say_screen(rt::list_text({"MEMORY SPACE USED =", static_cast<long long>(memuse), " WORDS"}));
  rt::say_log(rt::list_text({"NSTOR = ", C.NSTOR}));
  rt::say_log(rt::list_text({"MEMORY SPACE USED =", static_cast<long long>(memuse), " WORDS"}));
  rt::say(
      rt::list_text({"MEMORY SPACE USED =", static_cast<float>(memuse) * 0x1p-18f, " MEGA BYTE"}));
  if (memuse >= C.MAXWORDS) stop_too_large(memuse, false);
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
  const ReplayArrays r = conduction_replay_arrays(a);
  std::fill(a.node_val.begin(), a.node_val.end(), 0.0);
  replay_cards(r, [&](const CardBlock& b, MeshReadState& s) {
    if (b.name != "XINI") return false;
    XINIBAK_US(a.node_val, a.node_map, s);
    return true;
  });
  a = grid_arrays();  // INODE is the active node count now
  C.NEQT = int64_t{C.INODE} * C.IDEF;
  GRID_BCD(a.node_val, a.bc_fixed, a.node_map);
  say_input_memory();
  const topo::ElemTable elem{a.elem_table, C.NEM};
  const BFaceList faces{a.face_elem, a.face_side, a.face_type};
  BND_FLAGS(a.coords, a.node_list, faces, elem, a.ibn, a.ifr, a.normals, a.bc_fixed, a.node_num);
  if (C.ISAVNM == 1) BNODE_TABLE(a.ibn, a.ifr, a.normals, a.node_num);
  rt::say_note(
      {"Finishing process of input data", "", "Integration of finite element shape functions "});
  BUILD_STORE(StoreFamily::Field,
              StoreArrays{a.coords, a.node_list, a.elem_table, a.yavg, a.store});
  rt::say_note(
      {"Finish finite element integration", "", "Handling boundary elements for normal direction"});
  if (C.IREST == 1) {
    rt::say(rt::list_text({" READING DATA FROM PREVIOUS CALCULATION"}));
    RESTART_RD(a.node_val.first(static_cast<std::size_t>(C.NEQT)), a.node_num);
    rt::say(rt::list_text({"MEMORY OCCUPIED BY PREVIOUS  RESULTS =", 2 * C.NEQT, "WORDS"}));
  }
  if (C.NSTOR == 0 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);
  GRID_LOOP(a);
  if (C.ISAVSH == 0 && C.NSTOR == 1) rt::units::delete_if_open(U.ISHPU[0]);
  // the sums of the load faces over the mesh as read
  if (C.IFACEF == 1) SURFLOAD(a.node_val, a.coords, faces, a.node_list, elem);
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
