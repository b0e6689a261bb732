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
// On large meshes the blocks taper: the threads take them in order, and the
// last ones, a quarter of the first, leave the others less to wait for.
// Weights of the first 48 blocks, the next 8 and the last 8.
constexpr int32_t kTaper[3][2] = {{48, 4}, {8, 2}, {8, 1}};
// The weights of all tapered blocks, and their count.
constexpr int32_t taper_sum(bool weighted) {
  int32_t sum = 0;
  for (const auto& [blocks, weight] : kTaper) sum += weighted ? blocks * weight : blocks;
  return sum;
}
constexpr int32_t kTaperUnits = taper_sum(true);
constexpr int32_t kTaperedBlocks = taper_sum(false);
// The smallest tapered block.
constexpr int32_t kLeastTapered = 32;

// The first element of each block and the end (count + 1 entries).
std::vector<int32_t> block_starts(int32_t nem) {
  std::vector<int32_t> start;
  if (nem <= 0) return {1};
  if (nem / kTaperUnits >= kLeastTapered) {
    int64_t units = 0;
    for (const auto& [blocks, weight] : kTaper)
      for (int32_t k = 0; k < blocks; ++k, units += weight)
        start.push_back(static_cast<int32_t>(int64_t(nem) * units / kTaperUnits) + 1);
  } else {
    const int32_t size = std::max(kLeastBlock, (nem + kBlocks - 1) / kBlocks);
    for (int32_t first = 1; first <= nem; first += size) start.push_back(first);
  }
  start.push_back(nem + 1);
  return start;
}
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
  b.start = block_starts(nem);
  b.count = static_cast<int32_t>(b.start.size()) - 1;
  // block_starts gives at most kBlocks, or kTaperedBlocks on large meshes
  static_assert(std::max(kBlocks, kTaperedBlocks) <= INT8_MAX);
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
  b.owned_at.clear();
  b.owned.clear();
}

void begin_holds(ElementBlocks& b, int32_t width, int32_t km) {
  const auto inode = static_cast<int32_t>(b.first_block.size());
  if (b.owned_at.empty()) {  // the nodes by their first block, ascending in each
    b.owned_at.assign(static_cast<std::size_t>(b.count) + 1, 0);
    for (int32_t f : b.first_block)
      if (f >= 0) ++b.owned_at[static_cast<std::size_t>(f) + 1];
    for (int32_t k = 0; k < b.count; ++k)
      b.owned_at[static_cast<std::size_t>(k) + 1] += b.owned_at[static_cast<std::size_t>(k)];
    b.owned.assign(static_cast<std::size_t>(b.owned_at.back()), 0);
    std::vector<int32_t> next(b.owned_at.begin(), b.owned_at.end() - 1);
    for (int32_t n = 1; n <= inode; ++n)
      if (const int32_t f = b.first_block[static_cast<std::size_t>(n - 1)]; f >= 0)
        b.owned[static_cast<std::size_t>(next[static_cast<std::size_t>(f)]++)] = n;
  }
  b.started.assign(static_cast<std::size_t>(b.count), 0);
  const std::size_t need = static_cast<std::size_t>(inode) * static_cast<std::size_t>(width);
  if (b.held.size() < need) b.held.resize(need);
  b.held_width = width;
  b.held_km = km;
}

void hold_block(ElementBlocks& b, int32_t block, std::span<const double> rows) {
  const auto k = static_cast<std::size_t>(block);
  b.started[k] = 1;
  const int64_t w = b.held_width, km = b.held_km;
  for (int32_t q = b.owned_at[k]; q < b.owned_at[k + 1]; ++q) {
    const int64_t n = b.owned[static_cast<std::size_t>(q)] - 1;
    std::copy_n(rows.data() + n * km, w, b.held.data() + n * w);
  }
}

void put_back_held(ElementBlocks& b, std::span<double> rows) {
  const int64_t w = b.held_width, km = b.held_km;
  for (int32_t k = 0; k < b.count; ++k) {
    if (!b.started[static_cast<std::size_t>(k)]) continue;
    for (int32_t q = b.owned_at[static_cast<std::size_t>(k)];
         q < b.owned_at[static_cast<std::size_t>(k) + 1]; ++q) {
      const int64_t n = b.owned[static_cast<std::size_t>(q)] - 1;
      std::copy_n(b.held.data() + n * w, w, rows.data() + n * km);
    }
  }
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
