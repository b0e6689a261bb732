// The time loop of the reacting-flow run: the species x-y files, the
// boundary node lists, the run summary, banner and table header, then per
// step the step itself, the node records, the step measures and one table
// line; outputs every NPRINT steps (step mode) and at the end.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/deck_lines.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/run_summary.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/xy_plot.hpp"
#include "solver/post/rgas_views.hpp"
#include "solver/realgas/rgas.hpp"

namespace tharsil {

namespace {

struct LoopState {
  double time = 0;  // summed dimensionless time
};
LoopState LS;
const rt::RunStateReset reset_loop_state{[] { LS = LoopState{}; }};

std::string first_word(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find(' ', a) - a);
}

// A species named like a result prefix (PL, DATA, S8, SPIES) would have its
// x-y file overwrite one of the run's own files.
void refuse_run_file(const std::string& name, const std::string& species, int32_t request) {
  const std::string run = first_word(card(2));
  struct Own {
    std::string file, what;
  };
  std::vector<Own> own = {{"spies" + run, "its species results file"},
                          {"pl.res", "its node results file"},
                          {"outp.log", "its log"},
                          {rt::units::file_name(U.ISECT), "its section file"}};
  for (int r = 3; r <= 27; ++r) own.push_back({trim_right(card(r)), "one of its result files"});
  for (const Own& o : own)
    if (!o.file.empty() && o.file == name)
      rt::fatal({"The species " + trim_right(species) + " of x-y request " +
                     std::to_string(request) + " would write its x-y file \"" + name + "\",",
                 "which is " + o.what + ": the run would overwrite it.",
                 "Plot this species by another name, or leave it out of the x-y requests.",
                 "Program stop"});
}

// One formatted file per species a plot request names.
void open_species_files() {
  if (C.JPLOT <= 0 || !rt::units::is_open(U.IPLOTU)) return;
  rt::units::rewind(U.IPLOTU);
  const std::string run = first_word(card(2));
  ItegItems items;
  std::string line;
  for (int32_t req = 1; req <= C.JPLOT; ++req) {
    if (rt::units::read_line(U.IPLOTU, line) != rt::units::Result::Ok) break;
    std::string text = pad(line, CARD_LEN);
    int ni = 0, nr = 0, nw = 0;
    ITEG(text, items, ni, nr, nw);
    if (nw < 1) continue;
    for (int32_t k = 0; k < RGN.count && k < 50; ++k) {
      const std::string key = species_key(RGN.SPNAMES[static_cast<std::size_t>(k)]);
      bool named = false;
      for (int w = 1; w <= nw; ++w)
        named = named || species_key(items.WITEM[static_cast<std::size_t>(w)]) == key;
      // with two words, the second must be no print variable (else it is the ordinate)
      if (named && nw == 2) {
        const int code = XY_LABEL(species_key(items.WITEM[2]), RGN.view());
        named = !(code >= 1 && code <= 13);
      }
      if (!named) continue;
      int& unit = RGF.species_unit[static_cast<std::size_t>(k)];
      if (unit == 0) unit = rt::units::next_free();
      const std::string name = key + run;
      if (name.find('/') != std::string::npos)
        rt::fatal(
            {"The species x-y file \"" + name + "\" names a path outside the working directory.",
             "Program stop"});
      refuse_run_file(name, RGN.SPNAMES[static_cast<std::size_t>(k)], req);
      if (!rt::units::is_open(unit))
        rt::units::open(unit, name, rt::units::Form::Formatted, rt::units::Status::Replace);
    }
  }
}

void banner() {
  const std::string dash(56, '-');
  rt::say(" ");
  rt::say(" " + dash);
  rt::say(" " + dash);
  rt::say(" ------------- Starting time integration ---------------- ");
  rt::say(" " + dash);
  rt::say(" " + dash);
  rt::say(" ------- Multiple Component Gases Flow Simulation -------");
  rt::say(" ------- With Mixing or Chemical Reaction ---------------");
  rt::say(" " + dash);
  rt::say(" " + dash);
}

void table_header() {
  const bool time_mode = C.TIMMOD == 1;
  if (C.ILIFT == 0) {
    const std::string stars(time_mode ? 62 : 77, '*');
    rt::say("");
    rt::say(stars);
    if (time_mode) {
      rt::say("  Time  Max-density Location     Max-Mach Location     L2-Norm         Time");
      rt::say("           change                 number                   ");
    } else {
      rt::say(" Steps**Max-density*Location*    Max-Mach*Location*    L2-Norm*        Time");
      rt::say("      **   change  *        *     number *        *                *");
    }
    rt::say(stars);
  } else if (C.ILIFT == 1) {
    const std::string stars(80, '*');
    rt::say("");
    rt::say(stars);
    rt::say(std::string(time_mode ? "  Time " : " Steps ") +
            "   Density Location Mach-number Location        CDX        CDY        CDZ");
    rt::say(stars);
  }
}

void table_line(double t) {
  const int32_t nd = C.NODRMX, nm = C.NODL2;
  if (C.TIMMOD == 1) {
    static const rt::Format f0("(ES6.0,1X,E12.6,1X,I8,1X,E12.6,1X,I8,1X,E12.6,1X,E12.6)");
    static const rt::Format f1("(ES6.0,1X,E10.4,1X,I8,1X,E11.5,1X,I8,1X,E10.4,1X,E10.4,1X,E10.4)");
    if (C.ILIFT == 0) rt::say(f0, {t, C.DRMAX, nd, C.QMAX, nm, C.RL2NRM, t});
    if (C.ILIFT == 1) rt::say(f1, {t, C.DRMAX, nd, C.QMAX, nm, C.CDX, C.CDY, C.CDZ});
    return;
  }
  static const rt::Format f0("(I6,1X,E12.6,1X,I8,1X,E12.6,1X,I8,1X,E12.6,1X,E12.6)");
  static const rt::Format f1("(I6,1X,E10.4,1X,I8,1X,E11.5,1X,I8,1X,E10.4,1X,E10.4,1X,E10.4)");
  if (C.ILIFT == 0) rt::say(f0, {C.NDT, C.DRMAX, nd, C.QMAX, nm, C.RL2NRM, t});
  if (C.ILIFT == 1) rt::say(f1, {C.NDT, C.DRMAX, nd, C.QMAX, nm, C.CDX, C.CDY, C.CDZ});
}

// The views of an output: the gas views, then one per species, on the
// elements and, in 3D, on the walls.
void views(const RgasArrays& a) {
  const post::RgasRows rows{a.uold, RGS.LUOLD};
  post::GMSH_VOL_RG(a.elem_table, rows, a.coord, a.node_list);
  if (C.Kmix == 1) post::GMSH_SPC_VOL(a.elem_table, rows, a.coord, a.node_list, RGN.view());
  if (C.IDIM != 3) return;
  post::chem_surf_gmsh_out(a.elem_table, a.face_elem, a.face_side, a.face_type, rows, a.coord,
                           a.node_list);
  post::GMSH_SPC_SRF(a.elem_table, a.face_elem, a.face_side, a.face_type, rows, a.coord,
                     a.node_list, RGN.view());
}

// The outputs of an interval (plots only when asked) or of the end.
void outputs(const RgasArrays& a, bool plots, bool final) {
  if (plots && C.JPLOT > 0) XYPLOT_RG(a);
  if (!final) return;
  RSTWR_RG(a);
  NODRES_RG(a);
  views(a);
  if (C.IARPL == 1) QTER_WRITE(a.sw_s, a.node_num, flow_kind(C));
  if (C.JPLOT > 0 && rt::units::is_open(U.IPLOTU))
    rt::units::close(U.IPLOTU, rt::units::Disp::Delete);
}

void interval_outputs(const RgasArrays& a) {
  RSTWR_RG(a);
  NODRES_RG(a);
  views(a);
}

// The time of the step in hand, in the deck's units.
double run_time() { return C.Refl * LS.time / C.Refu; }

// After each step: the node records, the step measures, the forces, the
// table line.
void after_step(const RgasArrays& a) {
  WALL_TANGENT(a.state, a.fixed, a.ibn, a.ifr, a.normals, C.IDIM);
  BEGKMI(a);
  reslcr(a);
  if (C.ILIFT == 1) RGAS_FORCES(a);
  C.NODRMX = pgas::input_number(a.node_num, C.NODRMX);
  C.NODL2 = pgas::input_number(a.node_num, C.NODL2);
  LS.time += C.DT;
  table_line(run_time());
}

// Runs with a time limit (TIMMOD 1) end at it.
bool time_up() { return run_time() >= C.TIMLIM; }

void close_family_files();

// The plots of the end: at convergence and at the time limit; a run ended
// by its step count or a stop signal plots only on an output step.
bool end_plots() {
  if (C.DRMAX < C.RESIDUE) return true;
  if (C.TIMMOD == 1) return time_up();
  return C.NPRINT > 0 && C.NDT % C.NPRINT == 0;
}

void march_outputs(const RgasArrays& a, bool final) {
  if (!final) {
    if (C.JPLOT > 0) XYPLOT_RG(a);
    interval_outputs(a);
    return;
  }
  outputs(a, end_plots(), true);
  close_family_files();
}

void close_family_files() {
  for (int& u : RGF.species_unit) {
    if (u != 0 && rt::units::is_open(u)) rt::units::close(u);
    u = 0;
  }
  if (RGF.spies != 0 && rt::units::is_open(RGF.spies)) rt::units::close(RGF.spies);
  RGF.spies = 0;
}

}  // namespace

void SUMMARY_RG() {
  const std::string dash(53, '-');
  rt::say(" ");
  rt::say(dash);
  rt::say("------------- Summary of Printout -------------------");
  rt::say(dash);
  rt::say("------------ compressible Flow with reaction --------");
  rt::say(" ");
  rt::say(std::string(51, '*'));
  rt::say("************* Reference values *******************");
  rt::say(std::string(50, '*'));
  rt::say("");
  rt::say(" ");
  const double total_time = C.ITER * C.Refl * C.DT / C.Refu;
  say_reference_values(&total_time);
  rt::say(" ");
  static const rt::Format b11(
      "(1X,'Total time steps -------------------------  Iter   = ',I6,/,1X,'Number of time step "
      "printout -------------  Nprint = ',I6,/,1X,'Artificial viscosity option  -------------  "
      "Mono   = ',I6,/,1X,'Farfield option number -------------------  Nfar   = ',I6,/,1X,'Deg. "
      "of freedom at each node for gas -----  Idef   = ',I6,/,1X,'Local time step "
      "--------------------------  Itloca = ',I6,/,1X,'Parameter for artificial "
      "-----------------  Nart   = ',I6,/,1X,'Total number degree of freedom at each node Kmidef "
      "= ',I6,/,1X,'Total number of species ------------------- Nspecs = ',I6,/,1X,'Chemical "
      "reaction parameter --------------- Kreact = ',I6,/,1X,'Diffusion parameter "
      "----------------------- Kduff  = ',I6,/,1X,'Thermal and species equilibrium parameter-- "
      "Kmix   = ',I6,/,1X,'Mixing parameter for energy --------------- Kenduf = ',I6,/,1X,'Total "
      "length for uold array --------------- Luold  = ',I6,/,1X,'Total length for element "
      "array------------- Lelmdo = ',I6,/,1X,'1st order upwind scheme indicator --------- Iupwin "
      "= ',I6,/)");
  static const rt::Format b12(
      "(1X,'Number of power for arti. vis. -----------  Npower = ',I6,/,1X,'Space dimensional "
      "number  ----------------  Idim   = ',I6,/,1X,'Number wave used for arti. vis. ----------  "
      "Jwave  = ',I6,/,1X,'Axial flow indicator ---------------------  Iaxial = ',I6,/,1X,'Viscous "
      "flow parameter -------------------  Ivsco  = ',I6,/)");
  rt::say(b11, {C.ITER, C.NPRINT, code(C.MONO), C.Nfar, C.IDEF, C.ITLOCA, C.NART, C.KMIDEF, C.Nspecs,
                C.KREACT, C.Kduff, C.Kmix, C.Kenduf, RGS.LUOLD, RGS.Lelmdo, C.Iupwin});
  rt::say(b12, {C.NPOWER, C.IDIM, C.Jwave, C.IAXIAL, C.IVSCO});
}

void RGAS_MARCH(RgasArrays a) {
  LS = LoopState{};
  open_species_files();
  C.NDT = 1;
  C.DRMAX = 1.0e6;
  if (C.KREACT == 1) C.Nfar = 1;
  PG.dt0 = C.DT;
  PG.next_out = 1;
  a = pgas::boundary_lists<RgasArrays>(a, CHK4D_RG, rgas_arrays, false);
  pgas::upwind_weights();
  SUMMARY_RG();
  banner();
  table_header();
  BEGKMI(a);
  pgas::march<RgasArrays>(a, RGAS_STEP, after_step, march_outputs,
                          C.TIMMOD == 1 ? &time_up : nullptr);
}

}  // namespace tharsil
