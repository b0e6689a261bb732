// The element loops of the step in threads, with the answers of the serial
// loop for every thread count.  The elements are cut into blocks of
// consecutive numbers, the blocks fixed by the mesh alone.  A node takes the
// sums of the first block that touches it directly; the later blocks that
// touch it keep their contributions, added after all blocks are done in
// element order, so that every node's sums run in the order of the serial
// loop.  Each thread works on its own copy of the control values and of the
// element workspace; after the loop the caller's copy holds what the thread
// of the last element left, with the smallest allowed step of all threads.
#pragma once
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>
#ifdef _OPENMP
#include <omp.h>
#endif

#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/compressible/dissipation_switch.hpp"
#include "solver/compressible/flow_state.hpp"

#include <mutex>

// ThreadSanitizer does not see the fork and join of g++'s OpenMP runtime;
// the loops tell it of them.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define THARSIL_TSAN_ACQUIRE(a) __tsan_acquire(a)
#define THARSIL_TSAN_RELEASE(a) __tsan_release(a)
#else
#define THARSIL_TSAN_ACQUIRE(a) ((void)(a))
#define THARSIL_TSAN_RELEASE(a) ((void)(a))
#endif

namespace tharsil::pgas {

// One kept contribution: its node, its values (a residual row or the wave
// strengths of a face) and what is zeroed after they are added (bit 0 the
// momentum entries, bit 1 the energy).
struct Kept {
  int32_t node = 0, zero = 0;
  double v[std::max(MAXDEF, NWAVES)] = {};
};

struct ElementBlocks {
  int32_t count = 0;                // blocks (at most 64)
  std::vector<int32_t> start;       // per block: its first element (count + 1 entries)
  std::vector<int8_t> first_block;  // per node (0-based): first block touching it
  std::vector<int32_t> kept_at;     // per block: its first kept entry (count + 1 words)
  std::vector<Kept> kept;
  std::vector<double> more;  // further values per kept entry (k-epsilon: kept_more_width())
  // The kept entries node by node: kept[by_node[q]] in the order of their
  // nodes (kept_node), each node's in element order.  (The kept entries are
  // at most the entries of the node list: 32 bits.)
  std::vector<int32_t> by_node;
  std::vector<int32_t> deferred;  // scratch of add_kept: the entries it adds last, in order
  std::vector<int32_t> kept_node;  // per kept entry: the node the build gave it
  std::vector<uint8_t> strayed;    // per block: a kept entry of this pass went to another node
  // The nodes each block touches first (the rows it writes straight into):
  // block b's are owned[owned_at[b] .. owned_at[b + 1] - 1], ascending.
  // Built on first use (begin_holds), again after the blocks are.
  std::vector<int32_t> owned_at;
  std::vector<int32_t> owned;
  std::vector<uint8_t> started;  // per block: the pass has begun it (hold_block)
  // The held rows: held_width entries of every held_km, per node (sized on
  // first use, begin_holds).
  std::vector<double> held;
  int32_t held_width = 0, held_km = 0;
};

// The further values of a kept entry of the k-epsilon residual: its three
// sums (KMIDEF each), the dissipation taken back (IDEF) and the time-scale sum.
std::size_t kept_more_width();

// The blocks of the run's mesh, built once before the time loop (again when
// the mesh differs); `elements_of` gives block b's element range.
ElementBlocks& element_blocks();
void build_element_blocks(std::span<const int32_t> elem_table, std::span<const int32_t> node_list);
inline void elements_of(const ElementBlocks& b, int32_t block, int32_t& first, int32_t& last) {
  first = b.start[static_cast<std::size_t>(block)];
  last = b.start[static_cast<std::size_t>(block) + 1] - 1;
}

// Kept entries wider than Kept::v: `width` values per entry of the kept
// list in `more`, sized for the width on first use (no allocation after).
inline void size_more(ElementBlocks& b, std::size_t width) {
  if (b.more.size() < b.kept.size() * width) b.more.resize(b.kept.size() * width);
}
inline double* more_of(ElementBlocks& b, const Kept* k, std::size_t width) {
  return b.more.data() + (k - b.kept.data()) * static_cast<std::ptrdiff_t>(width);
}

// The element loops run in threads only with the store in memory or
// recomputed (the streamed store is read strictly in order).
bool threaded_elements();
// The node loops of the step run in threads (each node's values its own,
// so any count gives the same answers) on meshes of many nodes.
inline bool threaded_nodes() { return node_ranges(C.INODE) > 1; }

// Where a block's contributions go: straight into the node's row for the
// nodes it touches first, into its kept entries for the others.
class BlockSink {
 public:
  BlockSink(ElementBlocks* b, int32_t block)
      : b_(b), block_(block), next_(b ? b->kept_at[static_cast<std::size_t>(block)] : 0) {
    if (b_) b_->strayed[static_cast<std::size_t>(block_)] = 0;
  }
  int32_t block() const { return block_; }
  // The slot for the next contribution to node n (1-based), the block's
  // elements taken in order, or nullptr when it goes straight into the
  // node's row.
  Kept* slot(int32_t n) {
    if (!b_ || b_->first_block[static_cast<std::size_t>(n - 1)] == block_) return nullptr;
    if (b_->kept_node[static_cast<std::size_t>(next_)] != n)
      b_->strayed[static_cast<std::size_t>(block_)] = 1;
    Kept* k = &b_->kept[static_cast<std::size_t>(next_++)];
    k->node = n;
    k->zero = 0;
    return k;
  }

 private:
  ElementBlocks* b_;
  int32_t block_;
  int32_t next_;
};

// apply(k) for every kept entry k, as the serial loop over `kept` would:
// each node's entries in element order.  The nodes run in threads, so that
// the kept sums are no serial tail of the pass; the entries of a node with
// any entry for which defer(k) holds (one whose addition may write a
// listing) are applied after, on the calling thread in the order of
// `kept`.  When an entry of the pass went to another node than the build
// gave its place, all are applied in that order on the calling thread.
template <class Defer, class Apply>
void add_kept(ElementBlocks& b, Defer&& defer, Apply&& apply) {
  const int32_t inode = static_cast<int32_t>(b.first_block.size());
  if (std::find(b.strayed.begin(), b.strayed.end(), 1) != b.strayed.end()) {
    for (Kept& k : b.kept) apply(k);
    return;
  }
  const int32_t* order = b.by_node.data();
  const int32_t* node = b.kept_node.data();
  const int32_t entries = static_cast<int32_t>(b.by_node.size());
  // the first place in `order` of an entry of node n or after
  auto place = [&](int32_t n) {
    return static_cast<int32_t>(
        std::partition_point(order, order + entries, [&](int32_t q) { return node[q] < n; }) -
        order);
  };
  int32_t* later = b.deferred.data();
  // per range, the count of its deferred entries, at its own place in `deferred`
  int64_t put[NODE_RANGES_MAX] = {};
  const int ranges = THARSIL_NODE_RANGES(inode);
  for_node_ranges(inode, [&](int r, int32_t first, int32_t last) {
    const int32_t from = place(first), to = place(last + 1);
    int32_t* mine = later + from;
    for (int32_t q0 = from, q1 = from; q0 < to; q0 = q1) {
      // node n's entries: q0 .. q1 - 1
      const int32_t n = node[order[q0]];
      while (q1 < to && node[order[q1]] == n) ++q1;
      bool held = false;
      for (int32_t q = q0; q < q1 && !held; ++q)
        held = defer(b.kept[static_cast<std::size_t>(order[q])]);
      for (int32_t q = q0; q < q1; ++q) {
        if (held)
          mine[put[r]++] = order[q];
        else
          apply(b.kept[static_cast<std::size_t>(order[q])]);
      }
    }
  });
  int64_t held = 0;
  for (int r = 0; r < ranges; ++r) {
    if (put[r] == 0) continue;
    int32_t first = 0, last = 0;
    node_range(inode, ranges, r, first, last);
    const int32_t* from = later + place(first);
    for (int64_t q = 0; q < put[r]; ++q) later[held + q] = from[q];  // moves down, never past
    held += put[r];
  }
  std::sort(later, later + held);
  for (int64_t q = 0; q < held; ++q) apply(b.kept[static_cast<std::size_t>(later[q])]);
}

// add_kept with every node's entries in threads.
template <class Apply>
void add_kept(ElementBlocks& b, Apply&& apply) {
  add_kept(b, [](const Kept&) { return false; }, apply);
}

// The first `width` entries of the rows of km values that a threaded pass
// writes straight into, held so that a serial pass can start again from
// them: each block holds its own nodes' rows as it begins (hold_block, in
// the block's thread), and put_back_held restores those of every block begun.
// begin_holds readies the tables (sized on first use) before the pass.
void begin_holds(ElementBlocks& b, int32_t width, int32_t km);
void hold_block(ElementBlocks& b, int32_t block, std::span<const double> rows);
void put_back_held(ElementBlocks& b, std::span<double> rows);

// The master thread's state, kept before a threaded loop, and taken by each
// worker as it starts.
void keep_master_state();
void take_master_state();

// Runs body(block, sink) for every block: in threads when `threaded` (the
// contributions to nodes first touched by another block kept), otherwise in
// order with every contribution added straight away.  A stop raised in a
// block is raised again after the loop (that of the lowest block).
template <class Body>
void for_blocks(bool threaded, Body&& body) {
  ElementBlocks& blocks = element_blocks();
  if (!threaded) {
    for (int32_t b = 0; b < blocks.count; ++b) {
      BlockSink sink(nullptr, b);
      body(b, sink);
    }
    return;
  }
#ifdef _OPENMP
  keep_master_state();
  double dtallow = C.DTALLOW;
  Control last = C;
  std::exception_ptr error;
  int32_t error_block = INT32_MAX;
  std::mutex lock;
  static char fork = 0, join = 0;
  THARSIL_TSAN_RELEASE(&fork);
#pragma omp parallel num_threads(step_threads())
  {
    THARSIL_TSAN_ACQUIRE(&fork);
    if (omp_get_thread_num() != 0) take_master_state();
#pragma omp for schedule(dynamic, 1) nowait
    for (int32_t b = 0; b < blocks.count; ++b) {
      try {
        BlockSink sink(&blocks, b);
        body(b, sink);
        if (b == blocks.count - 1) last = C;
      } catch (...) {
        const std::lock_guard<std::mutex> hold(lock);
        if (b < error_block) {
          error_block = b;
          error = std::current_exception();
        }
      }
    }
    {
      const std::lock_guard<std::mutex> hold(lock);
      dtallow = std::min(dtallow, C.DTALLOW);
    }
    THARSIL_TSAN_RELEASE(&join);
  }
  THARSIL_TSAN_ACQUIRE(&join);
  if (error) std::rethrow_exception(error);
  C = last;
  C.DTALLOW = dtallow;
#endif
}

// An element pass of the step: elements(first, last, sink, in_threads) over
// the element blocks on every thread when `threaded`, then kept() adds the
// contributions kept for nodes of an earlier block, in element order.  A
// block that meets what must stop the run sets `redo` and returns, and so
// may kept() (returning false); then clear() undoes the pass's sums and the
// serial pass over all elements stops where the serial loop does.
template <class Elements, class Kept, class Clear>
void element_pass(bool threaded, std::atomic<bool>& redo, Elements&& elements, Kept&& kept,
                  Clear&& clear) {
  if (threaded) {
    ElementBlocks& blocks = element_blocks();
    for_blocks(true, [&](int32_t b, BlockSink& sink) {
      int32_t first = 0, last = 0;
      elements_of(blocks, b, first, last);
      elements(first, last, sink, true);
    });
    if (!redo && !kept(blocks)) redo = true;
    if (redo) clear();
  }
  if (!threaded || redo) {
    BlockSink direct(nullptr, 0);
    elements(1, C.NEM, direct, false);
  }
}

// The kept() of element_pass for the switch sums: the kept wave strengths
// into A and B (gas::add_strengths) when `sums`.
inline auto kept_strengths(bool sums, std::span<double> A, std::span<double> B) {
  return [=](ElementBlocks& blocks) {
    if (sums)
      add_kept(blocks, [&](const Kept& k) { gas::add_strengths(A, B, k.node, k.v); });
    return true;
  };
}

}  // namespace tharsil::pgas
