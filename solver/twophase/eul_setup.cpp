// Set-up of the Eulerian two-fluid run: the deck replayed into the layout
// (the particle groups by TWOXBAK_EU), the mesh tables, the two-phase
// boundary conditions, the coefficient store, the boundary normals, the far-
// field copy of the start state, the restart and the wall fixing.
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/wall_sides.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

namespace {

// What the two-fluid step cannot run, refused before anything is read.
void check_run() {
  const auto refuse = [](const std::string& what) { rt::fatal({what, "Program stop"}); };
  if (C.is_conical())
    refuse("The gas-particle solver does not march conical planes (meth = fco, con, wco).");
  if (C.ITURB != 0)
    refuse("The two-fluid gas-particle solver is inviscid or laminar: turb = on is not taken.");
  if (C.ITLOCA == 0 && !(C.DT > 0))
    rt::fatal({"The deck gives no time step: a run without local time steps (loco = on) needs",
               "dt = (a positive number) in its flow-control section (*flcn).", "Program stop"});
  if (C.IDEF != C.IDIM + 2 || C.ISPIE != C.IDEF + (C.IBURN == 1 ? 1 : 0) || C.KMIDEF != 2 * C.ISPIE)
    refuse("The two-fluid solver carries " + std::to_string(2 * (C.IDIM + 2 + C.IBURN)) +
           " unknowns per node in " + std::to_string(C.IDIM) + "D; this run has IDEF = " +
           std::to_string(C.IDEF) + ", ISPIE = " + std::to_string(C.ISPIE) +
           " and KMIDEF = " + std::to_string(C.KMIDEF) + ".");
}

void check_elements(const PgasArrays& a) {
  for (int32_t e = 1; e <= C.NEM; ++e) {
    const int32_t npe = a.elem_table[static_cast<std::size_t>(e - 1)];
    if (npe >= 2 && npe <= EUL_MAXNPE) continue;
    const int32_t number = pgas::input_element(a.elem_map, e);
    rt::fatal({"Element " + std::to_string(number) + " has " + std::to_string(npe) +
                   " nodes: the two-fluid gas-particle solver takes elements of at most " +
                   std::to_string(EUL_MAXNPE) + " nodes.",
               "Program stop"});
  }
}

}  // namespace

void NOSLIP_EU(std::span<double> state, const PgasArrays& a) {
  WALL_NOSLIP(state, pgas::faces_of(a), pgas::elem_of(a), a.node_list, flow_kind(C));
}

void EUL_INIT(const PgasArrays& a) {
  const int64_t rows = int64_t(C.INODE) * C.KMIDEF;
  for (int32_t n = 0; n < C.INODE; ++n) a.mass[static_cast<std::size_t>(n)] = 0.0;
  for (int64_t k = 0; k < rows; ++k) {
    const auto i = static_cast<std::size_t>(k);
    a.res[i] = 0.0;
    a.uref[i] = a.state[i];
  }
}

RestartHeader eul_restart_header() { return {6, C.IDIM == 3 ? 6 : 5}; }

void EUL_RESTRD(std::span<double> state, std::span<const int32_t> node_num) {
  RESTART_RD(state, FlowRecord::compressible, node_num, C.KMIDEF, {}, eul_restart_header());
}

void PWALL_FIX(std::span<double> state, std::span<int32_t> fixed, std::span<const int32_t> ibn) {
  if (C.IWALL != 0 && C.IWALL != 1) return;
  const int64_t km = C.KMIDEF, sp = C.ISPIE;
  for (int64_t n = 1; n <= C.INODE; ++n) {
    if (ibn[static_cast<std::size_t>(n - 1)] != 1) continue;
    for (int64_t k = sp + 2; k <= sp + C.IDEF - 1; ++k) {
      const auto w = static_cast<std::size_t>((n - 1) * km + k - 1);
      if (C.IWALL == 1 && fixed[w] != 0) continue;  // a value the deck fixed stays
      fixed[w] = 1;
      state[w] = 0.0;
    }
  }
}

PgasArrays eul_prepare(PgasArrays a) {
  check_run();
  MeshReadState st =
      replay_cards(pgas::replay_arrays(a), [&](const CardBlock& b, MeshReadState& s) {
        if (b.name == "TWOX") {
          if (!s.internal_nodes)
            rt::fatal(
                {"The particle section comes before the element and node sections (or the "
                 "deck has none): give the mesh first.",
                 "Program stop"});
          TWOXBAK_EU(a.state, a.node_map, b.records >= 0 ? int32_t(b.records) : C.NTWOX);
          return true;
        }
        return b.name == "PBCD";  // no periodic pairs in this model: passed over
      });
  a = eul_arrays();  // INODE is the active node count now
  C.NEQT = static_cast<int64_t>(C.IDEF) * C.INODE;
  // Without groups every node would start from the reference particle state,
  // which no line of the deck gave.
  if (C.NTWOX == 0 && C.IREST != 1)
    rt::fatal({"The deck gives no particle groups: a two-phase run takes the particles' start",
               "from its particle section (*part), one line a node range. Program stop"});
  check_elements(a);
  pgas::need_start_state();

  const topo::ElemTable elem = pgas::elem_of(a);
  const BFaceList faces = pgas::faces_of(a);
  PACK_SIDES(faces, elem);
  RENUM_ELEM(a.node_list, a.elem_table, a.node_map, st);
  if (C.IFACER != 0 && C.IVSCO == 1) NOSLIP_EU(a.state, a);
  pgas::two_phase_boundary_data(a);

  EUL_INIT(a);
  // As in the perfect-gas set-up, "wall = on" also stops the start state at
  // the walls: the wall rule keeps a node's normal momentum, so a start
  // velocity through a slip wall would stay for good.
  if ((C.IWALL == 1 || C.IFACER != 0) && C.IVSCO == 0) NOSLIP_EU(a.state, a);
  if (C.IREST == 1) EUL_RESTRD(a.state, a.node_num);
  if (C.IVSCO == 1) {
    WALL_FIX(a.state, a.fixed, a.ibn, flow_kind(C));
    PWALL_FIX(a.state, a.fixed, a.ibn);
  }
  pgas::drop_unstreamed_store_file();
  return a;
}

void EUL_SETUP(PgasArrays a) {
  a = eul_prepare(a);
  EUL_LOOP(a);
  pgas::march_finished();
}

}  // namespace tharsil
