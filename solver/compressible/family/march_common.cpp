// The parts of the time loop every family on the compressible core shares:
// the step redone while the guard cuts DT, the loop itself, the boundary
// node lists, banners, column headers, step line and plot outputs.
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "runtime/units.hpp"
#include "solver/compressible/family/core.hpp"
#include "solver/compressible/family/element_blocks.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/mesh/boundary_lists.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/run_summary.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/meshbase/adjacency.hpp"
#include "solver/mesh/xy_plot.hpp"
#include "solver/post/gas_views.hpp"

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

void pgas::column_header(std::string_view last_column, std::string_view lift_header,
                         std::size_t stars_width) {
  if (C.ILIFT == 0) {
    const std::string stars(stars_width, '*');
    std::string names = " Steps  Max-density Location     Max-Mach Location     L2-Norm";
    if (!last_column.empty()) (names += ' ') += last_column;
    rt::say("");
    rt::say(stars);
    rt::say(names);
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

void pgas::clear_sums(std::span<double> res, int res_blocks) {
  const int64_t rows = int64_t(C.INODE) * C.KMIDEF;
  for (int64_t k = 0; k < res_blocks * rows; ++k) res[static_cast<std::size_t>(k)] = 0.0;
}

void pgas::clear_first_masses(std::span<double> mass) {
  if (C.NDT == 1)
    for (int32_t n = 0; n < C.INODE; ++n) mass[static_cast<std::size_t>(n)] = 0.0;
}

void pgas::count_attempt() {
  if (++PG.attempts > PGAS_MAX_ATTEMPTS)
    diverged_stop(PG.cut_node, "the step was redone " + std::to_string(PGAS_MAX_ATTEMPTS) +
                                   " times without a positive density and pressure at every "
                                   "node; the time step is now " +
                                   std::to_string(C.DT * C.Refl / C.Refu) + ".");
  C.IRETRY = 0;
}

bool pgas::stop_asked() { return rt::stop_signal() != 0; }

void pgas::connect_nodes(std::span<int32_t> adj_ptr, std::span<int32_t> elem_table,
                         std::span<const int32_t> node_list, std::span<int32_t> adj_elems) {
  topo::CONECT(adj_ptr, {elem_table, C.NEM}, node_list, adj_elems, C.INODE);
}

void pgas::list_boundary_nodes(std::span<int32_t> ibn, std::span<int32_t> ifr,
                               std::span<int32_t> elem_table, std::span<const double> coord,
                               std::span<const int32_t> node_list, std::span<double> normals,
                               std::span<const int32_t> adj_ptr,
                               std::span<const int32_t> adj_elems, std::span<int32_t> far_list,
                               std::span<int32_t> wall_list, std::span<const int32_t> node_num,
                               bool say_threads) {
  BND_LISTS(ibn, ifr, {elem_table, C.NEM}, coord, node_list, normals, adj_ptr, adj_elems, far_list,
            wall_list, node_num);
  build_element_blocks(elem_table, node_list);
  if (!say_threads) return;
  const int threads = threaded_elements() || threaded_nodes() ? step_threads() : 1;
  gas::write_if_open(U.ILOG, " Threads of the step: " + std::to_string(threads));
}

void pgas::start_banners(bool turbulent, std::string_view last_column,
                         std::string_view lift_header) {
  upwind_weights();
  SUMMARY_PRT(flow_kind(C));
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
  return SURFLOAD(a.state, a.coord, faces_of(a), a.node_list, elem_of(a),
                  {.record = FlowRecord::compressible, .elements = element_use(C)},
                  viscous_kernels());
}

void pgas::plot_outputs(const PgasArrays& a, bool plot, bool final, bool switches) {
  if (C.JPLOT > 0 && plot) XYPLOT(a.state, a.coord, a.node_map, flow_kind(C));
  if (!final) return;
  if (switches && C.IARPL == 1) QTER_WRITE(a.sw_s, a.node_num, flow_kind(C));
  if (C.JPLOT > 0 && rt::units::is_open(U.IPLOTU))
    rt::units::close(U.IPLOTU, rt::units::Disp::Delete);
}

void pgas::node_outputs(const PgasArrays& a, bool final) {
  NODRES_WRITE(a.state, a.node_num, flow_kind(C));
  post::GMSH_VOL_PG(a.elem_table, a.state, a.coord, a.node_list);
  if (C.IDIM == 3)
    post::GMSH_SRF_PG(a.elem_table, a.face_elem, a.face_side, a.face_type, a.state, a.coord,
                      a.node_list);
  plot_outputs(a, final || C.NDT != C.ITER, final);
}

}  // namespace tharsil
