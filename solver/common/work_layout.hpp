// A family's arrays in WORK, described once.  A family lists its arrays in
// entry order, each with the view it fills, the entries the view holds and
// the words the layout gives it; IADR, the views, the memory lines and the
// report of a layout that does not fit all come from that list.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/work.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {

// Words of an integer array of n entries in the layout: 2 (n / 2) + 2.
constexpr int64_t IR(int64_t n) { return 2 * (n / 2) + 2; }

// One array of a family's layout: IADR entry, view (integers or doubles),
// entries the view holds, words the layout gives the array.
template <class Views>
struct Slice {
  int entry = 0;
  std::span<int32_t> Views::*ints = nullptr;
  std::span<double> Views::*reals = nullptr;
  int64_t count = 0;
  int64_t words = 0;

  // The same array with `w` words in the layout, where the family gives it
  // more (or other) room than its view's own.
  constexpr Slice room(int64_t w) const {
    Slice s = *this;
    s.words = w;
    return s;
  }
};

// An integer array of n entries: IR(n) words.
template <class Views>
constexpr Slice<Views> ints(int entry, std::span<int32_t> Views::*view, int64_t n) {
  return {entry, view, nullptr, n, IR(n)};
}

// A real array of n doubles: NDOUB words each.
template <class Views>
Slice<Views> reals(int entry, std::span<double> Views::*view, int64_t n) {
  return {entry, nullptr, view, n, n * C.NDOUB};
}

// IADR of `entries` entries: IADR(1) := 1 and IADR(k + 1) := IADR(k) + the
// words of array k, for the rows in entry order; the later entries 0.
// Returns the first word after the last row.
template <class Views>
int64_t lay_out(std::span<const Slice<Views>> rows, int entries) {
  IADR.assign(static_cast<std::size_t>(entries), 0);
  IADR.at(0) = 1;
  for (const Slice<Views>& s : rows) {
    const auto k = static_cast<std::size_t>(s.entry);
    IADR.at(k) = IADR.at(k - 1) + s.words;
  }
  return rows.empty() ? 1 : IADR.at(static_cast<std::size_t>(rows.back().entry));
}

// The views of the rows at their IADR starts, `count` entries each (none for
// a negative count).
template <class Views>
void take_views(std::span<const Slice<Views>> rows, Views& v) {
  for (const Slice<Views>& s : rows) {
    const int64_t at = IADR.at(static_cast<std::size_t>(s.entry - 1));
    const int64_t n = std::max<int64_t>(s.count, 0);
    if (s.ints)
      v.*s.ints = rt::WORK.ints(at, n);
    else
      v.*s.reals = rt::WORK.doubles(at, n);
  }
}

// A word count in megabytes, as the single-precision product with 2^-18.
int64_t megabytes(int64_t words);

// The address trace of IADPRT 1: IADR(1..NLAST) five per line, integers of
// `width` each followed by a blank, behind a blank column when `lead_blank`.
void say_iadr(int width, bool lead_blank);
// The same after the line "<routine>, NTOL= ... NCON= ... NLAST= ...".
void say_layout_trace(std::string_view routine, int width, bool lead_blank);

// One line of a memory summary: a blank, the label, the value in an integer
// field of `width`, then `unit`.
struct MemoryLine {
  std::string_view label;
  int64_t value = 0;
  int width = 12;
  std::string_view unit = " words";
};
// The lines, to the screen and the log.
void say_memory_lines(std::span<const MemoryLine> lines);

// The memory report of a layout whose element store does not all stay in
// WORK (NSTOR not 0): the words set, those that would store every record
// (all_store), those this run needs (need), the largest integer of WORK;
// nothing when the store stays in WORK.
void say_store_memory(int64_t all_store, int64_t need);

// The report of a layout that needs `need` words, more than MAXWORDS, and the
// stop; `spaced` puts an empty line between each two of its text lines.
[[noreturn]] void stop_too_large(int64_t need, bool spaced);

}  // namespace tharsil
