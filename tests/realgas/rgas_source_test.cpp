// The species production of the reacting step on a first-order decay A => B
// in a closed box at rest (A and B with the thermodynamic data of N2, so
// only the composition moves): one step against the hand computation of the
// two-stage step, and a run to k t = 1 against exp(-k t).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/realgas/rgas.hpp"
#include "solver/realgas/rgas_kernels.hpp"
#include "tests/chemistry/mech_fixture.hpp"
#include "tests/realgas/rgas_cases.hpp"

namespace tharsil {
namespace {

const char* kN2 =
    "121286N   2               G   200.000  5000.000  1000.000    1\n"
    " 0.02926640E+02 0.14879768E-02-0.05684760E-05 0.10097038E-09-0.06753351E-13    2\n"
    "-0.09227977E+04 0.05980528E+02 0.03298677E+02 0.14082404E-02-0.03963222E-04    3\n"
    " 0.05641515E-07-0.02444854E-10-0.10208999E+04 0.03950372E+02                   4\n";

class RgasSource : public chem_test::KinTest, protected rgas_test::StepArrays {
 protected:
  void SetUp() override {
    KinTest::SetUp();
    load_mechanism(std::string("ELEMENTS N END\nSPECIES A B END\nTHERMO\nA                 ") +
                   kN2 + "B                 " + kN2 + "END\nREACTIONS\nA=>B 1000.0 0.0 0.0\nEND\n");
    start();
  }

  // Pure A at 300 K and 1 atm at every node.
  void start() {
    rgas_test::reacting_run(1, 2, lib_.i.data(), lib_.r.data());
    C.KREACT = 1;
    rgas_test::size_records();
    closed_line(4);
    a = view(lib_.i, lib_.r);
    const double Y[2] = {1.0, 0.0}, u = 0.0;
    for (int n = 1; n <= C.INODE; ++n)
      rgas_test::mixture_node(lib_.i.data(), lib_.r.data(), 300.0, 101325.0, &u, Y,
                              state.data() + (n - 1) * C.KMIDEF, uold.data() + (n - 1) * RGS.LUOLD);
  }

  // One step of k DT = kdt as the time loop runs it: both stages, the node
  // records, the increments cleared.
  void step(int ndt, double kdt) {
    C.NDT = ndt;
    C.DT = kdt / (1000.0 * C.Refl / C.Refu);  // k = 1000 1/s
    C.DTALLOW = 1e6;
    C.IRETRY = 0;
    RGAS_STAGE1(a);
    RGAS_STAGE2(a);
    ASSERT_EQ(C.IRETRY, 0);
    BEGKMI(a);
    std::fill(res.begin(), res.end(), 0.0);
  }
  double YA(int n) const {
    return state[std::size_t((n - 1) * C.KMIDEF + C.IDEF)] / state[std::size_t((n - 1) * C.KMIDEF)];
  }

  RgasArrays a;
};

TEST_F(RgasSource, OneStepIsTheRateOfTheHalfStepState) {
  // The predicted state holds Y_A (1 - k DT/2), its rate k Y_A (1 - k DT/2)
  // over the whole step: Y_A = 1 - k DT (1 - k DT/2) at every node, walls
  // included (rates of the old state, DT twice or a factor would show; the
  // temperature iteration leaves 1e-8 of the change).
  const double kdt = 1e-2;
  step(1, kdt);
  for (int n = 1; n <= C.INODE; ++n)
    EXPECT_NEAR(YA(n) - 1.0, -kdt * (1.0 - 0.5 * kdt), 1e-6 * kdt) << "node " << n;
}

TEST_F(RgasSource, DecayIsSecondOrderInTheStep) {
  // To k t = 1: every node within k DT^2 / 4 of exp(-1) relative, the box
  // uniform throughout.
  for (double kdt : {4e-3, 2e-3}) {
    start();
    const int steps = int(std::lround(1.0 / kdt));
    for (int s = 1; s <= steps; ++s) step(s, kdt);
    for (int n = 1; n <= C.INODE; ++n) {
      EXPECT_NEAR(YA(n) / std::exp(-1.0), 1.0, 0.25 * kdt * kdt) << "k DT " << kdt << " node " << n;
      EXPECT_NEAR(YA(n), YA(1), 1e-12) << "node " << n;
    }
  }
}

}  // namespace
}  // namespace tharsil
