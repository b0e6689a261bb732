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

// True when a file name given by the user or a data file would lead outside
// the working directory: an absolute name, a ".." component, or a NUL
// character (the system would see a shorter name than the one checked).
// Sub-folders of the working directory are allowed.
bool leads_outside(std::string_view name);

// Signals of the process: SIGINT and SIGTERM only raise a flag, which the
// time loop looks at when a step ends; a file that grows past the size limit
// of the process makes its write fail (and the run stop with a message)
// instead of killing the process.
void catch_signals();
// The run's steps begin: a stop signal that came during the set-up ends the
// run here ("before the first step."), and the files the run has made are
// its results from now on (units::keep_created_files).
void first_step();
// The end of a run after a stop signal that came during step `step`, whose
// outputs (the restart file among them) are written:
// "Run stopped by SIGxxx after step N; its restart file is written."
[[noreturn]] void stopped_after_step(int step);
// The signal (SIGINT or SIGTERM) that asked the run to stop; 0 when none.
int stop_signal();
// Ends the run after a stop signal: the one line "Run stopped by SIGxxx "
// followed by `when`, and the exit status 128 + the signal number.
[[noreturn]] void stop_for_signal(std::string_view when);

// The lock of the working directory, an advisory lock on "tharsil.lock"
// that the system releases when the process ends.  true when this process
// now holds it; false when another one does, with `holder` set to what that
// run wrote into the lock file (its process number, start and deck).
bool lock_directory(std::string& holder);
// What a second run is told of this one: the process and start, then `what`.
void describe_run(std::string_view what);
// Removes the lock file and gives the lock up (the end of the run).
void unlock_directory();

}  // namespace rt
