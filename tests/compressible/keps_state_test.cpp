// The element's nodes as the k-epsilon kernels decode them: four nodes at a
// time and the rest one by one, every value the bits of the one-node
// formulas, with nodes whose epsilon is 0 or below the eddy viscosity's
// threshold among them.
#include "solver/compressible/keps_state.hpp"

#include <cstring>

#include "tests/compressible/turbulence_cases.hpp"
#include "tests/support/same_bits.hpp"

namespace tharsil {
namespace {

using namespace turb_test;

class KepsDecode : public TurbFixture {};

using testing_support::same_bits;

TEST_F(KepsDecode, EveryNodeAsTheOneNodeFormulas) {
  C.TC2 = 110.4;
  C.Reft = 288.0;
  C.VISC = 1.8e-5;
  C.REFK = 3.0;
  C.REFE = 7.0;
  C.Redn = 1.3;
  for (int idef : {4, 5}) {
    C.IDEF = idef;
    C.KMIDEF = idef + 2;
    for (int npe : {3, 4, 5, 8, 9}) {
      // rows in reverse node order, so that the list is not the identity
      std::vector<double> rows;
      std::vector<int32_t> list;
      for (int j = 1; j <= npe; ++j) {
        const double eps = j % 3 == 0 ? 0.0 : (j % 3 == 1 ? 0.05 * j : 1e-30);
        const TSt T = tstate(1.0 + 0.1 * j, {0.3 * j, -0.2 + 0.05 * j, 0.07 * j}, 0.9 + 0.02 * j,
                             0.02 * j, eps);
        rows.insert(rows.begin(), T.begin(), T.begin() + C.KMIDEF);
        list.push_back(npe + 1 - j);
      }
      keps::ElemFlow f;
      keps::decode_element(rows, list, 0, npe, f);
      ASSERT_EQ(f.npe, npe);
      for (int j = 1; j <= npe; ++j) {
        const double* q = rows.data() + (npe - j) * C.KMIDEF;
        const int nv = idef - 2;
        const double rho = q[0];
        double u[3] = {0, 0, 0}, q2 = 0;
        for (int a = 0; a < nv; ++a) {
          u[a] = q[1 + a] / rho;
          q2 += u[a] * u[a];
        }
        const double T = C.GAM * (C.GAM - 1.0) * (q[nv + 1] - 0.5 * rho * q2) / rho;
        const double k = q[nv + 2] / rho, eps = q[nv + 3] / rho;
        const double mut = eps > keps::TINY_25 ? keps::eddy_viscosity(rho, k, eps) : 0.0;
        const int i = j - 1;
        const std::string at = "IDEF " + std::to_string(idef) + ", " + std::to_string(npe) +
                               " nodes, node " + std::to_string(j);
        for (int a = 0; a < 3; ++a) EXPECT_TRUE(same_bits(f.vel[a][i], u[a])) << at;
        EXPECT_TRUE(same_bits(f.rho[i], rho)) << at;
        EXPECT_TRUE(same_bits(f.T[i], T)) << at;
        EXPECT_TRUE(same_bits(f.k[i], k)) << at;
        EXPECT_TRUE(same_bits(f.eps[i], eps)) << at;
        EXPECT_TRUE(same_bits(f.reps[i], q[nv + 3])) << at;
        EXPECT_TRUE(same_bits(f.mu[i], sutherland(T))) << at;
        EXPECT_TRUE(same_bits(f.mut[i], mut)) << at;
      }
    }
  }
}

}  // namespace
}  // namespace tharsil
