// The node auxiliary records uold: filled once from the initial values
// (prekmi, which also turns the initial mass fractions into species
// densities and the energy into the mixture's), refilled from the state
// after every step (BEGKMI).
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/chemistry/transport_library.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/realgas/mixture_state.hpp"
#include "solver/realgas/rgas.hpp"
#include "solver/realgas/rgas_threads.hpp"

namespace tharsil {

namespace {

const double SMALL_RHO = sp(1e-6f);

// Flow values of one node's KMIDEF state words.
struct NodeFlow {
  double rho = 0, re = 0, q2 = 0, u[3] = {0, 0, 0};
};

NodeFlow flow_of(const double* s) {
  NodeFlow f;
  f.rho = s[0];
  f.re = s[C.IDEF - 1];
  for (int d = 0; d < C.IDEF - 2; ++d) {
    f.u[d] = s[1 + d] / f.rho;
    f.q2 += f.u[d] * f.u[d];
  }
  return f;
}

// Speed of sound / Refu of the mixture YMASS at T with mean weight wbar
// (rkn: the library reals).
double sound_speed(const RgasArrays& a, double* rkn, double T, double wbar) {
  double cp = 0.0, cv = 0.0;
  chem::KIN_CPMIX(T, MIX.YMASS.data(), a.iknwrk.data(), rkn, cp);
  chem::KIN_CVMIX(T, MIX.YMASS.data(), a.iknwrk.data(), rkn, cv);
  return std::sqrt(MIX.RGAS * cp * T / (wbar * cv)) / C.Refu;
}

// Mole fractions, transport properties, rates, diffusion coefficients and
// enthalpies of the node record r at T and dimensional pressure P (rkn,
// rtl: the libraries' reals).
void library_blocks(const RgasArrays& a, double* rkn, double* rtl, const UoldPos& q, double* r,
                    double T, double P) {
  MixtureState& m = MIX;
  const int32_t* ikn = a.iknwrk.data();
  const int32_t ns = C.Nspecs;
  const double pl = P / m.UFACP;  // library pressure
  if (C.Kmix == 1) chem::KIN_Y_TO_X(m.YMASS.data(), ikn, rkn, m.XMOLE.data());
  if (C.IVSCO == 1) {
    double lam = 0.0, mu = 0.0;
    chem::TRN_CONMIX(T, m.XMOLE.data(), rtl, lam);
    chem::TRN_VISMIX(T, m.XMOLE.data(), rtl, mu);
    r[q.lambda] = m.UFACK * lam / C.CONDUT;
    r[q.mu] = m.UFACV * mu / C.VISC;
  }
  if (C.Kmix != 1) return;
  if (C.KREACT == 1) {
    double* w = r + q.wdot;
    chem::KIN_WDOT_X(pl, T, m.XMOLE.data(), ikn, rkn, w);
    const double f = m.UFACW * C.Refl / (C.Refu * C.Redn);
    for (int32_t k = 0; k < ns; ++k) w[k] *= f * m.WTMOL[static_cast<std::size_t>(k)];
  }
  if (C.Kduff == 1) {
    double* d = r + q.diff;
    chem::TRN_DIFMIX(pl, T, m.XMOLE.data(), rtl, d);
    const double f = m.UFACD / (C.Refl * C.Refu);
    for (int32_t k = 0; k < ns; ++k) d[k] *= f;
    if (C.Kenduf == 1) {
      double* h = r + q.h;
      chem::KIN_HSPEC(T, ikn, rkn, h);
      const double g = m.UFACE / (C.Refu * C.Refu);
      for (int32_t k = 0; k < ns; ++k) h[k] *= g;
    }
  }
}

// The deck's number of internal node n.
int32_t deck_number(const RgasArrays& a, int32_t n) { return pgas::input_number(a.node_num, n); }

}  // namespace

void prekmi(const RgasArrays& a) {
  rt::say(rt::list_text({"prekmi "}));
  rt::say(rt::list_text({"LUOLD=", RGS.LUOLD, " IVSCO=", C.IVSCO, " KREACT=", C.KREACT}));
  rt::say(rt::list_text({"KMIDEF=", C.KMIDEF, " IDEF=", C.IDEF}));
  RGAS_UNITS();
  MixtureState& m = MIX;
  const UoldPos q = uold_positions();
  const int64_t km = C.KMIDEF, lu = RGS.LUOLD, le = RGS.Lelmdo;
  const int32_t idef = C.IDEF, ns = C.Kmix == 1 ? C.Nspecs : 0;
  const int32_t* ikn = a.iknwrk.data();
  double* rkn = a.rknwrk.data();
  for (int32_t n = 1; n <= C.INODE; ++n) {
    double* s = a.state.data() + (n - 1) * km;
    double* r = a.uold.data() + (n - 1) * lu;
    double* far = a.farrec.data() + (n - 1) * le;
    const NodeFlow f = flow_of(s);
    for (int32_t k = 0; k < ns; ++k) {
      const double y = s[idef + k];
      m.YMASS[static_cast<std::size_t>(k)] = y;
      r[q.Y + k] = y;
      s[idef + k] = y * f.rho;
    }
    const double p = (C.GAM - 1.0) * (f.re - 0.5 * f.rho * f.q2);
    const double P = C.GAM * C.Repr * p;
    double wbar = 0.0, e = 0.0;
    chem::KIN_MEANWT(m.YMASS.data(), ikn, rkn, wbar);
    const double T = P * wbar / (C.Redn * f.rho * m.RGAS);
    chem::KIN_UMIX(T, m.YMASS.data(), ikn, rkn, e);
    const double re = f.rho * (0.5 * f.q2 + m.UFACE * e / (C.Refu * C.Refu));
    s[idef - 1] = re;
    const double c = sound_speed(a, rkn, T, wbar);
    const double H = (re + p) / f.rho;
    r[q.T] = T / C.Reft;
    for (int d = 0; d < idef - 2; ++d) r[q.u + d] = f.u[d];
    r[q.p] = p;
    r[q.c] = c;
    r[q.H] = H;
    r[q.rho] = f.rho;
    library_blocks(a, rkn, a.rtlwrk.data(), q, r, T, P);
    far[0] = f.rho;
    for (int d = 0; d < idef - 2; ++d) far[1 + d] = f.u[d];
    far[idef - 1] = p;
    far[idef] = c;
    far[idef + 1] = H;
    for (int32_t k = 0; k < ns; ++k) far[le - ns + k] = m.YMASS[static_cast<std::size_t>(k)];
    for (int64_t k = 0; k < km; ++k) a.res[static_cast<std::size_t>((n - 1) * km + k)] = 0.0;
    a.mass[static_cast<std::size_t>(n - 1)] = 0.0;
  }
}

void stop_below_zero(int32_t node, double T, double P, double rho, double re, double q2) {
  static const rt::Format f1(
      "('*** In sub BEGKMI, at node = ',I6,/,'    temperature or pressure is less than "
      "zero:',/,'    T(K) = ',ES8.1,5X,'    P(Pa) = ',ES12.1)");
  rt::say(f1, {node, T, P});
  rt::say(rt::list_text({"t2=", T, " p2=", P, " R1=", rho}));
  rt::say(rt::list_text({"e1=", re, " q1=", q2}));
  // the block names node and cause; the frame only ends the run as failed
  rt::fatal({"Program stop"});
}

void BEGKMI(const RgasArrays& a) {
  const UoldPos q = uold_positions();
  const int64_t km = C.KMIDEF, lu = RGS.LUOLD;
  const int32_t idef = C.IDEF, ns = C.Kmix == 1 ? C.Nspecs : 0;
  const int32_t* ikn = a.iknwrk.data();
  // Node n's record from its state with the libraries' reals rkn and rtl;
  // false, with the record's temperature and pressure as they were, for a
  // state with no temperature, unless `report`, which stops the run then.
  auto record = [&](int32_t n, double* rkn, double* rtl, bool report) {
    MixtureState& m = MIX;
    const double* s = a.state.data() + (n - 1) * km;
    double* r = a.uold.data() + (n - 1) * lu;
    C.LNOD = n;
    const NodeFlow f = flow_of(s);
    if (!(f.rho >= SMALL_RHO)) {
      if (!report) return false;
      rt::say(rt::list_text({"N=", deck_number(a, n), " R1=", f.rho}));
      rt::fatal({"The density at node " + std::to_string(deck_number(a, n)) +
                     " has fallen below 1e-6 (" + rt::list_text({f.rho}) +
                     " ): the reacting state has no temperature there.",
                 "Program stop"});
    }
    for (int d = 0; d < idef - 2; ++d) r[q.u + d] = f.u[d];
    for (int32_t k = 0; k < ns; ++k) {
      const double y = s[idef + k] / f.rho;
      m.YMASS[static_cast<std::size_t>(k)] = y;
      r[q.Y + k] = y;
    }
    double T = 0.0, P = 0.0, wbar = 0.0;
    RGAS_TEMPER(ikn, rkn, C.Reft * r[q.T], f.re, f.rho, f.q2, T, P, wbar);
    if (!report && (m.ITFAIL == 1 || T < 0.0 || P < 0.0)) return false;
    if (m.ITFAIL == 1)
      rt::fatal({"The temperature at node " + std::to_string(deck_number(a, n)) +
                     " can not be found from the mixture's internal energy",
                 "(it leaves 0 to 10000 K): the state there is no gas state.", "Program stop"});
    r[q.T] = T / C.Reft;
    r[q.p] = P / (C.GAM * C.Repr);
    if (T < 0.0 || P < 0.0) stop_below_zero(deck_number(a, n), T, P, f.rho, f.re, f.q2);
    r[q.c] = sound_speed(a, rkn, T, wbar);
    r[q.H] = (P / (C.Repr * C.GAM) + f.re) / f.rho;
    r[q.rho] = f.rho;
    library_blocks(a, rkn, rtl, q, r, T, P);
    return true;
  };
  const int32_t inode = C.INODE;
  if (THARSIL_NODE_RANGES(inode) == 1) {
    for (int32_t n = 1; n <= inode; ++n) record(n, a.rknwrk.data(), a.rtlwrk.data(), true);
    return;
  }
  // In threads, each thread with the libraries' reals of its own; a node
  // with no temperature is left to the calling thread, which stops at the
  // first in node order.
  const rgas::WorkerStart start_of{MIX, a.rknwrk, a.rtlwrk};
  rgas::RangeLibraries lib(start_of);
  guarded_node_loop(
      inode, NodeTail::OwnRange,
      [&](int32_t n, const NodeRange& range) {
        return record(n, lib.reals(n, range), lib.transport(n, range), false);
      },
      [&](int32_t n) { record(n, a.rknwrk.data(), a.rtlwrk.data(), true); });
  C.LNOD = inode;
}

}  // namespace tharsil
