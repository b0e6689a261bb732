// Set-up of the Lagrangian two-phase run: the deck replayed into the layout
// (the particles by TWOXBAK_LA, the traced particles by TRACBAK), the mesh
// tables, the boundary conditions, the coefficient store, the normals, the
// far-field copy of the start state, the wall rules of gas and particles and
// the restart; then the time loop.
#include <cmath>
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_start.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/time_step.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/mesh_checks.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/meshbase/tables.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/wall_sides.hpp"
#include "solver/twophase/lagrangian.hpp"

namespace tharsil {

namespace {

// What the Lagrangian run cannot take, refused before anything is read.
void check_run() {
  const auto refuse = [](const std::string& what) { rt::fatal({what, "Program stop"}); };
  if (C.ITURB != 0)
    refuse("The Lagrangian gas-particle solver is inviscid or laminar: turb = on is not taken.");
  if (C.is_conical())
    refuse("The gas-particle solver does not march conical planes (meth = fco, con, wco).");
  if (C.ITLOCA == 0 && !(C.DT > 0))
    rt::fatal({"The deck gives no time step: a run without local time steps (loco = on) needs",
               "dt = (a positive number) in its flow-control section (*flcn).", "Program stop"});
  if (C.IDEF != C.IDIM + 2 || C.KMIDEF != C.IDEF)
    refuse("The Lagrangian solver carries " + std::to_string(C.IDIM + 2) +
           " gas unknowns per node in " + std::to_string(C.IDIM) + "D; this run has IDEF = " +
           std::to_string(C.IDEF) + " and KMIDEF = " + std::to_string(C.KMIDEF) + ".");
}

void zero_velocity(const LagArrays& a, int32_t particle) {
  if (particle < 1 || particle > C.NPART) return;
  double* q = a.part_rec.data() + int64_t(particle - 1) * C.NPREC;
  for (int k = 0; k < C.IDIM; ++k) q[k] = 0.0;
}

// The particle line and particle records after the gas records.
void write_particles(const LagArrays& a, int unit) {
  static const rt::Format line("(I12,1X,I2)");
  rt::write(unit, line, {C.NPART, C.NPREC});
  rt::Items items;
  for (int32_t i = 1; i <= C.NPART; ++i) {
    items.clear();
    items.add(a.part_node[static_cast<std::size_t>(i - 1)]);
    const double* q = a.part_rec.data() + int64_t(i - 1) * C.NPREC;
    for (int32_t k = 0; k < C.NPREC; ++k) items.add(q[k]);
    rt::write_list(unit, items.span());
  }
  // The time step and the smallest step met so far, which the steps after
  // this one go on with; readers that stop after the particles never see it.
  items.clear();
  items.add(C.DT);
  items.add(C.DTALLOW);
  rt::write_list(unit, items.span());
}

// The steps of the run the file continues, when its writer gave them.
void read_steps(int unit, const std::string& name) {
  std::string line;
  if (rt::units::read_line(unit, line) != rt::units::Result::Ok) return;
  double dt = 0, dtallow = 0;
  if (!rt::read_list_text(line, {dt, dtallow}).ok() || !(dt > 0) || !(dtallow > 0))
    bad_restart(name,
                "holds a line after its particle records that is not the time step and the "
                "smallest step met: \"" +
                    line + "\".");
  // Both only fall while a run goes on; a deck's smaller values hold.
  if (C.ITIMR == 0) C.DT = std::min(C.DT, dt);
  C.DTALLOW = std::min(C.DTALLOW, dtallow);
  LAG_CONTINUED = true;
}

// A particle's record from a restart file: finite values, a number density
// of at least 0, a positive temperature, radius, density and specific heat.
void check_particle(const double* q, const PartRecord& R, int32_t i, const std::string& name) {
  const auto bad = [&](const std::string& what) {
    bad_restart(name, "holds " + what + " for particle " + std::to_string(i) + ".",
                "It was not written by a run of this program, or it was changed since.");
  };
  for (int k = 0; k < R.size; ++k)
    if (!std::isfinite(q[k])) bad("a value that is not a finite number");
  if (q[R.num] < 0) bad("a negative number density");
  if (!(q[R.temp] > 0)) bad("a temperature that is not above 0");
  for (int k : {R.rad, R.den, R.cp})
    if (k >= 0 && !(q[k] > 0)) bad("a radius, density or specific heat that is not above 0");
}

void read_particles(const LagArrays& a, int unit, const std::string& name) {
  std::string line;
  int32_t m = 0, len = 0;
  if (rt::units::read_line(unit, line) != rt::units::Result::Ok ||
      !rt::read_list_text(line, {m, len}).ok())
    bad_restart(name,
                "holds no particle line (particle count and record length) after its "
                "node records.",
                "It was not written by a Lagrangian gas-particle run.");
  if (len != C.NPREC)
    bad_restart(name,
                "holds particle records of " + std::to_string(len) + " values; this run's have " +
                    std::to_string(C.NPREC) + ".",
                "Its particle groups give other values (radius, density, specific heat).");
  if (m != C.NPART)
    bad_restart(
        name,
        "holds " + std::to_string(m) + " particles; this run has " + std::to_string(C.NPART) + ".",
        "It was not written for these particle groups.");
  const PartRecord R = part_record();
  std::vector<rt::Ref> refs;
  for (int32_t i = 1; i <= m; ++i) {
    refs.clear();
    int32_t& node = a.part_node[static_cast<std::size_t>(i - 1)];
    refs.emplace_back(node);
    double* q = a.part_rec.data() + int64_t(i - 1) * len;
    for (int32_t k = 0; k < len; ++k) refs.emplace_back(q[k]);
    const rt::ReadStatus st = rt::read_list(unit, refs);
    if (!st.ok())
      bad_restart(name, "ends or cannot be read at particle " + std::to_string(i) + " of " +
                            std::to_string(m) + (st.error.empty() ? "." : ": " + st.error));
    if (node < 0 || node > C.INODE)
      bad_restart(name,
                  "puts particle " + std::to_string(i) + " at node " + std::to_string(node) +
                      "; the nodes run from 1 to " + std::to_string(C.INODE) + ".",
                  "It was not written for this mesh.");
    if (node != 0) a.node_part[static_cast<std::size_t>(node - 1)] = i;
    if (node != 0) check_particle(q, R, i, name);
  }
  read_steps(unit, name);
}

}  // namespace

void PART_NOSLIP(const LagArrays& a) {
  rt::say_note({"Setting particle velocity along solid wall equal to zero"});
  const topo::ElemTable elem = pgas::elem_of(a);
  for (int32_t f = 1; f <= C.NFACE; ++f) {
    if (a.face_type[static_cast<std::size_t>(f - 1)] != 10) continue;
    const int32_t e = a.face_elem[static_cast<std::size_t>(f - 1)];
    const int32_t s = a.face_side[static_cast<std::size_t>(f - 1)];
    if (e < 1 || e > C.NEM) continue;
    const auto nodes = mesh_detail::elem_nodes(elem, a.node_list, e, C.INODE, "PART_NOSLIP");
    std::span<const int32_t> side;
    if (C.IDIM == 1) {
      static constexpr int32_t kEnds[] = {1, 2};
      side = kEnds;
    } else if (const topo::SideTable* t = topo::side_table(C.IDIM, elem.npe(e))) {
      if (s >= 1 && s <= t->NSIDE) side = t->side(s);
    }
    for (int32_t local : side) {
      if (local < 1 || local > int32_t(nodes.size())) continue;
      const int32_t n = nodes[static_cast<std::size_t>(local - 1)];
      zero_velocity(a, a.node_part[static_cast<std::size_t>(n - 1)]);
    }
  }
}

void PART_WALLFIX(const LagArrays& a) {
  for (int32_t i = 1; i <= C.NPART; ++i) {
    const int32_t n = a.part_node[static_cast<std::size_t>(i - 1)];
    if (n >= 1 && a.ibn[static_cast<std::size_t>(n - 1)] == 1) zero_velocity(a, i);
  }
}

namespace {

// The node count in twelve columns and the layout mark 5 (6 with five
// unknowns per node).
RestartHeader lag_restart_header() { return {12, C.IDEF == 5 ? 6 : 5}; }

}  // namespace

void LAG_RESTWR(const LagArrays& a) {
  RESTART_WR(
      a.state, a.node_num, 0, [&](int unit, const std::string&) { write_particles(a, unit); },
      lag_restart_header());
}

void LAG_RESTRD(const LagArrays& a) {
  RESTART_RD(
      a.state, FlowRecord::compressible, a.node_num, 0,
      [&](int unit, const std::string& name) { read_particles(a, unit, name); },
      lag_restart_header());
}

LagArrays lag_prepare(LagArrays a) {
  check_run();
  LAG_CONTINUED = false;
  // This run keeps no plane arrays: the plane records are read and dropped.
  std::vector<double> planes(2 * static_cast<std::size_t>(std::max(C.NPLANE, 1)), 0.0);
  ReplayArrays r = pgas::replay_arrays(a);
  r.plane_factor = std::span<double>(planes).first(planes.size() / 2);
  r.plane_zloc = std::span<double>(planes).last(planes.size() / 2);
  ParticleCards cards{[] {
    const LagArrays v = lag_arrays();
    return ParticleSlices{v.part_rec,  v.node_map,  v.coord,    v.part_node,
                          v.node_part, v.trac_list, v.traj_hist};
  }};
  MeshReadState st =
      replay_cards(r, [&](const CardBlock& b, MeshReadState& s) { return cards(b, s); });
  const bool groups = cards.groups;
  if (!groups) C.NPART = 0;
  if (!groups || C.NTRGRP == 0) C.NTRAC = 0;
  a = lag_arrays();
  C.NEQT = static_cast<int64_t>(C.IDEF) * C.INODE;
  check_element_kinds(a);
  pgas::need_start_state();

  const topo::ElemTable elem = pgas::elem_of(a);
  const BFaceList faces = pgas::faces_of(a);
  TRAC_MAP(a.node_part, a.trac_list);
  PACK_SIDES(faces, elem);
  RENUM_ELEM(a.node_list, a.elem_table, a.node_map, st);
  if (C.IFACER != 0 && C.IVSCO == 1) {
    PART_NOSLIP(a);
    WALL_NOSLIP(a.state, faces, elem, a.node_list, flow_kind(C));
  }
  pgas::two_phase_boundary_data(a);

  RES_ZERO(a.state, a.res, a.mass, a.uref);
  if (C.IFACER != 0 && C.IVSCO == 0) {
    PART_NOSLIP(a);
    WALL_NOSLIP(a.state, faces, elem, a.node_list, flow_kind(C));
  }
  if (C.IVSCO == 1) PART_WALLFIX(a);
  if (C.IREST == 1) LAG_RESTRD(a);
  if (C.IVSCO == 1) WALL_FIX(a.state, a.fixed, a.ibn, flow_kind(C));
  if (C.NPERI != 0) PERI_COPY(a.state, a.fixed, a.peri_pairs);
  pgas::drop_unstreamed_store_file();
  return a;
}

void LAG_SETUP(LagArrays a) {
  a = lag_prepare(a);
  LAG_LOOP(a);
  LAG_CONTINUED = false;
  pgas::march_finished();
  if (C.IFACEF == 1) rt::say_note({"Integration of Lift and Drag coefficients"});
}

void TRAC_MAP(std::span<const int32_t> node_part, std::span<int32_t> trac_list) {
  // Before any particle moves, a node's particle is the one created there.
  for (int64_t j = 0; j < C.NTRAC; ++j) {
    int32_t& s = trac_list[static_cast<std::size_t>(j)];
    s = node_part[static_cast<std::size_t>(s - 1)];
  }
}

}  // namespace tharsil
