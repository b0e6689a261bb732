// The Roe-type fluxes of the reacting step between an element state and a
// node: the element-to-node term with the method's dissipation, the
// far-field term and the one-dimensional slip wall.  The flow part is the
// perfect-gas decomposition with the sound speeds of the mixture records;
// the species equations are added on top.
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/compressible/roe_waves.hpp"
#include "solver/realgas/rgas_kernels.hpp"

namespace tharsil {

using namespace gas;

namespace {

// A record's flow values as the decomposition reads them, velocities beyond
// NDIM1 left 0.
template <int NV>
Prim<NV> record_state(const double* r, int p_at) {
  Prim<NV> s;
  s.rho = r[0];
  const int nd = C.NDIM1 < NV ? C.NDIM1 : NV;
  for (int k = 0; k < nd; ++k) s.u[k] = r[1 + k];
  s.p = r[p_at];
  return s;
}

// The decomposition between the outer record O and the node record N
// along the unit normal nh, without the entropy fix.
template <int NV>
struct Waves {
  Prim<NV> O, N;
  RoeWaves<NV> w;
  double sO = 0, sN = 0;  // sqrt of the two densities
};

template <int NV>
void decompose(Waves<NV>& d, const double* O, const double* N, const double* nh) {
  const int32_t idef = C.IDEF;
  const UoldPos q = uold_positions();
  d.O = record_state<NV>(O, idef - 1);
  d.N = record_state<NV>(N, q.p);
  d.N.rho = N[q.rho];
  const double HO = O[idef + 1], HN = N[q.H];
  d.w = roe_average(d.O, d.N, HO, HN, O[idef], N[q.c]);
  roe_jumps(d.w, d.O, d.N, HO, HN, nh);
  d.sO = std::sqrt(d.O.rho);
  d.sN = std::sqrt(d.N.rho);
}

int species_count() { return C.Kmix == 1 ? C.Nspecs : 0; }

[[noreturn]] void short_weights(const char* kernel, double an, double wx, double wy, double wz,
                                bool log_too) {
  face_vector_note(an, C.LNOD, wx, wy, wz);
  if (log_too) {
    gas::write_if_open(U.ILOG, rt::list_text({"area=", an}));
    gas::write_if_open(U.ILOG, rt::list_text({"IM=", EW.IM, " I=", C.LNOD}));
    gas::write_if_open(U.ILOG, rt::list_text({"BJ=", wx, " CJ=", wy, " DJ=", wz}));
  }
  rt::fatal(std::string(kernel) + ": the weights of node " + std::to_string(C.LNOD) +
            " in element " + std::to_string(EW.IM) + " are shorter than 1.0E-09.");
}

// Radial velocity index: x on a line, y otherwise.
inline int radial() { return C.NDIM1 == 1 ? 0 : 1; }

template <int NV>
bool bndnorm(const double* E1, const double* O, double* out, const double* N, double* S, double A,
             double B, double Cw, double D, int mode, const double* wdot, double* central) {
  constexpr int idef = NV + 2;
  C.PWAL = E1[idef - 1];
  const bool conical = C.MONO == 6 || C.MONO == 7;
  double nh[3];
  const double an = unit_normal(conical ? 3 : C.IDIM, B, Cw, D, nh);
  if (an < MIN_FACE_VECTOR) {
    face_vector_note(an, C.LNOD, B, Cw, D);
    return false;
  }
  Waves<NV> d;
  decompose(d, O, N, nh);
  RoeWaves<NV>& w = d.w;
  entropy_fix(w, entropy_width(w));
  const double l1 = w.lam[0], l2 = w.lam[1], l3 = w.lam[2];
  const double a1 = l1 * w.a1, ap = l2 * w.a2, am = l3 * w.a3, at = l1 * w.rho;
  if (mode == 1) {
    S[0] = a1;
    S[1] = ap;
    S[2] = am;
    S[3] = at;
    S[4] = l1;
    return true;
  }

  // flux of the predicted state through the node
  const Prim<NV> P = record_state<NV>(E1, idef - 1);
  const double H1 = E1[idef + 1];
  double un1 = 0;
  for (int k = 0; k < NV; ++k) un1 += nh[k] * P.u[k];
  const double m = P.rho * un1;
  double F[MAXDEF];
  F[0] = m * an;
  for (int k = 0; k < NV; ++k) F[1 + k] = (P.u[k] * m + nh[k] * P.p) * an;
  F[idef - 1] = P.rho * H1 * un1 * an;

  // MONO 6 blends as 1 does; 3 takes 1's coefficients in wave_coefficients
  double c[5];
  double cS, cN;
  method_coefficients(C.MONO == 6 ? 1 : C.MONO, an, S, w.lam.data(), c, cS, cN);
  double Dv[MAXDEF];
  enthalpy_wave_sum(w, nh, c[0] * l1 * w.a1, c[1] * l2 * w.a2, c[2] * l3 * w.a3, cS * at, cN * l1,
                    Dv);
  for (int k = 0; k < idef; ++k) out[k] = F[k] - Dv[k] * an;
  double Cn[MAXDEF + RGAS_MAX_SPECIES];
  double* E = central ? central : Cn;
  for (int k = 0; k < idef; ++k) E[k] = F[k];

  // axisymmetric terms along the radial velocity
  const bool axial = C.IAXIAL == 1;
  const int r = radial();
  const double kt = C.ITYPGE, c2 = 2.0 * w.c * w.c;
  const double vr = d.O.u[r], vrt = w.u[r], dvr = w.du[r];
  const double X = w.c * w.rho * dvr, ent = w.drho - w.dp / (w.c * w.c);
  if (axial) {
    const double rO = d.O.rho, HO = O[idef + 1];
    double X2[MAXDEF] = {}, X1[MAXDEF] = {};
    X2[0] = D * rO * vr;
    X2[1] = d.O.u[0] * rO * vr * D;
    if (NV >= 2) X2[2] = rO * vr * vr * D;
    X2[idef - 1] = HO * rO * vr * D;
    const double g = c[0] * vrt;
    const double Pp = c[1] * (X + w.dp) * (vrt + w.c) / c2;
    const double Pm = c[2] * (w.dp - X) * (vrt - w.c) / c2;
    const double T = Pp + Pm + g * ent;
    X1[0] = T * D;
    X1[1] = (w.du[0] * g * w.rho + w.u[0] * T) * D;
    if (NV >= 2) X1[2] = (g * w.rho * dvr + T * vrt) * D;
    X1[idef - 1] = (vrt * w.rho * c[0] * (w.dH - dvr * vrt) - g * w.dp + Pp * (w.c * vrt + w.H) +
                    g * ent * w.H + Pm * (w.H - w.c * vrt)) *
                   D;
    for (int k = 0; k < idef; ++k) out[k] += (X1[k] - X2[k]) * kt;
    for (int k = 0; k < idef; ++k) E[k] -= X2[k] * kt;
  }

  // species on top: convected with the predicted state's mass fractions,
  // their dissipation from the jump to them.  The element takes the
  // dissipation's total back from its nodes, so a production that moves
  // every node alike is not damped.
  const int ns = species_count();
  if (ns == 0) return true;
  const double* Y1 = E1 + idef + 2;
  const double* YN = N + uold_positions().Y;
  const double om = 1.0 / (d.sO + d.sN);
  const double sa = ap + a1 + am;
  const double G = an * d.O.rho * un1;
  const bool react = C.KREACT == 1 && wdot != nullptr;
  const double sr = (X + w.dp) * (vrt + w.c) / c2 + ent * vrt + (w.dp - X) * (vrt - w.c) / c2;
  for (int k = 0; k < ns; ++k) {
    const double yt = (YN[k] * d.sN + Y1[k] * d.sO) * om, dy = YN[k] - Y1[k];
    double v = G * Y1[k] - (dy * at + yt * sa) * an, e = G * Y1[k];
    if (react) {
      v += wdot[k] * A;
      e += wdot[k] * A;
    }
    if (axial) {
      v += (yt * sr + vrt * w.rho * dy - Y1[k] * vr * d.O.rho) * D * kt;
      e -= Y1[k] * vr * d.O.rho * D * kt;
    }
    out[idef + k] = v;
    E[idef + k] = e;
  }
  return true;
}

// The decomposition between the outer record O and the node N and its
// boundary dissipation (entropy fix 0.125, every coefficient 1) into Dv.
template <int NV>
void boundary_dissipation(Waves<NV>& d, const double* O, const double* N, const double* nh,
                          double* Dv) {
  decompose(d, O, N, nh);
  RoeWaves<NV>& w = d.w;
  boundary_entropy_fix(w);
  const double l1 = w.lam[0], l2 = w.lam[1], l3 = w.lam[2];
  enthalpy_wave_sum(w, nh, l1 * w.a1, l2 * w.a2, l3 * w.a3, l1 * w.rho, l1, Dv);
}

// The species of a boundary term: ((YO - YN) a_t - Y~ (a1 + a+ + a-)) g +
// m Yc, with the boundary eigenvalues of d; YO the outer mass fractions, Yc
// the convected ones.
template <int NV>
void boundary_species(const Waves<NV>& d, const double* YO, const double* YN, double g, double m,
                      const double* Yc, double* out) {
  const int ns = species_count();
  const RoeWaves<NV>& w = d.w;
  const double om = 1.0 / (d.sO + d.sN);
  const double l1 = w.lam[0];
  const double at = l1 * w.rho, sa = l1 * w.a1 + w.lam[1] * w.a2 + w.lam[2] * w.a3;
  for (int k = 0; k < ns; ++k) {
    const double yt = (YN[k] * d.sN + YO[k] * d.sO) * om;
    out[k] = ((YO[k] - YN[k]) * at - yt * sa) * g + m * Yc[k];
  }
}

template <int NV>
double boundary_normal(const char* kernel, double wx, double wy, double wz, double* nh,
                       bool log_too) {
  const double an = unit_normal(C.IDIM, wx, wy, wz, nh);
  if (an < MIN_FACE_VECTOR) short_weights(kernel, an, wx, wy, wz, log_too);
  return an;
}

template <int NV>
void farfld(const double* E1, const double* F, const double* O, const double* N, double* out,
            double wx, double wy, double wz, double nx, double ny, double nz) {
  constexpr int idef = NV + 2;
  const UoldPos q = uold_positions();
  // inflow, or subsonic outflow of an inviscid run: the far-field state
  const double nf[3] = {nx, ny, nz};
  double unf = 0;
  for (int k = 0; k < NV && k < C.IDIM; ++k) unf += nf[k] * N[q.u + k];
  const bool far = unf < 0.0 || (unf < N[q.c] && C.IVSCO != 1);
  const double* Out = far ? F : O;

  double nh[3];
  const double an = boundary_normal<NV>("RGAS_FARFLD", wx, wy, wz, nh, true);
  Waves<NV> d;
  double Dv[MAXDEF];
  boundary_dissipation(d, Out, N, nh, Dv);

  const Prim<NV> P = record_state<NV>(E1, idef - 1);
  const double wv[3] = {wx, NV >= 2 ? wy : 0.0, NV == 3 ? wz : 0.0};
  double V = 0;
  for (int k = 0; k < NV; ++k) V += wv[k] * P.u[k];
  const double F1 = P.rho * V;
  const double side = C.ISIDEF;
  out[0] = F1 - Dv[0] * an * side;
  for (int k = 0; k < NV; ++k) out[1 + k] = P.u[k] * F1 + wv[k] * P.p - Dv[1 + k] * an * side;
  out[idef - 1] = F1 * E1[idef + 1] - Dv[idef - 1] * an * side;

  // outflow convects the predicted mass fractions
  boundary_species(d, Out + idef + 2, N + q.Y, an * side, V * d.O.rho, (far ? F : E1) + idef + 2,
                   out + idef);
}

template <int NV>
void slip1d(const double* E1, const double* O, const double* N, double* out, double wx, double wy,
            double wz) {
  constexpr int idef = NV + 2;
  double nh[3];
  const double an = boundary_normal<NV>("RGAS_SLIP1D", wx, wy, wz, nh, false);
  // the element-average record mirrored at the wall
  double M[MAXDEF + 2];
  for (int k = 0; k < idef + 2; ++k) M[k] = O[k];
  double v2 = 0;
  for (int k = 0; k < NV; ++k) v2 += nh[k] * O[1 + k];
  for (int k = 0; k < NV; ++k) M[1 + k] = O[1 + k] - 2.0 * v2 * nh[k];
  Waves<NV> d;
  double Dv[MAXDEF];
  boundary_dissipation(d, M, N, nh, Dv);

  const Prim<NV> P = record_state<NV>(E1, idef - 1);
  double v1 = 0;
  for (int k = 0; k < NV; ++k) v1 += nh[k] * P.u[k];
  const double m = P.rho * v1;
  const double F1 = -m * an;
  out[0] = F1 - Dv[0] * an;
  for (int k = 0; k < NV; ++k)
    out[1 + k] = ((2.0 * v1 * nh[k] - P.u[k]) * m + P.p * nh[k]) * an - Dv[1 + k] * an;
  out[idef - 1] = -P.rho * E1[idef + 1] * v1 * an - Dv[idef - 1] * an;

  // the wall passes no species of its own: they go with the wall term's
  // mass in the node's composition, which the wall leaves as it is
  const double* YN = N + uold_positions().Y;
  for (int k = 0; k < species_count(); ++k) out[idef + k] = out[0] * YN[k];
}

}  // namespace

bool RGAS_BNDNORM(const double* E1, const double* O, double* out, const double* N, double* S,
                  double A, double B, double Cw, double D, int mode, const double* wdot,
                  double* central) {
  bool wrote = false;
  with_velocities(C.IDEF, [&](auto nv) {
    wrote = bndnorm<decltype(nv)::value>(E1, O, out, N, S, A, B, Cw, D, mode, wdot, central);
  });
  return wrote;
}

void RGAS_FARFLD(const double* E1, const double* F, const double* O, const double* N, double* out,
                 double wx, double wy, double wz, double nx, double ny, double nz) {
  with_velocities(C.IDEF, [&](auto nv) {
    farfld<decltype(nv)::value>(E1, F, O, N, out, wx, wy, wz, nx, ny, nz);
  });
}

void RGAS_SLIP1D(const double* E1, const double* O, const double* N, double* out, double wx,
                 double wy, double wz) {
  with_velocities(C.IDEF, [&](auto nv) { slip1d<decltype(nv)::value>(E1, O, N, out, wx, wy, wz); });
}

}  // namespace tharsil
