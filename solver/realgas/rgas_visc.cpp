// Viscous, conduction and species-diffusion terms of the reacting step: the
// perfect-gas stress and conduction terms with the mixture's viscosity and
// conductivity from the node records, and the diffusion of every species
// (with its enthalpy, when asked) on top.

#include "solver/common/sutherland.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "solver/realgas/rgas_kernels.hpp"

namespace tharsil {

using gas::node_of;
using gas::node_row;

namespace {

// The node values and coefficients of the element's nodes; Re the reference
// Reynolds number.
void node_flow(std::span<const double> uold, std::span<const int32_t> list, int32_t s, int npe,
               double re, gas::NodeFlow& f, gas::ViscCoefs& vc, const double** rec) {
  const UoldPos q = uold_positions();
  const int32_t idef = C.IDEF, lu = RGS.LUOLD;
  const double k0 = C.CP * C.CONDUT * C.Reft / (C.Refu * C.Refu * C.VISC * C.CP * re);
  const double S = C.TC2 / C.Reft;
  const bool mixture = C.ICHEM == 1;
  for (int j = 0; j < npe; ++j) {
    const double* r = node_row(uold, node_of(list, s, j + 1), lu, lu, j + 1);
    rec[j] = r;
    f.u[j] = r[q.u];
    f.v[j] = idef >= 4 ? r[q.u + 1] : 0.0;
    f.w[j] = idef == 5 ? r[q.u + 2] : 0.0;
    const double th = r[q.T];
    f.T[j] = th;
    const double mu = mixture ? r[q.mu] : sutherland(th, S, 1.0);
    vc.mue[j] = mu / re;
    vc.kap[j] = mixture ? r[q.lambda] * k0 : k0;
  }
}

// Species diffusion q_k = Y_k D_k rho at node j against the element's
// I_xx, I_yy, I_zz (the directions of `dirs`); with Kenduf 1 the enthalpy it
// carries into the energy entries.  hv_yy: the axisymmetric energy source
// weight (G / YAVG) for I_yy in HV, 0 for none.
void diffusion(const double* const* rec, double* FV, double* GV, double* HV, int dirs,
               const ElemMatrices& el, double hv_yy) {
  const int32_t idef = C.IDEF, km = C.KMIDEF, ns = C.Kmix == 1 ? C.Nspecs : 0;
  const int npe = el.NPE;
  double* out[3] = {FV, GV, HV};
  for (int i = 0; i < npe; ++i)
    for (int d = 0; d < 3; ++d)
      for (int k = idef; k < km; ++k) out[d][i * km + k] = 0.0;
  if (ns == 0 || C.Kduff != 1) return;
  const UoldPos q = uold_positions();
  const bool enthalpy = C.Kenduf == 1;
  const MatView I[3] = {el.SHPMAT[3], el.SHPMAT[4], el.SHPMAT[5]};
  for (int i = 1; i <= npe; ++i) {
    for (int j = 1; j <= npe; ++j) {
      const double* r = rec[j - 1];
      double w[3];
      for (int d = 0; d < dirs; ++d) w[d] = I[d](i, j);
      double hq = 0;
      for (int k = 0; k < ns; ++k) {
        const double qk = r[q.Y + k] * r[q.diff + k] * r[q.rho];
        for (int d = 0; d < dirs; ++d) out[d][(i - 1) * km + idef + k] += qk * w[d];
        if (enthalpy) hq += r[q.h + k] * qk;
      }
      if (!enthalpy) continue;
      for (int d = 0; d < dirs; ++d) out[d][(i - 1) * km + idef - 1] += hq * w[d];
      if (hv_yy != 0.0) HV[(i - 1) * km + idef - 1] += hv_yy * hq * w[1];
    }
  }
}

}  // namespace

namespace {

// The terms of one kernel: the shared stresses and conduction of `core`,
// then the diffusion in `dirs` directions.
void viscous(std::span<const double> uold, double* FV, double* GV, double* HV,
             std::span<const int32_t> node_list, int32_t s, const ElemMatrices& el,
             decltype(gas::planar_viscous)* core, int dirs, double hv_yy) {
  const double re = C.Redn * C.Refu * C.Refl / C.VISC;
  if (el.NPE > RGAS_MAXNPE) gas::too_many_nodes(el.NPE);
  if (el.NPE >= 1) {
    gas::NodeFlow f;
    gas::ViscCoefs vc;
    const double* rec[RGAS_MAXNPE];
    node_flow(uold, node_list, s, el.NPE, re, f, vc, rec);
    core(f, vc, FV, GV, HV, C.KMIDEF, el);
    diffusion(rec, FV, GV, HV, dirs, el, hv_yy);
  }
  C.Renold = re;
}

}  // namespace

void RGAS_VISC(std::span<const double> uold, double* FV, double* GV, double* HV,
               std::span<const int32_t> node_list, int32_t s, const ElemMatrices& el) {
  viscous(uold, FV, GV, HV, node_list, s, el, gas::planar_viscous, C.IDIM, 0.0);
}

void RGAS_VISCAX(std::span<const double> uold, double* FV, double* GV, double* HV,
                 std::span<const int32_t> node_list, int32_t s, const ElemMatrices& el) {
  const bool plane = C.IDIM >= 2;
  viscous(uold, FV, GV, HV, node_list, s, el, gas::axial_viscous, plane ? 2 : 1,
          plane ? C.ITYPGE / el.YAVG : 0.0);
}

}  // namespace tharsil
