#include "solver/mesh/replay.hpp"

#include <string>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {

namespace {

// The block's record count, or the section counter when the card gives none.
int32_t records_of(const CardBlock& b, int32_t counter) {
  if (b.records < 0) return counter;
  if (b.records > INT32_MAX)
    rt::fatal(
        {"Card " + b.name + " gives " + std::to_string(b.records) + " records.", "Program stop"});
  return static_cast<int32_t>(b.records);
}

bool standard_card(const CardBlock& b, const ReplayArrays& a, MeshReadState& st) {
  const std::string& n = b.name;
  if (n == "PLAN")
    PLANBAK(a.plane_factor, a.plane_zloc, records_of(b, C.NPLANE));
  else if (n == "ELEM")
    ELEMBAK(a.node_list, a.elem_table, a.elem_map, records_of(b, C.NEM), st, a.kind);
  else if (n == "NODE")
    NODEBAK(a.node_coord, a.node_map, a.node_inv, records_of(b, C.INODE), st);
  else if (n == "LINT")
    LINTBAK(a.faces, a.elem_map, records_of(b, C.NLNREC), st, a.kind);
  else if (n == "XINI")
    XINIBAK(a.node_state, a.node_map, records_of(b, C.NXINI), st, a.kind);
  else if (n == "PBCD")
    PBCDBAK(a.peri_pairs, a.node_map, records_of(b, C.NPERG), st);
  else
    return false;
  return true;
}

}  // namespace

MeshReadState replay_cards(const ReplayArrays& a, const CardReader& family) {
  MeshReadState st;
  const int unit = U.ISECT;
  if (C.NCARD >= C.ICARD1 && !rt::units::is_open(unit))
    rt::fatal({"The section file of the deck is not open: the bulk sections can not be read back.",
               "Program stop"});
  if (rt::units::is_open(unit)) rt::units::rewind(unit);

  for (int k = C.ICARD1; k <= C.NCARD; ++k) {
    const CardCount count = card_count(k);
    const CardBlock b{k, card(k).substr(0, 4), count.records, count.lines};
    const long first = rt::units::record_number(unit);
    if (!(family && family(b, st))) standard_card(b, a, st);

    // Each card ends on its block's last line.
    if (b.lines >= 0) {
      const long read = rt::units::record_number(unit) - first;
      if (read > b.lines)
        rt::fatal({"The reader of card " + std::to_string(k) + " (" + b.name + ") read " +
                       std::to_string(read) + " lines of the section file; its block has " +
                       std::to_string(b.lines) + ".",
                   "Program stop"});
      std::string skipped;
      for (long r = read; r < b.lines; ++r)
        if (rt::units::read_line(unit, skipped) != rt::units::Result::Ok)
          rt::fatal({"The section file \"" + rt::units::file_name(unit) +
                         "\" ends inside the block of card " + std::to_string(k) + " (" + b.name +
                         ").",
                     "Program stop"});
    }
    if (st.elem_read == 1 && st.node_read == 1)
      ACTIVE_NODES(a.node_use, a.elem_table, a.node_list, a.node_map, a.node_inv, a.node_number,
                   a.node_coord, a.elem_map, st);
  }
  if (rt::units::is_open(unit)) rt::units::close(unit, rt::units::Disp::Delete);
  return st;
}

}  // namespace tharsil
