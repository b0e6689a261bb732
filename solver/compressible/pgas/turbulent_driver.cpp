// The time loop of k-epsilon perfect-gas runs: boundary node lists, run
// summary and banners, one explicit step after another with the wall
// function, the solution check and the step line, the restart file and node
// results every NPRINT steps and at the end.
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/keps_state.hpp"
#include "solver/compressible/pgas/turbulent.hpp"
#include "solver/compressible/wall_function.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/post/gas_views.hpp"

namespace tharsil {

namespace {

SurfaceSums LOADS;  // force integration of the last step (ILIFT 1)

// Refuses, before the first step, a run the k-epsilon step cannot take.
void check_turbulent_run() {
  keps::require_turbulent_rows();
  if (C.IHEAT == 1)
    rt::fatal({"Solid-zone heat transfer (heat = on) is not available with k-epsilon turbulence",
               "(turb = on): the solid-zone update carries no k and epsilon.", "Program stop"});
  if (C.IVSCO != 1)
    rt::fatal({"k-epsilon turbulence (turb = on) needs the viscous terms: add visc = on to the",
               "execution-control section.", "Program stop"});
  if (!(C.CVIS > 0.0) || !(C.PRNDTT > 0.0))
    rt::fatal({"k-epsilon turbulence (turb = on) takes its model constants (C_mu, the turbulent",
               "Prandtl number) from the property section: add a *prop section to the deck",
               "(its default values will do).", "Program stop"});
  const RecordLayout lay = record_layout(element_use(C));
  bool mass = false;
  for (int i = 0; i < lay.count; ++i) mass = mass || lay.item[static_cast<std::size_t>(i)] == 18;
  if (!mass)
    rt::fatal({"The element records of this k-epsilon run lack the mass matrix that the",
               "k-epsilon sources need: the control section must come before the element",
               "section, or give isimpl = 2.", "Program stop"});
}

void step_line() {
  if (C.ILIFT == 0) {
    pgas::step_columns(C.DRMAX, C.NODRMX, C.RL2NRM, C.NODL2, C.QMAX, C.VISMAX);
  } else if (C.ILIFT == 1) {
    static const rt::Format f("(I6,1X,E10.4,1X,I8,1X,E11.5,1X,I8,3(1X,E10.4))");
    rt::say(f, {C.NDT, C.DRMAX, C.NODRMX, C.RL2NRM, C.NODL2, LOADS.CDX, LOADS.CDY, LOADS.CDZ});
  }
}

// The second and third residual sums and the time-scale sums of a redone attempt.
void clear_keps_sums(const PgasArrays& a) {
  const int64_t rows = int64_t(C.INODE) * C.KMIDEF;
  const std::span<double> v = a.visc_res, d = a.diss_res, t = tkefac_sum(a);
  for (int64_t k = 0; k < rows; ++k)
    v[static_cast<std::size_t>(k)] = d[static_cast<std::size_t>(k)] = 0.0;
  for (double& x : t) x = 0.0;
}

void attempt(const PgasArrays& a) {
  TURB_PRED(a);
  TURB_RESID(a);
}

}  // namespace

void TURB_STEP(const PgasArrays& a) { pgas::redo_step(a, 2, clear_keps_sums, attempt); }

PgasArrays turb_march_prepare(PgasArrays a) {
  check_turbulent_run();
  PG = PgasRun{};
  LOADS = SurfaceSums{};
  PG.dt0 = C.DT;
  C.NDT = 1;
  C.DRMAX = 1.0e6;

  a = pgas::boundary_lists(a, chk4d, pgas_arrays);

  // The free-stream turbulence of the reference state (far-field inflow),
  // and k = epsilon = 0 on no-slip walls.
  TURB_INIT(a.uref);
  const BnodeLayout L{C.INODE, C.IDIM, C.IBCD};
  const int32_t idef = C.IDEF, km = C.KMIDEF;
  for (int32_t n = 1; n <= C.INODE; ++n) {
    if (a.ibn[static_cast<std::size_t>(n - 1)] != 1 ||
        a.ibn[static_cast<std::size_t>(L.ibvis(n))] != 1)
      continue;
    double* r = a.state.data() + int64_t(n - 1) * km;
    const int32_t* f = a.fixed.data() + int64_t(n - 1) * km;
    for (int j = idef; j < km; ++j)
      if (f[j] != 1) r[j] = 0.0;
  }

  // The wall layer's viscosity from the start state, so that the first step
  // (of a restarted run too) carries the log-law wall stress.
  PG.wall_mu.assign(static_cast<std::size_t>(C.INODE), 0.0);
  if (C.IWALFN == 1) WALL_FUNC(a.state, a.normals, a.coord, a.wall_list, PG.wall_mu, false);

  pgas::start_banners(true, "      *Viscus", pgas::FORCE_COLUMNS);
  return a;
}

void turb_after_step(const PgasArrays& a) {
  if (C.IWALFN == 1) WALL_FUNC(a.state, a.normals, a.coord, a.wall_list, PG.wall_mu);
  if (C.ILIFT == 1) LOADS = pgas::surface_loads(a);
  WALL_TANGENT(a.state, a.fixed, a.ibn, a.ifr, a.normals, C.IDIM);
  RESLTB(a.state, a.res, a.normals, a.fixed, a.uref, a.far_list, C.NFRNOD, a.node_num);
  if (C.NPERI != 0) PERI_COPY(a.state, a.fixed, a.peri_pairs);
  C.NODRMX = pgas::input_number(a, C.NODRMX);
  C.NODL2 = pgas::input_number(a, C.NODL2);
  PG.time += C.DT;
  step_line();
}

void turb_outputs(const PgasArrays& a, bool final) {
  RSTWR_TB(a.state, a.node_num);
  NODRES_TB(a.state, a.node_num);
  post::GMSH_VOL_TB(a.elem_table, a.state, a.coord, a.node_list);
  pgas::plot_outputs(a, true, final);
}

void TURB_MARCH(PgasArrays a) {
  a = turb_march_prepare(a);
  pgas::march(a, TURB_STEP, turb_after_step, turb_outputs);
}

}  // namespace tharsil
