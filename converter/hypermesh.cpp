// HyperMesh ASCII records to a deck: node, component and element records;
// the component id is the material number of the elements that follow it.
#include "converter/hypermesh.hpp"

#include <string>
#include <string_view>

#include "converter/mesh_import.hpp"
#include "converter/run.hpp"
#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"

namespace talvek {

namespace {

struct RecordKind {
  std::string_view prefix;
  int32_t dim;
  bool surface;
  int32_t first;  // item of the first node id (1-based among the integers)
  int32_t nodes;
};

constexpr RecordKind kRecords[] = {
    {"*tetra4", 3, false, 3, 4}, {"*penta6", 3, false, 3, 6}, {"*pyramid5", 3, false, 3, 5},
    {"*hexa8", 3, false, 3, 8},  {"*tria3", 3, true, 3, 3},   {"*quad4", 3, true, 3, 4},
    {"*tria3", 2, false, 3, 3},  {"*quad4", 2, false, 3, 4},  {"PLOTEL", 2, true, 2, 2},
};

// The deck header: the same lines for 2D and 3D but the dimension and the
// element types.
void header() {
  const bool plane = R.idim == 2;
  for (const char* l :
       {"**begin ", "solver = compressible flow", plane ? "dimension = 2d " : "dimension = 3d ",
        "restart = 0 ", "adapt = on ", "viscosity = off", "file = hym ", "*head ", "Project title ",
        "*type "})
    deck_line(l);
  if (plane) {
    deck_line("1   ,  2, 1");
    deck_line("2   ,  2, 10");
  } else {
    for (const char* l : {"1   ,  4, 1", "2   ,  4, 4", "3   ,  4, 7", "4   ,  4, 9"}) deck_line(l);
  }
}

[[noreturn]] void bad_record(const std::string& record, long line, const std::string& why) {
  rt::fatal({"The record in line " + std::to_string(line) + " of " + R.input_file + " " + why,
             trim_right(record), "Program will stop"});
}

}  // namespace

void HYP_IN() {
  rt::say(rt::list_text({"--------- in hyp_in -----------"}));
  rt::say(rt::list_text({"Processing Hypermesh ascii file data"}));
  header();
  Import imp({"hyp.node", "hyp.elem", "Storing node information in \"hyp.node\" ",
              " Storing element connectivity in \"hyp.elem\" file"});
  int32_t component = 0;
  std::string record;
  long line = 0;
  tharsil::ItegItems it;
  for (;;) {
    const auto got = rt::units::read_line(R.INPU, record);
    if (got == rt::units::Result::End) break;
    if (got == rt::units::Result::Error)
      rt::fatal({"Can not read line " + std::to_string(line + 1) + " of " + R.input_file + "."});
    ++line;
    refuse_nul(record, line);
    if (record.size() > 120) record.resize(120);
    int ni = 0, nr = 0, nw = 0;
    if (begins(record, "*node")) {
      tharsil::conv::ITEG(record, it, ni, nr, nw);
      if (ni < 1 || nr < 3)
        bad_record(record, line,
                   "is a node record without its id and three coordinates (with a decimal point):");
      imp.node(it.IITEM[1], it.RITEM[1], it.RITEM[2], it.RITEM[3], line, trim_right(record));
      continue;
    }
    if (begins(record, "*comp")) {
      tharsil::conv::ITEG(record, it, ni, nr, nw);
      if (ni < 1) bad_record(record, line, "is a component record without its id:");
      imp.element_file_line("*" + trim_right(record));
      component = it.IITEM[1];
      continue;
    }
    for (const RecordKind& k : kRecords) {
      if (k.dim != R.idim || !begins(record, k.prefix)) continue;
      tharsil::conv::ITEG(record, it, ni, nr, nw);
      if (ni - (k.first - 1) != k.nodes)
        bad_record(record, line,
                   "has " + std::to_string(ni - (k.first - 1)) + " node ids; a " +
                       std::string(k.prefix.substr(k.prefix[0] == '*' ? 1 : 0)) + " record has " +
                       std::to_string(k.nodes) + ":");
      const std::span<const int32_t> ids(it.IITEM.data() + k.first,
                                         static_cast<std::size_t>(k.nodes));
      if (k.surface) {
        imp.surface(it.IITEM[1], component, ids, line);
      } else {
        imp.volume(it.IITEM[1], component, ids, line);
      }
      imp.property(k.first == 2 ? 1000 : it.IITEM[2]);
      break;
    }
  }
  imp.finish();
}

}  // namespace talvek
