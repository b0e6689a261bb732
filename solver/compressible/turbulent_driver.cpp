// The time loop of k-epsilon perfect-gas runs: boundary node lists, run
// summary and banners, one explicit step after another with the wall
// function, the solution check and the step line, the restart file and node
// results every NPRINT steps and at the end.
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/pgas_internal.hpp"
#include "solver/compressible/turbulent.hpp"
#include "solver/compressible/wall_function.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/boundary_lists.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/run_summary.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "solver/mesh/topology/adjacency.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/xy_plot.hpp"

namespace tharsil {

namespace {

SurfaceSums LOADS;  // force integration of the last step (ILIFT 1)

// Refuses, before the first step, a run the k-epsilon step cannot take.
void check_turbulent_run() {
  keps::require_turbulent_rows();
  if (C.IHEAT == 1)
    rt::fatal({"Solid-zone heat transfer (heat = on) is not available with k-epsilon turbulence",
               "(turb = on): the solid-zone update carries no k and epsilon.", "Program stop"});
  if (C.IVSCO != 1)
    rt::fatal({"k-epsilon turbulence (turb = on) needs the viscous terms: add visc = on to the",
               "execution-control section.", "Program stop"});
  // Written as negated comparisons so that a NaN constant is refused along with zero and negative
  // ones.
  if (!(C.CVIS > 0.0) || !(C.PRNDTT > 0.0))
    rt::fatal({"k-epsilon turbulence (turb = on) takes its model constants (C_mu, the turbulent",
               "Prandtl number) from the property section: add a *prop section to the deck",
               "(its default values will do).", "Program stop"});
  // The layout follows from the control settings in C; item 18 in it is the mass matrix, and one
  // occurrence anywhere in the list is enough.
  const RecordLayout lay = record_layout(C);
  bool mass = false;
  for (int i = 0; i < lay.count; ++i) mass = mass || lay.item[static_cast<std::size_t>(i)] == 18;
  if (!mass)
    rt::fatal({"The element records of this k-epsilon run lack the mass matrix that the",
               "k-epsilon sources need: the control section must come before the element",
               "section, or give isimpl = 2.", "Program stop"});
}

void banner() {
  const std::string dash(54, '-');
  rt::say(" ");
  rt::say(" " + dash);
  rt::say(" " + dash);
  rt::say(" ------------- Starting time integration --------------");
  rt::say(C.IHEAT == 0 ? " --------- Single component Ideal Gas flow ------------"
                       : " -------- Ideal Gas flow + Solid Heat transfer --------");
  rt::say(" " + dash);
  rt::say(" " + dash);
  if (C.IHEAT == 0) {
    rt::say(" ");
    rt::say(" ---------------- Turbulent Flow ----------------------");
    rt::say(" " + dash);
  }
}

void column_header() {
  if (C.ILIFT == 0) {
    const std::string stars(75, '*');
    rt::say("");
    rt::say(stars);
    rt::say(std::string(" Steps  Max-density Location     Max-Mach Location     L2-N") + "orm       *Viscus");
    rt::say("           change                 number                   ");
    rt::say(stars);
  } else if (C.ILIFT == 1) {
    const std::string stars(80, '*');
    rt::say("");
    rt::say(stars);
    rt::say(std::string(" Steps    Density Location Mach-number Location") + "        CDX        CDY        CDZ");
    rt::say(stars);
  }
}

// Translates a 1-based node number through node_num. A number outside the table, such as 0, comes
// back unchanged instead of reading past its ends.
int32_t input_number(const PgasArrays& a, int32_t n) {
  return n >= 1 && static_cast<std::size_t>(n) <= a.node_num.size() ? a.node_num[static_cast<std::size_t>(n - 1)]
                                                                    : n;
}

// Prints the columns that column_header announced for the same ILIFT, so the two must change
// together. For an ILIFT other than 0 or 1 both stay silent.
void step_line() {
  if (C.ILIFT == 0) {
    static const rt::Format f("(I6,1X,E12.6,1X,I8,1X,E12.6,1X,I8,1X,E12.6,1X,E12.6)");
    rt::say(f, {C.NDT, C.DRMAX, C.NODRMX, C.RL2NRM, C.NODL2, C.QMAX, C.VISMAX});
  } else if (C.ILIFT == 1) {
    static const rt::Format f("(I6,1X,E10.4,1X,I8,1X,E11.5,1X,I8,3(1X,E10.4))");
    rt::say(f, {C.NDT, C.DRMAX, C.NODRMX, C.RL2NRM, C.NODL2, LOADS.CDX, LOADS.CDY, LOADS.CDZ});
  }
}

}  // namespace

// Advances one step, repeating the predictor and residual passes while they ask for a retry. With
// ITLOCA other than 0 a single attempt is made, whatever IRETRY says.
void TURB_STEP(const PgasArrays& a) {
  const int64_t rows = int64_t(C.INODE) * C.KMIDEF;
  PG.attempts = 0;
  do {
    // The first attempt skips this clearing and works on the arrays as they stand on entry.
    if (PG.attempts > 0) {
      // A redone attempt starts from cleared sums (and, on step 1, masses).
      for (int64_t k = 0; k < 2 * rows; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
      const std::span<double> v = visc_res(a), d = diss_res(a), t = tkefac_sum(a);
      for (int64_t k = 0; k < rows; ++k) v[static_cast<std::size_t>(k)] = d[static_cast<std::size_t>(k)] = 0.0;
      for (double& x : t) x = 0.0;
      if (C.NDT == 1)
        for (int32_t n = 0; n < C.INODE; ++n) a.mass[static_cast<std::size_t>(n)] = 0.0;
    }
    // Counted before the test, so PGAS_MAX_ATTEMPTS attempts can run and the one after them stops
    // the run. The message scales DT by Refl / Refu to give it in dimensional time.
    if (++PG.attempts > PGAS_MAX_ATTEMPTS)
      rt::fatal({"Step " + std::to_string(C.NDT) + " was redone " + std::to_string(PGAS_MAX_ATTEMPTS) +
                     " times without a positive density and pressure at every node;",
                 "the time step is now " + std::to_string(C.DT * C.Refl / C.Refu) + ".", "Program stop"});
    // Cleared ahead of each attempt, so that a 1 found by the loop test was raised by this attempt
    // and not by an earlier one.
    C.IRETRY = 0;
    TURB_PRED(a);
    TURB_RESID(a);
  } while (C.IRETRY == 1 && C.ITLOCA == 0);
}

// Brings the run to its first step and returns the array set to march with. The set is fetched
// again on the way, so the caller must go on with the returned one and not with its own copy.
PgasArrays turb_march_prepare(PgasArrays a) {
  check_turbulent_run();
  PG = PgasRun{};
  LOADS = SurfaceSums{};
  // Kept before any step can alter C.DT; TURB_MARCH restores it at each step when ITIMR is 1. It
  // must follow the reset of PG, which would wipe it.
  PG.dt0 = C.DT;
  C.NDT = 1;
  C.DRMAX = 1.0e6;

  const topo::ElemTable elem = pgas::elem_of(a);
  // The element lists around each node come first because BND_LISTS below takes them as input.
  topo::CONECT(a.adj_ptr, elem, a.node_list, a.adj_elems, C.INODE);
  chk4d();
  a = pgas_arrays();
  BND_LISTS(a.ibn, a.ifr, elem, a.coord, a.node_list, a.normals, a.adj_ptr, a.adj_elems, a.far_list,
            a.wall_list, a.node_num);

  // The free-stream turbulence of the reference state (far-field inflow),
  // and k = epsilon = 0 on no-slip walls.
  TURB_INIT(a.uref);
  const BnodeLayout L{C.INODE, C.IDIM, C.IBCD};
  const int32_t idef = C.IDEF, km = C.KMIDEF;
  for (int32_t n = 1; n <= C.INODE; ++n) {
    // Both flags of the node must be 1; any other node keeps the k and epsilon of its start state.
    if (a.ibn[static_cast<std::size_t>(n - 1)] != 1 || a.ibn[static_cast<std::size_t>(L.ibvis(n))] != 1) continue;
    // Rows are KMIDEF long: with IDEF 4 and KMIDEF 6, node 3 starts at offset 12 and its rho k and
    // rho epsilon are entries 16 and 17.
    double* r = a.state.data() + int64_t(n - 1) * km;
    const int32_t* f = a.fixed.data() + int64_t(n - 1) * km;
    // Entries flagged 1 in `fixed` hold prescribed values and are left alone.
    for (int j = idef; j < km; ++j)
      if (f[j] != 1) r[j] = 0.0;
  }

  // The wall layer's viscosity from the start state, so that the first step
  // (of a restarted run too) carries the log-law wall stress.
  PG.wall_mu.assign(static_cast<std::size_t>(C.INODE), 0.0);
  // Without the wall function the array stays all zero, which the viscous terms take as no wall
  // layer.
  if (C.IWALFN == 1) WALL_FUNC(a.state, a.normals, a.coord, a.wall_list, PG.wall_mu, false);

  if (C.Iupwin == 1) {
    C.Q1ST = 0.0;
    C.Q2ND = 0.0;
    C.DTEL = 1.0;
  }
  SUMMARY_PRT();
  banner();
  column_header();
  return a;
}

void turb_after_step(const PgasArrays& a) {
  if (C.IWALFN == 1) WALL_FUNC(a.state, a.normals, a.coord, a.wall_list, PG.wall_mu);
  if (C.ILIFT == 1)
    LOADS = SURFLOAD(a.state, a.coord, pgas::faces_of(a), a.node_list, pgas::elem_of(a), pgas::viscous_kernels());
  RESLTB(a.state, a.res, a.normals, a.fixed, a.uref, a.far_list, C.NFRNOD, a.node_num);
  // The restart and result files are written after this call, so they hold the state with the
  // periodic copy made.
  if (C.NPERI != 0) PERI_COPY(a.state, a.fixed, a.peri_pairs);
  // Overwrites the internal number in place. Calling this routine twice for one step would
  // translate a number that is already translated.
  C.NODRMX = input_number(a, C.NODRMX);
  C.NODL2 = input_number(a, C.NODL2);
  // DT is read after the attempts, so the time advances by the step that was finally taken.
  PG.time += C.DT;
  step_line();
}

void turb_outputs(const PgasArrays& a, bool final) {
  RSTWR_TB(a.state, a.node_num);
  NODRES_TB(a.state, a.node_num);
  if (C.JPLOT > 0) XYPLOT(a.state, a.coord, a.node_map);
  // What follows happens once, at the end of the run; the plot unit is deleted only after the last
  // XYPLOT above.
  if (!final) return;
  if (C.IARPL == 1) QTER_WRITE(a.sw_s, a.node_num);
  if (C.JPLOT > 0 && rt::units::is_open(U.IPLOTU)) rt::units::close(U.IPLOTU, rt::units::Disp::Delete);
}

void TURB_MARCH(PgasArrays a) {
  a = turb_march_prepare(a);
  for (;;) {
    // A DT changed during one step therefore does not carry over into the next.
    if (C.ITIMR == 1) C.DT = PG.dt0;
    TURB_STEP(a);
    turb_after_step(a);
    // A converged run leaves before the print schedule is looked at; the final output below covers
    // this step.
    if (C.DRMAX < C.RESIDUE) break;
    // With NPRINT 50 and next_out 2, step 100 writes and next_out becomes 3, which makes step 150
    // the next one.
    if (C.NPRINT != 0 && C.NDT == C.NPRINT * PG.next_out) {
      // On step ITER the files are left to the final call after the loop, which would otherwise
      // write them a second time.
      if (C.NDT != C.ITER) turb_outputs(a, false);
      ++PG.next_out;
    }
    // Tested before the increment, so NDT ends as the number of the last step run, and at least
    // one step runs even for an ITER of 0.
    if (C.NDT >= C.ITER) break;
    ++C.NDT;
  }
  turb_outputs(a, true);
}

}  // namespace tharsil
