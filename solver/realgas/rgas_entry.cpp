// Entry of the reacting-flow family and the layout of its arrays in WORK.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/realgas/rgas.hpp"

namespace tharsil {

namespace {

constexpr int kStore = 37;    // IADR(37) starts the coefficient store
constexpr int kLayout = 38;   // NLAST after CHK3D_RG: IADR(38) ends the store
constexpr int kEntries = 43;  // with the five arrays of CHK4D_RG

// The reserve above the store and the mode-1 buffer fitted to the free words.
constexpr StoreRules kStoreRules{
    .reserve = 1000, .first_blocks = 500, .fit_buffer = true, .recompute = true};

}  // namespace

// Node rows of K = KMIDEF values with one wall word per node after them;
// element records of Lelmdo doubles in arrays 8 and 30, far-field records of
// Lelmdo per node in 24; the library work arrays in 33 to 36.
std::array<Slice<RgasArrays>, RGAS_ARRAYS> rgas_slices() {
  using V = RgasArrays;
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, nd = C.NDOUB, bcd = C.IBCD;
  const int64_t k = C.KMIDEF, le = RGS.Lelmdo, lu = RGS.LUOLD;
  const int64_t wp = std::max<int64_t>(C.NPLANE, 1);
  const int64_t wa = (C.MONO == Method::gas || C.MONO == Method::nod || C.MONO == Method::conical) ? 1 : C.Jwave;
  const bool cone = C.is_conical();
  return {{
      // the wall flags keep the no-slip block the boundary flags write after them
      ints(1, &V::ibn, (bcd + 2) * n),
      ints(2, &V::ifr, (bcd + 1) * n).room(bcd == 1 ? 2 * n : IR(n)),
      ints(3, &V::elem_table, (C.IELMAT + 4) * e).room((C.IELMAT + 4) * IR(e)),
      ints(4, &V::face_elem, C.NFACE),
      ints(5, &V::face_side, C.NFACE),
      ints(6, &V::face_type, C.NFACE),
      reals(7, &V::state, (k + 1) * n),
      reals(8, &V::elmdo, e * le),
      reals(9, &V::res, 2 * (k + 1) * n),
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
      reals(24, &V::farrec, le * n),
      reals(25, &V::plane_factor, wp),
      reals(26, &V::plane_zloc, wp),
      reals(27, &V::sw_b, wa * n),
      reals(28, &V::sw_a, wa * n),
      reals(29, &V::sw_s, wa * n),
      reals(30, &V::elmdo1, e * le),
      reals(31, &V::elem_work, cone ? dim * n : 3 * k),
      reals(32, &V::uold, lu * n * (cone ? 2 : 1)),
      ints(33, &V::iknwrk, C.LENIWK),
      reals(34, &V::rknwrk, C.LENRWK).room(nd * IR(C.LENRWK)),
      ints(35, &V::itlwrk, C.LTPIWK),
      reals(36, &V::rtlwrk, C.LTPRWK).room(nd * IR(C.LTPRWK)),
  }};
}

void CHK3D_RG() {
  C.NSHPBF = static_cast<int64_t>(C.NTOL) * 500;
  C.KMIDEF = C.IDEF + C.Kmix * C.Nspecs;
  C.NEQT = static_cast<int64_t>(C.INODE) * C.KMIDEF;
  RGS.Lelmdo = C.KMIDEF + 2;
  RGS.LUOLD =
      C.KMIDEF + 2 * C.IVSCO + 3 + (C.Kmix == 1 ? C.Nspecs * (C.KREACT + C.Kduff + C.Kenduf) : 0);
  const auto rows = rgas_slices();
  const int64_t start = lay_out<RgasArrays>(rows, kEntries);  // IADR(37), the store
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
