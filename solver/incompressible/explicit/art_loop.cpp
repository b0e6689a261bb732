// Time loop of the explicit incompressible run: the explicit step, the
// pressure equation, the velocity correction, the step table and the
// outputs; then the stream function (2D) and the final results.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/workspace.hpp"
#include "solver/frontal_family/frontal_family.hpp"
#include "solver/incompressible/explicit/art.hpp"
#include "solver/mesh/boundary_lists.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/run_summary.hpp"
#include "solver/meshbase/adjacency.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/xy_plot.hpp"

namespace tharsil {

namespace {

std::size_t at(int64_t k) { return static_cast<std::size_t>(k); }

void banner() {
  const bool heat = C.ITYPE == Problem::inco_heat;
  if ((C.ITYPE != Problem::incompressible && !heat) || (C.IVSCO != 0 && C.IVSCO != 1)) return;
  const std::string dash(54, '-');
  const char* a = heat ? "-------------- Incompressible Flow + Heat ------------"
                       : "-------------- Incompressible Flow Simulation --------";
  const char* b = C.IVSCO == 0 ? (heat ? "-------------- Inviscid Flow + Heat ------------------"
                                       : "-------------- Inviscid Flow -------------------------")
                               : (heat ? "-------------- Viscous Flow + Heat -------------------"
                                       : "-------------- Viscous Flow --------------------------");
  rt::say(" ");
  for (const std::string& l :
       {dash, dash, std::string("-------------- Starting time integration -------------"), dash,
        std::string(a),
        std::string(C.IFRAC == 1 ? "-------------- Fractional step method ----------------"
                                 : "-------------- Artificial compressibility method -----"),
        std::string(54, ' '), std::string(b), dash, dash})
    rt::say(" " + l);
  if (C.IPRESF == 1) rt::say(" Calculate pressure distribution by poisson equation");
}

void table_header() {
  if (C.ILIFT == 0) {
    const std::string stars(76, '*');
    for (const std::string& l :
         {std::string(), stars,
          std::string(
              " Steps  Max-xvel    Location     Max-yvel Location     Max-Pressure Location"),
          std::string("        change                   change                change"), stars}) {
      rt::say_screen(l);
      rt::say_log(l);
    }
  } else if (C.ILIFT == 1 || C.ILIFT == 2) {
    const std::string l = std::string("STEPS  MAX.ERU  NDU   MAX.ERV  NDV   MAX.ERP  NDP") +
                          (C.ILIFT == 1 ? "       cdx        cdy        cdz" : " Net mass flux");
    for (const std::string& s : {std::string(), std::string(), l}) {
      rt::say_screen(s);
      rt::say_log(s);
    }
  }
}

int32_t NODQMX = 0;

void table_row() {
  if (C.ILIFT == 1) {
    static const rt::Format f(
        "(I4,1X,E9.3,1X,I4,1X,E9.3,1X,I4,1X,E9.3,1X,I4,1X,E10.4,1X,E10.4,1X,E10.4)");
    const std::string l = rt::format_text(
        f, {C.NDT, C.QMAX, NODQMX, C.RL2NRM, C.NODL2, C.DRMAX, C.NODRMX, C.CDX, C.CDY, C.CDZ});
    rt::say_screen(l);
    rt::say_log(l);
  } else if (C.ILIFT == 0 || C.ILIFT == 2) {
    static const rt::Format f("(I6,1X,E12.6,1X,I8,1X,E12.6,1X,I8,1X,E12.6,I8)");
    const std::string l =
        rt::format_text(f, {C.NDT, C.QMAX, NODQMX, C.RL2NRM, C.NODL2, C.DRMAX, C.NODRMX});
    rt::say_screen(l);
    rt::say_log(l);
  }
}

// The fractional step's pressure of block 2: the solution of the pressure
// equation at the free nodes.
void PRES_UPDATE(ArtArrays& a) {
  const int64_t idef = C.IDEF;
  for (int64_t n = 1; n <= C.INODE; ++n) {
    const std::size_t p = at(n * idef - 1);
    if (a.in.bc_flags[p] == 0) a.next[p] = a.in.eq_sol[at(n - 1)];
  }
}

// g := the Galerkin gradient sum_j M_(8+k)(i, j) f(n_j) of a nodal field f,
// IDIM values per node at IDEF stride.
template <class Field>
void node_gradient(ArtArrays& a, std::span<double> g, const Field& f) {
  const int32_t inode = C.INODE, nem = C.NEM, d = C.IDIM, idef = C.IDEF;
  std::fill_n(g.begin(), at(int64_t{inode} * idef), 0.0);
  StorePass pass(
      {a.in.coord, a.in.node_list, a.in.elem_table, a.in.yavg, a.in.store, element_use(C)});
  pass.begin();
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t start = a.in.elem_table[at(2 * nem + e - 1)];
    pass.load(e);
    for (int i = 1; i <= EW.NPE; ++i) {
      const int32_t ni = a.in.node_list[at(start + i - 1)];
      for (int k = 1; k <= d; ++k) {
        double s = 0.0;
        for (int j = 1; j <= EW.NPE; ++j)
          s += EW.SHPMAT[at(8 + k)](i, j) * f(a.in.node_list[at(start + j - 1)]);
        g[at(int64_t{ni - 1} * idef + k - 1)] += s;
      }
    }
  }
}

// The fractional step's predicted velocity without the pressure gradient of
// the step: block 2 velocity += dt grad(p) / mass at the free components.
// The pressure equation then gives the whole new pressure, whose consistent
// Laplacian against the lumped gradient keeps equal-order pressures smooth
// (an increment equation loses that term at steady state).
void STRIP_PRESSURE(ArtArrays& a) {
  const int32_t inode = C.INODE, d = C.IDIM, idef = C.IDEF;
  const std::span<double> g = a.in.eq_sol;
  node_gradient(a, g, [&](int32_t n) { return a.in.state[at(int64_t{n} * idef - 1)]; });
  for (int32_t n = 1; n <= inode; ++n) {
    const std::size_t b = at(int64_t{n - 1} * idef);
    for (int k = 0; k < d; ++k)
      if (a.in.bc_flags[b + at(k)] == 0)
        a.next[b + at(k)] += C.DT * g[b + at(k)] / a.mlump[at(n - 1)];
  }
}

// Velocity of block 1 := block 2 less dt grad(q) / mass, q the pressure
// change of the step (art) or the new pressure (fra, whose block 2 velocity
// holds no pressure gradient); the largest changes of u, v, w and p; block 1
// takes the new pressure (and temperature).
void VEL_CORRECT(ArtArrays& a) {
  const int32_t inode = C.INODE, d = C.IDIM, idef = C.IDEF;
  const std::span<double> g = a.in.eq_sol;  // the pressure gradient, IDEF stride
  const bool whole = C.IFRAC == 1;
  node_gradient(a, g, [&](int32_t n) {
    const std::size_t p = at(int64_t{n} * idef - 1);
    return whole ? a.next[p] : a.next[p] - a.in.state[p];
  });
  std::array<double, 3> dmax{};
  double pmax = 0.0;
  ART_SPEED = 0.0;
  for (int32_t n = 1; n <= inode; ++n) {
    const double dt = C.ITLOCA == 1 ? a.dtn[at(n - 1)] : C.DT;
    const std::size_t b = at(int64_t{n - 1} * idef);
    double s = 0.0;
    for (int k = 0; k < d; ++k) {
      double& u1 = a.in.state[b + at(k)];
      if (a.in.bc_flags[b + at(k)] == 0) {
        const double u = a.next[b + at(k)] - dt * g[b + at(k)] / a.mlump[at(n - 1)];
        const double c = std::fabs(u1 - u);
        u1 = u;
        if (c >= dmax[at(k)]) {
          dmax[at(k)] = c;
          if (k == 0) NODQMX = n;
          if (k == 1) C.NODL2 = n;
        }
      }
      s += u1 * u1;
    }
    ART_SPEED = std::max(ART_SPEED, std::sqrt(s));
    for (int k = d; k < idef; ++k) {
      double& v1 = a.in.state[b + at(k)];
      const double c = std::fabs(a.next[b + at(k)] - v1);
      if (k == idef - 1 && c >= pmax) pmax = c, C.NODRMX = n;
      v1 = a.next[b + at(k)];
    }
  }
  C.QMAX = dmax[0];
  C.RL2NRM = dmax[1];
  C.DRMAX = pmax;
  C.RESMAX = std::max({dmax[0], dmax[1], dmax[2], pmax, 0.0});
}

// Far-field nodes where the flow leaves take their interior partner's values.
void FAR_OUTFLOW(ArtArrays& a) {
  const int32_t nf = C.NFRNOD, d = C.IDIM, idef = C.IDEF;
  for (int32_t m = 0; m < nf; ++m) {
    const int32_t n = a.far_list[at(m)], p = a.far_list[at(nf + m)];
    double vn = 0.0;
    for (int k = 0; k < d; ++k)
      vn += a.in.state[at(int64_t{n - 1} * idef + k)] * a.in.normals[at(int64_t{n - 1} * d + k)];
    if (vn < 0.0) continue;
    for (int k = 0; k < idef; ++k) {
      const std::size_t w = at(int64_t{n - 1} * idef + k);
      if (a.in.bc_flags[w] == 0) a.in.state[w] = a.in.state[at(int64_t{p - 1} * idef + k)];
    }
  }
}

// The fractional step holds the far-field nodes at the far state's pressure:
// the far-field flux pushes on them with that pressure, so the pressure
// equation must give it there too, or the velocity correction (the gradient
// of the nodal pressure) and the step's pressure force differ at the far
// boundary by a term that grows from step to step.
void FAR_PRESSURE_FIX(ArtArrays& a) {
  const int64_t idef = C.IDEF;
  for (int64_t n = 1; n <= C.INODE; ++n) {
    if (a.in.ifr[at(n - 1)] != 1) continue;
    const std::size_t p = at(n * idef - 1);
    a.in.bc_flags[p] = 1;
    a.in.state[p] = a.next[p] = a.ufar[p];
  }
}

// In a closed domain one given pressure sets only the level: held, it
// would take up every mass imbalance of the march alone, and the level of
// all the other nodes would relax to it through that node's elements only,
// over tens of thousands of steps.  The node is marched as a free one (the
// step conserves mass and keeps the mean pressure) and the whole pressure
// is shifted after each step so that it keeps its given value.
void LEVEL_NODE(ArtArrays& a) {
  a.level_node = 0;
  if (C.IFRAC == 1) return;
  const int64_t idef = C.IDEF;
  int32_t held = 0;
  for (int64_t n = 1; n <= C.INODE; ++n) {
    if (a.in.ifr[at(n - 1)] == 1) return;
    if (a.in.bc_flags[at(n * idef - 1)] == 1 && ++held == 1) a.level_node = static_cast<int32_t>(n);
  }
  if (held != 1) {
    a.level_node = 0;
    return;
  }
  const std::size_t p = at(a.level_node * idef - 1);
  a.level_p = a.in.state[p];
  a.in.bc_flags[p] = 0;
}

void LEVEL_SHIFT(ArtArrays& a) {
  const int64_t idef = C.IDEF;
  const double s = a.level_p - a.next[at(a.level_node * idef - 1)];
  for (int64_t n = 1; n <= C.INODE; ++n) a.next[at(n * idef - 1)] += s;
  a.next[at(a.level_node * idef - 1)] = a.level_p;
}

// The fractional step's pressure equation keeps its matrix (the Laplacian
// of the mesh) from step to step: factored once, each step substitutes.
// Past the envelope's limit (256 MB) every step runs the frontal solve.
KeptScalarSolve& fractional_pressure() {
  static KeptScalarSolve kept(int64_t{1} << 25);
  return kept;
}

}  // namespace

void art_loop_start(ArtArrays& a) {
  IncArrays& in = a.in;
  FRONT_FILE_OPEN();
  fractional_pressure().reset();
  C.NDT = 1;
  if (C.IFRAC == 1 && C.DT < 9.999999717180685e-10) C.DT = 0.0010000000474974513;
  const int64_t inode = C.INODE, idef = C.IDEF;
  std::copy_n(in.state.begin(), at(inode * idef), a.next.begin());

  const topo::ElemTable elem{in.elem_table, C.NEM};
  topo::CONECT(a.adj_ptr, elem, in.node_list, a.adj_elems, C.INODE);
  BND_CLASSIFY(in.ibn, in.ifr, a.adj_ptr, in.elem_table, in.node_list, a.adj_elems);
  LAST_ELEM(in.elem_table, in.node_list, in.node_last);
  art_lists(a);
  BND_LISTS(in.ibn, in.ifr, elem, in.coord, in.node_list, in.normals, a.adj_ptr, a.adj_elems,
            a.far_list, a.wall_list, in.node_num);
  SUMMARY_PRT(flow_kind(C));
  if (C.IFRAC == 1) FAR_PRESSURE_FIX(a);
  LEVEL_NODE(a);
  banner();
  table_header();
}

void art_pressure_solve(ArtArrays& a) {
  fractional_pressure().solve(a.in, 2, a.next, NodeWord{C.IDEF, C.IDEF - 1});
}

void art_step(ArtArrays& a) {
  IncArrays& in = a.in;
  // block 2 starts each step from the corrected state
  if (C.NDT > 1) std::copy_n(in.state.begin(), at(int64_t{C.INODE} * C.IDEF), a.next.begin());
  ART_STEP(a);
  if (a.level_node > 0) LEVEL_SHIFT(a);
  if (C.IFRAC == 1) {
    STRIP_PRESSURE(a);
    art_pressure_solve(a);
    PRES_UPDATE(a);
  }
  VEL_CORRECT(a);
  ART_DIVERGED(a);
  if (C.Nfar != 1) FAR_OUTFLOW(a);
  if (C.NPERI != 0) PERI_COPY(in.state, in.bc_flags, a.peri);
}

void ART_LOOP(ArtArrays& a) {
  IncArrays& in = a.in;
  art_loop_start(a);
  frontal_march({.step =
                     [&] {
                       art_step(a);
                       table_row();
                       return C.RESIDUE > C.RESMAX;
                     },
                 .output =
                     [&](bool last) {
                       if (C.JPLOT > 0) XYPLOT(in.state, in.coord, in.node_map, flow_kind(C));
                       if (!last) {
                         RESTART_WR(in.state, in.node_num);
                         NODRES_WRITE(in.state, in.node_num, flow_kind(C));
                       }
                     },
                 .finish = [&] { art_finish(a); }});
}

void art_finish(ArtArrays& a) {
  IncArrays& in = a.in;
  if (C.IDIM == 2) STREAM_SOLVE(in);
  if (C.IPRESF != 0)
    frontal_banner({" *********************************************",
                    " ***** solving pressure values           *****",
                    " ***** for artificial compressble method *****",
                    " *********************************************"});
  FRONT_FILE_CLOSE();
  if (C.JPLOT > 0) {
    XYPLOT(in.state, in.coord, in.node_map, flow_kind(C));
    if (rt::units::is_open(U.IPLOTU)) rt::units::close(U.IPLOTU, rt::units::Disp::Delete);
  }
  RESTART_WR(in.state, in.node_num);
  NODRES_WRITE(in.state, in.node_num, flow_kind(C));
}

}  // namespace tharsil
