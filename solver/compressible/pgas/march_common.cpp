// The parts of the perfect-gas time loop that the laminar and the k-epsilon
// runs share: the step redone while the guard cuts DT, the loop itself, the
// boundary node lists, banners, column headers and step line.
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "runtime/units.hpp"
#include "solver/compressible/pgas/element_blocks.hpp"
#include "solver/compressible/pgas/pgas.hpp"
#include "solver/compressible/pgas/pgas_internal.hpp"
#include "solver/mesh/boundary_lists.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/run_summary.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/mesh/topology/adjacency.hpp"
#include "solver/mesh/xy_plot.hpp"

namespace tharsil {

namespace {

void banner(bool turbulent) {
  const std::string dash(54, '-');
  rt::say(" ");
  rt::say(" " + dash);
  rt::say(" " + dash);
  rt::say(" ------------- Starting time integration --------------");
  rt::say(C.IHEAT == 0 ? " --------- Single component Ideal Gas flow ------------"
                       : " -------- Ideal Gas flow + Solid Heat transfer --------");
  rt::say(" " + dash);
  rt::say(" " + dash);
  if (turbulent && C.IHEAT == 0) {
    rt::say(" ");
    rt::say(" ---------------- Turbulent Flow ----------------------");
    rt::say(" " + dash);
  }
}

}  // namespace

void pgas::column_header(std::string_view last_column, std::string_view lift_header) {
  if (C.ILIFT == 0) {
    const std::string stars(75, '*');
    rt::say("");
    rt::say(stars);
    rt::say(std::string(" Steps  Max-density Location     Max-Mach Location     L2-Norm ") +
            std::string(last_column));
    rt::say("           change                 number                   ");
    rt::say(stars);
  } else if (C.ILIFT == 1) {
    const std::string stars(80, '*');
    rt::say("");
    rt::say(stars);
    rt::say(std::string(lift_header));
    rt::say(stars);
  }
}

void pgas::redo_step(const PgasArrays& a, int res_blocks, StepPart clear_more, StepPart attempt) {
  const int64_t rows = int64_t(C.INODE) * C.KMIDEF;
  PG.attempts = 0;
  do {
    if (PG.attempts > 0) {
      // A redone attempt starts from cleared sums (and, on step 1, masses).
      for (int64_t k = 0; k < res_blocks * rows; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
      if (clear_more) clear_more(a);
      if (C.NDT == 1)
        for (int32_t n = 0; n < C.INODE; ++n) a.mass[static_cast<std::size_t>(n)] = 0.0;
    }
    if (++PG.attempts > PGAS_MAX_ATTEMPTS)
      diverged_stop(PG.cut_node, "the step was redone " + std::to_string(PGAS_MAX_ATTEMPTS) +
                                     " times without a positive density and pressure at every "
                                     "node; the time step is now " +
                                     std::to_string(C.DT * C.Refl / C.Refu) + ".");
    C.IRETRY = 0;
    attempt(a);
  } while (C.IRETRY == 1 && C.ITLOCA == 0);
}

void pgas::march(const PgasArrays& a, StepPart step, StepPart after_step, OutputPart outputs) {
  rt::first_step();
  // A stop signal ends the loop when the step it came in has ended: the
  // outputs of that step are the last ones.
  bool stopping = false;
  for (;;) {
    if (C.ITIMR == 1) C.DT = PG.dt0;
    step(a);
    after_step(a);
    if (C.DRMAX < C.RESIDUE) break;
    stopping = rt::stop_signal() != 0;
    if (C.NPRINT != 0 && C.NDT == C.NPRINT * PG.next_out) {
      if (C.NDT != C.ITER && !stopping) outputs(a, false);
      ++PG.next_out;
    }
    if (C.NDT >= C.ITER || stopping) break;
    ++C.NDT;
  }
  outputs(a, true);
  if (stopping)
    rt::stopped_after_step(C.NDT);
}

PgasArrays pgas::boundary_lists(PgasArrays a, void (*append)(), PgasArrays (*views)()) {
  const topo::ElemTable elem = elem_of(a);
  topo::CONECT(a.adj_ptr, elem, a.node_list, a.adj_elems, C.INODE);
  append();
  a = views();
  BND_LISTS(a.ibn, a.ifr, elem, a.coord, a.node_list, a.normals, a.adj_ptr, a.adj_elems, a.far_list,
            a.wall_list, a.node_num);
  build_element_blocks(a.elem_table, a.node_list);
  const int threads = threaded_elements() || threaded_nodes() ? step_threads() : 1;
  gas::write_if_open(U.ILOG, " Threads of the step: " + std::to_string(threads));
  return a;
}

void pgas::start_banners(bool turbulent, std::string_view last_column,
                         std::string_view lift_header) {
  upwind_weights();
  SUMMARY_PRT();
  banner(turbulent);
  column_header(last_column, lift_header);
}

void pgas::upwind_weights() {
  if (C.Iupwin == 1) {
    C.Q1ST = 0.0;
    C.Q2ND = 0.0;
    C.DTEL = 1.0;
  }
}

int32_t pgas::input_number(std::span<const int32_t> node_num, int32_t n) {
  return n >= 1 && static_cast<std::size_t>(n) <= node_num.size()
             ? node_num[static_cast<std::size_t>(n - 1)]
             : n;
}

int32_t pgas::input_number(const PgasArrays& a, int32_t n) { return input_number(a.node_num, n); }

void pgas::step_columns(double drmax, int32_t nd, double x, int32_t nx, double y, double z) {
  static const rt::Format f("(I6,1X,E12.6,1X,I8,1X,E12.6,1X,I8,1X,E12.6,1X,E12.6)");
  rt::say(f, {C.NDT, drmax, nd, x, nx, y, z});
}

SurfaceSums pgas::surface_loads(const PgasArrays& a) {
  return SURFLOAD(a.state, a.coord, faces_of(a), a.node_list, elem_of(a), viscous_kernels());
}

void pgas::plot_outputs(const PgasArrays& a, bool plot, bool final) {
  if (C.JPLOT > 0 && plot) XYPLOT(a.state, a.coord, a.node_map);
  if (!final) return;
  if (C.IARPL == 1) QTER_WRITE(a.sw_s, a.node_num);
  if (C.JPLOT > 0 && rt::units::is_open(U.IPLOTU))
    rt::units::close(U.IPLOTU, rt::units::Disp::Delete);
}

}  // namespace tharsil
