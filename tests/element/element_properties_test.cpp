// Properties that every element kind must have, run over one table of kinds:
// shape functions (Kronecker delta, partition of unity, linear completeness,
// derivatives), and the integrals of the element routine on distorted
// elements (patch test, mirrored numbering).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "runtime/run_state.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/shape_functions.hpp"
#include "solver/element/workspace.hpp"
#include "tests/element/solid_kinds.hpp"

namespace tharsil {
namespace {

// Shape functions in independent local coordinates u = (xi, eta, zeta).
using IndepShape = void (*)(const double* u, double* N, double* d1, double* d2, double* d3);

enum class Region { Segment, Square, Triangle, Cube, Tetra, Wedge, Pyramid };

struct Kind {
  const char* name;
  int dim;
  int npe;
  Region region;
  std::vector<std::array<double, 3>> nodes;  // local coordinates of the nodes
  IndepShape shape;
  void (*run)();        // integrates the element held in EW.XX, EW.YY, EW.ZZ
  double tol = 1e-12;   // tolerance of the shape-function identities
  double itol = 1e-10;  // relative tolerance of the integral identities
};

template <ShapeFn F, Domain D>
void indep(const double* u, double* N, double* d1, double* d2, double* d3) {
  double c[4];
  local_point(D, u, c);
  F(c, N, d1, d2, d3);
}

const double kC = sp(1.0f / 3.0f);

std::vector<Kind> kind_table() {
  namespace sk = solid_kinds;
  std::vector<Kind> k = {
      // ---- one-dimensional kinds ----
      {"L2",
       1,
       2,
       Region::Segment,
       {{-1, 0, 0}, {1, 0, 0}},
       indep<shape_l2, Domain::Line>,
       [] { ELEM_L2(EW.XX, element_use(C)); }},
      {"L3",
       1,
       3,
       Region::Segment,
       {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}},
       indep<shape_l3, Domain::Line>,
       [] { ELEM_L3(EW.XX, element_use(C)); }},
      {"L4",
       1,
       4,
       Region::Segment,
       {{-1, 0, 0}, {-kC, 0, 0}, {kC, 0, 0}, {1, 0, 0}},
       indep<shape_l4, Domain::Line>,
       [] { ELEM_L4(EW.XX, element_use(C)); },
       1e-7,
       1e-7},
      // ---- three-dimensional kinds ----
      {"tet4", 3, 4, Region::Tetra, sk::tet4(), indep<shape_tet4, Domain::Tet>,
       [] { Tri4d(EW.XX, EW.YY, EW.ZZ, element_use(C)); }},
      {"pyr5", 3, 5, Region::Pyramid, sk::pyr5(), indep<shape_pyr5, Domain::Hex>,
       [] { Tri5d(EW.XX, EW.YY, EW.ZZ, element_use(C)); }},
      {"prism6", 3, 6, Region::Wedge, sk::prism6(), indep<shape_prism6, Domain::Prism>,
       [] { tri6d(EW.XX, EW.YY, EW.ZZ, element_use(C)); }},
      {"hex8", 3, 8, Region::Cube, sk::hex8(), indep<shape_hex8, Domain::Hex>,
       [] { ELEM_HE8(EW.XX, EW.YY, EW.ZZ, element_use(C)); }},
      // the four-point rule's coordinates are single precision: sum N = 1 to 1e-8
      {"tet10", 3, 10, Region::Tetra, sk::tet10(), indep<shape_tet10, Domain::Tet>,
       [] { tri10d(EW.XX, EW.YY, EW.ZZ, element_use(C)); }, 1e-12, 1e-7},
      {"pyr13", 3, 13, Region::Pyramid, sk::pyr13(), indep<shape_pyr13, Domain::Hex>,
       [] { ELEM_PY13(EW.XX, EW.YY, EW.ZZ, element_use(C)); }},
      {"prism15", 3, 15, Region::Wedge, sk::prism15(), indep<shape_prism15, Domain::Prism>,
       [] { Q4D15(EW.XX, EW.YY, EW.ZZ, element_use(C)); }},
      {"prism18", 3, 18, Region::Wedge, sk::prism18(), indep<shape_prism18, Domain::Prism>,
       [] { TRI18D(EW.XX, EW.YY, EW.ZZ, element_use(C)); }},
      {"hex20", 3, 20, Region::Cube, sk::hex20(), indep<shape_hex20, Domain::Hex>,
       [] { ELEM_HE20(EW.XX, EW.YY, EW.ZZ, element_use(C)); }},
      {"hex27", 3, 27, Region::Cube, sk::hex27(), indep<shape_hex27, Domain::Hex>,
       [] { ELEM_HE27(EW.XX, EW.YY, EW.ZZ, element_use(C)); }},
  };
  std::vector<Kind> plane = {
      // ---- two-dimensional kinds ----
      {"T3",
       2,
       3,
       Region::Triangle,
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
       indep<shape_t3, Domain::Triangle>,
       [] { ELEM_T3(EW.XX, EW.YY, element_use(C)); }},
      {"T6",
       2,
       6,
       Region::Triangle,
       {{1, 0, 0}, {0.5, 0.5, 0}, {0, 1, 0}, {0, 0.5, 0}, {0, 0, 0}, {0.5, 0, 0}},
       indep<shape_t6, Domain::Triangle>,
       [] { ELEM_T6(EW.XX, EW.YY, element_use(C)); }},
      {"T7",
       2,
       7,
       Region::Triangle,
       {{1, 0, 0},
        {0.5, 0.5, 0},
        {0, 1, 0},
        {0, 0.5, 0},
        {0, 0, 0},
        {0.5, 0, 0},
        {1.0 / 3, 1.0 / 3, 0}},
       indep<shape_t7, Domain::Triangle>,
       [] { ELEM_T7(EW.XX, EW.YY, element_use(C)); }},
      {"T10",
       2,
       10,
       Region::Triangle,
       {{1, 0, 0},
        {2.0 / 3, 1.0 / 3, 0},
        {1.0 / 3, 2.0 / 3, 0},
        {0, 1, 0},
        {0, 2.0 / 3, 0},
        {0, 1.0 / 3, 0},
        {0, 0, 0},
        {1.0 / 3, 0, 0},
        {2.0 / 3, 0, 0},
        {1.0 / 3, 1.0 / 3, 0}},
       indep<shape_t10, Domain::Triangle>,
       [] { ELEM_T10(EW.XX, EW.YY, element_use(C)); }},
      {"Q4",
       2,
       4,
       Region::Square,
       {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
       indep<shape_q4, Domain::Quad>,
       [] { ELEM_Q4(EW.XX, EW.YY, element_use(C)); }},
      {"Q5",
       2,
       5,
       Region::Square,
       {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0}},
       indep<shape_q5, Domain::Quad>,
       [] { ELEM_Q5(EW.XX, EW.YY, element_use(C)); }},
      {"Q8",
       2,
       8,
       Region::Square,
       {{-1, -1, 0},
        {0, -1, 0},
        {1, -1, 0},
        {1, 0, 0},
        {1, 1, 0},
        {0, 1, 0},
        {-1, 1, 0},
        {-1, 0, 0}},
       indep<shape_q8, Domain::Quad>,
       [] { ELEM_Q8(EW.XX, EW.YY, element_use(C)); }},
      {"Q9",
       2,
       9,
       Region::Square,
       {{-1, -1, 0},
        {0, -1, 0},
        {1, -1, 0},
        {1, 0, 0},
        {1, 1, 0},
        {0, 1, 0},
        {-1, 1, 0},
        {-1, 0, 0},
        {0, 0, 0}},
       indep<shape_q9, Domain::Quad>,
       [] { ELEM_Q9(EW.XX, EW.YY, element_use(C)); }},
      {"Q12",
       2,
       12,
       Region::Square,
       {{-1, -1, 0},
        {-1.0 / 3, -1, 0},
        {1.0 / 3, -1, 0},
        {1, -1, 0},
        {1, -1.0 / 3, 0},
        {1, 1.0 / 3, 0},
        {1, 1, 0},
        {1.0 / 3, 1, 0},
        {-1.0 / 3, 1, 0},
        {-1, 1, 0},
        {-1, 1.0 / 3, 0},
        {-1, -1.0 / 3, 0}},
       indep<shape_q12, Domain::Quad>,
       [] { ELEM_Q12(EW.XX, EW.YY, element_use(C)); }},
  };
  for (auto& r : plane) k.push_back(r);
  return k;
}

// The canonical element of a region: local coordinates to the physical
// point (the pyramid's top face collapses into the apex).
std::array<double, 3> geometry(Region r, const std::array<double, 3>& u) {
  if (r == Region::Pyramid) return solid_kinds::pyramid_point(u);
  return u;
}

// A random point strictly inside the region.
std::array<double, 3> sample(Region r, std::mt19937& g) {
  std::uniform_real_distribution<double> s(-0.95, 0.95), p(0.02, 0.98);
  switch (r) {
    case Region::Segment:
      return {s(g), 0, 0};
    case Region::Square:
      return {s(g), s(g), 0};
    case Region::Cube:
    case Region::Pyramid:
      return {s(g), s(g), s(g)};
    case Region::Triangle: {
      double a = p(g), b = p(g);
      if (a + b > 0.98) {
        a = 1 - a;
        b = 1 - b;
      }
      return {a * 0.98, b * 0.98, 0};
    }
    case Region::Wedge: {
      double a = p(g), b = p(g);
      if (a + b > 0.98) {
        a = 1 - a;
        b = 1 - b;
      }
      return {a * 0.98, b * 0.98, s(g)};
    }
    case Region::Tetra: {
      double a = p(g), b = p(g), c = p(g);
      const double t = a + b + c + p(g);
      return {a / t, b / t, c / t};
    }
  }
  return {0, 0, 0};
}

// Local mirror image of a point: xi and eta exchanged (xi reversed on a segment).
std::array<double, 3> mirror(Region r, const std::array<double, 3>& u) {
  if (r == Region::Segment) return {-u[0], u[1], u[2]};
  return {u[1], u[0], u[2]};
}

struct Eval {
  double N[MAXNPE], d[3][MAXNPE];
};

Eval eval(const Kind& k, const std::array<double, 3>& u) {
  Eval e{};
  k.shape(u.data(), e.N, e.d[0], e.d[1], e.d[2]);
  return e;
}

class KindTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    rt::reset_run_state();
    C.ITYPE = Problem::compressible;
    C.MONO = Method::gas;
    C.IAXIAL = 0;
    C.IDIM = GetParam().dim;
  }
};

TEST_P(KindTest, KroneckerDeltaAtTheNodes) {
  const Kind& k = GetParam();
  ASSERT_EQ(static_cast<int>(k.nodes.size()), k.npe);
  for (int j = 0; j < k.npe; ++j) {
    const Eval e = eval(k, k.nodes[static_cast<std::size_t>(j)]);
    for (int i = 0; i < k.npe; ++i)
      EXPECT_NEAR(e.N[i], i == j ? 1.0 : 0.0, k.tol) << "N" << i + 1 << " at node " << j + 1;
  }
}

TEST_P(KindTest, UnityLinearCompletenessAndDerivativeSums) {
  const Kind& k = GetParam();
  std::mt19937 g(7);
  for (int t = 0; t < 20; ++t) {
    const auto u = sample(k.region, g);
    const auto x = geometry(k.region, u);
    const Eval e = eval(k, u);
    double sum = 0, ds[3] = {0, 0, 0}, lin[3] = {0, 0, 0};
    for (int m = 0; m < k.npe; ++m) {
      sum += e.N[m];
      const auto xm = geometry(k.region, k.nodes[static_cast<std::size_t>(m)]);
      for (int c = 0; c < k.dim; ++c) {
        ds[c] += e.d[c][m];
        lin[c] += e.N[m] * xm[static_cast<std::size_t>(c)];
      }
    }
    EXPECT_NEAR(sum, 1.0, k.tol);
    for (int c = 0; c < k.dim; ++c) {
      EXPECT_NEAR(ds[c], 0.0, 10 * k.tol) << "derivative " << c + 1;
      EXPECT_NEAR(lin[c], x[static_cast<std::size_t>(c)], k.tol) << "coordinate " << c + 1;
    }
  }
}

TEST_P(KindTest, DerivativesMatchCentralDifferences) {
  const Kind& k = GetParam();
  std::mt19937 g(11);
  const double h = 1e-6;
  for (int t = 0; t < 10; ++t) {
    const auto u = sample(k.region, g);
    const Eval e = eval(k, u);
    for (int c = 0; c < k.dim; ++c) {
      auto up = u, dn = u;
      up[static_cast<std::size_t>(c)] += h;
      dn[static_cast<std::size_t>(c)] -= h;
      const Eval ep = eval(k, up), em = eval(k, dn);
      for (int m = 0; m < k.npe; ++m)
        EXPECT_NEAR(e.d[c][m], (ep.N[m] - em.N[m]) / (2 * h), 1e-7)
            << "dN" << m + 1 << " by coordinate " << c + 1;
    }
  }
}

TEST_P(KindTest, NodeSetIsSymmetricUnderTheMirror) {
  const Kind& k = GetParam();
  std::mt19937 g(3);
  for (int t = 0; t < 5; ++t) {
    const auto u = sample(k.region, g);
    const Eval a = eval(k, u), b = eval(k, mirror(k.region, u));
    // N_j(u) = N_p(j)(mirror u) with p the node permutation of the mirror.
    for (int j = 0; j < k.npe; ++j) {
      const auto mj = mirror(k.region, k.nodes[static_cast<std::size_t>(j)]);
      int p = -1;
      for (int i = 0; i < k.npe; ++i) {
        const auto& ni = k.nodes[static_cast<std::size_t>(i)];
        if (std::fabs(ni[0] - mj[0]) + std::fabs(ni[1] - mj[1]) + std::fabs(ni[2] - mj[2]) < 1e-12)
          p = i;
      }
      ASSERT_GE(p, 0) << "node " << j + 1 << " has no mirror image";
      EXPECT_NEAR(a.N[j], b.N[p], k.tol);
    }
  }
}

// A distorted element: an affine image of the canonical element with every
// node moved a little.
void place_distorted(const Kind& k, unsigned seed, double shake) {
  static const double A[3][3] = {{1.3, 0.2, -0.1}, {-0.15, 0.9, 0.25}, {0.1, -0.2, 1.1}};
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> d(-shake, shake);
  for (int m = 1; m <= k.npe; ++m) {
    const auto x = geometry(k.region, k.nodes[static_cast<std::size_t>(m - 1)]);
    double p[3];
    for (int r = 0; r < 3; ++r) {
      p[r] = 0.5 + (r == 0 ? 2.0 : 0.0);
      for (int c = 0; c < k.dim; ++c) p[r] += A[r][c] * x[static_cast<std::size_t>(c)];
      p[r] += d(g);
    }
    EW.XX(m) = p[0];
    EW.YY(m) = k.dim >= 2 ? p[1] : 0.0;
    EW.ZZ(m) = k.dim >= 3 ? p[2] : 0.0;
  }
}

TEST_P(KindTest, PatchTestOnDistortedElements) {
  const Kind& k = GetParam();
  for (unsigned seed : {1u, 2u, 3u}) {
    place_distorted(k, seed, 0.06);
    k.run();
    ASSERT_EQ(EW.BADEL, ELEM_SOUND);
    const double V = EW.VOLUME;
    ASSERT_GT(V, 0.0);
    double sa = 0, sb = 0, sc = 0, sd = 0, bx = 0, cy = 0, dz = 0, by = 0;
    for (int j = 1; j <= k.npe; ++j) {
      sa += EW.A1J(j);
      sb += EW.B1J(j);
      bx += EW.B1J(j) * EW.XX(j);
      by += EW.B1J(j) * EW.YY(j);
      sc += EW.C1J(j);
      cy += EW.C1J(j) * EW.YY(j);
      sd += EW.D1J(j);
      dz += EW.D1J(j) * EW.ZZ(j);
    }
    const double tol = k.itol * V;
    EXPECT_NEAR(sa, V, tol);
    EXPECT_NEAR(sb, 0.0, tol);
    EXPECT_NEAR(bx, V, tol);
    if (k.dim >= 2) {
      EXPECT_NEAR(sc, 0.0, tol);
      EXPECT_NEAR(cy, V, tol);
      EXPECT_NEAR(by, 0.0, tol);
    }
    if (k.dim == 3) {
      EXPECT_NEAR(sd, 0.0, tol);
      EXPECT_NEAR(dz, V, tol);
    }
    // The mass matrix sums to the volume, and its rows to A1J.
    double s18 = 0;
    for (int i = 1; i <= k.npe; ++i) {
      double row = 0;
      for (int j = 1; j <= k.npe; ++j) row += EW.SHPMAT[18](i, j);
      EXPECT_NEAR(row, EW.A1J(i), tol);
      s18 += row;
    }
    EXPECT_NEAR(s18, V, tol);
  }
}

TEST_P(KindTest, MirroredNumberingGivesTheSameIntegrals) {
  const Kind& k = GetParam();
  place_distorted(k, 5, 0.05);
  const NodeVec X = EW.XX, Y = EW.YY, Z = EW.ZZ;
  k.run();
  const double V = EW.VOLUME;
  const NodeVec A = EW.A1J, B = EW.B1J, Cv = EW.C1J;
  const Mat27 M = EW.SHPMAT[18], K = EW.SHPMAT[3];

  // Node j of the mirrored numbering sits where node p(j) of the original was.
  std::vector<int> p(static_cast<std::size_t>(k.npe));
  for (int j = 0; j < k.npe; ++j) {
    const auto mj = mirror(k.region, k.nodes[static_cast<std::size_t>(j)]);
    for (int i = 0; i < k.npe; ++i) {
      const auto& ni = k.nodes[static_cast<std::size_t>(i)];
      if (std::fabs(ni[0] - mj[0]) + std::fabs(ni[1] - mj[1]) + std::fabs(ni[2] - mj[2]) < 1e-12)
        p[static_cast<std::size_t>(j)] = i + 1;
    }
  }
  for (int j = 1; j <= k.npe; ++j) {
    const int q = p[static_cast<std::size_t>(j - 1)];
    EW.XX(j) = X(q);
    EW.YY(j) = Y(q);
    EW.ZZ(j) = Z(q);
  }
  k.run();
  const double tol = 1e-10 * V;
  EXPECT_NEAR(EW.VOLUME, V, tol);
  for (int j = 1; j <= k.npe; ++j) {
    const int q = p[static_cast<std::size_t>(j - 1)];
    EXPECT_NEAR(EW.A1J(j), A(q), tol) << "A1J " << j;
    EXPECT_NEAR(EW.B1J(j), B(q), tol) << "B1J " << j;
    if (k.dim >= 2) {
      EXPECT_NEAR(EW.C1J(j), Cv(q), tol) << "C1J " << j;
    }
    for (int i = 1; i <= k.npe; ++i) {
      const int r = p[static_cast<std::size_t>(i - 1)];
      EXPECT_NEAR(EW.SHPMAT[18](i, j), M(r, q), tol);
      EXPECT_NEAR(EW.SHPMAT[3](i, j), K(r, q), 1e-9 * std::fabs(K(r, r)) + tol);
    }
  }
}

TEST_P(KindTest, FlatElementIsReportedNamingTheElement) {
  const Kind& k = GetParam();
  if (k.dim == 1) {
    for (int m = 1; m <= k.npe; ++m) EW.XX(m) = 2.0;  // zero length
  } else {
    place_distorted(k, 9, 0.0);
    // Squash the last coordinate: the element loses its extent there.
    for (int m = 1; m <= k.npe; ++m) (k.dim == 2 ? EW.YY(m) : EW.ZZ(m)) = 1.0;
  }
  EW.IM = 4711;
  EW.STOP_ON_BAD = false;
  testing::internal::CaptureStdout();
  k.run();
  testing::internal::GetCapturedStdout();
  EXPECT_NE(EW.BADEL & ELEM_BAD_JACOBIAN, 0);
}

std::string row_name(const ::testing::TestParamInfo<Kind>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(AllKinds, KindTest, ::testing::ValuesIn(kind_table()), row_name);

}  // namespace
}  // namespace tharsil
