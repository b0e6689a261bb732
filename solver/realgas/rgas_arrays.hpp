// The arrays of a reacting-flow run, as views of their slices of WORK.
//
// Node rows hold K = KMIDEF doubles: rho, the momentum components, rho E at
// IDEF (all dimensionless), then with Kmix 1 the Nspecs species densities
// rho Y_k / Redn.  Element records (elmdo, ELMDO1, FARREC) hold Lelmdo =
// KMIDEF + 2 doubles: rho, u, [v, [w]], p at IDEF, c, H, then the mass
// fractions.  The node auxiliary record uold holds LUOLD doubles per node,
// at the positions of UoldPos.
#pragma once
#include <cstdint>
#include <span>

#include "runtime/run_state.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {

// Record lengths of the run, set by the layout (CHK3D_RG).
struct RgasSizes {
  int32_t Lelmdo = 0;  // element record: KMIDEF + 2
  int32_t LUOLD = 0;   // node auxiliary record
};
inline RgasSizes RGS;
inline const rt::RunStateReset reset_rgas_sizes{[] { RGS = RgasSizes{}; }};

// 0-based positions in one node's uold record, from the control values.
// Blocks that are absent take no room; the enthalpy block is reserved with
// Kenduf 1 but written only when Kduff is 1 too.
struct UoldPos {
  int32_t T = 0;       // T / Reft
  int32_t u = 1;       // velocities u, [v, [w]] from here
  int32_t p = 0;       // P / (GAM Repr)
  int32_t c = 0;       // speed of sound / Refu
  int32_t H = 0;       // total enthalpy per mass (rho E + p) / rho
  int32_t rho = 0;     // density
  int32_t lambda = 0;  // conductivity / CONDUT (IVSCO 1)
  int32_t mu = 0;      // viscosity / VISC (IVSCO 1)
  int32_t Y = 0;       // Nspecs mass fractions (Kmix 1)
  int32_t wdot = 0;    // scaled mass production rates (Kmix 1, KREACT 1)
  int32_t diff = 0;    // scaled mixture-averaged diffusion coefficients (Kmix 1, Kduff 1)
  int32_t h = 0;       // scaled species enthalpies (Kmix 1, Kenduf 1)
};
inline UoldPos uold_positions() {
  UoldPos q;
  const int32_t idef = C.IDEF, n = C.Nspecs;
  q.p = idef - 1;
  q.c = idef;
  q.H = idef + 1;
  q.rho = idef + 2;
  q.lambda = idef + 3;
  q.mu = idef + 4;
  q.Y = idef + 2 * C.IVSCO + 3;
  q.wdot = q.Y + n;
  q.diff = q.Y + n * (1 + C.KREACT);
  q.h = q.Y + n * (1 + C.KREACT + C.Kduff);
  return q;
}

struct RgasArrays {
  std::span<int32_t> ibn;         //  1 wall flags; [deck wall marks]; no-slip flags (last block)
  std::span<int32_t> ifr;         //  2 far-field flags; [deck far-field marks]
  std::span<int32_t> elem_table;  //  3 ELEM_TABLE: NPE, wall sides, start, store pointer, material
  std::span<int32_t> face_elem, face_side, face_type;  // 4, 5, 6 BFACE_LIST
  std::span<double> state;       //  7 NODE_STATE: K per node, then one wall value per node
  std::span<double> elmdo;       //  8 element records of the predicted state, Lelmdo each
  std::span<double> res;         //  9 NODE_RES ((K+1) N), then NODE_NEW ((K+1) N)
  std::span<double> coord;       // 10 node coordinates, IDIM per node
  std::span<int32_t> node_list;  // 11 NODE_LIST
  std::span<double> mass;        // 12 NODE_MASS, the lumped mass of every node
  std::span<double> normals;     // 13 far-field normals (IDIM N), then wall normals
  std::span<int32_t> fixed;      // 14 BC_FIXED: K flags per node, then one wall flag per node
  std::span<double> yavg;        // 15 mean y of every element
  std::span<double> dt_elem;     // 16 DT_ELEM
  std::span<double> dt_node;     // 17 DT_NODE
  std::span<int32_t> adj_ptr;    // 18 NODE_ELEMS pointers, counters, sums (3 per node)
  std::span<int32_t> adj_elems;  // 19 NODE_ELEMS element list
  std::span<int32_t> elem_map;   // 20 ELEM_MAP: input element number -> internal index
  std::span<int32_t> node_map;   // 21 NODE_MAP: input node number -> internal index
  std::span<int32_t> node_inv;   // 22 second node-number table of the read-back
  std::span<int32_t> node_num;   // 23 internal index -> input node number
  std::span<double> farrec;      // 24 FARREC: far-field state of every node, Lelmdo each
  std::span<double> plane_factor, plane_zloc;  // 25, 26
  std::span<double> sw_b, sw_a, sw_s;          // 27, 28, 29 ARTSW absolute, signed sums, switch
  std::span<double> elmdo1;                    // 30 ELMDO1, the second element records
  std::span<double> elem_work;                 // 31 ELEM_WORK: three rows of K
  std::span<double> uold;                      // 32 node auxiliary records, LUOLD each
  std::span<int32_t> iknwrk;                   // 33 gas-phase library integers
  std::span<double> rknwrk;                    // 34 gas-phase library reals
  std::span<int32_t> itlwrk;                   // 35 transport library integers
  std::span<double> rtlwrk;                    // 36 transport library reals
  std::span<double> store;       // 37 element coefficient store (or the mode-1 block buffer)
  std::span<int32_t> far_list;   // 38 far-field nodes, then their interior partners (NFRNOD each)
  std::span<int32_t> wall_list;  // 39 wall nodes, then their interior partners (NBCNOD each)
  std::span<double> fvrg, gvrg, hvrg;  // 40, 41, 42 viscous flux vectors: K per element node
};

}  // namespace tharsil
