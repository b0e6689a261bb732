// The reacting-flow family (flow state ISTATE 2): a multi-species gas whose
// thermodynamics, transport and production rates come from the gas-phase
// kinetics and transport libraries.
//
// RGAS_ENTRY lays the run out in WORK (CHK3D_RG) and calls RGAS_SETUP: the
// libraries loaded into their slices, the deck replayed (species start by
// RGAS_CKXI), boundary data, coefficient store, the node auxiliary records
// (prekmi), the restart, then the time loop RGAS_MARCH and the forces.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/run_state.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/realgas/rgas_arrays.hpp"

namespace tharsil {

// The family's entry: layout, set-up and time loop of a reacting run.
void RGAS_ENTRY();
// Loads the mechanism and transport files into their slices at the start of
// WORK, ahead of the family's layout (the interpreters run first).
void load_chemistry();

// ------------------------------------------------------------ layout ---

// Arrays 1..36 of the layout ahead of the coefficient store (37).
inline constexpr int RGAS_ARRAYS = 36;
std::array<Slice<RgasArrays>, RGAS_ARRAYS> rgas_slices();
// KMIDEF, NEQT, Lelmdo, LUOLD, IADR(1..38), NLAST = 38, the store mode and
// MEMUSE; the memory lines; stops the run when the layout does not fit.
void CHK3D_RG();
// Appends the far-field and wall node lists and the three viscous flux
// arrays (IADR(39..43), NLAST = 43); stops when they do not fit.
void CHK4D_RG();
// The views of the layout at the present counts (38..42 once CHK4D_RG ran).
RgasArrays rgas_arrays();

// ------------------------------------------------------------ set-up ---

// Species names of the library (16 characters each, library order), filled
// at set-up.
inline constexpr int RGAS_NAME_ROOM = 100;
struct RgasNames {
  std::array<std::string, RGAS_NAME_ROOM> SPNAMES{};
  int32_t count = 0;  // names filled (Nspecs once the set-up has run)
  std::span<const std::string> view() const {
    return {SPNAMES.data(), static_cast<std::size_t>(count)};
  }
};
inline RgasNames RGN;
inline const rt::RunStateReset reset_rgas_names{[] { RGN = RgasNames{}; }};

// The species names of the library into SPNAMES.
void fill_species_names();
// The lower-case key of a species name or deck word, cut at its first blank.
std::string species_key(std::string_view name);

void RGAS_SETUP(RgasArrays a);
// The set-up up to the time loop; returns the views taken after the replay.
RgasArrays rgas_prepare(RgasArrays a);

// The species groups of the CKXI block (`groups` groups): mole amounts into
// mass fractions in the species words of NODE_STATE.  A negative amount, a
// group with no amount of a mechanism species, a node above NOMAX or, after
// the last group, a node that no group covers stops the run.
void RGAS_CKXI(std::span<double> state, std::span<const int32_t> node_map,
               std::span<const int32_t> node_num, const int32_t* ikn, const double* rkn,
               int32_t groups);
// The species boundary values of "bcdkmi.tmp": value / (rho Redn) into the
// species word of every node of the group, flagged fixed.
void RGAS_SPECBC(std::span<double> state, std::span<int32_t> fixed,
                 std::span<const int32_t> node_map);

// ------------------------------------------------------- node records ---

// The first auxiliary records from the initial values: mass fractions into
// species densities, the energy from the mixture at the initial pressure and
// density, the far-field records, NODE_RES and NODE_MASS cleared.
void prekmi(const RgasArrays& a);
// The auxiliary records from the present NODE_STATE (read only).  A density
// below 1e-6, a failed temperature or a negative temperature or pressure
// stops the run naming the node by its input number.
void BEGKMI(const RgasArrays& a);
// The node record's stop on a temperature or pressure below zero at the
// deck's node `node` (state density rho, total energy re, squared speed q2).
[[noreturn]] void stop_below_zero(int32_t node, double T, double P, double rho, double re,
                                  double q2);

// ------------------------------------------------------------ results ---

void RSTWR_RG(const RgasArrays& a);
// The restart file into NODE_STATE and uold position 1, checked against the
// mesh: node count, values per node and node numbers.
void RSTRD_RG(const RgasArrays& a);
// The node results file and (Kmix 1) one block appended to "spies" + run name.
void NODRES_RG(const RgasArrays& a);
// The x-y points of every request, from uold.
void XYPLOT_RG(const RgasArrays& a);
// The wall force coefficients CDX, CDY, CDZ (pressure faces) and FORCEX..Z
// (momentum-flux faces).
struct RgasForces {
  double CDX = 0, CDY = 0, CDZ = 0, FORCEX = 0, FORCEY = 0, FORCEZ = 0;
};
RgasForces RGAS_FORCES(const RgasArrays& a);

// ------------------------------------------------------------ time loop ---

void RGAS_MARCH(RgasArrays a);
void SUMMARY_RG();
// One accepted step: stage 1 and stage 2, redone while the nodal update cuts
// a global time step.
void RGAS_STEP(const RgasArrays& a);
// The step measures and, with Nfar not 1, the far-field update (FACR3D).
void reslcr(const RgasArrays& a);
void FACR3D(const RgasArrays& a);

// Files of the loop: the species x-y units (0: none) and "spies" + run name.
struct RgasFiles {
  std::array<int, 50> species_unit{};
  int spies = 0;
};
inline RgasFiles RGF;
inline const rt::RunStateReset reset_rgas_files{[] { RGF = RgasFiles{}; }};

}  // namespace tharsil
