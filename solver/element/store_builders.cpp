// The coefficient store builders: every element integrated once, in element
// order, its record written into the store (memory mode) or packed into
// blocks streamed to the s9 file (disk mode).
#include <algorithm>
#include <limits>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

namespace {

enum class Member { ST1_MEM, ST2_MEM, STA_MEM, ST3_MEM, SHP2D, ST2_DISK, STA_DISK, ST3_DISK };

int member_dim(Member m) {
  switch (m) {
    case Member::ST1_MEM:
    case Member::SHP2D:
      return 1;
    case Member::ST3_MEM:
    case Member::ST3_DISK:
      return 3;
    default:
      return 2;
  }
}

std::string list(std::initializer_list<rt::Item> items) { return rt::list_text(items); }

std::string int_line(const char* text, int64_t v, int width) {
  const std::string fmt = std::string("(1X,'") + text + "',I" + std::to_string(width) + ")";
  return rt::format_text(rt::Format(fmt), {static_cast<long long>(v)});
}

// ---------------------------------------------------------------- messages ---

void opening_lines(Member m) {
  switch (m) {
    case Member::ST3_MEM:
      rt::say(" ");
      rt::say(" RAM memory is large enough to contain all finite element shape functions !");
      rt::say(" No system IO is requred !");
      rt::say(" ");
      return;
    case Member::SHP2D:
      rt::say(list({"ENTER SUBROUTINE SHP2D,IAXIAL=", C.IAXIAL}));
      return;
    case Member::ST2_DISK:
    case Member::STA_DISK:
    case Member::ST3_DISK:
      for (const char* l : {" ", " RAM memory is not large enough to contain all",
                            " finite element shape functions !",
                            " All shape functions will be stored in hard disk ",
                            " System IO is needed and shape functions will be",
                            " retrieved from hard disk twice for each time step",
                            " Total cpu time is expected to be long ! "})
        rt::say(l);
      return;
    default:
      return;
  }
}

bool quarter_mark(int32_t e, int32_t nem) {
  return e == nem / 4 || e == nem / 2 || e == 3 * (nem / 4);
}

void progress_line(Member m, int32_t e, int32_t nem) {
  const bool three = member_dim(m) == 3;
  if (three ? !(nem >= 6 && e % (nem / 6) == 0) : !quarter_mark(e, nem)) return;
  switch (m) {
    case Member::ST1_MEM:
      rt::say_screen(list({"Element number = ", e}));
      rt::say_log(list({"Element = ", e}));
      return;
    case Member::ST2_MEM:
    case Member::STA_MEM:
      rt::say(list({"Element number = ", e}));
      return;
    case Member::ST3_MEM:
      rt::say(list({"processing element number = ", e}));
      return;
    case Member::SHP2D:
      rt::say(list({"ELEMENT NUMBER = ", e}));
      return;
    default:
      rt::say(" ");
      rt::say(int_line("Number of elemens being processed = ", e, 10));
      return;
  }
}

void block_lines(Member m, int32_t last, int64_t fill) {
  if (m == Member::SHP2D) {
    rt::say(list({"NO. ELEMENT,     NIM=", last, " PROCESSED."}));
    rt::say(list({"NO. INFORMATION, NXX=", static_cast<long long>(fill), " STORED"}));
    return;
  }
  rt::say(" ");
  rt::say(int_line("Number of element being processed       = ", last, 10));
  rt::say(int_line("Number of information need to be stored = ", fill, 10));
}

[[noreturn]] void memory_mismatch(int64_t total) {
  const std::string a = int_line("Total memory space calculated  is MEMTOL = ", C.MEMTOL, 12);
  const std::string b = int_line("Total memory stored is NXX = ", total, 12);
  // the framed block puts the one blank column in front of each line itself
  rt::fatal({"", "Fatal error !", std::string_view(a).substr(1), std::string_view(b).substr(1),
             "Program stop "});
}

[[noreturn]] void disk_mismatch(Member m, int64_t total) {
  const std::string a = int_line("for storing shape functions = ", total, 10);
  const std::string b = int_line("storing shape functions     = ", C.MEMTOL, 10);
  const std::string_view av = std::string_view(a).substr(1), bv = std::string_view(b).substr(1);
  if (m == Member::ST2_DISK)
    rt::fatal({"", "Fatal error ! ", "Total number space needed", av, "",
               "Total reserved space for ", bv, "Program stop !! "});
  rt::fatal({"", "Fatal error ! ", "Total number space needed", av, "", "Total reserved space for",
             bv, "", "Program stop !! "});
}

void closing_lines(Member m) {
  if (m == Member::SHP2D) {
    rt::say(list({"ELEMENT = ", C.NEM, " PROCESSED."}));
    rt::say(list({"FINISHING GEOMETRY COEFFICIENT DATA"}));
    rt::say(list({"MEMORY SPACE BEING USED =", C.MEMSHP, " WORDS"}));
    return;
  }
  rt::say(" ");
  rt::say(int_line("Total number of element being processed     = ", C.NEM, 10));
  rt::say(" Finishing calculation of shape functions ");
  rt::say(int_line("Total space needed to store shape functions = ", C.MEMSHP, 10));
}

// ------------------------------------------------------------ the element ---

void check_arrays(const StoreArrays& a, int dim, const char* who) {
  const int64_t nem = C.NEM;
  if (nem < 0) rt::fatal({std::string(who) + ": negative element count", "Program stop"});
  rt::need_entries(a.elem_table.size(), 4 * nem, who, "the element table");
  if (dim <= 2 && !a.elem_yavg.empty())
    rt::need_entries(a.elem_yavg.size(), nem, who, "the element mean-coordinate array");
}

// The element's node count from ELEM_TABLE block 0, checked.
int32_t node_count(const StoreArrays& a, int32_t e) {
  const int32_t n = a.elem_table[static_cast<std::size_t>(e - 1)];
  if (n < 0 || n > MAXNPE)
    rt::fatal({"Element " + std::to_string(e) + " has " + std::to_string(n) +
                   " nodes in the element table; at most " + std::to_string(MAXNPE) +
                   " are allowed",
               "Program stop"});
  return n;
}

// Gathers element e (n nodes) into the workspace and integrates it.
void integrate_element(const StoreArrays& a, const RecordLayout& lay, int dim, int32_t e,
                       int32_t n) {
  const int64_t nem = C.NEM;
  C.NPE = n;
  EW.NPE = n;
  EW.IM = e;
  const int32_t s = a.elem_table[static_cast<std::size_t>(2 * nem + e - 1)];
  if (s < 0 || static_cast<int64_t>(s) + n > static_cast<int64_t>(a.node_list.size()))
    rt::fatal({"Element " + std::to_string(e) + ": its nodes " + std::to_string(int64_t{s} + 1) +
                   " to " + std::to_string(int64_t{s} + n) + " lie outside the node list of " +
                   std::to_string(a.node_list.size()) + " entries",
               "Program stop"});
  const int64_t nodes = static_cast<int64_t>(a.coords.size()) / dim;
  double sum = 0.0;
  for (int k = 1; k <= n; ++k) {
    const int32_t m = a.node_list[static_cast<std::size_t>(s + k - 1)];
    if (m < 1 || m > nodes)
      rt::fatal({"Element " + std::to_string(e) + ": local node " + std::to_string(k) +
                     " is node " + std::to_string(m) + ", which has no coordinates (" +
                     std::to_string(nodes) + " nodes)",
                 "Program stop"});
    const std::size_t o = static_cast<std::size_t>(m - 1) * static_cast<std::size_t>(dim);
    EW.XX(k) = a.coords[o];
    if (dim >= 2) EW.YY(k) = a.coords[o + 1];
    if (dim >= 3) EW.ZZ(k) = a.coords[o + 2];
    sum += dim == 1 ? EW.XX(k) : EW.YY(k);
  }
  const double mean = n > 0 ? sum / n : 0.0;
  if (dim <= 2 && !a.elem_yavg.empty()) a.elem_yavg[static_cast<std::size_t>(e - 1)] = mean;
  if (dim == 2) EW.YAVG = mean;  // the 3-node triangle weights its axisymmetric integrals with it
  clear_record(lay, n);
  if (n == 0) {
    EW.VOLUME = 0.0;
  } else if (!run_element_routine(dim, n, a.use)) {
    rt::fatal({"Element " + std::to_string(e) + " has " + std::to_string(n) + " nodes: no " +
                   std::to_string(dim) + "-dimensional element routine integrates that kind",
               "Program stop"});
  }
  if (dim == 1) EW.YAVG = mean;
}

// ------------------------------------------------------------ the builders ---

void build_memory(Member m, const StoreArrays& a) {
  const int dim = member_dim(m);
  check_arrays(a, dim, "Shape-function store");
  const RecordLayout lay = record_layout(a.use);
  const int32_t nem = C.NEM;
  const int unit = U.ISHPU[0];
  if (rt::units::is_open(unit)) rt::units::rewind(unit);
  opening_lines(m);

  const int64_t room = static_cast<int64_t>(a.store.size());
  int64_t total = 0;
  bool overflow = false;
  for (int32_t e = 1; e <= nem; ++e) {
    progress_line(m, e, nem);
    const int32_t n = node_count(a, e);
    if (total > std::numeric_limits<int32_t>::max())
      rt::fatal({"Element " + std::to_string(e) + ": its record position " + std::to_string(total) +
                     " does not fit the element table's four-byte words",
                 "Program stop"});
    a.elem_table[static_cast<std::size_t>(3 * int64_t{nem} + e - 1)] = static_cast<int32_t>(total);
    integrate_element(a, lay, dim, e, n);
    const int64_t len = lay.length(n);
    if (total + len <= room)
      write_record(lay, n, a.store.data() + total);
    else
      overflow = true;
    total += len;
  }
  C.MEMSHP = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
  rt::say(list({"Finish finite element shape fuctions"}));
  if (total != C.MEMTOL) memory_mismatch(total);
  if (overflow)
    rt::fatal({"The store slice holds " + std::to_string(room) +
                   " doubles where the shape functions need " + std::to_string(total),
               "Program stop"});
  if (C.ISAVSH == 1) {
    rt::say(list({"Saving shape functions !"}));
    if (!rt::units::is_open(unit))
      rt::fatal(
          {"The shape functions cannot be saved: unit " + std::to_string(unit) + " is not open",
           "Program stop"});
    rt::units::write_bytes(unit, a.store.data(), static_cast<std::size_t>(total) * 8);
  }
}

void write_block(int unit, int32_t k, int64_t fill, const double* buf) {
  const int32_t head[2] = {k, static_cast<int32_t>(fill)};
  rt::units::write_bytes(unit, head, sizeof head);
  rt::units::write_bytes(unit, buf, static_cast<std::size_t>(fill) * 8);
}

void build_disk(Member m, const StoreArrays& a) {
  const int dim = member_dim(m);
  check_arrays(a, dim, "Shape-function store");
  const RecordLayout lay = record_layout(a.use);
  const int32_t nem = C.NEM;
  const int unit = U.ISHPU[0];
  const int64_t cap = C.NSHPBF;
  if (cap < 0 || cap > static_cast<int64_t>(a.store.size()) ||
      cap > std::numeric_limits<int32_t>::max())
    rt::fatal({"The shape-function buffer of " + std::to_string(cap) +
                   " doubles does not fit its slice of " + std::to_string(a.store.size()),
               "Program stop"});
  if (!rt::units::is_open(unit))
    rt::fatal(
        {"The shape functions cannot be stored: unit " + std::to_string(unit) + " is not open",
         "Program stop"});
  rt::units::rewind(unit);
  opening_lines(m);

  int64_t fill = 0, total = 0;
  for (int32_t e = 1; e <= nem; ++e) {
    progress_line(m, e, nem);
    const int32_t n = node_count(a, e);
    const int64_t len = lay.length(n);
    if (len > cap)
      rt::fatal({"Insufficient memory for the shape-function buffer:",
                 "element " + std::to_string(e) + " needs a record of " + std::to_string(len) +
                     " doubles, the buffer holds " + std::to_string(cap),
                 "Program stop"});
    integrate_element(a, lay, dim, e, n);
    if (fill + len > cap) {
      block_lines(m, e - 1, fill);
      write_block(unit, e - 1, fill, a.store.data());
      total += fill;
      fill = 0;
    }
    write_record(lay, n, a.store.data() + fill);
    fill += len;
  }
  total += fill;
  write_block(unit, m == Member::ST3_DISK ? nem + 1 : nem, fill, a.store.data());
  C.MEMSHP = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
  if (m != Member::SHP2D && total != C.MEMTOL) disk_mismatch(m, total);
  closing_lines(m);
}

}  // namespace

void SHPST1_MEM(const StoreArrays& a) { build_memory(Member::ST1_MEM, a); }
void SHPST2_MEM(const StoreArrays& a) { build_memory(Member::ST2_MEM, a); }
void SHPSTA_MEM(const StoreArrays& a) { build_memory(Member::STA_MEM, a); }
void SHPST3_MEM(const StoreArrays& a) { build_memory(Member::ST3_MEM, a); }
void SHP2D(const StoreArrays& a) { build_disk(Member::SHP2D, a); }
void SHPST2_DISK(const StoreArrays& a) { build_disk(Member::ST2_DISK, a); }
void SHPSTA_DISK(const StoreArrays& a) { build_disk(Member::STA_DISK, a); }
void SHPST3_DISK(const StoreArrays& a) { build_disk(Member::ST3_DISK, a); }

}  // namespace tharsil
