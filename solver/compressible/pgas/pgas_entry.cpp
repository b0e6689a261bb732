// Entry of the perfect-gas family and the layout of its arrays in WORK.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/families.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/compressible/family/layout_rows.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/element/coefficient_store.hpp"

namespace tharsil {

// Arrays 1..33 of the laminar layout, or of the k-epsilon one: node rows of
// KMIDEF values, the time-scale sums after DT_NODE, the second and third
// residual sums in arrays 31 and 32.  A row without room() takes its view's
// own words: IR(n) for n integers, NDOUB per double.
std::array<Slice<PgasArrays>, PGAS_ARRAYS> pgas_slices(bool turbulent) {
  using V = PgasArrays;
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, nd = C.NDOUB;
  const int64_t w = turbulent ? C.KMIDEF : C.IDEF;  // state width
  const bool cone = C.MONO == 6 || C.MONO == 7;
  const std::array<Slice<V>, PGAS_ARRAYS - BASE_ROWS> own{{
      reals(8, &V::pred1, e * w),
      reals(9, &V::res, 2 * w * n).room((2 * w + 1) * n * nd),
      reals(17, &V::dt_node, (turbulent ? 2 : 1) * n).room((turbulent ? 2 * IR(n) : n) * nd),
      reals(24, &V::uref, (w + 1) * n),
      reals(30, &V::pred2, e * w),
      // the conical driver's plane coordinates and state history; the
      // residual sums VISC_RES and DISS_RES of k-epsilon runs
      reals(31, turbulent ? &V::visc_res : &V::cone_xy, turbulent ? w * n : (cone ? dim * n : 0))
          .room((turbulent ? IR(n) : n) * (cone ? dim : w) * nd),
      reals(32, turbulent ? &V::diss_res : &V::cone_hist, turbulent ? w * n : 0)
          .room((turbulent && !cone ? w * IR(n) : (w + 1) * n * (cone ? 2 : 1)) * nd),
      ints(33, &V::peri_pairs, 2 * static_cast<int64_t>(C.NPERI)).room(nd * 2 * (C.NPERI / 2 + 1)),
  }};
  // the conical wall normals have IDIM + 1 components
  return layout_table(base_rows<V>(w, cone ? dim + 1 : dim), own);
}

namespace {

constexpr int kStore = PGAS_ARRAYS + 1;  // IADR(kStore) starts the coefficient store
constexpr int kLayout = kStore + 1;      // NLAST after the layout: IADR(kLayout) ends the store
constexpr int kEntries = kLayout + 3;    // IADR entries: the node lists of chk4d and one spare

// The memory summary of the laminar layout, when the store is not all in WORK.
void laminar_summary(int64_t start) {
  if (C.NSTOR == 0) return;
  const int64_t need = iadr(C.NLAST), all = start + C.NDOUB * C.MEMTOL + 1000;
  const MemoryLine lines[] = {
      {"Memory size set by program              = ", megabytes(C.MAXWORDS), 12, " MegaBytes"},
      {"Memory need to store all shape function = ", megabytes(all), 12, " MegaBytes"},
      {"Memory need to run this problem         = ", megabytes(need), 12, " MegaBytes"},
      {"Memory space set by program             = ", C.MAXWORDS},
      {"Memory space used by this problem       = ", need},
      {"Memory indicator                        = ", C.MEMORY, 2, ""},
  };
  rt::say(" ");
  say_memory_lines(lines);
}

// The memory summary of the k-epsilon layout, in every store mode.
void turbulent_summary(int64_t start) {
  const int64_t store = C.NDOUB * C.MEMTOL;
  const MemoryLine lines[] = {
      {"Total memory needed = ", start + store},
      {"Memory space needed for storing shape functions = ", store},
      {"Memory space used by source code = ", start},
      {"Program setting memory is ", C.MAXWORDS},
      {"NSTOR = ", C.NSTOR, 3, ""},
  };
  rt::say(" ");
  say_memory_lines(lines);
}

// What the laminar and the k-epsilon layouts do differently around the same table.
struct Variant {
  bool turbulent;
  bool ibk_line;         // the "ibk=" line of the wall flags' words
  StoreRules store;      // the reserve behind the store and the buffer of mode 1
  bool short_recompute;  // fewer free words than the reserve: MEMORY 2, reported
  int trace_width;       // the IADPRT table
  bool trace_blank;
  void (*summary)(int64_t start);
  bool spaced_stop;  // the too-large report with empty lines between its texts
};

const Variant kLaminar{
    .turbulent = false,
    .ibk_line = true,
    .store = {.reserve = 1'000'000, .first_blocks = 500, .fit_buffer = true, .recompute = true},
    .short_recompute = true,
    .trace_width = 12,
    .trace_blank = true,
    .summary = laminar_summary,
    .spaced_stop = false};

// A deck MEMORY of 2 is taken as 0: no recompute mode, a 1000-word reserve
// and a buffer of 500 records not fitted to the free words.
const Variant kTurbulent{
    .turbulent = true,
    .ibk_line = false,
    .store = {.reserve = 1000, .first_blocks = 500, .fit_buffer = false, .recompute = false},
    .short_recompute = false,
    .trace_width = 9,
    .trace_blank = false,
    .summary = turbulent_summary,
    .spaced_stop = true};

// Words of the store slice starting at `start`.
int64_t store_words(const Variant& v, int64_t start) {
  if (v.short_recompute && C.MAXWORDS - start < v.store.reserve) {
    // Too little room for any store: the records are recomputed every step.
    C.MEMORY = 2;
    const MemoryLine lines[] = {
        {"Source code array length = ", start, 8, ""},
        {"Maximum common array length = ", C.MAXWORDS, 8, ""},
        {"Shape function mode = ", C.MEMORY, 2, ""},
    };
    say_memory_lines(lines);
    C.NSTOR = 2;
    return 2;
  }
  return plan_store(start, v.store).words;
}

void lay_out_pgas(const Variant& v) {
  C.NSHPBF = static_cast<int64_t>(C.NTOL) * 500;
  C.NEQT = static_cast<int64_t>(C.IDEF) * C.INODE;
  if (v.ibk_line) {
    const int64_t ibk = (static_cast<int64_t>(C.IBCD) + 2) * C.INODE;
    rt::say(rt::list_text(
        {"ibk=", static_cast<long long>(ibk), " ibn=", static_cast<long long>(IR(ibk))}));
  }
  const auto rows = pgas_slices(v.turbulent);
  const int64_t start = lay_out<PgasArrays>(rows, kEntries);  // IADR(kStore), the store

  C.NCON = C.MEMTOL;
  iadr(kLayout) = start + std::max<int64_t>(store_words(v, start), 2);
  C.NLAST = kLayout;
  if (C.IADPRT == 1) say_layout_trace("CHK3D", v.trace_width, v.trace_blank);
  C.MEMUSE = static_cast<int32_t>(std::min<int64_t>(iadr(C.NLAST), INT32_MAX));
  v.summary(start);
  if (iadr(kLayout) >= C.MAXWORDS) stop_too_large(iadr(kLayout), v.spaced_stop);
}

}  // namespace

void CHK3D() { lay_out_pgas(kLaminar); }

void CHK3D_TB() { lay_out_pgas(kTurbulent); }

PgasArrays pgas_arrays() {
  auto& W = rt::WORK;
  PgasArrays a;
  take_views<PgasArrays>(pgas_slices(C.ITURB == 1), a);
  a.store = W.doubles(iadr(kStore), std::max<int64_t>((iadr(kLayout) - iadr(kStore)) / 2, 0));
  if (C.NLAST >=
      kLayout + 2) {  // the far-field list starts at LOFR = IADR(kLayout), the wall list at LOBC
    a.far_list = W.ints(C.LOFR, 2 * static_cast<int64_t>(C.NFRNOD));
    a.wall_list = W.ints(C.LOBC, 2 * static_cast<int64_t>(C.NBCNOD));
  }
  return a;
}

void PGAS_ENTRY() { pgas_entry(nullptr); }

void pgas_entry(const PgasMode* mode) {
  if (C.ITURB != 0)
    CHK3D_TB();
  else
    CHK3D();
  PGAS_SETUP(pgas_arrays(), mode);
}

}  // namespace tharsil
