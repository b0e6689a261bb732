// Worked values and contract cases of the two-dimensional element routines,
// the radial line element and the triangular face integration.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/face_integrals.hpp"
#include "solver/element/workspace.hpp"
#include "tests/element/plane_kinds.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;
using plane_kinds::plane_kinds;
using plane_kinds::PlaneKind;

const PlaneKind& kind(const std::string& name) {
  for (const PlaneKind& k : plane_kinds())
    if (k.name == name) return k;
  throw std::runtime_error("no kind " + name);
}

// |got - want| within 1e-7 of max(|want|, scale).
::testing::AssertionResult near7(double want, double got, double scale = 1.0) {
  const double tol = 1e-7 * std::max(std::fabs(want), scale);
  if (std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << want << ", got " << got;
}

class Element2D : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    EW.IM = 17;
  }
  void controls(int itype, int mono, int iaxial) {
    C.ITYPE = Problem{itype};
    C.MONO = Method{mono};
    C.IAXIAL = iaxial;
  }
  // The kind's nodes on the unit square (quadrilaterals) or, for triangles,
  // the triangle (0,0), (1,0), (0,1) scaled by `s`, mapped linearly.
  void unit_nodes(const PlaneKind& k, double s = 1.0) {
    for (int n = 1; n <= k.npe; ++n) {
      EW.XX(n) = k.triangle ? s * k.xi[n - 1] : 0.5 * (1 + k.xi[n - 1]);
      EW.YY(n) = k.triangle ? s * k.eta[n - 1] : 0.5 * (1 + k.eta[n - 1]);
    }
  }
  void set_yavg(int npe) {
    double s = 0;
    for (int n = 1; n <= npe; ++n) s += EW.YY(n);
    EW.YAVG = s / npe;
  }
};

// ---------------------------------------------------------------- A1J tables

struct A1JCase {
  std::string kind;
  double corner, side, centre;  // A1J at corner, side and centre nodes
};

TEST_F(Element2D, UnitSquareAndTriangleA1JTables) {
  const std::vector<A1JCase> cases = {
      {"Q4", 0.25, 0, 0},
      {"Q5", 5.0 / 36, 0, 4.0 / 9},
      {"Q8", -1.0 / 12, 1.0 / 3, 0},
      {"Q9", 1.0 / 36, 1.0 / 9, 4.0 / 9},
      {"Q12", -1.0 / 8, 3.0 / 16, 0},
      // straight triangles of area 2 (legs of length 2): the mid-side rule
      {"T6", 0, 2.0 / 3, 0},
      {"T7", 0, 2.0 / 3, 0},
  };
  for (int itype : {2, 4}) {
    for (const A1JCase& c : cases) {
      SCOPED_TRACE(c.kind + " ITYPE " + std::to_string(itype));
      const PlaneKind& k = kind(c.kind);
      controls(itype, 3, 0);
      unit_nodes(k, 2.0);
      k.routine(EW.XX, EW.YY, element_use(C));
      EXPECT_EQ(EW.NPE, k.npe);
      EXPECT_TRUE(near7(k.triangle ? 2.0 : 1.0, EW.VOLUME));
      for (int n = 1; n <= k.npe; ++n) {
        const double xi = k.xi[n - 1], eta = k.eta[n - 1];
        const bool centre = k.triangle ? n == 7 : (xi == 0 && eta == 0);
        const bool corner =
            k.triangle ? (n % 2 == 1 && n < 7) : (std::fabs(xi) == 1 && std::fabs(eta) == 1);
        const double want = centre ? c.centre : corner ? c.corner : c.side;
        EXPECT_TRUE(near7(want, EW.A1J(n))) << "node " << n;
      }
    }
  }
}

TEST_F(Element2D, UnitSquareQ4Vectors) {
  // Anticlockwise and clockwise numbering: node for node the same integrals.
  struct Order {
    std::vector<int> at;
  };  // corner of the square for each node
  const double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
  const double B[4] = {-0.5, 0.5, 0.5, -0.5}, Cv[4] = {-0.5, -0.5, 0.5, 0.5};
  for (const Order& o : {Order{{0, 1, 2, 3}}, Order{{0, 3, 2, 1}}}) {
    controls(1, 3, 0);
    for (int n = 1; n <= 4; ++n) {
      EW.XX(n) = cx[o.at[n - 1]];
      EW.YY(n) = cy[o.at[n - 1]];
    }
    ELEM_Q4(EW.XX, EW.YY, element_use(C));
    EXPECT_TRUE(near7(1.0, EW.VOLUME));
    for (int n = 1; n <= 4; ++n) {
      const int c = o.at[n - 1];
      EXPECT_TRUE(near7(0.25, EW.A1J(n)));
      EXPECT_TRUE(near7(B[c], EW.B1J(n)));
      EXPECT_TRUE(near7(Cv[c], EW.C1J(n)));
      EXPECT_TRUE(near7(Cv[c], EW.D1J(n)));
    }
    // one-point pass: N1,x = -1/2 at the centre
    EXPECT_TRUE(near7(0.25, EW.SHPMAT[12](1, 1)));
    EXPECT_EQ(EW.NGU, 1);
  }
}

// Per-node length scales of the gas dissipation (compressible, MONO 2).
TEST_F(Element2D, GasLengthScales) {
  struct Case {
    std::string kind;
    std::vector<double> x, y, dx, dy;
  };
  const double h = 1.0 / std::sqrt(2.0);
  const std::vector<Case> cases = {
      {"T3", {0, 1, 0}, {0, 0, 1}, {h, 1, 1}, {h, 1, 1}},
      {"Q4", {0, 2, 2, 0}, {0, 0, 3, 3}, {2, 2, 2, 2}, {3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const PlaneKind& k = kind(c.kind);
    controls(2, 2, 0);
    for (int n = 1; n <= k.npe; ++n) {
      EW.XX(n) = c.x[n - 1];
      EW.YY(n) = c.y[n - 1];
    }
    set_yavg(k.npe);
    k.routine(EW.XX, EW.YY, element_use(C));
    for (int m = 1; m <= k.npe; ++m) {
      EXPECT_TRUE(near7(c.dx[m - 1], EW.DX(m))) << "node " << m;
      EXPECT_TRUE(near7(c.dy[m - 1], EW.DY(m))) << "node " << m;
      // slot 0 (m, j) = DX(m) N_j,x at node m: the derivatives at the node
      // sum to zero and reproduce dx/dx = 1
      double s0 = 0, s1 = 0, sx = 0, sy = 0;
      for (int j = 1; j <= k.npe; ++j) {
        s0 += EW.SHPMAT[0](m, j);
        s1 += EW.SHPMAT[1](m, j);
        sx += EW.SHPMAT[0](m, j) * EW.XX(j);
        sy += EW.SHPMAT[1](m, j) * EW.YY(j);
      }
      EXPECT_NEAR(s0, 0.0, 1e-12);
      EXPECT_NEAR(s1, 0.0, 1e-12);
      EXPECT_TRUE(near7(EW.DX(m), sx));  // sum_j DX N_j,x x_j = DX
      EXPECT_TRUE(near7(EW.DY(m), sy));
    }
  }
}

// ------------------------------------------------------- radial line element

TEST_F(Element2D, RadialLineVolumes) {
  struct Case {
    int itype, iaxial, itypge;
    double x1, x2, volume;
  };
  const double F1 = static_cast<double>(6.28318f), F2 = static_cast<double>(12.56636f);
  const std::vector<Case> cases = {
      {2, 1, 2, 1, 2, F2 * 7.0 / 3.0},  // 29.32151: the rule is exact for r^2
      {2, 1, 1, 1, 2, F1 * 3.0 / 2.0},  // 9.42477
      {2, 1, 0, 1, 2, 1.0},             // no factor, r^0
      {4, 1, 2, 1, 2, 1.5},             // radius weight only, whatever ITYPGE
      {4, 1, 1, 1, 2, 1.5},
      {2, 0, 2, 1, 2, 1.0},  // planar: the length
      {4, 0, 1, 0.5, 3.5, 3.0},
      {2, 1, 2, 2, 1, F2 * 7.0 / 3.0},  // decreasing x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ITYPE " << c.itype << " IAXIAL " << c.iaxial << " ITYPGE "
                                    << c.itypge << " x " << c.x1 << ".." << c.x2);
    C.ITYPE = Problem{c.itype};
    C.IAXIAL = c.iaxial;
    C.ITYPGE = c.itypge;
    EW.YAVG = -7.0;
    EW.XX(1) = c.x1;
    EW.XX(2) = c.x2;
    EW.C1J(1) = EW.C1J(2) = 9.0;
    EW.SHPMAT[4](1, 1) = 5.0;  // not a slot of this routine
    LINE2_RAD(EW.XX, element_use(C));
    EXPECT_EQ(EW.NPE, 2);
    EXPECT_EQ(EW.NGU, 2);
    EXPECT_TRUE(near7(c.volume, EW.VOLUME));
    EXPECT_EQ(EW.YAVG, -7.0);
    EXPECT_EQ(EW.C1J(1), 0.0);
    EXPECT_EQ(EW.C1J(2), 0.0);
    EXPECT_EQ(EW.SHPMAT[4](1, 1), 5.0);
    EXPECT_TRUE(near7(-EW.B1J(2), EW.B1J(1)));
    EXPECT_TRUE(near7(EW.VOLUME, EW.A1J(1) + EW.A1J(2)));
    EXPECT_TRUE(near7(EW.VOLUME, EW.SHPMAT[18](1, 1) + EW.SHPMAT[18](1, 2) + EW.SHPMAT[18](2, 1) +
                                     EW.SHPMAT[18](2, 2)));
    if (c.iaxial == 0) {
      EXPECT_TRUE(near7(0.5 * std::fabs(c.x2 - c.x1), EW.A1J(1)));
      EXPECT_TRUE(near7(0.5 * std::fabs(c.x2 - c.x1), EW.A1J(2)));
    }
    // sum_j B1J(j) x_j = VOLUME
    EXPECT_TRUE(near7(EW.VOLUME, EW.B1J(1) * c.x1 + EW.B1J(2) * c.x2));
  }
}

TEST_F(Element2D, RadialLineReversedNodesSwapTheResults) {
  C.ITYPE = Problem::compressible;
  C.IAXIAL = 1;
  C.ITYPGE = 2;
  EW.XX(1) = 1.0;
  EW.XX(2) = 2.5;
  LINE2_RAD(EW.XX, element_use(C));
  const ElemWork up = EW;
  EW.XX(1) = 2.5;
  EW.XX(2) = 1.0;
  LINE2_RAD(EW.XX, element_use(C));
  for (int j = 1; j <= 2; ++j) {
    EXPECT_TRUE(near7(up.A1J(3 - j), EW.A1J(j)));
    EXPECT_TRUE(near7(up.B1J(3 - j), EW.B1J(j)));
    EXPECT_TRUE(near7(up.D1J(3 - j), EW.D1J(j)));
    for (int i = 1; i <= 2; ++i)
      for (int s : {3, 9, 18})
        EXPECT_TRUE(near7(up.SHPMAT[s](3 - i, 3 - j), EW.SHPMAT[s](i, j))) << "slot " << s;
  }
  // heat: the radius weight cancels in D1J, which is then the plain integral of N_j
  C.ITYPE = Problem::heat;
  EW.XX(1) = 1.0;
  EW.XX(2) = 2.0;
  LINE2_RAD(EW.XX, element_use(C));
  EXPECT_TRUE(near7(0.5, EW.D1J(1)));
  EXPECT_TRUE(near7(0.5, EW.D1J(2)));
}

TEST_F(Element2D, RadialLineWithCoincidentNodesIsReported) {
  EW.XX(1) = EW.XX(2) = 1.25;
  EXPECT_THROW(LINE2_RAD(EW.XX, element_use(C)), rt::Stop);
  EXPECT_NE(screen().find("element 17"), std::string::npos) << screen();
  EW.STOP_ON_BAD = false;
  LINE2_RAD(EW.XX, element_use(C));
  EXPECT_EQ(EW.BADEL, ELEM_BAD_JACOBIAN | ELEM_BAD_VOLUME);
  EXPECT_EQ(EW.VOLUME, 0.0);
}

// ----------------------------------------------------- triangular face areas

TEST_F(Element2D, TriangularFaceAreaVectors) {
  // Corners of a tilted flat face, stored at scattered positions of the
  // coordinate arrays and reached through the node list.
  const double P1[3] = {1, 0, 0}, P3[3] = {0, 2, 0}, P5[3] = {0, 0, 3};
  double e1[3], e2[3], Av[3];  // area vector (P3 - P1) x (P5 - P1) / 2
  for (int c = 0; c < 3; ++c) {
    e1[c] = P3[c] - P1[c];
    e2[c] = P5[c] - P1[c];
  }
  Av[0] = 0.5 * (e1[1] * e2[2] - e1[2] * e2[1]);
  Av[1] = 0.5 * (e1[2] * e2[0] - e1[0] * e2[2]);
  Av[2] = 0.5 * (e1[0] * e2[1] - e1[1] * e2[0]);

  struct Case {
    std::string what;
    int n, mode;
    std::vector<double> share;  // expected multiple of the area vector per face node
  };
  const std::vector<Case> cases = {
      {"3 nodes, whole", 3, 1, {1, 1, 1}},
      {"3 nodes, shares", 3, 0, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      {"6 nodes, whole", 6, 1, {1, 1, 1, 1, 1, 1}},
      {"6 nodes, shares", 6, 2, {0, 1.0 / 3, 0, 1.0 / 3, 0, 1.0 / 3}},
      {"7 nodes, shares", 7, 0, {0, 1.0 / 3, 0, 1.0 / 3, 0, 1.0 / 3, 0}},
      {"7 nodes, whole", 7, 1, {1, 1, 1, 1, 1, 1, 1}},
  };
  for (bool reversed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (reversed ? ", reversed" : ""));
      // face nodes in face order: corner, mid, corner, mid, corner, mid, centre
      std::vector<std::array<double, 3>> pts;
      auto mid = [](const double* a, const double* b) {
        return std::array<double, 3>{0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
      };
      const double* Q3 = reversed ? P5 : P3;
      const double* Q5 = reversed ? P3 : P5;
      if (c.n == 3) {
        pts = {{P1[0], P1[1], P1[2]}, {Q3[0], Q3[1], Q3[2]}, {Q5[0], Q5[1], Q5[2]}};
      } else {
        pts = {{P1[0], P1[1], P1[2]}, mid(P1, Q3),           {Q3[0], Q3[1], Q3[2]},
               mid(Q3, Q5),           {Q5[0], Q5[1], Q5[2]}, mid(Q5, P1)};
        if (c.n == 7) pts.push_back({1.0 / 3, 2.0 / 3, 1.0});
      }
      double X[20] = {}, Y[20] = {}, Z[20] = {};
      std::vector<int32_t> list;
      for (int m = 0; m < c.n; ++m) {
        const int at = 19 - 2 * m;  // node number of face node m + 1
        X[at - 1] = pts[m][0];
        Y[at - 1] = pts[m][1];
        Z[at - 1] = pts[m][2];
        list.push_back(at);
      }
      C.IFACEM = c.mode;
      double NX[8], NY[8], NZ[8];
      std::fill(NX, NX + 8, 99.0);
      FACE_INT3D(X, Y, Z, list.data(), NX, NY, NZ, 4, c.n);
      const double sign = reversed ? -1.0 : 1.0;
      for (int m = 0; m < c.n; ++m) {
        EXPECT_TRUE(near7(sign * c.share[m] * Av[0], NX[m], 3.5)) << "node " << m + 1;
        EXPECT_TRUE(near7(sign * c.share[m] * Av[1], NY[m], 3.5)) << "node " << m + 1;
        EXPECT_TRUE(near7(sign * c.share[m] * Av[2], NZ[m], 3.5)) << "node " << m + 1;
      }
      EXPECT_EQ(NX[c.n], 99.0);  // nothing written past the face's nodes
      EXPECT_EQ(EW.NTU, c.n == 3 ? 1 : 3);
    }
  }
}

TEST_F(Element2D, UnitTriangularFace) {
  // The worked face: (0,0,0), (1,0,0), (0,1,0); swapping nodes 2 and 3 reverses it.
  const double X[3] = {0, 1, 0}, Y[3] = {0, 0, 1}, Z[3] = {0, 0, 0};
  const int32_t up[3] = {1, 2, 3}, down[3] = {1, 3, 2};
  double NX[3], NY[3], NZ[3];
  for (int mode : {1, 0}) {
    C.IFACEM = mode;
    const double want = mode == 1 ? 0.5 : 1.0 / 6;
    TFACE_INT(X, Y, Z, up, NX, NY, NZ, 0, 3);
    for (int m = 0; m < 3; ++m) {
      EXPECT_EQ(NX[m], 0.0);
      EXPECT_EQ(NY[m], 0.0);
      EXPECT_TRUE(near7(want, NZ[m]));
    }
    TFACE_INT(X, Y, Z, down, NX, NY, NZ, 0, 3);
    for (int m = 0; m < 3; ++m) EXPECT_TRUE(near7(-want, NZ[m]));
  }
}

TEST_F(Element2D, TriangularFaceRejectsNodeNumbersBelowOne) {
  const double X[3] = {0, 1, 0}, Y[3] = {0, 0, 1}, Z[3] = {0, 0, 0};
  const int32_t bad[3] = {1, 0, 3};
  double NX[3], NY[3], NZ[3];
  EXPECT_THROW(TFACE_INT(X, Y, Z, bad, NX, NY, NZ, 0, 3), rt::Stop);
  EXPECT_NE(screen().find("face node 2"), std::string::npos) << screen();
}

// ------------------------------------------------------------ the contract

TEST_F(Element2D, CollinearTriangleDumpsAndIsReported) {
  controls(4, 3, 0);
  const double x[3] = {0, 1, 2}, y[3] = {0, 1, 2};
  for (int n = 1; n <= 3; ++n) {
    EW.XX(n) = x[n - 1];
    EW.YY(n) = y[n - 1];
  }
  EW.YAVG = 1.0;
  EW.STOP_ON_BAD = false;
  ELEM_T3(EW.XX, EW.YY, element_use(C));
  EXPECT_EQ(EW.VOLUME, 0.0);
  EXPECT_EQ(EW.BADEL, ELEM_BAD_JACOBIAN | ELEM_BAD_VOLUME);
  for (int s = 3; s <= 18; ++s)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(EW.SHPMAT[s](i, j)));
  const std::string dump =
      " DJCOB=   0.0000000000000000       YAVG=   1.0000000000000000     \n"
      "XX=0.000000E+00 0.100000E+01 0.200000E+01\n"
      "YY=0.000000E+00 0.100000E+01 0.200000E+01\n";
  EXPECT_EQ(screen(), dump + dump + dump);
  EXPECT_EQ(log(), dump + dump + dump);

  // by default the run stops with a message naming the element
  EW.STOP_ON_BAD = true;
  EXPECT_THROW(ELEM_T3(EW.XX, EW.YY, element_use(C)), rt::Stop);
  EXPECT_NE(screen().find("element 17"), std::string::npos);
}

TEST_F(Element2D, SmallTriangleDumpsButIsSound) {
  controls(2, 2, 0);
  const double x[3] = {0, 2e-5, 0}, y[3] = {0, 0, 2e-5};  // DJCOB = 4e-10
  for (int n = 1; n <= 3; ++n) {
    EW.XX(n) = x[n - 1];
    EW.YY(n) = y[n - 1];
  }
  ELEM_T3(EW.XX, EW.YY, element_use(C));
  EXPECT_EQ(EW.BADEL, ELEM_SOUND);
  EXPECT_TRUE(near7(2e-10, EW.VOLUME, 0.0));
  EXPECT_NE(screen().find("DJCOB="), std::string::npos);
}

TEST_F(Element2D, DegenerateElementsOfEveryKindAreReported) {
  for (const PlaneKind& k : plane_kinds()) {
    SCOPED_TRACE(k.name);
    for (int n = 1; n <= k.npe; ++n) {  // every node on one line
      EW.XX(n) = 1.0 + k.xi[n - 1] + 0.5 * k.eta[n - 1];
      EW.YY(n) = 2.0 * EW.XX(n);
    }
    set_yavg(k.npe);
    for (int itype : {2, 1}) {
      controls(itype, itype == 2 ? 2 : 7, 1);
      EW.STOP_ON_BAD = false;
      k.routine(EW.XX, EW.YY, element_use(C));
      EXPECT_EQ(EW.BADEL, ELEM_BAD_JACOBIAN | ELEM_BAD_VOLUME);
      for (int s = 0; s <= 18; ++s)
        for (int j = 1; j <= k.npe; ++j)
          for (int i = 1; i <= k.npe; ++i)
            ASSERT_TRUE(std::isfinite(EW.SHPMAT[s](i, j))) << "slot " << s;
      EW.STOP_ON_BAD = true;
      EXPECT_THROW(k.routine(EW.XX, EW.YY, element_use(C)), rt::Stop);
    }
  }
  EXPECT_NE(screen().find("element 17"), std::string::npos);
}

// Which runs weight the integrals by the radius.
TEST_F(Element2D, RadialWeightByKindAndProblem) {
  struct Case {
    std::string kind;
    int itype, mono;
    bool radial;
  };
  const std::vector<Case> cases = {
      {"T3", 4, 3, true},  {"T3", 2, 2, false},  {"T3", 1, 2, false}, {"T3", 5, 2, false},
      {"T3", 1, 3, true},  {"T6", 4, 3, true},   {"T6", 2, 2, false}, {"T6", 1, 2, true},
      {"T7", 2, 2, true},  {"T7", 4, 3, true},   {"T10", 2, 2, true}, {"Q4", 4, 3, true},
      {"Q4", 2, 2, false}, {"Q4", 1, 2, false},  {"Q4", 1, 3, true},  {"Q5", 2, 2, false},
      {"Q5", 1, 2, true},  {"Q8", 2, 2, false},  {"Q8", 1, 2, true},  {"Q9", 2, 2, false},
      {"Q9", 5, 2, true},  {"Q12", 2, 2, false}, {"Q12", 4, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " ITYPE " + std::to_string(c.itype) + " MONO " + std::to_string(c.mono));
    const PlaneKind& k = kind(c.kind);
    // straight-sided element with its centroid at radius 2: the integral of
    // r dA is twice the area, for triangles as for the parallelogram
    for (int n = 1; n <= k.npe; ++n) {
      const double u = k.triangle ? k.xi[n - 1] : 0.5 * (1 + k.xi[n - 1]);
      const double v = k.triangle ? k.eta[n - 1] : 0.5 * (1 + k.eta[n - 1]);
      const double v0 = k.triangle ? 1.0 / 3 : 0.5, u0 = v0;
      EW.XX(n) = 1.0 + 2.0 * (u - u0) + 0.5 * (v - v0);
      EW.YY(n) = 2.0 + 0.4 * (u - u0) + 1.5 * (v - v0);
    }
    const double area = (k.triangle ? 0.5 : 1.0) * (2.0 * 1.5 - 0.5 * 0.4);
    set_yavg(k.npe);
    controls(c.itype, c.mono, 1);
    k.routine(EW.XX, EW.YY, element_use(C));
    EXPECT_TRUE(near7(c.radial ? 2.0 * area : area, EW.VOLUME));
    // planar runs never weight
    controls(c.itype, c.mono, 0);
    k.routine(EW.XX, EW.YY, element_use(C));
    EXPECT_TRUE(near7(area, EW.VOLUME));
  }
}

// A planar element clears the axisymmetric slots that the previous one left.
TEST_F(Element2D, PlanarElementLeavesAxisymmetricSlotsZero) {
  for (const PlaneKind& k : plane_kinds()) {
    SCOPED_TRACE(k.name);
    plane_kinds::distorted_nodes(k, EW.XX, EW.YY);
    set_yavg(k.npe);
    controls(4, 3, 1);
    k.routine(EW.XX, EW.YY, element_use(C));
    double filled = 0;
    for (int j = 1; j <= k.npe; ++j)
      for (int i = 1; i <= k.npe; ++i) filled += std::fabs(EW.SHPMAT[14](i, j));
    EXPECT_GT(filled, 0.0);
    controls(4, 3, 0);
    k.routine(EW.XX, EW.YY, element_use(C));
    for (int s : {5, 7, 8, 11, 14, 16, 17})
      for (int j = 1; j <= k.npe; ++j)
        for (int i = 1; i <= k.npe; ++i) EXPECT_EQ(EW.SHPMAT[s](i, j), 0.0) << "slot " << s;
  }
}

// Mirrored numbering: node for node, the same vectors, slots and VOLUME, in
// every pass and variant.
TEST_F(Element2D, MirroredNumberingGivesTheSameIntegrals) {
  struct Mode {
    int itype, mono, iaxial;
  };
  const std::vector<Mode> modes = {{2, 2, 0}, {2, 2, 1}, {2, 3, 1}, {1, 2, 1}, {1, 2, 0}, {1, 3, 0},
                                   {1, 3, 1}, {1, 5, 1}, {1, 7, 0}, {1, 7, 1}, {4, 4, 1}};
  for (const PlaneKind& k : plane_kinds()) {
    for (const Mode& m : modes) {
      SCOPED_TRACE(testing::Message() << k.name << " ITYPE " << m.itype << " MONO " << m.mono
                                      << " IAXIAL " << m.iaxial);
      controls(m.itype, m.mono, m.iaxial);
      reset_element_work();
      plane_kinds::distorted_nodes(k, EW.XX, EW.YY);
      set_yavg(k.npe);
      k.routine(EW.XX, EW.YY, element_use(C));
      const ElemWork a = EW;
      reset_element_work();
      for (int n = 1; n <= k.npe; ++n) {
        EW.XX(n) = a.XX(k.reversed[n - 1]);
        EW.YY(n) = a.YY(k.reversed[n - 1]);
      }
      EW.YAVG = a.YAVG;
      k.routine(EW.XX, EW.YY, element_use(C));
      EXPECT_EQ(EW.BADEL, ELEM_SOUND);
      const double tol = 1e-11;
      EXPECT_NEAR(a.VOLUME, EW.VOLUME, tol);
      EXPECT_EQ(a.NGU, EW.NGU);
      EXPECT_EQ(a.NTU, EW.NTU);
      for (int n = 1; n <= k.npe; ++n) {
        const int o = k.reversed[n - 1];
        EXPECT_NEAR(a.A1J(o), EW.A1J(n), tol);
        EXPECT_NEAR(a.B1J(o), EW.B1J(n), tol);
        EXPECT_NEAR(a.C1J(o), EW.C1J(n), tol);
        EXPECT_NEAR(a.D1J(o), EW.D1J(n), tol);
        EXPECT_NEAR(a.DX(o), EW.DX(n), tol);
        EXPECT_NEAR(a.DY(o), EW.DY(n), tol);
      }
      for (int s = 0; s <= 18; ++s)
        for (int j = 1; j <= k.npe; ++j)
          for (int i = 1; i <= k.npe; ++i)
            ASSERT_NEAR(a.SHPMAT[s](k.reversed[i - 1], k.reversed[j - 1]), EW.SHPMAT[s](i, j),
                        1e-10 * (1 + std::fabs(EW.SHPMAT[s](i, j))))
                << "slot " << s << " (" << i << ", " << j << ")";
    }
  }
}

// The rule each kind leaves in the tables, by pass.
TEST_F(Element2D, RuleCountOnReturn) {
  struct Case {
    std::string kind;
    int itype, mono, iaxial, ngu, ntu;  // 0: not checked
  };
  const std::vector<Case> cases = {
      {"T3", 1, 3, 0, 0, 1}, {"T3", 1, 3, 1, 0, 3}, {"T3", 2, 2, 0, 0, 3}, {"T3", 1, 2, 0, 0, 3},
      {"T6", 1, 3, 0, 0, 1}, {"T6", 1, 5, 0, 0, 3}, {"T7", 1, 7, 1, 0, 3}, {"T10", 1, 3, 0, 0, 3},
      {"Q4", 1, 3, 0, 1, 0}, {"Q4", 1, 3, 1, 2, 0}, {"Q4", 1, 2, 1, 2, 0}, {"Q4", 1, 2, 0, 1, 0},
      {"Q4", 2, 2, 0, 2, 0}, {"Q5", 1, 3, 1, 1, 0}, {"Q5", 1, 7, 0, 2, 0}, {"Q8", 1, 3, 0, 2, 0},
      {"Q8", 1, 5, 0, 3, 0}, {"Q9", 1, 7, 1, 3, 0}, {"Q9", 2, 3, 0, 3, 0}, {"Q12", 1, 3, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.kind << " ITYPE " << c.itype << " MONO " << c.mono << " IAXIAL " << c.iaxial);
    const PlaneKind& k = kind(c.kind);
    plane_kinds::distorted_nodes(k, EW.XX, EW.YY);
    set_yavg(k.npe);
    controls(c.itype, c.mono, c.iaxial);
    EW.NGU = EW.NTU = -1;
    k.routine(EW.XX, EW.YY, element_use(C));
    if (c.ngu) {
      EXPECT_EQ(EW.NGU, c.ngu);
    }
    if (c.ntu) {
      EXPECT_EQ(EW.NTU, c.ntu);
    }
  }
}

// Linear kinds: the penalty terms are the derivative products of a one-point
// rule (planar) or the product form of the integral vectors (axisymmetric).
TEST_F(Element2D, LinearKindPenaltyTerms) {
  for (const std::string name : {"T3", "Q4"}) {
    const PlaneKind& k = kind(name);
    plane_kinds::distorted_nodes(k, EW.XX, EW.YY);
    set_yavg(k.npe);
    for (int iaxial : {0, 1}) {
      SCOPED_TRACE(name + " IAXIAL " + std::to_string(iaxial));
      controls(1, 3, iaxial);
      k.routine(EW.XX, EW.YY, element_use(C));
      const double V = EW.VOLUME;
      for (int j = 1; j <= k.npe; ++j) {
        for (int i = 1; i <= k.npe; ++i) {
          if (name == "T3" || iaxial == 1) {
            EXPECT_NEAR(EW.SHPMAT[12](i, j), EW.B1J(i) * EW.B1J(j) / V, 1e-12);
            EXPECT_NEAR(EW.SHPMAT[13](i, j), EW.C1J(i) * EW.C1J(j) / V, 1e-12);
            EXPECT_NEAR(EW.SHPMAT[15](i, j), EW.B1J(i) * EW.C1J(j) / V, 1e-12);
          }
          if (iaxial == 1) {
            EXPECT_NEAR(EW.SHPMAT[16](i, j), EW.B1J(i) * EW.D1J(j) / V, 1e-12);
            EXPECT_NEAR(EW.SHPMAT[17](i, j), EW.C1J(i) * EW.D1J(j) / V, 1e-12);
          }
        }
      }
      if (name == "Q4" && iaxial == 0) {  // the centre's derivatives, weight 4 |DJCOB|
        double sum = 0;
        for (int j = 1; j <= 4; ++j)
          for (int i = 1; i <= 4; ++i) sum += EW.SHPMAT[12](i, j) * EW.XX(i) * EW.XX(j);
        EXPECT_NEAR(sum, V, 1e-12);  // (sum_i N_i,x x_i)^2 = 1 at the point
      }
    }
  }
}

// Explicit incompressible axisymmetric 4-node element: plain volume, radius
// weighted penalty terms over the 2 x 2 rule.
TEST_F(Element2D, ExplicitAxisymmetricQ4) {
  const double x[4] = {0, 1, 1, 0}, y[4] = {1, 1, 3, 3};  // integral of r dA = 4
  for (int n = 1; n <= 4; ++n) {
    EW.XX(n) = x[n - 1];
    EW.YY(n) = y[n - 1];
  }
  controls(1, 2, 1);
  ELEM_Q4(EW.XX, EW.YY, element_use(C));
  EXPECT_TRUE(near7(2.0, EW.VOLUME));
  EXPECT_EQ(EW.NGU, 2);
  double s12 = 0, s13 = 0, s7 = 0;
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 4; ++i) {
      s12 += EW.SHPMAT[12](i, j) * EW.XX(i) * EW.XX(j);  // integral of r
      s13 += EW.SHPMAT[13](i, j) * EW.YY(i) * EW.YY(j);
      s7 += EW.SHPMAT[7](i, j) * EW.XX(i);  // integral of r^2
    }
  EXPECT_TRUE(near7(4.0, s12));
  EXPECT_TRUE(near7(4.0, s13));
  EXPECT_TRUE(near7(26.0 / 3.0, s7));
  // the same element with the penalty method: r-weighted volume, product form
  controls(1, 3, 1);
  ELEM_Q4(EW.XX, EW.YY, element_use(C));
  EXPECT_TRUE(near7(4.0, EW.VOLUME));
  EXPECT_NEAR(EW.SHPMAT[12](1, 2), EW.B1J(1) * EW.B1J(2) / 4.0, 1e-12);
}

// Compressible axisymmetric runs: D1J is A1J over the mean node radius; with
// MONO other than 2 the length scales stay as they were.
TEST_F(Element2D, CompressibleAxisymmetricD1J) {
  for (const std::string name : {"T3", "Q4", "T6", "T7", "T10"}) {
    SCOPED_TRACE(name);
    const PlaneKind& k = kind(name);
    plane_kinds::distorted_nodes(k, EW.XX, EW.YY);
    set_yavg(k.npe);
    controls(2, 3, 1);
    EW.DX(1) = 42.0;
    EW.SHPMAT[0](1, 1) = 43.0;
    k.routine(EW.XX, EW.YY, element_use(C));
    for (int j = 1; j <= k.npe; ++j) EXPECT_NEAR(EW.D1J(j), EW.A1J(j) / EW.YAVG, 1e-13);
    EXPECT_EQ(EW.DX(1), 42.0);
    EXPECT_EQ(EW.SHPMAT[0](1, 1), 43.0);
  }
}

// Second pass of the quadratic kinds.
TEST_F(Element2D, MixedMethodUsesCornerPressureColumnsOnly) {
  struct Case {
    std::string kind;
    std::vector<int> corners;
  };
  const std::vector<Case> cases = {{"T6", {1, 3, 5}},    {"T7", {1, 3, 5}},
                                   {"Q5", {1, 2, 3, 4}}, {"Q8", {1, 3, 5, 7}},
                                   {"Q9", {1, 3, 5, 7}}, {"Q12", {1, 4, 7, 10}}};
  for (const Case& c : cases) {
    const PlaneKind& k = kind(c.kind);
    plane_kinds::distorted_nodes(k, EW.XX, EW.YY);
    for (int iaxial : {0, 1}) {
      SCOPED_TRACE(c.kind + " IAXIAL " + std::to_string(iaxial));
      controls(1, 5, iaxial);
      k.routine(EW.XX, EW.YY, element_use(C));
      for (int j = 1; j <= k.npe; ++j) {
        const bool corner = std::find(c.corners.begin(), c.corners.end(), j) != c.corners.end();
        double col = 0;
        for (int i = 1; i <= k.npe; ++i) {
          col += std::fabs(EW.SHPMAT[12](i, j)) + std::fabs(EW.SHPMAT[13](i, j));
          for (int s : {15, 16, 17}) EXPECT_EQ(EW.SHPMAT[s](i, j), 0.0);
          if (iaxial == 0 || !corner) {
            EXPECT_EQ(EW.SHPMAT[5](i, j), 0.0);
          }
        }
        EXPECT_EQ(col > 0, corner) << "column " << j;
      }
    }
  }
}

TEST_F(Element2D, ConsistentPenaltyProducts) {
  // Straight 6-node triangle of area A: the corner block of the pressure mass
  // matrix is A/12 [2 1 1; 1 2 1; 1 1 2], whose inverse is 3/A [3 -1 -1; ...].
  const PlaneKind& k = kind("T6");
  for (int iaxial : {0, 1}) {
    SCOPED_TRACE("IAXIAL " + std::to_string(iaxial));
    for (int n = 1; n <= 6; ++n) {
      EW.XX(n) = 0.5 + 2.0 * k.xi[n - 1] + 0.3 * k.eta[n - 1];
      EW.YY(n) = 1.0 + 0.2 * k.xi[n - 1] + 1.5 * k.eta[n - 1];
    }
    controls(1, 7, iaxial);
    ELEM_T6(EW.XX, EW.YY, element_use(C));
    const int corner[3] = {1, 3, 5};
    double P[3][3];
    if (iaxial == 0) {
      const double A = 0.5 * (2.0 * 1.5 - 0.3 * 0.2);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) P[a][b] = 3.0 / A * (a == b ? 3.0 : -1.0);
    } else {
      // radius-weighted mass: invert the block built from the rule
      double M[3][3] = {};
      const double L[3][3] = {{.5, 0, .5}, {.5, .5, 0}, {0, .5, .5}};
      const double det = 2.0 * 1.5 - 0.3 * 0.2;
      for (int q = 0; q < 3; ++q) {
        const double r = L[q][0] * EW.YY(1) + L[q][1] * EW.YY(3) + L[q][2] * EW.YY(5);
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) M[a][b] += det / 6.0 * r * L[q][a] * L[q][b];
      }
      const double d = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
                       M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                       M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const int a1 = (a + 1) % 3, a2 = (a + 2) % 3, b1 = (b + 1) % 3, b2 = (b + 2) % 3;
          P[b][a] = (M[a1][b1] * M[a2][b2] - M[a1][b2] * M[a2][b1]) / d;
        }
    }
    for (int j = 1; j <= 6; ++j) {
      for (int i = 1; i <= 6; ++i) {
        double w12 = 0, w13 = 0, w15 = 0, w16 = 0, w17 = 0;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) {
            const int ka = corner[a], kb = corner[b];
            w12 += EW.BPX(i, ka) * P[a][b] * EW.BPX(j, kb);
            w13 += EW.BPY(i, ka) * P[a][b] * EW.BPY(j, kb);
            w15 += EW.BPX(i, ka) * P[a][b] * EW.BPY(j, kb);
            w16 += EW.BPX(i, ka) * P[a][b] * EW.SHPMAT[5](j, kb);
            w17 += EW.BPY(i, ka) * P[a][b] * EW.SHPMAT[5](j, kb);
          }
        EXPECT_NEAR(w12, EW.SHPMAT[12](i, j), 1e-10);
        EXPECT_NEAR(w13, EW.SHPMAT[13](i, j), 1e-10);
        EXPECT_NEAR(w15, EW.SHPMAT[15](i, j), 1e-10);
        EXPECT_NEAR(w16, EW.SHPMAT[16](i, j), 1e-10);
        EXPECT_NEAR(w17, EW.SHPMAT[17](i, j), 1e-10);
      }
      // mid-side columns of the pressure coupling are zero
      if (j % 2 == 0) {
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(EW.BPX(i, j), 0.0);
      }
    }
    if (iaxial == 0) {
      for (int s : {16, 17})
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(EW.SHPMAT[s](i, 1), 0.0);
    }
  }
}

TEST_F(Element2D, ReducedPenaltyOfTheBubbleQuadIgnoresTheRadius) {
  const PlaneKind& k = kind("Q5");
  plane_kinds::distorted_nodes(k, EW.XX, EW.YY);
  controls(1, 3, 0);
  ELEM_Q5(EW.XX, EW.YY, element_use(C));
  const ElemWork planar = EW;
  controls(1, 3, 1);
  ELEM_Q5(EW.XX, EW.YY, element_use(C));
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) {
      for (int s : {12, 13, 15}) EXPECT_EQ(planar.SHPMAT[s](i, j), EW.SHPMAT[s](i, j));
      if (j != 5) {  // only the bubble is non-zero at the centre
        for (int s : {16, 17}) EXPECT_EQ(EW.SHPMAT[s](i, j), 0.0);
      }
      EXPECT_EQ(EW.SHPMAT[5](i, j), 0.0);
    }
  EXPECT_NE(EW.SHPMAT[16](2, 5), 0.0);
}

TEST_F(Element2D, OtherMethodsClearTheSecondPassSlots) {
  for (const std::string name : {"T6", "Q8"}) {
    SCOPED_TRACE(name);
    const PlaneKind& k = kind(name);
    plane_kinds::distorted_nodes(k, EW.XX, EW.YY);
    controls(1, 7, 1);
    k.routine(EW.XX, EW.YY, element_use(C));
    controls(1, 4, 1);
    k.routine(EW.XX, EW.YY, element_use(C));
    for (int s : {5, 12, 13, 15, 16, 17})
      for (int j = 1; j <= k.npe; ++j)
        for (int i = 1; i <= k.npe; ++i) EXPECT_EQ(EW.SHPMAT[s](i, j), 0.0);
  }
}

}  // namespace
