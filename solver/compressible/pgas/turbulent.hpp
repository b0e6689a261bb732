// The k-epsilon variant of the perfect-gas family: explicit time marching of
// the compressible flow equations with two more unknowns per node, rho k and
// rho epsilon (node rows of KMIDEF = IDEF + 2 doubles), and the log-law wall
// function at the wall nodes' interior partners.
//
// It runs on the perfect-gas layout (PgasArrays) with these arrays of its own:
//   visc_res   VISC_RES (array 31), the second residual sum (viscous and k-epsilon terms),
//   diss_res   DISS_RES (array 32), the third residual sum (upwind face dissipation),
//              KMIDEF doubles per node each;
//   dt_node    DT_NODE, then from index INODE the time-scale sums TKEFAC_SUM.
//
// One step (TURB_STEP) is the predictor TURB_PRED, the residual assembly
// TURB_RESID and its positivity-guarded update turfnl, redone from cleared
// sums while the guard cuts a global time step.  After it the wall function,
// the solution check RESLTB and the periodic copy; every NPRINT steps and at
// the end the restart file and the node results.
#pragma once
#include <cstdint>
#include <span>

#include "solver/compressible/pgas/pgas.hpp"

namespace tharsil {

// ------------------------------------------------------------ arrays ---

// TKEFAC_SUM: the second block of array 17.
std::span<double> tkefac_sum(const PgasArrays& a);

// ------------------------------------------------------- start values ---

// rho k = 1.5 rho (TU |V|)^2 and rho epsilon = Refu |V| REFK / (REFE Refl) rho k
// at every node (rows of KMIDEF doubles, the flow values first).
void TURB_INIT(std::span<double> U);

// --------------------------------------------------- per-step check ---

// After every turbulent step: with Nfar != 1 the far-field values (FAR_CHAR)
// and the k-epsilon copy from the interior partners (KE_PAIR_COPY); then
// every node is checked (a density or pressure that is not a positive
// number stops the run naming the node) and the step figures are set:
// DRMAX/NODRMX (largest |density increment|, first entry of the node's
// NODE_RES row), RL2NRM/NODL2 (largest Mach number), QMAX (root mean square
// of the density increments), VISMAX (largest eddy viscosity).  Nodes are
// internal indices; ties go to the later node.  NODE_RES block 1 is cleared.
void RESLTB(std::span<double> U, std::span<double> res, std::span<const double> normals,
            std::span<const int32_t> fixed, std::span<const double> uref,
            std::span<const int32_t> far_list, int32_t nfrnod, std::span<const int32_t> node_num);

// The specific k and epsilon of every far-field node become those of its
// partner (far_list: nfrnod nodes, then their partners); its density is kept.
void KE_PAIR_COPY(std::span<double> U, std::span<const int32_t> far_list, int32_t nfrnod);

// ----------------------------------------------------------- files ---

// Restart file (record 5 of CARD_LIST, unit IRSTU): (I12,I3) INODE, KMIDEF,
// then per node in internal order its input number and its KMIDEF values,
// full precision.
void RSTWR_TB(std::span<const double> U, std::span<const int32_t> node_num);
// Reads a restart file of V = IDEF (laminar) or KMIDEF values per node into
// the rows of the nodes it names (node_map: input number -> internal index);
// entries held by a boundary condition (fixed) keep their values, and a
// laminar file leaves rho k and rho epsilon alone.  A missing or short file,
// another value count, or a node the mesh lacks stops the run naming it.
void RSTRD_TB(std::span<double> U, std::span<const int32_t> node_map,
              std::span<const int32_t> fixed);
// Node results (unit IRESU) in physical units with the columns k, e and vist
// (8, 9 or 10 values per node by dimension), then the copy into "pl.res".
void NODRES_TB(std::span<const double> U, std::span<const int32_t> node_num);

// ------------------------------------------------------------ one step ---

// Element time steps and predictor states as PGAS_PRED, with both predictor
// rows' rho k and rho epsilon advanced by convection alone (KE_PRED).
void TURB_PRED(const PgasArrays& a);
// Residual assembly into NODE_RES, VISC_RES and DISS_RES (and TKEFAC_SUM, on
// the first step LUMP_MASS), then turfnl.
void TURB_RESID(const PgasArrays& a);
// The guarded update of all KMIDEF variables: dU = (R1 + R2 + R3) dt / M,
// for rho k and rho epsilon times 1 / (2 + TKEFAC_SUM / M); trial states with a
// density or pressure that is not positive cut the node's step by 0.9 (and
// under global time stepping abandon the attempt: IRETRY = 1, DT lowered).
// Negative turbulence values of an accepted trial become 0.  On exit NODE_RES
// block 1 holds every node's full increment; VISC_RES, DISS_RES and
// TKEFAC_SUM are cleared.
void turfnl(std::span<double> U, std::span<double> res, std::span<double> vres,
            std::span<double> dres, std::span<const double> mass, std::span<const int32_t> fixed,
            std::span<double> dt_node, std::span<const int32_t> node_number = {});
// One explicit step, repeated from cleared sums while the guard cuts DT.
void TURB_STEP(const PgasArrays& a);

// ------------------------------------------------------------ the loop ---

// What the turbulent loop does before its first step: checks the run can be
// taken, the adjacency, the boundary node lists (chk4d), the free-stream
// turbulence of the reference state, k = epsilon = 0 at no-slip wall nodes,
// the run summary, the banners.  Returns the views with the node lists.
PgasArrays turb_march_prepare(PgasArrays a);
// The step figures of one step: wall function, force integration (ILIFT 1),
// RESLTB, periodic copy, the step line.
void turb_after_step(const PgasArrays& a);
// Restart file and node results (and the end-of-run files when final).
void turb_outputs(const PgasArrays& a, bool final);
// The time loop of a k-epsilon run.
void TURB_MARCH(PgasArrays a);

}  // namespace tharsil
