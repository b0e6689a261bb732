// Viscous force that the element owning a wall face exerts at each of its
// nodes (ELMSTRESS), scaled by the law-of-the-wall factor 1 + mu_t / mu that
// waldrg derives from the element's mean state and the face.
//
// The element is integrated afresh (the coefficient store is not used) and
// the viscous kernels of the compressible family are run on it.  They are
// passed in (ViscousKernels), so that this library does not depend on the
// kernels' library: the family hands its VISC_PL and VISC_AX through a thin
// adapter that views the element workspace.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "runtime/run_state.hpp"
#include "solver/element/element_use.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

inline constexpr int MAXIDEF = 5;                  // largest IDEF the program accepts
inline constexpr int MAXVFLUX = MAXIDEF * MAXNPE;  // entries of FV, GV, HV
inline constexpr int MAXVFORCE = 3 * MAXNPE;       // entries of VFORCE

// A viscous kernel on the element in hand (EW: NPE, SHPMAT, YAVG): U the
// nodal states (KMIDEF per node), the element's nodes following s in
// node_list; fills FV, GV, HV (entry (k, i) at (i - 1) * IDEF + k - 1) and,
// the planar kernel, ELAVG[1] = ELAVG[0] / mu.
using ViscousKernel = void (*)(std::span<const double> U, std::span<const int32_t> node_list,
                               int32_t s, std::span<double, MAXVFLUX> FV,
                               std::span<double, MAXVFLUX> GV, std::span<double, MAXVFLUX> HV,
                               std::span<double, 2> ELAVG);

struct ViscousKernels {
  ViscousKernel plane = nullptr;  // VISC_PL
  ViscousKernel axial = nullptr;  // VISC_AX
};

// The wall face of the element in hand, as SIDE_NODES leaves it: its area
// vector and its element-local nodes.
struct WallFace {
  std::array<double, 3> SNORM{};
  std::span<const int32_t> nodes;
};

// What the last call left (shared, single-threaded, like the element workspace).
struct WallStressWork {
  std::array<double, MAXVFLUX> FV{}, GV{}, HV{};
  std::array<double, 2> ELAVG{};  // mu_t of the element; mu_t / mu
  double YWALL = 0;               // wall distance of the element, in units of Refl
};

inline WallStressWork WSW;
inline const rt::RunStateReset reset_wall_stress{[] { WSW = WallStressWork{}; }};

// Normal distance from the face to the nearest element node off the face,
// measured from the mean of the face's nodes along the face normal; 0 when
// the normal vanishes or every node lies on the face.  Coordinates X with
// C.NDIM1 values per node; the element (C.NPE nodes) follows s in node_list.
double wall_distance(std::span<const int32_t> node_list, std::span<const double> X, int32_t s,
                     const WallFace& face);

// Law of the wall for the element in hand (C.NPE nodes after s): mean state,
// velocity tangential to the face, friction velocity by fixed-point
// iteration with YWALL = wall_distance(); WSW.ELAVG[0] = mu_t.  A zero
// tangential speed, face normal or wall distance gives mu_t = 0.  Returns
// the molecular viscosity of the mean state.  A mean density below 1e-25
// stops the run.
double waldrg(std::span<const double> U, std::span<const int32_t> node_list,
              std::span<const double> X, int32_t s, const WallFace& face);

// VFORCE((i - 1) * NDIM1 + c) = (FV + GV + HV)(c + 1, i) * (1 + mu_t / mu) for
// the element's nodes i and components c = 1..NDIM1.  The kernel sees the
// node count the element routine leaves in NPE; entries of nodes beyond it
// stay zero, as do all of them for a kind without an element routine.  The
// element routine runs for the family's `use`.
void ELMSTRESS(std::span<const int32_t> node_list, std::span<const double> U,
               std::span<const double> X, std::span<double> VFORCE, int32_t s, const WallFace& face,
               const ViscousKernels& kernels, const ElementUse& use);

}  // namespace tharsil
