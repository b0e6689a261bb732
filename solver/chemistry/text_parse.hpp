// Text and number parsing of the gas-kinetics text formats: measuring a line,
// finding a name in a list, and reading lists of numbers separated by blanks
// or commas.  Nothing here stops the run; every error goes back to the caller.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace chem {

// Position (1-based) of the first / last character that is not a space; 0
// for an empty or all-blank text.
int FIRST_NONBL(std::string_view text);
int LAST_NONBL(std::string_view text);
// Length of the line's significant part: up to the last non-blank before the
// first "!"; 0 for a blank line or one whose first non-blank is "!".
int LAST_SIGCH(std::string_view line);

// Index (1-based) of the trimmed name among the first `count` trimmed entries
// of the list, the lowest when it occurs more than once; 0 when absent.  A
// blank name or entry never matches.
int NAME_LOOKUP(std::string_view name, std::span<const std::string> list, int count);
// The same against `count` names of `width` characters packed in one text.
int NAME_LOOKUP(std::string_view name, std::string_view packed, int width, int count);

// Error codes of PARSE_REALS.
inline constexpr int PARSE_OK = 0;
inline constexpr int PARSE_SYNTAX = 1;
inline constexpr int PARSE_TOO_FEW = 2;
inline constexpr int PARSE_TOO_MANY = 3;

// Reads the numbers of `text` into `values`.  `expected` n > 0 asks for
// exactly n numbers, -n allows up to n, 0 none.  An empty item between commas
// counts but leaves its value alone.  On an error the message lines go to
// `unit`, headed by the statement line when `statement` > 0; a negative
// `statement` keeps both back (the echo of an unreadable item is written
// always).
void PARSE_REALS(std::string_view text, int statement, int expected, double* values, int& found,
                 int& code, int unit);

// PARSE_REALS applied to the significant part of one data-file line ("!"
// starts a comment) with messages of its own; `error` is set after any of
// them.  The values are copied only when 1..|expected| of them were found.
void KNXNUM(std::string_view line, int expected, int unit, int& found, double* values, bool& error);

}  // namespace chem
