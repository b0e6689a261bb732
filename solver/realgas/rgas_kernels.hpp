// The numerical kernels of the reacting-flow step: the element kernel and
// the element step of the predictor, the dissipation switch from node
// differences, the Roe-type element-to-node and boundary fluxes of the
// mixture with its species terms, the viscous, conduction and diffusion
// terms, and the two stages with the nodal update built on them.
//
// States: a node row holds K = KMIDEF doubles (rho, momentum, rho E at IDEF,
// then the species densities rho Y_k).  An element record (elmdo, ELMDO1,
// FARREC) holds rho, u, [v, [w]], p at IDEF, c, H, then the mass fractions;
// a node's uold record the values of UoldPos.  All values dimensionless.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "solver/compressible/flow_state.hpp"
#include "solver/realgas/mixture_state.hpp"
#include "solver/realgas/rgas_arrays.hpp"

namespace tharsil {

// Element nodes and unknowns the step's element buffers take.
inline constexpr int RGAS_MAXNPE = 8;
inline constexpr int RGAS_MAXK = MAXDEF + RGAS_MAX_SPECIES;
inline constexpr int RGAS_MAXVISC = RGAS_MAXNPE * RGAS_MAXK;

// ------------------------------------------------------------ stage 1 ---

// EMATK blocks 1..6 of the element whose npe nodes follow `start` in
// node_list: the node values of the IDEF flow unknowns (block 1, from
// state) and their x, y, z Euler fluxes and radial flux without pressure
// (blocks 2, 3, 4, 6) from the uold records; block 5 cleared.
void RGAS_STG1KR(int32_t start, std::span<const int32_t> node_list, std::span<const double> state,
                 std::span<const double> uold, int32_t npe);

// The CFL step of the element in hand from the velocities and sound speeds
// of its nodes' uold records: min over nodes of CFL A1J / ((|u.g|/|g| + c) |g|),
// starting at 1e6; a node with g = 0 gives none.
double RGAS_ELMDT(std::span<const double> uold, std::span<const int32_t> node_list, int32_t start,
                  const ElemIntegrals& el);

// One switch per node from the differences of the node variable NART picks
// (1 density, 5 total enthalpy, 6 pressure, 7 temperature; others none)
// over the elements around it.  A and B are added to; S written.
void RGAS_NODWGT(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                 std::span<double> A, std::span<double> B, std::span<double> S,
                 std::span<const double> uold);

// The stop of an element (or node) whose state stays without a density or
// a temperature after `cuts` cuts of its step dt: the temperature report
// when MIX.ITFAIL is 1, else the density report (value the density or the
// temperature passed), then the framed stop; for a node (whose number the
// report prints on its element line) the frame names the node.  `what` is
// "element" or "node"; `number` its number as the deck has it.
[[noreturn]] void RGAS_NEGSTOP(int32_t number, int32_t cuts, double dt, double value,
                               const char* what = "element");

// ------------------------------------------------- Roe and boundary fluxes ---

// E1: the element's predicted record (elmdo), O: its element-average record
// (ELMDO1), N: the node's uold record (node C.LNOD).  IDEF + Nspecs outputs
// (the species with Kmix 1).

// mode 1: S = the five wave strengths between O and the node along the
// node's weights (B, Cw, D); mode 2: out = the flux of E1 through them minus
// the Roe dissipation weighted by the method's coefficients from S, plus the
// axisymmetric terms (D the source weight) and the species equations, which
// carry wdot[k] A (KREACT 1; wdot the element's scaled production rates).
// Sets C.PWAL = p of E1.  Weights shorter than 1e-9: the three dump lines on
// the screen, nothing written, false returned.  With `central` (mode 2) it
// also receives the part of out without dissipation: the flux, the
// axisymmetric source of O and the production; out - central is what the
// element takes back from its nodes (solver/compressible/conserved_upwinding.hpp).
bool RGAS_BNDNORM(const double* E1, const double* O, double* out, const double* N, double* S,
                  double A, double B, double Cw, double D, int mode, const double* wdot = nullptr,
                  double* central = nullptr);

// Far-field term of a node: the outer state is its far-field record F at
// inflow or subsonic inviscid outflow (along its far-field normal n), else O;
// flux of E1 through the face weights w, dissipation (entropy fix 0.125)
// times C.ISIDEF.  Weights shorter than 1e-9 stop the run.
void RGAS_FARFLD(const double* E1, const double* F, const double* O, const double* N, double* out,
                 double wx, double wy, double wz, double nx, double ny, double nz);

// One-dimensional slip wall: the flux of the mirrored E1 through w and the
// dissipation between the node and the mirrored O; the species go with its
// mass in the node's mass fractions.  Weights shorter than 1e-9 stop the run.
void RGAS_SLIP1D(const double* E1, const double* O, const double* N, double* out, double wx,
                 double wy, double wz);

// ------------------------------------------------------------ viscous ---

// Viscous, conduction and species-diffusion terms of the element in hand
// (its nodes after s in node_list, its matrices el) from the uold records:
// K entries per element node into FV, GV, HV (x, y, z rows; with RGAS_VISCAX
// HV holds the axisymmetric sources, subtracted).  Leaves the reference
// Reynolds number in C.Renold.
void RGAS_VISC(std::span<const double> uold, double* FV, double* GV, double* HV,
               std::span<const int32_t> node_list, int32_t s, const ElemMatrices& el);
void RGAS_VISCAX(std::span<const double> uold, double* FV, double* GV, double* HV,
                 std::span<const int32_t> node_list, int32_t s, const ElemMatrices& el);

// ------------------------------------------------------------ the stages ---

// Stage 1: element steps, the predicted and element-average records of
// every element (elmdo, elmdo1), the dissipation switch and the node steps.
// Lowers C.DTALLOW (and, cut in the first pass of a global step, C.DT).
void RGAS_STAGE1(const RgasArrays& a);

// Stage 2: every element's terms assembled into NODE_RES (and, at step 1,
// the lumped masses), then the nodal update RGAS_NODUPD.
void RGAS_STAGE2(const RgasArrays& a);

// U := U + R dt / M node by node, species renormalised to the density, a
// prescribed wall temperature imposed; a node without a temperature has its
// step cut by 0.9 (C.IRETRY = 1) at most 100 times, then stops the run.
void RGAS_NODUPD(const RgasArrays& a);

}  // namespace tharsil
