#include "solver/common/text_blocks.hpp"

#include <algorithm>
#include <climits>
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

namespace {

// Blocks made ahead of the one being written, at most, per thread.
constexpr int kSlotsPerThread = 2;
constexpr int kMaxSlots = 16;  // a few MB of view text at most

// The blocks' buffers, kept from call to call (calls do not nest).
struct Slots {
  TextBlock block[kMaxSlots];
  bool made[kMaxSlots] = {};
  bool full[kMaxSlots] = {};    // its maker ran out of room
  bool remade[kMaxSlots] = {};  // made again on the calling thread
  std::atomic<int32_t> ready[kMaxSlots];  // 1 + the block the slot holds, 0 none
  std::vector<rt::units::Stream> streams;  // one a unit
  std::vector<std::size_t> most;  // the longest text of each file seen
};

Slots& slots() {
  static Slots s;
  return s;
}

void block_items(int32_t count, int32_t per_block, int32_t b, int32_t& first, int32_t& last) {
  first = b * per_block + 1;
  last = std::min(count, first + per_block - 1);
}

void hold(TextBlock& b, bool on) {
  for (rt::Record& r : b.text) r.hold(on);
  b.aside.hold(on);
}

// A block's buffers grown, on the calling thread, to what its maker may
// fill: the room asked and the longest text of each file seen before.
void make_room(Slots& s, TextBlock& b, std::size_t files, int32_t per_block,
               const BlockRoom& room) {
  b.clear(files);
  if (s.most.size() < files) s.most.resize(files, 0);
  for (std::size_t f = 0; f < files; ++f) {
    const std::size_t asked = f < room.item_bytes.size()
                                  ? room.item_bytes[f] * static_cast<std::size_t>(per_block)
                                  : 0;
    b.text[f].reserve(std::max(asked, s.most[f]));
  }
  b.aside.reserve(room.aside_bytes);
  if (b.values.size() < room.values) b.values.resize(room.values);
}

}  // namespace

void threaded_text(int32_t count, int32_t per_block, std::span<const int> units,
                   FunctionRef<bool(int32_t, int32_t, TextBlock&)> make,
                   FunctionRef<void(int32_t, int32_t)> redo, const BlockRoom& room,
                   std::span<int64_t> changed) {
  if (count <= 0) return;
  const std::size_t files = units.size();
  per_block = std::max(per_block, int32_t(1));
  const int32_t blocks = int32_t((int64_t(count) + per_block - 1) / per_block);
  Slots& s = slots();
  const auto add_changed = [&](const TextBlock& b, std::size_t f) {
    if (f < changed.size()) changed[f] += b.changed[f];
  };
  const int team = int(std::min<int64_t>(step_threads(), blocks));
  // every block on the calling thread
  const auto serial = [&] {
    TextBlock& b = s.block[0];
    hold(b, false);
    for (int32_t k = 0; k < blocks; ++k) {
      int32_t first = 0, last = 0;
      block_items(count, per_block, k, first, last);
      b.clear(files);
      if (!make(first, last, b)) {
        redo(first, last);
        continue;
      }
      for (std::size_t f = 0; f < files; ++f) {
        rt::units::write_lines(units[f], b.text[f].view(), b.lines[f]);
        add_changed(b, f);
      }
    }
  };
  if (team <= 1) {
    make_room(s, s.block[0], files, per_block, room);
    serial();
    return;
  }
#ifdef _OPENMP
  const int nslots = std::min(kMaxSlots, kSlotsPerThread * team);
  // the makers in other threads fill buffers grown here, and never grow them
  for (int k = 0; k < nslots; ++k) {
    make_room(s, s.block[k], files, per_block, room);
    hold(s.block[k], true);
  }
  struct Release {
    Slots& s;
    int n;
    ~Release() {
      for (int k = 0; k < n; ++k) hold(s.block[k], false);
    }
  } release{s, nslots};
  const int writers = int(std::min<std::size_t>({files, std::size_t(team), std::size_t(kMaxSlots)}));
  for (int k = 0; k < nslots; ++k) s.ready[k].store(0, std::memory_order_relaxed);
  std::vector<rt::units::Stream>& streams = s.streams;
  streams.clear();
  for (const int u : units) streams.push_back(rt::units::begin_stream(u));
  std::atomic<int32_t> next{0};       // the next block to make
  std::atomic<int32_t> done[kMaxSlots];  // blocks each writer has written
  for (int t = 0; t < writers; ++t) done[t].store(0, std::memory_order_relaxed);
  std::atomic<int32_t> progress{0};   // raised whenever a writer ends a block
  std::atomic<int32_t> redone{0};     // 1 + the last block redone
  std::atomic<bool> stopped{false};
  std::exception_ptr failure;
  const Control master = C;
  constexpr int32_t kAll = INT32_MAX / 2;

  const auto least_done = [&] {
    int32_t m = done[0].load(std::memory_order_acquire);
    for (int t = 1; t < writers; ++t) m = std::min(m, done[t].load(std::memory_order_acquire));
    return m;
  };
  // Makes block k, claimed, in its slot once every writer is done with the
  // block held there before.
  const auto make_block = [&](int32_t k) {
    for (;;) {
      const int32_t p = progress.load(std::memory_order_acquire);
      if (stopped.load(std::memory_order_acquire)) return;
      if (k - least_done() < nslots) break;
      progress.wait(p, std::memory_order_acquire);
    }
    const int slot = k % nslots;
    TextBlock& b = s.block[slot];
    int32_t first = 0, last = 0;
    block_items(count, per_block, k, first, last);
    bool ok = false, full = false;
    try {
      b.clear(files);
      ok = make(first, last, b);
    } catch (const rt::RecordFull&) {
      full = true;  // made again on the calling thread, which may grow the buffers
    } catch (...) {
      ok = false;  // the redo on the calling thread meets it again
    }
    s.made[slot] = ok;
    s.full[slot] = full;
    s.ready[slot].store(k + 1, std::memory_order_release);
    s.ready[slot].notify_all();
  };
  const auto end_block = [&](int t, int32_t w) {
    done[t].store(w + 1, std::memory_order_release);
    progress.fetch_add(1, std::memory_order_release);
    progress.notify_all();
  };
  // Writer t's turn at every block: its units' texts in block order.
  const auto write_blocks = [&](int t) {
    for (int32_t w = 0; w < blocks; ++w) {
      const int slot = w % nslots;
      for (;;) {
        const int32_t have = s.ready[slot].load(std::memory_order_acquire);
        if (have == w + 1) break;
        if (stopped.load(std::memory_order_acquire)) return;
        // make a block meanwhile where one is left whose slot is free
        int32_t k = next.load(std::memory_order_relaxed);
        if (k < blocks && k - least_done() < nslots &&
            next.compare_exchange_strong(k, k + 1, std::memory_order_relaxed)) {
          make_block(k);
          continue;
        }
        s.ready[slot].wait(have, std::memory_order_acquire);
      }
      TextBlock& b = s.block[slot];
      const auto stream_block = [&] {
        for (std::size_t f = std::size_t(t); f < files; f += std::size_t(writers)) {
          rt::units::stream_lines(streams[f], b.text[f].view(), b.lines[f]);
          add_changed(b, f);
        }
      };
      if (s.made[slot]) {
        stream_block();
      } else if (t == 0) {
        int32_t first = 0, last = 0;
        block_items(count, per_block, w, first, last);
        bool ok = false;
        if (s.full[slot]) {
          // out of room: made again here, the buffers grown as it needs
          hold(b, false);
          try {
            b.clear(files);
            ok = make(first, last, b);
          } catch (...) {
            ok = false;
          }
          hold(b, true);
          for (std::size_t f = 0; f < files; ++f)
            s.most[f] = std::max(s.most[f], b.text[f].view().size());
        }
        s.remade[slot] = ok;
        if (ok) {
          stream_block();
        } else {
          // every writer at this block, the calling thread writes it itself
          for (;;) {
            const int32_t p = progress.load(std::memory_order_acquire);
            if (least_done() >= w) break;
            progress.wait(p, std::memory_order_acquire);
          }
          redo(first, last);
        }
        redone.store(w + 1, std::memory_order_release);
        redone.notify_all();
      } else {
        for (int32_t r = redone.load(std::memory_order_acquire); r < w + 1;
             r = redone.load(std::memory_order_acquire)) {
          if (stopped.load(std::memory_order_acquire)) return;
          redone.wait(r, std::memory_order_acquire);
        }
        if (s.remade[slot]) stream_block();
      }
      end_block(t, w);
    }
    for (std::size_t f = std::size_t(t); f < files; f += std::size_t(writers))
      rt::units::stream_start_writeback(streams[f]);
  };

#pragma omp parallel num_threads(team)
  {
    const int t = omp_get_thread_num();
    if (t != 0) C = master;
    if (omp_get_num_threads() < team) {
      // fewer threads than asked (a thread limit, dynamic teams): the writers
      // counted on would never come, so the calling thread does it all
      if (t == 0) {
        try {
          serial();
        } catch (...) {
          failure = std::current_exception();
        }
      }
    } else if (t == 0) {
      try {
        write_blocks(0);
      } catch (...) {
        failure = std::current_exception();
        stopped.store(true, std::memory_order_release);
        for (int k = 0; k < nslots; ++k) {
          s.ready[k].store(-1, std::memory_order_release);
          s.ready[k].notify_all();
        }
        redone.store(kAll, std::memory_order_release);
        redone.notify_all();
        progress.fetch_add(1, std::memory_order_release);
        progress.notify_all();
      }
    } else if (t < writers) {
      write_blocks(t);
    } else {
      for (;;) {
        const int32_t k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= blocks || stopped.load(std::memory_order_acquire)) break;
        make_block(k);
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
  for (std::size_t f = 0; f < files; ++f) rt::units::end_stream(units[f], streams[f]);
#endif
}

}  // namespace tharsil
