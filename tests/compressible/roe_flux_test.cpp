// The Roe flux: consistency, the Roe property, rotational invariance, the
// entropy fix, the method coefficients and the axisymmetric terms.
#include "solver/compressible/roe_flux.hpp"

#include <algorithm>
#include <cstring>

#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/family/node_sides.hpp"
#include "solver/compressible/roe_lanes.hpp"
#include "tests/compressible/gas_cases.hpp"

namespace tharsil {
namespace {

using namespace gas_test;

// Checks the Roe flux against answers that can be found independently: the Euler flux, a rotated
// copy of the same problem, hand-derived terms, and the scalar routine as reference for the lane
// and node-table versions. A case puts its settings (method, Jwave, Alpha, DTEL, geometry) in the
// shared control values C, builds states with state() and calls roe(), which runs ROE_FLUX in mode
// 2 and returns the flux. Mode 1 is called directly and returns wave strengths in sw instead. The
// routine reads C when it is called, so settings come before the call, and after gas_run where a
// case uses it.
class RoeFlux : public GasFixture {};

// A face vector, not necessarily of unit length: its size scales the flux. In the axisymmetric
// cases z is no direction but the weight of the source term.
struct Normal {
  double x, y, z;
};

// Reference flux of one state through the face. Entries beyond the state's IDEF stay zero, so
// fewer-dimensional cases can use the same array type.
St euler(const St& U, Normal n) {
  St F{};
  EUL_FLUX(U.data(), F.data(), n.x, n.y, n.z);
  return F;
}

// Mode 2 flux with the central state UC kept apart from the left and right states, so a test can
// tell which of the three a term comes from. The switches are taken by value: nothing the call
// does to them reaches the caller. By default all are 1, full dissipation.
St roe(const St& UC, const St& UL, const St& UR, Normal n,
       std::array<double, 5> sw = {1, 1, 1, 1, 1}) {
  St F{};
  ROE_FLUX(UC.data(), UL.data(), UR.data(), F.data(), sw.data(), n.x, n.y, n.z, 2, 1);
  return F;
}

// Indexed by idim - 1; components beyond the dimension are zero. None has unit length, so an error
// in scaling by the face length would show.
const Normal kNormals[] = {{0.7, 0, 0}, {0.6, -0.3, 0}, {0.4, 0.5, -0.2}};

TEST_F(RoeFlux, EqualStatesGiveTheEulerFluxOfTheCentralState) {
  for (int idim : {1, 2, 3})
    for (int mono : {1, 2, 3, 4, 5, 6, 7}) {
      gas_run(idim);
      C.MONO = Method{mono};
      C.Jwave = 5;
      const Normal n = kNormals[idim - 1];
      // With UL = UR = U the jump is zero and the dissipation vanishes for any method and any
      // switches. UC differs from U, so the result can match only if the central flux comes from
      // UC.
      const St U = state(1.1, {0.4, -0.3, 0.2}, 0.9);
      const St UC = state(0.8, {-0.2, 0.5, 0.1}, 1.2);
      const St F = roe(UC, U, U, n, {0.3, 0.6, 0.2, 0.8, 0.5});
      const St want = euler(UC, n);
      expect_close(F.data(), want.data(), C.IDEF, 1e-14, "F");
      // The call also leaves the pressure of the central state, 1.2, in PWAL, not the 0.9 of the
      // two sides.
      EXPECT_DOUBLE_EQ(C.PWAL, 1.2);
    }
}

TEST_F(RoeFlux, EqualStatesGiveOnlyTheShearStrengthInModeOne) {
  for (int mono : {5, 3}) {
    gas_run(2);
    C.MONO = Method{mono};
    const St U = state(1.3, {0.4, -0.3, 0}, 0.9);
    std::array<double, 5> sw{};
    St F;
    // A marker value, to show at the end that F was left alone.
    F.fill(-7.0);
    ROE_FLUX(nullptr, U.data(), U.data(), F.data(), sw.data(), 0.6, -0.8, 0, 1, 1);
    // Here 0.6 * 0.4 + (-0.8) * (-0.3) = 0.48, so the fourth strength is 0.48 * 1.3 = 0.624.
    const double l1 = 0.6 * 0.4 + 0.8 * 0.3;  // |u . n|, n already unit
    EXPECT_NEAR(sw[0], 0.0, 1e-15);
    EXPECT_NEAR(sw[1], 0.0, 1e-15);
    EXPECT_NEAR(sw[2], 0.0, 1e-15);
    EXPECT_NEAR(sw[3], l1 * 1.3, 1e-14);
    // The last strength is the bare eigenvalue 0.48 for method 3 and zero for method 5.
    EXPECT_NEAR(sw[4], mono == 3 ? l1 : 0.0, 1e-14);
    EXPECT_EQ(F[0], -7.0) << "mode 1 writes no flux";
  }
}

TEST_F(RoeFlux, SupersonicStatesGiveTheUpwindFlux) {
  // entropy fix inactive (ESION 0.001 far below every eigenvalue): the
  // dissipation is exactly the flux jump, F(UC) - (F(UR) - F(UL)).
  C.Jwave = 5;
  for (int idim : {1, 2, 3})
    for (double dir : {1.0, -1.0}) {
      gas_run(idim);
      C.Jwave = 5;
      const Normal n = kNormals[idim - 1];
      const double nn = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      // The velocity s n has the component s |n| = 3 dir along the unit normal. In 1D, |n| = 0.7
      // gives s = 4.286 and a velocity of 3; all eigenvalues then have the sign of dir.
      const double s = 3.0 * dir / nn;  // well above the sound speed along n
      const St UL = state(1.0, {s * n.x, s * n.y + 0.1, s * n.z - 0.2}, 0.8);
      const St UR = state(0.9, {1.1 * s * n.x, s * n.y - 0.1, s * n.z}, 0.7);
      // Taking the downwind state as central makes the sum collapse: for dir > 0, F(UR) - (F(UR) -
      // F(UL)) = F(UL). For dir < 0 the jump changes sign and F(UR) remains.
      const St& UC = dir > 0 ? UR : UL;
      const St F = roe(UC, UL, UR, n);
      const St want = euler(dir > 0 ? UL : UR, n);
      expect_close(F.data(), want.data(), C.IDEF, 1e-12, dir > 0 ? "rightward" : "leftward");
    }
}

// Rotation matrices of 2D and 3D.
std::array<double, 9> rotation(int idim) {
  // In 2D the turn is about z, so a zero third component stays zero.
  if (idim == 2) {
    const double a = 0.83;
    return {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
  }
  // Three unrelated angles, turned about x, then y, then z, mix all components, so that no axis is
  // favoured.
  const double a = 0.4, b = -1.1, g = 2.3;
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  const double cg = std::cos(g), sg = std::sin(g);
  return {ca * cb,
          ca * sb * sg - sa * cg,
          ca * sb * cg + sa * sg,
          sa * cb,
          sa * sb * sg + ca * cg,
          sa * sb * cg - ca * sg,
          -sb,
          cb * sg,
          cb * cg};
}

// Product Q v with Q stored row by row.
std::array<double, 3> rotate(const std::array<double, 9>& Q, std::array<double, 3> v) {
  return {Q[0] * v[0] + Q[1] * v[1] + Q[2] * v[2], Q[3] * v[0] + Q[4] * v[1] + Q[5] * v[2],
          Q[6] * v[0] + Q[7] * v[1] + Q[8] * v[2]};
}

TEST_F(RoeFlux, RotatingStatesAndNormalRotatesTheMomentumFlux) {
  for (int idim : {2, 3})
    for (int mono : {1, 3, 5}) {
      gas_run(idim);
      C.MONO = Method{mono};
      C.Jwave = 5;
      const auto Q = rotation(idim);
      // Third components are zero in 2D, where the state has no place for them.
      const std::array<double, 3> uL = {0.3, -0.2, idim == 3 ? 0.25 : 0};
      const std::array<double, 3> uR = {0.1, 0.35, idim == 3 ? -0.15 : 0};
      const std::array<double, 3> uC = {0.2, 0.1, idim == 3 ? 0.05 : 0};
      const std::array<double, 3> n = {0.4, -0.7, idim == 3 ? 0.3 : 0};
      // Five different switches, so that the waves are scaled unequally and the invariance must
      // hold wave by wave, not just for the total dissipation.
      const std::array<double, 5> sw = {0.3, 0.6, 0.9, 0.4, 0.7};
      const St F = roe(state(1.0, uC, 1.0), state(1.2, uL, 1.1), state(0.9, uR, 0.8),
                       {n[0], n[1], n[2]}, sw);
      const auto rn = rotate(Q, n);
      const St G = roe(state(1.0, rotate(Q, uC), 1.0), state(1.2, rotate(Q, uL), 1.1),
                       state(0.9, rotate(Q, uR), 0.8), {rn[0], rn[1], rn[2]}, sw);
      // In 2D, F[3] is the energy flux, not a momentum, so it must not enter the rotation.
      std::array<double, 3> m = {F[1], F[2], idim == 3 ? F[3] : 0.0};
      const auto rm = rotate(Q, m);
      // Density and energy fluxes are scalars and must come out unchanged; only the momentum
      // entries turn with Q.
      const int e = C.IDEF - 1;
      EXPECT_NEAR(G[0], F[0], 1e-13) << idim << " mono " << mono;
      EXPECT_NEAR(G[e], F[e], 1e-13) << idim << " mono " << mono;
      for (int k = 0; k < idim; ++k)
        EXPECT_NEAR(G[1 + k], rm[k], 1e-13) << idim << " mono " << mono;
    }
}

TEST_F(RoeFlux, EntropyFixJoinsTheEigenvalueContinuously) {
  // equal velocities on both sides: the averaged normal velocity is exactly s,
  // so the entropy-wave eigenvalue |s| crosses the width 0.1 at s = 0.1.
  C.ESION = 0.1;
  C.Jwave = 5;
  auto flux = [](double s) {
    return roe(state(1.0, {0, 0, 0}, 1.0), state(1.0, {s, 0.2, 0}, 1.0),
               state(1.21, {s, 0.3, 0}, 1.04), {1, 0, 0});
  };
  // Steps of 1e-6 sweep s from 0.0995 to 0.1005, across the width. A continuous flux changes by
  // the order of h per step, while a jump in the eigenvalue would stand out far above the bound of
  // 2e-5.
  const double h = 1e-6;
  double worst = 0;
  St prev = flux(0.1 - 500 * h);
  for (int i = -499; i <= 500; ++i) {
    const St F = flux(0.1 + i * h);
    for (int k = 0; k < C.IDEF; ++k) worst = std::max(worst, std::abs(F[k] - prev[k]));
    prev = F;
  }
  EXPECT_LT(worst, 20 * h);
  // below the width the eigenvalue is lifted: at s = 0, (0 + d^2) / (2 d)
  const St U = state(1.0, {0, 0.2, 0}, 1.0);
  std::array<double, 5> sw{};
  // Mode 1 needs neither a central state nor a flux array. With density 1 the fourth strength is
  // the lifted eigenvalue itself: 0.01 / 0.2 = 0.05. At s = d the same formula gives d, which is
  // why the two branches meet.
  ROE_FLUX(nullptr, U.data(), U.data(), nullptr, sw.data(), 1, 0, 0, 1, 1);
  EXPECT_NEAR(sw[3], 0.05, 1e-15);
  C.LIMYEE = 1;  // width scaled by c/3 + |un|
  ROE_FLUX(nullptr, U.data(), U.data(), nullptr, sw.data(), 1, 0, 0, 1, 1);
  // At zero normal velocity the width is 0.1 c / 3, and the lifted eigenvalue is half of it.
  EXPECT_NEAR(sw[3], 0.1 * sound(1.0, 1.0) / 3.0 / 2.0, 1e-14);
}

TEST_F(RoeFlux, EveryMethodAtFullStrengthGivesTheSameFlux) {
  struct Setting {
    const char* name;
    int mono, jwave;
    double alpha, dtel, s;
  };
  // In all rows the effective coefficient is 1, by different routes: 2.0 * 0.5 for scalar alpha
  // dtel. The last three rows pass switches of 0, so they agree only if their methods ignore the
  // switches and use Alpha and DTEL.
  const Setting full[] = {
      {"wave switches 1", 5, 5, 1, 1, 1},       {"conical switches 1", 7, 5, 1, 1, 1},
      {"blend with switches 1", 1, 5, 1, 1, 1}, {"scalar alpha dtel 1", 2, 5, 2.0, 0.5, 0},
      {"conical scalar", 6, 5, 1.0, 1.0, 0},   {"one switch 1", 4, 4, 1, 1, 0}};
  const St UC = state(1.0, {0.2, 0.1, 0}, 1.0), UL = state(1.2, {0.3, -0.2, 0}, 1.1),
           UR = state(0.9, {0.1, 0.35, 0}, 0.8);
  C.Jwave = 5;
  // The reference is taken before the loop changes the method and its coefficients.
  const St ref = roe(UC, UL, UR, {0.4, -0.7, 0});
  for (const Setting& s : full) {
    C.MONO = Method{s.mono};
    C.Jwave = s.jwave;
    C.Alpha = s.alpha;
    C.DTEL = s.dtel;
    const St F = roe(UC, UL, UR, {0.4, -0.7, 0}, {s.s, s.s, s.s, s.s, s.s});
    expect_close(F.data(), ref.data(), C.IDEF, 1e-14, s.name);
  }
}

// The conical one-switch method scales the entropy and shear waves by
// Alpha DTEL and keeps the acoustic waves at Alpha: the flux of the
// per-wave method with those switches.
TEST_F(RoeFlux, ConicalSwitchScalesAllButTheAcousticWaves) {
  const St UC = state(1.0, {0.2, 0.1, 0}, 1.0), UL = state(1.2, {0.3, -0.2, 0}, 1.1),
           UR = state(0.9, {0.1, 0.35, 0}, 0.8);
  const Normal n = {0.4, -0.7, 0};
  C.Jwave = 5;
  // At 0 the acoustic waves alone dissipate, and at 1 both methods reach full strength; 0.3 checks
  // the scaling between.
  for (double dtel : {0.0, 0.3, 1.0}) {
    C.Alpha = 1.0;
    C.MONO = Method::wing_conical;
    // Switches 2 and 3 belong to the acoustic waves and stay at 1; the entropy and shear waves
    // take dtel.
    const St want = roe(UC, UL, UR, n, {dtel, 1.0, 1.0, dtel, dtel});
    C.MONO = Method::conical;
    C.DTEL = dtel;
    const St F = roe(UC, UL, UR, n);
    expect_close(F.data(), want.data(), C.IDEF, 1e-14, "conical switch");
  }
}

TEST_F(RoeFlux, SwitchesAndShearCoefficients) {
  const Normal n = {0.4, -0.7, 0};
  const St UC = state(1.0, {0.2, 0.1, 0}, 1.0);
  // a general pair: switches 0 with three switched waves leave the central flux
  {
    const St F = roe(UC, state(1.2, {0.3, -0.2, 0}, 1.1), state(0.9, {0.1, 0.35, 0}, 0.8), n,
                     {0, 0, 0, 0, 0});
    const St want = euler(UC, n);
    expect_close(F.data(), want.data(), C.IDEF, 1e-15, "switches 0");
  }
  // a pure shear jump (same density, pressure and normal velocity): only the
  // shear terms act; Jwave 3 takes them from switch 1, other counts at full
  // strength
  const double t[2] = {0.7, 0.4};  // tangent to n
  const St UL = state(1.0, {0.1 + 0.2 * t[0], 0.2 + 0.2 * t[1], 0}, 1.0);
  const St UR = state(1.0, {0.1 - 0.3 * t[0], 0.2 - 0.3 * t[1], 0}, 1.0);
  C.Jwave = 5;
  const St full = roe(UC, UL, UR, n);
  const St central = euler(UC, n);
  C.Jwave = 3;
  // Only the first switch is 0, yet the whole dissipation goes: with Jwave 3 the shear terms
  // follow that switch and not the later ones.
  expect_close(roe(UC, UL, UR, n, {0, 1, 1, 1, 1}).data(), central.data(), C.IDEF, 1e-15,
               "jwave 3");
  C.Jwave = 7;
  expect_close(roe(UC, UL, UR, n, {0, 0, 0, 0, 0}).data(), full.data(), C.IDEF, 1e-14, "jwave 7");
  // Guards the two comparisons above: without a noticeable shear dissipation, full and central
  // would coincide and both would pass emptily.
  EXPECT_GT(std::abs(full[1] - central[1]), 1e-3);
}

TEST_F(RoeFlux, BlendedMethodScalesTheDissipationByTheCourantFactor) {
  // an entropy jump alone (only density differs): D = c1 l1 drho (1, u, q^2/2)
  const Normal n = {0.6, 0.8, 0};
  const St UC = state(1.0, {0.5, 0.25, 0}, 1.0), UL = state(1.0, {0.5, 0.25, 0}, 1.0),
           UR = state(1.3, {0.5, 0.25, 0}, 1.0);
  C.DT = 0.3;
  C.VOLEL = 0.6;
  const St F5 = roe(UC, UL, UR, n);
  C.MONO = Method::bes;
  // With the switches at 0 only the Courant part of the blend remains.
  const St F1 = roe(UC, UL, UR, n, {0, 0, 0, 0, 0});
  const St FC = euler(UC, n);
  // h = 0.25 and l1 = 0.3 + 0.2 = 0.5, so the blended method removes 0.125 of what the
  // full-strength flux removes.
  const double h = 0.5 * 0.3 * 1.0 / 0.6, l1 = 0.6 * 0.5 + 0.8 * 0.25;
  for (int k = 0; k < C.IDEF; ++k) EXPECT_NEAR(FC[k] - F1[k], h * l1 * (FC[k] - F5[k]), 1e-14) << k;
}

TEST_F(RoeFlux, AxisymmetricEqualStatesSubtractTheLeftSource) {
  struct Case {
    int idim, itypge;
    Normal n;
  };
  for (const Case& c : {Case{1, 2, {0.7, 0, 0.3}}, Case{2, 1, {0.4, -0.6, 0.25}}}) {
    gas_run(c.idim);
    C.IAXIAL = 1;
    C.ITYPGE = c.itypge;
    // U and UC differ in density, velocity and pressure, so a source built from the central state
    // would not match.
    const St U = state(1.1, {0.4, -0.3, 0}, 0.9), UC = state(0.8, {-0.2, 0.5, 0}, 1.2);
    const St F = roe(UC, U, U, c.n);
    St want = euler(UC, c.n);
    // The radial velocity is the only velocity in 1D and the second one in 2D.
    const double rho = 1.1, u = 0.4, ur = c.idim == 1 ? 0.4 : -0.3, E = U[C.IDEF - 1];
    // In the 1D case 2 * 0.3 * 1.1 * 0.4 = 0.264 is taken from the mass flux. In 2D the radial
    // velocity is negative, so the subtraction raises it by 0.0825.
    want[0] -= c.itypge * c.n.z * rho * ur;
    want[1] -= c.itypge * c.n.z * rho * u * ur;
    if (C.IDEF == 4) want[2] -= c.itypge * c.n.z * rho * ur * ur;
    // Energy is carried with the pressure work, hence E + p with p = 0.9 of the left state.
    want[C.IDEF - 1] -= c.itypge * c.n.z * (E + 0.9) * ur;
    expect_close(F.data(), want.data(), C.IDEF, 1e-14, c.idim == 1 ? "1D" : "2D");
  }
}

TEST_F(RoeFlux, ShortFaceVectorIsReportedAndAddsNothing) {
  EW.IM = 17;
  const St U = state(1.0, {0.1, 0.2, 0}, 1.0), V = state(1.1, {0.0, 0.2, 0}, 1.0);
  St F;
  // Markers in F and sw show that both modes return before writing to either.
  F.fill(-5.0);
  std::array<double, 5> sw = {9, 9, 9, 9, 9};
  ROE_FLUX(U.data(), U.data(), V.data(), F.data(), sw.data(), 1e-10, 0, 0, 2, 3);
  ROE_FLUX(U.data(), U.data(), V.data(), F.data(), sw.data(), 1e-10, 0, 0, 1, 3);
  for (int k = 0; k < C.IDEF; ++k) EXPECT_EQ(F[k], -5.0);
  for (double s : sw) EXPECT_EQ(s, 9.0);
  const auto lines = screen_lines();
  // Three lines from each of the two calls; those checked below are the first call's.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find("area="), std::string::npos);
  EXPECT_NE(lines[1].find("IM="), std::string::npos);
  EXPECT_NE(lines[1].find("17"), std::string::npos);
  EXPECT_NE(lines[1].find(" I="), std::string::npos);
  EXPECT_NE(lines[2].find("BJ="), std::string::npos);
  EXPECT_NE(lines[2].find(" DJ="), std::string::npos);
}

// The faces in lanes give each lane the bits of the scalar flux and wave
// strengths (mode 1): every method, both entropy-fix widths (some lanes
// fixed, some not), 2D, 3D and axisymmetric (the z component the source
// weight), a different node state, face vector, switches and step in each
// lane; axisymmetric, the central state's source too.
template <int NV>
void expect_lanes_match_scalar() {
  const gas::RoeSide<NV> left = gas::roe_side(
      gas::primitives<NV>(state(1.2, {0.9, 0.3, -0.2}, 1.1).data(), C.GAM), C.GAM, C.MONO == Method::res);
  const St UC = state(1.05, {0.8, 0.25, -0.1}, 1.0);
  const gas::Prim<NV> sc = gas::primitives<NV>(UC.data(), C.GAM);
  const St nodes[gas::LANES] = {state(1.0, {1.0, 0.0, 0.1}, 1.0), state(0.7, {-0.4, 0.6, 0.2}, 0.5),
                                state(1.4, {0.05, -0.02, 0.0}, 1.6),
                                state(1.25, {0.95, 0.28, -0.21}, 1.12)};
  const Normal normals[gas::LANES] = {
      {0.5, 0.2, -0.1}, {-0.3, 0.7, 0.4}, {0.02, -0.6, 0.3}, {-0.45, -0.1, -0.25}};
  gas::FaceLanes<NV> R{};
  gas::RoeSide<NV> sides[gas::LANES];
  for (int l = 0; l < gas::LANES; ++l) {
    sides[l] = gas::roe_side(gas::primitives<NV>(nodes[l].data(), C.GAM), C.GAM, true);
    const double g[3] = {normals[l].x, normals[l].y, normals[l].z};
    double sw[NWAVES];
    // Switches differ by wave and by lane, from 0.1 to 1.05, so swapping either index changes the
    // result.
    for (int j = 0; j < NWAVES; ++j) sw[j] = 0.1 + 0.2 * j + 0.05 * l;
    gas::set_lane(R, l, sides[l], sc, UC.data(), g, sw, 0.01 * (l + 1), 0.3 + 0.15 * l);
  }
  gas::Lane F[MAXDEF], E[MAXDEF], an, strengths[NWAVES];
  const bool axial = C.IAXIAL == 1;
  gas::roe_flux_lanes<NV>(left, R, C.NDIM1, C.MONO == Method::res, F, E, an, axial);
  // Zeroed because a planar run leaves it unfilled; it then compares equal to the zero want_q.
  gas::Lane Q[MAXDEF] = {};
  if constexpr (NV >= 2)
    if (axial) gas::central_source_lanes<NV>(R, R.nz, Q);
  gas::strengths_lanes(gas::roe_face_lanes(left, R, C.NDIM1, C.MONO == Method::res), C.MONO == Method::res, strengths);
  for (int l = 0; l < gas::LANES; ++l) {
    double sw[NWAVES], want[MAXDEF], want_e[MAXDEF];
    for (int j = 0; j < NWAVES; ++j) sw[j] = R.sw[j][l];
    // The scalar flux reads the step and DTEL from C, while the lanes carry their own, so C must
    // be set to this lane's values before the scalar call.
    C.DT = R.dt[l];
    C.DTEL = R.dtel[l];
    const double want_an = gas::roe_flux<NV>(UC.data(), sc, left, sides[l], want, want_e, sw,
                                             normals[l].x, normals[l].y, normals[l].z, 2, l + 1);
    // Exact equality on purpose: the lanes must do the same arithmetic in the same order, and a
    // rounding difference counts as a failure.
    EXPECT_EQ(an[l], want_an) << "lane " << l;
    double want_s[NWAVES] = {};
    // Mode 1 has no central state; left.s merely fills the argument.
    gas::roe_flux<NV>(nullptr, left.s, left, sides[l], nullptr, nullptr, want_s, normals[l].x,
                      normals[l].y, normals[l].z, 1, l + 1);
    for (int j = 0; j < NWAVES; ++j) EXPECT_EQ(strengths[j][l], want_s[j]) << "strength " << j;
    double want_q[MAXDEF] = {};
    if (axial) gas::axial_source<NV>(sc, 1, normals[l].z, want_q);
    // Density, NV momenta and energy.
    for (int k = 0; k < NV + 2; ++k) {
      EXPECT_EQ(F[k][l], want[k]) << "lane " << l << " entry " << k;
      EXPECT_EQ(E[k][l], want_e[k]) << "lane " << l << " entry " << k;
      EXPECT_EQ(Q[k][l], want_q[k]) << "lane " << l << " source entry " << k;
    }
  }
}

TEST_F(RoeFlux, LanesGiveTheScalarFluxBitForBit) {
  gas_test::for_lane_cases(
      {2, 3}, {1, 2, 3, 4, 5, 6}, [](int d) { gas_run(d); },
      [] {
        // The number of velocities is a template argument, so the run's dimension is turned into
        // one here.
        if (C.IDIM == 2)
          expect_lanes_match_scalar<2>();
        else
          expect_lanes_match_scalar<3>();
      });
  // axisymmetric, spherical (the source counted twice)
  gas_test::for_lane_cases(
      {2}, {1, 2, 3, 4, 5, 6},
      [](int d) {
        gas_run(d);
        C.IAXIAL = 1;
        C.ITYPGE = 2;
      },
      [] { expect_lanes_match_scalar<2>(); });
}

TEST_F(RoeFlux, LaneColumnsStoredAsNodeRows) {
  // Four lanes' columns into the nodes' rows: whole blocks of four, a pair
  // and a single column after them; entries past nk stay untouched.
  for (const int nk : {1, 2, 4, 5, 6, 7}) {
    SCOPED_TRACE(testing::Message() << nk << " columns");
    gas::Lane c[7];
    for (int k = 0; k < 7; ++k)
      for (int l = 0; l < 4; ++l) c[k][l] = 10.0 * (k + 1) + l;
    // Eight entries for at most seven columns, so an overrun shows even at nk = 7.
    double rows[4][8];
    for (auto& r : rows) std::fill(std::begin(r), std::end(r), -1.0);
    double* const to[4] = {rows[0], rows[1], rows[2], rows[3]};
    gas::store_rows4(c, nk, to);
    for (int l = 0; l < 4; ++l)
      for (int k = 0; k < 8; ++k)
        EXPECT_EQ(rows[l][k], k < nk ? 10.0 * (k + 1) + l : -1.0) << "row " << l << " entry " << k;
  }
}

TEST_F(RoeFlux, NodeSidesFourAtATimeAreTheScalarSidesBitForBit) {
  // Seven nodes (one group of four and three after it) in rows wider than
  // the state, one of them with a negative pressure (no sound speed), planar
  // and axisymmetric; each node's side read back (its density and energy
  // from its own state row) is the side of its state.
  const struct {
    int idim, axial;
  } runs[] = {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}};
  for (const auto& run : runs) {
    const int idim = run.idim;
    SCOPED_TRACE(testing::Message() << "idim " << idim << " axial " << run.axial);
    gas_run(idim);
    C.IAXIAL = run.axial;
    C.INODE = 7;
    // Two extra entries per row make the row stride differ from the state size; stepping by IDEF
    // would read the wrong state from the second node on.
    C.KMIDEF = C.IDEF + 2;
    std::vector<double> rows;
    for (int n = 1; n <= C.INODE; ++n) {
      St U = state(1.0 + 0.1 * n, {0.3 * n, -0.2 + 0.05 * n, 0.1 * n}, 0.7 + 0.02 * n);
      // The kinetic energy of node 3 is at least 0.5 * 1.3 * 0.9^2 = 0.53, far above 0.01, so its
      // pressure is negative.
      if (n == 3) U[C.IDEF - 1] = 0.01;
      rows.insert(rows.end(), U.begin(), U.begin() + C.IDEF);
      rows.insert(rows.end(), {-7.0, -8.0});
    }
    const gas::NodeSides sides = pgas::form_node_sides(rows, false);
    const int w = gas::side_width(C.IDEF);
    ASSERT_EQ(sides.nodes, C.INODE);
    // The table points into rows instead of holding the states, so rows must stay alive and
    // unresized while sides is used.
    ASSERT_EQ(sides.states, rows.data());
    for (int n = 0; n < C.INODE; ++n) {
      // Sized for three velocities, the widest side; narrower ones use the first w entries.
      double want[gas::SideAt<3>::width] = {};
      gas::with_velocities(C.IDEF, [&](auto nv) {
        constexpr int NV = decltype(nv)::value;
        const double* U = rows.data() + n * C.KMIDEF;
        gas::form_side<NV>(U, C.GAM, want);
        // side_of counts nodes from 1, the raw row offsets from 0.
        const gas::RoeSide<NV> got = gas::side_of<NV>(sides, n + 1),
                               own = gas::roe_side_of<NV>(U, C.GAM, true);
        const double a[] = {got.s.rho, got.s.E, got.s.p, got.s.q2, got.H, got.sq, got.c},
                     b[] = {own.s.rho, own.s.E, own.s.p, own.s.q2, own.H, own.sq, own.c};
        // Bits are compared, not values: a not-a-number would fail == even against itself, and
        // here it must match too.
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "node " << n + 1;
        EXPECT_EQ(std::memcmp(got.s.u.data(), own.s.u.data(), NV * sizeof(double)), 0)
            << "node " << n + 1;
      });
      EXPECT_EQ(std::memcmp(sides.rows + n * w, want, w * sizeof(double)), 0)
          << "node " << n + 1;
    }
  }
}

}  // namespace
}  // namespace tharsil
