// The mixture state of the reacting-flow solver on a loaded N2/O2/Ar
// library: the unit constants, the temperature from the internal energy
// (start kept within 0.1 K, convergence, the 0..10000 K bounds), and the
// element and node evaluators with their compositions and refusals.
#include "solver/realgas/mixture_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/message.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/common/globals.hpp"
#include "solver/realgas/rgas.hpp"
#include "tests/chemistry/mech_fixture.hpp"

namespace {

using tharsil::C;
using tharsil::MIX;

class MixtureStateTest : public chem_test::KinTest {
 protected:
  void SetUp() override {
    KinTest::SetUp();
    load_mechanism("ELEMENTS N O AR END\nSPECIES N2 O2 AR END\n");
    C.IUNIT = 0;
    tharsil::RGAS_UNITS();
    C.Nspecs = 3;
    C.Kmix = 1;
    C.IDEF = 3;
    C.KMIDEF = 3 + 3;
    C.Refu = 100.0;
    C.Redn = 1.2;
    C.GAM = 1.4;
    C.Repr = C.Redn * C.Refu * C.Refu / C.GAM;
    MIX.YMASS = {};
    MIX.YMASS[0] = 0.7;
    MIX.YMASS[1] = 0.2;
    MIX.YMASS[2] = 0.1;
  }
  // Non-dimensional total energy per volume of density rho, speed^2 q2 at T.
  double energy(double T, double rho, double q2) {
    double u = 0;
    chem::KIN_UMIX(T, MIX.YMASS.data(), lib_.i.data(), lib_.r.data(), u);
    return rho * (MIX.UFACE * u / (C.Refu * C.Refu) + 0.5 * q2);
  }
  double wbar() {
    double w = 0;
    chem::KIN_MEANWT(MIX.YMASS.data(), lib_.i.data(), lib_.r.data(), w);
    return w;
  }
  const int32_t* ik() { return lib_.i.data(); }
  double* rk() { return lib_.r.data(); }
};

TEST_F(MixtureStateTest, UnitConstants) {
  EXPECT_EQ(MIX.UFACP, 0.10000000149011612);
  EXPECT_EQ(MIX.UFACE, 9.999999747378752e-05);
  EXPECT_EQ(MIX.UFACCV, 9.999999747378752e-05);
  EXPECT_EQ(MIX.UFACD, 9.999999747378752e-05);
  EXPECT_EQ(MIX.UFACK, 9.999999747378752e-06);
  EXPECT_EQ(MIX.UFACW, 1000.0);
  EXPECT_EQ(MIX.UFACV, 0.10000000149011612);
  EXPECT_EQ(MIX.RGAS, 8314.0);
  C.IUNIT = 1;
  tharsil::RGAS_UNITS();
  for (double f : {MIX.UFACP, MIX.UFACE, MIX.UFACCV, MIX.UFACD, MIX.UFACW, MIX.UFACK, MIX.UFACV})
    EXPECT_EQ(f, 1.0);
  EXPECT_EQ(MIX.RGAS, 83140000.0);
  MIX = tharsil::MixtureState{};
  C.IUNIT = 2;
  tharsil::RGAS_UNITS();
  EXPECT_EQ(MIX.UFACP, 0.0);
  EXPECT_EQ(MIX.RGAS, 0.0);
}

TEST_F(MixtureStateTest, TemperatureFromEnergy) {
  const double rho = 0.8, q2 = 1.5, re = energy(1800.0, rho, q2);
  double T = -1, P = -1, w = -1;
  tharsil::RGAS_TEMPER(ik(), rk(), 300.0, re, rho, q2, T, P, w);
  EXPECT_EQ(MIX.ITFAIL, 0);
  EXPECT_NEAR(T, 1800.0, 0.1);
  EXPECT_DOUBLE_EQ(w, wbar());
  EXPECT_DOUBLE_EQ(P, rho * C.Redn * 8314.0 * T / w);
  // A start within 0.1 K is the answer as it is.
  tharsil::RGAS_TEMPER(ik(), rk(), 1800.05, re, rho, q2, T, P, w);
  EXPECT_EQ(T, 1800.05);
  // An energy beyond 10000 K fails and leaves the outputs.
  T = P = w = -1;
  tharsil::RGAS_TEMPER(ik(), rk(), 300.0, energy(12000.0, rho, q2), rho, q2, T, P, w);
  EXPECT_EQ(MIX.ITFAIL, 1);
  EXPECT_EQ(T, -1);
  EXPECT_EQ(P, -1);
  EXPECT_EQ(w, -1);
  // Below 0 K at the Newton step: fails at once.
  // (2000 K worth of energy below 300 K, cv about 720 J/(kg K)).
  const double cold = energy(300.0, rho, 0.0) - rho * 720.0 * 2000.0 / (C.Refu * C.Refu);
  tharsil::RGAS_TEMPER(ik(), rk(), 300.0, cold, rho, 0.0, T, P, w);
  EXPECT_EQ(MIX.ITFAIL, 1);
}

TEST_F(MixtureStateTest, ASecantThatCannotConvergeFailsWhateverTheStepLimit) {
  // Argon whose two temperature ranges disagree by 200 K·R in enthalpy at
  // 1000 K: an energy inside the jump has no temperature, and the secant
  // cycles round 1000 K.  It gives up after max(100, ITER) steps.
  fresh();
  load_mechanism(
      "ELEMENTS AR END\nSPECIES AR END\nTHERMO\n"
      "AR                120186AR  1               G   200.000  5000.000  1000.000    1\n"
      " 0.02500000E+02 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00    2\n"
      "-0.07453750E+04 0.04366000E+02 0.02500000E+02 0.00000000E+00 0.00000000E+00    3\n"
      " 0.00000000E+00 0.00000000E+00-0.09453750E+04 0.04366000E+02                   4\n"
      "END\n");
  C.IUNIT = 0;
  tharsil::RGAS_UNITS();
  C.Nspecs = 1;
  MIX.YMASS = {};
  MIX.YMASS[0] = 1.0;
  const double rho = 0.8, below = energy(999.999, rho, 0.0), above = energy(1000.001, rho, 0.0);
  ASSERT_GT(above - below, rho * 312.0 * 100.0 / (C.Refu * C.Refu)) << "over 100 K of cv";
  for (int32_t iter : {0, 100, 2000}) {
    C.ITER = iter;
    double T = -1, P = -1, w = -1;
    tharsil::RGAS_TEMPER(ik(), rk(), 300.0, 0.5 * (below + above), rho, 0.0, T, P, w);
    EXPECT_EQ(MIX.ITFAIL, 1) << "ITER " << iter;
    EXPECT_EQ(T, -1) << "ITER " << iter;
    // just outside the jump the same start converges
    tharsil::RGAS_TEMPER(ik(), rk(), 300.0, energy(1010.0, rho, 0.0), rho, 0.0, T, P, w);
    EXPECT_EQ(MIX.ITFAIL, 0) << "ITER " << iter;
    EXPECT_NEAR(T, 1010.0, 0.1);
  }
}

TEST_F(MixtureStateTest, ElementRecordAndNodeCheck) {
  // One dimension: rho, rho u, rho E, three species densities; record 1 of
  // the two element states is evaluated in mode 1.
  const double rho = 4.0, u = 0.5;
  std::vector<double> state(2 * 6, 0.0);
  double* s1 = state.data() + 6;
  MIX.YMASS = {};
  MIX.YMASS[0] = 0.25;
  MIX.YMASS[2] = 0.75;
  s1[0] = rho;
  s1[1] = rho * u;
  s1[2] = energy(900.0, rho, u * u);
  s1[3] = 1.0;
  s1[4] = -0.2;
  s1[5] = 3.0;
  MIX.YMASS = {};
  std::vector<double> rec0(2 * 8, -9.0), rec1(2 * 8, -9.0);
  tharsil::elmdco(ik(), rk(), rec0.data(), rec1.data(), state.data(), 300.0, 2, 1);
  ASSERT_EQ(MIX.ITFAIL, 0);
  EXPECT_EQ(MIX.YMASS[0], 0.25);
  EXPECT_EQ(MIX.YMASS[1], 0.0);
  EXPECT_EQ(MIX.YMASS[2], 0.75);
  EXPECT_EQ(rec0, std::vector<double>(16, -9.0));
  const double* r = rec1.data() + 8;
  EXPECT_EQ(rec1[0], -9.0);  // element 1 untouched
  EXPECT_EQ(r[0], rho);
  EXPECT_EQ(r[1], u);
  double cp = 0, cv = 0;
  chem::KIN_CPMIX(900.0, MIX.YMASS.data(), ik(), rk(), cp);
  chem::KIN_CVMIX(900.0, MIX.YMASS.data(), ik(), rk(), cv);
  const double P = rho * C.Redn * 8314.0 * 900.0 / wbar();
  EXPECT_NEAR(r[2], P / (C.GAM * C.Repr), 2e-4 * r[2]);
  EXPECT_NEAR(r[3], std::sqrt(900.0 * cp * 8314.0 / (wbar() * cv)) / C.Refu, 1e-4 * r[3]);
  EXPECT_DOUBLE_EQ(r[4], (s1[2] + r[2]) / rho);
  EXPECT_EQ(std::vector<double>(r + 5, r + 8), std::vector<double>({0.25, 0.0, 0.75}));
  // No species left counts as a failed temperature; the record stays.
  s1[3] = s1[5] = 0.0;
  const std::vector<double> before = rec1;
  tharsil::elmdco(ik(), rk(), rec0.data(), rec1.data(), state.data(), 300.0, 2, 1);
  EXPECT_EQ(MIX.ITFAIL, 1);
  EXPECT_EQ(rec1, before);

  // The node check divides by the density, without clipping.
  s1[3] = 1.0;
  s1[5] = 3.0;
  tharsil::noddco(ik(), rk(), s1, 300.0);
  EXPECT_EQ(MIX.ITFAIL, 0);
  EXPECT_EQ(MIX.YMASS[0], 0.25);
  EXPECT_EQ(MIX.YMASS[1], -0.05);
  EXPECT_EQ(MIX.YMASS[2], 0.75);
  s1[0] = 1e-7;
  C.LNOD = 17;
  EXPECT_THROW(tharsil::noddco(ik(), rk(), s1, 300.0), rt::Stop);
  EXPECT_NE(screen().find("In noddco, Lnod="), std::string::npos);
  EXPECT_NE(log().find("In noddco, LNOD="), std::string::npos);
  EXPECT_NE(screen().find("The density at node 17 has fallen below 1e-6"), std::string::npos);
}

// A node record with a temperature or pressure below zero: the block names
// the deck's node, the values and the state; the run then ends as failed
// (status 1), with no further cause of its own.
TEST_F(MixtureStateTest, BelowZeroRecordStopsWithItsBlockAndFails) {
  int status = 0;
  try {
    tharsil::stop_below_zero(17, -3.5, -1234.5, 0.25, 2.5, 0.125);
  } catch (const rt::Stop& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 1);
  const std::string text = screen();
  for (const char* line : {"*** In sub BEGKMI, at node =     17\n",
                           "    temperature or pressure is less than zero:\n",
                           "    T(K) = -3.5E+00         P(Pa) =     -1.2E+03\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_NE(text.find(" t2="), std::string::npos) << text;
  EXPECT_NE(text.find(" e1="), std::string::npos) << text;
  EXPECT_NE(log().find("*** In sub BEGKMI, at node =     17"), std::string::npos);
  EXPECT_NE(text.find("Program stop"), std::string::npos);
  EXPECT_EQ(text.find("is below zero"), std::string::npos) << text;
}

}  // namespace
