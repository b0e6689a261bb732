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

void PEN_SETUP(IncArrays a) {
  PEN_PREPARE(a);
  PEN_LOOP(a);

  if (C.ISAVSH == 0 && C.NSTOR == 1) rt::units::delete_if_open(U.ISHPU[0]);
  INC_LIFT_DRAG(a);
}

void PEN_PREPARE(IncArrays& a) {
  check_controls();
  INC_READ_BACK(a);
  check_mixed_kinds(a);

  BCDSBAK(a.state, a.bc_flags, a.ibn, a.ifr, a.node_map, a.normals, flow_kind(C));
  INC_INPUT_DONE();
  frontal_boundary_flags(a);
  rt::say_note({"Finishing process of input data"});
  INC_STORE(a);
  if (C.IREST == 1) RESTART_RD(a.state, FlowRecord::incompressible, a.node_num);
  WALL_FIX(a.state, a.bc_flags, a.ibn, flow_kind(C));
  if (C.NSTOR == 0 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);
}

}  // namespace tharsil
