// Entry of the reacting-flow family and the layout of its arrays in WORK.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/families.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/compressible/family/core.hpp"
#include "solver/compressible/family/layout_rows.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/realgas/rgas.hpp"

namespace tharsil {

namespace {

constexpr int kStore = RGAS_ARRAYS + 1;  // IADR(kStore) starts the coefficient store
constexpr int kLayout = kStore + 1;      // NLAST after CHK3D_RG: IADR(kLayout) ends the store
constexpr int kEntries = kLayout + 5;    // with the node lists and three flux arrays of CHK4D_RG

// The reserve above the store and the mode-1 buffer fitted to the free words.
constexpr StoreRules kStoreRules{
    .reserve = 1000, .first_blocks = 500, .fit_buffer = true, .recompute = true};

}  // namespace

// Node rows of K = KMIDEF values with one wall word per node after them;
// element records of Lelmdo doubles in arrays 8 and 30, far-field records of
// Lelmdo per node in 24; the library work arrays in 33 to 36.
std::array<Slice<RgasArrays>, RGAS_ARRAYS> rgas_slices() {
  using V = RgasArrays;
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, nd = C.NDOUB;
  const int64_t k = C.KMIDEF, le = RGS.Lelmdo, lu = RGS.LUOLD;
  const bool cone = C.MONO == 6 || C.MONO == 7;
  const std::array<Slice<V>, RGAS_ARRAYS - BASE_ROWS> own{{
      reals(8, &V::elmdo, e * le),
      reals(9, &V::res, 2 * (k + 1) * n),
      reals(17, &V::dt_node, n),
      reals(24, &V::farrec, le * n),
      reals(30, &V::elmdo1, e * le),
      reals(31, &V::elem_work, cone ? dim * n : 3 * k),
      reals(32, &V::uold, lu * n * (cone ? 2 : 1)),
      ints(33, &V::iknwrk, C.LENIWK),
      reals(34, &V::rknwrk, C.LENRWK).room(nd * IR(C.LENRWK)),
      ints(35, &V::itlwrk, C.LTPIWK),
      reals(36, &V::rtlwrk, C.LTPRWK).room(nd * IR(C.LTPRWK)),
  }};
  // the wall flags keep the no-slip block the boundary flags write after them
  return layout_table(base_rows<V>(k, dim), own);
}

void CHK3D_RG() {
  C.NSHPBF = static_cast<int64_t>(C.NTOL) * 500;
  C.KMIDEF = C.IDEF + C.Kmix * C.Nspecs;
  C.NEQT = static_cast<int64_t>(C.INODE) * C.KMIDEF;
  RGS.Lelmdo = C.KMIDEF + 2;
  RGS.LUOLD =
      C.KMIDEF + 2 * C.IVSCO + 3 + (C.Kmix == 1 ? C.Nspecs * (C.KREACT + C.Kduff + C.Kenduf) : 0);
  const auto rows = rgas_slices();
  const int64_t start = lay_out<RgasArrays>(rows, kEntries);  // IADR(kStore), the store
  C.NCON = C.MEMTOL;
  const StorePlan plan = plan_store(start, kStoreRules);
  end_store_layout(start, plan.words, kLayout, "CHK3D");
}

void CHK4D_RG() {
  const int64_t flux = static_cast<int64_t>(C.NDOUB) * std::max(C.MAXNPE, 1) * C.KMIDEF;
  const int64_t more[] = {flux, flux, flux};
  append_node_lists("chk4d", more);
}

RgasArrays rgas_arrays() {
  RgasArrays a;
  take_views<RgasArrays>(rgas_slices(), a);
  a.store =
      rt::WORK.doubles(iadr(kStore), std::max<int64_t>((iadr(kLayout) - iadr(kStore)) / 2, 0));
  if (C.NLAST >= kLayout + 5) {
    a.far_list = rt::WORK.ints(C.LOFR, 2 * static_cast<int64_t>(C.NFRNOD));
    a.wall_list = rt::WORK.ints(C.LOBC, 2 * static_cast<int64_t>(C.NBCNOD));
    const int64_t flux = static_cast<int64_t>(std::max(C.MAXNPE, 1)) * C.KMIDEF;
    a.fvrg = rt::WORK.doubles(iadr(kLayout + 2), flux);
    a.gvrg = rt::WORK.doubles(iadr(kLayout + 3), flux);
    a.hvrg = rt::WORK.doubles(iadr(kLayout + 4), flux);
  }
  return a;
}

void RGAS_ENTRY() {
  if (C.NEM < 1 || C.INODE < 1 || C.NTOL < 1)
    rt::fatal({"The reacting-flow run has no mesh: the deck gives " + std::to_string(C.NEM) +
                   " elements and " + std::to_string(C.INODE) + " nodes.",
               "Give the element (*elem) and node (*node) sections of the mesh.", "Program stop"});
  CHK3D_RG();
  RGAS_SETUP(rgas_arrays());
}

}  // namespace tharsil
