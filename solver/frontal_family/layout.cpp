// The store rule and the memory report of the frontal families' layouts.
#include <algorithm>
#include <limits>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/frontal_family/frontal_family.hpp"

namespace tharsil {

namespace {

// Words of the store slice from its start, by the family's rule; NSTOR,
// NSHPBF and NCON set.
int64_t store_words(int64_t start, const FrontalStoreRule& r) {
  const int64_t blocks = C.IDIM == 3 ? 400 : 500;
  const int64_t preset = int64_t{C.NTOL} * blocks;
  // Mode 2 only when the deck asks for it (MEMORY 2): a slice with less
  // than the reserve free would leave the frontal solver's first vectors no
  // room either, so too little room stops the run here instead of
  // switching to recomputation.
  const StoreRules rules{.reserve = r.reserve,
                         .first_blocks = blocks,
                         .fit_buffer = r.fit_buffer,
                         .recompute = r.recompute && C.MEMORY == 2};
  StorePlan plan = plan_store(start, rules);
  if (r.cap_at_preset && plan.nstor == 1 && plan.nshpbf > preset && preset > 0) {
    plan.words = preset * C.NDOUB;
    C.NSHPBF = C.NCON = preset;
  }
  return std::max(plan.words, r.least_words);
}

void say_report(int64_t start, int64_t memuse, const FrontalReport& rep) {
  if (rep.silent) return;
  if (C.IADPRT == 1) {
    rt::say(rt::list_text({"MEMORY =", C.MEMORY, " , NCON = ", static_cast<long long>(C.NCON)}));
    say_iadr(rep.trace_width, true);
  }
  if (rep.short_form) {
    const std::string nstor = rt::list_text({"NSTOR = ", C.NSTOR});
    const std::string used =
        rt::list_text({"MEMORY SPACE USED =", static_cast<long long>(memuse), " WORDS"});
    rt::say_screen(nstor);
    rt::say_screen(used);
    rt::say_log(nstor);
    rt::say_log(used);
    rt::say(rt::list_text(
        {"MEMORY SPACE USED =", static_cast<float>(memuse) * 0x1p-18f, " MEGA BYTE"}));
  } else {
    const MemoryLine used[] = {{"Memory space used by source code = ", memuse, 8}};
    rt::say(rep.gap);
    say_memory_lines(used);
    if (C.NSTOR != 0) {
      const int64_t store_all = C.NDOUB * C.MEMTOL + (rep.store_after_start ? start + 1000 : 0);
      const MemoryLine lines[] = {
          {"Memory size set by program         = ", megabytes(C.MAXWORDS), 12, " MegaBytes"},
          {"Memory store all shape function    = ", megabytes(store_all), 12, " MegaBytes"},
          {"Memory needed to run this problem  = ", megabytes(memuse), 12, " MegaBytes"},
          {"Maximum integer blank common number= ", C.MAXWORDS},
      };
      rt::say(rep.gap);
      say_memory_lines(lines);
    }
  }
  if (memuse >= C.MAXWORDS) stop_too_large(memuse, false);
}

}  // namespace

int lay_out_store(std::size_t rows, int64_t start, const FrontalStoreRule& store,
                  const FrontalReport& report) {
  C.NEQT = int64_t{C.INODE} * C.IDEF;
  const int last = end_entry(rows);
  iadr(last) = start + store_words(start, store);
  C.NLAST = last;
  const int64_t memuse = iadr(last);
  C.LOFRNT = static_cast<int32_t>(std::min<int64_t>(memuse, std::numeric_limits<int32_t>::max()));
  C.MEMUSE = C.LOFRNT;
  say_report(start, memuse, report);
  return last;
}

}  // namespace tharsil
