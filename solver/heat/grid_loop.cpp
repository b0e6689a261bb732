// The grid-smoothing iterations: one frontal solve per iteration of the
// elliptic system for the new x and y, the Laplace operator first, then the
// method's operator with its metric frozen per element at the last iterate.
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/workspace.hpp"
#include "solver/frontal/frontal.hpp"
#include "solver/frontal_family/frontal_family.hpp"
#include "solver/heat/heat_run.hpp"
#include "solver/heat/user_grid.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/restart.hpp"

namespace tharsil {

namespace {

// The node of the largest x movement (DRMAX and y have theirs in globals).
inline int32_t NODQMX = 0;
inline const rt::RunStateReset reset_grid_run{[] { NODQMX = 0; }};

// The element system: for x and y alike the operator L(i, j) of method m;
// the two coordinates are not coupled and the right-hand side is zero.
void GRID_ELMAT(const ElementCall& c, std::span<const int32_t> node_list) {
  const int32_t npe = C.NPE, neq = c.neq, maxdef = FR.MAXDEF;
  const int32_t* nodes = node_list.data() + c.p;
  // a restarted run goes on with its method from the iterate it reads
  int32_t m = C.NDT == 1 && C.IREST != 1 ? 1 : code(C.MONO);
  double xs = 0, xe = 0, ys = 0, ye = 0;
  const double V = EW.VOLUME;
  for (int32_t j = 1; j <= npe; ++j) {
    const double* w = c.eq_sol.data() + static_cast<std::size_t>(nodes[j - 1] - 1) * maxdef;
    xs += EW.B1J(j) * w[0];
    xe += EW.C1J(j) * w[0];
    ys += EW.B1J(j) * w[1];
    ye += EW.C1J(j) * w[1];
  }
  xs /= V, xe /= V, ys /= V, ye /= V;
  const double alpha = xs * xs + ys * ys, gamma = xe * xe + ye * ye, beta = xs * xe + ys * ye;
  if (m == 2 && !(alpha > 0 && gamma > 0)) m = 1;  // no metric ratio: Laplace for this element
  if (m == 3 && !(alpha + gamma > 0)) m = 1;
  const double r = m == 2 ? std::sqrt(gamma / alpha) : 1.0;
  // Winslow's weights over their mean: the element-wise weak form is that of
  // the divergence form, which keeps the Winslow grid only where the weights
  // vary little from element to element.
  const double wn = m == 3 ? 2.0 / (alpha + gamma) : 1.0;
  const auto& S3 = EW.SHPMAT[3];
  const auto& S4 = EW.SHPMAT[4];
  const auto& S6 = EW.SHPMAT[6];
  std::fill(c.elmat.begin(), c.elmat.begin() + int64_t{neq} * neq, 0.0);
  std::fill(c.elrhs.begin(), c.elrhs.begin() + neq, 0.0);
  for (int32_t i = 1; i <= npe; ++i)
    for (int32_t j = 1; j <= npe; ++j) {
      double l = 0;
      if (m == 1)
        l = S3(i, j) + S4(i, j);
      else if (m == 2)
        l = r * S3(i, j) + S4(i, j) / r;
      else if (m == 3)
        l = wn * (gamma * S3(i, j) - beta * (S6(i, j) + S6(j, i)) + alpha * S4(i, j));
      for (int32_t d = 0; d < 2 && d < maxdef; ++d)
        c.elmat[static_cast<std::size_t>(((i - 1) * maxdef + d) * neq + (j - 1) * maxdef + d)] = l;
    }
}

// The solution into NODE_VAL, with the largest x and y movements since the
// last copy.
void GRID_COPY(std::span<double> node_val, std::span<const double> eq_sol,
               std::span<const int32_t> node_dof) {
  const int32_t inode = C.INODE, idef = C.IDEF;
  C.QMAX = 0;
  C.RL2NRM = 0;
  for (int32_t i = 1; i <= inode; ++i) {
    const int32_t c = node_dof[static_cast<std::size_t>(i - 1)];
    if (c <= 0) continue;
    const std::size_t s =
        i == 1 ? 0 : static_cast<std::size_t>(node_dof[static_cast<std::size_t>(inode + i - 2)]);
    const std::size_t v = static_cast<std::size_t>(i - 1) * idef;
    const double dx = std::abs(eq_sol[s] - node_val[v]);
    if (i == 1 || dx >= C.QMAX) C.QMAX = dx, NODQMX = i;
    node_val[v] = eq_sol[s];
    if (c >= 2) {
      const double dy = std::abs(eq_sol[s + 1] - node_val[v + 1]);
      if (dy >= C.RL2NRM) C.RL2NRM = dy, C.NODL2 = i;
    }
    for (int32_t k = 1; k < c && k < idef; ++k)
      node_val[v + static_cast<std::size_t>(k)] = eq_sol[s + static_cast<std::size_t>(k)];
  }
}

void GRID_PRINT(std::span<const double> node_val, std::span<const int32_t> node_num) {
  static const rt::Format fi("(1X,A,I6)");
  static const rt::Format fr("(1X,A,E12.6)");
  rt::say_log(" ");
  rt::say_log(rt::format_text(fi, {"TIME STEPS ---------------------    NDT = ", C.NDT}));
  rt::say_log(rt::format_text(fi, {"USING PREVIOUS DATA OR NOT,-----  IREAD = ", C.IREST}));
  rt::say_log(rt::format_text(fi, {"NUMBER OF ITERATIONS -----------   LINE = ", C.NPOWER}));
  rt::say_log(rt::format_text(fi, {"LOCAL TIME STEPPING OR NOT ----- ITLOCA = ", C.ITLOCA}));
  rt::say_log(rt::format_text(fr, {"TOTAL TIME ------------------ TAU (SEC) = ", 0.0}));
  rt::say_log(rt::format_text(fr, {"TIME STEP ----------------------     DT = ", C.DT}));
  rt::say_log(rt::format_text(fr, {"CFL (NUMBER) -------------------    CFL = ", C.CFL}));
  rt::say_log(rt::format_text(fr, {"ARTIFICIAL VISCOSITY COEFFICIENT   BETA = ", C.BETA}));
  rt::say_log(rt::format_text(fi, {"DIMENSION  ---------------------  IDIM  = ", C.IDIM}));
  rt::say_log(rt::format_text(fi, {"AXISYMMETRY OR TWO-DIMENSION ---  IAXIAL= ", C.IAXIAL}) + " ");
  const std::string title = std::string("  NODE") + "   " + "VAR1      " + " " + "VAR2      " +
                            "  " + "VAR3      " + " " + "VAR4       " + " " + "VAR5     ";
  for (const char* l : {" ", " "}) rt::say_log(l), rt::say_screen(l);
  rt::say_log(title);
  rt::say_screen(title);
  static const rt::Format row("(I5,6(1X,E10.4))");
  const int32_t idef = C.IDEF;
  rt::Items items;
  for (int32_t i = 0; i < C.INODE; ++i) {
    items.clear();
    items.add(node_num[static_cast<std::size_t>(i)]);
    for (int32_t k = 0; k < idef; ++k) items.add(node_val[static_cast<std::size_t>(i * idef + k)]);
    rt::say_log(rt::format_text(row, items.span()));
  }
}

}  // namespace

void GRID_LOOP(GridArrays a) {
  FRONT_FILE_OPEN();
  C.ISMODE = 0;
  C.NDT = 1;
  const std::span<int32_t> node_last = a.node_last.first(static_cast<std::size_t>(C.INODE));
  DOF_USER(a.elem_table, a.node_list, a.node_dof);
  const FrontArrays front = front_prepare(FrontFamily::Grid, a.elem_table, a.node_list, node_last,
                                          a.node_dof, a.state, a.bc_flags, a.eq_sol);
  const FrontSystem sys{a.store_arrays(), a.node_dof, node_last, a.eq_sol, front};
  auto elem = [&](const ElementCall& c) { GRID_ELMAT(c, a.node_list); };
  frontal_march({.counted = true,
                 .step =
                     [&] {
                       FRONT_GRID(sys, elem);
                       return std::abs(C.RESMAX) < C.RESIDUE;
                     },
                 .output =
                     [&](bool last) {
                       if (last) return;
                       GRID_COPY(a.state, a.eq_sol, a.node_dof);
                       GRID_PRINT(a.state, a.node_num);
                       frontal_step_table(NODQMX);
                     },
                 .finish =
                     [&] {
                       GRID_COPY(a.state, a.eq_sol, a.node_dof);
                       const std::span<const double> xy =
                           a.state.first(static_cast<std::size_t>(C.NEQT));
                       RESTART_WR(xy, a.node_num);
                       NODRES_WRITE(xy, a.node_num, flow_kind(C));
                       // the new coordinates stay in "pl." + run name
                       rt::units::close(U.IRESU, rt::units::Disp::Keep);
                       FRONT_FILE_CLOSE();
                     }});
}

}  // namespace tharsil
