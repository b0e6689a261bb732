// The kernels of the reacting step on single elements and nodes.  A mixture
// of one perfect-gas species must give the perfect-gas kernels' values; a
// uniform state gives no dissipation; mass fractions of one composition stay
// in proportion; the production rates enter as they are handed over; the
// viscous and diffusion terms of linear profiles are the fluxes' integrals.
#include "solver/realgas/rgas_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/message.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "tests/compressible/gas_cases.hpp"

namespace tharsil {
namespace {

using namespace gas_test;

// Records of a perfect-gas state: the element record (rho, u, p, c, H, Y)
// and the node's uold record (T, u, p, c, H, rho, [lambda, mu], Y, ...).
struct Records {
  std::vector<double> elm, node;
};

class RgasKernels : public GasFixture {
 protected:
  // A run of idim dimensions with ns species (Kmix 1) in its node rows.
  void run(int idim, int ns = 1, int ivsco = 0) {
    gas_run(idim);
    C.Kmix = 1;
    C.Nspecs = ns;
    C.KREACT = 0;
    C.IVSCO = ivsco;
    C.Kduff = C.Kenduf = 0;
    C.KMIDEF = C.IDEF + ns;
    size_records();
  }
  void size_records() {
    RGS.Lelmdo = C.KMIDEF + 2;
    RGS.LUOLD = C.KMIDEF + 2 * C.IVSCO + 3 + C.Nspecs * (C.KREACT + C.Kduff + C.Kenduf);
  }
  // Records of the conservative perfect-gas state U with mass fractions Y.
  Records records(const St& U, std::vector<double> Y = {}) {
    const int idef = C.IDEF, nv = idef - 2;
    if (Y.empty()) Y.assign(static_cast<std::size_t>(C.Nspecs), 1.0 / C.Nspecs);
    Records r;
    r.elm.assign(static_cast<std::size_t>(RGS.Lelmdo), 0.0);
    r.node.assign(static_cast<std::size_t>(RGS.LUOLD), 0.0);
    const UoldPos q = uold_positions();
    const double rho = U[0];
    double q2 = 0;
    for (int k = 0; k < nv; ++k) q2 += (U[1 + k] / rho) * (U[1 + k] / rho);
    const double p = (C.GAM - 1.0) * (U[idef - 1] - 0.5 * rho * q2);
    const double c = sound(rho, p), H = (U[idef - 1] + p) / rho;
    r.elm[0] = rho;
    for (int k = 0; k < nv; ++k) r.elm[1 + k] = r.node[q.u + k] = U[1 + k] / rho;
    r.elm[idef - 1] = r.node[q.p] = p;
    r.elm[idef] = r.node[q.c] = c;
    r.elm[idef + 1] = r.node[q.H] = H;
    r.node[q.rho] = rho;
    r.node[q.T] = C.GAM * p / rho;
    for (int k = 0; k < C.Nspecs; ++k) r.elm[idef + 2 + k] = r.node[q.Y + k] = Y[k];
    return r;
  }
  std::vector<double> out = std::vector<double>(RGAS_MAXK, 0.0);
};

// Three distinct states: the predicted element state, its average and the node.
struct Trio {
  St P, E, N;
};
Trio trio(int idim) {
  const double z = idim == 3 ? 1.0 : 0.0;
  return {state(1.1, {0.3, 0.2, -0.1 * z}, 2.6), state(1.0, {0.25, 0.15, 0.05 * z}, 2.4),
          state(0.8, {0.1, -0.2, 0.1 * z}, 1.9)};
}

TEST_F(RgasKernels, OneSpeciesGivesThePerfectGasFlux) {
  // The perfect-gas method 3 (arithmetic sound speed, enthalpy-carrying
  // entropy wave) for every dimension and switch count; the reacting
  // kernel's flow equations and wave strengths agree to rounding.
  for (int idim : {1, 2, 3})
    for (int jwave : {3, 4, 5}) {
      run(idim);
      C.MONO = Method::res;
      C.Jwave = jwave;
      C.DT = 0.05;
      C.VOLEL = 0.7;
      const Trio t = trio(idim);
      const Records P = records(t.P), E = records(t.E), N = records(t.N);
      const double b = 0.4, cy = idim >= 2 ? -0.3 : 0.0, dz = idim == 3 ? 0.2 : 0.0;
      double sp_[NWAVES] = {}, sr[NWAVES] = {};
      ROE_FLUX(t.P.data(), t.E.data(), t.N.data(), nullptr, sp_, b, cy, dz, 1);
      RGAS_BNDNORM(P.elm.data(), E.elm.data(), out.data(), N.node.data(), sr, 0.3, b, cy, dz, 1);
      expect_close(sr, sp_, 5, 1e-12, "wave strengths");

      const double SW[NWAVES] = {0.3, 0.6, 0.2, 0.5, 0.4};
      double pg[MAXDEF], sw[NWAVES];
      std::copy(SW, SW + NWAVES, sw);
      ROE_FLUX(t.P.data(), t.E.data(), t.N.data(), pg, sw, b, cy, dz, 2);
      const double pwal = C.PWAL;
      std::copy(SW, SW + NWAVES, sw);
      RGAS_BNDNORM(P.elm.data(), E.elm.data(), out.data(), N.node.data(), sw, 0.3, b, cy, dz, 2);
      SCOPED_TRACE(testing::Message() << "IDIM " << idim << " Jwave " << jwave);
      expect_close(out.data(), pg, C.IDEF, 1e-12, "flux");
      EXPECT_NEAR(C.PWAL, pwal, 1e-14);
    }
}

TEST_F(RgasKernels, UniformStateHasNoDissipation) {
  // Node and element records equal: the flux of the predicted state alone,
  // the species convected with it; summed over a closed element's nodes
  // (weights summing to zero) the residual vanishes.
  run(2, 3);
  C.MONO = Method::bes;
  const St U = state(1.2, {0.4, -0.3, 0}, 2.5);
  const Records R = records(U, {0.2, 0.5, 0.3});
  double flux[MAXDEF];
  const double w[3][2] = {{0.5, -0.2}, {-0.1, 0.6}, {-0.4, -0.4}};
  std::vector<double> sum(RGAS_MAXK, 0.0);
  for (const auto& g : w) {
    double sw[NWAVES] = {0.5, 0.5, 0.5, 0.5, 0.5};
    RGAS_BNDNORM(R.elm.data(), R.elm.data(), out.data(), R.node.data(), sw, 0.1, g[0], g[1], 0.0,
                 2);
    EUL_FLUX(U.data(), flux, g[0], g[1], 0.0);
    expect_close(out.data(), flux, C.IDEF, 1e-13, "uniform flux");
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(out[C.IDEF + k], flux[0] * R.elm[C.IDEF + 2 + k], 1e-14) << "species " << k;
    for (int k = 0; k < C.KMIDEF; ++k) sum[k] += out[k];
  }
  for (int k = 0; k < C.KMIDEF; ++k) EXPECT_NEAR(sum[k], 0.0, 1e-14) << k;
}

TEST_F(RgasKernels, UniformAxisymmetricStateGivesFluxLessSource) {
  // No jumps: the flux of the state through the node less its radial source
  // with the node's source weight D, in two dimensions and on a line.
  for (int idim : {1, 2}) {
    run(idim, 2);
    C.IAXIAL = 1;
    C.ITYPGE = idim == 1 ? 2 : 1;
    const St U = state(1.2, {0.3, 0.4, 0}, 2.5);
    const Records R = records(U, {0.4, 0.6});
    double sw[NWAVES] = {0.5, 0.5, 0.5, 0.5, 0.5};
    const double D = 0.7, cy = idim == 2 ? -0.2 : 0.0;
    RGAS_BNDNORM(R.elm.data(), R.elm.data(), out.data(), R.node.data(), sw, 0.1, 0.5, cy, D, 2);
    double flux[MAXDEF], src[MAXDEF];
    EUL_FLUX(U.data(), flux, 0.5, cy, 0.0);
    AXIAL_SOURCE(U.data(), src, D);
    for (int k = 0; k < C.IDEF; ++k)
      EXPECT_NEAR(out[k], flux[k] - C.ITYPGE * src[k], 1e-13) << "IDIM " << idim << " entry " << k;
  }
}

TEST_F(RgasKernels, SpeciesOfOneCompositionStayInProportion) {
  // Different states, one composition everywhere: each species equation is
  // its mass fraction times their sum, so the fractions keep summing to 1.
  // The production rates enter as wdot(k) A on top, and nothing else moves.
  run(2, 3);
  C.MONO = Method::wav;
  const Trio t = trio(2);
  const std::vector<double> Y = {0.1, 0.6, 0.3};
  const Records P = records(t.P, Y), E = records(t.E, Y), N = records(t.N, Y);
  double sw[NWAVES] = {0.4, 0.4, 0.4, 0.4, 0.4};
  RGAS_BNDNORM(P.elm.data(), E.elm.data(), out.data(), N.node.data(), sw, 0.3, 0.5, -0.2, 0, 2);
  const std::vector<double> plain = out;
  const double total = out[4] + out[5] + out[6];
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[4 + k], Y[k] * total, 1e-14);

  C.KREACT = 1;
  const double wdot[3] = {-2.0, 1.5, 0.5};
  RGAS_BNDNORM(P.elm.data(), E.elm.data(), out.data(), N.node.data(), sw, 0.3, 0.5, -0.2, 0, 2,
               wdot);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], plain[k]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[4 + k], plain[4 + k] + 0.3 * wdot[k], 1e-15);
}

TEST_F(RgasKernels, ShortWeightsAreReported) {
  // The element-to-node term returns without writing; the far-field and
  // slip-wall terms stop the run.
  run(2);
  EW.IM = 7;
  C.LNOD = 12;
  const Records R = records(state(1.0, {0.1, 0.1, 0}, 2.0));
  std::fill(out.begin(), out.end(), 9.0);
  double sw[NWAVES] = {};
  RGAS_BNDNORM(R.elm.data(), R.elm.data(), out.data(), R.node.data(), sw, 0.1, 1e-10, 0, 0, 2);
  EXPECT_EQ(out[0], 9.0);
  EXPECT_NE(screen().find("IM=           7  I=          12"), std::string::npos) << screen();
  EXPECT_THROW(RGAS_FARFLD(R.elm.data(), R.elm.data(), R.elm.data(), R.node.data(), out.data(), 0,
                           1e-10, 0, 1, 0, 0),
               rt::Stop);
  run(1);
  EXPECT_THROW(RGAS_SLIP1D(R.elm.data(), R.elm.data(), R.node.data(), out.data(), 0, 0, 0),
               rt::Stop);
}

TEST_F(RgasKernels, FarFieldTermChoosesItsOuterState) {
  // Inflow takes the far-field record whatever the element holds; with the
  // dissipation switched off by the side test only the convective part is
  // left, which cancels the element-to-node flux of equal states.
  run(2, 2);
  C.ISIDEF = 1;
  const Records P = records(state(1.1, {0.3, 0.1, 0}, 2.6), {0.3, 0.7});
  const Records F = records(state(1.0, {0.5, 0.0, 0}, 2.5), {1.0, 0.0});
  const Records N = records(state(0.9, {0.4, 0.05, 0}, 2.2), {0.5, 0.5});
  const Records E1 = records(state(1.3, {0.2, 0.0, 0}, 2.9), {0.4, 0.6});
  const Records E2 = records(state(0.7, {0.1, 0.3, 0}, 2.1), {0.9, 0.1});
  std::vector<double> a(RGAS_MAXK), b(RGAS_MAXK);
  // normal (-1, 0): the node's velocity 0.44 points inwards
  RGAS_FARFLD(P.elm.data(), F.elm.data(), E1.elm.data(), N.node.data(), a.data(), -0.5, 0.1, 0, -1,
              0, 0);
  RGAS_FARFLD(P.elm.data(), F.elm.data(), E2.elm.data(), N.node.data(), b.data(), -0.5, 0.1, 0, -1,
              0, 0);
  for (int k = 0; k < C.KMIDEF; ++k) EXPECT_EQ(a[k], b[k]) << k;
  // supersonic outflow along (1, 0) takes the element record instead
  const Records Fast = records(state(0.9, {3.0, 0.0, 0}, 1.0), {0.5, 0.5});
  RGAS_FARFLD(P.elm.data(), F.elm.data(), E1.elm.data(), Fast.node.data(), a.data(), 0.5, 0.1, 0, 1,
              0, 0);
  RGAS_FARFLD(P.elm.data(), F.elm.data(), E2.elm.data(), Fast.node.data(), b.data(), 0.5, 0.1, 0, 1,
              0, 0);
  EXPECT_NE(a[0], b[0]);

  C.ISIDEF = 0;
  double sw[NWAVES] = {1, 1, 1, 1, 1};
  C.MONO = Method::wav;
  RGAS_BNDNORM(P.elm.data(), P.elm.data(), a.data(), P.node.data(), sw, 0.2, 0.5, -0.1, 0, 2);
  RGAS_FARFLD(P.elm.data(), F.elm.data(), P.elm.data(), P.node.data(), b.data(), -0.5, 0.1, 0, 1, 0,
              0);
  for (int k = 0; k < C.IDEF; ++k) EXPECT_NEAR(a[k] + b[k], 0.0, 1e-14) << k;
}

TEST_F(RgasKernels, SlipWallAtRestIsThePressure) {
  run(1, 1);
  const Records R = records(state(1.0, {0, 0, 0}, 2.5));
  RGAS_SLIP1D(R.elm.data(), R.elm.data(), R.node.data(), out.data(), -0.5, 0, 0);
  const double p = R.elm[2];
  EXPECT_EQ(out[0], 0.0);
  EXPECT_NEAR(out[1], -0.5 * p, 1e-15);
  EXPECT_EQ(out[2], 0.0);
  EXPECT_EQ(out[3], 0.0);
}

TEST_F(RgasKernels, StageOneBlocksAreThePerfectGasFluxes) {
  // EMATK from the node records equals FLUX_JAC's from the states, planar and
  // axisymmetric; blocks beyond the dimension stay zero.
  for (int idim : {1, 2, 3})
    for (int axial : {0, 1}) {
      if (idim == 3 && axial) continue;
      run(idim, 2);
      C.IAXIAL = axial;
      const int npe = idim == 1 ? 2 : (idim == 2 ? 4 : 8);
      std::vector<double> states, uold;
      std::vector<int32_t> list;
      for (int n = 1; n <= npe; ++n) {
        const St U = state(1.0 + 0.1 * n, {0.2 * n, -0.1 * n, 0.05 * n}, 2.5 + 0.2 * n);
        const Records R = records(U, {0.25, 0.75});
        states.insert(states.end(), U.begin(), U.begin() + C.IDEF);
        states.push_back(0.25 * U[0]);
        states.push_back(0.75 * U[0]);
        uold.insert(uold.end(), R.node.begin(), R.node.end());
        list.push_back(n);
      }
      FLUX_JAC(0, list, states, npe);
      const NodalVectors pg = EMATK;
      EMATK.a.fill(7.0);
      RGAS_STG1KR(0, list, states, uold, npe);
      SCOPED_TRACE(testing::Message() << "IDIM " << idim << " IAXIAL " << axial);
      for (int v = 1; v <= 6; ++v)
        for (int i = 1; i <= npe; ++i)
          for (int k = 1; k <= C.IDEF; ++k)
            EXPECT_NEAR(EMATK(i, k, v), pg(i, k, v), 1e-13) << "block " << v << " node " << i;
    }
}

TEST_F(RgasKernels, ElementStepIsThePerfectGasStep) {
  run(2, 1);
  const Patch p = plane_patch(1, 4);
  integrate(p, 0);
  std::vector<double> states, uold;
  for (int n = 1; n <= 4; ++n) {
    const St U = state(1.0 + 0.1 * n, {0.3 * n, -0.2, 0}, 2.5 + 0.1 * n);
    states.insert(states.end(), U.begin(), U.begin() + C.IDEF);
    states.push_back(U[0]);
    const Records R = records(U);
    uold.insert(uold.end(), R.node.begin(), R.node.end());
  }
  const ElemIntegrals el = integrals_of(EW);
  const double pg = ELM_DT(states, nullptr, p.list, 1, 0, el, p.coords);
  EXPECT_NEAR(RGAS_ELMDT(uold, p.list, 0, el), pg, 1e-14 * pg);
  // no node with a gradient: the cap
  ElemIntegrals flat = el;
  const double zero[4] = {};
  flat.B1J = flat.C1J = zero;
  EXPECT_EQ(RGAS_ELMDT(uold, p.list, 0, flat), 1e6);
}

TEST_F(RgasKernels, SwitchFromNodeDifferences) {
  // Two line elements 1-2, 2-3 with pressures 1, 2, 4: node 2 has signed
  // sum (2-1) + (2-4) = -1 and absolute sum 3; with NART 2 no sums, so the
  // switch is 1 inviscid and 0 viscous before the clamp.
  run(1, 1);
  C.NEM = 2;
  C.INODE = 3;
  C.NEM2 = 2 * C.NEM;
  std::vector<int32_t> table = {2, 2, 0, 0, 0, 2, 0, 0};
  std::vector<int32_t> list = {1, 2, 2, 3};
  std::vector<double> uold;
  for (double p : {1.0, 2.0, 4.0}) {
    Records R = records(state(1.0, {0, 0, 0}, 2.5));
    R.node[uold_positions().p] = p;
    uold.insert(uold.end(), R.node.begin(), R.node.end());
  }
  std::vector<double> A(3, 0.0), B(3, 0.0), S(3, -1.0);
  C.NART = 6;
  C.DUPR = 1.0;
  C.DLOW = 0.0;
  RGAS_NODWGT(table, list, A, B, S, uold);
  EXPECT_EQ(A[1], -1.0);
  EXPECT_EQ(B[1], 3.0);
  EXPECT_DOUBLE_EQ(S[1], 1.0 / 3.0);
  EXPECT_EQ(S[0], 1.0);
  for (int viscous : {0, 1}) {
    C.IVSCO = viscous;
    C.NART = 2;
    std::fill(A.begin(), A.end(), 0.0);
    std::fill(B.begin(), B.end(), 0.0);
    C.DLOW = 0.1;
    RGAS_NODWGT(table, list, A, B, S, uold);
    for (double s : S) EXPECT_EQ(s, viscous ? 0.1 : 1.0);
  }
}

TEST_F(RgasKernels, StopReportNamesTheElement) {
  run(1, 1);
  MIX.ITFAIL = 1;
  EXPECT_THROW(RGAS_NEGSTOP(42, 100, 1.5e-3, 2950.0), rt::Stop);
  EXPECT_NE(screen().find(" After 1st step, temperature is negative"), std::string::npos);
  EXPECT_NE(screen().find(" Number iterations             =      100"), std::string::npos);
  EXPECT_NE(screen().find(" Mixtured gas temperature      = 0.295000E+04"), std::string::npos);
  EXPECT_EQ(screen().find("element 42"), std::string::npos) << "the block names the element";
  MIX.ITFAIL = 0;
  EXPECT_THROW(RGAS_NEGSTOP(9, 3, 1e-3, -0.5, "node"), rt::Stop);
  EXPECT_NE(screen().find(" Mixtured gas density     = -.500000E+00"), std::string::npos)
      << screen();
  EXPECT_NE(screen().find("node 9"), std::string::npos);
}

// ------------------------------------------------------------ viscous ---

class RgasViscous : public RgasKernels {
 protected:
  // One element of the patch with node records of the given profile: u, v,
  // w, theta and mass fractions from functions of the coordinates.
  template <class Prof>
  void element(int idim, int npe, int ns, Prof prof, int kenduf = 0) {
    run(idim, ns, 1);
    C.Kduff = 1;
    C.Kenduf = kenduf;
    size_records();
    p = idim == 3 ? solid_patch(1) : plane_patch(1, npe);
    integrate(p, 0);
    uold.clear();
    const UoldPos q = uold_positions();
    for (int n = 1; n <= p.nodes(); ++n) {
      std::vector<double> r(static_cast<std::size_t>(RGS.LUOLD), 0.0);
      const double x = p.x(n, 0), y = p.x(n, 1), z = idim == 3 ? p.x(n, 2) : 0.0;
      prof(x, y, z, r.data(), q);
      uold.insert(uold.end(), r.begin(), r.end());
    }
  }
  void visc() { RGAS_VISC(uold, F.data(), G.data(), H.data(), p.list, 0, matrices_of(EW)); }
  Patch p;
  std::vector<double> uold;
  std::vector<double> F = std::vector<double>(RGAS_MAXVISC), G = F, H = F;
};

TEST_F(RgasViscous, SutherlandGasGivesThePerfectGasTerms) {
  // ICHEM 0: the mixture kernel on theta = the perfect-gas temperature gives
  // VISC_PL's stresses and conduction, in 2D and 3D.
  for (int idim : {2, 3}) {
    const int npe = idim == 2 ? 4 : 8;
    std::vector<double> ucons;
    element(idim, npe, 1, [&](double x, double y, double z, double* r, const UoldPos& q) {
      const St U = state(1.0 + 0.1 * x, {0.3 * y - 0.1 * x, 0.2 * x * y + 0.1, 0.1 * z * x},
                         2.4 + 0.1 * x * y);
      const Records R = records(U);
      std::copy(R.node.begin(), R.node.end(), r);
      r[q.T] = C.GAM * (C.GAM - 1.0) *
               (U[C.IDEF - 1] -
                0.5 * (U[1] * U[1] + U[2] * U[2] + (idim == 3 ? U[3] * U[3] : 0.0)) / U[0]) /
               U[0];
      ucons.insert(ucons.end(), U.begin(), U.begin() + C.IDEF);
    });
    C.ICHEM = 0;
    C.KMIDEF = C.IDEF;  // perfect-gas rows for VISC_PL
    std::array<double, MAXVISC> fv{}, gv{}, hv{};
    std::array<double, 2> elavg{0, 0};
    integrate(p, 0);
    VISC_PL(ucons, fv, gv, hv, p.list, 0, matrices_of(EW), elavg);
    C.KMIDEF = C.IDEF + 1;
    integrate(p, 0);
    visc();
    for (int i = 0; i < npe; ++i)
      for (int k = 1; k < C.IDEF; ++k) {
        const int a = i * C.KMIDEF + k, b = i * C.IDEF + k;
        EXPECT_NEAR(F[a], fv[b], 1e-13) << "x node " << i << " entry " << k;
        EXPECT_NEAR(G[a], gv[b], 1e-13) << "y node " << i << " entry " << k;
        EXPECT_NEAR(H[a], hv[b], 1e-13) << "z node " << i << " entry " << k;
      }
  }
}

TEST_F(RgasViscous, SutherlandGasGivesThePerfectGasAxisymmetricTerms) {
  // The axisymmetric kernel on theta = the perfect-gas temperature gives
  // VISC_AX's terms, sources included, off the axis.
  std::vector<double> ucons;
  element(2, 4, 1, [&](double x, double y, double, double* r, const UoldPos& q) {
    const St U = state(1.0 + 0.1 * x, {0.3 * y - 0.1 * x, 0.2 * x * y + 0.1, 0}, 2.4 + 0.1 * x);
    const Records R = records(U);
    std::copy(R.node.begin(), R.node.end(), r);
    r[q.T] = C.GAM * (C.GAM - 1.0) * (U[3] - 0.5 * (U[1] * U[1] + U[2] * U[2]) / U[0]) / U[0];
    ucons.insert(ucons.end(), U.begin(), U.begin() + C.IDEF);
  });
  C.ICHEM = 0;
  C.IAXIAL = 1;
  for (std::size_t i = 1; i < p.coords.size(); i += 2) p.coords[i] += 2.0;  // off the axis
  integrate(p, 0);
  EW.YAVG = 0;
  for (int l = 1; l <= 4; ++l) EW.YAVG += EW.YY(l) / 4;
  C.KMIDEF = C.IDEF;
  std::array<double, MAXVISC> fv{}, gv{}, hv{};
  VISC_AX(ucons, fv, gv, hv, p.list, 0, matrices_of(EW));
  C.KMIDEF = C.IDEF + 1;
  RGAS_VISCAX(uold, F.data(), G.data(), H.data(), p.list, 0, matrices_of(EW));
  for (int i = 0; i < 4; ++i)
    for (int k = 1; k < C.IDEF; ++k) {
      const int a = i * C.KMIDEF + k, b = i * C.IDEF + k;
      EXPECT_NEAR(F[a], fv[b], 1e-13) << "x node " << i << " entry " << k;
      EXPECT_NEAR(G[a], gv[b], 1e-13) << "r node " << i << " entry " << k;
      EXPECT_NEAR(H[a], hv[b], 1e-13) << "source node " << i << " entry " << k;
    }
}

TEST_F(RgasViscous, LinearProfilesGiveTheirFluxes) {
  // u = a x, rho D Y_1 = b x at rest otherwise: node i's x-row is the flux
  // times the integral of N_i,x (B1J); a uniform state gives nothing.
  const double a = 0.3, b = 0.2;
  element(2, 4, 2, [&](double x, double, double, double* r, const UoldPos& q) {
    r[q.u] = a * x;
    r[q.T] = 1.0;
    r[q.rho] = 2.0;
    r[q.mu] = 1.5;
    r[q.lambda] = 1.0;
    r[q.Y] = 0.5 + 0.1 * x;
    r[q.Y + 1] = 0.5 - 0.1 * x;
    r[q.diff] = b / (2.0 * 0.1);
    r[q.diff + 1] = b / (2.0 * 0.1);
  });
  C.ICHEM = 1;
  visc();
  const double re = C.Redn * C.Refu * C.Refl / C.VISC;
  const double mup = 1.5 / re * 0.6666666865348816;
  const int km = C.KMIDEF;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(F[(i - 1) * km + 1], 2.0 * mup * a * EW.B1J(i), 1e-12) << i;
    // d(rho D Y_1)/dx = 2 * (b / 0.2) * 0.1 = b; Y_2 the opposite
    EXPECT_NEAR(F[(i - 1) * km + 4], b * EW.B1J(i), 1e-13) << i;
    EXPECT_NEAR(F[(i - 1) * km + 5], -b * EW.B1J(i), 1e-13) << i;
    EXPECT_NEAR(G[(i - 1) * km + 4], 0.0, 1e-13) << i;
    EXPECT_EQ(F[(i - 1) * km], 0.0);
  }
  // no diffusion asked: the species entries stay zero
  C.Kduff = 0;
  visc();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(F[i * km + 4], 0.0);

  element(2, 3, 1, [&](double, double, double, double* r, const UoldPos& q) {
    r[q.u] = 0.2;
    r[q.u + 1] = -0.1;
    r[q.T] = 1.3;
    r[q.rho] = 1.0;
    r[q.mu] = r[q.lambda] = 1.0;
    r[q.Y] = 1.0;
    r[q.diff] = 0.4;
  });
  C.ICHEM = 1;
  visc();
  for (int e = 0; e < 3 * C.KMIDEF; ++e) {
    EXPECT_NEAR(F[e], 0.0, 1e-13) << e;
    EXPECT_NEAR(G[e], 0.0, 1e-13) << e;
  }
}

TEST_F(RgasViscous, DiffusionCarriesItsEnthalpy) {
  // rho D Y_1 = b x, rho D Y_2 = -b x with enthalpies 2 and 0.5: the energy
  // rows gain (2 b - 0.5 b) times the integral of N_i,x.
  const double b = 0.2;
  auto prof = [&](double x, double, double, double* r, const UoldPos& q) {
    r[q.T] = 1.0;
    r[q.rho] = 2.0;
    r[q.mu] = r[q.lambda] = 1.0;
    r[q.Y] = 0.5 + 0.1 * x;
    r[q.Y + 1] = 0.5 - 0.1 * x;
    r[q.diff] = r[q.diff + 1] = b / (2.0 * 0.1);
    r[q.h] = 2.0;
    r[q.h + 1] = 0.5;
  };
  C.ICHEM = 1;
  element(2, 4, 2, prof, 1);
  C.ICHEM = 1;
  visc();
  const std::vector<double> with = F;
  C.Kenduf = 0;
  integrate(p, 0);
  visc();
  const int km = C.KMIDEF;
  for (int i = 1; i <= 4; ++i)
    EXPECT_NEAR(with[(i - 1) * km + 3] - F[(i - 1) * km + 3], 1.5 * b * EW.B1J(i), 1e-13) << i;
}

TEST_F(RgasViscous, TestNodeViscosityWeightsItsRow) {
  // Doubling node 1's viscosity and conductivity doubles node 1's row only.
  auto prof = [](double x, double y, double, double* r, const UoldPos& q) {
    r[q.u] = 0.3 * y + 0.1 * x * x;
    r[q.u + 1] = -0.2 * x * y;
    r[q.T] = 1.0 + 0.2 * x;
    r[q.rho] = 1.0;
    r[q.mu] = r[q.lambda] = 1.0 + 0.1 * y;
    r[q.Y] = 1.0;
  };
  element(2, 4, 1, prof);
  C.ICHEM = 1;
  visc();
  const std::vector<double> F0 = F, G0 = G;
  const UoldPos q = uold_positions();
  const int n1 = p.list[0];
  uold[(n1 - 1) * RGS.LUOLD + q.mu] *= 2.0;
  uold[(n1 - 1) * RGS.LUOLD + q.lambda] *= 2.0;
  integrate(p, 0);
  visc();
  const int km = C.KMIDEF;
  for (int k = 1; k < C.IDEF; ++k) {
    EXPECT_NEAR(F[k], 2.0 * F0[k], 1e-13) << k;
    EXPECT_NEAR(G[k], 2.0 * G0[k], 1e-13) << k;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(F[i * km + k], F0[i * km + k]);
  }
}

}  // namespace
}  // namespace tharsil
