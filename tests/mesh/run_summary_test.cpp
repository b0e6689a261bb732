// Run summary printout: the whole printout of a laminar run as gfortran
// writes it, the turbulence block with its wide and narrow integer fields,
// and the problem-type and conical lines.
#include <gtest/gtest.h>

#include <string>

#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/mesh/run_summary.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;

class RunSummary : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    C.ITYPE = Problem::compressible;
    C.Refu = 340;
    C.Refl = 2;
    C.Redn = 1.225;
    C.Repr = 101325;
    C.Reft = 288;
    C.VISC = 1.8e-5;
    C.CV = 717.5;
    C.TC1 = 0;
    C.TC2 = 0;
    C.CONDUT = 0.025;
    C.RESIDUE = 1e-6;
    C.Alpha = 2.5;
    C.Renold = 1e6;
    C.Prndtl = 0.72;
    C.BETA = 0;
    C.FMACH = 0.8;
    C.GAM = 1.4;
    C.DLAMDA = 0;
    C.GLX = 0;
    C.GLY = -9.81;
    C.GLZ = 0;
    C.GRAV = 0;
    C.GBETA = 0;
    C.ITER = 500;
    C.NPRINT = 100;
    C.MONO = Method::gas;
    C.Nfar = 2;
    C.IDEF = 4;
    C.KMIDEF = 4;
    C.ITLOCA = 1;
    C.JPLOT = 2;
    C.NPOWER = 1;
    C.IDIM = 2;
    C.NART = 6;
    C.IAXIAL = 0;
    C.IVSCO = 0;
    C.ISOUR = 1;
    C.ICNVEC = 1;
    C.ITURB = 0;
  }
};

// Written by gfortran from the same FORMAT lists and values.
const char* const kLaminar = R"(  
*****************************************************
************* Summary Printout *********************
****************************************************
************ compressible Flow **********************
  *****************************************************

 *****************************************************
 ************* Reference values **********************
 *****************************************************
 Refu    = 0.340000E+03     Refl    = 0.200000E+01
 Redn    = 0.122500E+01     Repr    = 0.101325E+06
 Reft    = 0.288000E+03     Visc    = 0.180000E-04
 Cv      = 0.717500E+03     Tc1     = 0.000000E+00
 Tc2     = 0.000000E+00     Condut  = 0.250000E-01

 Residue = 0.100000E-05     Alpha   = 0.250000E+01
 Renold  = 0.100000E+07     prandtl = 0.720000E+00
 Beta    = 0.000000E+00     Famch   = 0.800000E+00

 Gam     = 0.140000E+01     Dlamda  = 0.000000E+00
 Glx     = 0.000000E+00     Gly     = -.981000E+01
 Glz     = 0.000000E+00     Grav    = 0.000000E+00
 Gbeta   = 0.000000E+00
  

 Total time steps ------------------  ITER   =    500
 Number of time step printout ------  NPRINT =    100
 Artificial viscosity option  ------  MONO   =      2
 Farfield option number ------------  Nfar   =      2
 Deg. of freedom at each node ------  IDEF   =      4
 Total deg. of freedom        ------  KMIDEF =      4
 Local time step -------------------  ITLOCA =      1
 Print out indicator ---------------  JPLOT  =      2

 Number of power for arti. vis. ----  NPOWER =      1
 Dimensional number  ---------------  IDIM   =      2
 Option for using arti-visc.     ---  NART   =      6
 Axial flow indicator --------------  IAXIAL =      0
 Viscous flow parameter ------------  IVSCO  =      0
 Source terms for gas + solid flow -  ISOUR  =      1
 Convective terms for flow ---------  ICNVEC =      1
 Turbulent flow --------------------  ITURB  =      0
)";

TEST_F(RunSummary, LaminarRunPrintsEveryGroupToScreenAndLog) {
  SUMMARY_PRT(flow_kind(C));
  EXPECT_EQ(screen(), kLaminar);
  EXPECT_EQ(log(), kLaminar);
}

TEST_F(RunSummary, TurbulentRunAddsTheCoefficientBlock) {
  C.ITURB = 1;
  C.CVIS = 0.09;
  C.TURKSK = 1;
  C.TURKSE = 1.3;
  C.CE1 = 1.44;
  C.CE2 = 1.92;
  C.CF2 = 0;
  C.REFK = 1e-3;
  C.REFE = 1e-4;
  C.CE3 = 0;
  C.CMT1 = 0;
  C.CMT2 = 0;
  C.TU = 0.01;
  C.PRNDTT = 0.9;
  C.PRD1 = 1;
  C.PRD2 = 123456789;
  C.SINK = 1;
  C.IWALFN = 2;
  SUMMARY_PRT(flow_kind(C));
  const std::string block =
      "\n"
      " ******** Turbulent flow coefficient ************\n"
      "  CVIS   = 0.900000E-01 TURKSK = 0.100000E+01\n"
      "  TURKSE = 0.130000E+01 CE1    = 0.144000E+01\n"
      "  CE2    = 0.192000E+01 CF2    = 0.000000E+00\n"
      "  REFK   = 0.100000E-02 REFE   = 0.100000E-03\n"
      "  CE3    = 0.000000E+00 CMT1   = 0.000000E+00\n"
      "  CMT2   = 0.000000E+00 TU     = 0.100000E-01\n"
      "  PRNDTT = 0.900000E+00 PRD1   =  1\n"
      "  PRD2   =    123456789 SINK   =  1\n"
      "  IWALFN =            2\n"
      " ************************************************\n";
  std::string expected = kLaminar;
  const std::string off = "ITURB  =      0\n";
  expected.replace(expected.find(off), off.size(), "ITURB  =      1\n");
  EXPECT_EQ(screen(), expected + block);
  EXPECT_EQ(log(), expected + block);
}

TEST_F(RunSummary, ProblemTypeAndConicalLines) {
  struct Case {
    int itype, mono;
    const char* line;
    bool conical;
  };
  const Case cases[] = {
      {2, 2, "************ compressible Flow **********************", false},
      {2, 6, "************ compressible Flow **********************", true},
      {2, 7, "************ compressible Flow **********************", true},
      {6, 6, "************ S.L.A.R. Space Marching Method  ********", false},
      {1, 2, "************ Incompressible Flow ********************", false},
      {10, 2, "************ Incompressible Flow ********************", false},
      {5, 2, "************ Incompressible Flow + Heat Transfer ****", false},
      {4, 2, "************ Heat Equation  *************************", false},
      {9, 2, "************ F.E.M  Numerical grid generation *******", false},
  };
  for (const Case& c : cases) {
    rt::units::open_memory(6);
    C.ITYPE = Problem{c.itype};
    C.MONO = Method{c.mono};
    SUMMARY_PRT(flow_kind(C));
    const auto lines = screen_lines();
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[4], c.line) << c.itype;
    EXPECT_EQ(lines.back() == "******* Conical Flow solution *********", c.conical)
        << c.itype << " " << c.mono;
  }
}

TEST_F(RunSummary, ControlIntegersTooWideForTheirColumnsAreWrittenInFull) {
  C.ITER = 1234567;
  SUMMARY_PRT(flow_kind(C));
  EXPECT_NE(screen().find(" Total time steps ------------------  ITER   =  1234567\n"),
            std::string::npos);
}

}  // namespace
