// Initial values of the user-equation and grid runs: IDEF values per record.
#include <algorithm>
#include <array>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/heat/user_grid.hpp"
#include "solver/mesh/read_back_input.hpp"

namespace tharsil {

void XINIBAK_US(std::span<double> values, std::span<const int32_t> node_map,
                const MeshReadState& st) {
  const int32_t inode = C.INODE, idef = C.IDEF, records = C.NXINI;
  const int64_t slots = int64_t{inode} * idef;
  readback::need_size(values.size(), slots, "NODE_VAL", "XINIBAK_US");
  std::fill(values.begin(), values.begin() + slots, 0.0);
  if (records <= 0) return;
  if (!st.internal_nodes)
    rt::fatal(
        {"The initial-value section comes before the element and node sections (or the deck has none): "
         "give the mesh first.",
         "Program stop"});
  rt::say(std::string("   ") + "N1 " + "  N2  " + " " + "N3 " + " " + "     Var1" + " " +
          "        Var2" + " " + "        Var3");
  static const rt::Format echo("(3I12,1X,5(E12.6,1X))");
  std::array<double, 9> u{};
  rt::Items items;
  for (int32_t r = 0; r < records; ++r) {
    int32_t n1 = 0, n2 = 0, n3 = 0;
    u.fill(0.0);
    readback::read_record(records::xini_format(),
                          {n1, n2, n3, u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8]},
                          "the XINI records");
    items.clear();
    items.add(n1).add(n2).add(n3);
    for (int32_t k = 0; k < idef; ++k) items.add(u[static_cast<std::size_t>(k)]);
    rt::say(echo, items.span());
    const std::string group = "The initial-value group " + std::to_string(n1) + " " +
                              std::to_string(n2) + " " + std::to_string(n3) + " (line " +
                              std::to_string(r + 1) + " of the initial-value section)";
    const int64_t c = readback::range_count(n1, n2, n3, group);
    for (int64_t k = 0; k < c; ++k) {
      const int64_t n = n1 + k * n3;
      if (n < 1 || n > C.NOMAX || n > static_cast<int64_t>(node_map.size()))
        rt::fatal({group + " names node " + std::to_string(n) + ", which is no node of the mesh.",
                   "Program stop"});
      const int32_t i = node_map[static_cast<std::size_t>(n - 1)];
      if (i < 1 || i > inode) continue;  // a number no active node carries
      std::copy_n(u.begin(), idef, values.begin() + int64_t{i - 1} * idef);
    }
  }
}

}  // namespace tharsil
