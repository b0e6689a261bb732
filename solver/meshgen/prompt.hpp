// Questions of the mesh utilities: a prompt block on the screen and in the
// log, answers read from the keyboard one line each and echoed.
#pragma once
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "solver/common/section_lines.hpp"

namespace tharsil::meshgen {

// A prompt: an empty line, then each line after one blank.
inline void ask(std::initializer_list<std::string_view> lines) {
  rt::say(" ");
  for (std::string_view l : lines) rt::say(" " + std::string(l));
}

inline std::string answer(std::string_view what) {
  std::string line = rt::keyboard_line(what);
  rt::say(trim_right(line));
  return line;
}

// A yes-answer begins with "Y" or "y".
inline bool yes(const std::string& a) { return !a.empty() && (a[0] == 'Y' || a[0] == 'y'); }

// The width of the one field of a format such as "(I4)" or "(F12.4)".
inline std::size_t field_width(std::string_view f) {
  std::size_t w = 0;
  for (std::size_t k = f.find_first_of("0123456789"); k < f.size() && f[k] >= '0' && f[k] <= '9';
       ++k)
    w = 10 * w + static_cast<std::size_t>(f[k] - '0');
  return w;
}

// An integer or real read from the first columns with the format `f` (an
// empty line reads as 0); asked again with `retry` while it does not read,
// while the answer runs past the field (it would be cut: 2000000000 read as
// 2000) or while a real is no finite number.
template <class T>
T read_number(const char* f, std::string_view what, const char* retry) {
  const rt::Format fmt(f);
  const std::size_t width = field_width(f);
  for (;;) {
    std::string line = rt::keyboard_line(what);
    T v{};
    const bool cut = line.size() > width && trim_right(line).size() > width;
    if (!cut && rt::read_text(line, fmt, {v}).ok()) {
      if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) {
          rt::say(trim_right(line));
          rt::say(" The answer is no finite number. " + std::string(retry));
          continue;
        }
      }
      rt::say(fmt, {v});
      return v;
    }
    rt::say(trim_right(line));
    if (cut)
      rt::say(" The answer runs past the " + std::to_string(width) +
              " columns it is read from. " + std::string(retry));
    else
      rt::say(std::string(" ") + retry);
  }
}

}  // namespace tharsil::meshgen
