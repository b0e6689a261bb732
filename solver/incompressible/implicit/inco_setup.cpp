// Set-up of the implicit incompressible run: the deck replayed into the
// layout, boundary values and flags, the coefficient store, the restart,
// then the time loop and the lift and drag integration.
#include <algorithm>
#include <cstdio>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/incompressible/implicit/inco.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/wall_sides.hpp"

namespace tharsil {

namespace {

const char* method_word() { return C.MONO == Method::mix ? "mix" : C.MONO == Method::con ? "con" : "pen"; }

// What the run cannot take, before anything is read back.
void check_controls() {
  if (C.IDIM != 2 && C.IDIM != 3)
    rt::fatal({"The implicit incompressible solver runs 2D, axisymmetric and 3D meshes;",
               "this deck is " + std::to_string(C.IDIM) + "D (dime in the execution section).",
               "Program stop"});
  if ((C.MONO == Method::pen || C.MONO == Method::con) && !(C.DLAMDA > 0))
    rt::fatal({"The penalty method (meth = " + std::string(method_word()) +
                   ") needs a positive penalty coefficient;",
               "the property section (*prop) gives dla = " + short_num(C.DLAMDA) + ".",
               "Program stop"});
  if (!(C.DT > 0))
    rt::fatal({"Each implicit step needs a positive time step: the flow-control section",
               "(*flcn) gives dt = " + short_num(C.DT) + " (a large dt marches a steady run).",
               "Program stop"});
  check_shape_restart();
}

// The mixed method carries the pressure at the corners of the quadratic
// kinds only.
void check_mixed_kinds(const IncArrays& a) {
  if (C.MONO != Method::mix) return;
  for (int32_t e = 1; e <= C.NEM; ++e) {
    const int32_t npe = a.elem_table[static_cast<std::size_t>(e - 1)];
    if (mixed_kind_taken(C.IDIM, npe)) continue;
    rt::fatal({"Element " + std::to_string(deck_element(a, e)) + " has " + std::to_string(npe) +
                   " nodes: the mixed method (meth = mix) takes, in " + std::to_string(C.IDIM) +
                   "D, only",
               std::string(C.IDIM == 2 ? "6-node triangles and 8- or 9-node quadrilaterals"
                                       : "10-node tetrahedra and 18-, 20- or 27-node elements") +
                   "; use meth = pen for this mesh.",
               "Program stop"});
  }
}

}  // namespace

std::string short_num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

void check_shape_restart() {
  if (C.IRESSH != 0 && C.NSTOR != 0)
    rt::fatal({"The saved shape functions (rest = 2 or 3) are read back only into memory;",
               "this run streams or recomputes them (MEMORY = " + std::to_string(C.MEMORY) +
                   "): restart with rest = 1.",
               "Program stop"});
}

int32_t deck_element(const IncArrays& a, int32_t e) {
  for (std::size_t k = 0; k < a.elem_map.size(); ++k)
    if (a.elem_map[k] == e) return static_cast<int32_t>(k + 1);
  return e;
}

MeshReadState INC_READ_BACK(IncArrays& a, std::span<int32_t> peri_pairs) {
  ReplayArrays r = a.replay_arrays();
  r.peri_pairs = peri_pairs;
  MeshReadState st = replay_cards(r);
  a = inco_arrays();  // INODE is the active node count now
  C.NEQT = static_cast<int64_t>(C.IDEF) * C.INODE;

  const topo::ElemTable elem{a.elem_table, C.NEM};
  PACK_SIDES(BFaceList{a.face_elem, a.face_side, a.face_type}, elem);
  RENUM_ELEM(a.node_list, a.elem_table, a.node_map, st);
  return st;
}

void INC_INPUT_DONE() {
  static const rt::Format f("(1X,/,/,1X,'Memory used to store input data =',I12,' words',/)");
  rt::say(f, {C.MEMINP});
}

void INC_STORE(const IncArrays& a) {
  if (C.NSTOR == 2) {
    rt::say_note({"The shape functions are calculated on every time step",
                  "Total simulation time will be longer ! ", "", "If you added more RAM or hardisk",
                  "Then all the shape functions can be put in RAM or ", "stored in the hardisk",
                  "and the shape functions are only calculated once",
                  "Total simulation time may reduce very much"});
    return;
  }
  rt::say_note({"Integration of finite element shape functions "});
  if (C.IRESSH != 0) {
    rt::say(" Reading shape functions back from saving unit");
    static const rt::Format f("(1X,'Total number of information = ',I12)");
    rt::say(f, {static_cast<long long>(C.MEMTOL)});
  }
  BUILD_STORE(C.MONO == Method::art ? StoreFamily::ArtComp : StoreFamily::Field, a.store_arrays());
  rt::say_note(
      {"Finish finite element integration", "", "Handling boundary elements for normal direction"});
}

void INC_LIFT_DRAG(const IncArrays& a) {
  if (C.IFACEF != 1) return;
  rt::say_note({"Integration of Lift and Drag coefficients"});
  // the one integration of the run is its last step's, whose tables it
  // prints (the stream-function pass has set the step count back to 1)
  const int32_t steps = C.NDT;
  C.NDT = std::max(C.NDT, C.ITER);
  SURFLOAD(a.state, a.coord, BFaceList{a.face_elem, a.face_side, a.face_type}, a.node_list,
           topo::ElemTable{a.elem_table, C.NEM});
  C.NDT = steps;
}

void PEN_SETUP(IncArrays a) {
  check_controls();
  INC_READ_BACK(a);
  check_mixed_kinds(a);

  BCDSBAK(a.state, a.bc_flags, a.ibn, a.ifr, a.node_map, a.normals);
  INC_INPUT_DONE();
  frontal_boundary_flags(a);
  rt::say_note({"Finishing process of input data"});
  INC_STORE(a);
  if (C.IREST == 1) RESTART_RD(a.state, a.node_num);
  WALL_FIX(a.state, a.bc_flags, a.ibn);
  if (C.NSTOR == 0 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);

  PEN_LOOP(a);

  if (C.ISAVSH == 0 && C.NSTOR == 1) rt::units::delete_if_open(U.ISHPU[0]);
  INC_LIFT_DRAG(a);
}

}  // namespace tharsil
