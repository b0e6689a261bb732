// The perfect-gas family: inviscid and laminar explicit time marching of the
// compressible flow equations (flow state ISTATE 1).
//
// PGAS_ENTRY lays the family's arrays out in WORK (CHK3D), replays the deck
// into them and builds the boundary data and the coefficient store
// (PGAS_SETUP), and runs the time loop (PGAS_MARCH) of the step of the
// compressible-family core (family/core.hpp), or hands the arrays to a mode
// of the family (the conical plane march).
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "solver/common/work_layout.hpp"
#include "solver/compressible/family/core.hpp"

namespace tharsil {

// ------------------------------------------------------------ layout ---

// A mode of the family (the conical plane march): what the set-up asks of
// it before the replay, after it and after the boundary conditions (each
// refuses what the mode cannot take), and the march it hands the arrays to
// in place of the family's time loop.  A mode builds the store, the boundary
// flags and the start state of its planes itself.
struct PgasMode {
  void (*refuse_deck)() = nullptr;
  void (*refuse_mesh)(const PgasArrays& a) = nullptr;
  void (*refuse_flags)(const PgasArrays& a) = nullptr;
  void (*march)(PgasArrays a) = nullptr;
  int32_t extra_unknowns = 0;  // flow variables per node beyond IDIM + 2
};

// Entry of the family: the laminar layout and set-up, or with ITURB 1 the
// k-epsilon ones.
void PGAS_ENTRY();
// The same run in a mode of the family (none: the family's own time loop).
void pgas_entry(const PgasMode* mode);
// The laminar layout: IADR(1..35), NLAST = 35, the store mode (NSTOR,
// NSHPBF, NCON; MEMORY forced to 2 when less than 1,000,000 words are
// left), NEQT and MEMUSE.  Stops the run when the layout does not fit.
void CHK3D();
// The turbulent layout: node rows of KMIDEF values, the time-scale sums
// after DT_NODE, the second and third residual sums in arrays 31 and 32;
// no recompute mode, a 1000-word reserve.  Stops when it does not fit.
void CHK3D_TB();
// The table of the layout: arrays 1..33 ahead of the coefficient store, each
// with its view, the entries the view holds and the words the array takes.
inline constexpr int PGAS_ARRAYS = 33;
std::array<Slice<PgasArrays>, PGAS_ARRAYS> pgas_slices(bool turbulent);
// Views of the layout in WORK, sized by the present counts (INODE drops
// when the replay removes unused nodes, so the views are taken again then).
// The node lists are included once chk4d has run.
PgasArrays pgas_arrays();

// ------------------------------------------------------------ set-up ---

// Replay, mesh tables, boundary conditions, coefficient store, boundary
// flags and normals, the initial state (deck or restart), then the time
// loop; after it the final force integration.
void PGAS_SETUP(PgasArrays a, const PgasMode* mode = nullptr);
// The same for k-epsilon runs (ITURB 1): the turbulence start values before
// the restart read, the turbulent restart file, the turbulent time loop.
void TURB_SETUP(PgasArrays a);
// The set-up up to the time loop: replay, mesh tables, boundary conditions,
// store, boundary flags and normals, initial state.  Returns the views
// taken after the replay.  A conical deck needs its mode.
PgasArrays pgas_prepare(PgasArrays a, const PgasMode* mode = nullptr);

// ------------------------------------------------------------ time loop ---

// The time loop; a.far_list and a.wall_list are filled here.
void PGAS_MARCH(PgasArrays a);
// What the loop does before its first step: "net.txt" and its step-0 line,
// the solid zones, the adjacency, the boundary node lists (chk4d), the run
// summary and the banners.  Returns the views with the node lists.
PgasArrays march_prepare(PgasArrays a);
// One explicit step, repeated while the positivity guard cuts the global step.
void PGAS_STEP(const PgasArrays& a);
// The outputs of an output step (final: the outputs of the end of the run).
void pgas_outputs(const PgasArrays& a, bool final);
// One line of "net.txt" (unit ICHKU): the domain integrals of the conserved
// variables (icheck 1) or the per-node detail lines (icheck 2).
void NETFLX_LINE(const PgasArrays& a);
// The header line of "net.txt" for IDIM.
void netflx_header(int unit);

}  // namespace tharsil
