#include "solver/heat/heat_element.hpp"

#include <algorithm>
#include <array>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

namespace {

void load_material(const HeatElementArrays& a) {
  // element 1 reports its material wherever the order puts it
  if (C.NMATP <= 0 || (FR.IMATL == FR.NELUSR && EW.IM != 1)) return;
  const std::size_t lm = static_cast<std::size_t>(C.LMATP);
  for (std::size_t g = 0; g < static_cast<std::size_t>(C.NMATP); ++g) {
    if (a.mat_id[g] != FR.NELUSR) continue;
    FR.IMATL = FR.NELUSR;
    const double* v = a.mat_prop.data() + g * lm;
    C.DENP = v[0];
    C.PARCPC = v[1];
    C.VISC = v[2];
    C.CKX = v[3];
    if (C.IDIM > 1) C.CKY = v[4];
    if (C.IDIM == 3) C.CKZ = v[5];
    break;
  }
  if (EW.IM == 1) {
    static const rt::Format f("(1X,A,ES12.6)");
    for (const auto& [label, value] :
         {std::pair{"dnsty=", C.DENP}, std::pair{"cp=", C.PARCPC}, std::pair{"visc=", C.VISC},
          std::pair{"ckx=", C.CKX}, std::pair{"cky=", C.CKY}, std::pair{"ckz=", C.CKZ}})
      rt::say(f, {label, value});
  }
}

}  // namespace

double heat_step_seconds() { return C.DT * C.Refl / C.Refu; }

void ELEM_HEAT(const HeatElementArrays& a, const ElementCall& c) {
  BFACE_TERMS(a.faces, c.e, C.NPE, c.p);
  HEAT_ELMAT(a, c);
}

void HEAT_ELMAT(const HeatElementArrays& a, const ElementCall& c) {
  load_material(a);
  const int32_t npe = C.NPE, neq = c.neq, inode = C.INODE, idef = C.IDEF, maxdef = FR.MAXDEF;
  const int32_t nk = a.user ? idef : 1;  // unknowns of each node in the element system
  const double L = C.Refl;
  const bool steady = C.ISTEAD != 0;
  const double rc = C.DENP * C.PARCPC, dt = heat_step_seconds();
  const double ca = steady ? 1.0 / (L * L) : dt / (rc * L * L);
  const double cb = steady ? 1.0 / L : dt / (rc * L);
  const double cs = steady ? 1.0 : dt / rc;
  const double ce = steady ? 0.0 : 1.0;
  const double face_scale = a.user ? 1.0 : 1.0 / C.Reft;  // heat temperatures are stored / Reft
  const bool solid = C.IDIM != 2;
  const auto& M = EW.SHPMAT[18];
  const auto& S3 = EW.SHPMAT[3];
  const auto& S4 = EW.SHPMAT[4];
  const auto& S5 = EW.SHPMAT[5];
  const int32_t* nodes = a.faces.node_list.data() + c.p;
  if (nk > 1) std::fill(c.elmat.begin(), c.elmat.begin() + int64_t{neq} * neq, 0.0);
  std::array<double, 9> rhs{};
  for (int32_t i = 1; i <= npe; ++i) {
    rhs.fill(0.0);
    for (int32_t j = 1; j <= npe; ++j) {
      double k = C.CKX * S3(i, j) + C.CKY * S4(i, j);
      if (solid) k += C.CKZ * S5(i, j);
      const double aij =
          ce * M(i, j) + ca * k + cb * FEL[static_cast<std::size_t>(npe + (i - 1) * npe + j - 1)];
      const double* old = c.eq_sol.data() + static_cast<std::size_t>(nodes[j - 1] - 1) * maxdef;
      for (int32_t u = 0; u < nk; ++u) {
        c.elmat[static_cast<std::size_t>(((i - 1) * nk + u) * neq + (j - 1) * nk + u)] = aij;
        rhs[static_cast<std::size_t>(u)] += M(i, j) * old[u];
      }
    }
    const double face = cb * FEL[static_cast<std::size_t>(i - 1)] * face_scale;
    double q = 0.0;
    if (!a.user) {
      const std::size_t src =
          static_cast<std::size_t>(inode) * idef + static_cast<std::size_t>(nodes[i - 1] - 1);
      if (a.bc_fixed[src] == SOURCE_VOLUME) q = EW.A1J(i) * a.node_val[src] / C.Reft;
    }
    for (int32_t u = 0; u < nk; ++u)
      c.elrhs[static_cast<std::size_t>((i - 1) * maxdef + u)] =
          ce * rhs[static_cast<std::size_t>(u)] + cs * q + face;
  }
}

}  // namespace tharsil
