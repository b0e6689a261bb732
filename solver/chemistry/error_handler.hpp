// Error-message handler of the least-squares fit: prints a report on the
// screen, counts repeated messages in a table of ten, and on a fatal or
// unrecovered error prints the abort line and the table and stops the run.
#pragma once
#include <string_view>

namespace chem {

// Levels of a report.
inline constexpr int XERR_ONCE = -1;        // warning printed once
inline constexpr int XERR_WARNING = 0;      // warning
inline constexpr int XERR_RECOVERABLE = 1;  // recoverable error (ends the run here)
inline constexpr int XERR_FATAL = 2;        // fatal error

// Reports the first `length` characters of `message` with error number `nerr`
// (not 0) and `level` (-1..2), and `ni` (0..2) integer and `nr` (0..2) real
// values.  Stops the run (rt::Stop) on an invalid report, a fatal error and,
// with the program's settings, a recoverable one.
void XERROR(std::string_view message, int length, int nerr, int level, int ni = 0, int i1 = 0,
            int i2 = 0, int nr = 0, float r1 = 0, float r2 = 0);
// Prints the text on the error units in lines of at most 72 characters.
void XERR_PRINT(std::string_view message, int length);
// length > 0: records the message and returns its count in `count`.
// length <= 0: prints the table; length 0 clears it afterwards.
void XERR_SUMRY(std::string_view message, int length, int nerr, int level, int& count);
// The error number of the last valid report.
int XERR_NUMBER();

}  // namespace chem
