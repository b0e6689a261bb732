// Conical flow on one cross-section of the perfect-gas family (meth = fco,
// con: MONO 6; wco: MONO 7).  A conical flow is self-similar along the rays
// from the apex, so one plane z = Zloc carries it: a meridian line (IDIM 1,
// IDEF 4: rho, rho u axial, rho v along the line, E) or a cross-section
// (IDIM 2, IDEF 5: rho, rho u, rho v in the plane, rho w axial, E).  The
// plane's nodes sit at the similarity coordinates x/z (and y/z); the plane is
// marched in pseudo time to a steady state with the family's predictor
// states, Roe fluxes and guarded update.
//
// The wall normals have NDIM1 = IDIM + 1 components (the last along the cone
// axis on a cross-section, the first on a meridian line) and sit after the
// far-field normals in BND_NORMALS, at INODE * NDIM1.
#pragma once
#include <cstdint>
#include <span>

#include "runtime/run_state.hpp"
#include "solver/compressible/pgas/pgas.hpp"

namespace tharsil {

namespace gas {
struct NodeSides;
}

struct ElemIntegrals;

// The set-up's refusals of a conical deck: before the replay (method,
// turbulence, dimension, planes), after it (plane
// values, axisymmetric lines off the axis, element kinds of a generated
// deck) and after the boundary conditions (heat-flux flags off the wall).
void cone_refuse_deck();
void cone_refuse_mesh(const PgasArrays& a);
void cone_refuse_flags(const PgasArrays& a);

// The entry of the conical runs: the perfect-gas family's layout and set-up
// in its conical mode.
void CONE_ENTRY();
// The mode: the refusals below, CONE_MARCH, the axial velocity carried.
const PgasMode& conical_mode();

// The driver: plane 1 solved, every plane handed to the stacked-deck writer
// when the deck asks for one, the final outputs.
void CONE_MARCH(PgasArrays a);

namespace cone {

// The plane in hand: 0 before the plane loop, then 1 to NPLANE.
inline int32_t Kplan = 0;
inline const rt::RunStateReset reset_kplan{[] { Kplan = 0; }};

// The wall normal of node n (1-based): NDIM1 components.
inline double* wall_normal(const PgasArrays& a, int32_t n) {
  return a.normals.data() + int64_t(C.INODE) * C.NDIM1 + int64_t(n - 1) * C.NDIM1;
}

// Mode 0 saves the coordinates into cone_xy, mode 1 scales them to the
// similarity coordinates of the current plane (Factor / Zloc), mode 2 turns
// the velocity of inviscid wall nodes into the wall's tangent plane, speed
// and energy kept.
void PLANE_XFER(const PgasArrays& a, int mode);
// The conical wall normals of plane Kplan from cone_xy and the plane lists.
void CONE_NORM1D(const PgasArrays& a);
void CONE_NORM2D(const PgasArrays& a);

// The element's stable step in similarity coordinates: mode 1 from the node
// states (read from their sides when not empty), otherwise from UE for every
// node; xim, etam the element's mean coordinates, el its integrals.
double CONE_DT(std::span<const double> U, const double* UE, std::span<const int32_t> nodes,
               int mode, int32_t p, double xim, double etam, const ElemIntegrals& el,
               const gas::NodeSides& sides);

// The viscous and conduction flux vectors of the element in hand (IDEF
// entries per element node), weighted by dN/dx (FV), dN/dy (GV) and
// (x dN/dx + y dN/dy) (HV); the step adds HV - FV - GV.
inline constexpr int CONE_VISC_SIZE = 40;
void CONE_VISC(std::span<const double> U, std::span<const double> xn, double* FV, double* GV,
               double* HV, std::span<const int32_t> nodes, int32_t p, double zref);

// The set-up of the plane in hand (Kplan, Zloc, Factor set): similarity
// coordinates, element store, boundary flags and conical wall normals, wall
// tangency, start state, boundary lists.
PgasArrays prepare_plane(PgasArrays a);

// One pseudo-time step of the plane: cross-section (redone while the guard
// cuts a global step) and meridian line.
void CONE_STEP2D(const PgasArrays& a);
void CONE_STEP1D(const PgasArrays& a);

// The dump of an element whose predicted density is not positive, then the stop.
[[noreturn]] void DNSITY(std::span<const int32_t> nodes, std::span<const double> U, int32_t p,
                         int32_t npe, int32_t e, double rho);

// The guarded update of the cross-section: U += R dt / (M Zloc).  The masses
// hold M Zloc once step 1 has built them.
void confnl(const PgasArrays& a);

}  // namespace cone

}  // namespace tharsil
