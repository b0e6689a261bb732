// Set-up of the perfect-gas family: the deck replayed into the layout, the
// mesh tables, boundary conditions and normals, the coefficient store and
// the initial state, then the time loop and the final force integration.
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_start.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/pgas/pgas_internal.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "solver/marching/conical/cone.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/wall_sides.hpp"

namespace tharsil {

namespace pgas {

namespace {

void plane_kernel(std::span<const double> U, std::span<const int32_t> list, int32_t s,
                  std::span<double, MAXVFLUX> fv, std::span<double, MAXVFLUX> gv,
                  std::span<double, MAXVFLUX> hv, std::span<double, 2> elavg) {
  VISC_PL(U, fv, gv, hv, list, s, matrices_of(EW), elavg);
}

void axial_kernel(std::span<const double> U, std::span<const int32_t> list, int32_t s,
                  std::span<double, MAXVFLUX> fv, std::span<double, MAXVFLUX> gv,
                  std::span<double, MAXVFLUX> hv, std::span<double, 2>) {
  VISC_AX(U, fv, gv, hv, list, s, matrices_of(EW));
}

static_assert(MAXVFLUX == MAXVISC, "the wall-load and viscous kernels share their arrays' size");

}  // namespace

ReplayArrays replay_arrays(const PgasArrays& a) {
  ReplayArrays r = mesh_replay_arrays(a, a.coord, a.adj_ptr, a.state);
  r.plane_factor = a.plane_factor;
  r.plane_zloc = a.plane_zloc;
  r.peri_pairs = a.peri_pairs;
  return r;
}

const ViscousKernels& viscous_kernels() {
  static const ViscousKernels k{plane_kernel, axial_kernel};
  return k;
}

}  // namespace pgas

namespace {

bool kind_taken(int32_t idim, int32_t npe) {
  if (npe < 1 || npe > PGAS_MAXNPE) return false;
  switch (idim) {
    case 1:
      return npe >= 2 && npe <= 4;
    case 2:
      return npe == 3 || npe == 4;
    case 3:
      return npe == 4 || npe == 5 || npe == 6 || npe == 8;
    default:
      return false;
  }
}

const char* kinds_text(int32_t idim) {
  switch (idim) {
    case 1:
      return "lines of 2, 3 or 4 nodes";
    case 2:
      return "triangles of 3 nodes and quadrilaterals of 4 nodes";
    default:
      return "tetrahedra, pyramids, prisms and hexahedra of 4, 5, 6 and 8 nodes";
  }
}

// The card list holds the initial values of the deck.
bool has_initial_values() {
  for (int k = C.ICARD1; k <= C.NCARD; ++k)
    if (card(k).compare(0, 4, "XINI") == 0) return true;
  return false;
}

}  // namespace

void check_element_kinds(const PgasArrays& a) {
  check_element_kinds(a.elem_table, a.elem_map, "perfect-gas");
}

void check_element_kinds(std::span<const int32_t> elem_table, std::span<const int32_t> elem_map,
                         const char* solver) {
  const int32_t nem = C.NEM, idim = C.IDIM;
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t npe = elem_table[static_cast<std::size_t>(e - 1)];
    if (kind_taken(idim, npe)) continue;
    const int32_t number = pgas::input_element(elem_map, e);
    rt::fatal({"Element " + std::to_string(number) + " has " + std::to_string(npe) +
                   " nodes: the " + std::string(solver) + " solver takes, in " +
                   std::to_string(idim) + "D, only",
               std::string(kinds_text(idim)) + ".", "Program stop"});
  }
}

int32_t pgas::input_element(std::span<const int32_t> elem_map, int32_t e) {
  for (std::size_t k = 0; k < elem_map.size(); ++k)
    if (elem_map[k] == e) return static_cast<int32_t>(k + 1);
  return e;
}

void pgas::need_start_state() {
  if (C.IREST != 1 && !has_initial_values())
    rt::fatal({"The deck has no initial-value section (*init): no node of the mesh has a start.",
               "Give every node its start there (or start from a restart file, rest = 1).",
               "Program stop"});
}

PgasArrays pgas_prepare(PgasArrays a) {
  const bool conical = C.is_conical();
  if (conical) cone_refuse_deck();
  if (C.ITLOCA == 0 && !(C.DT > 0))
    rt::fatal({"The deck gives no time step: a run without local time steps (loco = on) needs",
               "dt = (a positive number) in its flow-control section (*flcn).", "Program stop"});
  const bool turbulent = C.ITURB == 1;
  // the conical methods carry the axial velocity as well
  const int32_t idef = C.IDIM + (conical ? 3 : 2);
  if (C.IDEF != idef || C.KMIDEF != C.IDEF + (turbulent ? 2 : 0))
    rt::fatal({"The perfect-gas solver carries " + std::to_string(idef) +
                   " flow variables per node in " + std::to_string(C.IDIM) +
                   "D; this run has IDEF = " + std::to_string(C.IDEF) +
                   " and KMIDEF = " + std::to_string(C.KMIDEF) + ".",
               "Program stop"});

  // Replay of the card list into the layout (the section file is deleted).
  MeshReadState st = replay_cards(pgas::replay_arrays(a));
  a = pgas_arrays();  // INODE is the active node count now
  C.NEQT = static_cast<int64_t>(C.IDEF) * C.INODE;
  check_element_kinds(a);
  if (conical) cone_refuse_mesh(a);
  pgas::need_start_state();

  const topo::ElemTable elem = pgas::elem_of(a);
  const BFaceList faces = pgas::faces_of(a);
  PACK_SIDES(faces, elem);
  RENUM_ELEM(a.node_list, a.elem_table, a.node_map, st);

  if (C.IFACER != 0 && C.IVSCO == 1) WALL_NOSLIP(a.state, faces, elem, a.node_list);
  BCDSBAK(a.state, a.fixed, a.ibn, a.ifr, a.node_map, a.normals);
  {
    static const rt::Format f("(A,I12,' words')");
    rt::say_note({rt::format_text(f, {"Memory used to store input data =", C.MEMINP})});
  }
  if (conical) {
    // The conical driver builds the store, the boundary data and the start
    // state of its plane itself.
    cone_refuse_flags(a);
    return a;
  }
  if (!turbulent) rt::say_note({"Finishing process of input data"});

  if (C.NSTOR == 2 && !turbulent) {
    say_recompute_notice();
  } else {
    if (turbulent)
      rt::say_note({"Finishing process of input data", "",
                    "Integration of finite element shape functions "});
    else
      rt::say_note({"Integration of finite element shape functions "});
    if (C.IRESSH != 0) {
      static const rt::Format f1("(1X,'Reading shape functions back from tempory unit = ',I12)");
      static const rt::Format f2("(1X,'Shape functions will be stored in RAM          = ',I2)");
      rt::say(f1, {static_cast<long long>(C.MEMTOL)});
      rt::say(f2, {C.NSTOR});
    }
    BUILD_STORE(StoreFamily::Compressible, pgas::store_of(a));
    rt::say_note({"Finish finite element integration", "",
                  "Handling boundary elements for normal direction"});
  }

  BND_FLAGS(a.coord, a.node_list, faces, elem, a.ibn, a.ifr, a.normals, a.fixed, a.node_num);
  if (C.ISAVNM == 1) BNODE_TABLE(a.ibn, a.ifr, a.normals, a.node_num);
  rt::say_note({"Complete normal direction calculations"});

  RES_ZERO(a.state, a.res, a.mass, a.uref);
  if (turbulent) TURB_INIT(a.state);
  if ((C.IWALL == 1 || C.IFACER != 0) && C.IVSCO == 0)
    WALL_NOSLIP(a.state, faces, elem, a.node_list);
  if (C.IREST == 1) {
    if (turbulent)
      RSTRD_TB(a.state, a.node_map, a.fixed);
    else
      RESTART_RD(a.state, a.node_num);
  }
  if (C.IVSCO == 1) WALL_FIX(a.state, a.fixed, a.ibn);
  if (C.NPERI != 0) PERI_COPY(a.state, a.fixed, a.peri_pairs);
  // The spill file is read by the steps in mode 1 only (and kept when the
  // deck saves the shape functions).
  if (C.NSTOR != 1 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);
  return a;
}

void PGAS_SETUP(PgasArrays a) {
  a = pgas_prepare(a);
  if (C.is_conical()) {
    CONE_MARCH(a);
    if (C.NSTOR == 0 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);
    return;
  }
  if (C.ITURB == 1)
    TURB_MARCH(a);
  else
    PGAS_MARCH(a);
  const topo::ElemTable elem = pgas::elem_of(a);
  const BFaceList faces = pgas::faces_of(a);
  rt::say_note({"Complete numerical integration"});

  if (C.ISAVSH == 0 && C.NSTOR == 1) rt::units::delete_if_open(U.ISHPU[0]);
  if (C.IFACEF == 1) {
    rt::say_note({"Integration of Lift and Drag coefficients"});
    SURFLOAD(a.state, a.coord, faces, a.node_list, elem, pgas::viscous_kernels());
  }
  if (U.ICOMPU != 0) rt::units::delete_if_open(U.ICOMPU);
}

void TURB_SETUP(PgasArrays a) { PGAS_SETUP(a); }

}  // namespace tharsil
