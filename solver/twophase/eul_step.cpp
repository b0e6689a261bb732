// The explicit step of the two-fluid model.  The gas block is the perfect-
// gas step (its predictor, residual assembly and guarded update); the
// particle block rides on it: the predictor's rows beyond IDEF (particle_rows),
// a pass that adds the pressureless particle fluxes, the particle wall rules
// and the interphase sources to the residual (particle_pass), and the guarded
// update of whole rows, which also cuts the step for a negative concentration.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/bad_element.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "solver/compressible/roe_waves.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/workspace.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

namespace {

constexpr int kMaxK = SECFNL_MAXWIDTH;

// The particle velocity (the gas's in clean gas), temperature and radius of a state.
struct Particles {
  double n = 0, T = 0, r = 0;
  double u[3] = {};
};

Particles particles_of(const double* U) {
  const int sp = C.ISPIE, idim = C.IDIM, idef = C.IDEF;
  Particles p;
  p.n = U[sp];
  if (p.n > CLEAN_GAS) {
    for (int i = 0; i < idim; ++i) p.u[i] = U[sp + 1 + i] / p.n;
    p.T = U[sp + idef - 1] / p.n;
    if (C.IBURN == 1) p.r = U[C.KMIDEF - 1] / p.n;
  } else {
    const double rho = U[0];
    double q2 = 0;
    for (int i = 0; i < idim; ++i) {
      p.u[i] = U[1 + i] / rho;
      q2 += p.u[i] * p.u[i];
    }
    p.T = C.GAM * (C.GAM - 1.0) * (U[idef - 1] - 0.5 * rho * q2) / rho;
    p.r = 1.0;
  }
  return p;
}

[[noreturn]] void negative_state(int32_t e, double rho, double n) {
  static const rt::Format ie("(1X,'At element number             = ',I8)");
  static const rt::Format gd("(1X,'Gas density                   = ',E12.6)");
  static const rt::Format pd("(1X,'Particle number density       = ',E12.6)");
  rt::say(" ");
  rt::say(" In subroutine fasol, gas density' or particle number density is negative value");
  rt::say(" Non-physics ");
  rt::say(ie, {e});
  rt::say(gd, {rho});
  rt::say(pd, {n});
  rt::fatal({"Program stop !"});
}

// The predicted element states of the rows beyond IDEF: the particle block
// (and oxygen) carried with its own velocity (the gas's for oxygen).
bool particle_rows(const PgasArrays& a, const ElemIntegrals& el, double* P1, double* P2, double dt,
                   int32_t p, int32_t npe, bool in_threads) {
  const int32_t km = C.KMIDEF, idef = C.IDEF, sp = C.ISPIE, idim = C.IDIM;
  const double q1 = C.Q1ST, q2 = C.Q2ND, vol = el.VOLUME;
  double P[kMaxK] = {}, R[kMaxK] = {};
  for (int j = 1; j <= npe; ++j) {
    const int32_t n = gas::node_of(a.node_list, p, j);
    const double* U = gas::node_row(a.state, n, km, km, j);
    const double g[3] = {el.B1J[j - 1], idim >= 2 ? el.C1J[j - 1] : 0.0,
                         idim == 3 ? el.D1J[j - 1] : 0.0};
    const Particles pp = particles_of(U);
    double vp = 0, vg = 0;
    for (int i = 0; i < idim; ++i) {
      vp += g[i] * pp.u[i];
      vg += g[i] * U[1 + i] / U[0];
    }
    for (int m = idef; m < km; ++m) {
      P[m] += el.A1J[j - 1] * U[m];
      R[m] += (m < sp ? vg : vp) * U[m];  // oxygen with the gas, the rest with the particles
    }
  }
  for (int m = idef; m < km; ++m) {
    P1[m] = (P[m] - 0.5 * dt * q1 * R[m]) / vol;
    P2[m] = (P[m] - q2 * 0.5 * dt * R[m]) / vol;
  }
  if (!(P1[0] < 0 || P1[sp] < 0)) return true;
  if (in_threads) return false;
  negative_state(EW.IM, P1[0], P1[sp]);
}

// The gas waves between L and R along g (the gas kernels' Roe face, with its
// entropy fix and, for MONO 3, the averaged sound speed).
struct GasFace {
  double c = 0;       // averaged sound speed (0: no direction)
  double oxygen = 0;  // the oxygen row
};

// The oxygen row of the node term: oxygen carried by the gas velocity of UE,
// less m times its dissipation on the gas waves (the contact wave on the jump
// of the oxygen fraction, the entropy and acoustic waves on its Roe mean),
// and with the weight dr the axisymmetric terms of the same waves.  Also the
// averaged sound speed for the particle dissipation.
GasFace gas_face(const double* UE, const double* UL, const double* UR, const double* g, double m,
                 double dr) {
  return gas::with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    gas::RoeFace<NV> f;
    GasFace out;
    if (!gas::roe_face(f, UL, UR, g[0], g[1], g[2], C.LNOD, C.MONO == Method::res)) return out;
    out.c = f.w.c;
    if (C.IBURN != 1) return out;
    const int sp = C.ISPIE;
    const gas::RoeWaves<NV>& w = f.w;
    const double sL = std::sqrt(UL[0]), sR = std::sqrt(UR[0]);
    const double YL = UL[sp - 1] / UL[0], YR = UR[sp - 1] / UR[0], dY = YR - YL;
    const double Y = (sL * YL + sR * YR) / (sL + sR);
    double vE = 0;
    for (int i = 0; i < NV; ++i) vE += UE[1 + i] / UE[0] * g[i];
    const double mass = w.lam[0] * w.a1 + w.lam[1] * w.a2 + w.lam[2] * w.a3;
    out.oxygen = UE[sp - 1] * vE - m * (w.lam[0] * w.rho * dY + mass * Y);
    if (C.IAXIAL == 1 && dr != 0.0) {
      const int r = NV == 1 ? 0 : 1;  // the radial direction
      const double vr = w.u[r], dvr = w.du[r], c2 = 2.0 * w.c * w.c;
      const double Bp = (w.rho * w.c * dvr + w.dp) * (vr + w.c) / c2;
      const double Bm = (w.dp - w.rho * w.c * dvr) * (vr - w.c) / c2;
      out.oxygen +=
          C.ITYPGE * dr * (Y * (Bp + vr * w.a1 + Bm) + vr * w.rho * dY - f.L.u[r] * UL[0] * YL);
    }
    return out;
  });
}

// The particle dissipation Dp (ISPIE entries) between L and R along the unit
// vector nh, with the gas sound speed c.
void particle_dissipation(const double* UL, const double* UR, const double* nh, double c,
                          double* Dp) {
  const int idim = C.IDIM, idef = C.IDEF, np = C.ISPIE;
  for (int k = 0; k < np; ++k) Dp[k] = 0.0;
  const Particles L = particles_of(UL), R = particles_of(UR);
  if (!(L.n > CLEAN_GAS) && !(R.n > CLEAN_GAS)) return;
  const double tL = std::sqrt(std::max(L.n, 0.0)), tR = std::sqrt(std::max(R.n, 0.0));
  const double ts = tL + tR;
  double u[3] = {}, du[3] = {}, un = 0, dun = 0;
  for (int i = 0; i < idim; ++i) {
    u[i] = (tL * L.u[i] + tR * R.u[i]) / ts;
    du[i] = R.u[i] - L.u[i];
    un += u[i] * nh[i];
    dun += du[i] * nh[i];
  }
  const double T = (tL * L.T + tR * R.T) / ts, r = (tL * L.r + tR * R.r) / ts;
  const double nt = std::sqrt(std::max(R.n * L.n, 0.0));
  const double dn = R.n - L.n, dT = R.T - L.T, dr = R.r - L.r;
  const double m1 = std::abs(un), mp = std::abs(un + c), mm = std::abs(un - c);
  const double b = nt * 0.5 * dun * (mp - mm) / c;
  Dp[0] = m1 * dn + b;
  for (int i = 0; i < idim; ++i) Dp[1 + i] = b * u[i] + m1 * (nt * du[i] + u[i] * dn);
  Dp[idef - 1] = b * T + m1 * (nt * dT + T * dn);
  if (C.IBURN == 1) Dp[idef] = b * r + m1 * (nt * dr + r * dn);
}

// The element-to-node term of the rows beyond IDEF (out, KMIDEF entries):
// the particle flux of UE through g less |g| times the particle dissipation
// between UL and the node state UR; oxygen carried by the gas.  Axisymmetric
// runs add the radial terms with the weight dr.
void particle_flux(const double* UE, const double* UL, const double* UR, const double* g, double dr,
                   double* out) {
  const int idim = C.IDIM, sp = C.ISPIE, km = C.KMIDEF;
  double m2 = 0;
  for (int i = 0; i < idim; ++i) m2 += g[i] * g[i];
  const double m = std::sqrt(m2);
  if (m < gas::MIN_FACE_VECTOR) return;
  double nh[3] = {};
  for (int i = 0; i < idim; ++i) nh[i] = g[i] / m;
  const GasFace face = gas_face(UE, UL, UR, g, m, dr);
  const double c = face.c;
  if (!(c > 0)) return;
  const Particles E = particles_of(UE);
  double VE = 0;
  for (int i = 0; i < idim; ++i) VE += E.u[i] * g[i];
  double Dp[kMaxK];
  particle_dissipation(UL, UR, nh, c, Dp);
  for (int k = 0; k < km - sp; ++k) out[sp + k] = UE[sp + k] * VE - m * Dp[k];
  if (C.IBURN == 1) out[sp - 1] = face.oxygen;
  if (C.IAXIAL == 1 && dr != 0.0) {
    const int rc = idim == 1 ? 0 : 1;  // the radial direction
    double nr[3] = {};
    nr[rc] = 1.0;
    particle_dissipation(UL, UR, nr, c, Dp);
    const Particles L = particles_of(UL);
    for (int k = 0; k < km - sp; ++k) out[sp + k] += C.ITYPGE * dr * (Dp[k] - UL[sp + k] * L.u[rc]);
  }
}

// The particle wall flux of a one-dimensional wall node, outward weight wx.
void particle_wall_1d(const double* UE, const double* UL, const double* UR, double wx,
                      double* out) {
  const int sp = C.ISPIE, km = C.KMIDEF;
  if (std::abs(wx) < gas::MIN_FACE_VECTOR) {
    gas::face_vector_note(std::abs(wx), C.LNOD, wx, 0.0, 0.0);
    rt::fatal({"A one-dimensional wall node has no wall weight.", "Program stop"});
  }
  const Particles E = particles_of(UE), R = particles_of(UR), L = particles_of(UL);
  const double VE = E.u[0] * wx, VR = R.u[0] * wx, VM = -L.u[0] * wx;  // mirrored
  for (int k = 0; k < km - sp; ++k) {
    const int j = sp + k;
    out[j] =
        VE <= 0 ? UL[j] * VM - (UE[j] * VE + UR[j] * VR) : UR[j] * VR - (UE[j] * VE + UL[j] * VM);
  }
}

// The visit of node NODOPT: its interphase sources ("spp=") and its
// element-to-node term ("exm="; the gas rows the Roe flux of unit wave
// weights, the rest those of the particle pass), KMIDEF values each.
void node_dump(const double* UE, const double* UL, const double* UR, const double* g, double dr,
               const double* rows, const double* sources) {
  static const rt::Format spp("(1X,/,1X,'spp=',(8E10.4,1X))");
  static const rt::Format exm("(1X,/,1X,'exm=',(8E10.4,1X))");
  const int idef = C.IDEF, km = C.KMIDEF;
  double e[kMaxK], sw[5] = {1.0, 1.0, 1.0, 1.0, 1.0};
  for (int k = 0; k < km; ++k) e[k] = rows[k];
  const double gz = C.IAXIAL == 1 ? dr : g[2];
  ROE_FLUX(UE, UL, UR, e, sw, g[0], g[1], gz, 2, C.LNOD);
  for (int k = idef; k < km; ++k) e[k] = rows[k];
  const auto n = static_cast<std::size_t>(km);
  rt::Items out;
  rt::say(spp, out.add(std::span<const double>(sources, n)).span());
  out.clear();
  rt::say(exm, out.add(std::span<const double>(e, n)).span());
}

// What follows the addition of a node's particle-pass contribution: the
// particles' velocity rows zeroed (a wall that stops them), their
// temperature row zeroed (a wall of fixed temperature), their velocity
// checked tangential (a wall they slide along: a normal part is listed);
// or nothing added at all (a far-field node held at its state).
enum : int32_t {
  ZERO_PARTICLE_VELOCITY = 1,
  ZERO_PARTICLE_HEAT = 2,
  CHECK_TANGENTIAL = 4,
  NOTHING_ADDED = 8
};

// The rows beyond IDEF of every element node, and the interphase sources of
// all rows, into NODE_RES; the particle rows of the predictor are cleared.
// In threads over the element blocks, each node's sums in element order; a
// node that would write (a listing, the stop of a line's wall node without
// weight) stops the threaded pass and the serial pass redoes it in order.
void particle_pass(const PgasArrays& a) {
  const int32_t nem = C.NEM, inode = C.INODE, idim = C.IDIM, idef = C.IDEF, km = C.KMIDEF;
  const int32_t sp = C.ISPIE;
  const bool far_flux = C.Nfar == 1, couple = C.ISOUR == 1, axial = C.IAXIAL == 1;
  const BnodeLayout L{inode, idim, C.IBCD};
  const int64_t therm0 = int64_t(km) * inode;
  const bool threaded = C.NODOPT == 0 && pgas::threaded_elements();
  pgas::ElementBlocks& blocks = pgas::element_blocks();
  const auto width = static_cast<std::size_t>(km);
  if (threaded) pgas::size_more(blocks, width);
  std::atomic<bool> redo = false;

  // Adds node n's contribution c to its row Rs, then what `after` asks;
  // true, with the normal part d, when the particles' velocity keeps one.
  auto add = [&](double* Rs, const double* c, int32_t after, int32_t n, double& d) {
    if (after & NOTHING_ADDED) return false;
    for (int k = 0; k < km; ++k) Rs[k] += c[k];
    if (after & ZERO_PARTICLE_VELOCITY)
      for (int k = sp + 1; k <= sp + idim; ++k) Rs[k] = 0.0;
    if (after & ZERO_PARTICLE_HEAT) Rs[sp + idef - 1] = 0.0;
    if (!(after & CHECK_TANGENTIAL)) return false;
    const double* nw = a.normals.data() + L.wall(n);
    d = 0;
    for (int q = 0; q < idim; ++q) d += Rs[sp + 1 + q] * nw[q];
    return std::abs(d) > 1e-9;
  };
  auto listing = [](double d) {
    rt::say(rt::list_text({"Problem! for particle velocity"}));
    rt::say(rt::list_text({"Particle normal velocity =", d}));
  };
  auto clear_rows = [&](int32_t e) {
    double* P1 = a.pred1.data() + int64_t(e - 1) * km;
    double* P2 = a.pred2.data() + int64_t(e - 1) * km;
    for (int k = idef; k < km; ++k) P1[k] = P2[k] = 0.0;
  };

  auto elements = [&](int32_t first, int32_t last, pgas::BlockSink& sink, bool in_threads) {
    StorePass pass(pgas::store_of(a));
    pass.begin();
    for (int32_t e = first; e <= last; ++e) {
      const pgas::ElementInHand head = pgas::element_record(a.elem_table, pass, e, false);
      const int32_t npe = head.npe, p = head.p;
      const double* P1 = a.pred1.data() + int64_t(e - 1) * km;
      const double* P2 = a.pred2.data() + int64_t(e - 1) * km;
      for (int i = 1; i <= npe; ++i) {
        const int32_t n = gas::node_of(a.node_list, p, i);
        C.LNOD = n;
        const double* Un = gas::node_row(a.state, n, km, km, i);
        double* Rs = gas::node_row(a.res, n, km, km, i);
        const int32_t* fix = a.fixed.data() + int64_t(n - 1) * km;
        const int32_t ibn = a.ibn[n - 1], ifr = a.ifr[n - 1];
        const int32_t v = a.ibn[L.ibvis(n)];
        const int32_t therm = a.fixed[therm0 + n - 1];
        if (ifr == 1 && !far_flux) {  // a far-field node held at its state
          if (pgas::Kept* k = sink.slot(n)) k->zero = NOTHING_ADDED;
          continue;
        }
        const double g[3] = {EW.B1J(i), idim >= 2 ? EW.C1J(i) : 0.0, idim == 3 ? EW.D1J(i) : 0.0};
        double dr = 0;
        if (axial) {
          const double r = a.coord[int64_t(n - 1) * idim + idim - 1];
          if (r > double(1e-15f)) dr = EW.A1J(i) / r;
        }
        double c[kMaxK] = {};
        particle_flux(ifr == 1 ? P2 : P1, P2, Un, g, dr, c);
        if (idim == 1 && ibn == 1 && v == 0) {
          if (in_threads && std::abs(g[0]) < gas::MIN_FACE_VECTOR) {
            redo = true;
            return;
          }
          double b[kMaxK] = {};
          particle_wall_1d(P1, P2, Un, -g[0], b);
          for (int k = sp; k < km; ++k) c[k] += b[k];
        }
        double s[kMaxK] = {};
        if (couple) EUL_COUPLE(Un, s, EW.A1J(i), n);
        if (n == C.NODOPT) node_dump(ifr == 1 ? P2 : P1, P2, Un, g, dr, c, s);
        for (int k = 0; k < km; ++k) c[k] += s[k];
        for (int k = 0; k < km; ++k)
          if (fix[k] == 1) c[k] = 0.0;
        // The gas rows take the sources under the gas step's wall rules.
        const double* nw = a.normals.data() + L.wall(n);
        const auto project = [&](int from, double times) {
          double d = 0;
          for (int q = 0; q < idim; ++q) d += c[from + q] * nw[q];
          for (int q = 0; q < idim; ++q) c[from + q] -= times * d * nw[q];
        };
        if (v == 1) {
          if (ibn == 1)
            for (int k = 1; k <= idim; ++k) c[k] = 0.0;
          if (therm == 1) c[idef - 1] = 0.0;
        } else if (ibn == 1 && idim >= 2 && ifr == 0) {
          project(1, 1.0);
        }
        // The particle rows at a wall: by the collision rule.
        int32_t after = 0;
        if (ibn == 1 && idim >= 2) {
          switch (C.ICOLL) {
            case 1:
              for (int k = sp + 1; k <= sp + idim; ++k) c[k] = 0.0;
              after |= ZERO_PARTICLE_VELOCITY;
              break;
            case 2:
              project(sp + 1, 1.0);
              after |= CHECK_TANGENTIAL;
              break;
            case 3:
              project(sp + 1, 2.0);
              break;
            default:
              for (int k = sp + 1; k <= sp + idim; ++k) c[k] = 0.0;
              break;
          }
        }
        if (therm == 1) {
          c[sp + idef - 1] = 0.0;
          after |= ZERO_PARTICLE_HEAT;
        }
        if (pgas::Kept* k = sink.slot(n)) {
          double* kept = pgas::more_of(blocks, k, width);
          for (int j = 0; j < km; ++j) kept[j] = c[j];
          k->zero = after;
          continue;
        }
        double d = 0;
        if (add(Rs, c, after, n, d)) {
          if (in_threads) {
            redo = true;
            return;
          }
          listing(d);
        }
      }
      if (!in_threads) clear_rows(e);
    }
  };

  // The contributions kept for nodes of an earlier block, node by node in
  // element order; those of nodes that may be listed after, in list order.
  auto kept = [&](pgas::ElementBlocks& b) {
    pgas::add_kept(
        b, [](const pgas::Kept& k) { return (k.zero & CHECK_TANGENTIAL) != 0; },
        [&](const pgas::Kept& k) {
          double d = 0;
          double* Rs = gas::node_row(a.res, k.node, km, km, 1);
          if (add(Rs, pgas::more_of(b, &k, width), k.zero, k.node, d)) listing(d);
        });
    return true;
  };
  auto clear = [&] {
    const int64_t rows = int64_t(inode) * km;
    for (int64_t k = 0; k < rows; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
  };
  pgas::element_pass(threaded, redo, elements, kept, clear);
  if (threaded && !redo)
    for_node_ranges(nem, [&](int, int32_t first, int32_t last) {
      for (int32_t e = first; e <= last; ++e) clear_rows(e);
    });
}

void attempt(const PgasArrays& a) {
  pgas::predict(a, BAD_VOLUME, particle_rows, pgas::StepReport::Allowed);
  particle_pass(a);
  // The gas waves are upwinded in full: the methods that weight each wave by
  // its own switch take unit weights (the single switch of the others stays).
  if (C.Iupwin == 0 && C.JFAST == 0) std::fill(a.sw_s.begin(), a.sw_s.end(), 1.0);
  pgas::assemble<pgas::Assembly::Laminar>(a, nullptr);
  secfnl(a.state, a.res, a.mass, a.fixed, a.dt_node, a.node_num, C.KMIDEF, C.ISPIE, "fasol");
}

}  // namespace

void fasol(const PgasArrays& a) { pgas::redo_step(a, 2, nullptr, attempt); }

}  // namespace tharsil
