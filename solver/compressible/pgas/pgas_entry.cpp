// Entry of the perfect-gas family and the layout of its arrays in WORK.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/element/coefficient_store.hpp"

namespace tharsil {

// Arrays 1..33 of the laminar layout, or of the k-epsilon one: node rows of
// KMIDEF values, the time-scale sums after DT_NODE, the second and third
// residual sums in arrays 31 and 32.  A row without room() takes its view's
// own words: IR(n) for n integers, NDOUB per double.
std::array<Slice<PgasArrays>, PGAS_ARRAYS> pgas_slices(bool turbulent) {
  using V = PgasArrays;
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, nd = C.NDOUB, bcd = C.IBCD;
  const int64_t w = turbulent ? C.KMIDEF : C.IDEF;  // state width
  const int64_t wp = C.NPLANE == 0 ? 1 : C.NPLANE;
  const int64_t wa = (C.MONO == Method::gas || C.MONO == Method::nod || C.MONO == Method::conical) ? 1 : C.Jwave;
  const bool cone = C.is_conical();
  return {{
      ints(1, &V::ibn, (bcd + 2) * n),
      ints(2, &V::ifr, (bcd + 1) * n).room(bcd == 1 ? nd * n : IR(n)),
      ints(3, &V::elem_table, (C.IELMAT + 4) * e).room((C.IELMAT + 4) * IR(e)),
      ints(4, &V::face_elem, C.NFACE),
      ints(5, &V::face_side, C.NFACE),
      ints(6, &V::face_type, C.NFACE),
      reals(7, &V::state, (w + 1) * n),
      reals(8, &V::pred1, e * w),
      reals(9, &V::res, 2 * w * n).room((2 * w + 1) * n * nd),
      reals(10, &V::coord, dim * n),
      ints(11, &V::node_list, C.NCONN),
      reals(12, &V::mass, n),
      // the conical wall normals have IDIM + 1 components
      reals(13, &V::normals, 2 * (cone ? dim + 1 : dim) * n).room(nd * nd * n * (cone ? 3 : dim)),
      ints(14, &V::fixed, (w + 1) * n),
      reals(15, &V::yavg, e),
      reals(16, &V::dt_elem, e),
      reals(17, &V::dt_node, (turbulent ? 2 : 1) * n).room((turbulent ? 2 * IR(n) : n) * nd),
      ints(18, &V::adj_ptr, 3 * n),
      ints(19, &V::adj_elems, C.NCONN),
      ints(20, &V::elem_map, C.NEMAX),
      ints(21, &V::node_map, C.NOMAX),
      ints(22, &V::node_inv, C.NOMAX),
      ints(23, &V::node_num, C.NOMAX),
      reals(24, &V::uref, (w + 1) * n),
      reals(25, &V::plane_factor, wp),
      reals(26, &V::plane_zloc, wp),
      reals(27, &V::sw_b, wa * n),
      reals(28, &V::sw_a, wa * n),
      reals(29, &V::sw_s, wa * n),
      reals(30, &V::pred2, e * w),
      // the conical driver's plane coordinates and state history; the
      // residual sums VISC_RES and DISS_RES of k-epsilon runs
      reals(31, turbulent ? &V::visc_res : &V::cone_xy, turbulent ? w * n : (cone ? dim * n : 0))
          .room((turbulent ? IR(n) : n) * (cone ? dim : w) * nd),
      reals(32, turbulent ? &V::diss_res : &V::cone_hist, turbulent ? w * n : 0)
          .room((turbulent && !cone ? w * IR(n) : (w + 1) * n * (cone ? 2 : 1)) * nd),
      ints(33, &V::peri_pairs, 2 * static_cast<int64_t>(C.NPERI)).room(nd * 2 * (C.NPERI / 2 + 1)),
  }};
}

namespace {

constexpr int kLayout = 35;   // NLAST after the layout: IADR(35) ends the store
constexpr int kEntries = 38;  // IADR entries, with room for the node lists of chk4d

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
  const int64_t start = lay_out<PgasArrays>(rows, kEntries);  // IADR(34), the store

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

void end_store_layout(int64_t start, int64_t store_words, int entry, const char* routine) {
  iadr(entry) = start + std::max<int64_t>(store_words, 2);
  C.NLAST = entry;
  if (C.IADPRT == 1) say_layout_trace(routine, 12, true);
  C.MEMUSE = static_cast<int32_t>(std::min<int64_t>(iadr(C.NLAST), INT32_MAX));
  static const rt::Format used("(1X,/,1X,'Memory space used by source code = ',I8,' words')");
  rt::say(used, {static_cast<long long>(iadr(C.NLAST))});
  if (C.NSTOR != 0) {
    const int64_t all = start + C.NDOUB * C.MEMTOL + 1000;
    const MemoryLine lines[] = {
        {"Memory size set by program         = ", megabytes(C.MAXWORDS), 12, " MegaBytes"},
        {"Memory store all shape function    = ", megabytes(all), 12, " MegaBytes"},
        {"Memory needed to run this problem  = ", megabytes(iadr(C.NLAST)), 12, " MegaBytes"},
        {"Maximum integer blank common number= ", C.MAXWORDS},
    };
    rt::say(" ");
    say_memory_lines(lines);
  }
  if (iadr(entry) >= C.MAXWORDS) stop_too_large(iadr(entry), true);
}

void chk4d() { append_node_lists("chk4d"); }

void append_node_lists(const char* routine, std::span<const int64_t> more) {
  const int64_t nd = C.NDOUB;
  C.LOFR = iadr(C.NLAST);
  C.LOBC = C.LOFR + std::max<int64_t>(C.NFRNOD, 1) * nd;
  int64_t end = C.LOBC + std::max<int64_t>(C.NBCNOD, 1) * nd;
  iadr(C.NLAST + 1) = C.LOBC;
  iadr(C.NLAST + 2) = end;
  C.NLAST += 2;
  for (const int64_t words : more) {
    end += words;
    iadr(++C.NLAST) = end;
  }
  if (C.IADPRT == 1) {
    rt::say(rt::list_text({std::string(routine) + ", NLAST=", C.NLAST,
                           " LOFR=", static_cast<long long>(C.LOFR),
                           " LOBC=", static_cast<long long>(C.LOBC)}));
    say_iadr(12, true);
  }
  C.MEMUSE = static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
  if (end <= C.MAXWORDS) {
    static const rt::Format w("(1X,'Total RAM space needed for this run = ',I8,' words')");
    static const rt::Format m("(1X,'Total RAM space needed for this run = ',ES10.3,' Mega-Bytes')");
    rt::say(" ");
    rt::say("");
    rt::say(w, {static_cast<long long>(end)});
    rt::say(m, {static_cast<double>(static_cast<float>(end) * 3.8146973e-06f)});
    return;
  }
  static const rt::Format need_f("(1X,'Memory needed for this run = ',I12,' bytes')");
  static const rt::Format have_f("(1X,'Memory provided by code    = ',I12,' bytes')");
  rt::say(" ");
  rt::say("");
  rt::say(" **** Insufficient memory *****");
  rt::say("");
  rt::say(need_f, {static_cast<long long>(4 * end)});
  rt::say("");
  rt::say(have_f, {static_cast<long long>(4 * static_cast<int64_t>(C.MAXWORDS))});
  rt::say("");
  rt::say(" Try using , MEMORY = 1 , option under **begin card");
  rt::say(" Program stop at chk4d");
  rt::say("");
  rt::stop(1);
}

PgasArrays pgas_arrays() {
  auto& W = rt::WORK;
  PgasArrays a;
  take_views<PgasArrays>(pgas_slices(C.ITURB == 1), a);
  a.store = W.doubles(iadr(34), std::max<int64_t>((iadr(kLayout) - iadr(34)) / 2, 0));
  if (C.NLAST >= 37) {  // the far-field list starts at LOFR = IADR(35), the wall list at LOBC
    a.far_list = W.ints(C.LOFR, 2 * static_cast<int64_t>(C.NFRNOD));
    a.wall_list = W.ints(C.LOBC, 2 * static_cast<int64_t>(C.NBCNOD));
  }
  return a;
}

void PGAS_ENTRY() {
  if (C.ITURB != 0) {
    CHK3D_TB();
    TURB_SETUP(pgas_arrays());
    return;
  }
  CHK3D();
  PGAS_SETUP(pgas_arrays());
}

}  // namespace tharsil
