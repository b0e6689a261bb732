// Console, environment, clock and directory listing.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rt {

inline constexpr int KEYBOARD = 5;

// Reads one keyboard line (unit 5); at the end of input the run stops with a
// framed message that names what was being asked for.
std::string keyboard_line(std::string_view asking_for);

// An environment variable's value, empty when unset.
std::string env(const char* name);

// Local time of day in seconds since midnight, milliseconds included.
double seconds_since_midnight();
// Local date as dd-Mon-yy, for example "05-Jan-27".
std::string run_date();

// Names of the plain files of a directory (no sub-folders), sorted by name.
std::vector<std::string> list_files(const std::string& dir = ".");

}  // namespace rt
