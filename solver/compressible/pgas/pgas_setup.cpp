// Set-up of the perfect-gas family: the deck replayed into the layout, the
// mesh tables, boundary conditions and normals, the coefficient store and
// the initial state, then the time loop and the final force integration.
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_start.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/wall_sides.hpp"

namespace tharsil {

PgasArrays pgas_prepare(PgasArrays a, const PgasMode* mode) {
  if (C.is_conical() && !mode)
    rt::fatal({"The conical methods (meth = fco, con, wco) run in the conical mode of the",
               "perfect-gas family, which this run does not have.", "Program stop"});
  const bool conical = mode != nullptr;
  if (conical) mode->refuse_deck();
  if (C.ITLOCA == 0 && !(C.DT > 0))
    rt::fatal({"The deck gives no time step: a run without local time steps (loco = on) needs",
               "dt = (a positive number) in its flow-control section (*flcn).", "Program stop"});
  const bool turbulent = C.ITURB == 1;
  // a mode may carry more (the conical methods the axial velocity)
  const int32_t idef = C.IDIM + 2 + (conical ? mode->extra_unknowns : 0);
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
  if (conical) mode->refuse_mesh(a);
  pgas::need_start_state();

  const topo::ElemTable elem = pgas::elem_of(a);
  const BFaceList faces = pgas::faces_of(a);
  PACK_SIDES(faces, elem);
  RENUM_ELEM(a.node_list, a.elem_table, a.node_map, st);

  if (C.IFACER != 0 && C.IVSCO == 1) WALL_NOSLIP(a.state, faces, elem, a.node_list, flow_kind(C));
  BCDSBAK(a.state, a.fixed, a.ibn, a.ifr, a.node_map, a.normals, flow_kind(C));
  {
    static const rt::Format f("(A,I12,' words')");
    rt::say_note({rt::format_text(f, {"Memory used to store input data =", C.MEMINP})});
  }
  if (conical) {
    // The mode builds the store, the boundary data and the start state of
    // its planes itself.
    mode->refuse_flags(a);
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

  BND_FLAGS(a.coord, a.node_list, faces, elem, a.ibn, a.ifr, a.normals, a.fixed, flow_kind(C),
            a.node_num);
  if (C.ISAVNM == 1) BNODE_TABLE(a.ibn, a.ifr, a.normals, a.node_num);
  rt::say_note({"Complete normal direction calculations"});

  // the far-field conditions of a laminar run read the start state of the
  // far-field nodes alone
  RES_ZERO(a.state, a.res, a.mass, a.uref,
           turbulent ? std::span<const int32_t>{} : a.ifr.first(static_cast<std::size_t>(C.INODE)));
  if (turbulent) TURB_INIT(a.state);
  if ((C.IWALL == 1 || C.IFACER != 0) && C.IVSCO == 0)
    WALL_NOSLIP(a.state, faces, elem, a.node_list, flow_kind(C));
  if (C.IREST == 1) {
    if (turbulent)
      RSTRD_TB(a.state, a.node_map, a.fixed);
    else
      RESTART_RD(a.state, FlowRecord::compressible, a.node_num);
  }
  if (C.IVSCO == 1) WALL_FIX(a.state, a.fixed, a.ibn, flow_kind(C));
  if (C.NPERI != 0) PERI_COPY(a.state, a.fixed, a.peri_pairs);
  pgas::drop_unstreamed_store_file();
  return a;
}

void PGAS_SETUP(PgasArrays a, const PgasMode* mode) {
  a = pgas_prepare(a, mode);
  if (mode) {
    mode->march(a);
    if (C.NSTOR == 0 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);
    return;
  }
  if (C.ITURB == 1)
    TURB_MARCH(a);
  else
    PGAS_MARCH(a);
  pgas::march_finished();
  const topo::ElemTable elem = pgas::elem_of(a);
  const BFaceList faces = pgas::faces_of(a);
  if (C.IFACEF == 1) {
    rt::say_note({"Integration of Lift and Drag coefficients"});
    SURFLOAD(a.state, a.coord, faces, a.node_list, elem,
             {.record = FlowRecord::compressible, .elements = element_use(C)},
             pgas::viscous_kernels());
  }
  if (U.ICOMPU != 0) rt::units::delete_if_open(U.ICOMPU);
}

void TURB_SETUP(PgasArrays a) { PGAS_SETUP(a); }

}  // namespace tharsil
