// Entry, layout and set-up of the explicit incompressible run, and the
// classification of the boundary sides.
#include <algorithm>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/deck_given.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_start.hpp"
#include "solver/common/ram_needed.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/incompressible/explicit/art.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/mesh/wall_periodic.hpp"
#include "solver/mesh/wall_sides.hpp"
#include "solver/meshbase/adjacency.hpp"
#include "solver/meshbase/tables.hpp"

namespace tharsil {

namespace {

std::size_t at(int64_t k) { return static_cast<std::size_t>(k); }

// IADR entries of the explicit arrays: after the implicit run's 22.
constexpr int kFirst = 23;
constexpr int kArrays = 14;               // block 2 .. periodic pairs
constexpr int kLists = kFirst + kArrays;  // far-field list, then the wall list, then the end

int64_t& art_iadr(int k) {
  if (IADR.size() < static_cast<std::size_t>(kLists + 8))
    IADR.resize(static_cast<std::size_t>(kLists + 8), 0);
  return IADR.at(static_cast<std::size_t>(k - 1));
}

struct Row {
  bool real;
  int64_t count;
};

// The explicit arrays in ArtArrays order, sized for `inode` nodes.
std::array<Row, kArrays> rows(int64_t inode) {
  const int64_t e = C.NEM, idef = C.IDEF, jw = std::max(C.Jwave, 1);
  return {{{true, idef * inode},
           {true, idef * e},
           {true, idef * e},
           {true, inode},
           {true, e},
           {true, inode},
           {true, idef * inode},
           {true, jw * inode},
           {true, jw * inode},
           {true, jw * inode},
           {false, 3 * inode},
           {false, C.NCONN},
           {false, 2 * (int64_t{C.NPERI} / 2 + 1)},
           {false, 0}}};
}

// The switch power when the deck gives none.  Raised to the power 1 the
// switch spreads the pressure-wave dissipation over the whole flow and
// cycles near the lid corners of a cavity (Re 100, 64 x 64: never settles,
// u_min 11% deep); to the power 8 it acts near pressure extrema only (0.3%).
constexpr int32_t kArtPower = 8;

// What the explicit scheme cannot take, before anything is read back.
void check_controls() {
  const std::string m = C.IFRAC == 1 ? "fra" : "art";
  if (C.IDIM != 2 && C.IDIM != 3)
    rt::fatal({"The explicit incompressible methods run 2D, axisymmetric and 3D meshes;",
               "this deck is " + std::to_string(C.IDIM) + "D (dime in the execution section).",
               "Program stop"});
  if (C.IFRAC == 1 && C.IAXIAL == 1)
    rt::fatal({"The fractional step (meth = fra) has no axisymmetric form:",
               "use meth = art for an axisymmetric deck.", "Program stop"});
  if (C.IFRAC == 1 && C.ITLOCA == 1)
    rt::fatal({"The fractional step (meth = fra) needs one time step for the whole mesh:",
               "loco = on (local time steps) cannot be used with it; use meth = art.",
               "Program stop"});
  if (C.Jwave != 1 && C.Jwave != 3)
    rt::fatal({"The explicit incompressible scheme weighs one or three waves;",
               "the deck gives wave = " + std::to_string(C.Jwave) + " (use 1 or 3).",
               "Program stop"});
  if (C.IDEF > 5)
    rt::fatal({"The explicit incompressible scheme carries at most 5 unknowns per node;",
               "this run has " + std::to_string(C.IDEF) + ".", "Program stop"});
  if (C.IFRAC == 0 && C.ITLOCA == 0 && !(C.DT > 0))
    rt::fatal({"Each explicit step needs a positive time step: the flow-control section",
               "(*flcn) gives dt = " + short_num(C.DT) + " with loco = off.", "Program stop"});
  if (!(C.DLAMDA > 0) && C.IFRAC == 0)
    rt::fatal(
        {"The artificial compressibility (meth = " + m + ") needs a positive wave-speed factor;",
         "the property section (*prop) gives dla = " + short_num(C.DLAMDA) + ".", "Program stop"});
  check_shape_restart();
}

// Elements of more than 8 nodes are outside the element arrays of the step.
void check_kinds(const IncArrays& a) {
  for (int32_t e = 1; e <= C.NEM; ++e) {
    const int32_t npe = a.elem_table[at(e - 1)];
    if (npe <= 8) continue;
    rt::fatal({"Element " + std::to_string(deck_element(a, e)) + " has " + std::to_string(npe) +
                   " nodes: the explicit methods (meth = art, fra) take elements of",
               "at most 8 nodes; use meth = mix or pen for this mesh.", "Program stop"});
  }
}

}  // namespace

void ART_ADRS() {
  int64_t w = C.LOFRNT;
  const auto r = rows(C.INODE);
  for (int k = 0; k < kArrays; ++k) {
    art_iadr(kFirst + k) = w;
    const Row& row = r[at(k)];
    w += row.real ? row.count * C.NDOUB : IR(row.count);
  }
  art_iadr(kLists) = w;
  C.NLAST = kLists;
  C.LOFRNT = static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
  C.MEMUSE = C.LOFRNT;
  if (C.IADPRT == 1) {
    rt::say(" ");
    rt::say(rt::Format("(1X,'In sub velck1, NLAST = ',I5)"), {C.NLAST});
    say_iadr(8, true);
  }
  // one report for the core's arrays, its store and the explicit arrays
  static const rt::Format used("(1X,/,1X,'Memory space used by source code = ',I8,' words')");
  rt::say(used, {static_cast<long long>(w)});
  say_store_memory(0, w);
  if (w >= C.MAXWORDS) stop_too_large(w, true);
}

ArtArrays art_arrays() {
  ArtArrays a;
  a.in = inco_arrays();
  const auto r = rows(C.INODE);
  std::array<std::span<double>*, 10> reals{&a.next, &a.ue1,  &a.ue2,  &a.mlump, &a.dte,
                                           &a.dtn,  &a.ufar, &a.sw_b, &a.sw_a,  &a.sw_s};
  std::array<std::span<int32_t>*, 3> ints{&a.adj_ptr, &a.adj_elems, &a.peri};
  for (int k = 0; k < 10; ++k)
    *reals[at(k)] = rt::WORK.doubles(art_iadr(kFirst + k), r[at(k)].count);
  for (int k = 0; k < 3; ++k)
    *ints[at(k)] = rt::WORK.ints(art_iadr(kFirst + 10 + k), r[at(10 + k)].count);
  const int64_t nf = 2 * int64_t{C.NFRNOD}, nb = 2 * int64_t{C.NBCNOD};
  if (C.NLAST > kLists) {
    a.far_list = rt::WORK.ints(art_iadr(kLists), nf);
    a.wall_list = rt::WORK.ints(art_iadr(kLists + 1), nb);
  }
  return a;
}

void art_lists(ArtArrays& a) {
  const int64_t nf = 2 * int64_t{std::max(C.NFRNOD, 1)}, nb = 2 * int64_t{std::max(C.NBCNOD, 1)};
  art_iadr(kLists + 1) = art_iadr(kLists) + IR(nf);
  art_iadr(kLists + 2) = art_iadr(kLists + 1) + IR(nb);
  C.NLAST = kLists + 2;
  C.LOFR = art_iadr(kLists);
  C.LOBC = art_iadr(kLists + 1);
  if (C.IADPRT == 1) {
    rt::say(rt::list_text({"velck2, NLAST=", C.NLAST, " LOFR=", static_cast<long long>(C.LOFR),
                           " LOBC=", static_cast<long long>(C.LOBC)}));
    say_iadr(8, true);
  }
  const int64_t end = art_iadr(kLists + 2);
  C.LOFRNT = static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
  C.MEMUSE = C.LOFRNT;
  say_ram_needed(end, "velck2");
  a = art_arrays();
}

void WALL_VEL_ZERO(std::span<double> state, std::span<const int32_t> face_elem,
                   std::span<const int32_t> face_side, std::span<const int32_t> face_type,
                   std::span<const int32_t> elem_table, std::span<const int32_t> node_list) {
  rt::say(" ");
  rt::say(" Set initial velocity equal to zero on solid surface");
  rt::say(" For incompressible flow problem");
  const int32_t nem = C.NEM, d = C.IDIM, idef = C.IDEF;
  for (int32_t f = 0; f < C.NFACE; ++f) {
    if (face_type[at(f)] != 10) continue;
    const int32_t e = face_elem[at(f)], s = face_side[at(f)];
    if (e < 1 || e > nem) continue;
    const topo::SideTable* t = topo::side_table(d, elem_table[at(e - 1)]);
    if (t == nullptr || s < 1 || s > t->NSIDE) continue;
    const int32_t start = elem_table[at(2 * nem + e - 1)];
    for (const int32_t k : t->side(s)) {
      const int32_t n = node_list[at(start + k - 1)];
      for (int q = 0; q < d; ++q) state[at((n - 1) * idef + q)] = 0.0;
    }
  }
}

void BND_CLASSIFY(std::span<int32_t> ibn, std::span<const int32_t> ifr,
                  std::span<const int32_t> adj_ptr, std::span<int32_t> elem_table,
                  std::span<const int32_t> node_list, std::span<const int32_t> adj_elems) {
  rt::say(" ");
  rt::say(" Find all boundary face and corrects all undefines.");
  rt::say(" All non-farfield boundary faces will be treat as solid wall");
  const int32_t nem = C.NEM, d = C.IDIM, inode = C.INODE;
  const topo::NodeElems adj{adj_ptr, adj_elems, inode};
  int32_t sides = 0, far = 0, wall = 0, added = 0;
  for (int32_t e = 1; e <= nem; ++e) {
    const topo::SideTable* t = topo::side_table(d, elem_table[at(e - 1)]);
    if (t == nullptr) continue;
    const int32_t start = elem_table[at(2 * nem + e - 1)];
    for (int s = 1; s <= t->NSIDE; ++s) {
      const auto side = t->side(s);
      if (side.empty()) continue;
      const auto node = [&](int k) { return node_list[at(start + side[at(k)] - 1)]; };
      // the elements holding every node of the side: e alone on the edge
      int32_t holders = 0, nf = 0;
      for (const int32_t m : adj.of(node(0))) {
        bool all = true;
        for (std::size_t k = 1; k < side.size() && all; ++k) {
          const auto around = adj.of(node(static_cast<int>(k)));
          all = std::find(around.begin(), around.end(), m) != around.end();
        }
        holders += all ? 1 : 0;
      }
      if (holders != 1) continue;
      for (std::size_t k = 0; k < side.size(); ++k)
        nf += ifr[at(node(static_cast<int>(k)) - 1)] == 1;
      ++sides;
      if (nf == static_cast<int32_t>(side.size())) {
        ++far;
        continue;
      }
      for (std::size_t k = 0; k < side.size(); ++k) {
        const int32_t n = node(static_cast<int>(k));
        if (ibn[at(n - 1)] == 1) continue;
        rt::say(rt::Format("(1X,/,1X,'node = ',I8,' will be treated as a wall point')"), {n});
        ibn[at(n - 1)] = 1;
        ++added;
      }
      // the side joins the element's packed wall sides (its boundary normals)
      int32_t& code = elem_table[at(nem + e - 1)];
      int32_t found = 0;
      SIDE_DIGIT(s, code, found);
      if (found == 0) code = code == 0 ? s : 10 * code + s;
      ++wall;
    }
  }
  C.NBCNOD += added;
  rt::say(rt::Format("(1X,/,1X,'Total number of faces on the edge of domain = ',I8,/,1X,"
                     "'Total number of farfield faces              = ',I8,/,1X,"
                     "'Total number of solid wall faces            = ',I8)"),
          {sides, far, wall});
}

void art_prepare(ArtArrays& a) {
  if (!NPOWER_GIVEN) C.NPOWER = kArtPower;
  check_controls();
  INC_READ_BACK(a.in, a.peri);
  a = art_arrays();
  check_kinds(a.in);
  IncArrays& in = a.in;
  const topo::ElemTable elem{in.elem_table, C.NEM};
  const BFaceList faces{in.face_elem, in.face_side, in.face_type};
  if (C.IFACER != 0 && C.IVSCO == 1)
    WALL_VEL_ZERO(in.state, in.face_elem, in.face_side, in.face_type, in.elem_table, in.node_list);
  BCDSBAK(in.state, in.bc_flags, in.ibn, in.ifr, in.node_map, in.normals, flow_kind(C));
  INC_INPUT_DONE();
  rt::say_note({"Finishing process of input data"});
  INC_STORE(in);
  BND_FLAGS(in.coord, in.node_list, faces, elem, in.ibn, in.ifr, in.normals, in.bc_flags,
            flow_kind(C), in.node_num);
  if (C.ISAVNM == 1) BNODE_TABLE(in.ibn, in.ifr, in.normals, in.node_num);
  rt::say_note({"Complete normal direction calculations"});
  RES_ZERO(in.state, in.eq_sol, a.mlump, a.ufar);
  if (C.IFACER != 0 && C.IVSCO == 0)
    WALL_VEL_ZERO(in.state, in.face_elem, in.face_side, in.face_type, in.elem_table, in.node_list);
  if (C.IREST == 1) RESTART_RD(in.state, FlowRecord::incompressible, in.node_num);
  if (C.IVSCO == 1) WALL_FIX(in.state, in.bc_flags, in.ibn, flow_kind(C));
  if (C.NPERI != 0) PERI_COPY(in.state, in.bc_flags, a.peri);
  if (C.NSTOR == 0 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);
}

void ART_SETUP(ArtArrays a) {
  art_prepare(a);
  ART_LOOP(a);
  IncArrays& in = a.in;

  rt::say_note({"Complete numerical integration"});
  if (C.ISAVSH == 0 && C.NSTOR == 1) rt::units::delete_if_open(U.ISHPU[0]);
  INC_LIFT_DRAG(in);
}

void ART_RUN() {
  INCO_ADRS();
  ART_ADRS();
  ART_SETUP(art_arrays());
}

}  // namespace tharsil
