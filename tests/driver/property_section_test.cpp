// Property section: defaults by problem type and flow state, key prefixes,
// the conductivity and user-parameter rules, CP and CONDUT at the end, and
// the property summary, to the column.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "tests/support/section_fixture.hpp"

namespace {

using namespace tharsil;

using testing_support::expect_values;
using testing_support::from_marker;
using testing_support::Want;

// Fixture for PROP_SECT, the reader of the lines between *prop and *flcn. run(body) feeds it the
// body as deck lines and run_stopped(body) expects the reader to stop; the tests then look at the
// globals in C, the screen and the log. Reported line numbers count the first body line as 1.
class Property : public testing_support::SectionFixture {
 protected:
  Property() : SectionFixture(PROP_SECT, "*prop", "*flcn") {}
};

// The body is empty in these cases, so a checked value comes from the defaults and the run flags
// alone, never from a key line.
TEST_F(Property, DefaultsFollowTheExecutionSection) {
  // want lists just the members a case is about; a member left out is not checked for that case.
  struct Case {
    const char* name;
    // Puts the flags in place that earlier sections of a deck would have set. It runs after
    // SET_DEFAULTS and before the section, because the section picks its defaults from these
    // flags.
    std::function<void()> setup;
    std::vector<Want> want;
  };
  using K = Control;
  // Defaults are single-precision constants held in doubles, so the expected value must start from
  // the float literal. 717.857 as a double literal would differ in the later digits; the summary
  // shows the float as 717.856995.
  const double cv_gas = sp(717.857f);
  // The first case leaves the flags as the fixture sets them. The next ones clear IELMAT and then
  // switch on one condition at a time, which shows that condition alone bringing its values back.
  const std::vector<Case> cases = {
      {"compressible, material numbers read",
       [] {},
       {{&K::CV, cv_gas},
        {&K::CP, sp(1.4f) * cv_gas},
        {&K::DENP, 4000.0},
        {&K::DREF, sp(5e-6f)},
        {&K::CKZ, 1028.0},
        {&K::ESION, 0.125},
        {&K::DLAMDA, 5.0},
        {&K::Q1ST, 1.0},
        {&K::Q2ND, 0.0},
        {&K::XNO, 1000.0},
        {&K::LOFRNT, 1}}},
      {"inviscid without material numbers",
       [] { C.IELMAT = 0; },
       {{&K::CV, 1.0}, {&K::CP, sp(1.4f)}, {&K::DENP, 0.0}}},  // particle values are not set
      {"viscous without material numbers",
       [] {
         // With IELMAT at 0, CV would be 1.0 as in the inviscid case; the viscous flag is enough
         // to bring back 717.857.
         C.IELMAT = 0;
         C.IVSCO = 1;
       },
       {{&K::CV, cv_gas}}},
      {"chemistry without material numbers",
       [] {
         // Chemistry has the same effect as viscosity here: the gas CV is set although no material
         // numbers are read.
         C.IELMAT = 0;
         C.ICHEM = 1;
       },
       {{&K::CV, cv_gas}}},
      {"gas-particle run",
       [] {
         // A two-phase run needs both materials, so the gas CV and the particle PARCPC of 1380 are
         // expected even with IELMAT at 0.
         C.IELMAT = 0;
         C.ISTATE = FlowState::two_phase;
       },
       {{&K::CV, cv_gas}, {&K::PARCPC, 1380.0}}},
      {"heat run",
       [] {
         // A heat run gets the solid conductivity of 1028 without material numbers.
         C.IELMAT = 0;
         C.ITYPE = Problem::heat;
       },
       {{&K::CKX, 1028.0}}},
      {"slar run", [] { C.ITYPE = Problem::slar; }, {{&K::ESION, sp(0.001f)}}},
      {"method 3", [] { C.MONO = Method::pen; }, {{&K::DLAMDA, 1.0e6}}},
      {"method 1", [] { C.MONO = Method{1}; }, {{&K::Q1ST, 0.0}}},
      {"method 4", [] { C.MONO = Method{4}; }, {{&K::Q1ST, 0.0}}},
      {"local steps, axisymmetric",
       [] {
         // Q2ND becomes 1.0 with both flags set. The planar case after this one sets ITLOCA alone
         // and expects 0.0, so local steps by themselves do not switch it on.
         C.ITLOCA = 1;
         C.IAXIAL = 1;
       },
       {{&K::Q2ND, 1.0}}},
      {"local steps, planar", [] { C.ITLOCA = 1; }, {{&K::Q2ND, 0.0}}},
      {"k-epsilon constants",
       [] {},
       {{&K::CVIS, 0.09000000357627869},
        {&K::TURKSK, 1.0},
        {&K::TURKSE, 1.2999999523162842},
        {&K::CE1, 1.4500000476837158},
        {&K::CE2, 1.9199999570846558},
        {&K::CE3, sp(0.3f)},
        {&K::CF2, 1.0},
        {&K::CMT1, 2.5},
        {&K::CMT2, 50.0},
        {&K::TU, sp(0.01f)},
        {&K::PRNDTT, sp(0.9f)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: fresh() separates the case from what the previous one left behind,
    // SET_DEFAULTS fills the general values, and setup comes last so that the defaults cannot
    // replace the flags it chose.
    fresh();
    SET_DEFAULTS();
    c.setup();
    run("");
    expect_values(c.want);
  }
}

// Compressible: CP = GAM CV and, with no con line, CONDUT from the Prandtl
// number 4 GAM / (9 GAM - 5); a given one is kept; other types get none.
TEST_F(Property, SpecificHeatAndConductivityAtTheEnd) {
  SET_DEFAULTS();
  run("gam = 1.3\n");
  // CP follows the gam line: 1.3 times 717.857 is about 933.21.
  const double cp = 1.3 * sp(717.857f);
  EXPECT_DOUBLE_EQ(C.CP, cp);
  // This is CP times viscosity over the Prandtl number. With GAM 1.3 the factor is (11.7 - 5) /
  // 5.2, about 1.288, which gives a conductivity near 0.0218.
  EXPECT_DOUBLE_EQ(C.CONDUT, (9 * 1.3 - 5) * cp * 1.8126880206768785e-5 / (4 * 1.3));

  fresh();
  // CP is formed after all lines are read, so the later cv line counts: 1.4 times 700 is about
  // 980. The con value must come through unchanged instead of being replaced by the Prandtl
  // formula.
  run("con = 0.025\ncv = 700.\n");
  EXPECT_DOUBLE_EQ(C.CONDUT, 0.025);
  EXPECT_DOUBLE_EQ(C.CP, sp(1.4f) * 700.0);

  fresh();
  // Without a con line the Prandtl formula must not run for this problem type, so CONDUT stays at
  // 0.
  C.ITYPE = Problem::incompressible;
  run("");
  EXPECT_DOUBLE_EQ(C.CONDUT, 0.0);
}

// Keys are the first word's first six characters, compared on the table
// word's length (three letters, two for cv, four for user, inte and the
// k-epsilon words).
TEST_F(Property, KeyLinesSetTheirValues) {
  struct Case {
    const char* body;
    std::vector<Want> want;
  };
  using K = Control;
  // Several spellings reach one member: cv and specific set CV, cpm, cps and cms set PARCPC, and
  // nth and half set the same members as nix and niy. Some lines set two members: lim takes a
  // lower and an upper bound, and kte also sets LOFRNT.
  const std::vector<Case> cases = {
      {"gamma = 1.2\n", {{&K::GAM, 1.2}}},
      {"cfl = 0.5\n", {{&K::CFL, 0.5}}},
      {"viscosity = 2.5e-5\n", {{&K::VISC, 2.5e-5}}},
      {"cv = 700.\n", {{&K::CV, 700.0}}},
      {"specific heat = 650.\n", {{&K::CV, 650.0}}},
      {"omega = 0.5\n", {{&K::OMEGA, 0.5}}},
      {"tc1 = 1.5e-6\ntc2 = 120.\n", {{&K::TC1, 1.5e-6}, {&K::TC2, 120.0}}},
      {"diameter = 1.e-5\n", {{&K::DREF, 1e-5}}},
      {"kte = 7\n", {{&K::NKTE, 7}, {&K::LOFRNT, 7}}},
      {"kde = 3\n", {{&K::NKTE, 3}}},
      {"esion = 0.2\n", {{&K::ESION, 0.2}}},
      {"dlamda = 100.\n", {{&K::DLAMDA, 100.0}}},
      {"lim = 0.1 0.9\n", {{&K::DLOW, 0.1}, {&K::DUPR, 0.9}}},
      {"dlow = 0.2\ndupr = 0.8\n", {{&K::DLOW, 0.2}, {&K::DUPR, 0.8}}},
      {"glx = 0.1\ngly = -1.\nglz = 0.3\n", {{&K::GLX, 0.1}, {&K::GLY, -1.0}, {&K::GLZ, 0.3}}},
      {"gbeta = 0.003\ngravity = 9.81\n", {{&K::GBETA, 0.003}, {&K::GRAV, 9.81}}},
      {"temb = 300.\n", {{&K::TEMB, 300.0}}},
      {"nix = 40\nniy = 20\n", {{&K::NIX, 40}, {&K::NIY, 20}}},
      {"nth = 41\nhalf = 21\n", {{&K::NIX, 41}, {&K::NIY, 21}}},
      {"xnose = 2.\n", {{&K::XNO, 2.0}}},
      {"q1st = 0.5\nq2nd = 0.25\n", {{&K::Q1ST, 0.5}, {&K::Q2ND, 0.25}}},
      {"scalar = 0.001\n", {{&K::SCALAR, 0.001}}},
      {"density = 2500.\n", {{&K::DENP, 2500.0}}},
      {"cpm = 900.\n", {{&K::PARCPC, 900.0}}},
      {"cps = 901.\n", {{&K::PARCPC, 901.0}}},
      {"cms = 902.\n", {{&K::PARCPC, 902.0}}},
      {"stoich = 2.\nech = 5.e6\nrfrc = 0.5\n",
       {{&K::STOICH, 2.0}, {&K::ECH, 5e6}, {&K::RFRC, 0.5}}},
      {"ctvs = 0.1\nctvk = 1.1\nctve = 1.2\n",
       {{&K::CVIS, 0.1}, {&K::TURKSK, 1.1}, {&K::TURKSE, 1.2}}},
      {"ces1 = 1.5\nces2 = 2.\nces3 = 0.4\nctf2 = 0.9\n",
       {{&K::CE1, 1.5}, {&K::CE2, 2.0}, {&K::CE3, 0.4}, {&K::CF2, 0.9}}},
      {"cmt1 = 3.\ncmt2 = 60.\n", {{&K::CMT1, 3.0}, {&K::CMT2, 60.0}}},
      {"intensity = 0.05\n", {{&K::TU, 0.05}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A fresh start per body keeps a value set by one line from satisfying the check of a later
    // one.
    fresh();
    SET_DEFAULTS();
    run(c.body);
    expect_values(c.want);
  }
}

// The solid's conductivities from the ckx, cky and ckz lines.
TEST_F(Property, ConductivityLines) {
  struct Case {
    const char* body;
    // Expected CKX, CKY and CKZ. All three are compared for each body, so a line that changes a
    // direction it should leave alone is caught.
    double x, y, z;
  };
  // On a ckx line a direction without its own number takes the last one given: 2.5 alone fills all
  // three, and 1. 2. gives 1, 2, 2. A ckz line sets z from its first number and ignores the rest,
  // so 5. 6. 7. 8. leaves x and y at the default 1028.
  const std::vector<Case> cases = {
      {"ckx = 2.5\n", 2.5, 2.5, 2.5},
      {"cky = 7.\n", 1028.0, 1028.0, 1028.0},
      {"ckx = 1. 2. 3.\n", 1.0, 2.0, 3.0},
      {"ckx = 1. 2.\n", 1.0, 2.0, 2.0},
      {"ckz = 5. 6. 7. 8.\n", 1028.0, 1028.0, 5.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fresh();
    SET_DEFAULTS();
    run(c.body);
    EXPECT_DOUBLE_EQ(C.CKX, c.x);
    EXPECT_DOUBLE_EQ(C.CKY, c.y);
    EXPECT_DOUBLE_EQ(C.CKZ, c.z);
  }
}

// The user parameters USERV(1..20) from the "user" lines.
TEST_F(Property, UserParameterLines) {
  struct Case {
    const char* body;
    std::vector<std::pair<int, double>> set;  // every other parameter stays 0
  };
  // The digits after user choose the parameter: user12 sets 12, not 1, and in user1a the number
  // ends at the letter, which leaves 1.
  const std::vector<Case> cases = {
      {"user12 = 4.5\n", {{12, 4.5}}}, {"user1 = 2.\n", {{1, 2.0}}},
      {"user1a = 3.\n", {{1, 3.0}}},   {"user20 = 6.\nuser9 = 7.\n", {{20, 6.0}, {9, 7.0}}},
      {"user21 = 8.\n", {{2, 8.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fresh();
    SET_DEFAULTS();
    run(c.body);
    // There are 21 slots so that the parameter number is the index directly; slot 0 belongs to no
    // parameter. The braces zero the array, and comparing it whole also catches a write to a wrong
    // slot.
    std::array<double, 21> want{};
    for (const auto& [k, v] : c.set) want[static_cast<std::size_t>(k)] = v;
    EXPECT_EQ(C.USERV, want);
  }
}

TEST_F(Property, ARatioOfSpecificHeatsNotAboveOneStops) {
  // The limit itself is among the bodies: 1.0 must be refused just like 0.0 and a negative ratio.
  for (const char* body : {"gam = 0.0\n", "gam = 1.0\n", "gam = -1.4\n"}) {
    SCOPED_TRACE(body);
    fresh();
    EXPECT_EQ(run_stopped(body), 1);
    EXPECT_NE(screen().find("the ratio of specific heats (gam) must lie above 1"),
              std::string::npos)
        << screen();
    EXPECT_NE(screen().find("(line 1 of \"deck.thr\")"), std::string::npos) << screen();
  }
}

// A key whose line lacks the number it takes, or numbers without a key, stop
// with the line quoted instead of reusing numbers of an earlier line.
TEST_F(Property, LinesWithoutTheirNumbersStop) {
  struct Case {
    const char* body;
    const char* says;
  };
  // The decimal point decides the kind of a number: 1 is an integer, so gam finds no real value,
  // and 7. is real, so kte finds no integer. lim needs two reals, so 0.1 alone fails. The last
  // body shows that a bare number does not continue the gam line above it.
  const std::vector<Case> cases = {
      {"gam = 1\n", "gives the key \"gam\" no real value"},
      {"lim = 0.1\n", "gives the key \"lim\" no real value"},
      {"kte = 7.\n", "gives the key \"kte\" no integer value"},
      {"user3 = 1\n", "gives the key \"user3\" no real value"},
      {"ckx\n", "gives the key \"ckx\" no real value"},
      {"gam = 1.3\n1.2\n", "holds numbers but no key word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fresh();
    EXPECT_EQ(run_stopped(c.body), 1);
    EXPECT_NE(screen().find(c.says), std::string::npos) << screen();
  }
}

// Words the section does not know and values no material has stop the run
// with the line.
TEST_F(Property, UnknownKeysAndImpossibleValuesStop) {
  struct Case {
    const char* body;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"gma = 1.4\n", "unknown keyword gma in *prop, line 1; did you mean gam?"},
      {"gam = 1.4\nfoo = 1.\n", "unknown keyword foo in *prop, line 2"},
      {"cm = 2.\n", "unknown keyword cm in *prop, line 1"},
      {"user = 9.\n", "the user parameters are user1 .. user20."},
      {"user0 = 9.\n", "the user parameters are user1 .. user20."},
      {"ckx = -50.\n", "a thermal conductivity (ckx, cky, ckz) is a number of at least 0."},
      {"ckx = 1. -2.\n", "a thermal conductivity (ckx, cky, ckz) is a number of at least 0."},
      {"con = -0.1\n", "the thermal conductivity (con) is a number of at least 0."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fresh();
    EXPECT_EQ(run_stopped(c.body), 1);
    EXPECT_NE(screen().find(c.says), std::string::npos) << screen();
  }
}

// Every line but the next header is echoed, blank and comment lines too;
// the mesh deck gets the first 20 columns of every line, header included.
TEST_F(Property, EchoAndMeshDeckCopy) {
  C.IGEOF = 1;
  // The mesh-deck unit must be open before the run, since the section writes its copy there while
  // it reads. A memory unit lets the test read the text back without a file.
  rt::units::open_memory(U.IGEOU);
  run("** gas data\n\n   gam = 1.3       ratio of specific heats\n");
  const auto lines = screen_lines();
  // An assertion that ends the test, because the indexing below would otherwise run past the end
  // of a short screen.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], " " + pad("** gas data"));
  // One leading blank plus the 80 columns of an empty line make 81. With the line end that is 82
  // characters, the length taken from the log below.
  EXPECT_EQ(lines[1], std::string(81, ' '));
  EXPECT_EQ(lines[2], " " + pad("gam = 1.3       ratio of specific heats"));
  EXPECT_EQ(log().substr(0, 82), lines[0] + "\n");
  // The cut at column 20 falls inside the remark: gam = 1.3 takes 9 columns, the gap 7, and rati
  // the last 4. The blank line is written empty, and the *flcn header is copied here although it
  // is not echoed.
  EXPECT_EQ(rt::units::memory_text(U.IGEOU), "** gas data\n\ngam = 1.3       rati\n*flcn\n");
}

TEST_F(Property, CompressibleSummary) {
  SET_DEFAULTS();
  run("");
  // Two number forms appear, fixed with six decimals and exponent with a leading zero. Fixed form
  // shows the viscosity of 1.81269E-05 as 0.000018. CONDUT is the Prandtl value for GAM 1.4: 7.6 /
  // 5.6 times 1005 times 1.81269E-05 is 0.0247238.
  const std::vector<std::string> expected = {
      " ",
      "--------------------------------------------------------",
      "--------------- Summary of Property cards --------------",
      "--------------------------------------------------------",
      " ",
      "Ratio of gas specific heat  -------- GAM   =    1.400000",
      "CFL number ------------------------- CFL   =    0.950000",
      "Gas viscosity coefficient ---------- VISC  =    0.000018",
      "Gas specific heat at constant volume Cv    =  717.856995",
      "Constant for viscosity (1) --------- TC1   =0.145800E-05",
      "Constant for viscosity (2) --------- TC2   =0.110400E+03",
      "Thermal conduction coefficient ----- CONDUT=0.247238E-01",
      "Low bound of artificial visicosity - DLOW  =0.000000E+00",
      "Upper bound of artificial viscosity- DUPR  =0.100000E+01",
      "Scalar number for node coordinates - SCALAR=0.100000E+01",
      "Nose length for conical flow  ------ XNO   =0.100000E+04",
      "Prameter for 1st step calculation -- Q1ST  =0.100000E+01",
      "Prameter for 2nd step calculation -- Q2ND  =0.000000E+00",
      "Parameter for flux difference ------ ESION =0.125000E+00",
      "Parameter for wave calculation ----- JFAST = 0",
      "--------------------------------------------------------",
      "------------- end of material data ---------------------",
      "--------------------------------------------------------",
  };
  // The marker is the title line at index 2 of the expected block, and the 2 asks for the two
  // lines before it, so the comparison starts at the leading blank line. Screen and log must hold
  // the same text.
  EXPECT_EQ(from_marker(screen(), expected[2], 2), expected);
  EXPECT_EQ(from_marker(log(), expected[2], 2), expected);
}

TEST_F(Property, IncompressibleSummary) {
  C.ITYPE = Problem::incompressible;
  // The penalty method raises DLAMDA to 1.0E6, which the last block prints as 0.100000E+07.
  C.MONO = Method::pen;
  run("gbeta = 0.003\n");
  const auto got =
      from_marker(screen(), "--------------- Summary of Property cards --------------", 2);
  // The gas lines GAM, Cv, TC1 and TC2 are absent and the gravity lines take their place. CONDUT
  // prints as zero because no con line was given, and GBETA shows the value from the body.
  const std::vector<std::string> expected = {
      " ",
      "--------------------------------------------------------",
      "--------------- Summary of Property cards --------------",
      "--------------------------------------------------------",
      " ",
      "CFL number ------------------------- CFL   =    0.950000",
      "viscosity coefficient -------------- VISC  =    0.000018",
      "Thermal conduction coefficient ----- CONDUT=0.000000E+00",
      "Low bound of artificial visicosity - DLOW  =0.000000E+00",
      "Upper bound of artificial viscosity- DUPR  =0.100000E+01",
      "Scalar number for node coordinates - SCALAR=0.100000E+01",
      "X directional consine of gravity --- GLX   =0.000000E+00",
      "Y directional consine of gravity --- GLY   =0.000000E+00",
      "Z directional consine of gravity --- GLZ   =0.000000E+00",
      "Gravity constant      -------------- GRAV  =0.980000E+01",
      "Prameter for 1st step calculation -- Q1ST  =0.100000E+01",
      "Prameter for 2nd step calculation -- Q2ND  =0.000000E+00",
      "Parameter for flux difference ------ ESION =0.125000E+00",
      "--------------------------------------------------------",
      "------------- end of material data ---------------------",
      "--------------------------------------------------------",
      "  ",
      " Reference parameters for incompressible flow",
      " ",
      "Penalty coefficient ---------------- DLAMDA=0.100000E+07",
      "Reference temp. for buoyancy    ---- TEMB  =0.000000E+00",
      "Thernal expansion coefficient ------ GBETA =0.300000E-02",
      "Parameter for future usage  -------- OMEGA =0.100000E+01",
  };
  EXPECT_EQ(got, expected);
}

TEST_F(Property, HeatTransferSummary) {
  C.ITYPE = Problem::heat;
  C.ISTEAD = 1;
  // The single ckx number fills all three directions, so the summary must show 2.5 three times.
  run("temb = 300.\nckx = 2.5\n");
  const std::vector<std::string> expected = {
      " *************************************************",
      " reference variables for Heat transfer ",
      " or Potential flow problems ",
      " Solid material density  --------- DENP   = 4000.000000",
      " Solid specific heat        ------ PARCPC = 1380.000000",
      " Fluid temperature   ------------- TEMB   =  300.000000",
      " Thermal conductivity ------------ CKX    =    2.500000",
      " Thermal conductivity ------------ CKY    =    2.500000",
      " Thermal conductivity ------------ CKZ    =    2.500000",
      " Steady state or transient ------- ISTEAD =     1",
      " *************************************************",
  };
  // The same block is required on the screen and in the log; its marker sits at index 1, hence one
  // line before it.
  for (const auto& text : {screen(), log()}) {
    const auto got = from_marker(text, expected[1], 1);
    EXPECT_EQ(got, expected);
  }
}

TEST_F(Property, UserParameterSummary) {
  C.ITYPE = Problem::user;
  run("user2 = 2.5\nuser19 = -1.\n");
  const auto all = screen_lines();
  // Keeps the lines that begin with User in the first column; the heading begins with dashes and
  // is left out.
  std::vector<std::string> user;
  for (const auto& l : all)
    if (l.rfind("User", 0) == 0) user.push_back(l);
  // Twenty parameters at two per line make ten lines. Line i, counted from 0, holds parameters
  // 2i+1 and 2i+2, so index 4 shows 9 and 10.
  ASSERT_EQ(user.size(), 10u);
  EXPECT_EQ(user[0], "User1  = 0.000000E+00      User2  = 0.250000E+01");
  EXPECT_EQ(user[4], "User9  = 0.000000E+00      User10 = 0.000000E+00");
  // A negative number drops the zero before the point, so -.100000E+01 keeps the 12 columns of
  // 0.000000E+00 and the second column stays aligned.
  EXPECT_EQ(user[9], "User19 = -.100000E+01      User20 = 0.000000E+00");
  // Checks the order that the filter above loses: heading, rule and first parameter line must
  // follow each other directly.
  EXPECT_NE(screen().find("---------------- User defined parameters ---------------\n"
                          "--------------------------------------------------------\nUser1  ="),
            std::string::npos);
}

TEST_F(Property, GasParticleSummaryBlock) {
  // The two-phase state adds the solid-phase block to the summary, and ISPIE is set by hand so
  // that its line has a known value.
  C.ISTATE = FlowState::two_phase;
  C.ISPIE = 4;
  run("");
  const auto got = from_marker(screen(), " Reference parameters for solid phase", 1);
  // The particle values are the section's defaults, as the body is empty. The diameter of 5E-6
  // just fits the six decimals and prints as 0.000005.
  const std::vector<std::string> expected = {
      "  ",
      " Reference parameters for solid phase",
      " ",
      "Particle material density  --------- DENP  = 4000.000000",
      "Reference particle diameter      --- DREF  =    0.000005",
      "Stoichiometer ratio of oxygen  ----- STOICH=    1.000000",
      "Particle specific heat        ------ PARCPC= 1380.000000",
      "Heat release by burning particle --- ECH   =    0.000000",
      "Energy fraction for particle ------- RFRC  =    1.000000",
      "Degrees of freedom for gas   ------- ISPIE =     4",
  };
  EXPECT_EQ(got, expected);
}

}  // namespace
