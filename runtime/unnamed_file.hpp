// Scratch files of the run alone.
#pragma once
#include <string>
#include <string_view>

#include "runtime/units.hpp"

namespace rt::units {

// Opens on `unit` a new, empty file without an entry in the directory: made
// in the directory of `name` and unlinked at once, so that a file of that
// name (a user's, or one an earlier run left) is never touched and nothing
// is left however the run ends.  `name` serves the messages only.  An open
// that fails stops the run naming the file.
void open_unnamed(int unit, std::string_view name, Form form = Form::Formatted);
// Whether open_unnamed first asks for an anonymous file (on by default);
// off, or where the file system makes none, it takes a fresh name and
// removes it at once.
void use_anonymous_files(bool on);

// The unit open on the file of that name (as file_name gives it), or 0.
int unit_of(std::string_view name);
// Every byte written to a file unit so far, from the file's start, whether
// the file has a name or not (flushed first).
std::string file_text(int unit);

}  // namespace rt::units
