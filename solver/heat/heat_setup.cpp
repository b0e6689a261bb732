// Set-up of the heat-conduction family: the deck replayed into the layout
// (materials and face groups by the family's own readers), the checks of
// what the element routine relies on, boundary data, the coefficient store
// and the restart values.
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/heat/face_terms.hpp"
#include "solver/heat/heat_run.hpp"
#include "solver/heat/user_grid.hpp"
#include "solver/mesh/boundary_data.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/mesh/restart.hpp"
#include "solver/meshbase/elem_table.hpp"
#include "solver/meshbase/tables.hpp"
#include "solver/mesh/wall_sides.hpp"

namespace tharsil {

namespace {

// The deck's number of element e (through ELEM_MAP), for messages.
int32_t deck_element(std::span<const int32_t> elem_map, int32_t e) {
  for (std::size_t k = 0; k < elem_map.size(); ++k)
    if (elem_map[k] == e) return static_cast<int32_t>(k + 1);
  return e;
}

void SOLPBAK(std::span<int32_t> mat_id, std::span<double> mat_prop) {
  rt::say_note(
      {"Reading solid material property from tempory unit", "matid,density,Cp,visc,ckx,cky,ckz"});
  const int32_t lm = C.LMATP;
  double buf[6] = {0, 0, 0, 0, 0, 0};
  static const rt::Format echo("(1X,'Matid= ',I4,2X,6E12.6)");
  const double tiny = sp(1.0e-10f);
  for (int32_t g = 0; g < C.NMATP; ++g) {
    int32_t id = 0, n = 0;
    double v[6] = {0, 0, 0, 0, 0, 0};
    if (!rt::read(U.ISECT, records::solp_format(), {id, n, v[0], v[1], v[2], v[3], v[4], v[5]})
             .ok())
      rt::fatal({"The material records of the section file end early or are damaged (group " +
                     std::to_string(g + 1) + " of " + std::to_string(C.NMATP) + ")",
                 "Program stop"});
    n = std::clamp(n, 0, 6);
    for (int k = 0; k < n; ++k) buf[k] = v[k];
    rt::Items items{id};
    for (int k = 0; k < n; ++k) items.add(buf[k]);
    rt::say(echo, items.span());
    if (C.IDIM >= 2 && buf[4] < tiny) buf[4] = buf[3];
    if (C.IDIM == 3 && buf[5] < tiny) buf[5] = buf[3];
    mat_id[static_cast<std::size_t>(g)] = id;
    for (int k = 0; k < lm && k < 6; ++k) mat_prop[static_cast<std::size_t>(g * lm + k)] = buf[k];
  }
}

[[noreturn]] void bad_group(int32_t g, const std::string& why) {
  rt::fatal(
      {"Face group " + std::to_string(g) + " of the face section (*face): " + why, "Program stop"});
}

void LINTBAK_HT(const HeatArrays& a, MeshReadState& st) {
  rt::say(" ");
  rt::say(" Reading element face number,side,parameter");
  static const rt::Format count("(1X,'Total number of group for face number = ',I8)");
  rt::say(count, {C.NLNREC});
  rt::say(
      "       Begin        Last         Inc        Nsid        Npar        npid       Value         Coe");
  static const rt::Format echo("(6I12,1X,E12.6,1X,E12.6)");
  const int32_t nface = C.NFACE, nemax = static_cast<int32_t>(a.elem_map.size());
  int32_t c = 0;
  for (int32_t g = 1; g <= C.NLNREC; ++g) {
    int32_t begin = 0, last = 0, inc = 0, nsid = 0, npar = 0, npid = 0;
    double value = 0, coe = 0;
    if (!rt::read(U.ISECT, records::lint_heat_format(),
                  {begin, last, inc, nsid, npar, npid, value, coe})
             .ok())
      bad_group(g, "its record in the section file ends early or is damaged");
    rt::say(echo, {begin, last, inc, nsid, npar, npid, value, coe});
    if (npar == 10)
      C.IFACER = 1;
    else if (npar >= 2 && npar <= 9)
      C.IFACEF = 1;
    if (nsid == 0) {
      rt::say(" ");
      rt::say("");
      rt::say(" Under *face boundary element control cards");
      rt::say(" Fatal error !, nface = 0 is illegal. ");
      rt::fatal({"Face group " + std::to_string(g) + " names side 0", "Program stop"});
    }
    if (inc == 0) bad_group(g, "its element step is 0");
    if (npar < 0 || npar > 10)
      bad_group(g, "its face kind " + std::to_string(npar) +
                       " is no face kind (they run from 0 to 10; a conduction run takes " +
                       std::to_string(FACE_FLUX) + " heat flux, " +
                       std::to_string(FACE_CONVECTION) + " convection)");
    const int32_t n = (last - begin + inc) / inc;
    if (n <= 0) continue;
    if (int64_t{c} + n > nface)
      bad_group(g, "it brings the faces to " + std::to_string(int64_t{c} + n) + ", more than the " +
                       std::to_string(nface) + " the face section counted");
    for (int32_t j = 0; j < n; ++j) {
      const int64_t deck = begin + int64_t{j} * inc;
      const int32_t e =
          deck >= 1 && deck <= nemax ? a.elem_map[static_cast<std::size_t>(deck - 1)] : 0;
      if (e < 1) bad_group(g, "element " + std::to_string(deck) + " is not an element of the mesh");
      const std::size_t f = static_cast<std::size_t>(c + j);
      a.face_elem[f] = e;
      a.face_side[f] = nsid;
      a.face_type[f] = npar;
      a.face_val[f] = value;
      a.face_val[static_cast<std::size_t>(nface) + f] = coe;
    }
    C.MEMINP += 3 * n;
    c += n;
  }
  st.faces = c;
  st.face_groups = C.NLNREC;
  if (c != nface) {
    static const rt::Format f1("('Total number of boundary element = ',I8)");
    static const rt::Format f2("('Total reserve space for boundary elements = ',I8)");
    rt::say(" ");
    rt::say("");
    rt::say(f1, {nface});
    rt::say(f2, {c});
  }
}

// Every face names a side of its element's kind: a side the kind does not
// have would get no face term.
void check_face_sides(const BFaceList& faces, const topo::ElemTable& elem,
                      std::span<const int32_t> elem_map) {
  for (int32_t f = 0; f < faces.size(); ++f) {
    const int32_t e = faces.elem[static_cast<std::size_t>(f)];
    const int32_t s = faces.side[static_cast<std::size_t>(f)];
    const topo::SideTable* t = topo::side_table(C.IDIM, elem.npe(e));
    if (t && (s < 1 || s > t->NSIDE))
      rt::fatal({"The face section (*face) names side " + std::to_string(s) + " of element " +
                     std::to_string(deck_element(elem_map, e)) + ", whose " +
                     std::to_string(elem.npe(e)) + "-node kind has sides 1 to " +
                     std::to_string(t->NSIDE) + ".",
                 "Program stop"});
  }
}

// What the element routine relies on: every element's material in the
// table, and a positive heat capacity in a transient run.
void check_materials(const HeatArrays& a) {
  const int32_t nem = C.NEM, nm = C.NMATP, lm = C.LMATP;
  const bool transient = C.ISTEAD == 0;
  if (nm == 0) {
    if (transient && !(C.DENP > 0 && C.PARCPC > 0))
      rt::fatal(
          {"A transient heat run needs a positive density and specific heat; the deck gives",
           "density " + rt::list_text({C.DENP}) + " and specific heat " + rt::list_text({C.PARCPC}),
           "Program stop"});
    return;
  }
  for (int32_t g = 0; g < nm; ++g) {
    const double rho = a.mat_prop[static_cast<std::size_t>(g * lm)];
    const double cp = a.mat_prop[static_cast<std::size_t>(g * lm + 1)];
    if (transient && !(rho > 0 && cp > 0))
      rt::fatal({"Material " + std::to_string(a.mat_id[static_cast<std::size_t>(g)]) +
                     " of the material section (*solp) gives density" + rt::list_text({rho}) +
                     " and specific heat" + rt::list_text({cp}) + ":",
                 "a transient heat run needs both positive", "Program stop"});
  }
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t id = a.elem_table[static_cast<std::size_t>(4 * nem + e - 1)];
    if (std::find(a.mat_id.begin(), a.mat_id.end(), id) != a.mat_id.end()) continue;
    rt::fatal({"Element " + std::to_string(deck_element(a.elem_map, e)) + " has material " +
                   std::to_string(id) + ", which the material section (*solp) does not give",
               "Program stop"});
  }
}

}  // namespace

namespace {

void conduction_setup(HeatArrays a, Conduction kind) {
  const bool user = kind == Conduction::User;
  if (C.IDIM != 2 && C.IDIM != 3)
    rt::fatal({std::string(user ? "The user-equation run" : "The heat-conduction run") +
                   " takes 2D (planar or axisymmetric) and 3D meshes; this deck is " +
                   std::to_string(C.IDIM) + "D",
               "Program stop"});
  if (C.IRESSH != 0 && C.NSTOR != 0)
    rt::fatal({"The saved shape functions can be taken back only when they all fit in memory;",
               "this run streams or recomputes them (NSTOR = " + std::to_string(C.NSTOR) + ")",
               "Program stop"});
  if (rt::units::is_open(U.ISHPU[0])) rt::units::rewind(U.ISHPU[0]);

  const ReplayArrays r = a.replay_arrays();
  MeshReadState st = replay_cards(r, [&](const CardBlock& b, MeshReadState& s) {
    if (b.name == "SOLP") {
      SOLPBAK(a.mat_id, a.mat_prop);
      return true;
    }
    if (b.name == "LINT") {
      LINTBAK_HT(a, s);
      return true;
    }
    if (b.name == "XINI" && user) {
      XINIBAK_US(a.state, a.node_map, s);
      return true;
    }
    return false;
  });
  a = heat_arrays();  // INODE is the active node count now
  C.NEQT = int64_t{C.INODE} * C.IDEF;
  check_materials(a);

  const topo::ElemTable elem{a.elem_table, C.NEM};
  const BFaceList faces{a.face_elem, a.face_side, a.face_type};
  RENUM_ELEM(a.node_list, a.elem_table, a.node_map, st);
  check_face_sides(faces, elem, a.elem_map);
  PACK_SIDES(faces, elem, C.ITYPE == Problem::heat);
  BCDSBAK(a.state, a.bc_flags, a.ibn, a.ifr, a.node_map, a.normals, flow_kind(C));
  say_input_memory();
  frontal_boundary_flags(a);
  build_store_finishing(StoreFamily::Field, a.store_arrays(), true);
  if (C.IREST == 1) {
    if (user) {
      rt::say("");
      rt::say("Reading back data from previous calculation");
    } else {
      rt::say(rt::list_text({"READING DATA FROM PREVIOUS CALCULATION"}));
    }
    RESTART_RD(a.state.first(static_cast<std::size_t>(C.NEQT)), FlowRecord::none, a.node_num);
    if (!user)
      rt::say(rt::list_text({"MEMORY USED TO READ PREVIOUS  RESULTS =",
                             9 * static_cast<int64_t>(C.INODE) + 1, " WORDS"}));
  }
  if (C.NSTOR == 0 && C.ISAVSH == 0) rt::units::delete_if_open(U.ISHPU[0]);
  if (user)
    USER_LOOP(a);
  else
    HEAT_LOOP(a);
  if (C.ISAVSH == 0 && C.NSTOR == 1) rt::units::delete_if_open(U.ISHPU[0]);
}

}  // namespace

void HEAT_SETUP(HeatArrays a) { conduction_setup(a, Conduction::Heat); }
void USER_SETUP(HeatArrays a) { conduction_setup(a, Conduction::User); }

}  // namespace tharsil
