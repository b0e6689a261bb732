// Entry of the gas-particle family and the layout of the Eulerian run in WORK.
#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/twophase/lagrangian.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

namespace {

constexpr int kStore = 33;    // IADR(33) starts the coefficient store
constexpr int kLayout = 34;   // NLAST after Adrs1: IADR(34) ends the store
constexpr int kEntries = 37;  // with room for the node lists of Adrs2

// The reserve above the store and the mode-1 buffer fitted to the free words.
constexpr StoreRules kStoreRules{
    .reserve = 1000, .first_blocks = 500, .fit_buffer = true, .recompute = true};

}  // namespace

// Node rows of K = KMIDEF values with one thermal wall word per node after
// them; arrays 8 and 30 hold the two predicted element states, 31 and 32
// are reserved (no view).
std::array<Slice<PgasArrays>, EUL_ARRAYS> eul_slices() {
  using V = PgasArrays;
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, nd = C.NDOUB, bcd = C.IBCD;
  const int64_t k = C.KMIDEF;
  const int64_t wp = std::max<int64_t>(C.NPLANE, 1);
  const int64_t wa = (C.MONO == Method::gas || C.MONO == Method::nod || C.MONO == Method::conical) ? 1 : C.Jwave;
  const bool cone = C.is_conical();
  return {{
      // the boundary flags keep a viscous-node block after the flags
      ints(1, &V::ibn, (bcd + 2) * n),
      ints(2, &V::ifr, (bcd + 1) * n).room(bcd == 1 ? nd * n : IR(n)),
      ints(3, &V::elem_table, (C.IELMAT + 4) * e).room((C.IELMAT + 4) * IR(e)),
      ints(4, &V::face_elem, C.NFACE),
      ints(5, &V::face_side, C.NFACE),
      ints(6, &V::face_type, C.NFACE),
      reals(7, &V::state, (k + 1) * n),
      reals(8, &V::pred1, e * k),
      reals(9, &V::res, 2 * k * n).room(nd * 2 * (k + 1) * n),
      reals(10, &V::coord, dim * n),
      ints(11, &V::node_list, C.NCONN),
      reals(12, &V::mass, n),
      reals(13, &V::normals, 2 * dim * n).room(nd * nd * n * (cone ? 3 : dim)),
      ints(14, &V::fixed, (k + 1) * n),
      reals(15, &V::yavg, e),
      reals(16, &V::dt_elem, e),
      reals(17, &V::dt_node, n),
      ints(18, &V::adj_ptr, 3 * n),
      ints(19, &V::adj_elems, C.NCONN),
      ints(20, &V::elem_map, C.NEMAX),
      ints(21, &V::node_map, C.NOMAX),
      ints(22, &V::node_inv, C.NOMAX),
      ints(23, &V::node_num, C.NOMAX),
      reals(24, &V::uref, (k + 1) * n),
      reals(25, &V::plane_factor, wp),
      reals(26, &V::plane_zloc, wp),
      reals(27, &V::sw_b, wa * n),
      reals(28, &V::sw_a, wa * n),
      reals(29, &V::sw_s, wa * n),
      reals(30, &V::pred2, e * k),
      reals(31, &V::cone_xy, 0).room(nd * n * (cone ? dim : k)),
      reals(32, &V::cone_hist, 0).room(nd * (k + 1) * n * (cone ? 2 : 1)),
  }};
}

void Adrs1() {
  C.NSHPBF = static_cast<int64_t>(C.NTOL) * 500;
  C.NEQT = static_cast<int64_t>(C.IDEF) * C.INODE;
  const auto rows = eul_slices();
  place_store(lay_out<PgasArrays>(rows, kEntries), kLayout, "Adrs1");
}

void place_store(int64_t start, int layout_end, const char* routine) {
  C.NCON = C.MEMTOL;
  const StorePlan plan = plan_store(start, kStoreRules);
  if (plan.nstor == 1 && plan.nshpbf <= 0)
    rt::fatal({"Insufficient memory to run this problem: the element coefficient records",
               "do not fit, and the words left stream no block of them.", "Program stop"});
  end_store_layout(start, plan.words, layout_end, routine);
}

void Adrs2() { append_node_lists("Adrs2"); }

PgasArrays eul_arrays() {
  PgasArrays a;
  take_views<PgasArrays>(eul_slices(), a);
  store_and_lists(a, kStore, kLayout);
  return a;
}

void store_and_lists(PgasArrays& a, int store, int layout_end) {
  a.store =
      rt::WORK.doubles(iadr(store), std::max<int64_t>((iadr(layout_end) - iadr(store)) / 2, 0));
  if (C.NLAST >= layout_end + 2) {
    a.far_list = rt::WORK.ints(C.LOFR, 2 * static_cast<int64_t>(C.NFRNOD));
    a.wall_list = rt::WORK.ints(C.LOBC, 2 * static_cast<int64_t>(C.NBCNOD));
  }
}

void SOLGAS() {
  if (C.ILAGR == 1) {
    LAG_ENTRY();
    return;
  }
  if (C.ILAGR != 0) return;
  Adrs1();
  EUL_SETUP(eul_arrays());
}

}  // namespace tharsil
