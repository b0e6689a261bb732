// Questions of the mesh utilities: a prompt block on the screen and in the
// log, answers read from the keyboard one line each and echoed.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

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

// An integer or real read from the first columns with the format `f` (an
// empty line reads as 0); asked again with `retry` while it does not read.
template <class T>
T read_number(const char* f, std::string_view what, const char* retry) {
  const rt::Format fmt(f);
  for (;;) {
    std::string line = rt::keyboard_line(what);
    T v{};
    if (rt::read_text(line, fmt, {v}).ok()) {
      rt::say(fmt, {v});
      return v;
    }
    rt::say(trim_right(line));
    rt::say(std::string(" ") + retry);
  }
}

}  // namespace tharsil::meshgen
