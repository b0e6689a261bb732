// Entry and work-array layout of the heat-conduction family.
#include "solver/heat/heat_run.hpp"

#include <algorithm>
#include <limits>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {

namespace {

constexpr int kEntries = HEAT_SLICES + 1;  // IADR(25): the first word after the store

// Words of the store slice, and NSTOR, NSHPBF, NCON: recomputed per element
// on request, streamed when asked or when less than twice the store is free,
// else all in WORK.
int64_t store_words(int64_t start) {
  C.NCON = C.MEMTOL;
  if (C.MEMORY == 2) {
    C.NSTOR = 2;
    return 2;
  }
  const int64_t free = int64_t{C.MAXWORDS} - start - 3 * int64_t{C.INODE};
  if (C.MEMORY == 1 || free < 2 * C.MEMTOL) {
    C.NSTOR = 1;
    const int64_t per = std::max<int64_t>(int64_t{C.NTOL} * C.NDOUB, 1);
    C.NSHPBF = std::max<int64_t>(free / per - 1, 0) * C.NTOL;
    C.NCON = C.NSHPBF;
    if (C.NSHPBF < C.NTOL || C.NTOL <= 0) stop_too_large(start + 2 * per, false);
    return C.NSHPBF * C.NDOUB;
  }
  C.NSTOR = 0;
  return C.MEMTOL * C.NDOUB;
}

}  // namespace

std::array<Slice<HeatArrays>, HEAT_SLICES - 1> heat_slices() {
  using V = HeatArrays;
  const int64_t n = C.INODE, e = C.NEM, nd = C.NDOUB, w = nd * n, idef = C.IDEF;
  const int64_t nf = C.NFACE, nm = C.NMATP, lm = C.LMATP, dim = C.IDIM;
  const int64_t flags = C.IBCD == 1 ? w : IR(n);
  return {{
      // behind the wall flags the viscous-wall flags of the boundary flags
      ints(1, &V::ibn, (C.IBCD + 2) * n),
      ints(2, &V::ifr, (C.IBCD + 1) * n).room(flags),
      ints(3, &V::elem_table, 5 * e)
          .room(5 * e + (5 * e) % 2),  // doubles stay on 8-byte boundaries
      ints(4, &V::face_elem, nf),
      ints(5, &V::face_side, nf),
      ints(6, &V::face_type, nf),
      reals(7, &V::face_val, 2 * nf).room(2 * nd * IR(nf)),
      reals(8, &V::node_val, (idef + 1) * n),
      reals(9, &V::eq_sol, (idef + 1) * n),
      ints(10, &V::node_list, C.NCONN),
      ints(11, &V::bc_fixed, (idef + 1) * n),
      ints(12, &V::node_use, 2 * n).room(w),  // NODE_LAST after the replay
      ints(13, &V::reserved, C.NCONN),
      reals(14, &V::coords, dim * n),
      ints(15, &V::elem_map, C.NEMAX),
      ints(16, &V::node_map, C.NOMAX),
      ints(17, &V::node_inv, C.NOMAX),
      ints(18, &V::node_num, C.NOMAX),
      reals(19, &V::yavg, e),
      reals(20, &V::normals, 2 * dim * n),
      ints(21, &V::node_dof, 2 * n).room(w),
      ints(22, &V::mat_id, nm).room(nd * (nm / 2 + 1)),
      reals(23, &V::mat_prop, nm * lm).room(nd * nd * ((nm * lm) / 2 + 1)),
  }};
}

HeatArrays heat_arrays() {
  const auto rows = heat_slices();
  HeatArrays a;
  take_views<HeatArrays>(rows, a);
  const int64_t doubles = C.NSTOR == 2 ? 1 : C.NCON;
  a.store = rt::WORK.doubles(iadr(HEAT_SLICES), std::max<int64_t>(doubles, 1));
  return a;
}

namespace {

void lay_out_conduction(int iadr_width) {
  C.NSHPBF = int64_t{C.NTOL} * (C.IDIM == 3 ? 400 : 500);
  C.NEQT = int64_t{C.INODE} * C.IDEF;
  const auto rows = heat_slices();
  const int64_t start = lay_out<HeatArrays>(rows, kEntries);
  iadr(kEntries) = start + store_words(start);
  C.NLAST = kEntries;
  C.LOFRNT =
      static_cast<int32_t>(std::min<int64_t>(iadr(kEntries), std::numeric_limits<int32_t>::max()));
  const int64_t memuse = iadr(kEntries);
  C.MEMUSE = C.LOFRNT;
  if (C.IADPRT == 1) {
    rt::say(rt::list_text({"MEMORY =", C.MEMORY, " , NCON = ", static_cast<long long>(C.NCON)}));
    say_iadr(iadr_width, true);
  }
  const MemoryLine used[] = {{"Memory space used by source code = ", memuse, 8}};
  rt::say(" ");
  say_memory_lines(used);
  if (C.NSTOR != 0) {
    const MemoryLine lines[] = {
        {"Memory size set by program         = ", megabytes(C.MAXWORDS), 12, " MegaBytes"},
        {"Memory store all shape function    = ", megabytes(C.NDOUB * C.MEMTOL), 12, " MegaBytes"},
        {"Memory needed to run this problem  = ", megabytes(memuse), 12, " MegaBytes"},
        {"Maximum integer blank common number= ", C.MAXWORDS},
    };
    rt::say(" ");
    say_memory_lines(lines);
  }
  if (memuse >= C.MAXWORDS) stop_too_large(memuse, false);
}

}  // namespace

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
