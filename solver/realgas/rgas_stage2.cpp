// Stage 2 of the reacting step: every element's production rates, its
// element-to-node, far-field, slip-wall and viscous terms at each of its
// nodes, the wall, far-field and fixed-value rules, the residual assembly,
// and the nodal update that keeps every node with a temperature.  No
// allocation and no formatted output on the normal path.
#include <cmath>

#include "runtime/message.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/compressible/boundary_fluxes.hpp"
#include "solver/compressible/pgas/pgas_internal.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/wall_sides.hpp"
#include "solver/realgas/rgas_kernels.hpp"

namespace tharsil {

using gas::node_of;
using gas::node_row;

namespace {

// The element's molar production rates, scaled to the solver's mass rates,
// from its predicted record.
void production(const RgasArrays& a, const double* rec, double* wdot) {
  MixtureState& m = MIX;
  const int32_t idef = C.IDEF, ns = C.Nspecs;
  const double rho = C.Redn * rec[0], P = C.GAM * rec[idef - 1] * C.Repr;
  for (int k = 0; k < ns; ++k) m.YMASS[static_cast<std::size_t>(k)] = rec[idef + 2 + k];
  double wbar = 0;
  chem::KIN_MEANWT(m.YMASS.data(), a.iknwrk.data(), a.rknwrk.data(), wbar);
  const double T = wbar * P / (rho * m.RGAS);
  chem::KIN_WDOT_Y(P / m.UFACP, T, m.YMASS.data(), a.iknwrk.data(), a.rknwrk.data(), wdot);
  const double f = m.UFACW * C.Refl / (C.Refu * C.Redn);
  for (int k = 0; k < ns; ++k) wdot[k] *= f * m.WTMOL[static_cast<std::size_t>(k)];
  for (int k = 0; k < ns; ++k) m.WDOTSP[static_cast<std::size_t>(k)] = wdot[k];
}

// The outward wall-side normals of the element in hand, planar.
void wall_normals(const RgasArrays& a, std::span<double> fel, int32_t start) {
  C.IFACEM = 0;
  const int32_t keep = C.IAXIAL;
  C.IAXIAL = 0;
  ELEM_NORMALS(a.node_list, a.coord, fel, start);
  C.IAXIAL = keep;
}

}  // namespace

void RGAS_STAGE2(const RgasArrays& a) {
  const int32_t nem = C.NEM, inode = C.INODE, idef = C.IDEF, km = C.KMIDEF, idim = C.IDIM;
  const int32_t le = RGS.Lelmdo, lu = RGS.LUOLD;
  const int32_t jwave = C.Jwave;
  const int jw = jwave < NWAVES ? jwave : NWAVES;
  const bool upwind = C.Iupwin == 1, fast = C.JFAST == 1, local = C.ITLOCA == 1;
  const bool viscous = C.IVSCO == 1, axial = C.IAXIAL == 1, react = C.KREACT == 1;
  const bool mix = C.Kmix == 1;
  const bool nfar1 = C.Nfar == 1;
  const bool third = idim == 3 || axial;
  const int64_t rows = int64_t(inode) * km;
  const double ytiny = sp(1e-15f);
  const int nsp = mix ? C.Nspecs : 0;

  StoreArrays store{a.coord, a.node_list, a.elem_table, a.yavg, a.store};
  StorePass pass(store);
  pass.begin();
  double row1[RGAS_MAXK], row2[RGAS_MAXK], row3[RGAS_MAXK];
  double wdot[RGAS_MAX_SPECIES] = {};
  thread_local std::array<double, RGAS_MAXVISC> FV, GV, HV;
  double fel[RGAS_MAXNPE * 3] = {};
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t npe = a.elem_table[e - 1];
    C.NPSIDE = a.elem_table[nem + e - 1];
    const int32_t start = a.elem_table[C.NEM2 + e - 1];
    pass.load(e);
    C.VOLEL = EW.VOLUME;
    if (npe > RGAS_MAXNPE) gas::too_many_nodes(npe);
    const double* rec = a.elmdo.data() + int64_t(e - 1) * le;
    const double* rec1 = a.elmdo1.data() + int64_t(e - 1) * le;
    if (react && nsp > 0) production(a, rec, wdot);
    bool normals_done = false;
    auto need_normals = [&] {
      if (normals_done) return;
      wall_normals(a, std::span<double>(fel, static_cast<std::size_t>(npe) * idim), start);
      normals_done = true;
    };

    for (int i = 1; i <= npe; ++i) {
      const int32_t n = node_of(a.node_list, start, i);
      if (local) C.DT = a.dt_node[n - 1];
      C.LNOD = n;
      for (int k = 0; k < km; ++k) row1[k] = row2[k] = row3[k] = 0.0;
      const double A = EW.A1J(i), B = EW.B1J(i), Cw = idim >= 2 ? EW.C1J(i) : 0.0;
      double D = third ? EW.D1J(i) : 0.0;
      if (axial) {
        const double y = a.coord[int64_t(n - 1) * idim + idim - 1];
        if (y > ytiny) D = A / y;
      }
      const int32_t ifr = a.ifr[n - 1], ibn = a.ibn[n - 1];
      const bool far = ifr == 1, wall = ibn == 1;
      const bool full = far || (wall && idim == 1);  // full dissipation at the boundary
      double S[NWAVES] = {1, 1, 1, 1, 1};
      if (!upwind && !fast && !full)
        for (int w = 0; w < jw; ++w) S[w] = a.sw_s[int64_t(n - 1) * jwave + w];
      if (fast) C.DTEL = (!upwind && !full) ? a.sw_s[n - 1] : 1.0;
      const double* N = node_row(a.uold, n, lu, lu, i);
      if (ifr == 0 || ifr == 1) RGAS_BNDNORM(rec, rec1, row1, N, S, A, B, Cw, D, 2, wdot);
      if (viscous && i == 1) {
        const ElemMatrices el = matrices_of(EW);
        if (axial)
          RGAS_VISCAX(a.uold, FV.data(), GV.data(), HV.data(), a.node_list, start, el);
        else
          RGAS_VISC(a.uold, FV.data(), GV.data(), HV.data(), a.node_list, start, el);
      }
      if (wall && !viscous) {
        if (idim >= 2)
          need_normals();
        else
          RGAS_SLIP1D(rec, rec1, N, row2, -B, 0.0, 0.0);
      }
      if (far && nfar1) {
        const double* nf = a.normals.data() + int64_t(n - 1) * idim;
        const double fx = nf[0], fy = idim >= 2 ? nf[1] : 0.0, fz = idim == 3 ? nf[2] : 0.0;
        ON_FLAGSIDE(a.ifr, a.node_list, start, n);
        const double* F = a.farrec.data() + int64_t(n - 1) * le;
        RGAS_FARFLD(rec, F, rec1, N, row2, -B, idim >= 2 ? -Cw : 0.0, idim == 3 ? -D : 0.0, fx,
                    fy, fz);
      }

      // assembly
      const int32_t* fix = a.fixed.data() + int64_t(n - 1) * km;
      const int32_t therm = a.fixed[rows + n - 1];
      const bool heat_flux = viscous && C.IBCFIX == 1 && therm == 2;
      if (heat_flux) need_normals();
      const double* wn = fel + (i - 1) * idim;
      const double wx = wn[0], wy = idim >= 2 ? wn[1] : 0.0, wz = idim == 3 ? wn[2] : 0.0;
      double* R = a.res.data() + int64_t(n - 1) * km;
      const bool slip = !viscous && wall && !far && idim >= 2;
      for (int k = 0; k < km; ++k) {
        double t = row1[k];
        const int at = (i - 1) * km + k;
        double v = viscous ? -(FV[at] + GV[at] + HV[at]) : 0.0;
        if (heat_flux && k == idef - 1)
          v += std::sqrt(wx * wx + wy * wy + wz * wz) * a.state[rows + n - 1];
        if (idim >= 2) {
          if (slip && k >= 1 && k <= idim) t -= C.PWAL * (k == 1 ? wx : k == 2 ? wy : wz);
          if (far) t += row2[k];
        } else {
          if (wall) t += row2[k];
          if (far && nfar1) t += row2[k];
        }
        const double x = fix[k] == 1 ? 0.0 : t + v;
        const double r = (far && !nfar1) ? 0.0 : x;
        row3[k] = r;
        if (idim == 1 || !wall) R[k] += r;
      }

      if (wall && !viscous && idim >= 2) {
        R[0] += row3[0];
        R[idef - 1] += row3[idef - 1];
        if (mix)
          for (int k = idef; k < km; ++k) R[k] += row3[k];
        const double* m = a.normals.data() + int64_t(inode) * idim + int64_t(n - 1) * idim;
        const double nw[3] = {m[0], m[1], idim == 3 ? m[2] : 0.0};
        double d = 0;
        for (int j = 0; j < idim; ++j) d += row3[1 + j] * nw[j];
        for (int j = 0; j < idim; ++j) R[1 + j] += row3[1 + j] - d * nw[j];
        double c = 0;
        for (int j = 0; j < idim; ++j) c += R[1 + j] * nw[j];
        if (std::abs(c) > sp(1e-9f)) {
          WallCheck wc;
          wc.W1M = rec;
          wc.W0 = rec1;
          wc.QEM = N;
          wc.EXM = row1;
          wc.FD = R;
          wc.FNORM = c;
          wc.CXX = nw[0];
          wc.CYY = nw[1];
          wc.CZZ = nw[2];
          wc.BKK = wx;
          wc.CKK = wy;
          wc.DKK = wz;
          wc.F2 = row3[1];
          wc.F3 = row3[2];
          wc.F4 = idim == 3 ? row3[3] : 0.0;
          wc.B1J = B;
          wc.C1J = Cw;
          wc.D1J = D;
          wc.INO = pgas::input_number(a.node_num, n);
          wc.IM = e;
          WALL_DUMP(wc);
        }
      }
      if (viscous && wall && !far) {
        if (idim >= 2) {
          R[0] += row3[0];
          R[idef - 1] += row3[idef - 1];
          if (mix)
            for (int k = idef; k < km; ++k) R[k] += row3[k];
        }
        for (int k = 1; k < idef - 1; ++k) R[k] = 0.0;
      }
      if (viscous && therm == 1) R[idef - 1] = 0.0;
      if (C.NDT == 1) a.mass[n - 1] += A;
    }
  }
  RGAS_NODUPD(a);
}

void RGAS_NODUPD(const RgasArrays& a) {
  const int32_t inode = C.INODE, idef = C.IDEF, km = C.KMIDEF, lu = RGS.LUOLD;
  const int64_t rows = int64_t(inode) * km, stage = int64_t(inode) * (km + 1);
  const bool local = C.ITLOCA == 1, mix = C.Kmix == 1 && C.Nspecs > 0;
  const bool wall_temp = C.IVSCO == 1 && C.IBCFX2 == 1;
  const UoldPos q = uold_positions();
  const int32_t* ikn = a.iknwrk.data();
  double* rkn = a.rknwrk.data();
  double dt = C.DT, dtmin = C.DTALLOW;
  double W[RGAS_MAXK];
  for (int32_t n = 1; n <= inode; ++n) {
    const int32_t number = pgas::input_number(a.node_num, n);
    C.LNOD = number;
    if (local) dt = a.dt_node[n - 1];
    double* u = a.state.data() + int64_t(n - 1) * km;
    double* r = a.res.data() + int64_t(n - 1) * km;
    const int32_t* f = a.fixed.data() + int64_t(n - 1) * km;
    const double rm = 1.0 / a.mass[n - 1];
    const double Tg = C.Reft * a.uold[int64_t(n - 1) * lu + q.T];
    for (int cuts = 0;;) {
      for (int k = 0; k < km; ++k) W[k] = f[k] == 1 ? u[k] : u[k] + r[k] * dt * rm;
      MIX.ITFAIL = 0;
      if (mix) {
        double s = 0;
        for (int k = idef; k < km; ++k) s += std::max(W[k], 0.0);
        if (s > 0.0) {
          for (int k = idef; k < km; ++k) W[k] = std::max(W[k], 0.0) * W[0] / s;
        } else {
          MIX.ITFAIL = 1;  // no species left: no composition, no temperature
        }
      }
      if (MIX.ITFAIL == 0 && wall_temp && a.fixed[rows + n - 1] == 1) {
        MixtureState& m = MIX;
        if (mix)
          for (int k = idef; k < km; ++k) m.YMASS[static_cast<std::size_t>(k - idef)] = W[k] / W[0];
        double e = 0;
        chem::KIN_UMIX(C.Reft * a.state[rows + n - 1], m.YMASS.data(), ikn, rkn, e);
        double q2 = 0;
        for (int j = 1; j < idef - 1; ++j) q2 += (W[j] / W[0]) * (W[j] / W[0]);
        W[idef - 1] = W[0] * (0.5 * q2 + m.UFACE * e / (C.Refu * C.Refu));
      }
      if (MIX.ITFAIL == 0) noddco(ikn, rkn, W, Tg);
      if (MIX.ITFAIL == 0) break;
      if (cuts == 100) RGAS_NEGSTOP(number, cuts, dt, Tg, "node");
      pgas::guard_cut(dt, dtmin, cuts, number);
    }
    if (local) {
      const double s = dt * rm;
      for (int k = 0; k < km; ++k) {
        r[k] *= s;
        u[k] = W[k];
      }
    } else {
      double* staged = a.res.data() + stage + int64_t(n - 1) * km;
      for (int k = 0; k < km; ++k) staged[k] = W[k];
    }
  }
  if (local) return;
  if (C.IRETRY == 0) {
    for (int32_t n = 1; n <= inode; ++n) {
      double* u = a.state.data() + int64_t(n - 1) * km;
      double* r = a.res.data() + int64_t(n - 1) * km;
      double* staged = a.res.data() + stage + int64_t(n - 1) * km;
      const double s = C.DT / a.mass[n - 1];
      for (int k = 0; k < km; ++k) {
        r[k] *= s;
        u[k] = staged[k];
        staged[k] = 0.0;
      }
    }
  } else {
    C.DT = C.DTALLOW;
    for (int64_t k = 0; k < rows; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
  }
}

}  // namespace tharsil
