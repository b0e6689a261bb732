#include "converter/nastran.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "converter/mesh_import.hpp"
#include "converter/run.hpp"
#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"

namespace talvek {

namespace {

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

bool free_field(const std::string& line) {
  return line.substr(0, 10).find(',') != std::string::npos;
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

[[noreturn]] void bad_card(const Card& card, const std::string& why) {
  rt::fatal({"The " + card.name + " card in line " + std::to_string(card.line) + " of " +
                 R.input_file + " " + why,
             "Program will stop"});
}

}  // namespace

bool CardReader::read_line() {
  for (;;) {
    const auto got = rt::units::read_line(unit_, line_);
    if (got == rt::units::Result::End) return false;
    if (got == rt::units::Result::Error)
      rt::fatal({"Can not read line " + std::to_string(number_ + 1) + " of " + R.input_file + "."});
    ++number_;
    refuse_nul(line_, number_);
    if (!line_.empty() && line_[0] == '$') continue;  // comment
    if (blank(line_)) continue;
    return true;
  }
}

// The fields of line_: the first line of a card gives its name.  Free-field
// lines are split at commas; a line of ten or more fields ends with its
// continuation field when that is blank or begins with "+" or "*".  Fixed
// lines hold eight fields of 8 columns, or four of 16 in large field.
void CardReader::add_fields(Card& card, bool first) {
  std::vector<std::string> f;
  bool large = false;
  if (free_field(line_)) {
    std::size_t b = 0;
    for (;;) {
      const auto e = line_.find(',', b);
      f.push_back(trim(std::string_view(line_).substr(b, e == std::string::npos ? e : e - b)));
      if (e == std::string::npos) break;
      b = e + 1;
    }
    large = !f[0].empty() && f[0].back() == '*';
    const std::size_t cont = large ? 5 : 9;
    if (f.size() > cont && (f[cont].empty() || f[cont][0] == '+' || f[cont][0] == '*')) {
      if (f.size() > cont + 1)
        rt::fatal({"Line " + std::to_string(number_) + " of " + R.input_file +
                       " holds fields after its continuation field " + std::to_string(cont + 1) +
                       ".",
                   "Program will stop"});
      f.pop_back();
    }
  } else {
    std::string l = line_;
    const std::string name = trim(l.substr(0, 8));
    large = l[0] == '*' || (!name.empty() && name.back() == '*');
    l.resize(80, ' ');
    f.push_back(trim(l.substr(0, 8)));
    const std::size_t w = large ? 16 : 8;
    for (std::size_t c = 8; c < 72; c += w) f.push_back(trim(l.substr(c, w)));
  }
  if (first) {
    card.name = f[0];
    if (!card.name.empty() && card.name.back() == '*') card.name.pop_back();
    card.line = number_;
  } else {
    // A continuation: the card's earlier lines take their full field count.
    const std::size_t per = large ? 4 : 8;
    const std::size_t full = (card.fields.size() + per - 1) / per * per;
    if (card.fields.size() < full) card.fields.resize(full);
  }
  card.fields.insert(card.fields.end(), f.begin() + 1, f.end());
}

bool CardReader::next(Card& card) {
  if (!pending_ && !read_line()) return false;
  pending_ = false;
  card.fields.clear();
  add_fields(card, true);
  while (read_line()) {
    const char c = line_[0];
    const bool continues =
        c == '+' || c == '*' || c == ',' || (!free_field(line_) && blank(line_.substr(0, 8)));
    if (!continues) {
      pending_ = true;
      break;
    }
    add_fields(card, false);
  }
  return true;
}

int32_t int_value(const Card& card, std::size_t field, int32_t blank_value) {
  if (field >= card.fields.size() || card.fields[field].empty()) return blank_value;
  const std::string& s = card.fields[field];
  int64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < INT32_MIN || v > INT32_MAX)
    bad_card(card, "has \"" + s + "\" in field " + std::to_string(field + 2) +
                       ", where an integer belongs.");
  return static_cast<int32_t>(v);
}

double real_value(const Card& card, std::size_t field) {
  if (field >= card.fields.size() || card.fields[field].empty()) return 0.0;
  const std::string& s = card.fields[field];
  // Mantissa with a point, then an exponent: E/e/D/d and digits, or a sign.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      digits = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  std::string text = s.substr(0, i);
  bool ok = digits && point;
  if (ok && i < s.size()) {
    std::size_t j = i;
    if (s[j] == 'E' || s[j] == 'e' || s[j] == 'D' || s[j] == 'd') ++j;
    std::size_t k = j;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    const bool signed_only = j == i;
    ok = k < s.size() && (!signed_only || k > j);
    for (std::size_t m = k; ok && m < s.size(); ++m) ok = s[m] >= '0' && s[m] <= '9';
    text += "e" + s.substr(j);
  }
  double v = 0;
  if (ok) {
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    ok = end == text.c_str() + text.size() && std::isfinite(v);
  }
  if (!ok)
    bad_card(card, "has \"" + s + "\" in field " + std::to_string(field + 2) +
                       ", where a real number with a decimal point belongs.");
  return v;
}

// ------------------------------------------------------------------ import --

namespace {

struct ElementKind {
  std::string_view name;
  int32_t dim;     // 3: a volume card, 2: a planar card in 2D
  bool surface;    // a boundary element
  int32_t first;   // field of the first grid id
  int32_t nodes;   // the grid ids this program reads
  int32_t fields;  // the grid fields the card may carry
};

// Cards by name and dimension: in 3D the quadrilateral and triangle cards
// (both cases) are surface elements, in 2D planar elements (upper case),
// and PLOTEL segments are the 2D boundary.  Pyramids are also read under the
// name other writers give them, "CPYRA".
constexpr ElementKind kKinds[] = {
    {"CTETRA", 3, false, 2, 4, 10}, {"CPYRAM", 3, false, 2, 5, 13}, {"CPYRA", 3, false, 2, 5, 13},
    {"CPENTA", 3, false, 2, 6, 15}, {"CHEXA", 3, false, 2, 8, 20},  {"CQUAD4", 3, true, 2, 4, 4},
    {"cquad4", 3, true, 2, 4, 4},   {"CTRIA3", 3, true, 2, 3, 3},   {"ctria3", 3, true, 2, 3, 3},
    {"CTRIA3", 2, false, 2, 3, 3},  {"CQUAD4", 2, false, 2, 4, 4},  {"PLOTEL", 2, true, 1, 2, 2},
};

const ElementKind* kind_of(const std::string& name) {
  for (const ElementKind& k : kKinds)
    if (k.dim == R.idim && k.name == name) return &k;
  return nullptr;
}

void element(Import& imp, const Card& card, const ElementKind& k) {
  const int32_t eid = int_value(card, 0, 0);
  if (eid <= 0) bad_card(card, "has no element id.");
  // A blank property id is the element id, as NASTRAN takes it.
  const int32_t pid = k.first == 1 ? 1000 : int_value(card, 1, eid);
  int32_t nodes[20];
  int32_t given = 0;
  for (int32_t f = 0; f < k.fields; ++f) {
    const auto field = static_cast<std::size_t>(k.first + f);
    const int32_t g = int_value(card, field, 0);
    if (g == 0) continue;
    if (given != f) bad_card(card, "leaves grid field " + std::to_string(given + 1) + " blank.");
    nodes[given++] = g;
  }
  if (given != k.nodes)
    bad_card(card, "has " + std::to_string(given) + " grid ids; this program reads " +
                       std::string(k.name) + " cards of " + std::to_string(k.nodes) + ".");
  const std::span<const int32_t> ids(nodes, static_cast<std::size_t>(given));
  if (k.surface) {
    imp.surface(eid, pid, ids, card.line);
  } else {
    imp.volume(eid, pid, ids, card.line);
  }
  imp.property(pid);
}

}  // namespace

void CFDINP() {
  rt::say(rt::list_text({"--------- in cfdinp -----------"}));
  rt::say(rt::list_text({"Processing Nastran data, ifomt=", R.ifomt}));
  Import imp(
      {"nas.node", "nas.elem", " Processing grids (nodes)", " Processing element connectivity"});
  CardReader cards(R.INPU);
  Card card;
  while (cards.next(card)) {
    if (card.name == "GRID") {
      imp.node(int_value(card, 0, 0), real_value(card, 2), real_value(card, 3), real_value(card, 4),
               card.line);
      continue;
    }
    if (const ElementKind* k = kind_of(card.name)) element(imp, card, *k);
  }
  imp.finish();
}

}  // namespace talvek
