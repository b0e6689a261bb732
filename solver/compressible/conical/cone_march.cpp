// The conical plane-marching driver: the cross-section saved, plane 1 set up
// in similarity coordinates (store, boundary flags, conical wall normals,
// wall tangency, initial state, boundary lists) and marched to a steady
// state on the family's time loop; every plane then handed to the
// stacked-deck writer when the deck asks for one; the final outputs.
#include <optional>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_start.hpp"
#include "solver/compressible/conical/cone.hpp"
#include "solver/compressible/conical/stacked_deck.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/run_summary.hpp"
#include "solver/mesh/solution_check.hpp"
#include "solver/mesh/surface_loads.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/xy_plot.hpp"
#include "solver/post/gas_views.hpp"

namespace tharsil {

namespace {

SurfaceSums LOADS;  // force integration of the last step (ILIFT 1)

void step(const PgasArrays& a) {
  if (C.IDIM == 2)
    cone::CONE_STEP2D(a);
  else
    cone::CONE_STEP1D(a);
}

void after_step(const PgasArrays& a) {
  if (C.ILIFT == 1) LOADS = pgas::surface_loads(a);
  // A cross-section's walls start turned tangent and take only tangential
  // residuals, so their normal momentum stays at rounding; a line's need it.
  if (C.IDIM == 1) WALL_TANGENT(a.state, a.fixed, a.ibn, a.ifr, a.normals, C.NDIM1);
  RESL(a.state, a.res, a.normals, a.fixed, a.dt_node, a.uref, a.far_list, C.NFRNOD, a.node_num,
       flow_kind(C));
  C.NODRMX = pgas::input_number(a, C.NODRMX);
  const int32_t nm = pgas::input_number(a, C.NODL2);
  if (C.ILIFT == 0) {
    pgas::step_columns(C.DRMAX, C.NODRMX, C.QMAX, nm, C.RL2NRM, C.Zloc);
  } else if (C.ILIFT == 1) {
    static const rt::Format f("(I6,1X,E12.6,1X,I8,1X,E12.6,1X,I8,1X,E12.4,1X,E12.6,1X,E12.6)");
    rt::say(f, {C.NDT, C.DRMAX, C.NODRMX, C.QMAX, nm, LOADS.CDX, LOADS.CDY, LOADS.CDZ});
  }
}

void results(const PgasArrays& a) {
  NODRES_WRITE(a.state, a.node_num, flow_kind(C));
  post::GMSH_VOL_PG(a.elem_table, a.state, a.coord, a.node_list);
}

// The outputs of the end: the restart, node results, views and plots; the
// scratch files of the planes are gone.
void end_outputs(const PgasArrays& a) {
  RESTART_WR(a.state, a.node_num);
  results(a);
  pgas::plot_outputs(a, false, true);
  if (C.NPLANE > 1) {
    rt::units::delete_if_open(U.IBCDU);
    rt::units::delete_if_open(U.ILINTU);
    rt::units::delete_if_open(U.ICONU);
  } else if (C.NPLANE == 1) {
    rt::units::delete_if_open(U.IBCDU);
  }
}

// The print-step outputs; those of the end come after the plane loop, unless
// a stop signal ends the run on plane 1.
void outputs(const PgasArrays& a, bool final) {
  if (final) {
    if (rt::stop_signal() != 0) end_outputs(a);
    return;
  }
  if (C.NPLANE == 1) RESTART_WR(a.state, a.node_num);
  results(a);
  pgas::plot_outputs(a, true, false);
}

// Plane 1: the set-up and the time loop.
PgasArrays solve_plane(PgasArrays a) {
  a = cone::prepare_plane(a);
  pgas::column_header("Z-coordinate", pgas::FORCE_COLUMNS);
  PG = PgasRun{};
  PG.dt0 = C.DT;
  LOADS = SurfaceSums{};
  pgas::march(a, step, after_step, outputs);
  return a;
}

// Whether the deck asks for a wall at rest at the start: a face of kind 10,
// or the wall key in an inviscid run (every face).
bool wall_at_rest(const BFaceList& faces) {
  if (C.IWALL == 1) return true;
  for (int32_t f = 0; f < C.NFACE && static_cast<std::size_t>(f) < faces.type.size(); ++f)
    if (faces.type[static_cast<std::size_t>(f)] == 10) return true;
  return false;
}

}  // namespace

PgasArrays cone::prepare_plane(PgasArrays a) {
  const topo::ElemTable elem = pgas::elem_of(a);
  const BFaceList faces = pgas::faces_of(a);
  const bool noslip_first = C.IFACER != 0 && C.IVSCO == 1;
  const bool noslip_after = C.IFACER != 0 && C.IVSCO == 0;

  cone::PLANE_XFER(a, 1);
  C.NDT = 1;
  rt::say_note(
      {"Completely processing input data", "", "Integrating finite element shape functions"});
  if (C.NSTOR == 2) {
    say_recompute_notice();
  } else {
    rt::say_note({"", "Integration of finite element shape functions "});
    BUILD_STORE(StoreFamily::Conical, pgas::store_of(a));
    rt::say_note({"", "Completely finite element shape functions", "",
                  "Finding normal direction for boundary nodes"});
  }
  BND_FLAGS(a.coord, a.node_list, faces, elem, a.ibn, a.ifr, a.normals, a.fixed, flow_kind(C),
            a.node_num);
  if (C.IDIM == 2)
    cone::CONE_NORM2D(a);
  else
    cone::CONE_NORM1D(a);
  if (C.ISAVNM == 1) BNODE_TABLE(a.ibn, a.ifr, a.normals, a.node_num);
  rt::say_note({"", "Completely normal direction calculations"});
  const bool tangent = C.Zloc > C.XNO;
  if (tangent) cone::PLANE_XFER(a, 2);

  if (noslip_first) WALL_NOSLIP(a.state, faces, elem, a.node_list, flow_kind(C));
  RES_ZERO(a.state, a.res, a.mass, a.uref);
  if (noslip_after && wall_at_rest(faces)) {
    // An inviscid wall cannot start at rest in a conical flow: the gas on a
    // wall ray moves along it only by what reaches it (the speed along the
    // ray, its entropy and total enthalpy travel at zero speed there), so a
    // resting start stays at rest and the line settles on a wrong wall
    // state.  The wall nodes start turned into the wall's tangent plane.
    rt::say(rt::list_text({" "}));
    rt::say(rt::list_text({"An inviscid conical wall starts along the wall, not at rest"}));
    if (!tangent) cone::PLANE_XFER(a, 2);
  }
  if (C.IREST == 1) RESTART_RD(a.state, FlowRecord::compressible, a.node_num);
  if (C.IVSCO == 1) WALL_FIX(a.state, a.fixed, a.ibn, flow_kind(C));
  return pgas::boundary_lists(a, chk4d, pgas_arrays);
}

void CONE_MARCH(PgasArrays a) {
  C.NDIM1 = C.IDIM + 1;
  pgas::upwind_weights();
  SUMMARY_PRT(flow_kind(C));
  cone::Kplan = 0;
  C.DRMAX = 1.0e6;
  cone::PLANE_XFER(a, 0);
  std::optional<cone::StackedDeck> deck;
  if (C.NPLANE >= 2 && C.ISMODE == 1) deck.emplace(a);
  const std::string dash(43, '-');
  rt::say(dash);
  rt::say("------ Starting time integration ----------");
  rt::say(dash);
  rt::say("----------- Conical Flow ------------------");
  rt::say(dash);

  static const rt::Format plane("(1X,/,1X,'Kplan =',I3,1X,'Zloc=',ES12.6,1X,'Factor=',ES12.6)");
  while (cone::Kplan != C.NPLANE) {
    const int32_t k = ++cone::Kplan;
    C.Zloc = a.plane_zloc[static_cast<std::size_t>(k - 1)];
    C.Factor = a.plane_factor[static_cast<std::size_t>(k - 1)];
    rt::say(plane, {k, C.Zloc, C.Factor});
    if (k == 1) a = solve_plane(a);
    if (deck) deck->plane(a);
  }

  end_outputs(a);
  rt::say(rt::list_text({" "}));
}

}  // namespace tharsil
