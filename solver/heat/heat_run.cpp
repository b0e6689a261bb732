// Entry and work-array layout of the heat-conduction family.
#include "solver/heat/heat_run.hpp"

#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {

namespace {

// The mesh arrays with the words this layout gives them, the face values
// after the face lists and the material table after NODE_DOF.
std::vector<Slice<HeatArrays>> heat_rows() {
  using V = HeatArrays;
  const int64_t n = C.INODE, e = C.NEM, nd = C.NDOUB, w = nd * n;
  const int64_t nf = C.NFACE, nm = C.NMATP, lm = C.LMATP;
  FrontalWords words;
  words.ifr = C.IBCD == 1 ? w : IR(n);
  words.elem_table = 5 * e + (5 * e) % 2;  // doubles stay on 8-byte boundaries
  words.node_last = w;
  words.node_dof = w;
  return frontal_rows<V>(words, {reals<V>(0, &V::face_val, 2 * nf).room(2 * nd * IR(nf))},
                         {ints<V>(0, &V::mat_id, nm).room(nd * (nm / 2 + 1)),
                          reals<V>(0, &V::mat_prop, nm * lm).room(nd * nd * ((nm * lm) / 2 + 1))});
}

// The store recomputed per element on request, streamed when asked or when
// less than twice the store is free, else all in WORK.
void lay_out_conduction(int trace_width) {
  frontal_layout(heat_rows(),
                 FrontalStoreRule{.reserve = 3 * int64_t{C.INODE},
                                  .recompute = true,
                                  .fit_buffer = true,
                                  .cap_at_preset = false,
                                  .least_words = 0},
                 FrontalReport{.trace_width = trace_width});
}

}  // namespace

HeatArrays heat_arrays() {
  HeatArrays a;
  frontal_views(heat_rows(), a);
  return a;
}

void HEAT_ADRS() { lay_out_conduction(12); }

void usrad1() {
  rt::say(rt::list_text({"in usrad1; idef =", C.IDEF}));
  lay_out_conduction(8);
}

void HEAT_RUN() {
  HEAT_ADRS();
  HEAT_SETUP(heat_arrays());
}

void USER_RUN() {
  if (C.IDEF < 1 || C.IDEF > 9)
    rt::fatal({"A user run solves 1 to 9 unknowns per node (var1 .. var9); the deck gives " +
                   std::to_string(C.IDEF) + " (equa = ... in the *exec section)",
               "Program stop"});
  usrad1();
  USER_SETUP(heat_arrays());
}

}  // namespace tharsil
