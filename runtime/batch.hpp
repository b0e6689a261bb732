// The frame of a batch program's run: the screen line-buffered, the body run,
// a fatal stop or an internal error turned into an exit status, every unit
// closed (a unit that cannot be closed fails the run); a run that fails
// before its steps began leaves none of the files it created but its log.
#pragma once

namespace rt {

int run_batch(void (*body)());

}  // namespace rt
