// The boundary line list "lint.tmp": the patch's boundary and variable
// records turned into lines naming element ranges and their local sides.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/meshgen/meshgen.hpp"

namespace tharsil::meshgen {

int64_t LineRec::count() const {
  if (inc == 0) return 0;
  const int64_t n = (int64_t(last) - first + inc) / inc;
  return n > 0 ? n : 0;
}

namespace {

// One line: "first last inc nsid kind nvalues npairs name values pair-names",
// the name "-" when there is none; values in full precision.
void put(const LineRec& l) {
  std::string s = std::to_string(l.first) + " " + std::to_string(l.last) + " " +
                  std::to_string(l.inc) + " " + std::to_string(l.nsid) + " " +
                  std::to_string(l.kind) + " " + std::to_string(l.values.size()) + " " +
                  std::to_string(l.pnames.size()) + " " + (l.name.empty() ? "-" : l.name);
  char b[32];
  for (double v : l.values) {
    std::snprintf(b, sizeof b, " %.17g", v);
    s += b;
  }
  for (const std::string& n : l.pnames) s += " " + n;
  rt::units::write_line(U.ILINTU, s);
  rt::say(s);
  ++C.NLNREC;
}

}  // namespace

void MBCD_RENUM(int32_t first, int32_t last, int32_t inc, int32_t nsid, int32_t side) {
  const std::vector<BcRecord> records = read_records();
  for (const BcRecord& r : records) {
    LineRec l{first, last, inc, nsid, r.kind, {}, {}, {}};
    const int nw = static_cast<int>(r.words.size());
    if (side == 0) {
      if (r.kind == 20 || r.kind == 26) {
        l.values = r.reals;
        put(l);
      } else if (r.kind == 23) {
        for (int j = 0; j < nw; ++j) {
          l.pnames.push_back(r.words[static_cast<std::size_t>(j)].substr(0, 2));
          l.values.push_back(
              j < static_cast<int>(r.reals.size()) ? r.reals[static_cast<std::size_t>(j)] : 0.0);
        }
        put(l);
      }
      continue;
    }
    switch (r.kind) {
      case 12:
      case 14:
      case 20:
      case 22:
      case 23:
      case 25:
      case 26:
      case 28:
        continue;
      default:
        break;
    }
    for (int32_t s : r.ints) {
      if (s != side) continue;
      if (nw == 1) {
        l.values = r.reals;
        put(l);
      } else if (nw == 0) {
      } else if (r.kind == 21 || r.kind == 27) {
        l.values = r.reals;
        put(l);
      } else if (r.kind == 24) {
        l.pnames.clear();
        l.values.clear();
        for (int j = 1; j < nw; ++j) {
          l.pnames.push_back(r.words[static_cast<std::size_t>(j)].substr(0, 2));
          l.values.push_back(j - 1 < static_cast<int>(r.reals.size())
                                 ? r.reals[static_cast<std::size_t>(j - 1)]
                                 : 0.0);
        }
        put(l);
      } else {
        for (int j = 1; j < nw; ++j) {
          l.name = r.words[static_cast<std::size_t>(j)].substr(0, 4);
          l.values = r.reals;
          put(l);
        }
        l.name.clear();
      }
    }
  }
}

void EDGE_RENUM(int32_t first, int32_t last, int32_t inc, int32_t nedge, int32_t edge) {
  for (const BcRecord& r : read_records()) {
    if (r.kind != 12 && r.kind != 14 && r.kind != 22) continue;
    const std::size_t nw = r.words.size();
    for (int32_t s : r.ints) {
      if (s != edge || nw == 0) continue;
      LineRec l{first, last, inc, nedge, r.kind, {}, {}, {}};
      if (nw == 1) {
        put(l);
        continue;
      }
      l.values = r.reals;
      for (std::size_t j = 1; j < nw; ++j) {
        l.name = r.words[j].compare(0, 4, "edge") == 0 ? std::string() : r.words[j].substr(0, 4);
        put(l);
      }
    }
  }
}

std::vector<LineRec> read_line_list() {
  std::vector<LineRec> out;
  rt::units::rewind(U.ILINTU);
  std::string line;
  for (int32_t k = 0; k < C.NLNREC; ++k) {
    if (rt::units::read_line(U.ILINTU, line) != rt::units::Result::Ok)
      rt::fatal({"The scratch file \"" + rt::units::file_name(U.ILINTU) + "\" ends early."});
    LineRec l;
    char* p = line.data();
    const auto i = [&] { return static_cast<int32_t>(std::strtol(p, &p, 10)); };
    l.first = i();
    l.last = i();
    l.inc = i();
    l.nsid = i();
    l.kind = i();
    const int32_t nv = i(), np = i();
    const auto word = [&] {
      while (*p == ' ') ++p;
      char* b = p;
      while (*p && *p != ' ') ++p;
      return std::string(b, static_cast<std::size_t>(p - b));
    };
    l.name = word();
    if (l.name == "-") l.name.clear();
    for (int32_t v = 0; v < nv; ++v) l.values.push_back(std::strtod(p, &p));
    for (int32_t v = 0; v < np; ++v) l.pnames.push_back(word());
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace tharsil::meshgen
