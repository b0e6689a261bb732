// Time steps of the explicit compressible steps: the CFL limit of the element
// in hand, the per-node minimum over the elements around each node, and the
// start-of-run residual, mass and reference-state arrays.
#pragma once
#include <cstdint>
#include <span>

#include "solver/common/node_loops.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/roe_lanes.hpp"

namespace tharsil {

// What ELM_DT reads of the element's integrals, LANES nodes a group: the
// integral vectors g_k (over the first IDIM components, the rest 0), A1J(k)
// and |g_k|.  Lanes past the last node repeat it.  Formed once, it serves
// every step of the element.
struct StepGeometry {
  struct Group {
    gas::Lane g1, y, z, A, ag;
    int k[gas::LANES];  // the lanes' element nodes, 0-based
    bool full;          // four consecutive nodes
  };
  int npe = 0, groups = 0;
  Group group[(MAXNPE + gas::LANES - 1) / gas::LANES];
};
StepGeometry step_geometry(const ElemIntegrals& el);

// The element's time step: min(1e6, CFL A1J(k) / ((|u . g_k| / |g_k| + c) |g_k|))
// over its nodes k, g_k = (B1J, C1J, D1J)(k) over the first IDIM components.
// Viscous runs add d / (2 h_k) to the wave speed, h_k = |A1J(k)| / |g_k| and d
// the larger of the kinematic viscosity (4/3, laminar and eddy) and the
// thermal diffusivity of the node's state: heat conduction and viscosity
// limit the step as the waves do.
// MODE 1 takes node k's state from UCONS through NODE_LIST (nodes after
// `start`); any other MODE takes UEL (IDEF doubles) for every node.  A node
// whose integral vector vanishes gives no candidate.
// A state that is not finite, or has rho <= 0 or p <= 0, is written to the
// log and the screen ("i=" node, rho, u1, p), the element is reported through
// BAD_ELEM (element EW.IM, coordinates from NODE_COORDS) and the run stops.
// `geometry`, when given, is step_geometry(el).
double ELM_DT(std::span<const double> UCONS, const double* UEL, std::span<const int32_t> NODE_LIST,
              int32_t MODE, int32_t start, const ElemIntegrals& el,
              std::span<const double> NODE_COORDS, const StepGeometry* geometry = nullptr);

// MODE 1 of ELM_DT with each node's primitives and sound speed read from
// its side in `sides` (node_sides.hpp), formed from UCONS, and in viscous runs
// its diffusion from `diffusions` (node_diffusions) when given.
double elm_dt_sides(std::span<const double> UCONS, const gas::NodeSides& sides,
                    std::span<const int32_t> NODE_LIST, int32_t start, const ElemIntegrals& el,
                    std::span<const double> NODE_COORDS, const StepGeometry* geometry = nullptr,
                    std::span<const double> diffusions = {});

// Whether ELM_DT adds a diffusion to the wave speed: a viscous run.
inline bool step_diffusion() { return C.IVSCO == 1; }

// The diffusion of a viscous run: the largest of the kinematic viscosity
// 4/3 (mu + mu_t) / rho and the thermal diffusivity GAM (GAM - 1) kappa /
// rho (the conduction flux is kappa times grad T, T = GAM (GAM - 1) e), in
// the units of the state, with the viscosity and conductivity of the
// viscous terms; the eddy viscosity of rho k and rho epsilon when the row
// carries them (turb, KMIDEF > IDEF).  Its constants are formed once, for
// a loop over nodes: of(U, rho, T, IDEF) is the diffusion of state U of
// density rho and temperature T = GAM p / rho, read when `on`.
struct Diffusion {
  bool on = false, turbulent = false;
  double r = 0, kap = 0, kap_t = 0;
  Diffusion() {
    on = step_diffusion();
    if (!on) return;
    turbulent = C.ITURB == 1 && C.KMIDEF >= C.IDEF + 2;
    r = 1.0 / (C.Redn * C.Refu * C.Refl);
    kap = C.Reft * C.CONDUT * r / (C.Refu * C.Refu);
    if (turbulent) kap_t = C.Reft * C.CP / (C.Refu * C.Refu) * r / C.PRNDTT;
  }
  // The diffusion of a node (V = double, col(c) entry c of its row) or of
  // one node a lane (V = Lane, col(c) the lanes' entries c).
  template <class V, class Col>
  V diffusion(Col&& col, V rho, V T, int idef) const {
    V mu = keps::sutherland_of(T), kap_all = V{} + kap;
    if (turbulent) {
      const V eps = col(idef + 1) / rho;
      const auto live = eps > keps::TINY_15;
      const V mut = keps::eddy_viscosity(rho, col(idef) / rho, eps);
      mu = live ? mu + mut : mu;
      kap_all = live ? kap_all + kap_t * mut : kap_all;
    }
    const double g = C.GAM;
    const V a = 4.0 / 3.0 * mu * r, b = g * (g - 1.0) * kap_all;
    return (a < b ? b : a) / rho;  // std::max(a, b)
  }
  double of(const double* U, double rho, double T, int idef) const {
    return diffusion<double>([U](int c) { return U[c]; }, rho, T, idef);
  }
  gas::Lane of(const double* const* U, gas::Lane rho, gas::Lane T, int idef) const {
    return diffusion<gas::Lane>(
        [U](int c) {
          return gas::Lane{U[0][c], U[1][c], U[2][c], U[3][c]};
        },
        rho, T, idef);
  }
};

// The diffusion that ELM_DT adds to the wave speed of a viscous run, of every
// node's state (UCONS, with its side in `sides`) into D(1..INODE), the same
// bits as ELM_DT forms at the node; false, writing nothing, when the run is
// not viscous.  Formed once for the elements around a node.
bool node_diffusions(std::span<const double> UCONS, const gas::NodeSides& sides,
                     std::span<double> D);

// A run on the global time step whose DT exceeds the largest stable step
// DTALLOW of the first step: one warning line naming both, in the deck's
// time units, on the screen and in the run log.  Nothing otherwise.
void warn_step_above_allowed();

}  // namespace tharsil
