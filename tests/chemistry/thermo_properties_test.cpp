// Species and mixture thermodynamics of the gas-phase library: the shipped
// database against the JANAF tables, the mixture cv as the derivative of the
// mixture internal energy, and the range choice and mixture sums on a
// database of recognisable coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver/chemistry/gas_library.hpp"
#include "tests/chemistry/mech_fixture.hpp"

namespace chem_test {
namespace {

using chem::KNPTR;

constexpr double RU = 83140000.0;  // erg/(mol K), the library's gas constant

class ThermoProperties : public KinTest {
 protected:
  std::vector<double> per_species(void (*f)(double, const int32_t*, const double*, double*),
                                  double T) {
    std::vector<double> v(static_cast<std::size_t>(KNPTR.SPEC_COUNT));
    f(T, lib_.i.data(), lib_.r.data(), v.data());
    return v;
  }
  double weight(int k) const { return lib_.r[KNPTR.SPEC_WT - 1 + k]; }
};

// Chase, NIST-JANAF Thermochemical Tables, 4th ed. (1998).
TEST_F(ThermoProperties, ShippedDatabaseAgreesWithJanaf) {
  load_mechanism("ELEMENTS H O N END\nSPECIES H2O N2 END\n");
  const int H2O = 0, N2 = 1;
  struct Cp {
    int k;
    double T, janaf;  // J/(mol K)
  };
  for (const Cp& c : {Cp{H2O, 298.15, 33.59}, Cp{H2O, 1000.0, 41.27}, Cp{N2, 298.15, 29.12},
                      Cp{N2, 1000.0, 32.70}}) {
    const double cp = per_species(chem::KIN_CPMOL, c.T)[c.k] * 1e-7;
    EXPECT_NEAR(cp, c.janaf, 0.005 * c.janaf) << c.k << " at " << c.T;
  }
  // h(N2, 1000 K) - h(N2, 298.15 K) = 21.46 kJ/mol.
  const double dh =
      (per_species(chem::KIN_HSPEC, 1000.0)[N2] - per_species(chem::KIN_HSPEC, 298.15)[N2]) *
      weight(N2) * 1e-10;
  EXPECT_NEAR(dh, 21.46, 0.005 * 21.46);
  // S(H2O, 298.15 K) = 188.83 J/(mol K): S/R = (S/R - H/RT) + H/RT.
  const double T = 298.15;
  const double s = (per_species(chem::KIN_GIBBS, T)[H2O] +
                    per_species(chem::KIN_HSPEC, T)[H2O] * weight(H2O) / (RU * T)) *
                   RU * 1e-7;
  EXPECT_NEAR(s, 188.83, 0.005 * 188.83);
}

TEST_F(ThermoProperties, MixtureCvIsTheTemperatureDerivativeOfTheInternalEnergy) {
  Library& lib =
      load_mechanism("ELEMENTS H O N AR END\nSPECIES H2 H O2 O OH HO2 H2O2 H2O AR N2 END\n");
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (double T : {400.0, 900.0, 1500.0, 2800.0}) {
    std::vector<double> Y(10);
    for (double& y : Y) y = u(gen);
    double cv = 0, up = 0, um = 0;
    const double h = 1e-2;
    chem::KIN_CVMIX(T, Y.data(), lib.i.data(), lib.r.data(), cv);
    chem::KIN_UMIX(T + h, Y.data(), lib.i.data(), lib.r.data(), up);
    chem::KIN_UMIX(T - h, Y.data(), lib.i.data(), lib.r.data(), um);
    EXPECT_NEAR((up - um) / (2 * h), cv, 1e-7 * cv) << T;
  }
}

// The fixture database: lower range 11..17, upper range 21..27, bounds 200,
// 1000 (common) and 3500.
TEST_F(ThermoProperties, RangeChoiceAndMixtureSums) {
  interpret(kPrologue);
  Library& lib = load();
  const int k = 2;  // H2
  auto cp_over_r = [](double T, double a0) {
    return a0 + (a0 + 1) * T + (a0 + 2) * T * T + (a0 + 3) * std::pow(T, 3) +
           (a0 + 4) * std::pow(T, 4);
  };
  struct Range {
    double T, a0;
  };
  // At the common bound the lower range; past it, and past the outer
  // bounds, the nearest range extrapolated.
  for (const Range& c :
       {Range{1000.0, 11}, Range{1000.0 * (1 + 1e-12), 21}, Range{100.0, 11}, Range{5000.0, 21}}) {
    const double cp = per_species(chem::KIN_CPMOL, c.T)[k];
    EXPECT_NEAR(cp / RU, cp_over_r(c.T, c.a0), 1e-12 * cp_over_r(c.T, c.a0)) << c.T;
  }
  const double T = 1200.0;
  const auto cp = per_species(chem::KIN_CPMOL, T), cv = per_species(chem::KIN_CVMOL, T),
             cps = per_species(chem::KIN_CPSPEC, T), h = per_species(chem::KIN_HSPEC, T);
  for (int n = 0; n < KNPTR.SPEC_COUNT; ++n) {
    EXPECT_EQ(cv[n], cp[n] - RU);
    EXPECT_NEAR(cps[n] * weight(n), cp[n], 1e-14 * cp[n]);
  }
  // h/(RT) = a1 + a2 T/2 + ... + a5 T^4/5 + a6/T of the upper range.
  const double hrt =
      21 + 22 * T / 2 + 23 * T * T / 3 + 24 * std::pow(T, 3) / 4 + 25 * std::pow(T, 4) / 5 + 26 / T;
  EXPECT_NEAR(h[k] * weight(k) / (RU * T), hrt, 1e-13 * hrt);
  // One species alone, twice the fractions, none.
  std::vector<double> Y(static_cast<std::size_t>(KNPTR.SPEC_COUNT), 0.0);
  Y[k] = 1.0;
  double cpm = 0, um = 0;
  chem::KIN_CPMIX(T, Y.data(), lib.i.data(), lib.r.data(), cpm);
  chem::KIN_UMIX(T, Y.data(), lib.i.data(), lib.r.data(), um);
  EXPECT_EQ(cpm, cps[k]);
  EXPECT_DOUBLE_EQ(um, h[k] - RU * T / weight(k));
  Y[0] = 1.0;
  Y[k] = 1.0;
  double one = 0, two = 0;
  chem::KIN_CVMIX(T, Y.data(), lib.i.data(), lib.r.data(), one);
  for (double& y : Y) y *= 2;
  chem::KIN_CVMIX(T, Y.data(), lib.i.data(), lib.r.data(), two);
  EXPECT_DOUBLE_EQ(two, 2 * one);
  std::fill(Y.begin(), Y.end(), 0.0);
  chem::KIN_UMIX(T, Y.data(), lib.i.data(), lib.r.data(), um);
  EXPECT_EQ(um, 0.0);
  // At 1 K the first Gibbs term is -a1 of the lower range.
  const double g1 = -11 + 12.0 / 2 + 13.0 / 6 + 14.0 / 12 + 15.0 / 20 + 17 - 16;
  EXPECT_NEAR(per_species(chem::KIN_GIBBS, 1.0)[k], g1, 1e-13);
}

TEST_F(ThermoProperties, SpeciesWithTwoBoundsKeepsItsOneRange) {
  interpret(kPrologue);
  std::vector<std::string> r = chemlink_records();
  // The bounds count of species 3, behind its name, 4 element counts,
  // phase, charge and weight.
  const std::size_t species = 172 + 4 * 4, at = 2 * species + 16 + 16 + 8 + 8;
  const int32_t two = 2;
  std::memcpy(r[3].data() + at, &two, 4);
  write_chemlink(r);
  load();
  EXPECT_NEAR(per_species(chem::KIN_CPMOL, 3000.0)[2] / RU,
              11 + 12 * 3000.0 + 13 * 9e6 + 14 * 2.7e10 + 15 * 8.1e13, 1e-12 * 15 * 8.1e13 * 2);
}

}  // namespace
}  // namespace chem_test
