#include "solver/compressible/roe_flux.hpp"

#include <cmath>

#include "runtime/format.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/roe_waves.hpp"

namespace tharsil {

using namespace gas;

void gas::face_vector_note(double an, int32_t node, double nx, double ny, double nz) {
  rt::write_list(U.IOUT, {"area=", an});
  rt::write_list(U.IOUT, {"IM=", EW.IM, " I=", node});
  rt::write_list(U.IOUT, {"BJ=", nx, " CJ=", ny, " DJ=", nz});
}

template <int NV>
double gas::roe_flux(const double* UC, const Prim<NV>& sc, const RoeSide<NV>& L,
                     const RoeSide<NV>& R, double* FOUT, double* FC, double* SW, double nx,
                     double ny, double nz, int32_t mode, int32_t node) {
  constexpr int idef = NV + 2;
  RoeFace<NV> f;
  if (!roe_face(f, L, R, nx, ny, nz, node, C.MONO == Method::res)) return f.an;
  const RoeWaves<NV>& w = f.w;
  const double an = f.an;

  if (mode == 1) {
    const double l1 = w.lam[0], l2 = w.lam[1], l3 = w.lam[2];
    SW[0] = l1 * w.a1;
    SW[1] = l2 * w.a2;
    SW[2] = l3 * w.a3;
    SW[3] = l1 * w.rho;
    SW[4] = C.MONO == Method::res ? l1 : l1 * w.rho * w.dun;
    return an;
  }

  double E[MAXDEF];
  double* F = FC ? FC : E;
  C.PWAL = euler_flux<NV>(sc, UC, F, nx, ny, nz);

  double c[5], D[MAXDEF];
  dissipation(f, SW, c, D);
  for (int k = 0; k < idef; ++k) FOUT[k] = F[k] - an * D[k];

  if (C.IAXIAL != 1) return an;
  // Axisymmetric source of the left state and, in two dimensions, the
  // source of the jump; nz is the node's source weight.
  const double ws = nz, kt = C.ITYPGE;
  const int r = C.NDIM1 == 1 ? 0 : 1;
  double QL[MAXDEF];
  axial_source(f.L, r, ws, QL);
  if (C.IDIM >= 2) {
    double J[MAXDEF];
    axial_jump(w, c, ws, J);
    for (int k = 0; k < idef; ++k) FOUT[k] += kt * (J[k] - QL[k]);
  } else {
    for (int k = 0; k < idef; ++k) FOUT[k] -= kt * QL[k];
  }
  return an;
}

#define THARSIL_ROE_FLUX(NV)                                                                       \
  template double gas::roe_flux<NV>(const double*, const Prim<NV>&, const RoeSide<NV>&,            \
                                    const RoeSide<NV>&, double*, double*, double*, double, double, \
                                    double, int32_t, int32_t);
THARSIL_ROE_FLUX(1)
THARSIL_ROE_FLUX(2)
THARSIL_ROE_FLUX(3)
#undef THARSIL_ROE_FLUX

void ROE_FLUX(const double* UC, const double* UL, const double* UR, double* FOUT, double* SW,
              double nx, double ny, double nz, int32_t MODE, int32_t node) {
  const double gam = C.GAM;
  const bool arith_c = C.MONO == Method::res;
  with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    const Prim<NV> sc = MODE == 1 ? Prim<NV>{} : primitives<NV>(UC, gam);
    roe_flux<NV>(UC, sc, roe_side_of<NV>(UL, gam, arith_c), roe_side_of<NV>(UR, gam, arith_c), FOUT,
                 nullptr, SW, nx, ny, nz, MODE, node);
  });
}

}  // namespace tharsil
