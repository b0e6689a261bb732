// The frontal solver's slices at the end of WORK, in two stages, and the
// family members' report texts.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/frontal/frontal.hpp"

namespace tharsil {

namespace {

struct Member {
  const char* stage1_trace;
  int stage1_width;
  const char* stage2_screen;
  const char* stage2_log;
  int stage2_width;
  bool block_a;       // free-format insufficient-memory block, with its stop line
  const char* stop1;  // block A stop lines
  const char* stop2;
  int report_iw, report_ew;  // memory report fields
  // The memory report: the formatted upper-case lines of the implicit
  // incompressible run, the lower-case ones, or the free-format words and
  // megabytes of the explicit incompressible run.
  enum class Report { Upper, Lower, Listed } report;
  bool explicit_run = false;  // the explicit run's trace and log text
};

const Member& member(FrontFamily f) {
  static const Member inc{"IN SUBROUTINE, WATCK2, NLAST=",
                          8,
                          "in watck3, kLAST=",
                          "in watck3, KLAST=",
                          8,
                          true,
                          "PROGRAM STOP AT SUB.WATCK2",
                          "PROGRAM STOP AT SUB.WATCK3",
                          10,
                          10,
                          Member::Report::Upper};
  static const Member explicit_inc{nullptr,
                                   8,
                                   "velck3, NLAST=",
                                   "velck3, NLAST=",
                                   8,
                                   true,
                                   "PROGRAM STOP AT sub.velck3",
                                   "PROGRAM STOP AT sub.velck3",
                                   10,
                                   10,
                                   Member::Report::Listed,
                                   true};
  static const Member heat{"IN SUBROUTINE, adrht2, NLAST=",
                           12,
                           "in adrht3, kLAST=",
                           "in adrht3, KLAST=",
                           12,
                           false,
                           "",
                           "",
                           10,
                           10,
                           Member::Report::Lower};
  static const Member user{"IN SUBROUTINE, usrad2, NLAST=",
                           8,
                           "in usrad3, kLAST=",
                           "in usrad3, KLAST=",
                           8,
                           false,
                           "",
                           "",
                           10,
                           10,
                           Member::Report::Lower};
  static const Member grid{"IN SUBROUTINE, usrad2, NLAST=",
                           12,
                           "in usrad3, kLAST=",
                           "in usrad3, KLAST=",
                           12,
                           false,
                           "",
                           "",
                           12,
                           12,
                           Member::Report::Lower};
  switch (f) {
    case FrontFamily::Inc:
      return inc;
    case FrontFamily::IncExplicit:
      return explicit_inc;
    case FrontFamily::Heat:
      return heat;
    case FrontFamily::User:
      return user;
    case FrontFamily::Grid:
      return grid;
  }
  return inc;
}

// Words of an integer vector of n entries.
int64_t int_words(int64_t n) { return n + n % C.NDOUB; }

// A field of at least w columns that holds v (integers never go to asterisks).
int width_for(int64_t v, int w) {
  return std::max<int>(w, static_cast<int>(std::to_string(v).size()));
}

void set_iadr(int k, int64_t v) {
  const std::size_t need = static_cast<std::size_t>(C.NLAST + 7);
  if (IADR.size() < need) IADR.resize(need, 0);
  IADR.at(static_cast<std::size_t>(k - 1)) = v;
}

// IADR(1 .. last), five to a line.
void say_front_iadr(int width, int last) {
  const rt::Format f("(5(1X,I" + std::to_string(width) + "))");
  rt::Items items;
  for (int k = 1; k <= last; ++k)
    items.add(static_cast<long long>(IADR.at(static_cast<std::size_t>(k - 1))));
  rt::say(f, items.span());
}

// The insufficient-memory report of a layout ending at `end`, then the stop.
// Its advice names MEMORY = 1 only when the coefficient store lies in WORK;
// otherwise it says by how many words the frontal arrays do not fit.
[[noreturn]] void insufficient(const Member& m, int64_t end, bool stage2) {
  const int64_t needed = 4 * end, provided = 4 * int64_t{C.MAXWORDS};
  const bool advice = C.NSTOR == 0 && C.MEMTOL > 0;
  const std::string over =
      " The frontal arrays do not fit by " + std::to_string(end - int64_t{C.MAXWORDS}) + " words";
  if (m.block_a) {
    rt::say(rt::list_text({"**** Insufficient memory *****"}));
    rt::say(rt::list_text({" memory needed = ", static_cast<long long>(needed), " bytes"}));
    rt::say(rt::list_text({" memory provide= ", static_cast<long long>(provided), " bytes"}));
    const std::string try_text = advice ? rt::list_text({" Try using , MEMORY = 1 , parameter"}) : over;
    rt::say_screen(try_text);
    rt::say_log(m.explicit_run && advice ? try_text + " " : try_text);
    rt::say(rt::list_text({stage2 ? m.stop2 : m.stop1}));
  } else {
    const std::string w = std::to_string(width_for(std::max(needed, provided), 8));
    const rt::Format f(
        "(1X,'*************** Insufficient memory **************',/,1X,'memory needed = ',I" + w +
        ",' bytes',/,1X,'memory provide= ',I" + w + ",' bytes')");
    rt::say(f, {static_cast<long long>(needed), static_cast<long long>(provided)});
    rt::say(advice ? std::string(" Try using , MEMORY = 1 , parameter") : over);
    rt::say(" Program will stop here");
  }
  rt::stop(1);
}

void set_memuse(int64_t end) {
  FR.MEMUSE = end;
  C.MEMUSE = static_cast<int32_t>(std::min<int64_t>(end, std::numeric_limits<int32_t>::max()));
}

}  // namespace

FrontScratch front_stage1(FrontFamily family) {
  const Member& m = member(family);
  const int64_t lo = C.LOFRNT, n = FR.NTDOF;
  const int64_t w1 = int_words(n);
  FR.LFRNT[0] = lo + w1;
  FR.LFRNT[1] = FR.LFRNT[0] + w1;
  const int64_t end = FR.LFRNT[1] + w1;
  set_iadr(C.NLAST, lo);
  set_iadr(C.NLAST + 1, FR.LFRNT[0]);
  set_iadr(C.NLAST + 2, FR.LFRNT[1]);
  set_iadr(C.NLAST + 3, end);
  set_memuse(end);
  if (C.IADPRT == 1 && m.stage1_trace != nullptr) {
    rt::say(rt::list_text({m.stage1_trace, C.NLAST}));
    say_front_iadr(m.stage1_width, C.NLAST + 3);
  }
  if (end > C.MAXWORDS) insufficient(m, end, false);
  return {rt::WORK.ints(lo, n), rt::WORK.ints(FR.LFRNT[0], n), rt::WORK.ints(FR.LFRNT[1], n)};
}

FrontArrays front_stage2(FrontFamily family, ElementOrderRef order) {
  const Member& m = member(family);
  const int64_t lo = C.LOFRNT, nd = C.NDOUB, wav = FR.MAXWAV;
  const int64_t w1 = int_words(FR.NTDOF), w2 = int_words(wav), w3 = int_words(FR.KELIMI);
  auto& L = FR.LFRNT;
  L[0] = lo + w1;
  L[1] = L[0] + w2;
  L[2] = L[1] + w2;
  L[3] = L[2] + w3;
  L[4] = L[3] + nd * wav;
  L[5] = L[4] + nd * wav * wav;
  int64_t end = 0;
  if (int64_t{C.MAXWORDS} - L[5] - 1000 < nd * FR.KEL) {
    FR.KELCOR = FR.KEL / 4;
    FR.IFDISK = 1;
    end = L[5] + 2 * FR.KELCOR;
  } else {
    FR.KELCOR = FR.KEL;
    FR.IFDISK = 0;
    end = L[5] + nd * FR.KEL;
    // A store in core needs no spill file; the explicit run keeps it open
    // for its later solves and closes it itself.
    if (!m.explicit_run && rt::units::is_open(U.IFRNT))
      rt::units::close(U.IFRNT, rt::units::Disp::Delete);
  }
  set_iadr(C.NLAST, lo);
  for (int k = 0; k < 6; ++k) set_iadr(C.NLAST + 1 + k, L[static_cast<std::size_t>(k)]);
  set_iadr(C.NLAST + 7, end);
  if (C.IADPRT == 1 && m.explicit_run) {
    rt::say(rt::list_text({m.stage2_screen, C.NLAST, " LOFR=", static_cast<long long>(C.LOFR),
                           " LOBC=", static_cast<long long>(C.LOBC)}));
    say_front_iadr(m.stage2_width, C.NLAST + 7);
  } else if (C.IADPRT == 1) {
    rt::say_screen(rt::list_text({m.stage2_screen, C.NLAST + 7}));
    rt::say_log(rt::list_text({m.stage2_log, C.NLAST + 7}));
    say_front_iadr(m.stage2_width, C.NLAST + 7);
  }
  set_memuse(end);
  const double mb = static_cast<double>(static_cast<float>(end) * 3.8146973e-06f);
  const std::string iw = std::to_string(width_for(end, m.report_iw));
  const std::string ew = std::to_string(m.report_ew);
  if (m.report == Member::Report::Listed) {
    // the same three records on the screen and then on the log
    const std::string lines[] = {
        rt::list_text({" "}),
        rt::list_text({"MEMORY SPACE USED BY SOURCE CODE =", static_cast<long long>(end), " WORDS"}),
        rt::list_text({"MEMORY NEEDED IS =", static_cast<long long>(end / 262144), " MEGA-BYTE"})};
    for (const std::string& l : lines) rt::say_screen(l);
    for (const std::string& l : lines) rt::say_log(l);
  } else if (m.report == Member::Report::Upper) {
    rt::say(" ");
    rt::say(
        rt::Format("(1X,'MEMORY USED BY SOURCE CODE =',I" + iw +
                   ",' WORDS',/,1X,'MEMORY USED BY SOURCE CODE =',E" + ew + ".2,' MEGA-BYTES')"),
        {static_cast<long long>(end), mb});
  } else {
    rt::say(
        rt::Format("(1X,/,1X,'Memory used by source code = ',I" + iw +
                   ",' words',/,1X,'Memory used by source code = ',E" + ew + ".2,' Mega-byte')"),
        {static_cast<long long>(end), mb});
  }
  if (end > C.MAXWORDS) insufficient(m, end, true);
  const int64_t record = 2 * int64_t{FR.WIDEST_STORED} + 3;
  if (FR.IFDISK == 1 && record > FR.KELCOR)
    rt::fatal({"Frontal store: a front of " + std::to_string(FR.WIDEST_STORED) +
                   " equations makes records of " + std::to_string(record) +
                   " doubles, more than the in-core block of " + std::to_string(FR.KELCOR),
               "The store needs " + std::to_string(L[5] + nd * FR.KEL + 1000) +
                   " words to stay in core; " + std::to_string(C.MAXWORDS) + " are provided",
               "Program stop"});
  FrontArrays a;
  const int64_t ntdof = FR.NTDOF, kelimi = FR.KELIMI;
  a.fixed_eq = rt::WORK.ints(lo, ntdof);
  a.keep_pos = rt::WORK.ints(L[0], wav);
  a.khed = rt::WORK.ints(L[1], wav);
  a.mhed = rt::WORK.ints(L[2], kelimi);
  a.front_rhs = rt::WORK.doubles(L[3], wav);
  a.front_mat = rt::WORK.doubles(L[4], wav * wav);
  a.eq_store = rt::WORK.doubles(L[5], FR.KELCOR);
  a.order = std::move(order);
  a.figures = FR;
  return a;
}

FrontArrays front_prepare(FrontFamily family, std::span<const int32_t> elem_table,
                          std::span<const int32_t> node_list, std::span<int32_t> node_last,
                          std::span<const int32_t> node_dof, std::span<const double> v,
                          std::span<const int32_t> f, std::span<double> eq_sol) {
  LAST_ELEM(elem_table, node_list, node_last);
  const FrontScratch s1 = front_stage1(family);
  FRONT_INIT(v, eq_sol, f, node_dof, s1.fixed_eq);
  return front_stage2(family, FRONT_SIZE(elem_table, node_list, node_last, node_dof, s1.fixed_eq,
                                         s1.khed, s1.keep_pos));
}

}  // namespace tharsil
