// The time loop of the Lagrangian two-phase run: the gas step with the
// particles' sources and the particle motion, the solution check, the traced
// particles' histories, the outputs of the gas (restart with the particles,
// node results, views, plots), and at the end the trajectory files and the
// history tables of SOLID_FILE.
#include <algorithm>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/bad_element.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/run_summary.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/post/gas_views.hpp"
#include "solver/twophase/lagrangian.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

namespace {

int solid_unit = 0;  // unit of SOLID_FILE while the run lasts
const rt::RunStateReset reset_solid_unit{[] { solid_unit = 0; }};

// The loop hands the family's views on as the perfect-gas ones.
const LagArrays& lag(const PgasArrays& a) { return static_cast<const LagArrays&>(a); }

void attempt(const PgasArrays& g) {
  const LagArrays& a = lag(g);
  const double dtallow = C.DTALLOW;
  pgas::predict(a, BAD_VOLUME, nullptr, pgas::StepReport::Lagrangian);
  if (LAG_CONTINUED && C.NDT == 1 && C.ITLOCA == 0) C.DTALLOW = std::min(dtallow, C.DT);
  part_relax(a);
  pgas::free_pairs(a);
  pgas::assemble<pgas::Assembly::Laminar>(a, nullptr);
  part_sources(a);
  pgas::fold_pairs(a);
  secfnl(a.state, a.res, a.mass, a.fixed, a.dt_node, a.node_num, 0, -1, "solfnl");
}

void step(const PgasArrays& a) { LAG_STEP(lag(a)); }

void after_step(const PgasArrays& g) {
  const LagArrays& a = lag(g);
  WALL_TANGENT(a.state, a.fixed, a.ibn, a.ifr, a.normals, C.IDIM);
  RESL(a.state, a.res, a.normals, a.fixed, a.dt_node, a.uref, a.far_list, C.NFRNOD, a.node_num,
       flow_kind(C));
  if (C.NPERI != 0) PERI_COPY(a.state, a.fixed, a.peri_pairs);
  if (C.NTRAC != 0) TRAJ_RECORD(a);
  PG.time += C.DT;
  const int32_t nd = pgas::input_number(a, C.NODRMX), nm = pgas::input_number(a, C.NODL2);
  if (C.ILIFT == 0) {
    pgas::step_columns(C.DRMAX, nd, C.QMAX, nm, C.RL2NRM, PG.time * C.Refl / C.Refu);
  } else if (C.ILIFT == 1) {
    // this run integrates no forces: the columns show the values in hand
    static const rt::Format f("(I6,1X,E10.4,1X,I8,1X,E11.5,1X,I8,1X,E10.4,1X,E10.4,1X,E10.4)");
    rt::say(f, {C.NDT, C.DRMAX, nd, C.QMAX, nm, 0.0, 0.0, 0.0});
  }
}

void outputs(const PgasArrays& g, bool final) {
  const LagArrays& a = lag(g);
  LAG_RESTWR(a);
  pgas::node_outputs(a, final);
  if (final && C.NTRAC != 0) TRAJ_WRITE(a, solid_unit);
}

void local_step_warning() {
  rt::say(" ");
  rt::say(" Local time step technique had been used !");
  rt::say(" Transient solutions has no physical meaning !");
  rt::say(" The particle trajectories may have no physical meaning !");
  rt::say(" To capture the real trajectories of particles\"s history.");
  rt::say(" You need to turn \"ADAPT=OFF\" and provides \"DT= (second)\".");
}

PgasArrays gas_views() { return lag_arrays(); }

}  // namespace

void LAG_STEP(const LagArrays& a) {
  pgas::redo_step(a, 1, nullptr, attempt);
  if (C.NPART != 0) PART_MOVE(a);
}

void TRAJ_RECORD(const LagArrays& a) {
  const int32_t idim = C.IDIM, nt = C.NTRAC;
  const int64_t entry = 2 * idim + 1;
  const int64_t block = int64_t(C.NDT) * nt * entry;
  if (nt == 0 || C.NDT < 0 || block + nt * entry > static_cast<int64_t>(a.traj_hist.size())) return;
  const PartRecord R = part_record();
  for (int32_t j = 1; j <= nt; ++j) {
    const int32_t k = a.trac_list[static_cast<std::size_t>(j - 1)];
    const double* q = a.part_rec.data() + int64_t(k - 1) * C.NPREC;
    double* h = a.traj_hist.data() + block + (j - 1) * entry;
    for (int d = 0; d < idim; ++d) {
      h[d] = q[R.pos + d] * C.Refl;
      h[idim + d] = q[R.vel + d] * C.Refu;
    }
    h[2 * idim] = q[R.temp] * C.Reft;
  }
}

void TRAJ_WRITE(const LagArrays& a, int solid) {
  static const rt::Format unit_line("('file number = ',I3,' file name=',A30)");
  static const rt::Format count("(I8)");
  static const rt::Format head(
      "('*** Traced particle number = ',I6,', Grobal particle number = ',I6,' **')");
  static const rt::Format p3("(E12.6,1X,E12.6,1X,E12.6)");
  static const rt::Format p2("(E12.6,1X,E12.6)");
  static const rt::Format p1("(E12.6)");
  static const rt::Format r3("(I6,1X,6(E12.6,1X),E12.6)");
  static const rt::Format r2("(I6,1X,4(E12.6,1X),E12.6)");
  static const rt::Format r1("(I6,1X,2(E12.6,1X),E12.6)");
  static const rt::Format closing("(' LIN,NGD,1T',I6)");
  const int32_t idim = C.IDIM, nt = C.NTRAC, ndt = C.NDT;
  const int64_t entry = 2 * idim + 1;
  const std::string stars(71, '*');
  const char* columns =
      idim == 3   ? "  time           xp           yp           zp           up           vp"
                    "           wp           tp"
      : idim == 2 ? "  time           xp           yp           up           vp           tp"
                  : "  time           xp           up           tp";
  const rt::Format& pos = idim == 3 ? p3 : idim == 2 ? p2 : p1;
  const rt::Format& row = idim == 3 ? r3 : idim == 2 ? r2 : r1;
  const int all = rt::units::next_free();
  rt::units::open(all, "trajectory.pos", rt::units::Form::Formatted, rt::units::Status::Replace);
  rt::Items items;
  for (int32_t j = 1; j <= nt; ++j) {
    std::string number = std::to_string(j);
    if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
    const std::string name = "trajectory_" + number + ".pos";
    const int u = rt::units::next_free();
    rt::units::open(u, name, rt::units::Form::Formatted, rt::units::Status::Replace);
    rt::say_screen(rt::format_text(unit_line, {u, name}));
    rt::units::write_line(u, "$NOD");
    rt::write(u, count, {ndt + 1});
    rt::say("$NOD");
    rt::say(count, {ndt + 1});
    const auto at = [&](int32_t s) {
      return a.traj_hist.data() + (int64_t(s) * nt + (j - 1)) * entry;
    };
    for (int32_t s = 0; s <= ndt; ++s) {
      const double* h = at(s);
      rt::write_list(u, {s + 1, h[0], idim >= 2 ? h[1] : 0.0, idim == 3 ? h[2] : 0.0});
    }
    rt::units::write_line(u, "$ENDNOD");
    rt::units::write_line(u, "$ELM");
    rt::write(u, count, {ndt});
    rt::units::write_line(solid, "");
    rt::units::write_line(solid, stars);
    rt::write(solid, head, {j, a.trac_list[static_cast<std::size_t>(j - 1)]});
    rt::units::write_line(solid, stars);
    rt::units::write_line(solid, columns);
    for (int32_t s = 0; s <= ndt; ++s) {
      if (s < ndt) rt::write_list(u, {s + 1, 1, j, j, 2, s + 1, s + 2});
      const double* h = at(s);
      items.clear();
      for (int d = 0; d < idim; ++d) items.add(h[d]);
      rt::write(all, pos, items.span());
      items.clear();
      items.add(s);
      for (int64_t d = 0; d < entry; ++d) items.add(h[d]);
      rt::write(solid, row, items.span());
    }
    if (C.IPOSTF == 1)
      rt::write(all, closing, {ndt});
    else
      rt::units::write_line(all, "      -99999      -99999");
    rt::units::write_line(u, "$ENDELM");
    rt::units::close(u);
  }
  rt::units::close(all);
  rt::units::flush(solid);
}

void LAG_LOOP(LagArrays a) {
  solid_unit = rt::units::next_free();
  rt::units::open(solid_unit, solid_name(), rt::units::Form::Formatted, rt::units::Status::Replace);
  C.NDT = 0;
  if (C.NTRAC != 0) TRAJ_RECORD(a);
  PG = PgasRun{};
  C.NDT = 1;
  C.DRMAX = 1.0e6;
  PG.dt0 = C.DT;
  static_cast<PgasArrays&>(a) = pgas::boundary_lists(a, Adrs2_LG, gas_views);
  pgas::upwind_weights();
  SUMMARY_PRT(flow_kind(C));
  two_phase_banner(" ---------- Lagrangian Approach for solid -------------");
  if (C.ITLOCA == 1) local_step_warning();
  two_phase_header(" *Time");
  lag_scratch(C.NPART);
  pgas::march(a, step, after_step, outputs);
  rt::units::close(solid_unit);
  solid_unit = 0;
}

}  // namespace tharsil
