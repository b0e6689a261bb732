// Laminar viscous and conduction terms of the element in hand, with
// Sutherland's law: for every node i and equation k the Galerkin-weighted
// viscous flux split by direction,
//   FV(k, i) = integral of N_i,x times the x-row of the viscous flux,
//   GV(k, i) the same with N_i,y and the y-row,
//   HV(k, i) the z-row (planar 3D) or the axisymmetric sources.
// Entry (k, i) lies at index (i - 1) * IDEF + k - 1.  The mass row is zero.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "runtime/run_state.hpp"
#include "solver/compressible/flow_state.hpp"

namespace tharsil {

inline constexpr int MAXVISC = MAXDEF * MAXNPE;  // IDEF * NPE entries at most

inline thread_local constinit std::array<double, MAXVISC> FV{}, GV{}, HV{};  // one per thread
inline const rt::RunStateReset reset_viscous_fluxes{[] { FV = GV = HV = {}; }};

// Planar flow (1D, 2D, 3D elements).  U: the nodal states (KMIDEF doubles per
// node); the element's nodes follow s in NODE_LIST; el: its matrices (slots
// 3..11, 18), which the fractional-step option IFRAC clears in place.
// ELAVG(1) (entry 0): the element's turbulent viscosity, read; ELAVG(2)
// (entry 1) receives it over the molecular viscosity of the last node.
// Leaves the Reynolds number Redn Refu Refl / VISC in C.Renold.
// Nothing happens when el.NPE < 1.
void VISC_PL(std::span<const double> U, std::span<double, MAXVISC> FV,
             std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
             std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el,
             std::span<double, 2> ELAVG);

// Axisymmetric flow (cylindrical or spherical by ITYPGE), radius el.YAVG:
// radial direction y in 2D, x in 1D; HV holds the sources (subtracted).
// Leaves the Reynolds number in C.Renold.  Nothing happens when el.NPE < 1.
void VISC_AX(std::span<const double> U, std::span<double, MAXVISC> FV,
             std::span<double, MAXVISC> GV, std::span<double, MAXVISC> HV,
             std::span<const int32_t> NODE_LIST, int32_t s, const ElemMatrices& el);

namespace gas {

// What the stress and conduction terms read of the element's nodes: the
// velocities and the temperature, and per test node i its viscosity over the
// Reynolds number and its conduction factor (theta_j = kap_i T_j).
struct NodeFlow {
  double u[MAXNPE], v[MAXNPE], w[MAXNPE], T[MAXNPE];
};
struct ViscCoefs {
  double mue[MAXNPE], kap[MAXNPE];
};

// The terms of VISC_PL and VISC_AX from those values, IDEF entries of node i
// at (i - 1) * stride (the rest of a row left alone).  Entry (i, j) of the
// matrices is cleared in place by the IFRAC option before it is used.
void planar_viscous(const NodeFlow& f, const ViscCoefs& vc, double* FV, double* GV, double* HV,
                    int stride, const ElemMatrices& el);
void axial_viscous(const NodeFlow& f, const ViscCoefs& vc, double* FV, double* GV, double* HV,
                   int stride, const ElemMatrices& el);

}  // namespace gas
}  // namespace tharsil
