// EnSight 6 geometry: a deck (resu = ensi) or NASTRAN bulk data (resu =
// post) as one ASCII geometry file with given node and element ids; one
// part per component and one per boundary face set, numbered uniquely.
#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "converter/deck_reader.hpp"
#include "converter/exports.hpp"
#include "converter/nastran.hpp"
#include "converter/run.hpp"
#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/meshbase/int_field.hpp"

namespace talvek {

using tharsil::int_field;

namespace {

// One part: its blocks, a new one wherever the keyword changes from the
// element before; each block its elements, an element its id and nodes.
// `echo` is how the screen gets the part: 0 its number and name, 1 also
// its block count and each block's keyword and count, 2 also its element lines.
struct Block {
  std::string keyword;
  int64_t count = 0;
  std::vector<int32_t> data;  // id, nodes, id, nodes ...
};

struct Part {
  int32_t number = 0;
  std::string name;
  std::vector<Block> blocks;
  int echo = 0;
  void add(const char* keyword, int32_t id, const int32_t* nodes, int32_t n) {
    if (blocks.empty() || blocks.back().keyword != keyword) {
      blocks.push_back({keyword, 0, {}});
      if (blocks.size() > 100)
        rt::say(rt::list_text({"Warning !   icount = ", static_cast<int64_t>(blocks.size())}));
    }
    Block& b = blocks.back();
    b.data.push_back(id);
    b.data.insert(b.data.end(), nodes, nodes + n);
    ++b.count;
  }
};

// Names the parts: the name `known` gives, else (with a warning when
// `warn`) "Unstructed elements", the last of them "solid elements".
template <class Known>
void name_parts(std::vector<Part>& parts, Known known, bool warn) {
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (known(parts[k].number, parts[k].name)) continue;
    if (warn)
      rt::say(rt::list_text({"Warning ! Cannot find the component id, id = ", parts[k].number}));
    parts[k].name = k + 1 == parts.size() ? "solid elements" : "Unstructed elements";
  }
}

// The keyword of a volume element and the nodes it keeps: the 5-, 7- and
// 9-node planar kinds lose their interior node.
const char* volume_keyword(int32_t idim, int32_t n, int32_t& kept) {
  kept = n;
  if (idim == 2) {
    switch (n) {
      case 3:
        return "tria3";
      case 4:
        return "quad4";
      case 5:
        kept = 4;
        return "quad4";
      case 6:
        return "tria6";
      case 7:
        kept = 6;
        return "tria6";
      case 8:
        return "quad8";
      case 9:
        kept = 8;
        return "quad8";
      default:
        return nullptr;
    }
  }
  switch (n) {
    case 4:
      return "tetra4";
    case 5:
      return "pyramid5";
    case 6:
      return "penta6";
    case 8:
      return "hexa8";
    case 10:
      return "tetra10";
    case 13:
      return "pyramid13";
    case 15:
      return "penta15";
    case 20:
      return "hexa20";
    default:
      return nullptr;
  }
}

const char* face_keyword(int32_t idim, int32_t n) {
  if (idim == 2) return n == 2 ? "bar2" : n == 3 ? "bar3" : nullptr;
  return n == 3 ? "tria3" : n == 4 ? "quad4" : n == 6 ? "tria6" : n == 8 ? "quad8" : nullptr;
}

std::string pad(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}

void write_head(int unit, const std::vector<DeckNode>& nodes) {
  static const rt::Format node_line("(I8,3E12.5)");
  auto put = [unit](std::string_view l) { rt::units::write_line(unit, l); };
  put(pad(R.TITLE_TEXT, 80));
  put(std::string(38, '='));
  put("node id given");
  put("element id given");
  put("coordinates");
  put(int_field(static_cast<int64_t>(nodes.size()), 8));
  for (const DeckNode& n : nodes) put(rt::format_text(node_line, {n.id, n.x, n.y, n.z}));
}

void write_part(int unit, const Part& p) {
  auto put = [unit](std::string_view l) { rt::units::write_line(unit, l); };
  put("part " + int_field(p.number, 8));
  put(pad(p.name, 25));
  rt::say("part " + int_field(p.number, 8));
  rt::say(pad(p.name, 25) +
          (p.echo == 1 ? " icont = " + int_field(static_cast<int64_t>(p.blocks.size()), 4) : ""));
  std::string l;
  for (const Block& b : p.blocks) {
    put(b.keyword);
    put(int_field(b.count, 8));
    if (p.echo == 1) {
      rt::say(b.keyword);
      rt::say(int_field(b.count, 8));
    }
    const std::size_t per = b.data.size() / static_cast<std::size_t>(b.count);
    for (std::size_t k = 0; k < b.data.size(); k += per) {
      l.clear();
      for (std::size_t j = 0; j < per; ++j) l += int_field(b.data[k + j], 8);
      put(l);
      if (p.echo == 2) rt::say(l);
    }
  }
}

}  // namespace

namespace {

// The element counts of the element section, those that are not 0.
void say_ensight_counts(const DeckMesh& mesh, int32_t idim) {
  static const struct {
    int32_t dim, nodes;
    const char* label;
  } kinds[] = {{2, 4, "Total number of tetra-elements, nquad_4 ="},
               {2, 8, "Total number of tetra-elements, nquad_8 ="},
               {2, 3, "Total number of tetra-elements, ntria_3 ="},
               {2, 6, "Total number of tetra-elements, ntria_6 ="},
               {3, 4, "Total number of tetra-elements, ntet_4 ="},
               {3, 10, "Total number of tetra-elements, ntet_10 ="},
               {3, 5, "Total number of pyram-elements, npyr_5="},
               {3, 13, "Total number of pyram-elements, npyr_13="},
               {3, 6, "Total number of prism-elements, npen_6="},
               {3, 15, "Total number of prism-elements, npen_15="},
               {3, 8, "Total number of hexa-elements, nche_8="},
               {3, 20, "Total number of hexa-elements, nche_20="}};
  int64_t count[std::size(kinds)] = {}, space = 0;
  for (const DeckElement& e : mesh.elements) {
    space += e.count;
    for (std::size_t k = 0; k < std::size(kinds); ++k)
      if (kinds[k].dim == idim && kinds[k].nodes == e.count) ++count[k];
  }
  rt::say(rt::list_text({"elem, idim=", idim}));
  rt::say(rt::list_text(
      {"Total number of elements, nem=", static_cast<int64_t>(mesh.elements.size())}));
  for (std::size_t k = 0; k < std::size(kinds); ++k)
    if (count[k] != 0) rt::say(rt::list_text({kinds[k].label, count[k]}));
  rt::say(rt::list_text({"Total space to store element, nodadr = ", space}));
}

}  // namespace

void ENSI_DECK() {
  const DeckMesh mesh = read_deck({.edge = false, .comp = true});
  const int32_t idim = export_dimension(mesh);
  rt::say(
      rt::list_text({"Total number of nodes, INODE=", static_cast<int64_t>(mesh.nodes.size())}));
  say_box(mesh);
  say_ensight_counts(mesh, idim);
  rt::say(rt::list_text({"into ensi_face"}));
  say_face_sets(mesh);
  if (!mesh.components.empty()) {
    rt::say(rt::list_text({"into ensi_part"}));
    rt::say(rt::list_text(
        {"Total number of components, jpart=", static_cast<int64_t>(mesh.components.size())}));
  }
  auto known = [&](int32_t number, std::string& name) {
    for (const DeckComponent& c : mesh.components)
      if (c.number == number) {
        name = c.name;
        return true;
      }
    return false;
  };
  // Volume parts: one per component, numbered by the component when all are positive.
  std::vector<int32_t> materials;
  for (const DeckElement& e : mesh.elements) materials.push_back(e.material);
  std::sort(materials.begin(), materials.end());
  materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
  const bool own_numbers = materials.front() > 0;
  std::vector<Part> parts(materials.size());
  for (std::size_t k = 0; k < materials.size(); ++k) {
    parts[k].number = materials[k];
    parts[k].echo = k + 1 < materials.size() ? 1 : 0;
  }
  int64_t skipped = 0;
  int32_t kept = 0, max_id = 0;
  for (const DeckElement& e : mesh.elements) {
    max_id = std::max(max_id, e.id);
    const char* keyword = volume_keyword(idim, e.count, kept);
    if (keyword == nullptr) {
      ++skipped;
      continue;
    }
    const auto k =
        std::lower_bound(materials.begin(), materials.end(), e.material) - materials.begin();
    int32_t ordered[27];
    corners_first(mesh.nodes_of(e).data(), kept, idim, true, ordered);
    parts[static_cast<std::size_t>(k)].add(keyword, e.id, ordered, kept);
  }
  if (skipped > 0)
    rt::say(" " + std::to_string(skipped) +
            " elements of node counts without an EnSight keyword are not written");
  name_parts(parts, known, true);
  if (!own_numbers)
    for (std::size_t k = 0; k < parts.size(); ++k) parts[k].number = static_cast<int32_t>(k + 1);
  write_head(R.IOUTU, mesh.nodes);
  rt::say(int_field(static_cast<int64_t>(mesh.nodes.size()), 8));
  rt::say(rt::list_text({"enter ensi_elem_back"}));
  rt::say(rt::list_text({"--------- in ensi_elem_back -----------"}));
  for (const Part& p : parts)
    if (!p.blocks.empty()) write_part(R.IOUTU, p);
  say_solid_progress(mesh, 5);
  // Boundary parts: one per face set number, numbered after the volume parts
  // and named by the component table.
  rt::say(rt::list_text({"--------- in ensi_face_back -----------"}));
  rt::say("  face1     face2     face3     nsid      npa       npid");
  static const rt::Format record("(6(I9,1X))");
  for (const DeckFaceSet& f : mesh.faces)
    rt::say(rt::format_text(record, {f.first, f.last, f.step, f.side, f.kind, f.set}));
  const int32_t last_volume = parts.back().number;
  std::vector<Part> boundary;
  std::vector<int32_t> sets;
  for_each_face(
      mesh, idim, "EnSight", [](int32_t k) { return k == 0 || k == 1; },
      [&](const DeckFace& f) {
        const auto at = std::find(sets.begin(), sets.end(), f.set->set);
        const std::size_t k = static_cast<std::size_t>(at - sets.begin());
        if (at == sets.end()) {
          sets.push_back(f.set->set);
          boundary.emplace_back();
          boundary.back().number = f.set->set;
        }
        ++max_id;
        int32_t ordered[9];
        corners_first(f.nodes, f.count, idim, false, ordered);
        if (const char* keyword = face_keyword(idim, f.count))
          boundary[k].add(keyword, max_id, ordered, f.count);
      });
  std::erase_if(boundary, [](const Part& p) { return p.blocks.empty(); });
  name_parts(boundary, known, true);
  for (std::size_t k = 0; k < boundary.size(); ++k) {
    boundary[k].number = last_volume + static_cast<int32_t>(k) + 1;
    boundary[k].echo = k + 1 < boundary.size() ? 2 : 0;
    write_part(R.IOUTU, boundary[k]);
  }
}

// ------------------------------------------------------ NASTRAN to EnSight --

namespace {

// The part name of a property id by the command file's surface lists, the
// later lists winning; false when it stands in none.
bool SURTYP(int32_t pid, std::string& name) {
  bool found = false;
  const struct {
    const std::vector<int32_t>* list;
    const char* name;
  } lists[] = {{&R.nfarsf, "farfields"},
               {&R.nwalsf, "non-slip wall"},
               {&R.nslip, "slip wall"},
               {&R.ndrasf, "drag wall"}};
  for (const auto& l : lists)
    if (std::find(l.list->begin(), l.list->end(), pid) != l.list->end()) {
      name = l.name;
      found = true;
    }
  return found;
}

// Element cards; pyramids also under the name other writers give them, "CPYRA".
struct NasElement {
  const char* name;
  bool surface;
  int32_t nodes;
};

constexpr NasElement kNasElements[] = {
    {"CTETRA", false, 4}, {"CPYRAM", false, 5}, {"CPYRA", false, 5},
    {"CPENTA", false, 6}, {"CHEXA", false, 8},  {"CTRIA3", true, 3},
    {"CQUAD4", true, 4},  {"CTRIA6", true, 6},  {"CQUAD8", true, 8},
};

}  // namespace

void ENSIGT() {
  rt::say(" --------- in ensigt -----------");
  const int unit = rt::units::next_free();
  rt::units::open(unit, "en6.geo", rt::units::Form::Formatted, rt::units::Status::Atomic);
  std::vector<DeckNode> nodes;
  std::vector<Part> parts;
  std::map<int32_t, std::size_t> part_of;
  CardReader cards(R.INPU);
  Card card;
  while (cards.next(card)) {
    if (card.name == "GRID") {
      nodes.push_back({int_value(card, 0, 0), real_value(card, 2) * R.SCALAR,
                       real_value(card, 3) * R.SCALAR, real_value(card, 4) * R.SCALAR});
      continue;
    }
    const NasElement* k = nullptr;
    for (const NasElement& e : kNasElements)
      if (card.name == e.name) k = &e;
    if (k == nullptr) continue;
    int32_t ids[32];
    int32_t n = 0;
    for (std::size_t f = 2; f < card.fields.size() && n < 32; ++f) {
      const int32_t g = int_value(card, f, 0);
      if (g != 0) ids[n++] = g;
    }
    const int32_t eid = int_value(card, 0, 0), pid = int_value(card, 1, eid);
    int32_t kept = 0;
    const char* keyword = k->surface ? face_keyword(3, n) : volume_keyword(3, n, kept);
    if (keyword == nullptr) {
      rt::fatal({"The " + card.name + " card in line " + std::to_string(card.line) + " of " +
                     R.input_file + " has " + std::to_string(n) +
                     " grid ids; this conversion reads cards of " + std::to_string(k->nodes) + ".",
                 "Program will stop"});
    }
    auto it = part_of.find(pid);
    if (it == part_of.end()) {
      Part p;
      p.number = pid;
      parts.push_back(p);
      it = part_of.emplace(pid, parts.size() - 1).first;
    }
    parts[it->second].add(keyword, eid, ids, n);
  }
  rt::say(rt::list_text({"Total number of nodes, INODE=", static_cast<int64_t>(nodes.size())}));
  name_parts(
      parts, [](int32_t pid, std::string& name) { return SURTYP(pid, name); }, false);
  write_head(unit, nodes);
  for (const Part& p : parts) write_part(unit, p);
  rt::units::close(unit);
}

}  // namespace talvek
