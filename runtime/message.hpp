// Messages to the screen and the run log, and the fatal stop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rt {

inline constexpr int SCREEN = 6;
inline constexpr int LOG = 10;

// Thrown to end the run; main() catches it, closes every unit and exits.
struct Stop {
  int status = 1;
};

// One line to the screen, then the same line to the log (when it is open).
void say(std::string_view line);
void say_screen(std::string_view line);
void say_log(std::string_view line);
// A set-up note: a line with one blank, an empty line, the text lines each
// after one blank, an empty line.
void say_note(std::initializer_list<std::string_view> lines);

// Ends the run: status 0 is a normal stop, anything else a failure.
[[noreturn]] void stop(int status = 1);

// Framed block (a star line, the lines, a star line) to the screen and the log,
// then stop with status 1.
[[noreturn]] void fatal(std::initializer_list<std::string_view> lines);
[[noreturn]] void fatal(std::string_view line);

// Stops the run when an array of `have` entries is shorter than the `want`
// its layout needs: "who: what holds ... entries, ... are needed."
void need_entries(std::size_t have, int64_t want, std::string_view who, std::string_view what);

}  // namespace rt
