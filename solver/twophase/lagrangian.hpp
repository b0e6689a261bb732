// The gas-particle family, Lagrangian tracing (flow state ISTATE 3, ILAGR 1):
// the gas is the perfect gas of the laminar step, the particles are records
// moved through the mesh node by node and coupled back to the gas by drag and
// heat transfer.
//
// Adrls1 lays the run out: the perfect-gas arrays (PgasArrays, so that the
// perfect-gas predictor, assembly, guarded update, loop and node services
// serve the gas) and the particle arrays after them.  LAG_SETUP replays the
// deck (the particle groups by TWOXBAK_LA, the traced groups by TRACBAK),
// and runs the time loop LAG_LOOP.
//
// A particle record (PART_REC, NPREC doubles) holds its velocity over Refu
// (IDIM values), its temperature over Reft, [its radius over DREF], [its
// material density], [its specific heat], its number density over REFCON and
// its position over Refl (IDIM values).  PART_NODE: the internal node of each
// particle, 0 once it has left the domain.  NODE_PART: a particle of each
// node.  TRAC_LIST: the particle of each traced particle.  TRAJ_HIST: per
// recorded step and traced particle its position, velocity and temperature,
// dimensional.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "solver/common/work_layout.hpp"
#include "solver/compressible/family/core.hpp"
#include "solver/mesh/replay.hpp"

namespace tharsil {

struct LagArrays : PgasArrays {
  std::span<double> part_rec;    // 30 PART_REC
  std::span<int32_t> part_node;  // 31 PART_NODE
  std::span<int32_t> node_part;  // 32 NODE_PART
  std::span<int32_t> trac_list;  // 33 TRAC_LIST
  std::span<double> traj_hist;   // 34 TRAJ_HIST
};

// The physical values of one particle record (radius, density, specific heat
// from the record or from the properties).
struct PartProps {
  double d = 0, rho = 0, cp = 0;
};
PartProps part_props(const PartRecord& R, const double* rec);

// ------------------------------------------------------------ layout ---

inline constexpr int LAG_ARRAYS = 34;
std::array<Slice<LagArrays>, LAG_ARRAYS> lag_slices();
// NPREC, IADR(1..36), NLAST = 36, the store mode, NEQT and MEMUSE; the memory
// report; stops the run when the layout does not fit.
void Adrls1();
// Appends the far-field and wall node lists (NLAST 38).
void Adrs2_LG();
// The views of the layout in WORK at the present counts.
LagArrays lag_arrays();

// The Lagrangian run: layout, set-up, time loop.
void LAG_ENTRY();

// ------------------------------------------------------------ set-up ---

// The traced nodes into particle numbers.
void TRAC_MAP(std::span<const int32_t> node_part, std::span<int32_t> trac_list);

// Zero particle velocity at the nodes of the wall faces (type 10).
void PART_NOSLIP(const LagArrays& a);
// Zero particle velocity at the wall nodes.
void PART_WALLFIX(const LagArrays& a);

// The set-up up to the time loop; returns the views taken after the replay.
LagArrays lag_prepare(LagArrays a);
void LAG_SETUP(LagArrays a);

// The restart file: the gas records, then the line (I12,1X,I2) with NPART
// and NPREC, per particle its node and record, and a last line with DT and
// DTALLOW (read when present).
void LAG_RESTWR(const LagArrays& a);
void LAG_RESTRD(const LagArrays& a);
// The run goes on from a restart file that gave its DTALLOW: the first step
// keeps it (it does not lower it to the stable step of the state it starts
// from, as the steps after the first do not).
inline bool LAG_CONTINUED = false;

// ------------------------------------------------------------ step ---

// The new velocity and temperature of every active particle over the step
// from the gas state at its node, and (two-way coupling) what it takes from
// the gas.  Filled by each gas attempt, applied by PART_MOVE.
void part_relax(const LagArrays& a);
// The particle sources of the gas (ISOUR 1) into NODE_RES, under the gas
// step's wall rules.
void part_sources(const LagArrays& a);
// Particles take their new velocity and temperature, move, and are attached
// to the nearest node around their old node; walls and far field by ICOLL.
void PART_MOVE(const LagArrays& a);
// One step: the gas (redone while the guard cuts the global step), then the
// particles.
void LAG_STEP(const LagArrays& a);
// Room of the per-step particle scratch, taken once before the loop.
void lag_scratch(int64_t particles);

// ------------------------------------------------------------ loop ---

void LAG_LOOP(LagArrays a);
// The traced particles' state of step NDT into TRAJ_HIST.
void TRAJ_RECORD(const LagArrays& a);
// "trajectory.pos", one "trajectory_NNNN.pos" per traced particle and the
// history tables in SOLID_FILE (unit `solid`).
void TRAJ_WRITE(const LagArrays& a, int solid);

}  // namespace tharsil
