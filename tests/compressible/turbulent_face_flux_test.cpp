// The turbulent face kernels: no dissipation between equal states, the flow
// dissipation as the upwind part of the Roe flux, the upwinding of k and
// epsilon as passive scalars, the convective flux and the short vector.
#include "solver/compressible/turbulent_face_flux.hpp"

#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "tests/compressible/turbulence_cases.hpp"

namespace tharsil {
namespace {

using namespace turb_test;
using testing_support::lines_of;

class TurbulentFaceFlux : public TurbFixture {};

struct Normal {
  double x, y, z;
};
const Normal kNormals[] = {{0.7, 0, 0}, {0.6, -0.3, 0}, {0.4, 0.5, -0.2}};

TEST_F(TurbulentFaceFlux, EqualStatesGiveNoDissipation) {
  const std::array<double, 5> sw = {0.3, 0.5, 0.7, 0.2, 0.9};
  for (int idim : {1, 2, 3})
    for (int iaxial : {0, 1})
      for (int mono : {1, 2, 3, 4, 5, 6, 7})
        for (int jwave : {3, 4, 5}) {
          if (iaxial && idim == 3) continue;
          turbulent_run(idim);
          C.IAXIAL = iaxial;
          C.MONO = Method{mono};
          C.Jwave = jwave;
          C.LIMYEE = mono % 2;
          C.DTEL = 0.4;
          const TSt U = tstate(1.2, {0.3, -0.4, 0.2}, 0.9, 0.05, 0.02);
          const Normal n = kNormals[idim - 1];
          std::array<double, MAXDEF + 2> out;
          out.fill(9.0);
          TFACE_DISS(U.data(), U.data(), out.data(), sw.data(), n.x, n.y, 0.3);
          KE_FACE_DISS(U.data(), U.data(), out.data(), n.x, n.y, 0.3);
          for (int q = 0; q < C.KMIDEF; ++q)
            EXPECT_NEAR(out[q], 0.0, 1e-14)
                << idim << " " << iaxial << " " << mono << " " << jwave << " " << q;
        }
}

TEST_F(TurbulentFaceFlux, FlowDissipationIsTheUpwindPartOfTheRoeFlux) {
  // ROE_FLUX = Euler flux of the central state - |n| D [+ the axisymmetric
  // jump X - the source of the left state]
  std::array<double, 5> sw = {0.3, 0.5, 0.7, 0.2, 0.9};
  for (int idim : {1, 2, 3})
    for (int iaxial : {0, 1})
      for (int mono : {1, 2, 3, 4, 5, 6, 7})
        for (int jwave : {3, 4, 5}) {
          if (iaxial && idim != 2) continue;
          turbulent_run(idim);
          C.IAXIAL = iaxial;
          C.ITYPGE = 2;
          C.MONO = Method{mono};
          C.Jwave = jwave;
          C.DTEL = 0.4;
          C.ESION = 0.2;
          const TSt L = tstate(1.2, {0.3, -0.4, 0.2}, 0.9, 0.05, 0.02);
          const TSt R = tstate(1.0, {0.1, 0.2, -0.1}, 1.1, 0.07, 0.01);
          const TSt UC = tstate(1.1, {0.2, -0.1, 0.05}, 1.0, 0.06, 0.015);
          const Normal n = kNormals[idim - 1];
          const double nz = iaxial ? 0.35 : n.z;
          std::array<double, MAXDEF + 2> out{}, roe{}, eul{};
          TFACE_DISS(L.data(), R.data(), out.data(), sw.data(), n.x, n.y, nz);
          ROE_FLUX(UC.data(), L.data(), R.data(), roe.data(), sw.data(), n.x, n.y, nz, 2);
          EUL_FLUX(UC.data(), eul.data(), n.x, n.y, nz);
          double src[MAXDEF] = {};
          if (iaxial) {  // the left state's source, which ROE_FLUX subtracts
            const double v = L[2] / L[0],
                         p = (C.GAM - 1) * (L[3] - 0.5 * (L[1] * L[1] + L[2] * L[2]) / L[0]);
            src[0] = nz * L[2];
            src[1] = nz * L[1] * v;
            src[2] = nz * L[2] * v;
            src[3] = nz * (L[3] + p) * v;
          }
          for (int q = 0; q < C.IDEF; ++q)
            EXPECT_NEAR(out[q], roe[q] - eul[q] + C.ITYPGE * src[q], 1e-12)
                << idim << " " << iaxial << " " << mono << " " << jwave << " " << q;
        }
}

TEST_F(TurbulentFaceFlux, TurbulenceIsUpwindedAsAPassiveScalar) {
  for (int idim : {1, 2, 3}) {
    turbulent_run(idim);
    const Normal n = kNormals[idim - 1];
    const double an =
        std::sqrt(n.x * n.x + (idim >= 2 ? n.y * n.y : 0) + (idim == 3 ? n.z * n.z : 0));
    const std::array<double, 3> vel = {0.3, -0.4, 0.2};
    double un = vel[0] * n.x;
    if (idim >= 2) un += vel[1] * n.y;
    if (idim == 3) un += vel[2] * n.z;
    un /= an;
    // only k and epsilon jump: -rho |u.n| |n| times their jumps
    const TSt L = tstate(1.2, vel, 0.9, 0.05, 0.02), R = tstate(1.2, vel, 0.9, 0.08, 0.01);
    std::array<double, MAXDEF + 2> out{};
    KE_FACE_DISS(L.data(), R.data(), out.data(), n.x, n.y, n.z);
    EXPECT_NEAR(out[C.IDEF], -1.2 * std::abs(un) * an * 0.03, 1e-13) << idim;
    EXPECT_NEAR(out[C.IDEF + 1], -1.2 * std::abs(un) * an * -0.01, 1e-13) << idim;
    // uniform k and epsilon carried by a jumping flow: the two terms are
    // the same mass dissipation times k and times epsilon
    const TSt A = tstate(1.2, vel, 0.9, 0.05, 0.02),
              B = tstate(0.9, {0.1, 0.2, -0.1}, 1.1, 0.05, 0.02);
    KE_FACE_DISS(A.data(), B.data(), out.data(), n.x, n.y, n.z);
    EXPECT_NE(out[C.IDEF], 0.0);
    EXPECT_NEAR(out[C.IDEF] / 0.05, out[C.IDEF + 1] / 0.02, 1e-12) << idim;
  }
  // axisymmetric: the radial source rho v k of the jump joins, weighted by nz
  turbulent_run(2);
  C.IAXIAL = 1;
  C.ITYPGE = 2;
  const TSt L = tstate(1.2, {0.3, -0.4, 0}, 0.9, 0.05, 0.02),
            R = tstate(1.2, {0.3, -0.4, 0}, 0.9, 0.08, 0.01);
  std::array<double, MAXDEF + 2> out{};
  KE_FACE_DISS(L.data(), R.data(), out.data(), 0.6, -0.3, 0.25);
  const double an = std::hypot(0.6, -0.3), un = (0.3 * 0.6 + 0.4 * 0.3) / an;
  EXPECT_NEAR(out[4], -1.2 * un * an * 0.03 + 2 * 0.25 * 1.2 * -0.4 * 0.03, 1e-13);
  EXPECT_NEAR(out[5], -1.2 * un * an * -0.01 + 2 * 0.25 * 1.2 * -0.4 * -0.01, 1e-13);
}

// The faces in lanes give each lane the bits of TFACE_DISS and
// KE_FACE_DISS: every method, both entropy-fix widths (some lanes fixed,
// some not), 1D to 3D, a different node state, face vector, switches and
// step in each lane.
template <int NV>
void expect_lanes_match_scalar() {
  const TSt L = tstate(1.2, {0.9, 0.3, -0.2}, 1.1, 0.05, 0.02);
  const gas::RoeSide<NV> left =
      gas::roe_side(gas::primitives<NV>(L.data(), C.GAM), C.GAM, C.MONO == Method::res);
  const TSt nodes[gas::LANES] = {tstate(1.0, {1.0, 0.0, 0.1}, 1.0, 0.07, 0.01),
                                 tstate(0.7, {-0.4, 0.6, 0.2}, 0.5, 0.02, 0.03),
                                 tstate(1.4, {0.05, -0.02, 0.0}, 1.6, 0.05, 0.02),
                                 tstate(1.25, {0.95, 0.28, -0.21}, 1.12, 0.09, 0.005)};
  const Normal normals[gas::LANES] = {
      {0.5, 0.2, -0.1}, {-0.3, 0.7, 0.4}, {0.02, -0.6, 0.3}, {-0.45, -0.1, -0.25}};
  gas::FaceLanes<NV> R{};
  gas::Lane kr[2];
  for (int l = 0; l < gas::LANES; ++l) {
    const gas::RoeSide<NV> side =
        gas::roe_side(gas::primitives<NV>(nodes[l].data(), C.GAM), C.GAM, true);
    const double g[3] = {normals[l].x, C.NDIM1 >= 2 ? normals[l].y : 0.0,
                         C.NDIM1 == 3 ? normals[l].z : 0.0};
    double sw[NWAVES];
    for (int j = 0; j < NWAVES; ++j) sw[j] = 0.1 + 0.2 * j + 0.05 * l;
    gas::set_lane(R, l, side, left.s, nullptr, g, sw, 0.01 * (l + 1), 0.3 + 0.15 * l);
    kr[0][l] = nodes[l][C.IDEF];
    kr[1][l] = nodes[l][C.IDEF + 1];
  }
  gas::Lane out[MAXDEF + 2], an;
  turbulent_face_lanes<NV>(left, L.data() + C.IDEF, R, kr, true, out, an);
  for (int l = 0; l < gas::LANES; ++l) {
    double sw[NWAVES];
    for (int j = 0; j < NWAVES; ++j) sw[j] = R.sw[j][l];
    C.DT = R.dt[l];
    C.DTEL = R.dtel[l];
    std::array<double, MAXDEF + 2> want{};
    TFACE_DISS(L.data(), nodes[l].data(), want.data(), sw, R.nx[l], R.ny[l], R.nz[l], l + 1);
    KE_FACE_DISS(L.data(), nodes[l].data(), want.data(), R.nx[l], R.ny[l], R.nz[l], l + 1);
    for (int k = 0; k < C.KMIDEF; ++k)
      EXPECT_EQ(out[k][l], want[k]) << "lane " << l << " entry " << k;
  }
}

TEST_F(TurbulentFaceFlux, LanesGiveTheScalarTermsBitForBit) {
  gas_test::for_lane_cases({1, 2, 3}, {1, 2, 3, 4, 5, 6, 7}, turbulent_run, [] {
    gas::with_velocities(C.IDEF, [](auto nv) { expect_lanes_match_scalar<decltype(nv)::value>(); });
  });
}

TEST_F(TurbulentFaceFlux, ConvectiveFluxOfTheTurbulence) {
  turbulent_run(3);
  const TSt U = tstate(1.3, {0.3, -0.4, 0.2}, 0.9, 0.05, 0.02);
  std::array<double, MAXDEF + 2> fn{};
  KE_NFLUX(U.data(), fn.data(), 0.4, 0.5, -0.2);
  const double un = 0.3 * 0.4 - 0.4 * 0.5 - 0.2 * 0.2;
  EXPECT_NEAR(fn[5], 1.3 * 0.05 * un, 1e-15);
  EXPECT_NEAR(fn[6], 1.3 * 0.02 * un, 1e-15);
  EXPECT_EQ(fn[0], 0.0) << "the flow entries are EUL_FLUX's";
  const TSt rest = tstate(1.3, {0, 0, 0}, 0.9, 0.05, 0.02);
  KE_NFLUX(rest.data(), fn.data(), 0.4, 0.5, -0.2);
  EXPECT_EQ(fn[5], 0.0);
  EXPECT_EQ(fn[6], 0.0);
  turbulent_run(2);  // the z component of a plane run's vector takes no part
  const TSt P = tstate(1.3, {0.3, -0.4, 0}, 0.9, 0.05, 0.02);
  KE_NFLUX(P.data(), fn.data(), 0.4, 0.5, 9.0);
  EXPECT_NEAR(fn[4], 1.3 * 0.05 * (0.12 - 0.2), 1e-15);
}

TEST_F(TurbulentFaceFlux, ShortVectorLeavesTheOutputAlone) {
  EW.IM = 4;
  const TSt L = tstate(1.2, {0.3, -0.4, 0}, 0.9, 0.05, 0.02),
            R = tstate(1.0, {0.1, 0.2, 0}, 1.1, 0.07, 0.01);
  const std::array<double, 5> sw = {1, 1, 1, 1, 1};
  std::array<double, MAXDEF + 2> out;
  out.fill(5.0);
  TFACE_DISS(L.data(), R.data(), out.data(), sw.data(), 1e-10, 0, 0, 9);
  KE_FACE_DISS(L.data(), R.data(), out.data(), 1e-10, 0, 0, 9);
  for (double v : out) EXPECT_EQ(v, 5.0);
  const auto s = lines_of(screen());
  ASSERT_EQ(s.size(), 6u);
  EXPECT_NE(s[0].find("area="), std::string::npos);
  EXPECT_NE(s[1].find("IM="), std::string::npos);
  EXPECT_NE(s[1].find("9"), std::string::npos);
  EXPECT_NE(s[2].find("BJ="), std::string::npos);
  EXPECT_EQ(s[3].substr(0, 6), s[0].substr(0, 6));
  EXPECT_EQ(log(), "") << "the screen only";
}

}  // namespace
}  // namespace tharsil
