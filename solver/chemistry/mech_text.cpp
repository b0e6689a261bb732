/*
 * Gives the text readers fixed 80-column lines, case-blind prefix matching and log output.
 * Failures to open or read go to rt::fatal with the file named, so callers handle only the end of
 * a file.
 */
#include "solver/chemistry/mech_text.hpp"

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/text_parse.hpp"
#include "solver/common/globals.hpp"

namespace chem {

bool read_line80(int unit, std::string& line) {
  line.assign(LINE_LEN, ' ');
  std::string raw;
  const rt::units::Result r = rt::units::read_line(unit, raw);
  if (r == rt::units::Result::End) return false;
  if (r != rt::units::Result::Ok)
    rt::fatal({"Can not read line " + std::to_string(rt::units::record_number(unit) + 1) +
               " of the file \"" + rt::units::file_name(unit) + "\"."});
  // At most 80 characters replace as many blanks, so the length stays 80: a 5-character record
  // leaves 75 blanks behind it.
  line.replace(0, std::min<std::size_t>(raw.size(), LINE_LEN), raw, 0, LINE_LEN);
  return true;
}

std::string open_database(int unit, int card, std::string_view what, std::string_view key) {
  const std::string path(trim_right(tharsil::card(card)));
  // A blank path is never opened, so the message below then leaves out the open error.
  if (path.empty() ||
      !rt::units::try_open(unit, path, rt::units::Form::Formatted, rt::units::Status::Old))
    rt::fatal({"The " + std::string(what) + " database \"" + path + "\" can not be read" +
                   (path.empty() ? std::string(".") : ": " + rt::units::open_error() + "."),
               "Point KVEL at the installation directory or give the path with " +
                   std::string(key) + " = path."});
  return path;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the text is upper-cased, so a key holding lower-case letters never matches. Longer words
// match too: "reactions" satisfies "REAC".
bool keyword(std::string_view text, std::string_view key) {
  if (text.size() < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (upper(text[i]) != key[i]) return false;
  return true;
}

// The result points into the caller's characters and must not outlive them.
std::string_view trim_right(std::string_view s) {
  return s.substr(0, static_cast<std::size_t>(LAST_NONBL(s)));
}

void mech_message(int unit, std::string_view message, std::string_view what) {
  std::string line = "      ";
  line += message;
  line += trim_right(what);
  rt::units::write_line(unit, line);
}

}  // namespace chem
