#include "solver/chemistry/text_parse.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/format.hpp"
#include "runtime/units.hpp"

namespace chem {

namespace {

// Items are read as real fields of their own width, up to this one.
constexpr int MAX_FIELD = 22;

const rt::Format& field_format(int width) {
  static const std::array<rt::Format, MAX_FIELD> formats = [] {
    std::array<rt::Format, MAX_FIELD> f{
        rt::Format("(E1.0)"),  rt::Format("(E2.0)"),  rt::Format("(E3.0)"),  rt::Format("(E4.0)"),
        rt::Format("(E5.0)"),  rt::Format("(E6.0)"),  rt::Format("(E7.0)"),  rt::Format("(E8.0)"),
        rt::Format("(E9.0)"),  rt::Format("(E10.0)"), rt::Format("(E11.0)"), rt::Format("(E12.0)"),
        rt::Format("(E13.0)"), rt::Format("(E14.0)"), rt::Format("(E15.0)"), rt::Format("(E16.0)"),
        rt::Format("(E17.0)"), rt::Format("(E18.0)"), rt::Format("(E19.0)"), rt::Format("(E20.0)"),
        rt::Format("(E21.0)"), rt::Format("(E22.0)")};
    return f;
  }();
  return formats[static_cast<std::size_t>(width - 1)];
}

// Scratch areas shared by every call (the routines are single-threaded).
std::string g_item(80, ' ');
std::string g_copy(80, ' ');
std::array<double, 80> g_scratch{};

bool convert(std::string_view item, double& value) {
  if (item.size() > static_cast<std::size_t>(MAX_FIELD)) return false;
  g_item.assign(80, ' ');
  g_item.replace(0, item.size(), item);
  double v = 0;
  const rt::ReadStatus st =
      rt::read_text(std::string_view(g_item).substr(0, item.size()),
                    field_format(static_cast<int>(item.size())), {rt::Ref(v)});
  // "nan", "inf" and values past the double range are no reals of these texts.
  if (!st.ok() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string_view trimmed(std::string_view s) {
  const int a = FIRST_NONBL(s);
  if (a == 0) return {};
  return s.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(LAST_NONBL(s) - a + 1));
}

template <class Entry>
int lookup(std::string_view name, int count, Entry entry) {
  const std::string_view key = trimmed(name);
  int index = 0;
  if (key.empty()) return 0;
  for (int i = count; i >= 1; --i) {
    const std::string_view e = trimmed(entry(i));
    if (!e.empty() && e == key) index = i;
  }
  return index;
}

}  // namespace

int FIRST_NONBL(std::string_view text) {
  const auto p = text.find_first_not_of(' ');
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int LAST_NONBL(std::string_view text) {
  const auto p = text.find_last_not_of(' ');
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int LAST_SIGCH(std::string_view line) {
  const int first = FIRST_NONBL(line);
  if (first == 0 || line[static_cast<std::size_t>(first - 1)] == '!') return 0;
  const auto bang = line.find('!');
  if (bang == std::string_view::npos) return LAST_NONBL(line);
  return LAST_NONBL(line.substr(0, bang));
}

int NAME_LOOKUP(std::string_view name, std::span<const std::string> list, int count) {
  if (count > static_cast<int>(list.size())) count = static_cast<int>(list.size());
  return lookup(name, count,
                [&](int i) { return std::string_view(list[static_cast<std::size_t>(i - 1)]); });
}

int NAME_LOOKUP(std::string_view name, std::string_view packed, int width, int count) {
  if (width <= 0) return 0;
  if (count > static_cast<int>(packed.size()) / width)
    count = static_cast<int>(packed.size()) / width;
  return lookup(name, count, [&](int i) {
    return packed.substr(static_cast<std::size_t>((i - 1) * width),
                         static_cast<std::size_t>(width));
  });
}

void PARSE_REALS(std::string_view text, int statement, int expected, double* values, int& found,
                 int& code, int unit) {
  found = 0;
  code = PARSE_OK;
  const int n = expected < 0 ? -expected : expected;
  const int last = LAST_NONBL(text);
  bool comma = true;
  int pos = 0;
  while (pos < last) {
    const char ch = text[static_cast<std::size_t>(pos)];
    if (ch == ' ') {
      ++pos;
      continue;
    }
    if (ch == ',') {
      if (comma) ++found;
      comma = true;
      ++pos;
      continue;
    }
    int end = pos;
    while (end < last && text[static_cast<std::size_t>(end)] != ' ' &&
           text[static_cast<std::size_t>(end)] != ',')
      ++end;
    const std::string_view item =
        text.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(end - pos));
    if (end < last) comma = text[static_cast<std::size_t>(end)] == ',';
    pos = end + 1;
    if (found >= n) {
      ++found;
      code = PARSE_TOO_MANY;
      break;
    }
    ++found;
    if (!convert(item, values[found - 1])) {
      rt::units::write_line(unit, item);
      code = PARSE_SYNTAX;
      break;
    }
  }
  if (expected > 0 && found < expected) code = PARSE_TOO_FEW;
  if (code == PARSE_OK || statement < 0) return;
  if (statement > 0) {
    static const rt::Format head("('!! ERROR IN DATA STATEMENT NUMBER',I3)");
    rt::write(unit, head, {statement});
  }
  static const rt::Format syntax("('SYNTAX ERROR, OR ILLEGAL VALUE')");
  static const rt::Format few(
      "(' TOO FEW DATA ITEMS.  NUMBER FOUND = ',I2,'  NUMBER EXPECTED = ',I2)");
  static const rt::Format many("(' TOO MANY DATA ITEMS.  NUMBER EXPECTED = ',I2)");
  if (code == PARSE_SYNTAX) rt::write(unit, syntax, {});
  if (code == PARSE_TOO_FEW) rt::write(unit, few, {found, expected});
  if (code == PARSE_TOO_MANY) rt::write(unit, many, {expected});
}

void KNXNUM(std::string_view line, int expected, int unit, int& found, double* values,
            bool& error) {
  const int last = LAST_SIGCH(line);
  found = 0;
  error = false;
  if (last == 0) return;
  if (last > 80) {
    rt::write_list(unit, {" Error in KNXNUM...line length > 80 "});
    rt::units::write_line(unit, line);
    error = true;
    return;
  }
  g_copy.assign(80, ' ');
  g_copy.replace(0, static_cast<std::size_t>(last), line.substr(0, static_cast<std::size_t>(last)));
  int code = PARSE_OK;
  if (expected < 0) {
    PARSE_REALS(g_copy, -1, expected, g_scratch.data(), found, code, unit);
  } else {
    PARSE_REALS(g_copy, -1, -expected, g_scratch.data(), found, code, unit);
    if (code == PARSE_SYNTAX) {
      rt::write_list(unit, {" Syntax errors in KNXNUM..."});
      rt::units::write_line(unit, line);
      error = true;
    } else if (found != expected) {
      rt::write_list(unit, {" Error in KNXNUM..."});
      rt::units::write_line(unit, line);
      rt::write_list(unit, {expected, " values expected, ", found, " values found."});
      error = true;
    }
  }
  const int n = expected < 0 ? -expected : expected;
  if (found >= 1 && found <= n)
    for (int i = 0; i < found; ++i) values[i] = g_scratch[static_cast<std::size_t>(i)];
}

}  // namespace chem
