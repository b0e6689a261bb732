// What the 3D stacked deck takes over from the cross-section deck: its
// title and execution sections (a 3D compressible run of the matching
// upwind method), its property, control and initial-value sections, the
// boundary conditions and x-y requests repeated on every plane, and the
// solved state fixed on every node of the first plane.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_lines.hpp"
#include "solver/compressible/conical/stacked_deck.hpp"
#include "solver/mesh/deck_text.hpp"
#include "solver/meshbase/int_field.hpp"

namespace tharsil::cone {

namespace {

bool any_of(const std::string& key, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}
bool end_key(const std::string& key) { return any_of(key, {"*end", "*las", "*sto"}); }

void deck(const std::string& s) { rt::units::write_line(U.IGEOU, trim_right(s)); }

std::string label4(const std::string& s) { return pad(s, 4).substr(0, 4); }

// N1, N2, N3 as the boundary-condition and request lines give them.
std::string range_fields(int32_t first, int32_t last, int32_t inc) {
  std::string s;
  for (const int32_t v : {first, last, inc}) {
    append_int_field(s, v, 12);
    s += ',';
  }
  return s;
}

std::string bc_line(int32_t first, int32_t last, int32_t inc, double value,
                    const std::string& label) {
  static const rt::Format f("(E12.6,',',A4)");
  return range_fields(first, last, inc) + rt::format_text(f, {value, label});
}

}  // namespace

void StackedDeck::read_conditions(const PgasArrays& a) {
  if (C.NBCREC <= 0) return;
  if (!rt::units::is_open(U.IBCDU))
    rt::fatal({"The boundary conditions of the deck (\"bcds.tmp\") are not open.", "Program stop"});
  rt::units::rewind(U.IBCDU);
  for (int32_t r = 1; r <= C.NBCREC; ++r) {
    const auto [n1, n2, n3, v, label] = deck_condition(r);
    const std::string what = "The boundary condition \"" + trim_right(label) + "\" on nodes " +
                             std::to_string(n1) + " " + std::to_string(n2) + " " +
                             std::to_string(n3);
    for (const NumberRun& run : internal_runs(a.node_map, n1, n2, n3, what))
      bcs_.push_back({run.first, run.last, run.inc, v, label4(label)});
  }
}

void StackedDeck::read_requests(const PgasArrays& a) {
  if (C.JPLOT <= 0 || !rt::units::is_open(U.IPLOTU)) return;
  rt::units::rewind(U.IPLOTU);
  int32_t first = 0, last = 0, step = 0;  // a value a line leaves out keeps the one before
  ItegItems it;
  std::string line;
  for (int32_t q = 1; q <= C.JPLOT; ++q) {
    if (rt::units::read_line(U.IPLOTU, line) != rt::units::Result::Ok) break;
    std::string work = pad(line);
    int ni = 0, nr = 0, nw = 0;
    ITEG(work, it, ni, nr, nw);
    if (ni >= 1) first = it.IITEM[1];
    if (ni >= 2) last = it.IITEM[2];
    if (ni >= 3) step = it.IITEM[3];
    if (first < 1 || nr > 4) continue;  // no first node, or not carried
    Request r{0, 0, 0, label4(nw >= 1 ? it.WITEM[1] : std::string()), {}};
    for (int k = 1; k <= nr; ++k) r.reals.push_back(it.RITEM[static_cast<std::size_t>(k)]);
    const std::string what = "The x-y request \"" + trim_right(line) + "\"";
    for (const NumberRun& run :
         internal_runs(a.node_map, first, last <= 0 ? first : last, step == 0 ? 1 : step, what)) {
      r.first = run.first;
      r.last = run.last;
      r.inc = run.inc;
      requests_.push_back(r);
    }
  }
}

void StackedDeck::replicate(int32_t k) {
  const int32_t off = (k - 1) * C.INODE;
  for (const Bc& b : bcs_) {
    if (k == 2) bc_lines_.push_back(bc_line(b.first, b.last, b.inc, b.value, b.label));
    bc_lines_.push_back(bc_line(b.first + off, b.last + off, b.inc, b.value, b.label));
  }
  static const rt::Format real("(E12.6)");
  for (const Request& r : requests_)
    for (const int32_t shift : {k == 2 ? 0 : -1, off}) {
      if (shift < 0) continue;
      std::string s = range_fields(r.first + shift, r.last + shift, r.inc) + r.label;
      for (const double v : r.reals) s += ',' + rt::format_text(real, {v});
      request_lines_.push_back(std::move(s));
    }
}

// The title and execution sections up to the first other section; the
// element-type section becomes the hexahedra and prisms of family 4.
void StackedDeck::header_scan() {
  rt::units::rewind(U.INP);
  bool copy = true, typed = false;
  std::string line;
  while (old_deck_line(line)) {
    const std::string key = header_key(line);
    if (end_key(key)) break;
    if (!key.empty()) {
      copy = any_of(key, {"*tit", "*hea", "*exe", "*sta", "*beg"});
      if (!typed && any_of(key, {"*elt", "*typ", "*kin"})) {
        deck("*type");
        deck("1,4,1");
        typed = true;
      }
      if (copy) deck(line);
      continue;
    }
    if (!copy) continue;
    const std::string_view w = std::string_view(line).substr(0, 4);
    const std::string_view tag = std::string_view(line).substr(1, 3);
    if (tag == "rid" || tag == "the") continue;  // the deck-output line
    if (w == "solv")
      line = "solver = comp";
    else if (w == "dime")
      line = "dimension = 3d";
    else if (w == "meth")
      line = C.MONO == Method::wing_conical ? "meth = wav" : "meth = gas";
    deck(line);
  }
  deck("*element connectivity");
}

// The property and control sections as they stand, the initial values of
// each line restated for every node of the stacked mesh.
void StackedDeck::property_scan() {
  rt::units::rewind(U.INP);
  enum class Mode { Skip, Copy, Initial } mode = Mode::Skip;
  bool header = true;
  static const rt::Format values("(4(E12.6,','),E12.6)");
  ItegItems it;
  std::string line;
  while (rt::units::read_line(U.INP, line) == rt::units::Result::Ok) {
    line = pad(line);
    REMV(line);
    const std::string key = header_key(line);
    if (end_key(key)) break;
    if (line.compare(0, 2, "**") == 0) continue;
    if (!key.empty()) {
      mode = any_of(key, {"*pro", "*mat", "*flc", "*cnt"}) ? Mode::Copy
             : any_of(key, {"*ini", "*xin"})               ? Mode::Initial
                                                           : Mode::Skip;
      if (mode == Mode::Copy) deck(line);
      if (mode == Mode::Initial && header) {
        deck("*initial conditions");
        rt::say("*initial conditions");
        header = false;
      }
      continue;
    }
    if (mode == Mode::Copy) {
      deck(line);
    } else if (mode == Mode::Initial) {
      std::string work = line;
      int ni = 0, nr = 0, nw = 0;
      ITEG(work, it, ni, nr, nw);
      if (nr < 5) continue;  // no initial-value line
      std::string s = "1,";
      append_int_field(s, nodes, 6);
      s += ",1," + rt::format_text(
                       values, {it.RITEM[1], it.RITEM[2], it.RITEM[3], it.RITEM[4], it.RITEM[5]});
      deck(s);
    }
  }
}

// Every node of the first plane fixed to the solved state.
void StackedDeck::inflow_lines(const PgasArrays& a) {
  const int32_t idef = C.IDEF;
  const double m = C.Refu * C.Redn;
  for (int32_t l = 1; l <= C.INODE; ++l) {
    const double* q = a.state.data() + int64_t(l - 1) * idef;
    const double v[5] = {q[0] * C.Redn, q[1] * m, q[2] * m, q[3] * m, q[idef - 1] * C.Refu * m};
    const char* labels[5] = {"rho ", "ux  ", "vy  ", "wz  ", "enr "};
    for (int k = 0; k < 5; ++k) deck(bc_line(l, l, 1, v[k], labels[k]));
  }
}

void StackedDeck::finish_section_deck(const PgasArrays& a) {
  deck("*node coordinates");
  for (const std::string& l : coord_lines_) deck(l);
  property_scan();
  deck("*face of boundary elements");
  for (const std::string& l : face_lines_) deck(l);
  deck("*boundary condition");
  for (const std::string& l : bc_lines_) deck(l);
  inflow_lines(a);
  deck("*output control cards");
  for (const std::string& l : request_lines_) deck(l);
  deck("*last card");
  rt::units::close(U.IGEOU);
}

}  // namespace tharsil::cone
