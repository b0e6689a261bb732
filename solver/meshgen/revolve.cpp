// The body of revolution: an axisymmetric 2D mesh of triangles and
// quadrilaterals (x along the axis, y the radius) swept about the x axis into
// rings of nodes and sectors of hexahedra, prisms, pyramids and tetrahedra,
// written as the body of the new deck with its faces and cards.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_lines.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/mesh/deck_text.hpp"
#include "solver/meshbase/int_field.hpp"
#include "solver/meshbase/tables.hpp"
#include "solver/meshgen/prompt.hpp"
#include "solver/meshgen/revolve.hpp"

namespace tharsil::meshgen {

namespace {

constexpr double kAxis = 1.0e-10;  // a node at y <= kAxis lies on the axis
constexpr double kPi = 3.14159265358979323846;

void deck(const std::string& s) { rt::units::write_line(U.IGEOU, s); }
void deck_say(const std::string& s) {
  deck(s);
  rt::say(s);
}

std::string deck_name() { return rt::units::file_name(U.INP); }

Config make_config(int p, unsigned axis) {
  Config c;
  const auto on = [&](int a) { return ((axis >> a) & 1u) != 0; };
  const auto B = [](int a) { return static_cast<int8_t>(2 * a); };
  const auto T = [&](int a) { return static_cast<int8_t>(on(a) ? 2 * a : 2 * a + 1); };
  int n_axis = 0;
  for (int a = 0; a < p; ++a) n_axis += on(a) ? 1 : 0;
  const auto add = [&](int8_t set, std::initializer_list<int8_t> sym) {
    Solid& s = c.solid[static_cast<std::size_t>(c.solids++)];
    s.set = set;
    s.n = static_cast<int8_t>(sym.size());
    std::copy(sym.begin(), sym.end(), s.sym.begin());
  };
  // Node orders with positive volume for counter-clockwise corners swept
  // toward +z.
  if (p == 3) {
    if (n_axis == 0) {
      add(2, {B(0), B(1), B(2), T(0), T(1), T(2)});
    } else if (n_axis == 1) {
      int a = 0;
      while (!on(a)) ++a;
      const int b = (a + 1) % 3, d = (a + 2) % 3;
      add(4, {B(b), T(b), T(d), B(d), B(a)});
    } else if (n_axis == 2) {
      int o = 0;
      while (on(o)) ++o;
      add(3, {B(0), B(1), B(2), T(o)});
    } else {
      return c;
    }
  } else {
    if (n_axis == 0) {
      add(1, {B(0), B(1), B(2), B(3), T(0), T(1), T(2), T(3)});
    } else if (n_axis == 1) {
      int a = 0;
      while (!on(a)) ++a;
      const int b = (a + 1) % 4, cc = (a + 2) % 4, d = (a + 3) % 4;
      add(4, {B(b), T(b), T(cc), B(cc), B(a)});
      add(4, {B(cc), T(cc), T(d), B(d), B(a)});
    } else if (n_axis == 2) {
      int a = 0;
      while (!(on(a) && on((a + 1) % 4))) {
        if (++a == 4) return c;  // opposite corners on the axis
      }
      const int b = (a + 1) % 4, cc = (a + 2) % 4, d = (a + 3) % 4;
      add(2, {B(a), B(d), T(d), B(b), B(cc), T(cc)});
    } else {
      return c;
    }
  }
  c.s = static_cast<int8_t>(c.solids == 2 ? 7 : p + (p - n_axis));
  for (int k = 0; k < p; ++k) {
    const int a = k, b = (k + 1) % p;
    if (on(a) && on(b)) continue;
    // Node sets as bit masks of the corner symbols.
    const unsigned want = 1u << B(a) | 1u << T(a) | 1u << B(b) | 1u << T(b);
    for (int i = 0; i < c.solids && c.face[static_cast<std::size_t>(k)] == 0; ++i) {
      const Solid& s = c.solid[static_cast<std::size_t>(i)];
      const topo::SideTable* t = topo::side_table(3, s.n);
      for (int f = 1; f <= t->NSIDE; ++f) {
        unsigned got = 0;
        for (int32_t l : t->side(f)) got |= 1u << s.sym[static_cast<std::size_t>(l - 1)];
        if (got == want) {
          c.face_solid[static_cast<std::size_t>(k)] = static_cast<int8_t>(i);
          c.face[static_cast<std::size_t>(k)] = static_cast<int8_t>(f);
          break;
        }
      }
    }
  }
  // The faces of each solid on the sector's first and next ring position:
  // no node of the other position.
  for (int i = 0; i < c.solids; ++i) {
    const Solid& s = c.solid[static_cast<std::size_t>(i)];
    const topo::SideTable* t = topo::side_table(3, s.n);
    for (int f = 1; f <= t->NSIDE; ++f) {
      bool first = true, next = true;
      for (int32_t l : t->side(f)) {
        const int sym = s.sym[static_cast<std::size_t>(l - 1)];
        if (on(sym / 2)) continue;
        (sym % 2 == 0 ? next : first) = false;
      }
      if (first) c.station_face[static_cast<std::size_t>(i)][0] = static_cast<int8_t>(f);
      if (next) c.station_face[static_cast<std::size_t>(i)][1] = static_cast<int8_t>(f);
    }
  }
  c.valid = true;
  return c;
}

// Configurations of triangles (masks 0-7) and quadrilaterals (8 + 0-15).
const std::array<Config, 24>& configs() {
  static const std::array<Config, 24> t = [] {
    std::array<Config, 24> a{};
    for (unsigned m = 0; m < 8; ++m) a[m] = make_config(3, m);
    for (unsigned m = 0; m < 16; ++m) a[8 + m] = make_config(4, m);
    return a;
  }();
  return t;
}

// Twice the signed area of the element's corners.
double twice_area(const UtilMesh& m, int32_t e) {
  const int32_t* n = m.nodes(e);
  const int p = m.npe(e);
  double a = 0;
  for (int k = 0; k < p; ++k) {
    const double* u = m.xyz(n[k]);
    const double* v = m.xyz(n[(k + 1) % p]);
    a += u[0] * v[1] - v[0] * u[1];
  }
  return a;
}

}  // namespace

const Config& config_of(int p, unsigned mask) {
  return configs()[static_cast<std::size_t>((p == 4 ? 8 : 0) + mask)];
}

namespace {

unsigned axis_mask(const UtilMesh& m, int32_t e, const auto& on_axis) {
  unsigned mask = 0;
  for (int k = 0; k < m.npe(e); ++k)
    if (on_axis(m.nodes(e)[k])) mask |= 1u << k;
  return mask;
}

// One group of "lint.tmp".
struct Group {
  int32_t b = 0, l = 0, i = 1, nsid = 0, npar = 0;
};

// Each group of "lint.tmp" in file order.
template <class F>
void each_group(F&& f) {
  if (C.NLNREC <= 0) return;
  if (!rt::units::is_open(U.ILINTU))
    rt::fatal({"The face groups of the deck were not kept on \"lint.tmp\".", "Program stop"});
  rt::units::rewind(U.ILINTU);
  static const rt::Format in("(5I12)");
  for (int32_t g = 1; g <= C.NLNREC; ++g) {
    Group r;
    if (!rt::read(U.ILINTU, in, {r.b, r.l, r.i, r.nsid, r.npar}).ok())
      rt::fatal({"Face group " + std::to_string(g) + " of \"lint.tmp\" does not read back.",
                 "Program stop"});
    f(g, r);
  }
}

[[noreturn]] void refuse(const std::string& a, const std::string& b = {}) {
  if (b.empty()) rt::fatal({a, "No deck is written.", "Program stop"});
  rt::fatal({a, b, "No deck is written.", "Program stop"});
}

std::string element_name(std::span<const int32_t> elem_map, int32_t e) {
  for (std::size_t k = 0; k < elem_map.size(); ++k)
    if (elem_map[k] == e) return std::to_string(k + 1);
  return std::to_string(e);
}

// The sweep values the run needs before any node is made.
void check_sweep() {
  if (C.NIX < 0)
    refuse("The number of sectors about the axis (thelm, nix) is " + std::to_string(C.NIX) +
           "; it must be positive.");
  if (C.NIY != 0 && C.NIY != 1)
    refuse("The sweep is a full circle (circle = full, niy = 0) or a part of one (half, niy = 1);",
           "the deck gives niy = " + std::to_string(C.NIY) + ".");
  if (C.NIY == 0 && C.NIX != 0 && C.NIX < 3)
    refuse("A full circle of " + std::to_string(C.NIX) +
           " sectors has no volume: give three or more.");
}

}  // namespace

void REV_CHECK(const UtilMesh& m, std::span<const int32_t> elem_map) {
  if (C.NIX != 0) check_sweep();
  if (C.NIY == 1 && (C.NKTE > 360 || C.NKTE < -360))
    refuse("The sweep angle (degree, kte) is " + std::to_string(C.NKTE) +
               " degrees; a part of the circle",
           "is at most 360 degrees.");
  const auto on_axis = [&](int32_t n) { return m.xyz(n)[1] <= kAxis; };
  for (int32_t e = 1; e <= m.nem; ++e) {
    const std::string name =
        "Element " + element_name(elem_map, e) + " of the deck \"" + deck_name() + "\"";
    const int p = m.npe(e);
    if (p != 3 && p != 4)
      refuse(name + " has " + std::to_string(p) + " nodes:",
             "a body of revolution is made of 3-node triangles and 4-node quadrilaterals.");
    if (!config_of(p, axis_mask(m, e, on_axis)).valid)
      refuse(name + " has " + (p == 4 ? "two opposite or three or more" : "three") +
                 " corners on the axis",
             "(y <= 1e-10): it sweeps no volume.");
    if (!(twice_area(m, e) > 0))
      refuse(name + " has an area of " + rt::list_text({0.5 * twice_area(m, e)}) + ":",
             "its corners must run counter-clockwise in the x-y plane (y the radius).");
  }
  each_group([&](int32_t g, const Group& r) {
    if (r.i < 1)
      refuse("Face group " + std::to_string(g) + " of the deck has the step " +
             std::to_string(r.i) + ".");
    for (int32_t e = r.b; e <= r.l; e += r.i) {
      if (e < 1 || e > m.nem)
        refuse("Face group " + std::to_string(g) + " of the deck names element " +
               std::to_string(e) + ", which the mesh does not hold.");
      if (r.nsid < 1 || r.nsid > m.npe(e))
        refuse("Face group " + std::to_string(g) + " of the deck names side " +
                   std::to_string(r.nsid) + " of element " + element_name(elem_map, e) + ",",
               "which has " + std::to_string(m.npe(e)) + " sides.");
    }
  });
}

// ---- sweep values -------------------------------------------------------

void sweep_values(bool wing) {
  if (std::fabs(C.RATIO) < static_cast<double>(1.0e-15f)) {
    ask({"The default cross section shape to be generated is circl.",
         "If you want to generate ellipse cross section  ",
         "Please enter the ratio value of minor diameter to major diamete",
         "The minor diameter is defined in y-z plane", "The major diameter is defined in x-y plane",
         "Or", "Hit return key and use 1.0 as the default ratio value"});
    C.RATIO = read_number<double>("(F12.4)", "the ratio of minor to major diameter",
                                  "Please enter a number, or hit return key");
    if (std::fabs(C.RATIO) < static_cast<double>(1.0e-10f)) C.RATIO = 1.0;
  }
  rt::say(rt::list_text({"Ratio of minor diameter to major diameter", "RATIO =", C.RATIO}));
  if (C.RATIO < 0)
    refuse("The ratio of minor to major diameter is " + rt::list_text({C.RATIO}) +
           "; it must be positive.");
  static const rt::Format sectors("(1X,/,1X,'Number of elements in theta direction is = ',I3)");
  if (C.NIX == 0) {
    if (wing)
      ask({"Number of elements to be generated along the theta direction is zero ! ",
           "Please enter an integer number", "Or", "Hit return key to stop the program", " ",
           "****** For half aircraft calculation ************",
           "Total number of elements must be an even number ", " ",
           "****** For full aircraft calculation ************",
           "Total number of elements must be multiple of 4 "});
    else
      ask({"Number of elements to be generated along the theta direction is zero ! ",
           "Please enter an integer number", "Or", "Hit return key to stop the program"});
    C.NIX = read_number<int32_t>("(I4)", "the number of elements in the theta direction",
                                 "Please enter an integer number");
    rt::say(sectors, {C.NIX});
    if (C.NIX == 0) {
      rt::say(" ");
      rt::say(" Program stop !!");
      rt::stop(1);
    }
    ask({"For default, the program will generate a full circle around the theat direction.",
         "If you want to change it into a half circle.", "Please enter 1 ", "Or",
         "Hit return key and use default option"});
    C.NIY =
        read_number<int32_t>("(I4)", "1 for a half circle", "Please enter 1, or hit return key");
  }
  check_sweep();
  if (C.NIY == 0) {
    rt::say_screen(" ");
    rt::say_screen(" Generating a full circle along the theta direction !");
  } else {
    rt::say_screen(" ");
    rt::say_screen(" Genearting a half circle along the theta direction !");
    if (C.NKTE == 0) {
      ask({"Total angle in theat direction for creating  3D elements is zero !",
           "Please enter an integer number", "Or", "Hit return key to stop the program"});
      C.NKTE = read_number<int32_t>("(I4)", "the total angle in the theta direction",
                                    "Please enter an integer number");
      if (C.NKTE == 0) {
        rt::say(" Program stop");
        rt::stop(1);
      }
    }
  }
}

// ---- nodes --------------------------------------------------------------

void RevTable::layout(int64_t at, int32_t inode) {
  const std::size_t n = static_cast<std::size_t>(inode);
  std::span<int32_t> all = rt::WORK.ints(at, 4 * int64_t(inode));
  first = all.subspan(0, n);
  count = all.subspan(n, n);
  wings = all.subspan(2 * n, n);
  loc = all.subspan(3 * n, n);
}

int64_t append_slice(int64_t words) {
  const int64_t at = IADR.back();
  IADR.push_back(at + words);
  C.NLAST += 1;
  if (IADR.back() >= C.MAXWORDS) stop_too_large(IADR.back(), true);
  return at;
}

int32_t RevTable::write_nodes(const UtilMesh& m, int unit) {
  if (C.NIY == 0) C.NKTE = 360;
  const int32_t ring = C.NIY == 0 ? C.NIX : C.NIX + 1;
  std::vector<double> cs(static_cast<std::size_t>(ring)), sn(cs.size());
  for (int32_t j = 0; j < ring; ++j) {
    const double th = j * C.NKTE * kPi / (180.0 * C.NIX);
    cs[static_cast<std::size_t>(j)] = std::cos(th);
    sn[static_cast<std::size_t>(j)] = C.RATIO * std::sin(th);
  }
  if (j_last_snap(C.NKTE) == 2) sn[static_cast<std::size_t>(ring - 1)] = 0;
  if (j_last_snap(C.NKTE) == 1) cs[static_cast<std::size_t>(ring - 1)] = 0;
  int32_t n = 0;
  std::string s;
  for (int32_t i = 1; i <= m.inode; ++i) {
    const double* x = m.xyz(i);
    first[static_cast<std::size_t>(i - 1)] = n;
    if (x[1] > kAxis) {
      for (int32_t j = 0; j < ring; ++j) {
        const double p[3] = {x[0], x[1] * cs[static_cast<std::size_t>(j)],
                             x[1] * sn[static_cast<std::size_t>(j)]};
        append_node_line(s, ++n, p, 3);
        rt::units::write_line(unit, s);
      }
      count[static_cast<std::size_t>(i - 1)] = ring;
    } else {
      const double p[3] = {x[0], x[1], x[1]};
      append_node_line(s, ++n, p, 3);
      rt::units::write_line(unit, s);
      count[static_cast<std::size_t>(i - 1)] = 1;
    }
  }
  return n;
}

int j_last_snap(int32_t nkte) {
  if (C.NIY != 1) return 0;
  if (nkte == 180 || nkte == -180) return 2;
  if (nkte == 90 || nkte == -90) return 1;
  return 0;
}

// ---- elements -----------------------------------------------------------

const Config& RevTable::config(const UtilMesh& m, int32_t e) const {
  return config_of(m.npe(e), axis_mask(m, e, [&](int32_t n) { return on_axis(n); }));
}

void RevTable::number_second_pyramids(const UtilMesh& m) {
  second_rank.assign(static_cast<std::size_t>(m.nem), 0);
  int32_t q = 0;
  for (int32_t e = 1; e <= m.nem; ++e)
    if (config(m, e).solids == 2) second_rank[static_cast<std::size_t>(e - 1)] = ++q;
  pairs = q;
}

int64_t RevTable::element(int32_t e, int solid, int32_t j) const {
  if (solid == 0) return int64_t(e - 1) * C.NIX + j + 1;
  return int64_t(C.NIX) * C.NEM +
         int64_t(second_rank[static_cast<std::size_t>(e - 1)] - 1) * C.NIX + j + 1;
}

int32_t RevTable::node(int32_t n, int32_t j, int level) const {
  const int32_t b = first[static_cast<std::size_t>(n - 1)];
  if (count[static_cast<std::size_t>(n - 1)] == 1) return b + 1;
  // The sweep runs toward -z for a negative angle or ratio: the sector's
  // faces change places so that every solid keeps a positive volume.
  if (flipped) level = 1 - level;
  int32_t p = j + level;
  if (C.NIY == 0 && p == C.NIX) p = 0;
  return b + p + 1;
}

namespace {

void element_header(int unit, std::string& s, int64_t number, int32_t mat, int set) {
  s.clear();
  append_int_field(s, number, 12);
  s += ',';
  append_int_field(s, mat, 2);
  s += ", ";
  s += static_cast<char>('0' + set);
  s += ", 1";
  rt::units::write_line(unit, s);
}

}  // namespace

void RevTable::write_elements(const UtilMesh& m, int unit, const WingNodes* wing) const {
  std::string s;
  std::array<int32_t, 8> nodes{};
  for (int32_t e = 1; e <= m.nem; ++e) {
    const Config& c = config(m, e);
    const int32_t* corner = m.nodes(e);
    const int32_t mat = m.material(e);
    for (int32_t j = 0; j < C.NIX; ++j) {
      const int64_t at = int64_t(e - 1) * C.NIX + j;
      elem_nodes[static_cast<std::size_t>(at)] = c.s;
      // Beside a wing root the sector takes the nodes of the wing's far face.
      const bool far = wing && wing->swap[static_cast<std::size_t>(at)] != 0;
      for (int k = 0; k < c.solids; ++k) {
        const Solid& so = c.solid[static_cast<std::size_t>(k)];
        for (int l = 0; l < so.n; ++l) {
          const int sym = so.sym[static_cast<std::size_t>(l)];
          const int32_t n = corner[sym / 2];
          int32_t v = node(n, j, sym % 2);
          if (far && !on_axis(n)) v = wing->map[static_cast<std::size_t>(v - 1)];
          nodes[static_cast<std::size_t>(l)] = v;
        }
        element_header(unit, s, element(e, k, j), mat, so.set);
        s.clear();
        for (int l = 0; l < so.n; ++l) {
          if (l) s += ',';
          append_int_field(s, nodes[static_cast<std::size_t>(l)], 9);
        }
        rt::units::write_line(unit, s);
      }
    }
  }
}

namespace {

// ---- the old deck's sections --------------------------------------------

enum class Sect { Skip, Copy, Initial, Particle };

Sect section_of(const std::string& key, Sect now) {
  static const char* skip[] = {"*hea", "*tit", "*swe", "*con", "*typ", "*elt", "*pla", "*ele",
                               "*nod", "*sla", "*fac", "*edg", "*lin", "*bou", "*bcd", "*out"};
  static const char* copy[] = {"*pro", "*mat", "*cnt", "*flc", "*tra", "*cki"};
  if (key.empty()) return now;
  for (const char* k : skip)
    if (key == k) return Sect::Skip;
  for (const char* k : copy)
    if (key == k) return Sect::Copy;
  if (key == "*ini" || key == "*xin") return Sect::Initial;
  if (key == "*par") return Sect::Particle;
  return now;
}

}  // namespace

void RevTable::initial_cards(const std::vector<InitialLine>& lines, int32_t total) const {
  static const rt::Format all("('1,',I9,',1,',4(E11.5,','),E11.5)");
  static const rt::Format range("(I9,',',I9,',1,',4(E11.5,','),E11.5)");
  const auto card = [&](const rt::Format& f, std::initializer_list<rt::Item> items) {
    rt::write(U.IGEOU, f, items);
    rt::say(f, items);
  };
  if (lines.size() == 1) {
    const InitialLine& l = lines[0];
    card(all, {total, l.v[0], l.v[1], l.v[2], l.v[3], l.v[4]});
    return;
  }
  const int32_t inode = static_cast<int32_t>(first.size());
  for (const InitialLine& l : lines) {
    if (l.first < 1 || l.last > inode)
      rt::fatal({"The initial-value line of nodes " + std::to_string(l.first) + " to " +
                     std::to_string(l.last) + " of the deck \"" + deck_name() + "\"",
                 "names a node the mesh does not hold (1 to " + std::to_string(inode) + ").",
                 "Program stop"});
    // Runs of 2D nodes whose 3D nodes follow one another make one card.
    int32_t lo = 0, hi = -1;
    const auto flush = [&] {
      if (hi >= lo) card(range, {lo, hi, l.v[0], l.v[1], l.v[2], l.v[3], l.v[4]});
    };
    for (int32_t n = l.first; n <= l.last; n += l.step) {
      const int32_t a = first[static_cast<std::size_t>(n - 1)] + 1;
      const int32_t b =
          first[static_cast<std::size_t>(n - 1)] + count[static_cast<std::size_t>(n - 1)];
      if (a != hi + 1) {
        flush();
        lo = a;
      }
      hi = b;
      for (int32_t x : extra_nodes(n)) {
        if (x != hi + 1) {
          flush();
          lo = x;
        }
        hi = x;
      }
    }
    flush();
  }
}

void RevTable::copy_sections(int32_t total) const {
  rt::units::rewind(U.INP);
  Sect st = Sect::Skip;
  Sect open = Sect::Skip;  // the initial-value section being gathered
  std::vector<InitialLine> lines;
  const auto close = [&] {
    if (open != Sect::Skip) initial_cards(lines, total);
    lines.clear();
    open = Sect::Skip;
  };
  std::string line;
  while (old_deck_line(line)) {
    const std::string key = header_key(line);
    if (key == "*las" || key == "*end") break;
    if (line.compare(0, 2, "**") == 0) continue;
    Sect now = section_of(key, st);
    // Another section's header ends the initial values instead of giving a card.
    if (!key.empty() && now == st && (st == Sect::Initial || st == Sect::Particle) &&
        key != "*ini" && key != "*xin" && key != "*par")
      now = Sect::Skip;
    if (!key.empty() && open != Sect::Skip) close();
    st = now;
    if (st == Sect::Copy) {
      if (line.compare(0, 4, "scal") != 0) deck(trim_right(line));
    } else if (st == Sect::Initial || st == Sect::Particle) {
      if (!key.empty()) {
        deck_say(st == Sect::Initial ? "*initial conditions" : "*particle initial conditions");
        open = st;
      } else if (line.compare(0, 2, "  ") != 0) {
        lines.push_back(initial_line(line));
      }
    }
  }
  close();
}

// ---- faces and cards ----------------------------------------------------

void RevTable::faces(const UtilMesh& m) const {
  deck("*face of boundary elements");
  rt::say(" Generating boundary elements and face number");
  static const rt::Format range("(3(I12,','),I2,',',I2)");
  each_group([&](int32_t, const Group& g) {
    if (const char* h = face_kind_comment(g.npar)) deck_say(h);
    if (g.i < 1) return;
    for (int32_t e = g.b; e <= g.l; e += g.i) {
      if (e < 1 || e > m.nem)
        rt::fatal({"A face group names element " + std::to_string(e) + ".", "Program stop"});
      const Config& c = config(m, e);
      const int k = g.nsid - 1;
      if (k < 0 || k >= m.npe(e) || c.face[static_cast<std::size_t>(k)] == 0) continue;
      const int solid = c.face_solid[static_cast<std::size_t>(k)];
      rt::write(U.IGEOU, range,
                {element(e, solid, 0), element(e, solid, C.NIX - 1), 1,
                 int32_t(c.face[static_cast<std::size_t>(k)]), g.npar});
    }
  });
}

void RevTable::symmetry_cards(const UtilMesh& m, bool wing) const {
  static const rt::Format wz("(I12,' ,wz,0.0, ',I12,',1')");
  static const rt::Format vy("(I12,' ,vy,0.0, ',I12,',1')");
  const auto skip = [&](int32_t i) { return wing && on_wing(i); };
  deck_say(wing ? "** nodes on the Leeward side plane, x-y plane upper half"
                : "** nodes on the Leeward side plane, x-y plane");
  for (int32_t i = 1; i <= m.inode; ++i) {
    if (skip(i)) continue;
    const int32_t k = first[static_cast<std::size_t>(i - 1)] + 1;
    rt::write(U.IGEOU, wz, {k, k});
  }
  const int end = j_last_snap(C.NKTE);
  if (end == 0) {
    rt::say(" Warning: the end plane of a sweep of " + std::to_string(C.NKTE) +
            " degrees is no symmetry plane of the axes; it gets no condition.");
    return;
  }
  deck_say(end == 2 ? "** nodes on the Windward plane, x-y plane bottom half"
                    : "** nodes on the Windward plane, x-z plane bottom half");
  for (int32_t i = 1; i <= m.inode; ++i) {
    if (skip(i)) continue;
    const int32_t k =
        first[static_cast<std::size_t>(i - 1)] + count[static_cast<std::size_t>(i - 1)];
    const bool axis = count[static_cast<std::size_t>(i - 1)] == 1;
    if (end == 1) rt::write(U.IGEOU, vy, {k, k});
    if (end == 2 && !axis) rt::write(U.IGEOU, wz, {k, k});
  }
}

void RevTable::boundary_cards(const UtilMesh& m, std::span<const int32_t> node_map) const {
  if (C.NBCREC <= 0) return;
  rt::units::rewind(U.IBCDU);
  deck_say("** Generating velocity boundary conditions");
  static const rt::Format echo("(3I6,E12.6,A16)");
  static const rt::Format out("(3(I9,' '),A5,' ',E12.6)");
  for (int32_t r = 1; r <= C.NBCREC; ++r) {
    const auto [n1, n2, n3, v, label] = deck_condition(r);
    rt::say(echo, {n1, n2, n3, v, label});
    const std::string name = "The boundary condition " + std::to_string(n1) + ", " +
                             std::to_string(n2) + ", " + std::to_string(n3) + ", " +
                             trim_right(label) + " of the deck \"" + deck_name() + "\"";
    const bool radial = label.compare(0, 2, "vy") == 0;
    if (radial && v != 0.0)
      rt::fatal({name,
                 "gives the radial velocity " + rt::list_text({v}) +
                     ": about the axis only vy = 0 has a meaning on the ring of a node.",
                 "Program stop"});
    if (n3 == 0) continue;
    for (int64_t n = n1; (n3 > 0 ? n <= n2 : n >= n2); n += n3) {
      const int32_t i = n >= 1 && n <= static_cast<int64_t>(node_map.size())
                            ? node_map[static_cast<std::size_t>(n - 1)]
                            : 0;
      if (i < 1 || i > m.inode)
        rt::fatal({name, "names node " + std::to_string(n) + ", which the mesh does not hold.",
                   "Program stop"});
      const int32_t c = count[static_cast<std::size_t>(i - 1)];
      if (c == 1) continue;  // on the axis
      const int32_t b = first[static_cast<std::size_t>(i - 1)];
      const auto card = [&, value = v](const std::string& lab) {
        rt::write(U.IGEOU, out, {b + 1, b + c, 1, lab, value});
        rt::say(out, {b + 1, b + c, 1, lab, value});
      };
      card(label.substr(0, 5));
      // The radial velocity is zero in both directions across the axis.
      if (radial) card("wz   ");
    }
  }
}

void RevTable::output_cards() const {
  if (C.JPLOT == 0) return;
  rt::say(" Generating output control cards");
  deck_say("*output control cards");
  const int32_t inode = static_cast<int32_t>(first.size());
  const auto pass = [&](bool end_plane) {
    rt::units::rewind(U.IPLOTU);
    static const rt::Format a80("(A80)");
    static const rt::Format f0("(I12,',',I12,',1,',A4)");
    static const rt::Format fr[4] = {rt::Format("(I8,',',I8,',1,',A4,',',E12.6)"),
                                     rt::Format("(I8,',',I8,',1,',A4,',',1(E12.6,','),E12.6)"),
                                     rt::Format("(I8,',',I8,',1,',A4,',',2(E12.6,','),E12.6)"),
                                     rt::Format("(I8,',',I8,',1,',A4,',',3(E12.6,','),E12.6)")};
    for (int32_t q = 1; q <= C.JPLOT; ++q) {
      std::string line;
      if (!rt::read(U.IPLOTU, a80, {rt::Ref(line, 80)}).ok()) return;
      std::string work = line;
      ItegItems it;
      int ni = 0, nr = 0, nw = 0;
      ITEG(work, it, ni, nr, nw);
      if (ni == 0 || nr >= 5) continue;
      const int32_t a = it.IITEM[1];
      const int32_t b = ni >= 2 && it.IITEM[2] >= 1 ? it.IITEM[2] : a;
      const int32_t d = ni >= 3 && it.IITEM[3] != 0 ? it.IITEM[3] : 1;
      const std::string label = (nw >= 1 ? it.WITEM[1] : std::string()).substr(0, 4);
      if (d < 0) continue;
      for (int32_t n = a; n <= b; n += d) {
        if (n < 1 || n > inode)
          rt::fatal({"The print line", "  " + trim_right(line),
                     "names node " + std::to_string(n) + ", which the mesh does not hold.",
                     "Program stop"});
        const int32_t k = first[static_cast<std::size_t>(n - 1)] +
                          (end_plane ? count[static_cast<std::size_t>(n - 1)] : 1);
        rt::Items items;
        items.add(k).add(k).add(label);
        for (int r = 1; r <= nr; ++r) items.add(it.RITEM[static_cast<std::size_t>(r)]);
        rt::write(U.IGEOU, nr == 0 ? f0 : fr[nr - 1], items.span());
      }
    }
  };
  deck_say("** output nodes on the leeward wall ");
  pass(false);
  if (C.NIY == 1) {
    deck_say("** output nodes on the winward wall ");
    pass(true);
  }
}

void write_type_block() {
  for (const char* l : {"*type", "1   ,  4, 1", "2   ,  4, 4", "3   ,  4, 7", "4   ,  4, 9"})
    deck(l);
}

void REVOLVE(const UtilMesh& m, int64_t table_at, std::span<const int32_t> node_map) {
  sweep_values(false);
  RevTable t;
  t.layout(table_at, m.inode);
  t.flipped = C.NIY == 1 && C.NKTE < 0;
  const int64_t en = int64_t(C.NIX) * m.nem;
  t.elem_nodes = rt::WORK.ints(append_slice(IR(en)), en);
  write_type_block();
  deck("*node coordinates");
  rt::say(" Generating grobal node numbers and coordinates");
  const int32_t n3d = t.write_nodes(m, U.IGEOU);
  t.number_second_pyramids(m);
  deck("*element connectivity");
  rt::say(" Generating element connectivity");
  t.write_elements(m, U.IGEOU, nullptr);
  t.copy_sections(n3d);
  t.faces(m);
  if (C.NIY == 1 || C.NBCREC > 0) deck_say("*boundary conditions");
  if (C.NIY == 1) t.symmetry_cards(m, false);
  t.boundary_cards(m, node_map);
  t.output_cards();
}

}  // namespace tharsil::meshgen
