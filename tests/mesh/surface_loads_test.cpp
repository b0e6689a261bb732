// Surface loads over closed and open boundaries: forces and moments of a
// uniform pressure, projected areas, momentum and mass fluxes, conducted
// heat, wall friction and the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/workspace.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "tests/mesh/mesh_builder.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

using mesh_test::Point;

struct Face {
  int32_t elem, side;
};

// A body, its boundary faces and the outward area vector of each.
struct Body {
  mesh_test::Mesh mesh;
  std::vector<Face> faces;
  std::vector<Point> area;  // exact outward area vector per face
};

Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Two hexahedra side by side in [0, 2] x [0, 1] x [0, 1], sheared by an
// affine map (planar faces, a convex body); `shear` off gives the plain box.
Body two_hexes(bool shear) {
  Body b;
  b.mesh.idim = 3;
  auto map = [&](double x, double y, double z) -> Point {
    if (!shear) return {x, y, z};
    return {x + 0.3 * y + 0.1 * z, 0.2 * x + 1.1 * y, -0.1 * x + 0.2 * y + 0.9 * z + 0.05};
  };
  const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int e = 0; e < 2; ++e) {
    std::vector<int32_t> nodes;
    for (const auto& c : corner) nodes.push_back(b.mesh.node(map(c[0] + e, c[1], c[2])));
    b.mesh.element(nodes);
  }
  b.faces = {{1, 1}, {1, 2}, {1, 3}, {1, 5}, {1, 6}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}};
  const Point centre = map(1.0, 0.5, 0.5);
  for (const Face& f : b.faces) {
    const auto local = topo::T_NS83D.side(f.side);
    std::array<Point, 4> p;
    for (int k = 0; k < 4; ++k)
      p[k] = b.mesh.at(b.mesh.node_list[b.mesh.start[f.elem - 1] + local[k] - 1]);
    Point n = cross(sub(p[2], p[0]), sub(p[3], p[1]));
    for (double& v : n) v *= 0.5;
    const Point mid = {(p[0][0] + p[2][0]) / 2, (p[0][1] + p[2][1]) / 2, (p[0][2] + p[2][2]) / 2};
    if (dot(n, sub(mid, centre)) < 0)
      for (double& v : n) v = -v;
    b.area.push_back(n);
  }
  return b;
}

// A unit square with a triangle on top (apex at (0.5, 1.6)).
Body house() {
  Body b;
  b.mesh.idim = 2;
  const int32_t n1 = b.mesh.node({0, 0, 0}), n2 = b.mesh.node({1, 0, 0}),
                n3 = b.mesh.node({1, 1, 0}), n4 = b.mesh.node({0, 1, 0}),
                n5 = b.mesh.node({0.5, 1.6, 0});
  b.mesh.element({n1, n2, n3, n4});
  b.mesh.element({n3, n5, n4});
  b.faces = {{1, 1}, {1, 2}, {1, 4}, {2, 1}, {2, 2}};
  return b;
}

class SurfaceLoads : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    C.ITYPE = Problem::compressible;
    C.GAM = sp(1.4f);
    C.FMACH = 0.5;
    C.Refl = 1.0;
    C.Refu = 1.0;
    C.Redn = 1.0;
    C.Reft = 1.0;
    C.Repr = sp(0.714285f);
    C.Rarea = 1.0;
    C.NDT = 1;
    C.ITER = 1;
  }

  // Uniform gas state over the body's nodes.
  void uniform(const Body& b, double rho, Point u, double p) {
    const int dim = b.mesh.idim;
    C.IDIM = C.NDIM1 = dim;
    C.IDEF = C.KMIDEF = dim + 2;
    U_.assign(static_cast<std::size_t>(b.mesh.inode()) * C.KMIDEF, 0.0);
    for (int32_t n = 0; n < b.mesh.inode(); ++n) {
      double* s = U_.data() + n * C.KMIDEF;
      s[0] = rho;
      double q2 = 0;
      for (int c = 0; c < dim; ++c) {
        s[1 + c] = rho * u[c];
        q2 += u[c] * u[c];
      }
      s[C.IDEF - 1] = p / (C.GAM - 1) + 0.5 * rho * q2;
    }
  }

  SurfaceSums run(Body& b, int32_t type, const ViscousKernels& k = {}) {
    types_.assign(b.faces.size(), type);
    return run_types(b, k);
  }
  SurfaceSums run_types(Body& b, const ViscousKernels& k = {}) {
    elem_.clear();
    side_.clear();
    for (const Face& f : b.faces) {
      elem_.push_back(f.elem);
      side_.push_back(f.side);
    }
    const auto table = b.mesh.table();
    C.NEM = b.mesh.nem();
    C.NEM2 = 2 * C.NEM;
    C.NFACE = static_cast<int32_t>(b.faces.size());
    return SURFLOAD(U_, b.mesh.coord, BFaceList{elem_, side_, types_}, b.mesh.node_list, table,
                    FlowKind{.record = record,
                             .heat = C.ITYPE == Problem::inco_heat,
                             .relative_pressure = C.relative_pressure(),
                             .elements = element_use(C)},
                    k);
  }
  bool printed(const std::string& text) const { return screen().find(text) != std::string::npos; }

  std::vector<double> U_;
  std::vector<int32_t> elem_, side_, types_;
  FlowRecord record = FlowRecord::compressible;  // what U_ holds
};

std::string e12(double v) { return rt::format_text(rt::Format("(E12.6)"), {v}); }

TEST_F(SurfaceLoads, AClosedBodyUnderUniformPressureFeelsNoForceOrMoment) {
  for (bool shear : {false, true}) {
    Body b = two_hexes(shear);
    uniform(b, 1.2, {0.3, 0.1, 0.2}, 0.8);
    rt::units::open_memory(6);
    const SurfaceSums r = run(b, 1);
    const double scale = 10.0;
    EXPECT_NEAR(r.CDX, 0.0, 1e-13 * scale);
    EXPECT_NEAR(r.CDY, 0.0, 1e-13 * scale);
    EXPECT_NEAR(r.CDZ, 0.0, 1e-13 * scale);
    EXPECT_NEAR(r.CMX, 0.0, 1e-13 * scale);
    EXPECT_NEAR(r.CMY, 0.0, 1e-13 * scale);
    EXPECT_NEAR(r.CMZ, 0.0, 1e-13 * scale);
    EXPECT_EQ(C.CDX, r.CDX);

    // the frontal areas are the projections of the body
    Point front{0, 0, 0};
    double total = 0;
    for (const Point& n : b.area) {
      for (int c = 0; c < 3; ++c) front[c] += std::max(n[c], 0.0);
      total += std::sqrt(dot(n, n));
    }
    EXPECT_NEAR(r.FRONTX, front[0], 1e-13);
    EXPECT_NEAR(r.FRONTY, front[1], 1e-13);
    EXPECT_NEAR(r.FRONTZ, front[2], 1e-13);
    if (!shear) {
      EXPECT_NEAR(r.FRONTX, 1.0, 1e-14);
      EXPECT_NEAR(r.FRONTY, 2.0, 1e-14);
      EXPECT_NEAR(r.FRONTZ, 2.0, 1e-14);
    }
    EXPECT_NEAR(r.AREAX, 0.0, 1e-13);
    EXPECT_NEAR(r.AREA[1], total, 1e-13);
    EXPECT_TRUE(printed(" x-projection area,        FRONTX = " + e12(r.FRONTX))) << screen();
  }
}

TEST_F(SurfaceLoads, ThePlaneHouseHasItsHeightAndWidthAsFrontalAreas) {
  Body b = house();
  uniform(b, 1.0, {0.5, 0.2, 0}, 0.7);
  const SurfaceSums r = run(b, 1);
  EXPECT_NEAR(r.CDX, 0.0, 1e-14);
  EXPECT_NEAR(r.CDY, 0.0, 1e-14);
  EXPECT_NEAR(r.CMZ, 0.0, 1e-14);
  EXPECT_NEAR(r.FRONTX, 1.6, 1e-14);
  EXPECT_NEAR(r.FRONTY, 1.0, 1e-14);
  EXPECT_EQ(r.FRONTZ, 0.0);
  EXPECT_EQ(r.CPCENT, (std::array<double, 3>{0, 0, 0})) << "no division by a vanishing force";
}

TEST_F(SurfaceLoads, UniformFlowCarriesNoNetMomentumOrMassThroughAClosedSurface) {
  Body b = two_hexes(true);
  uniform(b, 1.3, {0.4, -0.2, 0.1}, 0.9);
  SurfaceSums r = run(b, 3);
  EXPECT_NEAR(r.FORCEX, 0.0, 1e-13);
  EXPECT_NEAR(r.FORCEY, 0.0, 1e-13);
  EXPECT_NEAR(r.FORCEZ, 0.0, 1e-13);
  EXPECT_TRUE(printed(" Total inviscid flux for each momentum equation :"));
  r = run(b, 5);
  EXPECT_NEAR(r.MASS, 0.0, 1e-13);
  EXPECT_NEAR(r.MASX, 0.0, 1e-13);  // each direction balances on its own
  EXPECT_TRUE(printed(" Total mass flux in xyz-directions :"));
}

TEST_F(SurfaceLoads, TheHeatThroughAFaceIsItsGradientTimesItsArea) {
  Body b = two_hexes(false);
  C.ITYPE = Problem::inco_heat;
  record = FlowRecord::incompressible;
  C.CP = 2.0;
  C.CONDUT = 0.05;
  C.VISC = 1e-3;
  uniform(b, 1.0, {0, 0, 0}, 0.0);
  const double c = 0.8;  // temperature slope along x
  for (int32_t n = 1; n <= b.mesh.inode(); ++n)
    U_[static_cast<std::size_t>((n - 1) * C.KMIDEF + 3)] = c * b.mesh.at(n)[0];
  b.faces = {{1, 6}};  // the face x = 0, outward -x
  const SurfaceSums r = run(b, 6);
  const double D = (C.Redn * C.Refu * C.Refl) * (C.VISC * C.CP) / (C.VISC * C.CONDUT);
  EXPECT_NEAR(r.TEMPX, c / D, 1e-13);
  EXPECT_NEAR(r.TEMPY, 0.0, 1e-13);
  EXPECT_NEAR(r.HEAT, c / D, 1e-13);
  EXPECT_NEAR(r.AREA[6], 1.0, 1e-14);
  EXPECT_TRUE(printed(" Total thermal flux into surface  = " + e12(r.HEAT)));
}

// The viscous kernel stand-in: FV(k, i) = 1 for every entry, no wall factor.
void unit_kernel(std::span<const double>, std::span<const int32_t>, int32_t,
                 std::span<double, MAXVFLUX> FV, std::span<double, MAXVFLUX>,
                 std::span<double, MAXVFLUX>, std::span<double, 2> ELAVG) {
  for (double& v : FV) v = 1.0;
  ELAVG[1] = 0.0;
}

TEST_F(SurfaceLoads, WallFrictionSumsTheFaceNodesForcesAndPrintsTheShearTable) {
  Body b = house();
  uniform(b, 1.0, {0.5, 0.2, 0}, 0.7);
  C.IFRIC = 1;
  C.IVSCO = 1;
  C.VISC = 1e-3;
  C.TC2 = 0.3;
  const SurfaceSums r = run(b, 1, {unit_kernel, unit_kernel});
  EXPECT_DOUBLE_EQ(r.Tx, -10.0);  // five sides of two nodes
  EXPECT_DOUBLE_EQ(r.Ty, -10.0);
  const auto lines = screen_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), rt::list_text({"tensor"})), 1);
  EXPECT_TRUE(printed(" Total shear stress in xyz directions are :"));
  EXPECT_TRUE(printed(" Tx = " + rt::format_text(rt::Format("(E13.6)"), {-10.0})));

  // a first face that is skipped prints no "tensor" line
  rt::units::open_memory(6);
  b.faces.insert(b.faces.begin(), Face{1, 3});
  types_.assign(b.faces.size(), 1);
  types_[0] = 7;
  run_types(b, {unit_kernel, unit_kernel});
  const auto again = screen_lines();
  EXPECT_EQ(std::count(again.begin(), again.end(), rt::list_text({"tensor"})), 0);
}

TEST_F(SurfaceLoads, TheShortFormPrintsOnlyTheReferenceBlockAndOneLine) {
  Body b = house();
  uniform(b, 1.0, {0.5, 0.2, 0}, 0.7);
  C.ILIFT = 2;
  b.faces.push_back({1, 3});  // a pressure-force face would ask for the long table
  types_.assign(b.faces.size(), 1);
  types_.back() = 2;
  run_types(b);
  EXPECT_TRUE(printed(" The following parameters are all in nondimensional form"));
  EXPECT_TRUE(printed("  CDX ="));
  EXPECT_TRUE(printed("CDZ_1 ="));
  EXPECT_FALSE(printed("Pressure force coef."));
  EXPECT_FALSE(printed("x-projection area")) << "no projection table in the short form";

  // the long form with a pressure-force face
  rt::units::open_memory(6);
  C.ILIFT = 1;
  run_types(b);
  EXPECT_TRUE(printed(" Pressure force coef. ( Cp ) in xyz directions are :        "));
  EXPECT_TRUE(printed(" x-projection area"));
}

TEST_F(SurfaceLoads, NoTablesBetweenTheFirstAndLastSteps) {
  Body b = house();
  uniform(b, 1.0, {0.5, 0.2, 0}, 0.7);
  C.NDT = 2;
  C.ITER = 5;
  const SurfaceSums r = run(b, 1);
  EXPECT_TRUE(screen().empty()) << screen();
  EXPECT_EQ(r.FRONTX, 0.0) << "projected areas are formed at the first step only";
}

}  // namespace
}  // namespace tharsil
