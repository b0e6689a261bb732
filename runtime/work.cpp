#include "runtime/work.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/message.hpp"
#include "runtime/run_state.hpp"

namespace rt {

WorkArray WORK;
const RunStateReset reset_work{[] { WORK.clear(); }};

namespace {
constexpr int64_t kWordBytes = 4;
}

WorkArray::~WorkArray() {
  if (base_) munmap(base_, static_cast<std::size_t>(words_ * kWordBytes));
}

void WorkArray::reserve(int64_t words) {
  if (base_) return;
  if (words <= 0)
    fatal({"Work array size must be positive, got " + std::to_string(words) + " words"});
  // Virtual space only: pages are committed when first touched.
  void* p = mmap(nullptr, static_cast<std::size_t>(words * kWordBytes), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED)
    fatal({"Cannot reserve the work array of " + std::to_string(words) + " words",
           std::strerror(errno)});
  base_ = static_cast<unsigned char*>(p);
  words_ = words;
  high_ = 0;
}

namespace {
[[noreturn]] void bad_slice(int64_t off, int64_t n, const char* items, int64_t size) {
  fatal({"Work array slice out of bounds: offset " + std::to_string(off) + ", length " +
         std::to_string(n) + " " + items + ", array size " + std::to_string(size) + " words"});
}
}  // namespace

void* WorkArray::slice(int64_t off, int64_t words, int64_t align_words) {
  if (!base_) reserve();
  // off + words - 1 <= size, written so that it cannot overflow
  if (off < 1 || words < 0 || words > words_ || off - 1 > words_ - words)
    bad_slice(off, words, "words", words_);
  if ((off - 1) % align_words != 0)
    fatal({"Work array slice at offset " + std::to_string(off) + ", length " +
           std::to_string(words / align_words) + " doubles, is not on an 8-byte boundary" +
           " (a double needs an odd offset)"});
  int64_t end = off - 1 + words;
  if (end > high_) high_ = end;
  return base_ + (off - 1) * kWordBytes;
}

std::span<int32_t> WorkArray::ints(int64_t off, int64_t n) {
  return {static_cast<int32_t*>(slice(off, n, 1)), static_cast<std::size_t>(n)};
}

std::span<float> WorkArray::floats(int64_t off, int64_t n) {
  return {static_cast<float*>(slice(off, n, 1)), static_cast<std::size_t>(n)};
}

std::span<double> WorkArray::doubles(int64_t off, int64_t n) {
  if (!base_) reserve();
  // n doubles span 2n words; check n first so that 2n cannot overflow
  if (off < 1 || n < 0 || n > words_ / 2 || off - 1 > words_ - 2 * n)
    bad_slice(off, n, "doubles", words_);
  return {static_cast<double*>(slice(off, 2 * n, 2)), static_cast<std::size_t>(n)};
}

void zero_bytes(void* p, std::size_t n) {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // A page of an anonymous mapping that was never touched reads as zeros.
  // The page map tells it apart (neither present nor swapped out) without
  // reading it: on some kernels a read commits the page.
  const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  constexpr std::size_t kBatch = 512;  // page-map entries read at a time
  uint64_t flags[kBatch];
  std::size_t batch_first = 0, batch_count = 0;
  auto untouched = [&](std::uintptr_t index) {
    if (map < 0) return false;
    if (index < batch_first || index >= batch_first + batch_count) {
      batch_first = index;
      const ssize_t got = pread(map, flags, sizeof flags, static_cast<off_t>(index * sizeof(uint64_t)));
      batch_count = got > 0 ? static_cast<std::size_t>(got) / sizeof(uint64_t) : 0;
      if (batch_count == 0) return false;
    }
    constexpr uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62;
    return (flags[index - batch_first] & (kPresent | kSwapped)) == 0;
  };
  auto* b = static_cast<unsigned char*>(p);
  auto* const end = b + n;
  while (b < end) {
    // up to the next page boundary
    const auto at = reinterpret_cast<std::uintptr_t>(b);
    const std::size_t len = std::min<std::size_t>(page - at % page, end - b);
    if (!untouched(at / page)) {
      bool zero = true;
      for (std::size_t k = 0; k < len && zero; ++k) zero = b[k] == 0;
      if (!zero) std::memset(b, 0, len);
    }
    b += len;
  }
  if (map >= 0) close(map);
}

void WorkArray::clear() {
  if (!base_ || high_ == 0) return;
  // Dropping the pages returns them to the system; they read back as zeros.
  std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t bytes = static_cast<std::size_t>(high_ * kWordBytes);
  bytes = (bytes + page - 1) / page * page;
  if (madvise(base_, bytes, MADV_DONTNEED) != 0)
    std::memset(base_, 0, static_cast<std::size_t>(high_ * kWordBytes));
  high_ = 0;
}

}  // namespace rt
