// Solid zones of a perfect-gas run: elements of material 2 or more hold
// resting solid that exchanges heat with the gas by conduction.  The solid
// nodes are brought to rest once; every step the gas elements are assembled
// as usual, the solid elements add their conduction term to the energy
// equation, and all nodes are updated without the positivity guard.
#include <cmath>

#include "solver/compressible/family/core.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/arrays.hpp"

namespace tharsil {

namespace {

// Whether the run's coefficient records carry SHPMAT slot s.
bool carries(const RecordLayout& lay, int s) {
  for (int t = 0; t < lay.count; ++t)
    if (lay.item[static_cast<std::size_t>(t)] == s) return true;
  return false;
}

}  // namespace

void SOLID_ZONE(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                std::span<int32_t> fixed, std::span<double> U) {
  const int32_t nem = C.NEM, idef = C.IDEF, km = C.KMIDEF, idim = C.IDIM;
  if (C.IELMAT != 1) return;  // no material block: every element is gas
  need_size(elem_table, 5 * int64_t(nem), "SOLID_ZONE", "element table");
  const double gam = C.GAM;
  const double keep = (gam - 1.0) * (1.0 / (gam - 1.0));
  for (int32_t e = 1; e <= nem; ++e) {
    if (elem_table[4 * nem + e - 1] <= 1) continue;
    const int32_t npe = elem_table[e - 1], p = elem_table[2 * nem + e - 1];
    for (int i = 1; i <= npe; ++i) {
      const int32_t n = gas::node_of(node_list, p, i);
      double* u = gas::node_row(U, n, km, idef, i);
      int32_t* f = gas::node_row(fixed, n, km, idef, i);
      const double rho = u[0];
      double q2 = 0;
      for (int k = 1; k <= idim; ++k) q2 += (u[k] / rho) * (u[k] / rho);
      u[idef - 1] = (u[idef - 1] - 0.5 * rho * q2) * keep;
      for (int k = 1; k < idef - 1; ++k) {
        u[k] = 0.0;
        f[k] = 1;
      }
    }
  }
}

void SOLID_COND(std::span<const int32_t> node_list, std::span<const int32_t> fixed,
                std::span<const double> U, double* out, const double* enorm, int32_t p) {
  const int32_t npe = C.NPE, idef = C.IDEF, km = C.KMIDEF, idim = C.IDIM, inode = C.INODE;
  const int64_t therm0 = int64_t(km) * inode;
  const RecordLayout lay = record_layout(element_use(C));
  const bool s4 = carries(lay, 4), s5 = carries(lay, 5), s10 = carries(lay, 10);
  const double gam = C.GAM;
  const double ckx = C.CKX, cky = C.CKY, ckz = C.CKZ;
  const double rax = (C.IAXIAL == 1 && s10 && EW.YAVG != 0.0) ? cky / EW.YAVG : 0.0;
  const double cnum = (C.Redn * C.Refl) * (C.Reft * C.CV);
  const double cden = C.Refl * C.Refl * C.Redn * C.Refu * C.Refu * C.Refu * C.DENP * C.PARCPC;
  double T[MAXNPE];
  for (int j = 1; j <= npe; ++j) {
    const double* u = gas::node_row(U, gas::node_of(node_list, p, j), km, idef, j);
    T[j - 1] = gam * (gam - 1.0) * u[idef - 1] / u[0];
  }
  const Mat27& S3 = EW.SHPMAT[3];
  const Mat27& S4 = EW.SHPMAT[4];
  const Mat27& S5 = EW.SHPMAT[5];
  const Mat27& S10 = EW.SHPMAT[10];
  for (int i = 1; i <= npe; ++i) {
    const int32_t n = gas::node_of(node_list, p, i);
    const double c = gas::node_row(U, n, km, idef, i)[0] * cnum / cden;
    double q = 0;
    for (int j = 1; j <= npe; ++j) {
      double k = ckx * S3(i, j);
      if (s4) k += cky * S4(i, j);
      if (s5) k += ckz * S5(i, j);
      if (rax != 0.0) k -= rax * S10(i, j);
      q += T[j - 1] * c * k;
    }
    double Q = -q;
    if (fixed[static_cast<std::size_t>(therm0 + n - 1)] == 2) {
      const double flux = U[static_cast<std::size_t>(therm0 + n - 1)];
      double nx, ny = 0, nz = 0;
      if (idim == 1) {
        // a line's end node: its outward direction from the element
        const double b = EW.B1J(i);
        nx = b > 0 ? -1.0 : (b < 0 ? 1.0 : 0.0);
      } else {
        const double* w = enorm + int64_t(i - 1) * idim;
        nx = w[0];
        ny = w[1];
        if (idim == 3) nz = w[2];
      }
      Q += c * flux * (ckx * nx + cky * ny + ckz * nz);
    }
    out[i - 1] = Q;
  }
}

namespace pgas {

void heat_update(const PgasArrays& a) {
  const int32_t inode = C.INODE, idef = C.IDEF, km = C.KMIDEF;
  const bool local = C.ITLOCA == 1;
  const bool wall_temp = C.IBCFX2 == 1 && C.IVSCO == 1;
  const double gam = C.GAM;
  const int64_t rows = int64_t(inode) * km;
  need_size(a.state, rows + inode, "HEAT_RESID", "node state");
  need_size(a.fixed, rows + inode, "HEAT_RESID", "fixed-value flags");
  need_size(a.res, rows, "HEAT_RESID", "residual array");
  need_size(a.mass, inode, "HEAT_RESID", "lumped mass");
  for (int32_t n = 1; n <= inode; ++n) {
    if (local) C.DT = a.dt_node[n - 1];
    double* u = a.state.data() + int64_t(n - 1) * km;
    double* r = a.res.data() + int64_t(n - 1) * km;
    const int32_t* f = a.fixed.data() + int64_t(n - 1) * km;
    const double s = C.DT / a.mass[n - 1];
    for (int k = 0; k < idef; ++k) {
      r[k] *= s;
      if (f[k] == 0) u[k] += r[k];
    }
    if (wall_temp && a.fixed[rows + n - 1] == 1) {
      const double rho = u[0];
      double m2 = 0;
      for (int k = 1; k < idef - 1; ++k) m2 += u[k] * u[k];
      C.PWAL = a.state[rows + n - 1] * rho / gam;
      u[idef - 1] = 0.5 * m2 / rho + C.PWAL / (gam - 1.0);
    }
  }
}

}  // namespace pgas

void HEAT_RESID(const PgasArrays& a) {
  pgas::free_pairs(a);
  pgas::assemble<pgas::Assembly::Heat>(a, nullptr);
  pgas::fold_pairs(a);
  pgas::heat_update(a);
}

}  // namespace tharsil
