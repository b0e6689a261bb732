#include "solver/common/text_blocks.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#ifdef _OPENMP
#include <omp.h>
#endif

#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"

namespace tharsil {

void TextBlock::clear(std::size_t files) {
  if (text.size() < files) text.resize(files);
  lines.assign(files, 0);
  changed.assign(files, 0);
  for (rt::Record& r : text) r.clear();
}

void write_block(int unit, const TextBlock& b, std::size_t f) {
  rt::units::write_lines(unit, b.text[f].view(), b.lines[f]);
}

namespace {

// Blocks made ahead of the one being written, at most, per thread.
constexpr int kSlotsPerThread = 2;
constexpr int kMaxSlots = 32;

// The blocks' buffers, kept from call to call (calls do not nest).
struct Slots {
  TextBlock block[kMaxSlots];
  bool made[kMaxSlots] = {};
  std::atomic<int32_t> ready[kMaxSlots];  // 1 + the block the slot holds, 0 none
};

Slots& slots() {
  static Slots s;
  return s;
}

void block_items(int32_t count, int32_t per_block, int32_t b, int32_t& first, int32_t& last) {
  first = b * per_block + 1;
  last = std::min(count, first + per_block - 1);
}

}  // namespace

void threaded_text(int32_t count, int32_t per_block, std::size_t files,
                   FunctionRef<bool(int32_t, int32_t, TextBlock&)> make,
                   FunctionRef<void(const TextBlock&)> write,
                   FunctionRef<void(int32_t, int32_t)> redo) {
  if (count <= 0) return;
  per_block = std::max(per_block, int32_t(1));
  const int32_t blocks = int32_t((int64_t(count) + per_block - 1) / per_block);
  Slots& s = slots();
  const int team = int(std::min<int64_t>(step_threads(), blocks));
  if (team <= 1) {
    TextBlock& b = s.block[0];
    for (int32_t k = 0; k < blocks; ++k) {
      int32_t first = 0, last = 0;
      block_items(count, per_block, k, first, last);
      b.clear(files);
      if (make(first, last, b))
        write(b);
      else
        redo(first, last);
    }
    return;
  }
#ifdef _OPENMP
  const int nslots = std::min(kMaxSlots, kSlotsPerThread * team);
  for (int k = 0; k < nslots; ++k) s.ready[k].store(0, std::memory_order_relaxed);
  std::atomic<int32_t> next{0};     // the next block to make
  std::atomic<int32_t> written{0};  // blocks written; all of them after a stop
  std::atomic<bool> stopped{false};
  std::exception_ptr failure;
  const Control master = C;

  // Makes block k, claimed, in its slot once the block written there before
  // is out.
  const auto make_block = [&](int32_t k) {
    int32_t w = written.load(std::memory_order_acquire);
    while (k - w >= nslots) {
      written.wait(w, std::memory_order_acquire);
      w = written.load(std::memory_order_acquire);
    }
    if (stopped.load(std::memory_order_relaxed)) return;
    const int slot = k % nslots;
    TextBlock& b = s.block[slot];
    int32_t first = 0, last = 0;
    block_items(count, per_block, k, first, last);
    bool ok = false;
    try {
      b.clear(files);
      ok = make(first, last, b);
    } catch (...) {
      ok = false;  // the redo on the calling thread meets it again
    }
    s.made[slot] = ok;
    s.ready[slot].store(k + 1, std::memory_order_release);
    s.ready[slot].notify_one();
  };

#pragma omp parallel num_threads(team)
  {
    if (omp_get_thread_num() != 0) {
      C = master;
      for (;;) {
        const int32_t k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= blocks || stopped.load(std::memory_order_relaxed)) break;
        make_block(k);
      }
    } else {
      try {
        for (int32_t w = 0; w < blocks; ++w) {
          const int slot = w % nslots;
          for (;;) {
            const int32_t have = s.ready[slot].load(std::memory_order_acquire);
            if (have == w + 1) break;
            // make a block meanwhile where one is left whose slot is free
            int32_t k = next.load(std::memory_order_relaxed);
            if (k < blocks && k - w < nslots &&
                next.compare_exchange_strong(k, k + 1, std::memory_order_relaxed)) {
              make_block(k);
              continue;
            }
            s.ready[slot].wait(have, std::memory_order_acquire);
          }
          if (s.made[slot]) {
            write(s.block[slot]);
          } else {
            int32_t first = 0, last = 0;
            block_items(count, per_block, w, first, last);
            redo(first, last);
          }
          written.store(w + 1, std::memory_order_release);
          written.notify_all();
        }
      } catch (...) {
        failure = std::current_exception();
        stopped.store(true, std::memory_order_relaxed);
        written.store(blocks + kMaxSlots, std::memory_order_release);  // no one waits on a slot
        written.notify_all();
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
#endif
}

}  // namespace tharsil
