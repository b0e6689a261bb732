// The work array: one lazily committed reservation of MAXWORDS four-byte words.
// Offsets are 1-based word offsets; a double spans two words and must start on
// an odd offset (an 8-byte boundary).
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace rt {

inline constexpr int64_t MAXWORDS_DEFAULT = 400'000'000;

class WorkArray {
 public:
  WorkArray() = default;
  ~WorkArray();
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;

  // Reserves the words on first use (anonymous mmap, nothing committed).
  void reserve(int64_t words = MAXWORDS_DEFAULT);
  int64_t size() const { return words_; }

  // Bounds-checked typed access to n items starting at word offset `off`.
  // A bad slice stops the run with a framed message.
  std::span<int32_t> ints(int64_t off, int64_t n);
  std::span<float> floats(int64_t off, int64_t n);
  std::span<double> doubles(int64_t off, int64_t n);

  int32_t& i4(int64_t off) { return ints(off, 1)[0]; }
  double& r8(int64_t off) { return doubles(off, 1)[0]; }

  // Clears the words touched so far (tests).
  void clear();

 private:
  void* slice(int64_t off, int64_t words, int64_t align_words);
  unsigned char* base_ = nullptr;
  int64_t words_ = 0;
  int64_t high_ = 0;  // highest word handed out, for clear()
};

extern WorkArray WORK;

// Sets n bytes at p to zero, page by page, writing only the pages that hold
// something else: a page of the work array never touched reads back as
// zeros and is left alone, neither written nor read, so it stays
// uncommitted (a fresh layout costs no memory for the arrays that its
// set-up only clears).
void zero_bytes(void* p, std::size_t n);

// x set to v, written only when it differs bit for bit (as zero_bytes).
template <class T>
void set_entry(T& x, T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (std::memcmp(&x, &v, sizeof(T)) != 0) x = v;
}

// The entries of s set to zero, as zero_bytes.
template <class T>
void zero_fill(std::span<T> s) {
  static_assert(std::is_trivially_copyable_v<T>);
  zero_bytes(s.data(), s.size_bytes());
}

}  // namespace rt
