// Time loop of the implicit incompressible run: one frontal solve per step
// until the largest change falls below RESIDUE or ITER steps are done; then
// the stream function (2D) and the nodal pressure on the converged velocity.
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/incompressible/implicit/inco.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/xy_plot.hpp"

namespace tharsil {

namespace {

int32_t NODQMX = 0;  // node of QMAX

std::size_t at(int64_t k) { return static_cast<std::size_t>(k); }

void step_table() { frontal_step_table(NODQMX); }

}  // namespace

void PEN_DIFF(std::span<double> state, std::span<const double> eq_sol,
              std::span<const int32_t> node_dof) {
  const int32_t inode = C.INODE, idef = C.IDEF;
  C.DRMAX = C.QMAX = C.RL2NRM = 0.0;
  for (int32_t i = 1; i <= inode; ++i) {
    const int32_t c = node_dof[at(i - 1)];
    const int64_t s = i == 1 ? 0 : node_dof[at(inode + i - 2)];
    for (int32_t j = 1; j <= c; ++j) {
      const double x = eq_sol[at(s + j - 1)];
      const int64_t w = c == 1 ? int64_t{i} * idef - 1 : int64_t{i - 1} * idef + j - 1;
      const double d = std::fabs(x - state[at(w)]);
      state[at(w)] = x;
      if (c == 1 || (j == c && c == idef)) {
        if (d >= C.DRMAX) C.DRMAX = d, C.NODRMX = i;
      } else if (j == 1) {
        if (d >= C.QMAX) C.QMAX = d, NODQMX = i;
      } else if (j == 2) {
        if (d >= C.RL2NRM) C.RL2NRM = d, C.NODL2 = i;
      }
    }
  }
}

void PEN_LOOP(IncArrays& a) {
  FRONT_FILE_OPEN();
  ISECND = 0;
  C.ISMODE = 0;
  C.NDT = 1;
  const IncElementData data{a.node_list, a.node_dof, a.ifr};
  const auto routine = [&data](const ElementCall& c) { ELEM_INC(c, data); };

  DOF_INC(a.elem_table, a.node_list, a.node_dof);
  FrontArrays fa = front_prepare(FrontFamily::Inc, a.elem_table, a.node_list, a.node_last,
                                 a.node_dof, a.state, a.bc_flags, a.eq_sol);
  INC_MAIN_FIGURES = FR;
  if (C.Iupwin == 1) rt::say(rt::list_text({"Upwin scheme is on"}));
  {
    const std::string dash(43, '-'), blank(43, ' ');
    const char* method = C.MONO == Method::pen   ? "--- Penalty Method, Reduced Integration ---"
                         : C.MONO == Method::mix ? "-------- Mixed Variables Method -----------"
                         : C.MONO == Method::con ? "-- Penalty Method, Consistent Integration -"
                                       : nullptr;
    if (method)
      frontal_banner({dash.c_str(), blank.c_str(), "------ Starting time integration ----------",
                      dash.c_str(), "------ Incompressible Flow Problem --------", blank.c_str(),
                      method, dash.c_str()});
    else
      frontal_banner({dash.c_str(), blank.c_str(), "------ Starting time integration ----------",
                      dash.c_str(), "------ Incompressible Flow Problem --------", blank.c_str(),
                      dash.c_str()});
  }

  const FrontSystem sys{a.store_arrays(), a.node_dof, a.node_last, a.eq_sol, fa};
  frontal_march({.step =
                     [&] {
                       FRONT_INC(sys, routine);
                       return std::fabs(C.RESMAX) < C.RESIDUE;
                     },
                 .output =
                     [&](bool last) {
                       if (last) return;
                       PEN_DIFF(a.state, a.eq_sol, a.node_dof);
                       step_table();
                       if (C.JPLOT > 0) XYPLOT(a.state, a.coord, a.node_map, flow_kind(C));
                       RESTART_WR(a.state, a.node_num);
                     },
                 .finish = [&] { pen_finish(a); }});
}

void pen_finish(IncArrays& a) {
  PEN_DIFF(a.state, a.eq_sol, a.node_dof);

  // The mixed method's coupled pressure is held where a node carries it: the
  // pressure solve below fills only the other nodes.
  const int64_t inode = C.INODE, idef = C.IDEF;
  if (C.MONO == Method::mix)
    for (int64_t n = 1; n <= inode; ++n)
      if (a.node_dof[at(n - 1)] == idef) a.bc_flags[at(n * idef - 1)] = 1;
  if (C.IDIM == 2) STREAM_SOLVE(a);
  frontal_banner(
      {" *************************************", " ***** solving pressure values *******",
       " ***** for penalty method      *******", " *************************************"});
  SCALAR_SOLVE(a, 2, a.state, NodeWord{idef, idef - 1});
  put_field(a, NodeWord{idef, idef - 1});

  step_table();
  if (C.JPLOT > 0) XYPLOT(a.state, a.coord, a.node_map, flow_kind(C));
  RESTART_WR(a.state, a.node_num);
  NODRES_WRITE(a.state, a.node_num, flow_kind(C));
  FRONT_FILE_CLOSE();
  if (C.JPLOT > 0 && rt::units::is_open(U.IPLOTU))
    rt::units::close(U.IPLOTU, rt::units::Disp::Delete);
}

}  // namespace tharsil
