// The element routines of the implicit incompressible run on one element:
// the unknown counts of the mixed kinds, and a uniform stream that each
// element system leaves unchanged (no convection, viscous or penalty residue,
// with or without upwinding) while its pressure rows stay pure continuity.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/workspace.hpp"
#include "solver/incompressible/implicit/inco.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;

class IncElementTest : public testing_support::RunFixture {};

TEST_F(IncElementTest, MixedUnknownCountsFollowTheElementKind) {
  struct Case {
    int32_t itype, mono, idim, npe;
    std::vector<int32_t> counts;
  };
  const Case cases[] = {
      {1, 5, 2, 6, {3, 2, 3, 2, 3, 2}},
      {5, 5, 2, 6, {4, 3, 4, 3, 4, 3}},
      {1, 5, 2, 9, {3, 2, 3, 2, 3, 2, 3, 2, 2}},
      {5, 3, 3, 8, {4, 4, 4, 4, 4, 4, 4, 4}},
      {1, 5, 3, 27, {4, 3, 4, 3, 3, 3, 4, 3, 4, 3, 3, 3, 3, 3,
                     3, 3, 3, 3, 4, 3, 4, 3, 3, 3, 4, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npe);
    C.ITYPE = Problem{c.itype}, C.MONO = Method{c.mono}, C.IDIM = c.idim, C.NEM = 1, C.INODE = c.npe;
    std::vector<int32_t> elem_table{c.npe, 0, 0, 0, 1}, node_list(c.npe), dof(2 * c.npe);
    for (int32_t k = 0; k < c.npe; ++k) node_list[k] = k + 1;
    DOF_INC(elem_table, node_list, dof);
    EXPECT_EQ(std::vector<int32_t>(dof.begin(), dof.begin() + c.npe), c.counts);
    int32_t total = 0;
    for (int32_t n : c.counts) total += n;
    EXPECT_EQ(FR.NTDOF, total);
    EXPECT_EQ(dof.back(), total);
  }
  EXPECT_TRUE(mixed_kind_taken(2, 9));
  EXPECT_FALSE(mixed_kind_taken(2, 4));
  EXPECT_FALSE(mixed_kind_taken(3, 8));
}

// One distorted 9-node quadrilateral in a uniform stream (1, 0.5).
TEST_F(IncElementTest, UniformStreamLeavesTheElementSystemAtRest) {
  const double xi[] = {-1, 0, 1, 1, 1, 0, -1, -1, 0}, eta[] = {-1, -1, -1, 0, 1, 1, 1, 0, 0};
  struct Case {
    int32_t mono, upwind;
  };
  for (const Case c : {Case{3, 0}, Case{3, 1}, Case{5, 0}, Case{5, 1}}) {
    SCOPED_TRACE(c.mono * 10 + c.upwind);
    fresh();
    C.ITYPE = Problem::incompressible, C.IDIM = 2, C.IAXIAL = 0, C.IDEF = 3, C.MONO = Method{c.mono}, C.Iupwin = c.upwind;
    C.NEM = 1, C.INODE = 9, C.DT = 0.1, C.Renold = 10, C.DLAMDA = 1e6, C.Refu = C.Refl = 1;
    for (int k = 1; k <= 9; ++k) {
      EW.XX(k) = 1.5 * (1 + xi[k - 1]) + 0.2 * eta[k - 1];
      EW.YY(k) = 1.0 * (1 + eta[k - 1]) + 0.1 * xi[k - 1] * xi[k - 1];
    }
    ASSERT_TRUE(run_element_routine(2, 9, element_use(C)));
    std::vector<int32_t> elem_table{9, 0, 0, 0, 1}, node_list{1, 2, 3, 4, 5, 6, 7, 8, 9}, dof(18);
    DOF_INC(elem_table, node_list, dof);
    const int32_t neq = FR.NTDOF;
    std::vector<double> sol, elmat(neq * neq, 7.0), elrhs(neq, 7.0);
    std::vector<int32_t> role;  // 1 u, 2 v, 3 p
    for (int k = 0; k < 9; ++k)
      for (int q = 1; q <= dof[k]; ++q) {
        sol.push_back(q == 1 ? 1.0 : q == 2 ? 0.5 : 0.25);
        role.push_back(q);
      }
    const std::vector<int32_t> ifr(9, 0);
    ELEM_INC({1, 0, neq, elmat, elrhs, sol}, {node_list, dof, ifr});
    for (int32_t r = 0; r < neq; ++r) {
      double ax = 0;
      for (int32_t s = 0; s < neq; ++s) ax += elmat[r * neq + s] * sol[s];
      if (role[r] == 3) {
        EXPECT_EQ(elmat[r * neq + r], 0.0) << r;
        EXPECT_EQ(elrhs[r], 0.0) << r;
        EXPECT_NEAR(ax, 0.0, 1e-12) << "continuity row " << r;
      } else if (c.mono == 3) {
        EXPECT_NEAR(ax, elrhs[r], 1e-9 * std::fabs(elrhs[r]) + 1e-9) << "momentum row " << r;
      } else {
        // the pressure columns: a constant pressure balances to its boundary term
        double pressure = 0;
        for (int32_t s = 0; s < neq; ++s)
          if (role[s] == 3) pressure += elmat[r * neq + s] * sol[s];
        EXPECT_NEAR(ax - pressure, elrhs[r], 1e-9 * std::fabs(elrhs[r]) + 1e-12) << "row " << r;
      }
    }
  }
}

// The velocity u = x on a 4-node rectangle, whose corners get one upwind
// length: summed over the u rows, the element system leaves the whole
// Galerkin convection, the mean velocity times the integral of du/dx, with
// or without upwinding (the upwind rows then sum to zero); halving the
// convection with the upwind term would leave half of it.
TEST_F(IncElementTest, UpwindingKeepsTheWholeConvection) {
  const double x[] = {1, 3, 3, 1}, y[] = {0, 0, 1, 1};
  double sums[2] = {0, 0}, want = 0;
  for (const int32_t upwind : {0, 1}) {
    SCOPED_TRACE(upwind);
    fresh();
    C.ITYPE = Problem::incompressible, C.IDIM = 2, C.IAXIAL = 0, C.IDEF = 3, C.MONO = Method::pen;
    C.Iupwin = upwind;
    C.NEM = 1, C.INODE = 4, C.DT = 0.1, C.Renold = 10, C.DLAMDA = 1e3, C.Refu = C.Refl = 1;
    for (int k = 1; k <= 4; ++k) EW.XX(k) = x[k - 1], EW.YY(k) = y[k - 1];
    ASSERT_TRUE(run_element_routine(2, 4, element_use(C)));
    std::vector<int32_t> elem_table{4, 0, 0, 0, 1}, node_list{1, 2, 3, 4}, dof(8);
    DOF_INC(elem_table, node_list, dof);
    const int32_t neq = FR.NTDOF;
    std::vector<double> sol, elmat(neq * neq, 7.0), elrhs(neq, 7.0);
    std::vector<int32_t> role;
    for (int k = 0; k < 4; ++k)
      for (int q = 1; q <= dof[k]; ++q) {
        sol.push_back(q == 1 ? x[k] : 0.0);
        role.push_back(q);
      }
    want = 0;  // mean u times the area: the integral of x over the rectangle
    for (int k = 1; k <= 4; ++k) want += EW.A1J(k) * x[k - 1];
    const std::vector<int32_t> ifr(4, 0);
    ELEM_INC({1, 0, neq, elmat, elrhs, sol}, {node_list, dof, ifr});
    for (int32_t r = 0; r < neq; ++r) {
      if (role[r] != 1) continue;
      double ax = 0;
      for (int32_t c = 0; c < neq; ++c) ax += elmat[r * neq + c] * sol[c];
      sums[upwind] += ax - elrhs[r];
    }
    EXPECT_NEAR(sums[upwind], want, 1e-9 * std::fabs(want));
  }
  EXPECT_NEAR(want, 4.0, 1e-12);
}

}  // namespace
