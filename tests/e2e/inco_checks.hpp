// What the incompressible end-to-end tests share: a deck run in a sandbox,
// the last snapshot of "pl.res", and the lid-driven cavity's centre lines
// against Ghia, Ghia & Shin (1982).
#pragma once
#include <string>
#include <vector>

#include "tests/e2e/inco_decks.hpp"
#include "tests/e2e/result_files.hpp"
#include "tests/e2e/run_program.hpp"

namespace inco_checks {

// The deck written as "<name>.thr" and run, the deck chosen at the prompt.
e2e::RunResult run(const e2e::Sandbox& box, const inco_decks::Deck& d);
// Every word of a text that reads as a number, in order ("data.<run>").
std::vector<double> numbers(const std::string& text);
// The last snapshot of "pl.res" (empty when there is none).
e2e::Snapshot last_snapshot(const e2e::Sandbox& box);
// The tail of a run's screen, for failure messages.
std::string tail(const e2e::RunResult& r, std::size_t chars = 3000);

// u on x = 0.5 and v on y = 0.5 against the published points: RMS
// differences and the extrema of the lines.  Re 400 has u alone.
struct CentreLines {
  double rms_u = 0, rms_v = 0, u_min = 0, v_max = 0, v_min = 0;
};
CentreLines centre_lines(const e2e::Snapshot& s, const inco_decks::Rect& m, bool re400 = false);

// de Vahl Davis (1983): the square heated from the left (T = 1), cooled
// from the right (T = 0), adiabatic top and bottom, every wall velocity 0,
// Pr 0.71, in units of the thermal diffusivity (alpha = 1, L = 1,
// Delta T = 1), the pressure pinned at node 1.  The buoyancy is referred to
// the temperature `tem` (with reft 1 the factor is 1 + tem - T).
inco_decks::Deck heated_cavity(double ra, double tem, const inco_decks::Rect& mesh);
// The mean Nusselt number of the hot wall x = 0: -dT/dx by the one-sided
// second-order difference, then Simpson's rule in y (an even number of node
// intervals).
double hot_wall_nusselt(const e2e::Snapshot& s, const inco_decks::Rect& m);

// The published extrema at Re 100.
inline constexpr double kGhiaUMin = -0.21090, kGhiaVMax = 0.17527, kGhiaVMin = -0.24533;

}  // namespace inco_checks
