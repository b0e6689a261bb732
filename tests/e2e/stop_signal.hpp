// A run stopped by a signal part way: started on a deck already in its
// sandbox, sent the signal once its screen shows enough step lines, and the
// checks every family's loop must pass after it.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <optional>
#include <string>

#include "tests/e2e/run_program.hpp"

namespace e2e {

// Step lines of a screen or log text: "     N  0.xxxxxxE+xx ...".
int step_line_count(const std::string& text);

struct SignalStop {
  RunResult result;
  int step = 0;  // the step the message names (0: no message)
};

// Runs tharsil on the box's deck (keyboard "1"), sends `sig` once `after`
// step lines have come and waits for the end.
SignalStop stop_by_signal(const Sandbox& box,
                          const std::map<std::string, std::optional<std::string>>& env,
                          int after, int sig = SIGTERM);

// Exit 128 + sig, the message "Run stopped by SIG... after step N; its
// restart file is written." on the screen and in the log, no step begun
// after it, and no file left under a temporary name.
::testing::AssertionResult stopped_after_a_step(const Sandbox& box, const SignalStop& s,
                                                int sig = SIGTERM);

}  // namespace e2e
