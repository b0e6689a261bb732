// The net-flux check of the perfect-gas step: the residual assembly with the
// sums of its convective, dissipative, far-field and viscous parts, and the
// split flux kernels it uses.
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/compressible/boundary_fluxes.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/family/core.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "solver/compressible/roe_waves.hpp"

namespace tharsil {

namespace pgas {

namespace {

bool axial_line() { return C.IDIM == 1 && C.IAXIAL == 1; }

// Runs f with the axisymmetric terms of the kernels switched off.
template <class F>
void planar(F&& f) {
  const int32_t keep = C.IAXIAL;
  C.IAXIAL = 0;
  f();
  C.IAXIAL = keep;
}

}  // namespace

void FLUX_ROE(const double* UC, const double* UL, const double* UR, double* out, double* SW,
              double gx, double gy, double gz, int32_t node, double* X1, double* X2) {
  const int idef = C.IDEF;
  double nh[3];
  if (gas::unit_normal(C.NDIM1, gx, gy, gz, nh) < gas::MIN_FACE_VECTOR) {
    ROE_FLUX(UC, UL, UR, out, SW, gx, gy, gz, 2, node);  // prints the note, writes nothing
    for (int k = 0; k < idef; ++k) X1[k] = X2[k] = 0.0;
    return;
  }
  if (axial_line()) {
    planar([&] { ROE_FLUX(UC, UL, UR, out, SW, gx, gy, gz, 2, node); });
    out[1] += C.ITYPGE * C.PWAL * gz;
  } else {
    ROE_FLUX(UC, UL, UR, out, SW, gx, gy, gz, 2, node);
  }
  const double pwal = C.PWAL;
  EUL_FLUX(UC, X1, gx, gy, gz);
  C.PWAL = pwal;
  for (int k = 0; k < idef; ++k) X2[k] = out[k] - X1[k];
}

void FLUX_WALL(const double* UC, const double* UL, const double* UR, double* out, const double* SW,
               double nx, double ny, double nz, int32_t node) {
  if (!axial_line()) {
    WALL_BFLUX(UC, UL, UR, out, SW, nx, ny, nz, node);
    return;
  }
  planar([&] { WALL_BFLUX(UC, UL, UR, out, SW, nx, ny, nz, node); });
  out[1] += C.ITYPGE * C.PWAL * nz;  // the pressure of the node's flux state
}

void FLUX_CHAR(const double* U1, const double* U2, const double* UX, const double* UR, double* out,
               double* SW, double hx, double hy, double hz, double fx, double fy, double fz,
               int32_t node, double* Y1, double* Y2) {
  const int idef = C.IDEF, idim = C.IDIM;
  CHAR_BFLUX(U1, U2, UX, UR, out, SW, hx, hy, hz, fx, fy, fz, node);
  // the boundary state of the central flux, chosen as CHAR_BFLUX chooses it
  const double rho = UR[0];
  const double u[3] = {UR[1] / rho, idim >= 2 ? UR[2] / rho : 0.0, idim == 3 ? UR[3] / rho : 0.0};
  const double q2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double p = (C.GAM - 1.0) * (UR[idef - 1] - 0.5 * rho * q2);
  const double ue = u[0] * fx + u[1] * fy + u[2] * fz;
  const bool out_super = ue >= 0.0 && std::sqrt(q2) >= std::sqrt(C.GAM * p / rho);
  const double pwal = C.PWAL;
  EUL_FLUX(out_super ? U1 : UX, Y1, hx, hy, hz);
  C.PWAL = pwal;
  for (int k = 0; k < idef; ++k) Y2[k] = out[k] - Y1[k];
  if (axial_line()) {
    const double s = C.ITYPGE * C.PWAL * hz;
    out[1] += s;
    Y2[1] += s;
  }
}

}  // namespace pgas

void FLUX_RESID(const PgasArrays& a) {
  pgas::NetFluxSums s;
  pgas::free_pairs(a);
  pgas::assemble<pgas::Assembly::NetFlux>(a, &s);
  if (C.icheck == 1 && C.NDT == 1) {
    static const rt::Format title("(A,1X,A,1X,A,1X,A,1X,A)");
    static const rt::Format line("(E12.6,1X,E12.6,1X,E12.6,3X,E12.6,2X,E12.6)");
    rt::say(title,
            {"  invs_flux ", "  arti_flux ", "far_invs_flux", "far_arti_flux", "   visc_flux"});
    for (int k = 0; k < C.IDEF; ++k)
      rt::say(line, {s.invs[k], s.arti[k], s.far_invs[k], s.far_arti[k], s.visc[k]});
  }
  pgas::fold_pairs(a);
  secfnl(a.state, a.res, a.mass, a.fixed, a.dt_node, a.node_num);
}

}  // namespace tharsil
