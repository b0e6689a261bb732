// The set-up services of the compressible families: the arrays the card
// replay fills, the viscous kernels of the wall loads, the element kinds the
// step takes, the start state the deck must give.
#include <span>
#include <string>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/family/core.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/surface_loads.hpp"

namespace tharsil {

namespace pgas {

namespace {

void plane_kernel(std::span<const double> U, std::span<const int32_t> list, int32_t s,
                  std::span<double, MAXVFLUX> fv, std::span<double, MAXVFLUX> gv,
                  std::span<double, MAXVFLUX> hv, std::span<double, 2> elavg) {
  VISC_PL(U, fv, gv, hv, list, s, matrices_of(EW), elavg);
}

void axial_kernel(std::span<const double> U, std::span<const int32_t> list, int32_t s,
                  std::span<double, MAXVFLUX> fv, std::span<double, MAXVFLUX> gv,
                  std::span<double, MAXVFLUX> hv, std::span<double, 2>) {
  VISC_AX(U, fv, gv, hv, list, s, matrices_of(EW));
}

static_assert(MAXVFLUX == MAXVISC, "the wall-load and viscous kernels share their arrays' size");

}  // namespace

ReplayArrays replay_arrays(const PgasArrays& a) {
  ReplayArrays r = mesh_replay_arrays(a, a.coord, a.adj_ptr, a.state, flow_kind(C));
  r.plane_factor = a.plane_factor;
  r.plane_zloc = a.plane_zloc;
  r.peri_pairs = a.peri_pairs;
  return r;
}

const ViscousKernels& viscous_kernels() {
  static const ViscousKernels k{plane_kernel, axial_kernel};
  return k;
}

}  // namespace pgas

namespace {

bool kind_taken(int32_t idim, int32_t npe) {
  if (npe < 1 || npe > PGAS_MAXNPE) return false;
  switch (idim) {
    case 1:
      return npe >= 2 && npe <= 4;
    case 2:
      return npe == 3 || npe == 4;
    case 3:
      return npe == 4 || npe == 5 || npe == 6 || npe == 8;
    default:
      return false;
  }
}

const char* kinds_text(int32_t idim) {
  switch (idim) {
    case 1:
      return "lines of 2, 3 or 4 nodes";
    case 2:
      return "triangles of 3 nodes and quadrilaterals of 4 nodes";
    default:
      return "tetrahedra, pyramids, prisms and hexahedra of 4, 5, 6 and 8 nodes";
  }
}

// The card list holds the initial values of the deck.
bool has_initial_values() {
  for (int k = C.ICARD1; k <= C.NCARD; ++k)
    if (card(k).compare(0, 4, "XINI") == 0) return true;
  return false;
}

}  // namespace

void check_element_kinds(const PgasArrays& a) {
  check_element_kinds(a.elem_table, a.elem_map, "perfect-gas");
}

void check_element_kinds(std::span<const int32_t> elem_table, std::span<const int32_t> elem_map,
                         const char* solver) {
  const int32_t nem = C.NEM, idim = C.IDIM;
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t npe = elem_table[static_cast<std::size_t>(e - 1)];
    if (kind_taken(idim, npe)) continue;
    const int32_t number = pgas::input_element(elem_map, e);
    rt::fatal({"Element " + std::to_string(number) + " has " + std::to_string(npe) +
                   " nodes: the " + std::string(solver) + " solver takes, in " +
                   std::to_string(idim) + "D, only",
               std::string(kinds_text(idim)) + ".", "Program stop"});
  }
}

int32_t pgas::input_element(std::span<const int32_t> elem_map, int32_t e) {
  for (std::size_t k = 0; k < elem_map.size(); ++k)
    if (elem_map[k] == e) return static_cast<int32_t>(k + 1);
  return e;
}

void pgas::need_start_state() {
  if (C.IREST != 1 && !has_initial_values())
    rt::fatal({"The deck has no initial-value section (*init or *xini): no node of the mesh has a start.",
               "Give every node its start there (or start from a restart file, rest = 1).",
               "Program stop"});
}

void pgas::two_phase_boundary_data(PgasArrays& a) {
  BCDSBAK(a.state, a.fixed, a.ibn, a.ifr, a.node_map, a.normals, flow_kind(C));
  build_store_noted(StoreFamily::Compressible, store_of(a), false);
  BND_FLAGS(a.coord, a.node_list, faces_of(a), elem_of(a), a.ibn, a.ifr, a.normals, a.fixed,
            flow_kind(C), a.node_num);
  if (C.ISAVNM == 1) BNODE_TABLE(a.ibn, a.ifr, a.normals, a.node_num);
  rt::say_note({"Complete normal direction calculations"});
}

void pgas::drop_unstreamed_store_file() {
  if (C.NSTOR != 1 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);
}

void pgas::march_finished() {
  rt::say_note({"Complete numerical integration"});
  if (C.ISAVSH == 0 && C.NSTOR == 1) rt::units::delete_if_open(U.ISHPU[0]);
}

}  // namespace tharsil
