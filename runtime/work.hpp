// The work array: one lazily committed reservation of MAXWORDS four-byte words.
// Offsets are 1-based word offsets; a double spans two words and must start on
// an odd offset (an 8-byte boundary).
#pragma once
#include <cstdint>
#include <span>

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

}  // namespace rt
