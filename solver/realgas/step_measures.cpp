// The measures of a completed reacting step (largest density change and
// Mach number with their nodes, the root-mean-square density change) and,
// for runs without reactions, the characteristic far-field update of the
// far-field nodes between the steps.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/realgas/mixture_state.hpp"
#include "solver/realgas/rgas.hpp"

namespace tharsil {

namespace {

const double SMALL_FAR_RHO = sp(1e-16f);
const double SMALL_Q2 = sp(1e-6f);

// Boundary state of one far-field node.
struct FarState {
  double rho = 0, u[3] = {0, 0, 0}, p = 0;
  bool interior_y = false;  // the mass fractions of the interior partner
};

}  // namespace

namespace {

// The figures of a range of nodes: the largest Mach number and density
// change with their nodes, and the first node whose pressure times density
// is not positive (0: none).
struct MeasureRange {
  NodeMax mach, drho;
  int32_t odd = 0;
  void join(const MeasureRange& later) {
    mach.join(later.mach);
    drho.join(later.drho);
    if (odd == 0) odd = later.odd;
  }
};

// Node n's pressure, velocity and sound speed (from the node record) and
// density; the squared speed v2 sums the idim components in order.
struct NodeFlow {
  double p, rho, u[3], c, v2;
};
NodeFlow node_flow(const RgasArrays& a, const UoldPos& q, int32_t n) {
  const double* r = a.uold.data() + int64_t(n - 1) * RGS.LUOLD;
  NodeFlow f{r[q.p], a.state[static_cast<std::size_t>(int64_t(n - 1) * C.KMIDEF)], {0, 0, 0},
             r[q.c], 0.0};
  for (int d = 0; d < C.IDIM && d < 3; ++d) {
    f.u[d] = r[q.u + d];
    f.v2 += f.u[d] * f.u[d];
  }
  return f;
}

// The line of a node whose pressure times density is not positive (the
// step goes on).
void odd_node_lines(const RgasArrays& a, int32_t n, const NodeFlow& f) {
  static const rt::Format fmt(
      "('PROBLEM NODE=',I4,1X,'P1=',E10.4,1X,'R1=',E10.4,/,1X,'U1=',E10.4,1X,'V1=',E10.4,1X,"
      "'W1=',E10.4)");
  rt::say(rt::list_text({"In reslcr"}));
  rt::say(fmt, {pgas::input_number(a.node_num, n), f.p, f.rho, f.u[0], f.u[1], f.u[2]});
}

// The node figures of reslcr in threads: each range's largest values joined
// in node order (ties to the later node, as the serial loop keeps them), the
// momentum and energy changes cleared there, and the density changes summed
// and cleared in blocks fixed by the node count.  The lines of the nodes of
// no positive pressure times density are written after, on the calling
// thread in node order.
void step_figures(const RgasArrays& a) {
  const UoldPos q = uold_positions();
  const int64_t km = C.KMIDEF;
  const int32_t inode = C.INODE;
  MeasureRange start;
  start.mach.node = C.NODL2;
  start.drho.node = C.NODRMX;
  const MeasureRange f = join_node_ranges(inode, start, [&](int32_t first, int32_t last) {
    MeasureRange part;
    for (int32_t n = first; n <= last; ++n) {
      const NodeFlow nf = node_flow(a, q, n);
      if (nf.p * nf.rho <= 0.0 && part.odd == 0) part.odd = n;
      part.mach.add(n, std::sqrt(nf.v2) / nf.c);
      double* dr = a.res.data() + (n - 1) * km;
      part.drho.add(n, std::fabs(dr[0]));
      for (int64_t k = 1; k < km; ++k) dr[k] = 0.0;
    }
    return part;
  });
  for (int32_t n = f.odd; n >= 1 && n <= inode; ++n) {
    const NodeFlow nf = node_flow(a, q, n);
    if (nf.p * nf.rho <= 0.0) odd_node_lines(a, n, nf);
  }
  C.QMAX = f.mach.value;
  C.NODL2 = f.mach.node;
  C.DRMAX = f.drho.value;
  C.NODRMX = f.drho.node;
  if (C.ITLOCA == 1 && inode > 0) C.DT = a.dt_node[static_cast<std::size_t>(inode - 1)];
  C.RL2NRM = density_change_rms(a.res.data(), inode, static_cast<int32_t>(km));
}

}  // namespace

void reslcr(const RgasArrays& a) {
  if (C.Nfar != 1) FACR3D(a);
  C.RL2NRM = C.RESMAX = C.DRMAX = C.QMAX = 0.0;
  step_figures(a);
}

void FACR3D(const RgasArrays& a) {
  MixtureState& m = MIX;
  const UoldPos q = uold_positions();
  const int64_t km = C.KMIDEF, lu = RGS.LUOLD, le = RGS.Lelmdo;
  const int32_t idim = C.IDIM, idef = C.IDEF, ns = C.Kmix == 1 ? C.Nspecs : 0;
  const int32_t nfar = C.NFRNOD, mode = C.Nfar;
  const int32_t ncomp = C.is_conical() ? 3 : idim;
  for (int32_t e = 0; e < nfar; ++e) {
    const int32_t f = a.far_list[static_cast<std::size_t>(e)];
    const int32_t b = a.far_list[static_cast<std::size_t>(nfar + e)];
    const int32_t* fx = a.fixed.data() + (f - 1) * km;
    bool all_fixed = true;
    for (int64_t k = 0; k < km; ++k) all_fixed = all_fixed && fx[k] == 1;
    if (all_fixed) continue;
    double nrm[3] = {0, 0, 0};
    for (int d = 0; d < ncomp && d < 3; ++d)
      nrm[d] = a.normals[static_cast<std::size_t>((f - 1) * idim + d)];
    // far-field state
    const double* fr = a.farrec.data() + (f - 1) * le;
    const double rinf = fr[0], pinf = fr[idef - 1], cinf = fr[idef];
    double uinf[3] = {0, 0, 0};
    for (int d = 0; d < idim; ++d) uinf[d] = fr[1 + d];
    for (int32_t k = 0; k < ns; ++k) m.YMASS[static_cast<std::size_t>(k)] = fr[le - ns + k];
    if (rinf < SMALL_FAR_RHO) {
      rt::say(rt::list_text(
          {"INO=", pgas::input_number(a.node_num, f), " INT=", pgas::input_number(a.node_num, b)}));
      rt::say(rt::list_text({" RF=", rinf}));
      rt::fatal({"The far-field density of node " +
                     std::to_string(pgas::input_number(a.node_num, f)) + " is below 1e-16.",
                 "Program stop"});
    }
    // interior partner
    const double* rb = a.uold.data() + (b - 1) * lu;
    const double rhob = rb[q.rho], pb = rb[q.p], cb = rb[q.c];
    double ub[3] = {0, 0, 0};
    for (int d = 0; d < idim; ++d) ub[d] = rb[q.u + d];
    if (rhob < 0 || pb < 0) {
      static const rt::Format fl(
          "(1X,'I=',I5,1X,'R1=',E9.3,1X,'U1=',E9.3,1X,'V1=',E9.3,1X,'W1=',E9.3,1X,'P1=',E9.3)");
      rt::say(rt::list_text({"IN SUB.FACR3D"}));
      rt::say_screen(
          rt::format_text(fl, {pgas::input_number(a.node_num, b), rhob, ub[0], ub[1], ub[2], pb}));
      rt::say_screen(rt::format_text(
          fl, {pgas::input_number(a.node_num, f), rinf, uinf[0], uinf[1], uinf[2], pinf}));
      rt::fatal({"The interior partner " + std::to_string(pgas::input_number(a.node_num, b)) +
                     " of far-field node " + std::to_string(pgas::input_number(a.node_num, f)) +
                     " has a negative density or pressure.",
                 "Program stop"});
    }
    double vinf = 0, vb = 0, uu_inf = 0, uu_b = 0;
    for (int d = 0; d < 3; ++d) {
      vinf += nrm[d] * uinf[d];
      vb += nrm[d] * ub[d];
      uu_inf += uinf[d] * uinf[d];
      uu_b += ub[d] * ub[d];
    }
    double v = vinf;
    if (mode == 3 && vb > 0) v = vb;
    FarState s;
    bool keep = false;
    const auto direction = [](const double* u, double uu, double* dir) {
      const double len = uu > SMALL_Q2 ? std::sqrt(uu) : 0.0;
      for (int d = 0; d < 3; ++d) dir[d] = len > 0 ? u[d] / len : 0.0;
    };
    double dir[3];
    if (v >= 0) {
      if (cb <= v || mode == 4) {
        s.rho = rhob;
        s.p = pb;
        for (int d = 0; d < 3; ++d) s.u[d] = ub[d];
        s.interior_y = true;
      } else {
        const double g = cb * cb * rhob / pb, st = std::sqrt(std::fabs(uu_b - vb * vb));
        direction(ub, uu_b, dir);
        double vs = 0;
        if (mode == 3) {
          const double r = pinf / pb;
          s.rho = rhob * std::pow(r, 1.0 / g);
          vs = vb + 2 * cb * (1 - std::pow(r, (g - 1) / (2 * g))) / (g - 1);
          s.p = pinf;
        } else if (mode == 2) {
          const double rm = cinf - v * (g - 1) / 2, rp = cb + vb * (g - 1) / 2;
          vs = (rp - rm) / (g - 1);
          const double cs = (rp + rm) / 2;
          s.rho = rhob * std::pow(cb / cs, 2 / (1 - g));
          s.p = pb * std::pow(cb / cs, 2 * g / (1 - g));
        } else {
          keep = true;  // no subsonic outflow state of this option: the node keeps its state
        }
        const double speed = std::sqrt(vs * vs + st * st);
        for (int d = 0; d < 3; ++d) s.u[d] = speed * dir[d];
      }
    } else if (cinf <= std::fabs(v)) {
      s.rho = rinf;
      s.p = pinf;
      for (int d = 0; d < 3; ++d) s.u[d] = uinf[d];
    } else {
      const double g = cinf * cinf * rinf / pinf, st = std::sqrt(std::fabs(uu_inf - vinf * vinf));
      direction(uinf, uu_inf, dir);
      const double rm = cinf - v * (g - 1) / 2, rp = cb + vb * (g - 1) / 2;
      const double cs = (rp + rm) / 2;
      s.rho = rinf * std::pow(cinf / cs, 2 / (1 - g));
      s.p = pinf * std::pow(cinf / cs, 2 * g / (1 - g));
      const double vn = (rm - rp) / (g - 1), speed = std::sqrt(vn * vn + st * st);
      for (int d = 0; d < 3; ++d) s.u[d] = speed * dir[d];
    }
    if (keep) continue;
    if (s.interior_y)
      for (int32_t k = 0; k < ns; ++k) m.YMASS[static_cast<std::size_t>(k)] = rb[q.Y + k];
    double* U = a.state.data() + (f - 1) * km;
    double* rf = a.uold.data() + (f - 1) * lu;
    if (fx[0] == 0) {
      U[0] = s.rho;
      rf[q.rho] = s.rho;
    }
    for (int d = 0; d < idim; ++d)
      if (fx[1 + d] == 0) {
        U[1 + d] = s.rho * s.u[d];
        rf[q.u + d] = s.u[d];
      }
    double rho_y = s.rho;
    if (fx[idef - 1] == 0) {
      double wbar = 0.0, e = 0.0;
      chem::KIN_MEANWT(m.YMASS.data(), a.iknwrk.data(), a.rknwrk.data(), wbar);
      const double P = C.GAM * s.p * C.Repr;
      const double T = wbar * P / (s.rho * C.Redn * m.RGAS);
      chem::KIN_UMIX(T, m.YMASS.data(), a.iknwrk.data(), a.rknwrk.data(), e);
      const double rf_rho = U[0];
      double u2 = 0.0;
      for (int d = 0; d < idim; ++d) u2 += (U[1 + d] / rf_rho) * (U[1 + d] / rf_rho);
      U[idef - 1] = rf_rho * (0.5 * u2 + m.UFACE * e / (C.Refu * C.Refu));
      rf[q.T] = T / C.Reft;
      rf[q.p] = P / (C.Repr * C.GAM);
      rho_y = rf_rho;
    }
    for (int32_t k = 0; k < ns; ++k) {
      const double y = m.YMASS[static_cast<std::size_t>(k)];
      rf[q.Y + k] = y;
      U[idef + k] = y * rho_y;
    }
  }
}

}  // namespace tharsil
