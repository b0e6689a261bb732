// The time loop of laminar and inviscid perfect-gas runs: boundary node
// lists, run summary and banners, one explicit step after another with the
// solution check and the step line, the outputs every NPRINT steps and at
// the end, and the conservation-check file "net.txt".
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/pgas.hpp"
#include "solver/compressible/pgas_internal.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/boundary_lists.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/run_summary.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "solver/mesh/topology/adjacency.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/xy_plot.hpp"
#include "solver/post/gas_views.hpp"

namespace tharsil {

namespace {

void banner() {
  const std::string dash(54, '-');
  rt::say(" ");
  rt::say(" " + dash);
  rt::say(" " + dash);
  rt::say(" ------------- Starting time integration --------------");
  rt::say(C.IHEAT == 0 ? " --------- Single component Ideal Gas flow ------------"
                       : " -------- Ideal Gas flow + Solid Heat transfer --------");
  rt::say(" " + dash);
  rt::say(" " + dash);
}

void column_header() {
  if (C.ILIFT == 0) {
    const std::string stars(75, '*');
    rt::say("");
    rt::say(stars);
    rt::say(std::string(" Steps  Max-density Location     Max-Mach Location     L2-N") + "orm       *Treal");
    rt::say("           change                 number                   ");
    rt::say(stars);
  } else if (C.ILIFT == 1) {
    const std::string stars(80, '*');
    rt::say("");
    rt::say(stars);
    rt::say(std::string(" Steps Mach-number Location") + "        CDX        CDY        CDZ        xcp" +
            "        ycp          zcp");
    rt::say(stars);
  }
}

// The input number of internal node n.
int32_t input_number(const PgasArrays& a, int32_t n) {
  return n >= 1 && static_cast<std::size_t>(n) <= a.node_num.size() ? a.node_num[static_cast<std::size_t>(n - 1)]
                                                                    : n;
}

void step_line(const PgasArrays& a, const SurfaceSums& loads) {
  const int32_t nd = input_number(a, C.NODRMX), nm = input_number(a, C.NODL2);
  if (C.ILIFT == 0) {
    static const rt::Format f("(I6,1X,E12.6,1X,I8,1X,E12.6,1X,I8,1X,E12.6,1X,E12.6)");
    rt::say(f, {C.NDT, C.DRMAX, nd, C.QMAX, nm, C.RL2NRM, PG.time * C.Refl / C.Refu});
  } else if (C.ILIFT == 1) {
    static const rt::Format f("(I6,1X,E11.5,1X,I8,6(1X,E11.5))");
    rt::say(f, {C.NDT, C.QMAX, nm, loads.CDX, loads.CDY, loads.CDZ, loads.FRONTX, loads.FRONTY, loads.FRONTZ});
  }
}

}  // namespace

void netflx_header(int unit) {
  std::string h = "    iter     mass         mom-x";
  if (C.IDIM >= 2) h += "       mom-y";
  if (C.IDIM == 3) h += "         mom-z";
  h += "          energy";
  rt::units::write_line(unit, h);
}

void NETFLX_LINE(const PgasArrays& a) {
  const int32_t nem = C.NEM, km = C.KMIDEF, idef = C.IDEF;
  const int unit = C.ICHKU;
  const bool detail = C.icheck == 2;
  double f[8];
  for (int k = 0; k < km && k < 8; ++k) f[k] = C.Refu * C.Redn;
  f[0] = C.Redn;
  f[idef - 1] = C.GAM * C.Repr;
  double S[8] = {};
  static const rt::Format total("(I8,8(1X,E12.6))");
  StorePass pass(pgas::store_of(a));
  pass.begin();
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t npe = a.elem_table[e - 1];
    const int32_t p = a.elem_table[2 * nem + e - 1];
    pass.load(e);
    for (int i = 1; i <= npe; ++i) {
      const int32_t n = gas::node_of(a.node_list, p, i);
      const double* u = gas::node_row(a.state, n, km, km, i);
      for (int k = 0; k < km && k < 8; ++k) S[k] += f[k] * u[k] * EW.A1J(i);
      if (detail) {
        rt::write_list(unit, {"inl=", n, " a1j=", EW.A1J(i), "e=", C.GAM * C.Repr * u[km - 1], " repr=", C.Repr});
        rt::Items items{n};
        for (int k = 0; k < km && k < 8; ++k) items.add(S[k]);
        rt::write(unit, total, items.span());
      }
    }
  }
  if (C.icheck == 1) {
    rt::Items items{C.NDT};
    for (int k = 0; k < km && k < 8; ++k) items.add(S[k]);
    rt::write(unit, total, items.span());
  }
}

void PGAS_STEP(const PgasArrays& a) {
  const int64_t rows = int64_t(C.INODE) * C.KMIDEF;
  PG.attempts = 0;
  do {
    if (PG.attempts > 0) {
      // A redone attempt starts from cleared sums (and, on step 1, masses).
      for (int64_t k = 0; k < rows; ++k) a.res[static_cast<std::size_t>(k)] = 0.0;
      if (C.NDT == 1)
        for (int32_t n = 0; n < C.INODE; ++n) a.mass[static_cast<std::size_t>(n)] = 0.0;
    }
    if (++PG.attempts > PGAS_MAX_ATTEMPTS)
      rt::fatal({"Step " + std::to_string(C.NDT) + " was redone " + std::to_string(PGAS_MAX_ATTEMPTS) +
                     " times without a positive density and pressure at every node;",
                 "the time step is now " + std::to_string(C.DT * C.Refl / C.Refu) + ".", "Program stop"});
    C.IRETRY = 0;
    PGAS_PRED(a);
    if (C.IHEAT == 1) HEAT_RESID(a);
    else if (C.IHEAT == 0) (C.icheck == 0 ? PGAS_RESID : FLUX_RESID)(a);
  } while (C.IRETRY == 1 && C.ITLOCA == 0);
  if (C.icheck == 1 || C.icheck == 2) NETFLX_LINE(a);
}

void pgas_outputs(const PgasArrays& a, bool final) {
  RESTART_WR(a.state, a.node_num);
  NODRES_WRITE(a.state, a.node_num);
  post::GMSH_VOL_PG(a.elem_table, a.state, a.coord, a.node_list);
  if (C.IDIM == 3)
    post::GMSH_SRF_PG(a.elem_table, a.face_elem, a.face_side, a.face_type, a.state, a.coord, a.node_list);
  if (C.JPLOT > 0 && (final || C.NDT != C.ITER)) XYPLOT(a.state, a.coord, a.node_map);
  if (!final) return;
  if (C.IARPL == 1) QTER_WRITE(a.sw_s, a.node_num);
  if (C.JPLOT > 0 && rt::units::is_open(U.IPLOTU)) rt::units::close(U.IPLOTU, rt::units::Disp::Delete);
}

PgasArrays march_prepare(PgasArrays a) {
  PG = PgasRun{};
  C.NDT = 0;
  C.DRMAX = 1.0e6;
  PG.dt0 = C.DT;

  if (C.icheck != 0) {
    C.ICHKU = rt::units::next_free();
    rt::units::open(C.ICHKU, "net.txt", rt::units::Form::Formatted, rt::units::Status::Replace);
    netflx_header(C.ICHKU);
    if (C.icheck == 1 || C.icheck == 2) NETFLX_LINE(a);  // the initial state, step 0
  }
  C.NDT = 1;
  if (C.IHEAT == 1) SOLID_ZONE(a.elem_table, a.node_list, a.fixed, a.state);

  const topo::ElemTable elem = pgas::elem_of(a);
  topo::CONECT(a.adj_ptr, elem, a.node_list, a.adj_elems, C.INODE);
  chk4d();
  a = pgas_arrays();
  BND_LISTS(a.ibn, a.ifr, elem, a.coord, a.node_list, a.normals, a.adj_ptr, a.adj_elems, a.far_list,
            a.wall_list, a.node_num);

  if (C.Iupwin == 1) {
    C.Q1ST = 0.0;
    C.Q2ND = 0.0;
    C.DTEL = 1.0;
  }
  SUMMARY_PRT();
  banner();
  column_header();
  return a;
}

void PGAS_MARCH(PgasArrays a) {
  a = march_prepare(a);
  const topo::ElemTable elem = pgas::elem_of(a);
  const BFaceList faces = pgas::faces_of(a);
  SurfaceSums loads;
  for (;;) {
    if (C.ITIMR == 1) C.DT = PG.dt0;
    PGAS_STEP(a);
    if (C.ILIFT == 1) loads = SURFLOAD(a.state, a.coord, faces, a.node_list, elem, pgas::viscous_kernels());
    RESL(a.state, a.res, a.normals, a.fixed, a.dt_node, a.uref, a.far_list, C.NFRNOD, a.node_num);
    if (C.NPERI != 0) PERI_COPY(a.state, a.fixed, a.peri_pairs);
    if (C.RL2NRM <= C.BETA && C.ITLOCA == 1) C.IFLUX = 1;
    PG.time += C.DT;
    step_line(a, loads);
    if (C.DRMAX < C.RESIDUE) break;
    if (C.NPRINT != 0 && C.NDT == C.NPRINT * PG.next_out) {
      if (C.NDT != C.ITER) pgas_outputs(a, false);
      ++PG.next_out;
    }
    if (C.NDT >= C.ITER) break;
    ++C.NDT;
  }
  pgas_outputs(a, true);
}

}  // namespace tharsil
