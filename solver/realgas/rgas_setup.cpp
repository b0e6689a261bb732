// Set-up of the reacting-flow run: both libraries loaded into their slices,
// the deck replayed into the layout (the species start of the CKXI groups),
// the mesh tables, boundary conditions (species values of "bcdkmi.tmp"), the
// coefficient store, boundary flags and normals, the node auxiliary records,
// the restart; then the time loop and the final force integration.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/chemistry/library_start.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/read_back_input.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/wall_sides.hpp"
#include "solver/realgas/mixture_state.hpp"
#include "solver/realgas/rgas.hpp"

namespace tharsil {

namespace {

// The 16-character names of the gas-phase library (LENCWK entries).
std::vector<char> SKNWRK;
// Internal nodes some species group has covered (index 1..INODE).
std::vector<char> SPECIES_GIVEN;
const rt::RunStateReset reset_setup_scratch{[] {
  SKNWRK.clear();
  SPECIES_GIVEN.clear();
}};

[[noreturn]] void refuse(const std::string& what, const std::string& more = {}) {
  if (more.empty()) rt::fatal({what, "Program stop"});
  rt::fatal({what, more, "Program stop"});
}

// What the reacting step cannot run, refused before anything is read.
void check_run() {
  if (C.ICHEM != 1)
    refuse("The reacting-flow solver runs with its chemistry on: give chem = on in the",
           "execution section (*exec).");
  if (C.is_conical())
    refuse("The reacting-flow solver does not march conical planes (meth = fco, con, wco).");
  if (C.ITURB != 0)
    refuse("The reacting-flow solver is inviscid or laminar: turb = on is not taken.");
  if (C.ITLOCA == 0 && !(C.DT > 0))
    refuse("The deck gives no time step: a run without local time steps (loco = on) needs",
           "dt = (a positive number) in its flow-control section (*flcn).");
  if (C.IDEF != C.IDIM + 2)
    refuse("The reacting-flow solver carries " + std::to_string(C.IDIM + 2) +
           " flow variables per node in " + std::to_string(C.IDIM) +
           "D; this run has IDEF = " + std::to_string(C.IDEF) + ".");
}

std::string group_text(int32_t n1, int32_t n2, int32_t n3) {
  return std::to_string(n1) + " " + std::to_string(n2) + " " + std::to_string(n3);
}

// Calls f(internal node) for every member of the group n1, n1 + n3, ... n2;
// numbers without an internal node are skipped, numbers above NOMAX refused.
template <class F>
void each_member(int32_t n1, int32_t n2, int32_t n3, std::span<const int32_t> node_map,
                 const std::string& group, F&& f) {
  const int64_t count = readback::range_count(n1, n2, n3, group);
  for (int64_t k = 0; k < count; ++k) {
    const int64_t n = n1 + k * n3;
    if (n > C.NOMAX || n > static_cast<int64_t>(node_map.size()))
      refuse(group + " names node " + std::to_string(n) + ", above the largest node number " +
             std::to_string(C.NOMAX) + " of the mesh.");
    if (n < 1) continue;
    const int32_t i = node_map[static_cast<std::size_t>(n - 1)];
    if (i < 1 || i > C.INODE) continue;
    f(i);
  }
}

// Index 0.. of the species whose key is `key`; -1 for none.
int species_of(const std::string& key) {
  for (int j = 0; j < RGN.count; ++j)
    if (!key.empty() && species_key(RGN.SPNAMES[static_cast<std::size_t>(j)]) == key) return j;
  return -1;
}

// Library start into the slices (set-up's second load): lengths of the first
// one, molecular weights; then the linking files and the mechanism copy go.
void start_libraries(const RgasArrays& a) {
  SKNWRK.assign(static_cast<std::size_t>(std::max(C.LENCWK, 1)) * 16, ' ');
  CHEM_LIBINIT(a.iknwrk.data(), a.rknwrk.data(), SKNWRK.data(), a.itlwrk.data(), a.rtlwrk.data());
  chem::KIN_MOLWT(a.iknwrk.data(), a.rknwrk.data(), MIX.WTMOL.data());
  fill_species_names();
  rt::units::delete_if_open(U.LINKKN);
  rt::units::delete_if_open(U.LINKTP);
  rt::units::delete_if_open(U.ICKSCR);
}

// Every node needs a composition: a node no species group covers has none
// (a restarted run too: its far-field records are the initial state's).
// Without species unknowns the whole gas has the composition of the last
// species group, so the deck needs one.
void need_every_composition(std::span<const int32_t> node_num) {
  if (C.Kmix != 1) {
    if (SPECIES_GIVEN.empty())
      refuse("The run carries no species unknowns (mixi = of): the gas takes the composition of "
             "the species initial-value section (*ckin), and the deck has none.",
             "Give the composition in *ckin.");
    return;
  }
  for (int32_t i = 1; i <= C.INODE; ++i) {
    if (static_cast<std::size_t>(i) < SPECIES_GIVEN.size() && SPECIES_GIVEN[std::size_t(i)])
      continue;
    const int32_t number = pgas::input_number(node_num, i);
    refuse("Node " + std::to_string(number) +
               " gets no species: no group of the species initial-value section covers it.",
           "Give every node of the mesh its composition.");
  }
}

}  // namespace

std::string species_key(std::string_view name) {
  std::size_t a = 0;
  while (a < name.size() && name[a] == ' ') ++a;
  std::size_t b = a;
  while (b < name.size() && name[b] != ' ') ++b;
  std::string k(name.substr(a, b - a));
  for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

void fill_species_names() {
  const int32_t n = std::min(C.Nspecs, RGAS_NAME_ROOM);
  std::vector<char> names(static_cast<std::size_t>(std::max(n, 1)) * 16, ' ');
  bool error = false;
  if (n > 0) chem::KNSYM(SKNWRK.data(), U.ILOG, names.data(), 16, error);
  RGN.count = n;
  for (int32_t k = 0; k < n; ++k)
    RGN.SPNAMES[static_cast<std::size_t>(k)] =
        std::string(names.data() + static_cast<std::size_t>(k) * 16, 16);
}

void RGAS_CKXI(std::span<double> state, std::span<const int32_t> node_map,
               std::span<const int32_t> node_num, const int32_t* ikn, const double* rkn,
               int32_t groups) {
  rt::say(" ");
  rt::say(rt::list_text({"Set initial species mass fraction"}));
  const int64_t km = C.KMIDEF, idef = C.IDEF;
  const int32_t ns = C.Nspecs;
  if (C.Kmix == 1)
    for (int64_t i = 0; i < C.INODE; ++i)
      for (int32_t j = 0; j < ns; ++j) state[static_cast<std::size_t>(i * km + idef + j)] = 0.0;
  if (groups == 0) return;
  SPECIES_GIVEN.assign(static_cast<std::size_t>(C.INODE) + 1, 0);
  static const rt::Format head("(10X,'N1',10X,'N2',10X,'N3',1X,'species',10X,'mass fraction')");
  static const rt::Format echo("(3I12,1X,A16,1X,E12.6)");
  rt::say(head, {});
  const double tiny = sp(1e-15f);
  auto& m = MIX;
  std::string name;
  for (int32_t g = 0; g < groups; ++g) {
    int32_t n1 = 0, n2 = 0, n3 = 0, pairs = 0, values = 0;
    readback::read_record(records::ckxi_head_format(), {n1, n2, n3, pairs, values},
                          "the species initial-value records");
    const std::string group = "The species group " + group_text(n1, n2, n3);
    m.XMOLE.fill(0.0);
    m.YMASS.fill(0.0);
    for (int32_t p = 0; p < pairs; ++p) {
      double v = 0.0;
      readback::read_record(records::ckxi_name_format(), {rt::Ref(name, 80)},
                            "the species initial-value records");
      readback::read_record(records::ckxi_value_format(), {v}, "the species initial-value records");
      const std::string key = species_key(name.substr(0, std::min<std::size_t>(16, name.size())));
      if (v < 0)
        rt::fatal({"The mole fraction value is negative ! (" + group + ", species " + key +
                       " = " + rt::list_text({v}) + ")",
                   "Data ignore , program stop !"});
      const int j = species_of(key);
      if (j >= 0) m.XMOLE[static_cast<std::size_t>(j)] = v;  // the last value of a species wins
    }
    double total = 0.0;
    for (int32_t j = 0; j < ns; ++j) total += m.XMOLE[static_cast<std::size_t>(j)];
    if (total < tiny || ns < 1)
      rt::fatal({"total molar number at node " + std::to_string(n1) + " is zero ! (" + group +
                     " gives no amount of a species of the mechanism)",
                 "program stop !"});
    for (int32_t j = 0; j < ns; ++j) m.XMOLE[static_cast<std::size_t>(j)] /= total;
    chem::KIN_X_TO_Y(m.XMOLE.data(), ikn, rkn, m.YMASS.data());
    each_member(n1, n2, n3, node_map, group, [&](int32_t i) {
      SPECIES_GIVEN[static_cast<std::size_t>(i)] = 1;
      if (C.Kmix != 1) return;
      for (int32_t j = 0; j < ns; ++j)
        state[static_cast<std::size_t>((i - 1) * km + idef + j)] =
            m.YMASS[static_cast<std::size_t>(j)];
    });
    for (int32_t j = 0; j < ns; ++j)
      rt::say(echo, {n1, n2, n3, RGN.SPNAMES[static_cast<std::size_t>(j)],
                     m.YMASS[static_cast<std::size_t>(j)]});
  }
  (void)node_num;
}

void RGAS_SPECBC(std::span<double> state, std::span<int32_t> fixed,
                 std::span<const int32_t> node_map) {
  rt::say(" ");
  rt::say(rt::list_text({"Boundary conditions for species = ", C.NCKBC}));
  rt::say(rt::list_text({"Normalize boundary conditiions"}));
  const int64_t km = C.KMIDEF, idef = C.IDEF;
  if (C.Kmix != 1)
    refuse("The deck fixes species values at boundary nodes (*ckbc), but the run carries",
           "no species unknowns (mixi = of): drop the section or give mixi = on.");
  for (int64_t i = 0; i < C.INODE; ++i)
    for (int32_t j = 0; j < C.Nspecs; ++j) fixed[static_cast<std::size_t>(i * km + idef + j)] = 0;
  if (C.NCKBC == 0) return;
  static const rt::Format echo("(1X,'N1=',I4,' N2=',I4,' N3=',I4,1X,A5,'=',E12.6)");
  rt::units::rewind(U.ICKBC);
  std::string name;
  for (int32_t r = 0; r < C.NCKBC; ++r) {
    int32_t n1 = 0, n2 = 0, n3 = 0;
    double v = 0.0;
    readback::read_record(records::species_bc_format(), {n1, n2, n3, v, rt::Ref(name, 16)},
                          "the species boundary records of \"bcdkmi.tmp\"", U.ICKBC);
    const std::string group = "The species boundary group " + group_text(n1, n2, n3);
    const int j = species_of(species_key(name));
    if (j < 0)
      rt::fatal({"No such species in input species table: \"" + species_key(name) + "\" (" +
                     group + ").",
                 "Program stop ! "});
    double last = 0.0;
    each_member(n1, n2, n3, node_map, group, [&](int32_t i) {
      const auto w = static_cast<std::size_t>((i - 1) * km + idef + j);
      const double rho = state[static_cast<std::size_t>((i - 1) * km)];
      state[w] = last = v / (rho * C.Redn);
      fixed[w] = 1;
    });
    rt::say(echo, {n1, n2, n3, name, last});
  }
  rt::units::close(U.ICKBC, rt::units::Disp::Delete);
}

RgasArrays rgas_prepare(RgasArrays a) {
  check_run();
  start_libraries(a);
  MeshReadState st = replay_cards(
      ReplayArrays{.elem_table = a.elem_table,
                   .node_list = a.node_list,
                   .elem_map = a.elem_map,
                   .node_coord = a.coord,
                   .node_map = a.node_map,
                   .node_inv = a.node_inv,
                   .node_number = a.node_num,
                   .node_use = a.adj_ptr,
                   .faces = {a.face_elem, a.face_side, a.face_type},
                   .plane_factor = a.plane_factor,
                   .plane_zloc = a.plane_zloc,
                   .peri_pairs = {},
                   .node_state = a.state,
                   .kind = flow_kind(C)},
      [&](const CardBlock& b, MeshReadState& s) {
        if (b.name == "CKXI") {
          if (!s.internal_nodes)
            refuse(
                "The species initial-value section comes before the element and node "
                "sections (or the deck has none): give the mesh first.");
          RGAS_CKXI(a.state, a.node_map, a.node_num, a.iknwrk.data(), a.rknwrk.data(),
                    b.records >= 0 ? static_cast<int32_t>(b.records) : C.NCKXI);
          return true;
        }
        return b.name == "PBCD" || b.name == "TWOX";  // not of this family: passed over
      });
  a = rgas_arrays();  // INODE is the active node count now
  C.NEQT = static_cast<int64_t>(C.KMIDEF) * C.INODE;
  check_element_kinds(a.elem_table, a.elem_map, "reacting-flow");
  need_every_composition(a.node_num);

  const topo::ElemTable elem{a.elem_table, C.NEM};
  const BFaceList faces{a.face_elem, a.face_side, a.face_type};
  PACK_SIDES(faces, elem);
  RENUM_ELEM(a.node_list, a.elem_table, a.node_map, st);
  if (C.IFACER != 0 && C.IVSCO == 1) WALL_NOSLIP(a.state, faces, elem, a.node_list, flow_kind(C));
  if (C.NBCREC != 0)
    BCDSBAK(a.state, a.fixed, a.ibn, a.ifr, a.node_map, a.normals, flow_kind(C));
  if (C.NCKBC != 0) RGAS_SPECBC(a.state, a.fixed, a.node_map);
  build_store_noted(StoreFamily::Compressible,
                    {a.coord, a.node_list, a.elem_table, a.yavg, a.store, element_use(C)}, false);
  BND_FLAGS(a.coord, a.node_list, faces, elem, a.ibn, a.ifr, a.normals, a.fixed, flow_kind(C),
            a.node_num);
  if (C.ISAVNM == 1) BNODE_TABLE(a.ibn, a.ifr, a.normals, a.node_num);
  rt::say_note({"Complete normal direction calculations"});
  if (C.IVSCO == 1) WALL_FIX(a.state, a.fixed, a.ibn, flow_kind(C));
  if (C.IFACER != 0 && C.IVSCO == 0) WALL_NOSLIP(a.state, faces, elem, a.node_list, flow_kind(C));
  prekmi(a);
  if (C.IREST == 1) RSTRD_RG(a);
  pgas::drop_unstreamed_store_file();
  return a;
}

void RGAS_SETUP(RgasArrays a) {
  a = rgas_prepare(a);
  RGAS_MARCH(a);
  pgas::march_finished();
  if (C.IFACEF == 1) {
    rt::say_note({"Integration of Lift and Drag coefficients"});
    RGAS_FORCES(a);
  }
}

}  // namespace tharsil
