#include "solver/mesh/deck_text.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/meshbase/int_field.hpp"

namespace tharsil {

namespace {

constexpr std::size_t kDeckWidth = 80;

// The shortest exponent form that reads back as v, with a point so that the
// deck reader takes it as a real.
void append_real(std::string& out, double v) {
  char b[40];
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::scientific);
  std::string_view s(b, static_cast<std::size_t>(r.ptr - b));
  const std::size_t e = s.find('e');
  out.append(s.substr(0, e));
  if (s.find('.') == std::string_view::npos) out.append(".0");
  out += 'E';
  out.append(s.substr(e + 1));
}

}  // namespace

// The next old-deck line after REMV and LCKEY; false at the end of the file.
bool old_deck_line(std::string& line) {
  if (rt::units::read_line(U.INP, line) != rt::units::Result::Ok) return false;
  line = pad(line);
  REMV(line);
  LCKEY(line);
  return true;
}

// A section header's key: "*" and the first three letters of its name in
// lower case ("* Elem" gives "*ele"); empty for a line that is no header.
std::string header_key(const std::string& line) {
  if (line.empty() || line[0] != '*' || (line.size() > 1 && line[1] == '*')) return {};
  std::size_t k = line.find_first_not_of(' ', 1);
  std::string key = "*";
  for (; k < line.size() && key.size() < 4 && line[k] != ' '; ++k)
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(line[k])));
  return key;
}

void append_node_line(std::string& out, int32_t i, const double* x, int idim) {
  out.clear();
  append_int_field(out, i, 12);
  out += ",,,,";
  const std::size_t head = out.size();
  for (int d = 0; d < idim; ++d) {
    if (d) out += ',';
    append_real(out, x[d]);
  }
  if (out.size() <= kDeckWidth) return;
  // Too long for a deck line: every value in the widest field that fits.
  out.resize(head);
  const int w = static_cast<int>((kDeckWidth - head - static_cast<std::size_t>(idim - 1)) /
                                 static_cast<std::size_t>(idim));
  for (int d = 0; d < idim; ++d) {
    if (d) out += ',';
    out += real_field(x[d], w);
  }
}

std::string real_field(double v, int w) {
  char b[48];
  if (!std::isfinite(v)) {
    std::snprintf(b, sizeof b, "%*.*E", w, 16, v);
    return b;
  }
  // The form of %.pE (correctly rounded, as printf's), without its cost.
  const auto form = [&](int p) {
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::scientific, p);
    return static_cast<int>(r.ptr - b);
  };
  int len = form(16);
  // Each digit dropped shortens the field by one; a rounding carry changes the
  // exponent's length by one at most (1E+100 longer, 1E-99 shorter), so no
  // precision above 17 - over fits.
  if (len > w)
    for (int p = std::max(17 - (len - w), 0); p >= 0; --p)
      if ((len = form(p)) <= w) break;
  std::string s(static_cast<std::size_t>(std::max(w - len, 0)), ' ');
  s.append(b, static_cast<std::size_t>(len));
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

DeckCondition deck_condition(int32_t r) {
  DeckCondition c;
  if (!rt::read(U.IBCDU, records::bcds_format(), {c.n1, c.n2, c.n3, c.value, rt::Ref(c.label, 16)})
           .ok())
    rt::fatal({"Boundary condition " + std::to_string(r) + " of \"bcds.tmp\" does not read back.",
               "Program stop"});
  return c;
}

}  // namespace tharsil
