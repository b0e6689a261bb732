// The heat element through the frontal solver on slabs with exact answers:
// steady conduction, convection and flux faces, and the semi-infinite solid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/element/workspace.hpp"
#include "solver/heat/heat_element.hpp"
#include "solver/meshbase/tables.hpp"
#include "tests/incompressible/frontal_harness.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

using namespace frontal_harness;

class HeatSlabTest : public testing_support::RunFixture {};

// Nodes of some element (the centres of the serendipity patches are in none).
std::vector<bool> used_nodes(const Mesh& m) {
  std::vector<bool> u(static_cast<std::size_t>(m.nodes()), false);
  for (const auto& el : m.elems)
    for (int32_t n : el) u[static_cast<std::size_t>(n - 1)] = true;
  return u;
}

// The faces of the mesh lying on x = 1, as (element, side) pairs.
struct Faces {
  std::vector<int32_t> elem, side, type;
  std::vector<double> val;
};
Faces faces_at_x1(const Mesh& m, int32_t type, double value, double coef) {
  Faces f;
  for (std::size_t e = 0; e < m.elems.size(); ++e) {
    const auto& el = m.elems[e];
    const topo::SideTable* t = topo::side_table(m.idim, static_cast<int32_t>(el.size()));
    for (int s = 1; s <= t->NSIDE; ++s) {
      bool on = true;
      for (int32_t l : t->side(s))
        on = on && std::abs(m.coords[static_cast<std::size_t>(
                                (el[static_cast<std::size_t>(l - 1)] - 1) * m.idim)] -
                            1) < 1e-12;
      if (!on) continue;
      f.elem.push_back(static_cast<int32_t>(e + 1));
      f.side.push_back(s);
      f.type.push_back(type);
    }
  }
  f.val.assign(f.elem.size(), value);
  f.val.insert(f.val.end(), f.elem.size(), coef);
  return f;
}

// Solves `steps` heat steps of the slab with T(0) = t0 prescribed (and T(1)
// = t1 unless the faces close the slab); the temperatures after each step go
// to `watch`.
struct Slab {
  Mesh mesh;
  Faces faces;
  bool fixed_right = true;
  bool user = false;  // the user run's element system (no sources, values as given)
  double t0 = 400, t1 = 300, start = 300;
  // the coordinate across the slab of a node (x by default), 0 .. 1 after `scale`
  std::function<double(const double*)> across = [](const double* p) { return p[0]; };
};

std::vector<double> run(
    Slab& s, int32_t steps,
    const std::function<void(int32_t, const std::vector<double>&)>& watch = {}) {
  const Mesh& m = s.mesh;
  System sys = with_dofs(m, std::vector<int32_t>(static_cast<std::size_t>(m.nodes()), 1));
  sys.start.assign(2 * static_cast<std::size_t>(m.nodes()), 0.0);  // temperatures, then sources
  sys.fixed.assign(2 * static_cast<std::size_t>(m.nodes()), 0);
  for (int32_t i = 0; i < m.nodes(); ++i) {
    const double x = s.across(&m.coords[static_cast<std::size_t>(i * m.idim)]);
    sys.start[static_cast<std::size_t>(i)] = s.start;
    if (x < 1e-12 && !std::isnan(s.t0)) {
      sys.start[static_cast<std::size_t>(i)] = s.t0;
      sys.fixed[static_cast<std::size_t>(i)] = 1;
    }
    if (s.fixed_right && x > 1 - 1e-12) {
      sys.start[static_cast<std::size_t>(i)] = s.t1;
      sys.fixed[static_cast<std::size_t>(i)] = 1;
    }
  }
  Prepared p;
  prepare(p, sys, 0);
  const int32_t nem = C.NEM;
  for (int32_t e : s.faces.elem) p.elem_table[static_cast<std::size_t>(nem + e - 1)] = 1;
  HeatElementArrays a;
  a.faces =
      FaceInputs{{s.faces.elem, s.faces.side, s.faces.type}, s.faces.val, p.node_list, p.coords};
  a.node_val = sys.start;
  a.bc_fixed = sys.fixed;
  a.user = s.user;
  auto elem = [&](const ElementCall& c) { ELEM_HEAT(a, c); };
  for (int32_t n = 1; n <= steps; ++n) {
    C.NDT = n;
    FRONT_HEAT(p.system(), elem);
    if (watch) watch(n, p.eq_sol);
  }
  return p.eq_sol;
}

void conductor(double k, double rho = 1, double c = 1) {
  C.CKX = C.CKY = C.CKZ = k;
  C.DENP = rho;
  C.PARCPC = c;
  C.Refl = C.Refu = C.Reft = 1;
}

// A patch of one kind, nx x ny (x ny) cells.
struct SteadyCase {
  const char* what;
  Kind kind;
  int nx, ny;
};

class SteadySlab : public HeatSlabTest, public ::testing::WithParamInterface<SteadyCase> {};

// k = 50, T(0) = 400 K, T(1) = 300 K: the linear profile at every node.
TEST_P(SteadySlab, LinearProfile) {
  const SteadyCase& c = GetParam();
  C.ISTEAD = 1;
  conductor(50);
  Slab s;
  s.mesh = patch(c.kind, c.nx, c.ny, c.ny);
  const std::vector<double> T = run(s, 1);
  const std::vector<bool> used = used_nodes(s.mesh);
  for (int32_t i = 0; i < s.mesh.nodes(); ++i) {
    if (!used[static_cast<std::size_t>(i)]) continue;
    const double x = s.mesh.coords[static_cast<std::size_t>(i * s.mesh.idim)];
    ASSERT_NEAR(T[static_cast<std::size_t>(i)], 400 - 100 * x, 1e-10)
        << c.what << " node " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SteadySlab,
    ::testing::Values(SteadyCase{"Tri3", Kind::Tri3, 6, 2}, SteadyCase{"Quad4", Kind::Quad4, 6, 2},
                      SteadyCase{"Tri6", Kind::Tri6, 3, 1}, SteadyCase{"Quad8", Kind::Quad8, 3, 1},
                      SteadyCase{"Tet4", Kind::Tet4, 4, 1}, SteadyCase{"Hex8", Kind::Hex8, 4, 1},
                      SteadyCase{"Hex20", Kind::Hex20, 2, 1}),
    [](const auto& info) { return std::string(info.param.what); });

class FaceSlab : public HeatSlabTest, public ::testing::WithParamInterface<SteadyCase> {};

// h = 100 to 300 K at x = 1, k = 50: T(1) = 300 + 100 / (1 + Bi), Bi = 2;
// then an outward flux q = 2000 there: T(1) = 400 - q L / k.
TEST_P(FaceSlab, ConvectionAndFluxFaces) {
  const SteadyCase& c = GetParam();
  C.ISTEAD = 1;
  conductor(50);
  Slab s;
  s.mesh = patch(c.kind, c.nx, c.ny, c.ny);
  s.fixed_right = false;
  s.faces = faces_at_x1(s.mesh, FACE_CONVECTION, 300, 100);
  ASSERT_FALSE(s.faces.elem.empty());
  std::vector<double> T = run(s, 1);
  const std::vector<bool> used = used_nodes(s.mesh);
  const double want = 300 + 100 / 3.0;
  for (int32_t i = 0; i < s.mesh.nodes(); ++i) {
    if (used[static_cast<std::size_t>(i)] &&
        s.mesh.coords[static_cast<std::size_t>(i * s.mesh.idim)] > 1 - 1e-12) {
      ASSERT_NEAR(T[static_cast<std::size_t>(i)] / want, 1.0, 1e-8) << c.what << " node " << i + 1;
    }
  }

  fresh();
  C.ISTEAD = 1;
  conductor(50);
  s.faces = faces_at_x1(s.mesh, FACE_FLUX, 2000, 0);
  T = run(s, 1);
  for (int32_t i = 0; i < s.mesh.nodes(); ++i) {
    if (!used[static_cast<std::size_t>(i)]) continue;
    const double x = s.mesh.coords[static_cast<std::size_t>(i * s.mesh.idim)];
    ASSERT_NEAR(T[static_cast<std::size_t>(i)], 400 - 40 * x, 1e-9) << c.what << " node " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaceSlab,
                         ::testing::Values(SteadyCase{"Quad4", Kind::Quad4, 4, 2},
                                           SteadyCase{"Quad8", Kind::Quad8, 3, 1},
                                           SteadyCase{"Hex20", Kind::Hex20, 2, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

// The face terms of a transient step carry dt/(rho c L), as their
// right-hand side does and as the steady system's K/L^2 + H/L gives when
// it is multiplied by dt/(rho c): a slab of length L = 2 (refl) with k = 50,
// h = 100 to 300 K at its end settles on the steady answer, T(1) = 300 +
// 100 / (1 + Bi) with Bi = h L / k = 4, in the heat and the user run alike.
// (Taken as dt/(rho c L^2), the face matrix alone is halved against its
// right-hand side, and the end settles at 533.3 K, hotter than the 400 K
// wall that heats the slab.)
TEST_F(HeatSlabTest, TransientFaceTermsSettleOnTheSteadyAnswerAtAnyLength) {
  for (const bool user : {false, true}) {
    for (const int32_t steady : {1, 0}) {
      fresh();
      conductor(50);
      C.Refl = 2;
      C.ISTEAD = steady;
      C.DT = 1e3;  // seconds: DT Refl / Refu
      Slab s;
      s.user = user;
      s.mesh = patch(Kind::Quad4, 8, 2);
      s.fixed_right = false;
      s.faces = faces_at_x1(s.mesh, FACE_CONVECTION, 300, 100);
      const std::vector<double> T = run(s, steady ? 1 : 40);
      for (int32_t i = 0; i < s.mesh.nodes(); ++i) {
        const double x = s.mesh.coords[static_cast<std::size_t>(i * s.mesh.idim)];
        if (x < 1 - 1e-12) continue;
        ASSERT_NEAR(T[static_cast<std::size_t>(i)], 320.0, 1e-8)
            << (user ? "user" : "heat") << (steady ? " steady" : " transient") << " node " << i + 1;
      }
    }
  }
}

// A cylinder wall r_i = 0.1 to r_o = 0.2 m, k = 50, in 16 radial eight-node
// elements, axisymmetric (r = y) and as a plane ring sector: T_i = 500 K,
// T_o = 300 K gives T = T_i + (T_o - T_i) ln(r / r_i) / ln(r_o / r_i) within
// 0.1 K; a heat flux q into the inner face instead of T_i gives
// T_i - T_o = q r_i ln(r_o / r_i) / k within 0.5%.
TEST_F(HeatSlabTest, CylinderWall) {
  for (bool axial : {true, false}) {
    for (bool flux : {false, true}) {
      fresh();
      C.ISTEAD = 1;
      C.IAXIAL = axial ? 1 : 0;
      conductor(50);
      Slab s;
      s.mesh = patch(Kind::Quad8, 1, 16);
      for (std::size_t p = 0; p < s.mesh.coords.size(); p += 2) {
        const double a = s.mesh.coords[p], r = 0.1 + 0.1 * s.mesh.coords[p + 1];
        s.mesh.coords[p] = axial ? 0.02 * a : r * std::cos(0.3 * a);
        s.mesh.coords[p + 1] = axial ? r : r * std::sin(0.3 * a);
      }
      // across the wall: (r - r_i) / (r_o - r_i), r = y in axisymmetry
      if (axial)
        s.across = [](const double* p) { return (p[1] - 0.1) / 0.1; };
      else
        s.across = [](const double* p) { return (std::hypot(p[0], p[1]) - 0.1) / 0.1; };
      s.t0 = 500;
      s.t1 = 300;
      s.start = 400;
      const double q = 1.0e4, ri = 0.1, ro = 0.2, k = 50;
      if (flux) {
        // the inner faces: side 1 of the first row of elements (the outward flux is -q)
        Mesh& m = s.mesh;
        for (std::size_t e = 0; e < m.elems.size(); ++e) {
          const auto& el = m.elems[e];
          const double* p1 = &m.coords[static_cast<std::size_t>((el[0] - 1) * 2)];
          const double* p3 = &m.coords[static_cast<std::size_t>((el[2] - 1) * 2)];
          if (s.across(p1) < 1e-9 && s.across(p3) < 1e-9) {
            s.faces.elem.push_back(static_cast<int32_t>(e + 1));
            s.faces.side.push_back(1);
            s.faces.type.push_back(FACE_FLUX);
          }
        }
        ASSERT_EQ(s.faces.elem.size(), 1u);
        s.faces.val = {-q, 0.0};
        s.t0 = std::nan("");
      }
      const std::vector<double> T = run(s, 1);
      const std::vector<bool> used = used_nodes(s.mesh);
      for (int32_t i = 0; i < s.mesh.nodes(); ++i) {
        if (!used[static_cast<std::size_t>(i)]) continue;
        const double r = ri + 0.1 * s.across(&s.mesh.coords[static_cast<std::size_t>(2 * i)]);
        const double ti = flux ? 300 + q * ri * std::log(ro / ri) / k : 500;
        const double exact = ti + (300 - ti) * std::log(r / ri) / std::log(ro / ri);
        if (!flux) {
          ASSERT_NEAR(T[static_cast<std::size_t>(i)], exact, 0.1) << axial << " node " << i + 1;
        } else if (r < ri + 1e-9) {
          ASSERT_NEAR((T[static_cast<std::size_t>(i)] - 300) / (ti - 300), 1.0, 0.005)
              << axial << " node " << i + 1;
        }
      }
    }
  }
}

// A slab of 1 m in 200 elements, alpha = k / (rho c) = 1e-5 m^2/s, at 300 K
// with its face raised to 400 K: T = 300 + 100 erfc(x / (2 sqrt(alpha t)))
// at t = 100, 1000 and 5000 s within 0.5 K, with steps of 1 s.
TEST_F(HeatSlabTest, SemiInfiniteSolid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "long under the address sanitizer";
#endif
  for (Kind kind : {Kind::Quad4, Kind::Quad8}) {
    fresh();
    conductor(10, 1000, 1000);
    C.DT = 1;
    Slab s;
    s.mesh = patch(kind, kind == Kind::Quad4 ? 200 : 100, 1);
    s.fixed_right = false;
    s.start = 300;
    double worst = 0;
    const std::vector<bool> used = used_nodes(s.mesh);
    run(s, 5000, [&](int32_t n, const std::vector<double>& T) {
      if (n != 100 && n != 1000 && n != 5000) return;
      for (int32_t i = 0; i < s.mesh.nodes(); ++i) {
        if (!used[static_cast<std::size_t>(i)]) continue;
        const double x = s.mesh.coords[static_cast<std::size_t>(2 * i)];
        const double exact = 300 + 100 * std::erfc(x / (2 * std::sqrt(1e-5 * n)));
        worst = std::max(worst, std::abs(T[static_cast<std::size_t>(i)] - exact));
      }
    });
    EXPECT_LT(worst, 0.5) << (kind == Kind::Quad4 ? "Quad4" : "Quad8");
  }
}

}  // namespace
}  // namespace tharsil
