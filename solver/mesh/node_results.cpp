// Node results file, its accumulation file "pl.res" and "pl.qter".
#include "solver/mesh/node_results.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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

constexpr int kMaxValues = 50;  // values of one node that "pl.res" takes

const char* title_line(int32_t itype, int32_t ndim1) {
  if (itype == 2 || itype == 6) {
    switch (ndim1) {
      case 1:
        return "       I       density    x-velocity      pressure"
               "   mach number   temperature";
      case 2:
        return "       I       density    x-velocity    y-velocity"
               "      pressure   mach number   temperature";
      case 3:
        return "       I       density    x-velocity    y-velocity"
               "    z-velocity      pressure   mach number   temperature";
      default:
        return nullptr;
    }
  }
  if (itype == 1) {
    if (ndim1 == 2)
      return "       I    x-velocity    y-velocity      Pressure"
             "   stream-func     total-vel";
    if (ndim1 == 3)
      return "       I    x-velocity    y-velocity    z-velocity"
             "      Pressure     total-vel";
    return nullptr;
  }
  if (itype == 5) {
    if (ndim1 == 2)
      return "       I    x-velocity    y-velocity   temperature"
             "      Pressure   stream-func";
    if (ndim1 == 3)
      return "       I    x-velocity    y-velocity    z-velocity"
             "   temperature      Pressure";
    return nullptr;
  }
  if (itype == 4) return "       I       Temperature";  // the heat run's own column
  if (itype == 3 || itype == 10) return "       I       Value";
  if (itype == 7) return "       I       Variable_1";
  if (itype == 8) {
    switch (C.IDEF) {
      case 1:
        return "       I    Var1 ";
      case 2:
        return "       I        Var1         Var2";
      case 3:
        return "       I        Var1         Var2         Var3";
      case 4:
        return "       I        Var1         Var2         Var3         Var4";
      case 5:
        return "       I        Var1         Var2         Var3         Var4         Var5";
      case 6:
        return "       I        Var1         Var2         Var3         Var4         Var5         Var6";
      default:
        return "";
    }
  }
  return nullptr;
}

// Blank-separated items of a line (integers too wide for their columns).
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t a = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > a) out.push_back(line.substr(a, i - a));
  }
  return out;
}

// Nodes of a block of node records made in a thread.
constexpr int32_t NODE_BLOCK = 320;

// Appends to `rec` the records of the format (A,1X,per(E13.7,1X)) for a
// node's number (eight columns, widened where it needs more) and its nv
// values: the number, then the values after a blank each, `per` to the first
// record and to each record after it, each record ended by '\n'; returns how
// many records.
template <class Put>
long node_lines(rt::Record& rec, int64_t number, int nv, int per, Put&& put) {
  char text[32];
  rec.text({text, static_cast<std::size_t>(int_field_chars(text, number, 8))});
  long lines = 1;
  for (int k = 0; k < nv; ++k) {
    if (k > 0 && k % per == 0) {
      rec.put('\n');
      ++lines;
    } else {
      rec.put(' ');
    }
    put(k);
  }
  rec.put('\n');
  return lines;
}

const rt::Field& e13() {
  static const rt::Field f("E13.7");
  return f;
}

long node_record_lines(rt::Record& rec, int64_t number, const double* v, int nv, int per) {
  return node_lines(rec, number, nv, per, [&](int k) { rec.put(e13(), v[k]); });
}

// A field that E13.7 writes again as it stands for the value read from it:
// "0." or "-.", seven digits the first of which is not 0, and an exponent
// of two digits (the value a normal double within 2**-53 of the field's,
// whose seven digits round back to the field's own).
bool writes_back_as_itself(std::string_view t) {
  const auto digit = [&](std::size_t k) { return t[k] >= '0' && t[k] <= '9'; };
  if (t.size() != 13 || (t[0] != '0' && t[0] != '-') || t[1] != '.' || t[2] == '0') return false;
  for (std::size_t k = 2; k < 9; ++k)
    if (!digit(k)) return false;
  return t[9] == 'E' && (t[10] == '+' || t[10] == '-') && digit(11) && digit(12);
}

// The "pl.res" records of one node results line holding the node's number
// and its nval values as plain numbers, into rec; false where the line
// needs the list-directed read (fewer items, other separators, repeats).
bool copy_node_line(std::string_view line, int nval, rt::Record& rec, long& lines) {
  const auto plain = [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'E' || c == 'e' ||
           c == 'D' || c == 'd';
  };
  std::array<std::string_view, kMaxValues + 1> item;
  std::array<bool, kMaxValues + 1> itself;  // the item writes back as it stands
  int n = 0;
  // the line as the node results write it: the number, then a blank and a
  // field of 13 columns of a plain number for each value
  std::size_t at = line.find_first_not_of(' ');
  at = at == std::string_view::npos ? line.size() : line.find(' ', at);
  if (at != std::string_view::npos && line.size() == at + 14 * static_cast<std::size_t>(nval)) {
    item[0] = line.substr(0, at);
    for (n = 1; n <= nval; ++n, at += 14) {
      const std::string_view f = line.substr(at + 1, 13);
      const bool same = writes_back_as_itself(f);
      if (line[at] != ' ' || (!same && !std::all_of(f.begin(), f.end(), plain))) break;
      item[static_cast<std::size_t>(n)] = f;
      itself[static_cast<std::size_t>(n)] = same;
    }
    if (n <= nval) n = 0;  // not so: item by item
  }
  for (std::size_t i = 0; i < line.size() && n <= nval;) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t a = i;
    while (i < line.size() && line[i] != ' ') {
      if (!plain(line[i])) return false;
      ++i;
    }
    item[static_cast<std::size_t>(n)] = line.substr(a, i - a);
    itself[static_cast<std::size_t>(n++)] = writes_back_as_itself(line.substr(a, i - a));
  }
  if (n < nval + 1) return false;
  int32_t number = 0;
  std::string_view t = item[0];
  t.remove_prefix(std::min(t.find_first_not_of(' '), t.size()));
  const auto r = std::from_chars(t.data(), t.data() + t.size(), number);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  bool ok = true;
  lines = node_lines(rec, number, nval, 5, [&](int k) {
    const std::size_t j = static_cast<std::size_t>(k + 1);
    double x = 0;
    if (itself[j])
      rec.text(item[j]);
    else if (rt::read_list_text(item[j], {x}).ok())
      rec.put(e13(), x);
    else
      ok = false;
  });
  return ok;
}

void write_node_record(int unit, int64_t number, const double* v, int nv, int per) {
  static rt::Record rec;
  rec.clear();
  const long lines = node_record_lines(rec, number, v, nv, per);
  rt::units::write_lines(unit, rec.view(), lines);
}

[[noreturn]] void bad_results_file(int unit, const std::string& what) {
  rt::fatal(
      {"The node results file \"" + rt::units::file_name(unit) + "\" " + what, "Program stop"});
}

// The head of the copy in "pl.res" (unit out) of node results of n nodes of
// nval values, their first line `first` and their title line `title`.
void write_copy_head(int out, const std::string& first, const std::string& title, int32_t n,
                     int32_t nval) {
  static const rt::Format a80("(A80)");
  static const rt::Format counts("(A,A)");
  rt::write(out, a80, {pad(first)});
  rt::write(out, a80, {pad("1ST RESULT")});
  rt::write(out, a80, {pad(title)});
  rt::write(out, counts, {int_field(n, 8), int_field(nval, 8)});
}

// A node's number and nval values read as a list (by `read`, from a line
// or on from the file of unit in) and written to out as "pl.res" has them;
// a read that fails stops, naming node i of n.
class ListedNode {
 public:
  explicit ListedNode(int32_t nval) : nval_(nval) {
    refs_.emplace_back(number_);
    for (int k = 0; k < nval; ++k) refs_.emplace_back(v_[static_cast<std::size_t>(k)]);
  }
  ListedNode(const ListedNode&) = delete;  // the refs point into it
  ListedNode& operator=(const ListedNode&) = delete;
  template <class Read>
  void copy(int out, int in, int32_t i, int32_t n, Read&& read) {
    const rt::ReadStatus st = read(std::span<const rt::Ref>(refs_));
    if (!st.ok())
      bad_results_file(in, "ends or is unreadable at the record of node " + std::to_string(i) +
                               " of " + std::to_string(n) +
                               (st.error.empty() ? "." : ": " + st.error));
    write_node_record(out, number_, v_.data(), nval_, 5);
  }

 private:
  int32_t nval_, number_ = 0;
  std::array<double, kMaxValues> v_{};
  std::vector<rt::Ref> refs_;
};

// The "pl.res" records of node i of n from its node results line (of unit
// in), as the copy reads it back: field by field, else list-directed.
void copy_node_text(int out, int in, std::string_view line, int32_t nval, int32_t i, int32_t n) {
  static rt::Record rec;
  rec.clear();
  long lines = 0;
  if (copy_node_line(line, nval, rec, lines)) {
    rt::units::write_lines(out, rec.view(), lines);
    return;
  }
  ListedNode(nval).copy(out, in, i, n, [&](std::span<const rt::Ref> refs) {
    return rt::read_list_text(line, refs);
  });
}

// Where the node records go on to "pl.res" as they are made (unit 0: not).
struct ResultsCopy {
  int unit = 0;
  int32_t nval = 0;
};

// The records of nodes 1..inode, values(i, v) giving node i's values into v
// (room for `room`) and their count, made in the step's threads; with a
// copy, each node's one line (of copy.nval values) also into "pl.res" as
// the copy would read it back.
template <class Values>
void write_node_records(int unit, int32_t inode, std::span<const int32_t> node_number,
                        std::size_t room, int per, Values&& values, ResultsCopy copy = {}) {
  const int both[] = {unit, copy.unit};
  const std::span<const int> units(both, copy.unit > 0 ? 2 : 1);
  // the number's eight columns, a blank or line end and 13 columns a value, the
  // last line end; the copy's lines as long
  const std::size_t node_bytes[] = {8 + 14 * room + 1, 8 + 14 * room + 1};
  e13();  // parsed here, not in a maker's thread
  threaded_text(
      inode, NODE_BLOCK, units,
      [&](int32_t first, int32_t last, TextBlock& b) {
        double* v = b.values.data();
        for (int32_t i = first; i <= last; ++i) {
          const std::size_t at = b.text[0].view().size();
          const int nv = values(i, v);
          const long lines =
              node_record_lines(b.text[0], node_number[static_cast<std::size_t>(i - 1)], v, nv, per);
          b.lines[0] += lines;
          if (copy.unit <= 0) continue;
          const std::string_view line = b.text[0].view().substr(at, b.text[0].view().size() - at - 1);
          long copied = 0;
          if (lines != 1 || nv != copy.nval || !copy_node_line(line, copy.nval, b.text[1], copied))
            return false;  // read back as a list, on the calling thread
          b.lines[1] += copied;
        }
        return true;
      },
      [&](int32_t first, int32_t last) {
        std::vector<double> v(room);
        rt::Record rec;
        for (int32_t i = first; i <= last; ++i) {
          const int32_t number = node_number[static_cast<std::size_t>(i - 1)];
          rec.clear();
          const long lines = node_record_lines(rec, number, v.data(), values(i, v.data()), per);
          rt::units::write_lines(unit, rec.view(), lines);
          if (copy.unit > 0)
            copy_node_text(copy.unit, unit, rec.view().substr(0, rec.view().size() - 1), copy.nval,
                           i, inode);
        }
      },
      {std::span<const std::size_t>(node_bytes, units.size()), 0, room});
}

}  // namespace

void write_results_head(int unit, int32_t nval, const char* title) {
  static const rt::Format a80("(A80)");
  static const rt::Format count("(A,A,E15.6,A,A)");
  const int32_t inode = C.INODE;
  rt::units::rewind(unit);
  rt::write(unit, a80, {pad("NODE RESULTS FILE")});
  rt::write(unit, count,
            {int_field(inode, 8), int_field(0, 8), 0.0, int_field(inode, 8), int_field(nval, 8)});
  rt::write(unit, a80, {pad("flow variables format is : (I8,1x,7(E13.7,1x))")});
  if (title && *title) rt::units::write_line(unit, title);
}

GasRecord gas_record(const double* w, int32_t idef, double gam) {
  GasRecord g;
  g.rho = w[0];
  g.u = w[1] / g.rho;
  g.v = idef >= 4 ? w[2] / g.rho : 0.0;
  g.w = idef >= 5 ? w[3] / g.rho : 0.0;
  g.q2 = g.u * g.u + g.v * g.v + g.w * g.w;
  g.p = (gam - 1) * (w[idef - 1] - 0.5 * g.rho * g.q2);
  g.mach = std::sqrt(g.rho * g.q2 / (gam * g.p));
  g.t = gam * g.p / g.rho;
  return g;
}

int gas_record_values(const double* w, int32_t ndim, bool dim, double* v) {
  const double refu = C.Refu, redn = C.Redn, repr = C.Repr, reft = C.Reft, gam = C.GAM;
  const GasRecord g = gas_record(w, C.IDEF, gam);
  int nv = 0;
  v[nv++] = dim ? g.rho * redn : g.rho;
  v[nv++] = dim ? g.u * refu : g.u;
  if (ndim >= 2) v[nv++] = dim ? g.v * refu : g.v;
  if (ndim >= 3) v[nv++] = dim ? g.w * refu : g.w;
  v[nv++] = dim ? g.p * repr * gam : g.p;
  v[nv++] = g.mach;
  v[nv++] = dim ? g.t * reft : g.t;
  return nv;
}

NodeResultsLayout node_results_layout(int32_t itype, int32_t ndim1) {
  NodeResultsLayout l;
  if (itype == 2 || itype == 6) {
    if (ndim1 >= 1 && ndim1 <= 3) l = {4 + ndim1, true};
  } else if (itype == 1 || itype == 5) {
    l.records = ndim1 == 2 || ndim1 == 3;
  } else if (itype == 3 || itype == 4 || itype == 10) {
    l = {1, true};
  } else if (itype == 7 || itype == 8) {
    l = {std::max(C.IDEF, 1), true};
  }
  return l;
}

void NODRES_WRITE(std::span<const double> W, std::span<const int32_t> node_number,
                  const FlowKind& kind) {
  const int unit = U.IRESU;
  const int32_t itype = code(kind.problem), ndim1 = C.NDIM1, inode = C.INODE;
  const int32_t idef = std::max(C.IDEF, 1);
  const NodeResultsLayout layout = node_results_layout(itype, ndim1);

  write_results_head(unit, layout.NVAL, layout.records ? title_line(itype, ndim1) : nullptr);
  // "pl.res" made with the records where each node fills one line (a grid
  // run leaves its coordinates in "pl." + run name alone), else read back
  // from the file once it is written
  ResultsCopy copy;
  const auto start_copy = [&] {
    if (itype == 8 || layout.NVAL < 1 || layout.NVAL > 7) return;
    copy = {U.NRESF, layout.NVAL};
    write_copy_head(copy.unit, "NODE RESULTS FILE", title_line(itype, ndim1), inode, copy.nval);
  };

  if (layout.records && (itype == 7 || itype == 8)) {
    // user unknowns as stored; grid coordinates in deck length units
    need_size(W, int64_t(inode) * idef, "NODRES_WRITE", "node solution");
    need_size(node_number, inode, "NODRES_WRITE", "node number list");
    const double scale = itype == 8 ? C.Refl : 1.0;
    start_copy();
    write_node_records(
        unit, inode, node_number, static_cast<std::size_t>(idef), 7,
        [&](int32_t i, double* v) {
          const double* w = W.data() + int64_t(i - 1) * idef;
          for (int32_t k = 0; k < idef; ++k) v[k] = scale * w[k];
          return int(idef);
        },
        copy);
  } else if (layout.records) {
    const bool stream = (itype == 1 || itype == 5) && ndim1 == 2;
    need_size(W, int64_t(inode) * idef + (stream ? inode : 0), "NODRES_WRITE", "node solution");
    need_size(node_number, inode, "NODRES_WRITE", "node number list");
    const int32_t needed = (itype == 2 || itype == 6) ? 3
                           : itype == 1               ? ndim1 + 1
                           : itype == 5               ? ndim1 + 2
                                                      : 1;
    if (C.IDEF < needed) {
      rt::fatal({"NODRES_WRITE: node records of IDEF = " + std::to_string(C.IDEF) +
                     " values cannot hold the " + std::to_string(needed) +
                     " unknowns of problem type " + std::to_string(itype) + ".",
                 "Program stop"});
    }
    const double refu = C.Refu, redn = C.Redn, repr = C.Repr, reft = C.Reft;
    start_copy();
    write_node_records(unit, inode, node_number, 7, 7, [&](int32_t i, double* v) {
      const double* w = W.data() + int64_t(i - 1) * idef;
      int nv = 0;
      if (itype == 2 || itype == 6) {
        nv = gas_record_values(w, ndim1, itype == 2, v);
      } else if (itype == 1 || itype == 5) {
        const double u = w[0], vy = w[1], wz = ndim1 == 3 ? w[2] : 0.0;
        const double speed = std::sqrt(u * u + vy * vy + wz * wz);
        const double p = itype == 1 ? w[ndim1] : w[ndim1 + 1];
        const double pdim = kind.relative_pressure ? refu * refu * redn * p + repr : p * repr;
        const double psi =
            stream ? W[static_cast<std::size_t>(int64_t(inode) * idef + i - 1)] : 0.0;
        v[nv++] = u * refu;
        v[nv++] = vy * refu;
        if (ndim1 == 3) v[nv++] = wz * refu;
        if (itype == 5) v[nv++] = w[ndim1] * reft;
        v[nv++] = pdim;
        if (itype == 1) {
          if (ndim1 == 2) v[nv++] = psi;
          v[nv++] = speed * refu;
        } else if (ndim1 == 2) {
          v[nv++] = psi;
        }
      } else {
        v[nv++] = w[0] * reft;
      }
      return nv;
    }, copy);
  }
  rt::units::flush(unit);
  if (copy.unit > 0)
    rt::units::flush(copy.unit);
  else if (itype != 8)
    PLRES_COPY();
}

void PLRES_COPY() {
  const int in = U.IRESU, out = U.NRESF;

  rt::units::rewind(in);
  std::string first, count_line, format_line, title;
  if (rt::units::read_line(in, first) != rt::units::Result::Ok ||
      rt::units::read_line(in, count_line) != rt::units::Result::Ok ||
      rt::units::read_line(in, format_line) != rt::units::Result::Ok) {
    bad_results_file(in, "ends before its count line and format line.");
  }
  const std::vector<std::string> items = split(count_line);
  int32_t n = 0, nval = 0;
  if (items.size() < 5 || !rt::read_list_text(items[0], {n}).ok() ||
      !rt::read_list_text(items[4], {nval}).ok()) {
    bad_results_file(in, "has no node count and value count on its count line:");
  }
  // A snapshot without titles has no records: nothing to gather.
  if (rt::units::read_line(in, title) != rt::units::Result::Ok) return;
  if (n < 0 || nval < 1 || nval > kMaxValues) {
    bad_results_file(in, "gives " + std::to_string(n) + " nodes of " + std::to_string(nval) +
                             " values; at most " + std::to_string(kMaxValues) +
                             " values fit a node.");
  }

  write_copy_head(out, first, title, n, nval);

  ListedNode node(nval);
  static std::string line;
  static rt::Record rec;
  for (int32_t i = 1; i <= n; ++i) {
    // a line of plain numbers is copied field by field
    const bool got = rt::units::read_line(in, line) == rt::units::Result::Ok;
    rec.clear();
    long lines = 0;
    if (got && copy_node_line(line, nval, rec, lines)) {
      rt::units::write_lines(out, rec.view(), lines);
      continue;
    }
    if (got) rt::units::backspace(in);
    node.copy(out, in, i, n,
              [&](std::span<const rt::Ref> refs) { return rt::read_list(in, refs); });
  }
  rt::units::flush(out);
}

void QTER_WRITE(std::span<const double> values, std::span<const int32_t> node_number,
                const FlowKind& kind) {
  static const rt::Format a80("(A80)");
  static const rt::Format count("(A,A,E15.6,A,A)");
  static const rt::Format record("(A,(7E13.7))");
  const int32_t inode = C.INODE;
  const int32_t nval = kind.one_switch ? 1 : C.Jwave;
  const bool own_numbers = C.NOMAX == inode;
  need_size(values, int64_t(inode) * std::max(nval, 0), "QTER_WRITE",
            "artificial-viscosity values");
  if (!own_numbers) need_size(node_number, inode, "QTER_WRITE", "node number list");

  const int unit = U.IQTER;
  rt::units::open(unit, "pl.qter", rt::units::Form::Formatted, rt::units::Status::Atomic);
  rt::write(unit, a80, {pad("NODE RESULTS FILE")});
  rt::write(unit, count,
            {int_field(inode, 5), int_field(0, 5), 0.0, int_field(inode, 6), int_field(nval, 6)});
  rt::write(unit, a80, {pad("1ST RESULT")});
  rt::write(unit, a80, {pad("2ND RESULT")});
  rt::Items line;
  for (int32_t i = 1; i <= inode; ++i) {
    const std::string number = int_field(own_numbers ? i : node_number[i - 1], 8);
    line.clear();
    line.add(number);
    for (int32_t k = 0; k < nval; ++k)
      line.add(values[static_cast<std::size_t>(int64_t(i - 1) * nval + k)]);
    rt::write(unit, record, line.span());
  }
  rt::units::close(unit);
}

}  // namespace tharsil
