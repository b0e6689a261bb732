// Restart file and boundary-node table.
#include "solver/mesh/restart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/text_blocks.hpp"
#include "solver/mesh/arrays.hpp"
#include "solver/meshbase/int_field.hpp"

namespace tharsil {

namespace {

constexpr int kRestartRecord = 5;  // CARD_LIST record of "data." + run name
constexpr int kTableRecord = 3;    // CARD_LIST record of "s8." + run name
constexpr int32_t RESTART_BLOCK = 256;  // nodes of a block of restart records

// The result-file name of a CARD_LIST record; it must have been formed and
// must stay in the working directory.
std::string result_file(int record, const char* what) {
  const std::string& r = card(record);
  const auto e = r.find_last_not_of(' ');
  return run_file_name(e == std::string::npos ? std::string() : r.substr(0, e + 1), what);
}

}  // namespace

std::string run_file_name(const std::string& name, const char* what) {
  if (name.empty())
    rt::fatal({std::string("The ") + what + " has no name: the result-file names are not formed.",
               "Program stop"});
  if (name.find('/') != std::string::npos)
    rt::fatal({std::string("The ") + what + " \"" + name +
                   "\" names a path outside the working directory.",
               "Program stop"});
  return name;
}

namespace {

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

std::string restart_file() { return result_file(kRestartRecord, "restart file"); }

void bad_restart(const std::string& name, const std::string& what, const std::string& more) {
  const std::string head = "The restart file \"" + name + "\" " + what;
  if (more.empty()) rt::fatal({head, "Program stop"});
  rt::fatal({head, more, "Program stop"});
}

void check_restart_record(const std::string& name, int32_t number, const double* v, int32_t nv,
                          FlowRecord records) {
  const auto fault = [&](const std::string& what) {
    bad_restart(name, "holds " + what + " at node " + std::to_string(number) + ".",
                "No run can start from it: it is the state of a run that diverged, or damaged.");
  };
  for (int32_t k = 0; k < nv; ++k)
    if (!std::isfinite(v[k])) fault("a value that is not a finite number");
  const int32_t idef = C.IDEF;
  if (records != FlowRecord::compressible || nv < idef || idef < 3) return;
  double m2 = 0;
  for (int32_t k = 1; k < idef - 1; ++k) m2 += v[k] * v[k];
  const double p = (C.GAM - 1) * (v[idef - 1] - 0.5 * m2 / v[0]);
  if (!(v[0] > 0)) fault("the density " + number_text(v[0]));
  if (!(p > 0)) fault("the pressure " + number_text(p));
}

void RESTART_WR(std::span<const double> W, std::span<const int32_t> node_number, int32_t width,
                const RestartTail& tail, RestartHeader header) {
  const int32_t inode = C.INODE, idef = width > 0 ? width : C.IDEF;
  need_size(W, int64_t(inode) * idef, "RESTART_WR", "node solution");
  need_size(node_number, inode, "RESTART_WR", "node number list");
  const int unit = U.IRSTU;
  const std::string name = restart_file();
  rt::units::open(unit, name, rt::units::Form::Formatted, rt::units::Status::Atomic);
  const std::string count = int_field(inode, header.count_width);
  rt::units::write_line(unit, header.mark > 0 ? count + "  " + std::to_string(header.mark)
                                              : count + " " + int_field(idef, 2));
  // One list-directed record per node, made in the step's threads.
  const auto node_line = [&](rt::Record& rec, int32_t i) {
    rec.list(int64_t(node_number[static_cast<std::size_t>(i - 1)]));
    for (int32_t k = 0; k < idef; ++k) rec.list(W[static_cast<std::size_t>(int64_t(i - 1) * idef + k)]);
  };
  const int units[] = {unit};
  const std::size_t line_bytes[] = {rt::Record::kListIntColumns +
                                    rt::Record::kListRealColumns * static_cast<std::size_t>(idef) + 1};
  threaded_text(
      inode, RESTART_BLOCK, units,
      [&](int32_t first, int32_t last, TextBlock& b) {
        for (int32_t i = first; i <= last; ++i) {
          node_line(b.text[0], i);
          b.text[0].put('\n');
        }
        b.lines[0] += last - first + 1;
        return true;
      },
      [&](int32_t first, int32_t last) {
        rt::Record rec;
        for (int32_t i = first; i <= last; ++i) {
          rec.clear();
          node_line(rec, i);
          rt::write(unit, rec);
        }
      },
      {line_bytes});
  if (tail) tail(unit, name);
  rt::units::close(unit);
}

void read_restart_file(const RestartCounts& counts, const RestartRecord& record,
                       const RestartTail& tail) {
  const int unit = U.IRSTU;
  const std::string name = restart_file();
  if (!rt::units::try_open(unit, name, rt::units::Form::Formatted, rt::units::Status::Old))
    bad_restart(name, "cannot be opened: " + rt::units::open_error());

  std::string line;
  int32_t n = 0, nv = 0;
  if (rt::units::read_line(unit, line) != rt::units::Result::Ok ||
      !rt::read_list_text(line, {n, nv}).ok()) {
    bad_restart(name, "does not begin with its node count and value count.");
  }
  nv = counts(name, n, nv);

  std::vector<double> v(static_cast<std::size_t>(std::max(nv, 0)));
  std::vector<rt::Ref> refs;
  int32_t number = 0;
  refs.emplace_back(number);
  for (double& x : v) refs.emplace_back(x);
  for (int32_t i = 1; i <= n; ++i) {
    const rt::ReadStatus st = rt::read_list(unit, refs);
    if (!st.ok()) {
      bad_restart(name, "ends or cannot be read at the record of node " + std::to_string(i) +
                            " of " + std::to_string(n) +
                            (st.error.empty() ? "." : ": " + st.error));
    }
    record(name, i, number, v.data(), nv);
  }
  if (tail) tail(unit, name);
  rt::units::close(unit);
}

void RESTART_RD(std::span<double> W, FlowRecord records, std::span<const int32_t> node_number,
                int32_t width, const RestartTail& tail, RestartHeader header) {
  static const rt::Format message("(1X/1X,'Reading data from previous calculation')");
  rt::say(message, {});
  const int32_t inode = C.INODE, idef = width > 0 ? width : C.IDEF;
  need_size(W, int64_t(inode) * idef, "RESTART_RD", "node solution");
  if (!node_number.empty()) need_size(node_number, inode, "RESTART_RD", "node number list");
  const auto counts = [&](const std::string& name, int32_t n, int32_t nv) {
    if (header.mark > 0) {
      // files of earlier builds carry the value count in place of the mark
      if (n != inode || (nv != header.mark && nv != idef))
        bad_restart(name,
                    "begins with " + std::to_string(n) + " nodes and the layout mark " +
                        std::to_string(nv) + "; this run has " + std::to_string(inode) +
                        " nodes and writes the mark " + std::to_string(header.mark) + ".",
                    "It was not written for this mesh and problem.");
    } else if (n != inode || nv != idef) {
      bad_restart(name,
                  "holds " + std::to_string(n) + " nodes of " + std::to_string(nv) +
                      " values; this run has " + std::to_string(inode) + " nodes of " +
                      std::to_string(idef) + " values.",
                  "It was not written for this mesh and problem.");
    }
    return idef;
  };
  const auto put = [&](const std::string& name, int32_t i, int32_t number, const double* v,
                       int32_t nv) {
    check_restart_record(name, number, v, nv, records);
    if (!node_number.empty() && number != node_number[i - 1]) {
      bad_restart(name,
                  "holds node " + std::to_string(number) + " in the place of node " +
                      std::to_string(node_number[i - 1]) + ".",
                  "It was not written for this mesh.");
    }
    std::copy_n(v, nv, W.begin() + int64_t(i - 1) * idef);
  };
  read_restart_file(counts, put, tail);
}

void BNODE_TABLE(std::span<const int32_t> ibn, std::span<const int32_t> ifr,
                 std::span<const double> normals, std::span<const int32_t> node_number) {
  const int32_t inode = C.INODE, idim = C.IDIM;
  const bool own_numbers = C.NOMAX == inode;
  need_size(ibn, inode, "BNODE_TABLE", "wall flag array");
  need_size(ifr, inode, "BNODE_TABLE", "far-field flag array");
  need_size(normals, 2 * int64_t(idim) * inode, "BNODE_TABLE", "boundary normals");
  if (!own_numbers) need_size(node_number, inode, "BNODE_TABLE", "node number list");

  const int unit = U.ISHPU[1];
  rt::units::open(unit, result_file(kTableRecord, "boundary-node table"),
                  rt::units::Form::Formatted, rt::units::Status::Atomic);
  const int64_t membc = (2 * int64_t(idim) + 3) * inode + 4 * int64_t(C.NEM);
  C.MEMBC = static_cast<int32_t>(std::min<int64_t>(membc, INT32_MAX));
  rt::say(rt::list_text({" MEMORY IN UNI8 =", C.MEMBC, " WORDS"}));

  static const rt::Format rec1("(A,1X,A,1X,A,2(1X,E12.6))");
  static const rt::Format rec2("(A,1X,A,1X,A,4(1X,E12.6))");
  static const rt::Format rec3("(A,1X,A,1X,A,6(1X,E10.3))");
  const rt::Format* rec = nullptr;
  switch (idim) {
    case 1:
      rt::units::write_line(unit,
                            "node  "
                            "ibn"
                            " ifr"
                            " cfx        cbx");
      rec = &rec1;
      break;
    case 2:
      rt::units::write_line(unit,
                            "node  "
                            "ibn"
                            " ifr"
                            " cfx         "
                            " cfy          cbx          cby  ");
      rec = &rec2;
      break;
    case 3:
      rt::units::write_line(unit,
                            " "
                            "node   "
                            "ibn"
                            " ifr"
                            " cfx        "
                            " cfy      "
                            " cfz        cbx        cby        cbz");
      rec = &rec3;
      break;
    default:
      break;
  }
  if (rec) {
    rt::Items items;
    for (int32_t i = 1; i <= inode; ++i) {
      const std::string number = int_field(own_numbers ? i : node_number[i - 1], 5);
      const std::string b = int_field(ibn[i - 1], 3), f = int_field(ifr[i - 1], 3);
      items.clear();
      items.add(number).add(b).add(f);
      const int64_t at = int64_t(i - 1) * idim;
      for (int32_t k = 0; k < idim; ++k)
        items.add(ifr[i - 1] == 1 ? normals[static_cast<std::size_t>(at + k)] : 0.0);
      for (int32_t k = 0; k < idim; ++k)
        items.add(ibn[i - 1] == 1
                      ? normals[static_cast<std::size_t>(int64_t(idim) * inode + at + k)]
                      : 0.0);
      rt::write(unit, *rec, items.span());
    }
  }
  rt::units::close(unit);
}

}  // namespace tharsil
