#include "solver/chemistry/records.hpp"

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/chemistry/mech_text.hpp"

namespace chem {

bool read_record(int unit, std::vector<unsigned char>& buf, int64_t expect, int number,
                 std::string& why) {
  const std::size_t cap = expect < 0 ? buf.size() : static_cast<std::size_t>(expect);
  buf.resize(cap);
  std::size_t got = 0;
  const auto r = rt::units::read_record(unit, buf.data(), cap, &got);
  const std::string rec = "record " + std::to_string(number);
  if (r == rt::units::Result::End) {
    why = "the file ends where " + rec + " should begin.";
    return false;
  }
  if (r == rt::units::Result::Error) {
    why = rec + " is cut or damaged (its length words do not frame it).";
    return false;
  }
  if (expect >= 0 && got != cap) {
    why = rec + " holds " + std::to_string(got) + " bytes where its counts give " +
          std::to_string(expect) + ".";
    return false;
  }
  return true;
}

bool read_header(int unit, std::string& version, std::string& precision, bool& flag,
                 std::string& why) {
  std::vector<unsigned char> b;
  if (!read_record(unit, b, 36, 1, why)) return false;
  Fields f(b);
  char text[16];
  f.text(text, 16);
  version.assign(text, 16);
  f.text(text, 16);
  precision.assign(text, 16);
  flag = (f.i4() & 1) != 0;
  return true;
}

void stop_load(std::string_view kind, int unit, const std::string& cause) {
  rt::fatal({"The " + std::string(kind) + " linking file \"" + rt::units::file_name(unit) +
                 "\" can not be loaded:",
             cause, "Program stop"});
}

void check_header(std::string_view kind, int link, int out, const HeaderFaults& texts, bool flagged,
                  bool version_ok, std::string_view version, std::string_view precision) {
  const bool precision_ok = precision.find("DOUB") != std::string_view::npos;
  if (!flagged && version_ok && precision_ok) return;
  std::string cause;
  if (flagged) {
    rt::units::write_line(out, "");
    for (const char* line : texts.flag_lines) rt::units::write_line(out, line);
    cause = texts.flag_cause;
  }
  if (!version_ok) {
    rt::units::write_line(out, "");
    rt::units::write_line(out, texts.version_line);
    if (cause.empty())
      cause =
          "its version \"" + std::string(trim_right(version)) + "\" is not one the library reads.";
  }
  if (!precision_ok) {
    rt::units::write_line(out, "");
    rt::units::write_line(out, texts.precision_line);
    if (cause.empty())
      cause = "its precision \"" + std::string(trim_right(precision)) + "\" is not DOUBLE.";
  }
  stop_load(kind, link, cause);
}

void write_short_array(int out, std::string_view array, int64_t need) {
  const int width = std::max<int>(5, static_cast<int>(std::to_string(need).size()));
  rt::write(out, rt::Format("(10X,A,I" + std::to_string(width) + ")"),
            {std::string(array) + " MUST BE DIMENSIONED AT LEAST ", need});
}

bool linking_header(std::string_view head, std::string_view version) {
  if (head.size() < 40) return false;
  int32_t bytes = 0;
  std::memcpy(&bytes, head.data(), 4);
  std::string text(version.substr(0, 16));
  text.resize(16, ' ');
  text += "DOUBLE";
  text.resize(32, ' ');
  return bytes == 36 && head.substr(4, 32) == text;
}

}  // namespace chem
