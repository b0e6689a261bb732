// Small helpers shared by the readers of the mechanism and database texts:
// 80-column lines read from a unit, keyword matching and messages in the
// interpreter's layout (6 blanks, the text, then the offending text).
#pragma once
#include <string>
#include <string_view>

namespace chem {

inline constexpr int LINE_LEN = 80;

// Reads the next line of the formatted `unit` into `line`, cut or padded to
// 80 columns; false at the end of the file (the line is then blank).  A read
// error stops the run naming the file and the line.
bool read_line80(int unit, std::string& line);

// Opens the database whose path card `card` holds on the formatted `unit`
// for reading and returns the path; a blank path or a file that can not be
// read stops the run naming it (`what`: "thermodynamic", "transport"; `key`:
// the execution key that gives the path).
std::string open_database(int unit, int card, std::string_view what, std::string_view key);

// Letters a to z upper-cased, every other character kept.
char upper(char c);
// True when the first key.size() characters of `text`, upper-cased, are `key`.
bool keyword(std::string_view text, std::string_view key);
// The text without its trailing blanks.
std::string_view trim_right(std::string_view s);

// One log line: 6 blanks, the message and `what` without its trailing blanks.
void mech_message(int unit, std::string_view message, std::string_view what = {});

}  // namespace chem
