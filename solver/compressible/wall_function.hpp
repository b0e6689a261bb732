// Log-law wall function of the high-Reynolds-number k-epsilon model: the
// turbulence values of the interior partner of every wall node are set to
// their equilibrium values from the friction velocity u_tau, found from the
// partner's speed U along the wall and its distance y from the wall:
//   y+ = y u_tau / nu < 11.5:  U / u_tau = y+            (viscous sublayer)
//   otherwise:                 U / u_tau = (1/kappa) ln(E y+)
// with kappa = 0.41, E = 9; then rho k = rho u_tau^2 / sqrt(C_mu) and
// rho epsilon = rho u_tau^3 / (kappa y).
#pragma once
#include <cstdint>
#include <span>

namespace tharsil {

// Outcome of the friction-velocity solve.
struct FrictionSolve {
  enum Status : int32_t {
    OK = 0,
    BAD_START,       // the viscous-sublayer estimate is not a number
    BAD_LOG,         // the log-law slope became too small or not a number
    NO_CONVERGENCE,  // 100 Newton passes without settling
  };
  Status status = OK;
  double UTAU = 0;          // the friction velocity (0 for a speed of 0)
  double YPP = 0, YPT = 0;  // u+ of the last pass and of the pass before
  int32_t passes = 0;       // Newton passes made (0 in the sublayer)
};

// u_tau for the speed U at wall distance y with kinematic viscosity nu
// (consistent dimensional units).  The viscous-sublayer value
// sqrt(nu U / y) decides the branch; in the log layer Newton's method on
// u_tau starts from it.  The start lies below the root of the convex,
// increasing log-law residual, so every later pass lies above the root and
// the passes decrease monotonically to it.  The solve settles when
// u+ = U / u_tau changes by less than 1e-5 in one pass.
FrictionSolve log_law_friction(double U, double y, double nu);

// For i = 1..NBCNOD, wall node w = WALL_LIST[i - 1] and its partner
// p = WALL_LIST[NBCNOD + i - 1]: U = |tangential velocity of p about the
// wall normal of w| Refu, y = |x(w) - x(p)| Refl, nu from Sutherland's law
// at p's temperature over its density Redn; writes rho k and rho epsilon of
// p (entries IDEF + 1, IDEF + 2 of its row).  BND_NORMALS: INODE far-field
// normals then INODE wall normals, IDIM each; NODE_COORD: IDIM per node.
// Nothing happens with the low-Reynolds-number model (ITMOD 1).  A partner
// of too small a density or wall distance, a partner whose estimate is not
// a number and a solve that fails stop the run with their messages.
// WALL_MU (empty, or one value per node) receives at every partner the
// effective viscosity of its wall layer, rho u_tau^2 y / U (dimensional; the
// laminar viscosity in the sublayer and at rest), which makes the viscous
// terms between wall and partner carry the log-law wall stress.  With
// write_turbulence false only WALL_MU is set.
void WALL_FUNC(std::span<double> NODE_STATE, std::span<const double> BND_NORMALS,
               std::span<const double> NODE_COORD, std::span<const int32_t> WALL_LIST,
               std::span<double> WALL_MU = {}, bool write_turbulence = true);

}  // namespace tharsil
