// Run summary printout.
#include "solver/mesh/run_summary.hpp"

#include <initializer_list>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/meshbase/int_field.hpp"

namespace tharsil {

namespace {

// One group: its lines to the screen, then the same lines to the run log.
void group(std::initializer_list<std::string> lines) {
  for (const std::string& l : lines) rt::say_screen(l);
  for (const std::string& l : lines) rt::say_log(l);
}

const char* problem_line(int32_t itype) {
  switch (itype) {
    case 2:
      return "************ compressible Flow **********************";
    case 3:
      return "************ Scalar Equation  ***********************";
    case 4:
      return "************ Heat Equation  *************************";
    case 5:
      return "************ Incompressible Flow + Heat Transfer ****";
    case 6:
      return "************ S.L.A.R. Space Marching Method  ********";
    case 7:
      return "************ User defined and input equations *******";
    case 8:
    case 9:
      return "************ F.E.M  Numerical grid generation *******";
    default:
      return "************ Incompressible Flow ********************";
  }
}

}  // namespace

void say_reference_values(const double* total_time) {
  static const rt::Format reference(
      "(1X,'Refu    = ',E12.6,5X,'Refl    = ',E12.6/1X,'Redn    = ',E12.6,5X,'Repr    = ',E12.6/"
      "1X,'Reft    = ',E12.6,5X,'Visc    = ',E12.6/1X,'Cv      = ',E12.6,5X,'Tc1     = ',E12.6/"
      "1X,'Tc2     = ',E12.6,5X,'Condut  = ',E12.6/)");
  static const rt::Format flow(
      "(1X,'Residue = ',E12.6,5X,'Alpha   = ',E12.6/1X,'Renold  = ',E12.6,5X,'prandtl = ',E12.6/"
      "1X,'Beta    = ',E12.6,5X,'Famch   = ',E12.6/)");
  static const rt::Format gas(
      "(1X,'Gam     = ',E12.6,5X,'Dlamda  = ',E12.6/1X,'Glx     = ',E12.6,5X,'Gly     = ',E12.6/"
      "1X,'Glz     = ',E12.6,5X,'Grav    = ',E12.6/1X,'Gbeta   = ',E12.6)");
  static const rt::Format gas_time(
      "(1X,'Gam     = ',E12.6,5X,'Dlamda  = ',E12.6/1X,'Glx     = ',E12.6,5X,'Gly     = ',E12.6/"
      "1X,'Glz     = ',E12.6,5X,'Grav    = ',E12.6/1X,'Gbeta   = ',E12.6,5X,'Timtal  = ',E12.6)");
  rt::say(reference,
          {C.Refu, C.Refl, C.Redn, C.Repr, C.Reft, C.VISC, C.CV, C.TC1, C.TC2, C.CONDUT});
  rt::say(flow, {C.RESIDUE, C.Alpha, C.Renold, C.Prndtl, C.BETA, C.FMACH});
  if (total_time)
    rt::say(gas_time, {C.GAM, C.DLAMDA, C.GLX, C.GLY, C.GLZ, C.GRAV, C.GBETA, *total_time});
  else
    rt::say(gas, {C.GAM, C.DLAMDA, C.GLX, C.GLY, C.GLZ, C.GRAV, C.GBETA});
}

void SUMMARY_PRT(const FlowKind& kind) {
  static const rt::Format controls1(
      "(/1X,'Total time steps ------------------  ITER   = ',A/"
      "1X,'Number of time step printout ------  NPRINT = ',A/"
      "1X,'Artificial viscosity option  ------  MONO   = ',A/"
      "1X,'Farfield option number ------------  Nfar   = ',A/"
      "1X,'Deg. of freedom at each node ------  IDEF   = ',A/"
      "1X,'Total deg. of freedom        ------  KMIDEF = ',A/"
      "1X,'Local time step -------------------  ITLOCA = ',A/"
      "1X,'Print out indicator ---------------  JPLOT  = ',A)");
  static const rt::Format controls2(
      "(/1X,'Number of power for arti. vis. ----  NPOWER = ',A/"
      "1X,'Dimensional number  ---------------  IDIM   = ',A/"
      "1X,'Option for using arti-visc.     ---  NART   = ',A/"
      "1X,'Axial flow indicator --------------  IAXIAL = ',A/"
      "1X,'Viscous flow parameter ------------  IVSCO  = ',A/"
      "1X,'Source terms for gas + solid flow -  ISOUR  = ',A/"
      "1X,'Convective terms for flow ---------  ICNVEC = ',A/"
      "1X,'Turbulent flow --------------------  ITURB  = ',A)");
  static const rt::Format turbulence(
      "(/1X,'******** Turbulent flow coefficient ************'/"
      "1X,' CVIS   = ',E12.6,' TURKSK = ',E12.6/1X,' TURKSE = ',E12.6,' CE1    = ',E12.6/"
      "1X,' CE2    = ',E12.6,' CF2    = ',E12.6/1X,' REFK   = ',E12.6,' REFE   = ',E12.6/"
      "1X,' CE3    = ',E12.6,' CMT1   = ',E12.6/1X,' CMT2   = ',E12.6,' TU     = ',E12.6/"
      "1X,' PRNDTT = ',E12.6,' PRD1   = ',A/1X,' PRD2   = ',A,' SINK   = ',A/"
      "1X,' IWALFN = ',A/1X,'************************************************')");

  const std::string stars53(53, '*');
  group({rt::list_text({" "})});
  group({stars53, "************* Summary Printout *********************", std::string(52, '*')});
  group({problem_line(code(kind.problem))});
  group({"  " + stars53});
  group(
      {"", " " + stars53, " ************* Reference values **********************", " " + stars53});
  say_reference_values();
  group({rt::list_text({" "})});
  {
    const std::string v[] = {
        int_field(C.ITER, 6),   int_field(C.NPRINT, 6), int_field(code(kind.method), 6),
        int_field(C.Nfar, 6),   int_field(C.IDEF, 6),   int_field(C.KMIDEF, 6),
        int_field(C.ITLOCA, 6), int_field(C.JPLOT, 6)};
    rt::say(controls1, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
  }
  {
    const std::string v[] = {int_field(C.NPOWER, 6), int_field(C.IDIM, 6),  int_field(C.NART, 6),
                             int_field(C.IAXIAL, 6), int_field(C.IVSCO, 6), int_field(C.ISOUR, 6),
                             int_field(C.ICNVEC, 6), int_field(C.ITURB, 6)};
    rt::say(controls2, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
  }
  if (C.ITURB == 1) {
    const std::string prd1 = int_field(C.PRD1, 2), prd2 = int_field(C.PRD2, 12);
    const std::string sink = int_field(C.SINK, 2), iwalfn = int_field(C.IWALFN, 12);
    rt::say(turbulence, {C.CVIS, C.TURKSK, C.TURKSE, C.CE1, C.CE2, C.CF2, C.REFK, C.REFE, C.CE3,
                         C.CMT1, C.CMT2, C.TU, C.PRNDTT, prd1, prd2, sink, iwalfn});
  }
  if (kind.conical) group({"******* Conical Flow solution *********"});
}

}  // namespace tharsil
