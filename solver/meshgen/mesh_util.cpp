// The mesh utility run: the work-array layout, the mesh read back from the
// section file, the new deck "geo" + run name with the old deck's head, and
// one utility: an element conversion or rotation with the old deck's tail
// and the remapped face groups, or the surface extraction.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/mesh/replay.hpp"
#include "solver/meshgen/meshgen.hpp"
#include "solver/meshgen/revolve.hpp"

namespace tharsil {

namespace {

constexpr int kSlices = MESH_UTIL_ARRAYS;

// Words of the 20 slices of the utility layout, in entry order.
std::array<int64_t, kSlices> slice_words() {
  const int64_t nd = C.NDOUB, inode = C.INODE;
  // The initial-value reader fills KMIDEF values per node.
  const int64_t rows = std::max<int64_t>(C.IDEF + 1, C.KMIDEF);
  return {
      (C.IELMAT + C.IWING + 5) * IR(C.NEM),
      IR(C.NFACE),
      IR(C.NFACE),
      IR(C.NFACE),
      rows * nd * inode,
      (C.IDIM + 2 * C.IWING) * nd * inode,
      IR(C.NCONN),
      IR(3 * inode),
      IR(C.NEMAX),
      IR(C.NOMAX),
      IR(C.NOMAX),
      IR(C.NOMAX),
      2 * (C.NPERI / 2 * 2) + 4,
      4 * int64_t(C.NPREC) * (C.NPART / 2 + 1),
      IR(C.NPART),
      IR(inode),
      IR(C.NTRAC),
      // at least the start positions the tracing reader writes
      std::max(2 * int64_t(C.IDIM) * C.ITER * IR(C.NTRAC),
               C.NDOUB * (2 * int64_t(C.IDIM) + 1) * C.NTRAC),
      2,
      2,
  };
}

// The deck's number of the element at position e.
int32_t deck_element(std::span<const int32_t> elem_map, int32_t e) {
  for (std::size_t k = 0; k < elem_map.size(); ++k)
    if (elem_map[k] == e) return static_cast<int32_t>(k + 1);
  return e;
}

// The element kind the conversion takes: mode 3 4-node quadrilaterals of a
// 2D mesh, modes 4 to 6 8-node hexahedra of a 3D mesh.
void check_kind(const meshgen::UtilMesh& m, std::span<const int32_t> elem_map) {
  const int mode = C.MESHKD;
  if (mode < 3 || mode > 6) return;
  const int dim = mode == 3 ? 2 : 3;
  const int32_t npe = mode == 3 ? 4 : 8;
  const std::string what =
      mode == 3 ? "4-node quadrilaterals of a 2D mesh" : "8-node hexahedra of a 3D mesh";
  const std::string key = "The conversion conv = " + std::to_string(mode) + " takes " + what + ";";
  if (C.IDIM != dim)
    rt::fatal(
        {key,
         "the deck \"" + rt::units::file_name(U.INP) + "\" is " + std::to_string(C.IDIM) + "D.",
         "No deck is written.", "Program stop"});
  for (int32_t e = 1; e <= m.nem; ++e)
    if (m.npe(e) != npe)
      rt::fatal({key,
                 "element " + std::to_string(deck_element(elem_map, e)) + " of the deck has " +
                     std::to_string(m.npe(e)) + " nodes.",
                 "No deck is written.", "Program stop"});
}

// The rewritten mesh numbers elements and nodes by their place, while the
// copied tail and the face groups keep the deck's numbers: both must agree.
void check_numbering(int32_t nem, int32_t nodes_read, std::span<const int32_t> elem_map,
                     std::span<const int32_t> node_map, std::span<const int32_t> node_inv) {
  static constexpr const char* rule =
      "A mesh conversion numbers elements and nodes 1, 2, 3 ... in the order of their lines,";
  static constexpr const char* rule2 =
      "and the deck's conditions, face groups and print lines keep its numbers: renumber the deck.";
  for (int32_t e = 1; e <= nem; ++e)
    if (elem_map[static_cast<std::size_t>(e - 1)] != e)
      rt::fatal({rule, rule2,
                 "Element " + std::to_string(deck_element(elem_map, e)) +
                     " stands on element line " + std::to_string(e) + ".",
                 "No deck is written.", "Program stop"});
  for (int32_t k = 1; k <= nodes_read; ++k) {
    const int32_t n = node_inv[static_cast<std::size_t>(k - 1)];
    if (n != k)
      rt::fatal({rule, rule2,
                 "Node " + std::to_string(n) + " stands on node line " + std::to_string(k) + ".",
                 "No deck is written.", "Program stop"});
    if (node_map[static_cast<std::size_t>(n - 1)] == 0)
      rt::fatal({rule, rule2, "Node " + std::to_string(n) + " is used by no element.",
                 "No deck is written.", "Program stop"});
  }
}

void say_name_lines(const std::string& name) {
  static const rt::Format f(
      "(1X,/,1X,' ',/,1X,'The created 3D mesh file will be named as ',/,1X,A10,/,1X,' ')");
  rt::say(f, {name});
}

void say_banner(int mode) {
  const char* third = nullptr;
  switch (mode) {
    case 3:
      third = "******* Convert Quadrilateral into triangle  ******";
      break;
    case 4:
      third = "******** Convert Hexahedral into Tetrahedral ******";
      break;
    case 5:
      third = "********* Convert Hexahedral into Pyramin    ******";
      break;
    case 6:
      third = "********* Convert Hexahedral into Prism    ********";
      break;
    case 100:
      third = C.IWING == 1 ? "** Creating 3D Wing-canard-body mesh with easy ****"
                           : "**** Creating 3D mesh for  body of revolution *****";
      break;
    case 101:
      break;
    default:
      return;
  }
  static constexpr const char* stars = "***************************************************";
  rt::say(" ");
  rt::say(std::string(" ") + stars);
  rt::say(" *********** Welcome to the zelkor program !! ******");
  if (mode == 101) {
    rt::say(" *********** Creating file to contain **************");
    rt::say(" *********** surface grid and elements *************");
  } else {
    rt::say(std::string(" ") + third);
  }
  rt::say(std::string(" ") + stars);
}

void deck_say(const std::string& s) {
  rt::units::write_line(U.IGEOU, s);
  rt::say(s);
}

// The face section: each group of lint.tmp under its kind's header, restated
// for the converted elements (as read after a rotation).
void face_section(bool rotated) {
  deck_say("*face of boundary elements");
  if (C.NLNREC > 0 && !rt::units::is_open(U.ILINTU))
    rt::fatal({"The face groups of the deck were not kept on \"lint.tmp\".", "Program stop"});
  if (C.NLNREC > 0) rt::units::rewind(U.ILINTU);
  static const rt::Format in("(5I12)");
  static const rt::Format line("(3(I12,','),I2,',',I2)");
  for (int32_t g = 1; g <= C.NLNREC; ++g) {
    int32_t b = 0, l = 0, i = 0, nsid = 0, npar = 0;
    if (!rt::read(U.ILINTU, in, {b, l, i, nsid, npar}).ok())
      rt::fatal({"Face group " + std::to_string(g) + " of \"lint.tmp\" does not read back.",
                 "Program stop"});
    if (const char* h = meshgen::face_kind_comment(npar)) deck_say(h);
    switch (C.MESHKD) {
      case 3:
        meshgen::FACE_TRI(b, l, i, nsid, npar);
        break;
      case 4:
        meshgen::FACE_TET(b, l, i, nsid, npar);
        break;
      case 5:
        meshgen::FACE_PYR(b, l, i, nsid, npar);
        break;
      case 6:
        meshgen::FACE_PRI(b, l, i, nsid, npar);
        break;
      default:
        // A rotation keeps the element numbers.
        if (rotated) {
          rt::say(line, {b, l, i, nsid, npar});
          rt::write(U.IGEOU, line, {b, l, i, nsid, npar});
        }
        break;
    }
  }
}

bool rotates() { return C.IDIM == 2 && C.MESHKD != 3 && C.IROTA != 0; }

void MESH_CONV(const meshgen::UtilMesh& m, const std::string& head_stop,
               std::span<const int32_t> node_map, std::span<const double> node_coord) {
  if (C.MESHKD == 100) {
    if (C.IAXIAL != 1) {
      static const rt::Format f(
          "(1X,/,1X,'Only axisymmetric mesh can be swept around the axis line',/,1X,'The current finie element mesh is not axisymmetric mesh',/,1X,'Can not generate 3d mesh for this run !',/,1X,'Program will stop',/,1X,'Mkae sure -- dimension = axisymmetric -- command being used')");
      rt::say(f, std::span<const rt::Item>{});
      rt::stop(1);
    }
    const int64_t table_at = meshgen::append_slice(4 * (C.INODE / 2 * 2) + 8);
    if (C.IADPRT == 1) {
      static const rt::Format f(
          "(1X,/,1X,'Memory space need ',/,1X,'Last pointer = ',I8,/,1X,'IADR         = ',I8,/,1X,'MADR         = ',I8)");
      rt::say(f, {C.NLAST, table_at, IADR.back()});
    }
    if (C.IWING != 0) {
      const auto n = static_cast<std::size_t>(m.inode), e = static_cast<std::size_t>(m.nem);
      meshgen::REVOLVE_WING(
          m, table_at, node_map, node_coord.subspan(static_cast<std::size_t>(m.idim) * n, 2 * n),
          m.elem_table.subspan(
              static_cast<std::size_t>(C.NEM4) + static_cast<std::size_t>(C.IELMAT) * e, 2 * e));
    } else {
      meshgen::REVOLVE(m, table_at, node_map);
    }
    rt::units::write_line(U.IGEOU, "*last card");
    return;
  }
  int32_t nodes = m.inode;
  if (C.IDIM == 2 && C.MESHKD == 3) {
    meshgen::QUAD_TO_TRI(m);
  } else if (rotates()) {
    meshgen::ROTATE_2D(m);
  } else if (C.IDIM == 3 && C.MESHKD == 6) {
    meshgen::HEX_TO_PRI(m);
  } else if (C.IDIM == 3 && C.MESHKD == 5) {
    meshgen::HEX_TO_PYR(m);
    nodes += m.nem;
  } else if (C.IDIM == 3 && C.MESHKD == 4) {
    meshgen::HEX_TO_TET(m);
    nodes += m.nem;
  }
  meshgen::GEO_TAIL(head_stop, m, nodes);
  face_section(rotates());
  rt::units::write_line(U.IGEOU, "*last card");
}

}  // namespace

void Adrcvt() {
  C.NPREC = 2 * C.IDIM + C.IPRAD + C.IPDEN + C.IPCP + 2;
  C.NEQT = int64_t(C.IDEF) * C.INODE;
  const std::array<int64_t, kSlices> words = slice_words();
  C.NLAST = kSlices + 1;
  IADR.assign(static_cast<std::size_t>(C.NLAST), 0);
  IADR[0] = 1;
  for (int k = 1; k <= kSlices; ++k)
    IADR[static_cast<std::size_t>(k)] =
        IADR[static_cast<std::size_t>(k - 1)] + words[static_cast<std::size_t>(k - 1)];
  if (C.IADPRT == 1) {
    rt::say(rt::list_text(
        {"Adrcvt, NTOL=", C.NTOL, " NCON=", static_cast<long long>(C.NCON), " NLAST=", C.NLAST}));
    say_iadr(12, true);
  }
  const int64_t last = IADR[static_cast<std::size_t>(kSlices)];
  C.MEMUSE = static_cast<int32_t>(std::min<int64_t>(last, INT32_MAX));
  static const rt::Format used("(1X,/,1X,'Memory space used by source code = ',I8,' words')");
  rt::say(used, {static_cast<long long>(last)});
  if (last >= C.MAXWORDS) stop_too_large(last, true);
}

void MESH_UTIL(const int64_t* starts) {
  const std::array<int64_t, kSlices> words = slice_words();
  const auto ints = [&](int k, int64_t n) {
    return rt::WORK.ints(starts[k - 1], std::min(n, words[static_cast<std::size_t>(k - 1)]));
  };
  const auto reals = [&](int k, int64_t n) {
    return rt::WORK.doubles(starts[k - 1],
                            std::min(n, words[static_cast<std::size_t>(k - 1)] / C.NDOUB));
  };
  const int32_t nodes_read = C.INODE;
  std::vector<double> plane_factor(static_cast<std::size_t>(std::max(C.NPLANE, 1))),
      plane_zloc(plane_factor.size());

  ReplayArrays r;
  r.kind = flow_kind(C);
  r.elem_table = ints(1, words[0]);
  r.faces = {ints(2, C.NFACE), ints(3, C.NFACE), ints(4, C.NFACE)};
  r.node_state = reals(5, words[4] / C.NDOUB);
  r.node_coord = reals(6, int64_t(C.IDIM + 2 * C.IWING) * C.INODE);
  r.node_list = ints(7, C.NCONN);
  r.node_use = ints(8, 2 * int64_t(C.INODE));
  r.elem_map = ints(9, C.NEMAX);
  r.node_map = ints(10, C.NOMAX);
  r.node_inv = ints(11, C.NOMAX);
  r.node_number = ints(12, C.NOMAX);
  r.peri_pairs = ints(13, 2 * int64_t(C.NPERI));
  r.plane_factor = plane_factor;
  r.plane_zloc = plane_zloc;
  // The particle and tracing cards are read as in a run (their messages and
  // stops); the utilities use no particle.
  ParticleCards cards{[&] {
    return ParticleSlices{reals(14, words[13] / C.NDOUB),
                          r.node_map,
                          r.node_coord,
                          ints(15, C.NPART),
                          ints(16, C.INODE),
                          ints(17, C.NTRAC),
                          reals(18, words[17] / C.NDOUB)};
  }};
  const MeshReadState st =
      replay_cards(r, [&](const CardBlock& b, MeshReadState& s) { return cards(b, s); });
  if (rt::units::is_open(U.ILINTU)) rt::units::set_scratch(U.ILINTU);
  if (C.NEM > 0 && !st.internal_nodes)
    rt::fatal(
        {"The deck \"" + rt::units::file_name(U.INP) + "\" gives elements but no node section:",
         "a mesh utility run needs both.", "Program stop"});

  const meshgen::UtilMesh m{
      r.elem_table, r.node_list, r.node_coord.first(static_cast<std::size_t>(C.IDIM) * C.INODE),
      C.NEM,        C.INODE,     C.IDIM,
      C.IELMAT == 1};
  check_kind(m, r.elem_map);
  const bool revolves = C.MESHKD == 100 && C.IAXIAL == 1;
  if ((C.MESHKD >= 3 && C.MESHKD <= 6) || rotates() || revolves)
    check_numbering(C.NEM, nodes_read, r.elem_map, r.node_map, r.node_inv);
  if (revolves) meshgen::REV_CHECK(m, r.elem_map);

  const std::string name = meshgen::open_geo_deck();
  if (C.MESHKD != 101) say_name_lines(name);
  say_banner(C.MESHKD);
  const std::string head_stop = meshgen::GEO_HEAD();

  if (C.MESHKD == 101) {
    if (C.IDIM != 3) {
      static const rt::Format f(
          "(1X,/,1X,'The surfaace grid generation can only do in 3D case',/,1X,'The input data file is a 2D file, IDIM = ',I1,/,1X,'Program will stop')");
      rt::say(f, {C.IDIM});
      rt::stop(1);
    }
    const int64_t at = IADR.back();
    IADR.push_back(at + IR(C.INODE));
    C.NLAST += 1;
    if (IADR.back() >= C.MAXWORDS) stop_too_large(IADR.back(), true);
    meshgen::SURF_EXTRACT(m, {r.faces.elem.data(), r.faces.elem.size()},
                          {r.faces.side.data(), r.faces.side.size()},
                          {r.faces.type.data(), r.faces.type.size()}, rt::WORK.ints(at, C.INODE));
  } else {
    MESH_CONV(m, head_stop, r.node_map, r.node_coord);
  }

  rt::units::close(U.ISECT, rt::units::Disp::Delete);
  rt::units::close(U.ISHPU[0], rt::units::Disp::Delete);
  rt::units::close(U.ILINTU, rt::units::Disp::Delete);
  if (C.NBCREC != 0) rt::units::close(U.IBCDU, rt::units::Disp::Delete);
  if (C.JPLOT > 0) rt::units::close(U.IPLOTU, rt::units::Disp::Delete);
  rt::units::close(U.IGEOU);
}

namespace meshgen {

const char* face_kind_comment(int32_t npar) {
  switch (npar) {
    case 0:
      return "** Farfield boundary";
    case 1:
      return "** Solid wall";
    case 2:
      return "** Integration of pressure force";
    case 3:
      return "** Momentum flux ";
    case 4:
      return "** Viscous stress ";
    case 5:
      return "** Mass flux ";
    case 6:
      return "** Temperature flux ";
    case 10:
      return "** Set initial conditions on the wall surface";
    default:
      return nullptr;
  }
}

std::string open_geo_deck() {
  // "geo" and the run name up to its first blank (the card holds "." and
  // the run's base name).
  std::string run = card(2);
  run.erase(std::min(run.find(' '), run.size()));
  if (run.size() <= 1)
    rt::fatal({"The new deck is named \"geo.<run name>\", but the execution section",
               "names no run: add the line file = name to it."});
  const std::string name = "geo" + run;
  if (rt::leads_outside(name))
    rt::fatal({"The new deck \"" + name + "\" would lie outside the working directory."});
  if (name == rt::units::file_name(U.INP))
    rt::fatal({"The new deck \"" + name + "\" would replace the deck being read, \"" +
                   rt::units::file_name(U.INP) + "\".",
               "Give the run another name (file = ...) or rename the deck."});
  set_card(19, name);
  rt::units::open(U.IGEOU, name, rt::units::Form::Formatted, rt::units::Status::Atomic);
  return name;
}

}  // namespace meshgen

}  // namespace tharsil
