#include "solver/compressible/family/element_blocks.hpp"

#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/viscous_terms.hpp"
#include "solver/element/workspace.hpp"
#include "solver/meshbase/tables.hpp"

namespace tharsil::pgas {

namespace {
ElementBlocks BLOCKS;
// About this many blocks: enough for the threads to share them evenly, few
// enough that most nodes lie inside one block.
constexpr int32_t kBlocks = 64;
constexpr int32_t kLeastBlock = 64;
// The master's state at the start of a threaded loop, for the workers.
Control MASTER_C;
ElemWork MASTER_EW;
topo::SideWork MASTER_SIDES;
// Smaller meshes are not worth the threads.
constexpr int32_t kLeastThreadedBlocks = 16;
}  // namespace

ElementBlocks& element_blocks() { return BLOCKS; }

void build_element_blocks(std::span<const int32_t> elem_table, std::span<const int32_t> node_list) {
  const int32_t nem = C.NEM, inode = C.INODE;
  ElementBlocks& b = BLOCKS;
  b.size = std::max(kLeastBlock, (nem + kBlocks - 1) / kBlocks);
  b.count = nem > 0 ? (nem + b.size - 1) / b.size : 0;
  static_assert(kBlocks <= INT8_MAX);  // with size >= nem / kBlocks, count <= kBlocks
  b.first_block.assign(static_cast<std::size_t>(inode), -1);
  b.kept_at.assign(static_cast<std::size_t>(b.count) + 1, 0);
  auto nodes = [&](int32_t e, auto&& visit) {
    const int32_t npe = elem_table[static_cast<std::size_t>(e - 1)];
    const int32_t p = elem_table[static_cast<std::size_t>(2 * nem + e - 1)];
    for (int32_t i = 1; i <= npe; ++i) visit(node_list[static_cast<std::size_t>(p + i - 1)]);
  };
  b.kept_node.clear();
  for (int32_t blk = 0; blk < b.count; ++blk) {
    b.kept_at[static_cast<std::size_t>(blk)] = static_cast<int32_t>(b.kept_node.size());
    int32_t first = 0, last = 0;
    elements_of(b, blk, first, last);
    for (int32_t e = first; e <= last; ++e)
      nodes(e, [&](int32_t n) {
        int8_t& f = b.first_block[static_cast<std::size_t>(n - 1)];
        if (f < 0) f = static_cast<int8_t>(blk);
        if (f != blk) b.kept_node.push_back(n);
      });
  }
  // no more entries than the node list holds
  const int32_t kept = static_cast<int32_t>(b.kept_node.size());
  b.kept_at[static_cast<std::size_t>(b.count)] = kept;
  b.kept.assign(static_cast<std::size_t>(kept), Kept{});
  b.strayed.assign(static_cast<std::size_t>(b.count), 0);
  // the kept entries by node, each node's in the order of the list
  std::vector<int32_t> next(static_cast<std::size_t>(inode) + 1, 0);  // node n's first place
  for (int32_t n : b.kept_node) ++next[static_cast<std::size_t>(n)];
  for (int32_t n = 1; n <= inode; ++n)
    next[static_cast<std::size_t>(n)] += next[static_cast<std::size_t>(n - 1)];
  b.by_node.assign(static_cast<std::size_t>(kept), 0);
  for (int32_t q = 0; q < kept; ++q)
    b.by_node[static_cast<std::size_t>(next[static_cast<std::size_t>(b.kept_node[q] - 1)]++)] = q;
  b.deferred.assign(static_cast<std::size_t>(kept), 0);
  b.more.assign(C.ITURB == 1 ? static_cast<std::size_t>(kept) * kept_more_width() : 0, 0.0);
}

std::size_t kept_more_width() { return static_cast<std::size_t>(3 * C.KMIDEF + C.IDEF + 1); }

bool threaded_elements() {
  return step_threads() > 1 && C.NSTOR != 1 && BLOCKS.count >= kLeastThreadedBlocks &&
         static_cast<int32_t>(BLOCKS.first_block.size()) == C.INODE;
}

void keep_master_state() {
  MASTER_C = C;
  MASTER_EW = EW;
  MASTER_SIDES = topo::SW;
}

void take_master_state() {
  C = MASTER_C;
  EW = MASTER_EW;
  topo::SW = MASTER_SIDES;
}

}  // namespace tharsil::pgas
