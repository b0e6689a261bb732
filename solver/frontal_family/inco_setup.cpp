// The set-up steps both incompressible runs take on the replayed deck: the
// read-back with the sides packed and the elements renumbered, the input
// line, the coefficient store, the lift and drag integration, and the
// helpers of their refusals.
#include <algorithm>
#include <cstdio>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/frontal_family/incompressible.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "solver/mesh/wall_sides.hpp"

namespace tharsil {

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
  FlowKind kind = flow_kind(C);
  kind.record = FlowRecord::incompressible;
  SURFLOAD(a.state, a.coord, BFaceList{a.face_elem, a.face_side, a.face_type}, a.node_list,
           topo::ElemTable{a.elem_table, C.NEM}, kind);
  C.NDT = steps;
}

}  // namespace tharsil
