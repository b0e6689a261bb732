/*
 * Sends message lines to the screen and log units and ends the run by throwing Stop. Both fatal
 * overloads, and need_entries through them, end in fatal_block, which frames the lines on each
 * open unit before it throws. in_fatal marks that a block is being written.
 */
#include "runtime/message.hpp"

#include <string>

#include "runtime/units.hpp"

namespace rt {
namespace {

bool in_fatal = false;  // a fatal raised while the fatal block is written

struct FatalGuard {
  FatalGuard() { in_fatal = true; }
  ~FatalGuard() { in_fatal = false; }
};

template <class Lines>
[[noreturn]] void fatal_block(const Lines& lines) {
  // A nested call throws before it writes; the catch in the outer call's loop takes that Stop and
  // moves on to the next unit, so a failing write cannot recurse.
  if (in_fatal) throw Stop{1};
  FatalGuard guard;
  const std::string stars(51, '*');
  std::string text;
  // A unit that cannot take the block (the log that filled the disk) is
  // left out; the other still gets it.
  for (int unit : {SCREEN, LOG}) {
    try {
      if (!units::is_open(unit)) continue;
      units::write_line(unit, "");
      units::write_line(unit, stars);
      for (std::string_view line : lines) {
        text.assign(1, ' ');
        text.append(line);
        units::write_line(unit, text);
      }
      units::write_line(unit, stars);
      units::flush(unit);
    } catch (const Stop&) {}
  }
  throw Stop{1};
}

}  // namespace

void say_screen(std::string_view line) { units::write_line(SCREEN, line); }

void say_log(std::string_view line) {
  if (units::is_open(LOG)) units::write_line(LOG, line);
}

void say(std::string_view line) {
  say_screen(line);
  say_log(line);
}

void say_note(std::initializer_list<std::string_view> lines) {
  say(" ");
  say("");
  for (std::string_view l : lines) say(l.empty() ? std::string() : " " + std::string(l));
  say("");
}

void stop(int status) { throw Stop{status}; }

void fatal(std::initializer_list<std::string_view> lines) { fatal_block(lines); }

void fatal(std::string_view line) { fatal_block(std::initializer_list<std::string_view>{line}); }

void need_entries(std::size_t have, int64_t want, std::string_view who, std::string_view what) {
  // The sign is tested before the cast, since -1 would turn into 2^64 - 1; a negative want is
  // therefore fatal, while 0 passes even for an empty array.
  if (want >= 0 && static_cast<uint64_t>(want) <= have) return;
  fatal(std::string(who) + ": " + std::string(what) + " holds " + std::to_string(have) +
        " entries, " + std::to_string(want) + " are needed.");
}

}  // namespace rt
