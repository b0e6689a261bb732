// The time loop of the Eulerian two-fluid run and its files: the restart
// file, the gas table of the node results file, the particle tables of
// SOLID_FILE ("solid" + run name, one table per output) and the plot lines.
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/run_summary.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/xy_plot.hpp"
#include "solver/post/eul_views.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

namespace {

constexpr int kResultRecord = 13;  // CARD_LIST record of "pl." + run name

int solid_unit = 0;  // unit of SOLID_FILE while the loop runs
const rt::RunStateReset reset_solid_unit{[] { solid_unit = 0; }};
SurfaceSums LOADS;  // force integration of the last step (ILIFT 1)

std::string trimmed(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

void after_step(const PgasArrays& a) {
  if (C.ILIFT == 1) LOADS = pgas::surface_loads(a);
  WALL_TANGENT(a.state, a.fixed, a.ibn, a.ifr, a.normals, C.IDIM);
  RESL(a.state, a.res, a.normals, a.fixed, a.dt_node, a.uref, a.far_list, C.NFRNOD, a.node_num,
       flow_kind(C));
  PG.time += C.DT;
  const int32_t nd = pgas::input_number(a, C.NODRMX), nm = pgas::input_number(a, C.NODL2);
  if (C.ILIFT == 0) {
    static const rt::Format f("(I6,1X,E12.6,1X,I8,1X,E12.6,1X,I8,1X,E12.6)");
    rt::say(f, {C.NDT, C.DRMAX, nd, C.QMAX, nm, C.RL2NRM});
  } else if (C.ILIFT == 1) {
    static const rt::Format f("(I6,1X,E10.4,1X,I8,1X,E11.5,1X,I8,1X,E10.4,1X,E10.4,1X,E10.4)");
    rt::say(f, {C.NDT, C.DRMAX, nd, C.QMAX, nm, LOADS.CDX, LOADS.CDY, LOADS.CDZ});
  }
}

void table_head(int unit, int values, const std::string& titles) {
  static const rt::Format text("(A)");
  static const rt::Format counts("(2I5,E15.6,2I6)");
  rt::write(unit, text, {pad("NODE RESULTS FILE")});
  rt::write(unit, counts, {C.INODE, 0, 0.0, C.INODE, values});
  rt::write(unit, text, {pad("1ST RESULT")});
  rt::units::write_line(unit, titles);
}

}  // namespace

std::string solid_name() {
  const std::string& job = card(2);
  return "solid" + job.substr(0, job.find(' '));
}

void two_phase_banner(std::string_view approach) {
  const std::string dash(54, '-');
  rt::say(" ");
  rt::say(" " + dash);
  rt::say(" " + dash);
  rt::say(" ---------- Starting time integration -----------------");
  rt::say(" ---------- Solid + Gas Mixtured Flow -----------------");
  rt::say(approach);
  rt::say(" " + dash);
  rt::say(" " + dash);
}

void two_phase_header(std::string_view time_column) {
  pgas::column_header(time_column, pgas::FORCE_COLUMNS, time_column.empty() ? 62 : 75);
}

void EUL_RESULT(std::span<const double> state, std::span<const int32_t> node_num) {
  const int32_t idim = C.IDIM, idef = C.IDEF, sp = C.ISPIE, km = C.KMIDEF;
  const bool burn = C.IBURN == 1;
  static const char* kAxes[] = {"ug", "vg", "wg"};
  static const char* kPaxes[] = {"up", "vp", "wp"};
  const auto col = [](const char* t) {
    std::string s(t);
    return std::string(14 - s.size(), ' ') + s;
  };
  std::string gt = "       I" + col("density"), pt = "       I" + col("concentration");
  for (int i = 0; i < idim; ++i) {
    gt += col(kAxes[i]);
    pt += col(kPaxes[i]);
  }
  gt += col("pressure") + col("mach number") + col("tg");
  pt += col("tp");
  if (burn) {
    gt += col("oxygen");
    pt += col("radius");
  }
  const int gv = idim + 4 + (burn ? 1 : 0), pv = idim + 2 + (burn ? 1 : 0);
  const int gas = U.IRESU;
  rt::units::open(gas, trimmed(card(kResultRecord)), rt::units::Form::Formatted,
                  rt::units::Status::Replace);
  table_head(gas, gv, gt);
  table_head(solid_unit, pv, pt);
  static const rt::Format row("(I8,1X,7(E13.7,1X))");
  rt::Items g, q;
  const double gam = C.GAM;
  for (int32_t i = 1; i <= C.INODE; ++i) {
    const double* U = state.data() + int64_t(i - 1) * km;
    const int32_t number = pgas::input_number(node_num, i);
    g.clear();
    q.clear();
    g.add(number).add(C.Redn * U[0]);
    q.add(number).add(C.Redn * U[sp]);
    const double n = U[sp];
    const double rn = n > CLEAN_GAS ? 1.0 / n : 0.0;
    double q2 = 0;
    for (int k = 0; k < idim; ++k) {
      const double u = U[1 + k] / U[0];
      q2 += u * u;
      g.add(C.Refu * u);
      q.add(C.Refu * U[sp + 1 + k] * rn);
    }
    const double ph = gam * (gam - 1.0) * (U[idef - 1] - 0.5 * U[0] * q2);
    g.add(C.Repr * ph).add(std::sqrt(q2 * U[0] / ph)).add(C.Reft * ph / U[0]);
    q.add(C.Reft * U[sp + idef - 1] * rn);
    if (burn) {
      g.add(C.Redn * U[sp - 1] / U[0]);
      q.add(C.DREF * U[km - 1] * rn);
    }
    rt::write(gas, row, g.span());
    rt::write(solid_unit, row, q.span());
  }
  rt::units::close(gas);
  rt::units::flush(solid_unit);
}

void eul_outputs(const PgasArrays& a, bool final) {
  RESTART_WR(a.state, a.node_num, C.KMIDEF, {}, eul_restart_header());
  EUL_RESULT(a.state, a.node_num);
  post::GMSH_VOL_EU(a.elem_table, a.state, a.coord, a.node_list);
  if (C.IDIM == 3)
    post::GMSH_SRF_EU(a.elem_table, a.face_elem, a.face_side, a.face_type, a.state, a.coord,
                      a.node_list);
  pgas::plot_outputs(a, final || C.NDT != C.ITER, final, false);
}

void EUL_LOOP(PgasArrays a) {
  solid_unit = rt::units::next_free();
  rt::units::open(solid_unit, solid_name(), rt::units::Form::Formatted, rt::units::Status::Replace);
  PG = PgasRun{};
  C.NDT = 1;
  C.DRMAX = 1.0e6;
  PG.dt0 = C.DT;
  a = pgas::boundary_lists(a, Adrs2, eul_arrays);
  pgas::upwind_weights();
  SUMMARY_PRT(flow_kind(C));
  two_phase_banner(" ---------- Eulerian Approach for solid ---------------");
  two_phase_header({});
  LOADS = SurfaceSums{};
  pgas::march(a, fasol, after_step, eul_outputs);
  rt::units::close(solid_unit);
  solid_unit = 0;
}

}  // namespace tharsil
