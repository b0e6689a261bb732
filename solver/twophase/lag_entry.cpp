// The layout of the Lagrangian two-phase run in WORK: the perfect-gas arrays
// of the gas, the particle records, their node maps, the traced particles and
// their histories, then the coefficient store.
#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/twophase/lagrangian.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

namespace {

constexpr int kStore = 35;    // IADR(35) starts the coefficient store
constexpr int kLayout = 36;   // NLAST after Adrls1: IADR(36) ends the store
constexpr int kEntries = 39;  // with room for the node lists of Adrs2_LG

using L = LagArrays;
using P = PgasArrays;

Slice<L> li(int entry, std::span<int32_t> P::*v, int64_t n) { return ints<L>(entry, v, n); }
Slice<L> re(int entry, std::span<double> P::*v, int64_t n) { return reals<L>(entry, v, n); }

}  // namespace

PartProps part_props(const PartRecord& R, const double* rec) {
  PartProps p;
  p.d = R.rad >= 0 ? 2.0 * rec[R.rad] * C.DREF : C.DREF;
  p.rho = R.den >= 0 ? rec[R.den] : C.DENP;
  p.cp = R.cp >= 0 ? rec[R.cp] : C.PARCPC;
  return p;
}

// The gas arrays in the slots of the perfect-gas views (node rows of IDEF
// values with the thermal wall word after them), then the particle arrays.
std::array<Slice<L>, LAG_ARRAYS> lag_slices() {
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, nd = C.NDOUB, bcd = C.IBCD;
  const int64_t d = C.IDEF, rn = IR(n), rel = IR(e);
  const int64_t wa = (C.MONO == 2 || C.MONO == 4 || C.MONO == 6) ? 1 : C.Jwave;
  const int64_t wroom = wa == 1 ? nd * n : nd * rn * C.Jwave;
  const bool cone = C.MONO == 6 || C.MONO == 7;
  const int64_t np = C.NPART, nt = C.NTRAC, rec = C.NPREC;
  const int64_t steps = int64_t(C.ITER) + 1;
  return {{
      // the boundary flags keep a viscous-node block after the flags
      li(1, &P::ibn, (bcd + 2) * n),
      li(2, &P::ifr, (bcd + 1) * n).room(bcd == 1 ? nd * rn : rn),
      li(3, &P::elem_table, (C.IELMAT + 4) * e).room((C.IELMAT + 4) * rel),
      li(4, &P::face_elem, C.NFACE),
      li(5, &P::face_side, C.NFACE),
      li(6, &P::face_type, C.NFACE),
      re(7, &P::state, (d + 1) * n).room(nd * (d + 1) * rn),
      re(8, &P::pred1, e * d).room(nd * d * rel),
      re(9, &P::res, 2 * d * n).room(nd * 2 * d * rn),
      re(10, &P::coord, dim * n).room(nd * dim * rn),
      li(11, &P::node_list, C.NCONN),
      re(12, &P::mass, n).room(nd * rn),
      re(13, &P::normals, 2 * dim * n).room(cone ? nd * 3 * nd * n : nd * 2 * dim * rn),
      li(14, &P::fixed, (d + 1) * n),
      re(15, &P::yavg, e).room(nd * rel),
      re(16, &P::dt_elem, e).room(nd * rel),
      re(17, &P::dt_node, n).room(nd * rn),
      li(18, &P::adj_ptr, 3 * n),
      li(19, &P::adj_elems, C.NCONN),
      li(20, &P::elem_map, C.NEMAX),
      li(21, &P::node_map, C.NOMAX),
      li(22, &P::node_inv, C.NOMAX),
      li(23, &P::node_num, C.NOMAX),
      re(24, &P::uref, (d + 1) * n).room(nd * (d + 1) * rn),
      re(25, &P::sw_b, wa * n).room(wroom),
      re(26, &P::sw_a, wa * n).room(wroom),
      re(27, &P::sw_s, wa * n).room(wroom),
      re(28, &P::pred2, e * d).room(nd * d * rel),
      li(29, &P::peri_pairs, 2 * int64_t(C.NPERI)).room(2 * IR(C.NPERI)),
      // room for 2 (NPART / 2 + 1) records, two words a double
      reals<L>(30, &L::part_rec, 2 * rec * (np / 2 + 1)).room(4 * rec * (np / 2 + 1)),
      ints<L>(31, &L::part_node, np),
      ints<L>(32, &L::node_part, n),
      ints<L>(33, &L::trac_list, nt),
      reals<L>(34, &L::traj_hist, steps * (2 * dim + 1) * nt).room(steps * (4 * dim + 2) * IR(nt)),
  }};
}

void Adrls1() {
  C.NSHPBF = static_cast<int64_t>(C.NTOL) * 500;
  C.NPREC = 2 * C.IDIM + C.IPRAD + C.IPDEN + C.IPCP + 2;
  C.NEQT = static_cast<int64_t>(C.IDEF) * C.INODE;
  const auto rows = lag_slices();
  place_store(lay_out<L>(rows, kEntries), kLayout, "Adrls1");
}

void Adrs2_LG() { append_node_lists("Adrs2_LG"); }

LagArrays lag_arrays() {
  LagArrays a;
  take_views<L>(lag_slices(), a);
  store_and_lists(a, kStore, kLayout);
  return a;
}

void LAG_ENTRY() {
  Adrls1();
  LAG_SETUP(lag_arrays());
}

}  // namespace tharsil
