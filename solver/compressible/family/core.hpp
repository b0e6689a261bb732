// The compressible-family core: the arrays of an explicit compressible run
// (as the perfect-gas family, the gas-particle runs and the conical mode lay
// them out), the end of a layout and its node lists, the state of the time
// loop, and the one explicit step every family built on the perfect-gas
// scheme runs: the element predictor (PGAS_PRED) followed by a residual
// assembly with its nodal update (PGAS_RESID and the positivity-guarded
// secfnl, its net-flux twin FLUX_RESID, or HEAT_RESID for runs with solid
// zones).
//
// Every routine takes the arrays as views (PgasArrays), so that it can be
// run on small hand-built arrays as well as on the layout in WORK.  Node
// rows hold KMIDEF doubles (= IDEF in laminar runs): rho, the momentum
// components, the total energy E in entry IDEF; all values dimensionless.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/run_state.hpp"
#include "solver/common/work_layout.hpp"

namespace tharsil {

// The arrays of the layout, by their entry numbers (IADR(k)); the perfect-gas
// family's sizes are its table pgas_slices(); the Eulerian gas-particle
// runs and the conical mode lay out the same arrays.
struct PgasArrays {
  std::span<int32_t> ibn;         //  1 wall flags; [deck wall normals]; VISC_NODE (last block)
  std::span<int32_t> ifr;         //  2 far-field flags; [deck far-field normals]
  std::span<int32_t> elem_table;  //  3 ELEM_TABLE: NPE, wall sides, start, store pointer, material
  std::span<int32_t> face_elem, face_side, face_type;  // 4, 5, 6 BFACE_LIST
  std::span<double> state;                             //  7 NODE_STATE rows, then WALL_THERM
  std::span<double> pred1;                             //  8 ELEM_PRED1
  std::span<double> res;         //  9 NODE_RES: block 1 sums / increments, block 2 trial states
  std::span<double> coord;       // 10 NODE_COORD
  std::span<int32_t> node_list;  // 11 NODE_LIST
  std::span<double> mass;        // 12 LUMP_MASS
  std::span<double> normals;     // 13 BND_NORMALS: far-field block, then wall block
  std::span<int32_t> fixed;      // 14 BC_FIXED rows, then THERM_FLAG
  std::span<double> yavg;        // 15 ELEM_YAVG
  std::span<double> dt_elem;     // 16 DT_ELEM
  std::span<double> dt_node;     // 17 DT_NODE
  std::span<int32_t> adj_ptr;    // 18 NODE_ELEMS pointers (three per node)
  std::span<int32_t> adj_elems;  // 19 NODE_ELEMS element list
  std::span<int32_t> elem_map;   // 20 ELEM_MAP
  std::span<int32_t> node_map;   // 21 NODE_MAP: input number -> internal index
  std::span<int32_t> node_inv;   // 22 NODE_INV
  std::span<int32_t> node_num;   // 23 NODE_NUM: internal index -> input number
  std::span<double> uref;        // 24 UREF
  std::span<double> plane_factor, plane_zloc;  // 25, 26
  std::span<double> sw_b, sw_a, sw_s;          // 27, 28, 29 ARTSW B, A, S
  std::span<double> pred2;                     // 30 ELEM_PRED2
  std::span<double> cone_xy, cone_hist;        // 31, 32 of conical runs: plane coordinates, history
  std::span<double> visc_res, diss_res;        // 31, 32 of k-epsilon runs: VISC_RES, DISS_RES
  std::span<int32_t> peri_pairs;               // 33 PERI_PAIRS
  std::span<double> store;                     // 34 the SHPREC store or the spill-file block buffer
  std::span<int32_t> far_list;                 // 36 far-field node list and partners (after chk4d)
  std::span<int32_t> wall_list;                // 37 wall node list and partners (after chk4d)
};

// ------------------------------------------------------------ layout ---

// Appends the far-field and wall node lists (LOFR, LOBC; NLAST += 2) once
// NFRNOD and NBCNOD are known; stops when they do not fit.
void chk4d();
// The same for any family whose layout ends at IADR(NLAST); `routine` names
// it in the address trace.  `more`: the words of further arrays after the
// lists, one IADR entry each.
void append_node_lists(const char* routine, std::span<const int64_t> more = {});
// The end of a family's layout whose store of store_words starts at word
// `start`: IADR(entry), NLAST = entry, the address trace (IADPRT 1, headed
// by `routine`), MEMUSE and the memory lines; stops when it does not fit.
void end_store_layout(int64_t start, int64_t store_words, int entry, const char* routine);

// Largest node count of an element the family's element buffers take.
inline constexpr int PGAS_MAXNPE = 8;

// Refuses, naming the element, an element the family cannot take.
void check_element_kinds(const PgasArrays& a);
// The same for another family's arrays; `solver` names it in the message.
void check_element_kinds(std::span<const int32_t> elem_table, std::span<const int32_t> elem_map,
                         const char* solver);

// ------------------------------------------------------------ time loop ---

// State of the time loop that lives between the steps.
struct PgasRun {
  double dt0 = 0;               // the deck's time step, restored at every step with ITIMR = 1
  double time = 0;              // elapsed dimensionless time
  bool dt_reported = false;     // the largest stable step was printed
  int32_t attempts = 0;         // attempts of the step in hand (positivity redos)
  int32_t cut_node = 0;         // input number of the node the guard cut the step for last
  int32_t next_out = 1;         // k of the next output step NPRINT * k
  std::vector<double> wall_mu;  // wall-layer viscosity of the wall partners (k-epsilon runs)
};
inline PgasRun PG;
inline const rt::RunStateReset reset_pgas_run{[] { PG = PgasRun{}; }};

inline constexpr int PGAS_MAX_ATTEMPTS = 200;  // redos of one globally stepped step

// ------------------------------------------------------------ one step ---

// Element predictor states, element time steps, dissipation switch and
// (local stepping) nodal time steps.
void PGAS_PRED(const PgasArrays& a);
// Residual assembly with the positivity-guarded update.
void PGAS_RESID(const PgasArrays& a);
// Both in one element sweep, each element's residual from its predicted
// states in hand, where pgas::one_sweep() allows it.
void PGAS_SWEEP(const PgasArrays& a);
// The same with the net-flux sums of the check option.
void FLUX_RESID(const PgasArrays& a);
// Gas and solid elements; an unguarded update.
void HEAT_RESID(const PgasArrays& a);

// The guarded update: U := U + R dt / M node by node, the node's step cut
// by 0.9 while its density or pressure is not positive.  Under global time
// stepping any cut abandons the attempt (IRETRY = 1, DT lowered).  A node the
// guard cannot save stops the run, named by its input number in node_number
// (by its internal number when node_number is empty).
// `width` (when given): the entries of a row advanced, IDEF or more (the
// gas first); `not_negative` (when given): the 0-based entry of a row that
// must not become negative either (the guard cuts the step for it too); at
// or below CLEAN_GAS before the update it is set to 0 instead, with the rest
// of the row from it (clean gas stays clean); `routine`: the name its stop
// messages give.
inline constexpr int32_t SECFNL_MAXWIDTH = 12;
void secfnl(std::span<double> U, std::span<double> R, std::span<const double> M,
            std::span<const int32_t> fixed, std::span<const double> dt_node,
            std::span<const int32_t> node_number = {}, int32_t width = 0, int32_t not_negative = -1,
            const char* routine = "secfnl");

// Brings every node of a solid element (material 2 or more) to rest and
// holds its momentum.
void SOLID_ZONE(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                std::span<int32_t> fixed, std::span<double> U);
// Conduction term of the solid element in hand (NPE nodes after p) into
// out[i - 1]; enorm: the element's normals (IDIM per node) for heat-flux nodes.
void SOLID_COND(std::span<const int32_t> node_list, std::span<const int32_t> fixed,
                std::span<const double> U, double* out, const double* enorm, int32_t p);

}  // namespace tharsil
