// The implicit incompressible family: penalty (reduced or consistent
// integration) and mixed velocity-pressure methods, one frontal solve per
// implicit step, then the stream function (2D) and a nodal pressure solved on
// the converged velocity.
//
// Unknowns per node: u, v, [w], [T] (inhe), and p at the nodes that carry the
// pressure in the mixed method.  State rows hold IDEF values, the pressure
// last, then one block of INODE stream-function values.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "solver/element/coefficient_store.hpp"
#include "solver/frontal/frontal.hpp"
#include "solver/mesh/replay.hpp"

namespace tharsil {

inline constexpr int INC_SLICES = 21;

// Secondary-solve selector of ELEM_INC: 0 the main system, 1 a scalar solve
// (C.ISMODE 0 the stream function, 2 the pressure Poisson equation).
inline int32_t ISECND = 0;

// The figures of the last run's main system (the secondary solves replace FR).
inline FrontFigures INC_MAIN_FIGURES;

// The 21 arrays of the implicit run in WORK, in IADR order.
struct IncArrays {
  std::span<int32_t> ibn, ifr, elem_table, face_elem, face_side, face_type;
  std::span<double> state, eq_sol;
  std::span<int32_t> node_list, bc_flags, node_last, reserved;
  std::span<double> coord;
  std::span<int32_t> elem_map, node_map, node_inv, node_num;
  std::span<double> yavg, normals;
  std::span<int32_t> node_dof;
  std::span<double> store;
};

void INCO_RUN();
// The layout: IADR(1..22), NSTOR, NSHPBF, NCON, NEQT, LOFRNT, MEMUSE; the
// memory report; stops when WORK is too small.
void INCO_ADRS();
IncArrays inco_arrays();
void PEN_SETUP(IncArrays a);
void PEN_LOOP(IncArrays& a);

// The set-up steps both incompressible runs share: the deck replayed into
// the arrays (the periodic pairs into `peri_pairs` when given), sides packed
// and elements renumbered; the input-memory line; the coefficient store with
// its messages; the lift and drag integration after the loop.
MeshReadState INC_READ_BACK(IncArrays& a, std::span<int32_t> peri_pairs = {});
void INC_INPUT_DONE();
void INC_STORE(const IncArrays& a);
void INC_LIFT_DRAG(const IncArrays& a);

// Set-up helpers: a real in the shortest form, the refusal of a saved store
// that this run does not keep in memory, the deck's number of element e.
std::string short_num(double v);
void check_shape_restart();
int32_t deck_element(const IncArrays& a, int32_t e);

// Word of node n (1-based) of a per-node field in the state and flag arrays.
struct NodeWord {
  int64_t stride = 1, offset = 0;
  int64_t at(int64_t n) const { return (n - 1) * stride + offset; }
};
// One scalar frontal solve (C.ISMODE `mode`: 0 the stream function, 2 the
// pressure equation) on the velocities of `vel` (IDEF per node): node n's
// unknown is held where its flag word w prescribes it, at the state's word w,
// and starts from 0 elsewhere (the stream function from its stored value).
// The solution is left in EQ_SOL(1..INODE).
void SCALAR_SOLVE(IncArrays& a, int32_t mode, std::span<const double> vel, NodeWord w);
// EQ_SOL(1..INODE) into the state's words w.
void put_field(IncArrays& a, NodeWord w);

// Unknown counts of the penalty and mixed methods into NODE_DOF (counts,
// then running totals); FR.NTDOF, FR.MAXDEF.
void DOF_INC(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
             std::span<int32_t> node_dof);
// The mixed method's unknown kind of position k (1-based) of an element of
// n nodes in `idim` dimensions: 'V' velocity, 'P' velocity and pressure,
// 'Q' pressure only, 0 when the kind has no row.
char mixed_node_kind(int32_t idim, int32_t n, int32_t k);
// Whether the mixed method takes elements of n nodes in `idim` dimensions.
bool mixed_kind_taken(int32_t idim, int32_t n);

// Copies EQ_SOL into the node-major state and sets DRMAX/QMAX/RL2NRM with
// their nodes.
void PEN_DIFF(std::span<double> state, std::span<const double> eq_sol,
              std::span<const int32_t> node_dof);

// What the element routines read besides the loaded record: the unknown
// table and the far-field flags.
struct IncElementData {
  std::span<const int32_t> node_list, node_dof, ifr;
};

// ELEM_INC: the element routine of every incompressible solve, chosen by
// ITYPE, MONO, ISECND and ISMODE.
void ELEM_INC(const ElementCall& c, const IncElementData& d);
// The main-system routines (penalty and mixed) and the secondary matrices.
void PEN_ELEM(const ElementCall& c, const IncElementData& d);
void MIX_ELEM(const ElementCall& c, const IncElementData& d);
void STRM_ELMAT(const ElementCall& c, const IncElementData& d);
void PPOIS_ELMAT(const ElementCall& c, const IncElementData& d);
// The explicit run's secondary matrices on the axisymmetric record, and the
// pressure equation of the fractional step.
void STRM_ELMAT_AX(const ElementCall& c, const IncElementData& d);
void PPOIS_ELMAT_AX(const ElementCall& c, const IncElementData& d);
void PFRAC_ELMAT(const ElementCall& c, const IncElementData& d);

}  // namespace tharsil
