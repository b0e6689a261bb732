// X-y plot points along node ranges, appended to the print files.
#include "solver/mesh/xy_plot.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/mesh/arrays.hpp"

namespace tharsil {

namespace {

struct Prefix {
  const char* text;
  int code;
};

constexpr Prefix kPrefixes[] = {
    {"xx", 1}, {"xc", 1}, {"xa", 1}, {"ya", 2}, {"yc", 2},  {"yy", 2},  {"zz", 3},  {"zc", 3},
    {"za", 3}, {"an", 4}, {"th", 4}, {"ux", 5}, {"uu", 5},  {"xu", 5},  {"xv", 5},  {"vy", 6},
    {"vv", 6}, {"yv", 6}, {"wz", 7}, {"ww", 7}, {"zv", 7},  {"zw", 7},  {"ve", 8},  {"re", 8},
    {"to", 8}, {"de", 9}, {"dn", 9}, {"rh", 9}, {"pr", 10}, {"te", 11}, {"ma", 12}, {"cp", 13},
};
constexpr Prefix kParticlePrefixes[] = {
    {"pc", 14}, {"up", 15}, {"vp", 16}, {"wp", 17}, {"tp", 18}, {"ra", 19},
};

constexpr int kCoordinateFile = 0;  // file slot of plots of coordinates only

// Print file of a file slot (a flow-variable code 5..13, or the coordinate
// file): its unit word, its CARD_LIST record and its label.
struct PrintFile {
  int32_t UnitWords::*unit;
  int record;
  const char* label;
};
const PrintFile& print_file(int slot) {
  static const std::array<PrintFile, 14> files = {{
      {&UnitWords::IURAD, 27, "xy"},
      {nullptr, 0, ""},
      {nullptr, 0, ""},
      {nullptr, 0, ""},
      {nullptr, 0, ""},
      {&UnitWords::IUUX, 14, "Ux"},
      {&UnitWords::IUVY, 15, "Vy"},
      {&UnitWords::IUWZ, 16, "Wz"},
      {&UnitWords::IQRES, 18, "qvel"},
      {&UnitWords::IUDNT, 10, "density"},
      {&UnitWords::IUPRE, 9, "pressure"},
      {&UnitWords::IUTMP, 17, "temperature"},
      {&UnitWords::IUMAC, 7, "Mach number"},
      {&UnitWords::IUCPP, 8, "Cp"},
  }};
  return files[static_cast<std::size_t>(slot)];
}

std::string first_word(std::string_view s) {
  std::size_t a = 0;
  while (a < s.size() && s[a] == ' ') ++a;
  std::size_t b = a;
  while (b < s.size() && s[b] != ' ') ++b;
  return std::string(s.substr(a, b - a));
}

// The unit of a print file, opened here when the print-control section did
// not open it (a plot word that names no print variable there, such as "uu").
int print_unit(int slot) {
  const PrintFile& f = print_file(slot);
  int32_t& unit = U.*f.unit;
  if (unit > 0 && rt::units::is_open(unit)) return unit;
  const std::string name = first_word(card(f.record));
  if (name.empty()) {
    rt::fatal({std::string("The x-y plot file of \"") + f.label +
                   "\" has no name: the result-file names are not formed.",
               "Program stop"});
  }
  if (name.find('/') != std::string::npos) {
    rt::fatal({"The x-y plot file \"" + name + "\" names a path outside the working directory.",
               "Program stop"});
  }
  if (unit <= 0) unit = rt::units::next_free();
  rt::units::open(unit, name, rt::units::Form::Formatted, rt::units::Status::Replace);
  return unit;
}

// The values a request can plot at one node, by variable code (1..13).
struct NodeValues {
  std::array<double, 14> v{};
};

NodeValues node_values(std::span<const double> W, std::span<const double> coord, int32_t i,
                       bool want_angle, const FlowKind& kind) {
  NodeValues q;
  auto& v = q.v;
  const int32_t idim = C.IDIM, km = C.KMIDEF, idef = C.IDEF;
  const double* x = coord.data() + int64_t(i - 1) * idim;
  v[1] = x[0] * C.Refl;
  v[2] = idim >= 2 ? x[1] * C.Refl : 0.0;
  v[3] = idim >= 3 ? x[2] * C.Refl : 0.0;
  if (want_angle) {
    // Polar angle in degrees; the factor is 180 over pi held in single precision.
    const double xd = v[1], yd = v[2];
    if (std::fabs(xd) < sp(1e-20f)) {
      v[4] = yd > 0 ? 90.0 : yd < 0 ? -90.0 : 0.0;
    } else {
      v[4] = std::atan2(yd, xd) * 57.29582574928754;
    }
  }
  const double* w = W.data() + int64_t(i - 1) * km;
  if (kind.record == FlowRecord::compressible) {
    const double rho = w[0];
    const double u = w[1] / rho;
    const double vy = idef >= 4 ? w[2] / rho : 0.0;
    const double wz = idef >= 5 ? w[3] / rho : 0.0;
    const double speed = std::sqrt(u * u + vy * vy + wz * wz);
    const double gam = C.GAM;
    const double g = gam * (gam - 1) * (w[idef - 1] - 0.5 * rho * speed * speed);
    const double s = kind.conical ? std::sqrt(u * u + vy * vy) : speed;
    v[5] = u * C.Refu;
    v[6] = vy * C.Refu;
    v[7] = wz * C.Refu;
    v[8] = speed * C.Refu;
    v[9] = rho * C.Redn;
    v[10] = C.Repr * g;
    v[11] = g / rho * C.Reft;
    v[12] = std::sqrt(rho / g) * s;
    v[13] = C.FMACH > sp(1e-6f) ? (g - 1) / (0.5 * gam * C.FMACH * C.FMACH)
                                : (C.Repr * g - C.Repr) / (0.5 * C.Redn * C.Refu * C.Refu);
  } else if (kind.record == FlowRecord::incompressible) {
    const double u = w[0];
    const double vy = idim >= 2 ? w[1] : 0.0;
    const double wz = idim >= 3 ? w[2] : 0.0;
    const double t = kind.heat ? w[idim] : 0.0;
    const double p = w[idef - 1];
    const double speed = std::sqrt(u * u + vy * vy + wz * wz);
    v[5] = u * C.Refu;
    v[6] = vy * C.Refu;
    v[7] = wz * C.Refu;
    v[8] = speed * C.Refu;
    v[9] = C.Redn;  // constant density
    v[11] = t * C.Reft;
    v[12] = 0;  // no compressibility, no Mach number
    if (kind.relative_pressure) {
      v[10] = C.Refu * C.Refu * C.Redn * p + C.Repr;
      v[13] = 2 * p;
    } else {
      v[10] = C.Repr * p;
      v[13] = (C.Repr * p - C.Repr) / (0.5 * C.Refu * C.Refu * C.Redn);
    }
  }
  return q;
}

void reject(const char* why, const std::string& request) {
  static const rt::Format a80("(A80)");
  rt::say(rt::list_text({why}));
  rt::say(a80, {request});
}

}  // namespace

int xy_print_unit(int code) { return print_unit(code >= 5 && code <= 13 ? code : kCoordinateFile); }

const char* xy_print_label(int code) {
  return print_file(code >= 5 && code <= 13 ? code : kCoordinateFile).label;
}

int XY_LABEL(std::string_view word, std::span<const std::string> species, bool particles) {
  int code = 0;
  const std::string_view two = word.substr(0, std::min<std::size_t>(2, word.size()));
  if (two.size() == 2) {
    for (const Prefix& p : kPrefixes)
      if (two == p.text) code = p.code;
    if (particles)
      for (const Prefix& p : kParticlePrefixes)
        if (two == p.text) code = p.code;
  }
  if (code == 0 && !species.empty()) {
    const std::string w = first_word(word);
    for (std::size_t k = 0; k < species.size(); ++k) {
      std::string name = first_word(species[k]);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!w.empty() && w == name) return 13 + static_cast<int>(k) + 1;
    }
    static const rt::Format undefined("(1X,'Undefined label ',A80)");
    rt::say(undefined, {pad(word)});
  }
  return code;
}

void XYPLOT(std::span<const double> W, std::span<const double> coord,
            std::span<const int32_t> node_map, const FlowKind& kind) {
  static const rt::Format first_point("(2(E12.6,1X),';',A16)");
  static const rt::Format point("(2(E12.6,1X))");
  if (C.JPLOT <= 0) return;
  const int32_t inode = C.INODE;
  need_size(W, int64_t(inode) * C.KMIDEF, "XYPLOT", "node solution");
  need_size(coord, int64_t(inode) * C.IDIM, "XYPLOT", "node coordinates");
  rt::units::rewind(U.IPLOTU);

  // (unit, y code) of every block begun in this call.
  std::vector<std::pair<int, int>> begun;
  const bool conical_line = kind.conical && kind.record == FlowRecord::compressible && C.IDIM == 1;
  ItegItems items;
  std::string line;
  for (int32_t req = 1; req <= C.JPLOT; ++req) {
    if (rt::units::read_line(U.IPLOTU, line) != rt::units::Result::Ok) {
      rt::fatal({"The x-y request file \"" + rt::units::file_name(U.IPLOTU) +
                     "\" ends at request " + std::to_string(req) + " of " +
                     std::to_string(C.JPLOT) + ".",
                 "Program stop"});
    }
    const std::string request = pad(line, CARD_LEN);
    std::string card = request;
    int ni = 0, nr = 0, nw = 0;
    ITEG(card, items, ni, nr, nw);

    int l1 = 0, l2 = 0;
    if (nw == 1) {
      l1 = 1;
      l2 = XY_LABEL(items.WITEM[1], {}, kind.two_fluid);
    } else if (nw == 2) {
      l1 = XY_LABEL(items.WITEM[1], {}, kind.two_fluid);
      l2 = XY_LABEL(items.WITEM[2], {}, kind.two_fluid);
    }
    if (l1 < 1 || l1 > 13 || l2 < 1 || l2 > 13) {
      reject("Undefined label ! Ignore", request);
      continue;
    }
    if (ni < 1) {
      reject("No first node ! Ignore", request);
      continue;
    }
    const int32_t first = items.IITEM[1];
    const int32_t last = ni >= 2 && items.IITEM[2] > 0 ? items.IITEM[2] : first;
    const int32_t step = ni >= 3 && items.IITEM[3] != 0 ? items.IITEM[3] : 1;
    const double s1 = nr >= 1 ? items.RITEM[1] : 1.0, a1 = nr >= 2 ? items.RITEM[2] : 0.0;
    const double s2 = nr >= 3 ? items.RITEM[3] : 1.0, a2 = nr >= 4 ? items.RITEM[4] : 0.0;

    const int slot = l2 >= 5 ? l2 : l1 >= 5 ? l1 : kCoordinateFile;
    const int64_t count = (int64_t(last) - first + step) / step;
    if (count <= 0) continue;
    const int unit = print_unit(slot);
    const std::string label = pad(print_file(slot).label, 12);
    const bool angle = l1 == 4 || l2 == 4;
    bool reported = false;
    for (int64_t k = 0; k < count; ++k) {
      const int64_t number = first + k * step;
      const int32_t i = number >= 1 && number <= int64_t(node_map.size())
                            ? node_map[static_cast<std::size_t>(number - 1)]
                            : 0;
      if (i < 1 || i > inode) {
        if (!reported) {
          rt::say(rt::list_text(
              {"Node", number, "of an x-y request is not a node of the mesh ! Ignore"}));
          reported = true;
        }
        continue;
      }
      const NodeValues q = node_values(W, coord, i, angle, kind);
      const double x = s1 * (conical_line ? C.Zloc : q.v[static_cast<std::size_t>(l1)]) + a1;
      const double y = s2 * q.v[static_cast<std::size_t>(l2)] + a2;
      const std::pair<int, int> key{unit, l2};
      bool open_block = true;
      for (const auto& b : begun) open_block = open_block && b != key;
      if (open_block) {
        begun.push_back(key);
        rt::units::write_line(unit, "      -99999     -99999");
        rt::write(unit, first_point, {x, y, label});
      } else {
        rt::write(unit, point, {x, y});
      }
    }
  }
}

}  // namespace tharsil
