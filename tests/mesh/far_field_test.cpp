// Characteristic far-field states against the analytic states: the upwind
// state at supersonic nodes, the Riemann-invariant states at subsonic ones,
// for every far-field option; and the particle phase at far-field nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/mesh/far_field.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;

constexpr double kGam = 1.4;

struct Prim {
  double rho, u, v, w, p;
};

// The analytic boundary state, from the physics rather than the code's
// formulas: the normal speed and sound speed from the two Riemann invariants,
// the density from the entropy of the upwind side, the tangential speed kept
// and the velocity along the upwind velocity's direction.
Prim expected(const Prim& e, const Prim& in, const double n[3], int nfar, bool keep_w) {
  const double g1 = kGam - 1;
  const double une = e.u * n[0] + e.v * n[1] + e.w * n[2];
  const double uni = in.u * n[0] + in.v * n[1] + in.w * n[2];
  const double ce = std::sqrt(kGam * e.p / e.rho), ci = std::sqrt(kGam * in.p / in.rho);
  const double un = (nfar == 3 && uni > 0) ? uni : une;
  const double rminus = une - 2 * ce / g1, rplus = uni + 2 * ci / g1;
  auto along = [&](const Prim& q, double speed, Prim b) {
    const double mag = std::sqrt(q.u * q.u + q.v * q.v + q.w * q.w);
    if (mag * mag <= 1e-6) {
      b.u = b.v = b.w = 0;
    } else {
      b.u = speed * q.u / mag;
      b.v = speed * q.v / mag;
      b.w = keep_w ? speed * q.w / mag : 0.0;
    }
    return b;
  };
  auto tangential = [](const Prim& q, double qn) {
    return std::sqrt(std::fabs(q.u * q.u + q.v * q.v + q.w * q.w - qn * qn));
  };
  if (un >= 0) {
    if (un >= ci || nfar == 4) return in;
    Prim b{};
    double ub;
    if (nfar == 2) {
      ub = 0.5 * (rplus + rminus);
      const double cb = 0.25 * g1 * (rplus - rminus);
      const double s = in.p / std::pow(in.rho, kGam);  // interior entropy
      b.rho = std::pow(cb * cb / (kGam * s), 1 / g1);
      b.p = s * std::pow(b.rho, kGam);
    } else {
      b.p = e.p;
      b.rho = in.rho * std::pow(e.p / in.p, 1 / kGam);
      const double cb = std::sqrt(kGam * b.p / b.rho);
      ub = uni + 2 * (ci - cb) / g1;  // R+ carried out
    }
    const double vt = tangential(in, uni);
    return along(in, std::sqrt(ub * ub + vt * vt), b);
  }
  if (-un >= ce) return e;
  Prim b{};
  const double cb = 0.25 * g1 * (rplus - rminus);
  const double s = e.p / std::pow(e.rho, kGam);  // exterior entropy
  b.rho = std::pow(cb * cb / (kGam * s), 1 / g1);
  b.p = s * std::pow(b.rho, kGam);
  const double ub = 0.5 * (rplus + rminus), vt = tangential(e, une);
  return along(e, std::sqrt(ub * ub + vt * vt), b);
}

std::vector<double> conservative(const Prim& q, int idef) {
  std::vector<double> r = {q.rho, q.rho * q.u};
  if (idef >= 4) r.push_back(q.rho * q.v);
  if (idef >= 5) r.push_back(q.rho * q.w);
  r.push_back(q.p / (kGam - 1) + 0.5 * q.rho * (q.u * q.u + q.v * q.v + q.w * q.w));
  return r;
}

class FarField : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    C.GAM = kGam;
    C.INODE = 2;
  }
  // Far-field node 1 with partner 2; exterior state at node 1 of ustart,
  // interior state at node 2 of U.  Node 1 of U starts as garbage.
  void place(int idim, int idef, const Prim& ext, const Prim& in, const double n[3]) {
    C.IDIM = idim;
    C.IDEF = idef;
    C.KMIDEF = idef;
    const auto e = conservative(ext, idef), i = conservative(in, idef);
    U.assign(2 * idef, 0.0);
    ustart.assign(2 * idef, 0.0);
    for (int k = 0; k < idef; ++k) {
      U[k] = 7.0 + k;
      U[idef + k] = i[k];
      ustart[k] = e[k];
      ustart[idef + k] = e[k];
    }
    fixed.assign(2 * idef, 0);
    normals.assign(2 * idim * 2, 0.0);
    for (int k = 0; k < idim; ++k) normals[k] = n[k];
  }
  std::vector<double> U, ustart, normals;
  std::vector<int32_t> fixed;
  std::vector<int32_t> list = {1, 2};
};

TEST_F(FarField, BoundaryStatesOfEveryRegimeAndOption) {
  struct Case {
    const char* regime;
    int idim, idef, mono;
    Prim ext, in;
    double n[3];
  };
  const double c1 = 1 / kGam;  // pressure of unit sound speed at unit density
  const Case cases[] = {
      {"supersonic inflow", 2, 4, 2, {1, -2.0, 0.3, 0, c1}, {0.9, -1.5, 0.2, 0, 0.6}, {1, 0, 0}},
      {"supersonic outflow", 2, 4, 2, {1, 1.5, 0.1, 0, c1}, {1, 2.0, -0.1, 0, c1}, {1, 0, 0}},
      {"subsonic inflow", 2, 4, 2, {1, -0.5, 0.2, 0, c1}, {0.95, -0.4, 0.1, 0, 0.7}, {1, 0, 0}},
      {"subsonic outflow", 2, 4, 2, {1, 0.5, 0.2, 0, c1}, {0.95, 0.4, 0.1, 0, 0.7}, {1, 0, 0}},
      {"subsonic outflow, oblique normal",
       2,
       4,
       2,
       {1, 0.5, 0.2, 0, c1},
       {0.95, 0.4, 0.3, 0, 0.7},
       {0.6, 0.8, 0}},
      {"exterior inflow, interior outflow",
       2,
       4,
       2,
       {1, -0.2, 0.1, 0, c1},
       {0.95, 0.3, 0.1, 0, 0.7},
       {1, 0, 0}},
      {"normal speed exactly zero",
       2,
       4,
       2,
       {1, 0, 0.3, 0, c1},
       {0.95, 0.2, 0.1, 0, 0.7},
       {1, 0, 0}},
      {"fluid at rest", 2, 4, 2, {1, 0, 0, 0, c1}, {1.05, 0, 0, 0, 0.75}, {1, 0, 0}},
      {"one dimension, subsonic inflow",
       1,
       3,
       2,
       {1, -0.3, 0, 0, c1},
       {0.9, -0.2, 0, 0, 0.65},
       {1, 0, 0}},
      {"three dimensions, subsonic outflow",
       3,
       5,
       2,
       {1, 0.1, 0.2, 0.4, c1},
       {0.9, 0.2, 0.1, 0.5, 0.65},
       {0, 0, 1}},
      {"conical, subsonic inflow",
       2,
       5,
       6,
       {1, -0.4, 0.1, 0.7, c1},
       {0.9, -0.3, 0.1, 0.6, 0.65},
       {1, 0, 0}},
  };
  for (const Case& c : cases) {
    for (int nfar : {2, 3, 4}) {
      C.Nfar = nfar;
      C.MONO = Method{c.mono};
      place(c.idim, c.idef, c.ext, c.in, c.n);
      FAR_CHAR(U, normals, fixed, ustart, list, 1, flow_kind(C));
      const Prim b = expected(c.ext, c.in, c.n, nfar, c.idim == 3 || c.mono == 6);
      const auto want = conservative(b, c.idef);
      for (int k = 0; k < c.idef; ++k)
        EXPECT_NEAR(U[k], want[k], 1e-12 * (1 + std::fabs(want[k])))
            << c.regime << ", Nfar " << nfar << ", variable " << k + 1;
      for (int k = 0; k < c.idef; ++k)
        EXPECT_EQ(U[c.idef + k], conservative(c.in, c.idef)[k]) << c.regime;
    }
  }
}

TEST_F(FarField, UpwindStatesAreTakenWhole) {
  const double c1 = 1 / kGam, n[3] = {1, 0, 0};
  const Prim ext{1, -2.0, 0.3, 0, c1}, in{1, 2.0, -0.1, 0, c1};
  C.Nfar = 2;
  place(2, 4, ext, {0.9, -1.5, 0.2, 0, 0.6}, n);
  FAR_CHAR(U, normals, fixed, ustart, list, 1, flow_kind(C));
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(U[k], ustart[k]) << "supersonic inflow " << k;
  place(2, 4, {1, 1.5, 0.1, 0, c1}, in, n);
  FAR_CHAR(U, normals, fixed, ustart, list, 1, flow_kind(C));
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(U[k], U[4 + k]) << "supersonic outflow " << k;
}

TEST_F(FarField, OutflowAtExteriorPressureKeepsTheInteriorEntropy) {
  const double n[3] = {1, 0, 0};
  const Prim ext{1, 0.5, 0.2, 0, 1 / kGam}, in{0.95, 0.4, 0.1, 0, 0.7};
  C.Nfar = 3;
  place(2, 4, ext, in, n);
  FAR_CHAR(U, normals, fixed, ustart, list, 1, flow_kind(C));
  const double rho = U[0], q2 = (U[1] * U[1] + U[2] * U[2]) / (rho * rho);
  const double p = (U[3] - 0.5 * rho * q2) * (kGam - 1);
  EXPECT_NEAR(p, ext.p, 1e-14);
  EXPECT_NEAR(p / std::pow(rho, kGam), in.p / std::pow(in.rho, kGam), 1e-14);
}

TEST_F(FarField, PrescribedVariablesKeepTheirValues) {
  const double n[3] = {1, 0, 0};
  const Prim ext{1, -0.5, 0.2, 0, 1 / kGam}, in{0.95, -0.4, 0.1, 0, 0.7};
  C.Nfar = 2;
  place(2, 4, ext, in, n);
  fixed[0] = fixed[1] = fixed[2] = fixed[3] = 1;
  const std::vector<double> before = U;
  FAR_CHAR(U, normals, fixed, ustart, list, 1, flow_kind(C));
  EXPECT_EQ(U, before);

  // Density prescribed: the momentum and energy are formed with it.
  place(2, 4, ext, in, n);
  fixed[0] = 1;
  U[0] = 1.2;
  FAR_CHAR(U, normals, fixed, ustart, list, 1, flow_kind(C));
  const Prim b = expected(ext, in, n, 2, false);
  EXPECT_EQ(U[0], 1.2);
  EXPECT_NEAR(U[1], b.rho * b.u, 1e-12);
  const double u = U[1] / 1.2, v = U[2] / 1.2;
  EXPECT_NEAR(U[3], 0.5 * 1.2 * (u * u + v * v) + b.p / (kGam - 1), 1e-12);
}

TEST_F(FarField, BadStatesStopTheRunWithTheirMessages) {
  const double n[3] = {1, 0, 0};
  C.Nfar = 2;
  place(2, 4, {1, 0.5, 0, 0, 1 / kGam}, {1, 0.4, 0, 0, 0.7}, n);
  ustart[0] = 1e-17;
  EXPECT_THROW(FAR_CHAR(U, normals, fixed, ustart, list, 1, flow_kind(C)), rt::Stop);
  auto lines = screen_lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " Fatal error, gas density value is negative !");
  EXPECT_EQ(lines[2], " Farfield node number              =           1");
  EXPECT_EQ(lines[3], " Interior point number             =           2");
  EXPECT_EQ(lines[4], " Density value at farfield         =0.100000E-16");
  EXPECT_EQ(lines[5], " Gas ratio of specific heat, gamma =0.140000E+01");
  EXPECT_EQ(lines[6], " Program will stop !!");
  EXPECT_EQ(log(), screen());

  rt::units::open_memory(6);
  place(2, 4, {1, 0.5, 0, 0, 1 / kGam}, {1, 0.4, 0, 0, -0.5}, n);
  EXPECT_THROW(FAR_CHAR(U, normals, fixed, ustart, list, 1, flow_kind(C)), rt::Stop);
  lines = screen_lines();
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[1], " The value of density or pressure is negative !");
  EXPECT_EQ(lines[3], " Farfield node number     =           1");
  EXPECT_EQ(lines[10], " Interior point number    =           2");
  EXPECT_EQ(lines[15], " pressure value           =-.500000E+00");
  EXPECT_EQ(lines[17], " Program will stop !!");

  // A list entry that names no node of the mesh.
  rt::units::open_memory(6);
  place(2, 4, {1, 0.5, 0, 0, 1 / kGam}, {1, 0.4, 0, 0, 0.7}, n);
  const std::vector<int32_t> bad = {1, 3};
  EXPECT_THROW(FAR_CHAR(U, normals, fixed, ustart, bad, 1, flow_kind(C)), rt::Stop);
  EXPECT_NE(screen().find("holds node 3, which is not one of the 2 nodes"), std::string::npos)
      << screen();
}

TEST(FarList, IndependenceKeptForTheListMadeAndFoundAgainForAnyOther) {
  // Nodes first, then their partners (0: none).
  struct Case {
    const char* what;
    std::vector<int32_t> list;
    bool independent;
  };
  const std::vector<Case> cases = {
      {"rising nodes, partners outside the list", {2, 5, 9, 3, 6, 1}, true},
      {"no partner, or a node its own partner", {2, 5, 9, 0, 5, 10}, true},
      {"nodes not rising", {5, 2, 9, 3, 6, 1}, false},
      {"a node listed twice", {2, 5, 5, 3, 6, 1}, false},
      {"a partner that is a later entry's node", {2, 5, 9, 9, 6, 1}, false},
      {"a partner that is an earlier entry's node", {2, 5, 9, 3, 6, 2}, false},
  };
  for (const Case& c : cases) {
    keep_far_list(c.list, 3);
    EXPECT_EQ(far_entries_independent(c.list, 3), c.independent) << c.what << ", kept";
    for (const Case& other : cases) {
      EXPECT_EQ(far_entries_independent(other.list, 3), other.independent)
          << other.what << ", with \"" << c.what << "\" kept";
    }
  }
  // The kept list changed in place is found again; the first entries of a
  // longer list are not the kept list.
  std::vector<int32_t> list = {2, 5, 9, 3, 6, 1};
  keep_far_list(list, 3);
  list[5] = 5;
  EXPECT_FALSE(far_entries_independent(list, 3));
  list = {2, 5, 9, 3, 6, 1};
  keep_far_list(list, 3);
  const std::vector<int32_t> longer = {2, 5, 9, 3, 6, 1, 9, 2};
  EXPECT_FALSE(far_entries_independent(longer, 4));
  EXPECT_TRUE(far_entries_independent(std::span<const int32_t>(longer).first(6), 3));
}

class ParticlePhase : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    C.INODE = 2;
    C.IDIM = 2;
    C.IDEF = 4;
    C.ISPIE = 4;
    C.KMIDEF = 8;
    reset();
  }
  void reset() {
    U = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 2.0, 0.6, 0.2, 5.0};
    ustart = {1, 1, 1, 1, 0.5, 0.25, 0.1, 1.5, 1, 1, 1, 1, 0, 0, 0, 0};
    fixed.assign(16, 0);
    normals = {1, 0, 0, 0, 0, 0, 0, 0};
  }
  std::vector<double> U, ustart, normals;
  std::vector<int32_t> fixed;
  std::vector<int32_t> list = {1, 2};
};

TEST_F(ParticlePhase, LeavingParticlesTakeThePartnerAndEnteringTheExterior) {
  solfar(U, normals, fixed, ustart, list, 1);  // exterior particles move outward
  EXPECT_EQ(std::vector<double>(U.begin() + 4, U.begin() + 8),
            (std::vector<double>{2.0, 0.6, 0.2, 5.0}));
  EXPECT_EQ(std::vector<double>(U.begin(), U.begin() + 4), (std::vector<double>{1, 1, 1, 1}));

  reset();
  normals[0] = -1;  // now they move inward
  fixed[5] = 1;
  solfar(U, normals, fixed, ustart, list, 1);
  EXPECT_EQ(std::vector<double>(U.begin() + 4, U.begin() + 8),
            (std::vector<double>{0.5, 0, 0.1, 1.5}));
}

TEST_F(ParticlePhase, NegativePartnerConcentrationStopsTheRun) {
  U[12] = -2.0;
  EXPECT_THROW(solfar(U, normals, fixed, ustart, list, 1), rt::Stop);
  const auto lines = screen_lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], " In subroutine solfar");
  EXPECT_EQ(lines[3], " Boundary point =        1");
  EXPECT_EQ(lines[4], " Interior point =        2");
  EXPECT_EQ(lines[5], " Particle concentration at interior point = -.200000E+01");
}

}  // namespace
