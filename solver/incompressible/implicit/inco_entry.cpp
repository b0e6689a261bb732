// Entry of the incompressible family and the layout of the implicit run's
// arrays in WORK.
#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/incompressible/implicit/inco.hpp"

namespace tharsil {

namespace {

constexpr int kLast = 22;  // IADR(22) ends the store slice

// Arrays 1..20; the store (21) follows.  A row without room() takes its
// view's own words.
std::array<Slice<IncArrays>, INC_SLICES - 1> inc_slices() {
  using V = IncArrays;
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, nd = C.NDOUB, bcd = C.IBCD;
  const int64_t w = nd * n, idef = C.IDEF;
  // the wall flags carry the no-slip block after the IBCD blocks
  const int64_t ibn = (bcd + 2) * n;
  return {{
      ints(1, &V::ibn, ibn).room(std::max(bcd == 1 ? w : IR(n), IR(ibn))),
      ints(2, &V::ifr, (bcd + 1) * n).room(std::max(bcd == 1 ? w : IR(n), IR((bcd + 1) * n))),
      ints(3, &V::elem_table, (C.IELMAT + 4) * e),
      ints(4, &V::face_elem, C.NFACE),
      ints(5, &V::face_side, C.NFACE),
      ints(6, &V::face_type, C.NFACE),
      reals(7, &V::state, (idef + 1) * n),
      reals(8, &V::eq_sol, (idef + 1) * n),
      ints(9, &V::node_list, C.NCONN),
      ints(10, &V::bc_flags, (idef + 1) * n),
      ints(11, &V::node_last, 2 * n).room(w),
      ints(12, &V::reserved, C.NCONN),
      reals(13, &V::coord, dim * n),
      ints(14, &V::elem_map, C.NEMAX),
      ints(15, &V::node_map, C.NOMAX),
      ints(16, &V::node_inv, C.NOMAX),
      ints(17, &V::node_num, C.NOMAX),
      reals(18, &V::yavg, e),
      reals(19, &V::normals, 2 * dim * n),
      ints(20, &V::node_dof, 2 * n).room(w),
  }};
}

// Store slice words from its start E: MEMORY 2 recomputes; MEMORY 1 or too
// little room streams through unit 27 with a buffer fitted to the free words
// less three integers per node, capped at the preset buffer so the frontal
// arrays fit after it; otherwise every record in WORK.
int64_t store_words(int64_t start) {
  const int64_t preset = static_cast<int64_t>(C.NTOL) * (C.IDIM == 3 ? 400 : 500);
  C.NSHPBF = preset;
  C.NCON = C.MEMTOL;
  if (C.MEMORY == 2) {
    C.NSTOR = 2;
    return 2;
  }
  const StoreRules rules{.reserve = 3 * static_cast<int64_t>(C.INODE),
                         .first_blocks = C.IDIM == 3 ? 400 : 500,
                         .fit_buffer = true,
                         .recompute = true};
  StorePlan plan = plan_store(start, rules);
  if (plan.nstor == 1 && plan.nshpbf > preset && preset > 0) {
    plan.nshpbf = preset;
    plan.words = preset * C.NDOUB;
    C.NSHPBF = C.NCON = preset;
  }
  return plan.words;
}

void report(int64_t start) {
  if (C.IADPRT == 1) {
    rt::say(rt::list_text({"MEMORY =", C.MEMORY, " , NCON = ", static_cast<long long>(C.NCON)}));
    say_iadr(8, true);
  }
  static const rt::Format used("(1X,/,1X,'Memory space used by source code = ',I8,' words')");
  rt::say(used, {static_cast<long long>(iadr(kLast))});
  if (C.NSTOR != 0) {
    static const rt::Format f(
        "(1X,/,1X,'Memory size set by program         = ',I12,' MegaBytes',/,1X,"
        "'Memory store all shape function    = ',I12,' MegaBytes',/,1X,"
        "'Memory needed to run this problem  = ',I12,' MegaBytes',/,1X,"
        "'Maximum integer blank common number= ',I12,' words')");
    rt::say(f,
            {static_cast<long long>(megabytes(C.MAXWORDS)),
             static_cast<long long>(megabytes(start + C.NDOUB * C.MEMTOL + 1000)),
             static_cast<long long>(megabytes(iadr(kLast))), static_cast<long long>(C.MAXWORDS)});
  }
  if (iadr(kLast) >= C.MAXWORDS) {
    static const rt::Format f(
        "(1X,/,/,1X,'Total memory needed is ',I12,' words',/,1X,'Program setting memory is ',"
        "I12,' words',/,1X,'Insufficient memory to run this problem',/,/,1X,'Program stop',/)");
    rt::say(f, {static_cast<long long>(iadr(kLast)), static_cast<long long>(C.MAXWORDS)});
    rt::stop(1);
  }
}

}  // namespace

void INCO_ADRS() {
  C.NEQT = static_cast<int64_t>(C.IDEF) * C.INODE;
  const auto rows = inc_slices();
  const int64_t start = lay_out<IncArrays>(rows, kLast + 8);  // IADR(21)
  iadr(kLast) = start + std::max<int64_t>(store_words(start), 2);
  C.NLAST = kLast;
  C.LOFRNT = static_cast<int32_t>(std::min<int64_t>(iadr(kLast), INT32_MAX));
  C.MEMUSE = C.LOFRNT;
  report(start);
}

IncArrays inco_arrays() {
  IncArrays a;
  take_views<IncArrays>(inc_slices(), a);
  a.store = rt::WORK.doubles(iadr(21), std::max<int64_t>((iadr(kLast) - iadr(21)) / C.NDOUB, 0));
  return a;
}

void INCO_RUN() {
  INCO_ADRS();
  PEN_SETUP(inco_arrays());
}

}  // namespace tharsil
