// Result files of many records made in the step's threads.  Items 1..count
// (nodes, elements) are cut into blocks of consecutive items; the threads
// make the text of a block each, into buffers kept from one call to the
// next, and the calling thread writes the blocks in item order, so every
// file holds the bytes of the serial loop whatever the thread count.  The
// calling thread makes blocks too while the next one to write is not ready.
// A block whose maker meets an item it cannot write is redone on the
// calling thread in its turn, by the serial code that names the item and
// may stop the run; no other thread writes to a unit or stops the run.
#pragma once
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/format.hpp"

namespace tharsil {

// A callable passed down without a copy (the caller's object outlives the call).
template <class Sig>
class FunctionRef;

template <class R, class... A>
class FunctionRef<R(A...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
  FunctionRef(F&& f)  // NOLINT: implicit, like a reference
      : obj_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, A... a) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...);
        }) {}
  R operator()(A... a) const { return call_(obj_, std::forward<A>(a)...); }

 private:
  void* obj_;
  R (*call_)(void*, A...);
};

// The text of one block: one record buffer per file, its records each
// ended by '\n', `lines` of them, and a count per file its maker may keep
// (values it changed, for a warning); `aside` and `values` are the maker's
// own scratch, sized as the call's BlockRoom asks.
struct TextBlock {
  std::vector<rt::Record> text;
  std::vector<long> lines;
  std::vector<int64_t> changed;
  rt::Record aside;
  std::vector<double> values;

  void clear(std::size_t files);
};

// What a block's maker needs, as far as the caller knows it: the bytes of
// one item's records in each file (none given: as the kept buffers hold),
// the bytes of `aside` and the entries of `values`.  The buffers are grown
// to it on the calling thread before the threads start, so that the makers
// in the other threads never allocate; a block whose text outgrows them is
// made again on the calling thread, and the buffers of later calls are
// grown to the largest text seen.
struct BlockRoom {
  std::span<const std::size_t> item_bytes;
  std::size_t aside_bytes = 0;
  std::size_t values = 0;
};

// Items of a block, where the caller does not choose.
inline constexpr int32_t TEXT_BLOCK_ITEMS = 256;

// For blocks [first, last] of items 1..count, `per_block` items a block (the
// last one shorter), into the files of `units`: make(first, last, block)
// fills a cleared block of one text per unit and returns false where an
// item cannot be written; its texts then go to the units in block order,
// and the counts it kept are added to `changed` (one per unit, when given);
// redo(first, last) writes the block's items itself, on the calling thread
// and in the block's turn, in place of a block make refused.  make runs in
// any thread on the caller's control values, must neither write to a unit
// nor stop the run, and allocates nothing but through the block's buffers
// (sized by `room`).  The texts of one unit are written by one thread; with
// several units each of the first threads takes its own.  One thread, or a
// single block, runs every block on the calling thread.
void threaded_text(int32_t count, int32_t per_block, std::span<const int> units,
                   FunctionRef<bool(int32_t, int32_t, TextBlock&)> make,
                   FunctionRef<void(int32_t, int32_t)> redo, const BlockRoom& room,
                   std::span<int64_t> changed = {});

}  // namespace tharsil
