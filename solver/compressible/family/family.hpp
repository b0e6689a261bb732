// The compressible-family core's helpers, as every family built on it takes
// them: the arrays as the shared services take them, the element in hand of
// an element pass, the predictor's parts, the time loop (the step redone
// while the guard cuts DT, the loop with its output steps, the boundary
// lists) and the hooks a family hands it (its extra predictor rows, its
// step, its outputs).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "runtime/platform.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/bad_element.hpp"
#include "solver/compressible/conserved_upwinding.hpp"
#include "solver/compressible/family/core.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/node_sides.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/wall_stress.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "solver/meshbase/elem_table.hpp"
#include "solver/mesh/wall_periodic.hpp"

namespace tharsil::pgas {

// Periodic slaves are assembled as free nodes; their residual sums (and the
// lumped masses on the step that sums them) are then folded into their
// masters and the slaves held again.
inline void free_pairs(const PgasArrays& a) {
  if (C.NPERI != 0) PERI_HOLD(a.fixed, a.peri_pairs, false);
}
inline void fold_pairs(const PgasArrays& a) {
  if (C.NPERI == 0) return;
  PERI_FOLD(a.res, a.mass, a.dt_node, a.peri_pairs, C.KMIDEF, C.NDT == 1);
  PERI_HOLD(a.fixed, a.peri_pairs, true);
}

inline topo::ElemTable elem_of(const PgasArrays& a) { return {a.elem_table, C.NEM}; }
inline BFaceList faces_of(const PgasArrays& a) { return {a.face_elem, a.face_side, a.face_type}; }
// The element means (ELEM_YAVG) are not kept: the records carry them.
inline StoreArrays store_of(const PgasArrays& a) {
  return {a.coord, a.node_list, a.elem_table, {}, a.store, element_use(C)};
}

// Stops the run when the deck gives no initial values and no restart.
void need_start_state();

// The boundary data of a two-phase set-up after the read-back: the deck's
// boundary conditions, the element store with its memory note, the boundary
// normals and flags (and the boundary-node table when the deck asks for it).
void two_phase_boundary_data(PgasArrays& a);

// The spill file of the element store (unit ISHPU(1)) is read by the steps
// only when they stream the store (NSTOR 1), and kept when the deck saves
// the shape functions (ISAVSH 1).  At the end of the set-up: dropped unless
// the steps stream it.
void drop_unstreamed_store_file();
// After the march: the note "Complete numerical integration", and the spill
// file of a streamed store dropped.
void march_finished();

// The arrays the card replay fills (an empty periodic-pair view replays none).
ReplayArrays replay_arrays(const PgasArrays& a);

// VISC_PL and VISC_AX on the element in hand, as the wall-load routines call them.
const ViscousKernels& viscous_kernels();

// Single-precision thresholds of the family, widened.
inline const double kGravity = sp(0.1f);  // gravity switched on above this |g|^2
inline const double kCut = sp(0.9f);      // time-step cut of the positivity guard

// What an element sweep of the residuals (the laminar and the k-epsilon
// assembly) reads of the run, fixed for the sweep.
struct SweepRun {
  const PgasArrays& a;
  int32_t nem, inode, idim, idef, km;
  bool local, upwind, fast, axial, far_flux, heat_flux;
  double gam;
  int32_t jwave;
  int jw;  // the switches a node's faces read
  bool gravity;
  double gc, glx, gly, glz;  // gravity's scale and direction
  bool first_step;
  int32_t nodopt;  // the node dumped or traced
  BnodeLayout L;
  int64_t rows;  // THERM_FLAG and WALL_THERM after the rows
  std::span<const int32_t> far_flags;
};

inline SweepRun sweep_run(const PgasArrays& a) {
  const double gsum = C.GLX * C.GLX + C.GLY * C.GLY + C.GLZ * C.GLZ;
  return SweepRun{
      .a = a,
      .nem = C.NEM,
      .inode = C.INODE,
      .idim = C.IDIM,
      .idef = C.IDEF,
      .km = C.KMIDEF,
      .local = C.ITLOCA == 1,
      .upwind = C.Iupwin == 1,
      .fast = C.JFAST == 1,
      .axial = C.IAXIAL == 1,
      .far_flux = C.Nfar == 1,
      .heat_flux = C.IBCFIX == 1,
      .gam = C.GAM,
      .jwave = C.Jwave,
      .jw = C.Jwave < NWAVES ? C.Jwave : NWAVES,
      .gravity = gsum > kGravity,
      .gc = C.Refl * C.GRAV / (C.Refu * C.Refu),
      .glx = C.GLX,
      .gly = C.GLY,
      .glz = C.GLZ,
      .first_step = C.NDT == 1,
      .nodopt = C.NODOPT,
      .L = BnodeLayout{C.INODE, C.IDIM, C.IBCD},
      .rows = int64_t(C.KMIDEF) * C.INODE,
      .far_flags = a.ifr.first(static_cast<std::size_t>(C.INODE)),
  };
}

// ------------------------------------------------------------ predictor ---

// Fills the predictor rows beyond IDEF of the element in hand (el its
// integrals, P1, P2 its two rows) from the node states, dt the element's
// step, p its NODE_LIST offset, npe its node count.  False, in threads,
// for rows that must stop the run (the serial pass then reports them).
using PredictorRows = bool (*)(const PgasArrays& a, const ElemIntegrals& el, double* P1,
                               double* P2, double dt, int32_t p, int32_t npe, bool in_threads);

// How the first step reports the largest stable step: the framed line of
// the perfect-gas runs (two lines of 75 columns), once per run; the
// two-fluid run's list-directed "Maximum allowed DT = " line, once per pass;
// or the Lagrangian run's framed line of 62 columns, once per pass.
enum class StepReport { Framed, Allowed, Lagrangian };

// The predictor of PGAS_PRED and TURB_PRED: element steps, the IDEF flow
// rows of both predictor states (rows of KMIDEF doubles), extra (when
// given) for the rest, the switch sums and nodal steps.  An element volume
// below bad_volume is reported by BAD_ELEM.
void predict(const PgasArrays& a, double bad_volume, PredictorRows extra,
             StepReport report = StepReport::Framed);

// The two predictor states of element e (n values each) into A and B; their
// rows are cleared for the next step.
void take_element_states(const PgasArrays& a, int32_t e, int n, double* A, double* B);

// How an element pass reads the record of the element in hand: whole into
// the workspace (StorePass::load), its matrices left where the record lies
// (load_vectors), or nothing copied, for a reader of the vectors and VOLUME
// alone (place).
enum class Reading { Whole, MatricesInPlace, InPlace };

// The element e of an element pass: its record read by `pass` (EW, C.NPE),
// with `sides` its side flag C.NPSIDE and C.VOLEL too; returns its node
// count, its NODE_LIST offset and, read in place, the record (null when the
// workspace holds the element: see StorePass).
struct ElementInHand {
  int32_t npe = 0, p = 0;
  double* rec = nullptr;
};
inline ElementInHand element_record(std::span<const int32_t> elem_table, StorePass& pass, int32_t e,
                                    bool sides, Reading how = Reading::Whole) {
  const int32_t nem = C.NEM;
  ElementInHand h{elem_table[e - 1], elem_table[2 * nem + e - 1]};
  if (sides) C.NPSIDE = elem_table[nem + e - 1];
  if (how == Reading::Whole)
    pass.load(e);
  else
    h.rec = how == Reading::InPlace ? pass.place(e) : pass.load_vectors(e);
  if (sides) C.VOLEL = how == Reading::InPlace && h.rec ? pass.volume(h.rec) : EW.VOLUME;
  return h;
}

// The integrals of the element element_record read: where its record lies
// when it was read in place, else the workspace's.
inline ElemIntegrals integrals_read(const StorePass& pass, const ElementInHand& head) {
  const double* r = head.rec;
  if (!r) return integrals_of(EW);
  const int32_t n = C.NPE;
  return {n,           pass.volume(r), r, r + n, r + 2 * n, r + 3 * n, EW.DX.data(), EW.DY.data(),
          EW.DZ.data()};
}

// The integrals el of element e just read (its nodes after p): a volume
// below `bad` ends a threaded pass (false, redo set: the serial pass redoes
// it in element order); a serial pass reports it by BAD_ELEM and goes on.
inline bool volume_ok(std::span<const int32_t> node_list, std::span<const double> coord, int32_t e,
                      int32_t p, double bad, bool in_threads, std::atomic<bool>& redo,
                      const ElemIntegrals& el) {
  if (el.VOLUME < bad) {
    if (in_threads) {
      redo = true;
      return false;
    }
    BAD_ELEM(node_list, coord, e, p, el);
  }
  return true;
}

// The same for the workspace's integrals, taken into el.
inline bool element_integrals(std::span<const int32_t> node_list, std::span<const double> coord,
                              int32_t e, int32_t p, double bad, bool in_threads,
                              std::atomic<bool>& redo, ElemIntegrals& el) {
  el = integrals_of(EW);
  return volume_ok(node_list, coord, e, p, bad, in_threads, redo, el);
}

// The element e of a residual pass: its record with its sides (read as
// `how` says), and its two predictor states (n values each) into A and B.
inline ElementInHand element_in_hand(const PgasArrays& a, StorePass& pass, int32_t e, int n,
                                     double* A, double* B, Reading how = Reading::Whole) {
  const ElementInHand h = element_record(a.elem_table, pass, e, true, how);
  take_element_states(a, e, n, A, B);
  return h;
}

// The predictor's parts, for a sweep that goes on with each element's
// residual: begin_predict (switch, node tables), predicted_states per
// element, end_predict (switch powers, node steps).
struct PredictorStep {
  double bad_volume = 0;
  PredictorRows extra = nullptr;
  StepReport report = StepReport::Framed;
  bool sums = false;  // the switch sums wave strengths
  gas::NodeSides node_sides;
  std::span<const double> node_diffusions;  // viscous runs
};
PredictorStep begin_predict(const PgasArrays& a, double bad_volume, PredictorRows extra);
// Element e read in place by `pass` (with `sides` as element_record) into
// head and el, its two predicted states (IDEF values, extra's beyond) into
// P1 and P2, its step into DT_ELEM.  False when a threaded pass must stop
// (redo set).
bool predicted_states(const PgasArrays& a, const PredictorStep& s, StorePass& pass, int32_t e,
                      bool sides, bool in_threads, std::atomic<bool>& redo, ElementInHand& head,
                      ElemIntegrals& el, double* P1, double* P2);
void end_predict(const PgasArrays& a, const PredictorStep& s);

// The wall normals at the nodes of the element after p in the node list
// (IDIM values per node into W), planar whatever IAXIAL says.
void planar_element_normals(const PgasArrays& a, std::span<double> W, int32_t p);

// The conserved weights of the element after p in the node list (the
// integrals `given`'s, or the workspace's); the kernel and its shares are
// those of solver/compressible/conserved_upwinding.hpp.
using gas::ConservedWeights;
using gas::share_factor;
using gas::share_of;
ConservedWeights conserved_weights(const PgasArrays& a, int32_t p, int npe,
                                   const ElemIntegrals* given = nullptr);

// ------------------------------------------------------------ time loop ---

// The hooks a family hands the loop: its step, what follows each step (the
// step measures and line), its outputs (final: those of the end of the
// run).  Resolved once, outside the element and node loops.
template <class A>
using StepHook = void (*)(const A& a);
template <class A>
using OutputHook = void (*)(const A& a, bool final);
using StepPart = StepHook<PgasArrays>;
using OutputPart = OutputHook<PgasArrays>;

// The parts of redo_step and march that do not depend on the arrays: the
// sums of a redone attempt cleared (res_blocks blocks of INODE * KMIDEF),
// the masses of step 1 cleared, an attempt counted (the run stops after
// PGAS_MAX_ATTEMPTS), the stop signal asked for and obeyed.
void clear_sums(std::span<double> res, int res_blocks);
void clear_first_masses(std::span<double> mass);
void count_attempt();
bool stop_asked();

// One explicit step: attempt, redone from cleared sums while the guard cuts
// a global time step.  A redone attempt clears res_blocks blocks of NODE_RES
// (INODE * KMIDEF each), clear_more (when given) and, on step 1, the masses.
template <class A>
void redo_step(const A& a, int res_blocks, StepHook<A> clear_more, StepHook<A> attempt) {
  PG.attempts = 0;
  do {
    if (PG.attempts > 0) {
      // A redone attempt starts from cleared sums (and, on step 1, masses).
      clear_sums(a.res, res_blocks);
      if (clear_more) clear_more(a);
      clear_first_masses(a.mass);
    }
    count_attempt();
    attempt(a);
  } while (C.IRETRY == 1 && C.ITLOCA == 0);
}
inline void redo_step(const PgasArrays& a, int res_blocks, StepPart clear_more, StepPart attempt) {
  redo_step<PgasArrays>(a, res_blocks, clear_more, attempt);
}

// The time loop: steps until DRMAX falls below RESIDUE or ITER steps are
// done; after_step after each step, outputs every NPRINT steps (not on the
// last) and at the end.  With time_up (a family's time-limited runs) the
// loop ends when it says so instead, with no outputs between.  A stop
// signal ends the loop when the step it came in has ended: the outputs of
// the end are that step's.
template <class A>
void march(const A& a, StepHook<A> step, StepHook<A> after_step, OutputHook<A> outputs,
           bool (*time_up)() = nullptr) {
  rt::first_step();
  bool stopping = false;
  for (;;) {
    if (C.ITIMR == 1) C.DT = PG.dt0;
    step(a);
    after_step(a);
    if (C.DRMAX < C.RESIDUE) break;
    if (time_up && time_up()) break;
    stopping = stop_asked();
    if (!time_up && C.NPRINT != 0 && C.NDT == C.NPRINT * PG.next_out) {
      if (C.NDT != C.ITER && !stopping) outputs(a, false);
      ++PG.next_out;
    }
    if ((!time_up && C.NDT >= C.ITER) || stopping) break;
    ++C.NDT;
  }
  outputs(a, true);
  if (stopping) rt::stopped_after_step(C.NDT);
}
inline void march(const PgasArrays& a, StepPart step, StepPart after_step, OutputPart outputs) {
  march<PgasArrays>(a, step, after_step, outputs);
}

// The boundary node lists of a layout: CONECT, the layout's node-list step
// (append), the views again (views), then BND_LISTS and the element blocks
// of the threaded passes; the thread count goes to the log when
// say_threads.  Returns the views with the lists.
void connect_nodes(std::span<int32_t> adj_ptr, std::span<int32_t> elem_table,
                   std::span<const int32_t> node_list, std::span<int32_t> adj_elems);
void list_boundary_nodes(std::span<int32_t> ibn, std::span<int32_t> ifr,
                         std::span<int32_t> elem_table, std::span<const double> coord,
                         std::span<const int32_t> node_list, std::span<double> normals,
                         std::span<const int32_t> adj_ptr, std::span<const int32_t> adj_elems,
                         std::span<int32_t> far_list, std::span<int32_t> wall_list,
                         std::span<const int32_t> node_num, bool say_threads);
template <class A>
A boundary_lists(A a, void (*append)(), A (*views)(), bool say_threads = true) {
  connect_nodes(a.adj_ptr, a.elem_table, a.node_list, a.adj_elems);
  append();
  a = views();
  list_boundary_nodes(a.ibn, a.ifr, a.elem_table, a.coord, a.node_list, a.normals, a.adj_ptr,
                      a.adj_elems, a.far_list, a.wall_list, a.node_num, say_threads);
  return a;
}
inline PgasArrays boundary_lists(PgasArrays a, void (*append)(), PgasArrays (*views)()) {
  return boundary_lists<PgasArrays>(a, append, views);
}

// Upwind runs drop the predictor weights; then the run summary, the banner
// (with the turbulent lines when turbulent) and the column header, whose
// ILIFT 0 header ends in last_column and whose ILIFT 1 header is lift_header.
void start_banners(bool turbulent, std::string_view last_column, std::string_view lift_header);
// Its parts: the predictor weights of upwind runs, the column header.  The
// ILIFT 0 header's names end in a blank and last_column (nothing when it is
// empty), between two lines of stars_width stars.
void upwind_weights();
// The ILIFT 1 header of the runs that print the density beside the forces.
inline constexpr std::string_view FORCE_COLUMNS =
    " Steps    Density Location Mach-number Location        CDX        CDY        CDZ";
void column_header(std::string_view last_column, std::string_view lift_header,
                   std::size_t stars_width = 75);

// The input number of internal node n (n itself when no node has it).
int32_t input_number(const PgasArrays& a, int32_t n);
int32_t input_number(std::span<const int32_t> node_num, int32_t n);
// The deck's number of internal element e through ELEM_MAP (e itself when
// no deck number maps to it).
int32_t input_element(std::span<const int32_t> elem_map, int32_t e);

// The step line of ILIFT 0 runs: NDT and six figures.
void step_columns(double drmax, int32_t nd, double x, int32_t nx, double y, double z);

// The force integration over the wall faces (ILIFT 1).
SurfaceSums surface_loads(const PgasArrays& a);

// The plot file (when plot) and, when final, the end-of-run files (the
// dissipation switch file of IARPL 1 when switches).
void plot_outputs(const PgasArrays& a, bool plot, bool final, bool switches = true);
// The node results of an output step after its restart file: the node
// results file, the element views and (3D) the wall views, the plot file
// on every output step but the last interval and the end-of-run files.
void node_outputs(const PgasArrays& a, bool final);

// ------------------------------------------------------ residual assembly ---

// The three assemblies share one element and node loop.
enum class Assembly { Laminar, NetFlux, Heat };

// The net-flux sums of one pass, IDEF entries each.
struct NetFluxSums {
  double invs[5] = {}, arti[5] = {}, far_invs[5] = {}, far_arti[5] = {}, visc[5] = {};
};

// Adds every element's contribution to NODE_RES block 1 (and, on step 1,
// to LUMP_MASS) and clears the element predictor rows.  NetFlux fills sums.
template <Assembly V>
void assemble(const PgasArrays& a, NetFluxSums* sums);

extern template void assemble<Assembly::Laminar>(const PgasArrays&, NetFluxSums*);
extern template void assemble<Assembly::NetFlux>(const PgasArrays&, NetFluxSums*);
extern template void assemble<Assembly::Heat>(const PgasArrays&, NetFluxSums*);

// Whether a laminar step's predictor and residual run as one element sweep
// (PGAS_SWEEP): its residual reads no node step, no switch summed by the
// predictor, no viscous matrices, and neither first-step masses nor the
// node dump, which keep their own order.
bool one_sweep();

// The flux kernels of the net-flux check, with their results split: out =
// X1 + X2 (Euler flux of the flux state, the rest) and out = Y1 + Y2 (Euler
// flux of the boundary state, the dissipation).  They differ from ROE_FLUX,
// WALL_BFLUX and CHAR_BFLUX only in one-dimensional axisymmetric runs, which
// take a pressure source (0, ITYPGE p gz, 0) in place of the axisymmetric terms.
void FLUX_ROE(const double* UC, const double* UL, const double* UR, double* out, double* SW,
              double gx, double gy, double gz, int32_t node, double* X1, double* X2);
void FLUX_WALL(const double* UC, const double* UL, const double* UR, double* out, const double* SW,
               double nx, double ny, double nz, int32_t node);
void FLUX_CHAR(const double* U1, const double* U2, const double* UX, const double* UR, double* out,
               double* SW, double hx, double hy, double hz, double fx, double fy, double fz,
               int32_t node, double* Y1, double* Y2);

// Stops of the positivity guard: a node still non-positive after the last
// cut (internal number node, input number `number`), and a residual that is
// not a number (named by the guarding routine).
[[noreturn]] void guard_too_small(const char* routine, int32_t node, double rho, double p,
                                  int32_t number);

// One cut of the positivity guard at the node of input number `number`: dt
// shrinks by kCut, the smallest step so far (dtmin, DTALLOW) follows it, and
// the step is marked to be redone.
inline void guard_cut(double& dt, double& dtmin, int& cuts, int32_t number) {
  PG.cut_node = number;
  dt *= kCut;
  if (dt < dtmin) {
    dtmin = dt;
    C.DTALLOW = dt;
  }
  ++cuts;
  C.IRETRY = 1;
}
[[noreturn]] void guard_not_a_number(const char* routine, int32_t number);

// The unguarded update of the heat-transfer runs.
void heat_update(const PgasArrays& a);

}  // namespace tharsil::pgas
