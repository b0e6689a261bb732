// Element kernels of the conical steps: the stable time step in similarity
// coordinates and the viscous and conduction fluxes with the conical
// substitution d/dz -> -(x d/dx + y d/dy) / z.
#include <algorithm>
#include <array>
#include <cmath>

#include "solver/common/globals.hpp"
#include "solver/common/sutherland.hpp"
#include "solver/compressible/conical/cone.hpp"
#include "solver/compressible/conical/cone_internal.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/node_sides.hpp"
#include "solver/compressible/roe_lanes.hpp"
#include "solver/compressible/time_step.hpp"

namespace tharsil::cone {

namespace {

using gas::lane_of;

struct NodeValues {
  double rho, u, v, w, c;
};

NodeValues values_of(const double* U) {
  const int32_t idef = C.IDEF;
  const double gam = C.GAM;
  NodeValues s{};
  s.rho = U[0];
  // the three velocity quotients in one lane division
  const gas::Lane q = gas::Lane{U[1], idef >= 4 ? U[2] : 0.0, idef >= 5 ? U[3] : 0.0, 0.0} /
                      gas::Lane{s.rho, s.rho, s.rho, 1.0};
  s.u = q[0];
  s.v = idef >= 4 ? q[1] : 0.0;
  s.w = idef >= 5 ? q[2] : 0.0;
  const double T =
      gam * (gam - 1.0) * (U[idef - 1] - 0.5 * s.rho * (s.u * s.u + s.v * s.v + s.w * s.w)) / s.rho;
  s.c = std::sqrt(T);
  return s;
}

// The same from node n's side (its velocities, q^2 and energy those of its
// state, so the same bits).
NodeValues values_of(const gas::NodeSides& sides, int32_t n) {
  const gas::RoeSide<3> r = gas::with_velocities(C.IDEF, [&](auto nv) {
    constexpr int NV = decltype(nv)::value;
    const gas::RoeSide<NV> q = gas::side_of<NV>(sides, n);
    gas::RoeSide<3> t;  // the side's values, unused velocities 0
    t.s.rho = q.s.rho;
    t.s.u = q.s.u;
    t.s.E = q.s.E;
    t.s.p = q.s.p;
    t.s.q2 = q.s.q2;
    return t;
  });
  const double gam = C.GAM;
  NodeValues s{r.s.rho, r.s.u[0], r.s.u[1], r.s.u[2], 0.0};
  s.c = std::sqrt(gam * (gam - 1.0) * (r.s.E - 0.5 * r.s.rho * r.s.q2) / r.s.rho);
  return s;
}

}  // namespace

void SectionDt::form(const ElemIntegrals& el, double xim, double etam) {
  npe = C.NPE;
  k = C.CFL * C.Zloc;
  for (int g = 0, first = 0; first < npe; ++g, first += W) {
    int i[W];  // lanes past the last node repeat it
    for (int l = 0; l < W; ++l) i[l] = first + l < npe ? first + l : npe - 1;
    auto lane = [&](const double* v) { return gas::Lane{v[i[0]], v[i[1]], v[i[2]], v[i[3]]}; };
    b[g] = lane(el.B1J);
    c[g] = lane(el.C1J);
    A[g] = lane(el.A1J);
    S[g] = xim * b[g] + etam * c[g];
    an[g] = gas::lane_sqrt(S[g] * S[g] + b[g] * b[g] + c[g] * c[g]);
  }
}

// Each lane the scalar loop's operations in its order; the smallest step
// taken in node order.
double SectionDt::least(int g, gas::Lane u, gas::Lane v, gas::Lane w, gas::Lane cs,
                        double dt) const {
  const gas::Lane un = b[g] * u + c[g] * v - S[g] * w;
  const gas::Lane dti = gas::lane_abs(A[g] * k / ((gas::lane_abs(un) / an[g] + cs) * an[g]));
  for (int l = 0; l < W && g * W + l < npe; ++l)
    if (dt >= dti[l]) dt = dti[l];
  return dt;
}

double SectionDt::of_nodes(std::span<const double> U, std::span<const int32_t> nodes, int32_t p,
                           const gas::NodeSides& sides) const {
  using gas::Lane;
  const int32_t idef = C.IDEF;
  const double gg = C.GAM * (C.GAM - 1.0);
  double dt = 1.0e6;
  for (int g = 0, first = 0; first < npe; ++g, first += W) {
    Lane rho, u, v, w, E, q2;
    for (int l = 0; l < W; ++l) {
      const int i = first + l < npe ? first + l + 1 : npe;
      const int32_t n = gas::node_of(nodes, p, i);
      gas::node_row(U, n, idef, idef, i);  // checks n
      using At = gas::SideAt<3>;  // a cross-section's three velocities
      const double* r = sides.row<3>(n);
      const double* Un = sides.state(n);
      rho[l] = Un[0];
      u[l] = r[At::u];
      v[l] = r[At::u + 1];
      w[l] = r[At::u + 2];
      E[l] = Un[4];
      q2[l] = u[l] * u[l] + v[l] * v[l] + w[l] * w[l];  // as the side formed it
    }
    dt = least(g, u, v, w, gas::lane_sqrt(gg * (E - 0.5 * rho * q2) / rho), dt);
  }
  return dt;
}

double SectionDt::of_state(const double* UE) const {
  const NodeValues s = values_of(UE);
  double dt = 1.0e6;
  for (int g = 0, first = 0; first < npe; ++g, first += W)
    dt = least(g, lane_of(s.u), lane_of(s.v), lane_of(s.w), lane_of(s.c), dt);
  return dt;
}

double CONE_DT(std::span<const double> U, const double* UE, std::span<const int32_t> nodes,
               int mode, int32_t p, double xim, double etam, const ElemIntegrals& el,
               const gas::NodeSides& sides) {
  double dt = 1.0e6;
  const int32_t npe = C.NPE, idim = C.IDIM, idef = C.IDEF;
  if (npe <= 0 || (idim != 1 && idim != 2)) return dt;
  if (idim == 2 && (mode != 1 || !sides.empty())) {
    SectionDt sd;
    sd.form(el, xim, etam);
    return mode == 1 ? sd.of_nodes(U, nodes, p, sides) : sd.of_state(UE);
  }
  const double k = C.CFL * C.Zloc;
  // A viscous line adds the diffusion speed d / (2 h_i), h_i = A1J(i) / |n_i|,
  // as the other compressible steps do; the conical viscosity carries 1 / Zloc,
  // the conductivity the viscosity's law (CONE_VISC), by which d is raised
  // where the gas is hotter than the reference.
  const bool viscous = idim == 1 && step_diffusion();
  const double sref = C.TC2 / C.Reft;  // Sutherland's constant over the reference
  const Diffusion diff;  // formed once for the element's nodes
  NodeValues s{};
  double d = 0;
  auto diffusion = [&](const double* row) {
    if (!viscous) return;
    const double T = s.c * s.c;
    const SutherlandTerms law = sutherland_terms(T, sref, 1.0);
    const double di = diff.on ? diff.of(row, s.rho, T, idef) : 0.0;
    d = di * std::max(1.0, law.num / law.den) / C.Zloc;
  };
  if (mode != 1) {
    s = values_of(UE);
    diffusion(UE);
  }
  for (int i = 1; i <= npe; ++i) {
    if (mode == 1) {
      const int32_t n = gas::node_of(nodes, p, i);
      const double* u = gas::node_row(U, n, idef, idef, i);  // checks n
      s = sides.empty() ? values_of(u) : values_of(sides, n);
      diffusion(u);
    }
    const double b = el.B1J[i - 1];
    double S, an, un;
    if (idim == 2) {
      const double c = el.C1J[i - 1];
      S = xim * b + etam * c;
      an = std::sqrt(S * S + b * b + c * c);
      un = b * s.u + c * s.v - S * s.w;
    } else {
      S = xim * b;
      an = std::sqrt(S * S + b * b);
      un = b * s.v - S * s.u;
    }
    double speed = std::abs(un) / an + s.c;
    if (viscous) speed += 0.5 * d * an / std::abs(el.A1J[i - 1]);
    const double dti = std::abs(el.A1J[i - 1] * k / (speed * an));
    if (dt >= dti) dt = dti;
  }
  return dt;
}

namespace {

// The element's mean velocity (N components, get(j, u) puts node j's into u),
// in which the work of the stress is taken: the work terms of the element's
// nodes then sum to what the stress does to the mean motion, and the rest,
// the dissipation, heats the gas.  Each node's own velocity lost the
// dissipation from the energy, and an adiabatic wall stayed near the edge
// temperature instead of taking its recovery temperature.
template <int N, class Get>
std::array<double, N> mean_velocity(int npe, Get&& get) {
  std::array<double, N> m{};
  for (int j = 1; j <= npe; ++j) {
    std::array<double, N> u;
    get(j, u);
    for (int k = 0; k < N; ++k) m[k] += u[k];
  }
  for (int k = 0; k < N; ++k) m[k] /= npe;
  return m;
}

// The meridian line's viscous fluxes: the axisymmetric stresses of the axial
// velocity u and the radial velocity v, with d/dr = (1/z) d/dx and
// d/dz = -(x/z) d/dx in the similarity coordinate x = r/z, tested by dN/dx
// (FV) and x dN/dx (HV); the hoop stress, tested by N, goes into FV's
// radial entry.  The line's integrals carry the radius weight w (slot 3:
// dNi dNj w, slot 9: Ni dNj w, slot 18: Ni Nj w); those with one power of
// the radius less take x at the test node.  A plane line has no hoop
// stress and no v / r.  Viscosity, conductivity and x at the test node as
// on a cross-section; the work of the stress in the element's mean velocity.
void visc_line(std::span<const double> U, std::span<const double> xn, double* FV, double* GV,
               double* HV, std::span<const int32_t> nodes, int32_t p, double mu_scale, double S,
               double K) {
  const int32_t npe = C.NPE, idef = C.IDEF;
  const double gam = C.GAM;
  const auto& S3 = EW.SHPMAT[3];
  const auto& S9 = EW.SHPMAT[9];
  const auto& S18 = EW.SHPMAT[18];
  const bool axial = C.IAXIAL == 1;
  auto state = [&](int i, double& u, double& v, double& T) {
    const double* r = gas::node_row(U, gas::node_of(nodes, p, i), idef, idef, i);
    const double rho = r[0];
    u = r[1] / rho;
    v = r[2] / rho;
    T = gam * (gam - 1.0) * (r[idef - 1] - 0.5 * rho * (u * u + v * v)) / rho;
  };
  const auto [um, vm] = mean_velocity<2>(npe, [&](int j, std::array<double, 2>& m) {
    double T;
    state(j, m[0], m[1], T);
  });
  for (int i = 1; i <= npe; ++i) {
    const double xi = xn[static_cast<std::size_t>(gas::node_of(nodes, p, i) - 1)];
    double u, v, Ti;
    state(i, u, v, Ti);
    const SutherlandTerms law = sutherland_terms(Ti, S, 1.0);
    const double mu = law.num / (law.den * mu_scale), k = K * law.num / law.den;
    double* F = FV + (i - 1) * idef;
    double* G = GV + (i - 1) * idef;
    double* H = HV + (i - 1) * idef;
    for (int k = 0; k < idef; ++k) F[k] = G[k] = H[k] = 0.0;
    double Fu = 0, Fv = 0, Hu = 0, Hv = 0, hoop = 0, Tt = 0;
    for (int j = 1; j <= npe; ++j) {
      double uj, vj, Tj;
      state(j, uj, vj, Tj);
      const double a = S3(i, j);         // dNi dNj w
      // the terms of v / r, of an axisymmetric line only
      const double b = axial ? S9(j, i) / xi : 0.0;           // dNi Nj w / x
      const double c = axial ? S9(i, j) / xi : 0.0;           // Ni dNj w / x
      const double d = axial ? S18(i, j) / (xi * xi) : 0.0;  // Ni Nj w / x^2
      const double e = axial ? S9(i, j) : 0.0;
      // divergence (-x du/dx + dv/dx + v/x) tested by dNi: a, b parts
      const double div = -xi * a * uj + a * vj + b * vj;
      const double trz = a * uj - xi * a * vj;     // u' - x v'
      Fu += trz;                                    // tau_rz
      Fv += 2.0 * a * vj - 2.0 / 3.0 * div;        // tau_rr
      Hu += xi * (-2.0 * xi * a * uj - 2.0 / 3.0 * div);  // x tau_zz
      Hv += xi * trz;                               // x tau_rz
      // tau_tt = 2 v/x - 2/3 (-x u' + v' + v/x), tested by Ni w / x
      hoop += 4.0 / 3.0 * d * vj + 2.0 / 3.0 * e * uj - 2.0 / 3.0 * c * vj;
      Tt += a * Tj;
    }
    F[1] = mu * Fu;
    F[2] = mu * (Fv + hoop);
    F[idef - 1] = mu * (um * Fu + vm * Fv) + k * Tt;
    H[1] = mu * Hu;
    H[2] = mu * Hv;
    H[idef - 1] = mu * (um * Hu + vm * Hv) - k * xi * xi * Tt;
  }
}

}  // namespace

void CONE_VISC(std::span<const double> U, std::span<const double> xn, double* FV, double* GV,
               double* HV, std::span<const int32_t> nodes, int32_t p, double zref) {
  const int32_t npe = C.NPE, idef = C.IDEF, idim = C.IDIM;
  const double gam = C.GAM;
  const double Re = C.Redn * C.Refu * C.Refl / C.VISC;
  const double S = C.TC2 / C.Reft;
  // K: the conductivity at the reference temperature.  It follows the
  // viscosity's law (the deck's Prandtl number CP VISC / CONDUT at every
  // temperature): held fixed under a viscosity that grows as T^1.5, the
  // Prandtl number of a hot layer rose past 1 and an adiabatic wall took
  // more than the stagnation temperature.
  const double K = C.CP * C.CONDUT * C.Reft / (C.Refu * C.Refu * C.VISC * C.CP * zref * Re);
  if (idim == 1) {
    visc_line(U, xn, FV, GV, HV, nodes, p, zref * Re, S, K);
    if (npe >= 1) C.Renold = Re;
    return;
  }
  const double two3 = sp(2.0f / 3.0f);
  const auto& Sx = EW.SHPMAT[3];
  const auto& Sy = EW.SHPMAT[4];
  const auto& Sm = EW.SHPMAT[6];
  auto state = [&](int i, double& u, double& v, double& w, double& T) {
    const double* r = gas::node_row(U, gas::node_of(nodes, p, i), idef, idef, i);
    const double rho = r[0];
    u = r[1] / rho;
    v = r[2] / rho;
    w = r[3] / rho;
    T = gam * (gam - 1.0) * (r[idef - 1] - 0.5 * rho * (u * u + v * v + w * w)) / rho;
  };
  const auto [um, vm, wm] = mean_velocity<3>(npe, [&](int j, std::array<double, 3>& m) {
    double T;
    state(j, m[0], m[1], m[2], T);
  });
  for (int i = 1; i <= npe; ++i) {
    const int32_t ni = gas::node_of(nodes, p, i);
    const double xi = xn[static_cast<std::size_t>(int64_t(ni - 1) * idim)];
    const double eta = xn[static_cast<std::size_t>(int64_t(ni - 1) * idim + 1)];
    double u, v, w, Ti;
    state(i, u, v, w, Ti);
    const SutherlandTerms law = sutherland_terms(Ti, S, 1.0);
    const double mu = law.num / (law.den * zref * Re), k = K * law.num / law.den;
    const double a = mu * two3, b = mu * 2.0 / 3.0;
    double* F = FV + (i - 1) * idef;
    double* G = GV + (i - 1) * idef;
    double* H = HV + (i - 1) * idef;
    for (int k = 0; k < idef; ++k) F[k] = G[k] = H[k] = 0.0;
    for (int j = 1; j <= npe; ++j) {
      double uj, vj, wj, Tj;
      state(j, uj, vj, wj, Tj);
      const double Sxx = Sx(i, j), Syy = Sy(i, j), Syy2 = Sy(j, i), Sxy = Sm(i, j), Syx = Sm(j, i);
      const double P = Sxx * xi + Sxy * eta;
      const double Q = Syx * xi + Syy * eta;
      const double R = Sxx * xi * xi + (Sxy + Syx) * xi * eta + Syy * eta * eta;
      const double P2 = Sxx * xi + Syx * eta;
      const double Q2 = Sxy * xi + Syy2 * eta;
      const double X1 = a * (2.0 * Sxx * uj - Sxy * vj + P * wj);
      const double X2 = mu * (Sxx * vj + Sxy * uj);
      const double X3 = mu * (Sxx * wj - P * uj);
      const double Y1 = mu * (Syx * vj + Syy * uj);
      const double Y3 = a * (2.0 * Syy * vj - Syx * uj + Q * wj);
      const double Y2 = mu * (Syy * wj - Q * vj);
      const double Z1 = mu * (P2 * wj - R * uj);
      const double Z2 = mu * (Q2 * wj - R * vj);
      const double Z3 = b * (-2.0 * R * wj - P2 * uj - Q2 * vj);
      F[1] += X1;
      F[2] += X2;
      F[3] += X3;
      F[idef - 1] += X1 * um + X2 * vm + X3 * wm + k * Tj * Sxx;
      G[1] += Y1;
      G[2] += Y3;
      G[3] += Y2;
      G[idef - 1] += Y1 * um + Y3 * vm + Y2 * wm + k * Tj * Syy;
      H[1] += Z1;
      H[2] += Z2;
      H[3] += Z3;
      H[idef - 1] += Z1 * um + Z2 * vm + Z3 * wm - k * Tj * R;
    }
  }
  if (npe >= 1) C.Renold = Re;
}

}  // namespace tharsil::cone
