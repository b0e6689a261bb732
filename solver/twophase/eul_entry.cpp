// Entry of the gas-particle family and the layout of the Eulerian run in WORK.
#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/families.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/compressible/family/layout_rows.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/twophase/lagrangian.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

namespace {

constexpr int kStore = EUL_ARRAYS + 1;  // IADR(kStore) starts the coefficient store
constexpr int kLayout = kStore + 1;     // NLAST after Adrs1: IADR(kLayout) ends the store
constexpr int kEntries = kLayout + 3;   // IADR entries: the node lists of Adrs2 and one spare

// The reserve above the store and the mode-1 buffer fitted to the free words.
constexpr StoreRules kStoreRules{
    .reserve = 1000, .first_blocks = 500, .fit_buffer = true, .recompute = true};

}  // namespace

// Node rows of K = KMIDEF values with one thermal wall word per node after
// them; arrays 8 and 30 hold the two predicted element states, 31 and 32
// are reserved (no view).
std::array<Slice<PgasArrays>, EUL_ARRAYS> eul_slices() {
  using V = PgasArrays;
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, nd = C.NDOUB;
  const int64_t k = C.KMIDEF;
  const bool cone = C.MONO == 6 || C.MONO == 7;
  const std::array<Slice<V>, EUL_ARRAYS - BASE_ROWS> own{{
      reals(8, &V::pred1, e * k),
      reals(9, &V::res, 2 * k * n).room(nd * 2 * (k + 1) * n),
      reals(17, &V::dt_node, n),
      reals(24, &V::uref, (k + 1) * n),
      reals(30, &V::pred2, e * k),
      reals(31, &V::cone_xy, 0).room(nd * n * (cone ? dim : k)),
      reals(32, &V::cone_hist, 0).room(nd * (k + 1) * n * (cone ? 2 : 1)),
  }};
  // the boundary flags keep a viscous-node block after the flags
  return layout_table(base_rows<V>(k, dim), own);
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
