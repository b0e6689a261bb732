// Every plain operator new and delete of the program that includes this
// header (in exactly one file) replaced by a counting pair over malloc and
// free: g_counting switches the count of g_allocations on and off, and
// g_counting_elsewhere that of g_allocations_elsewhere, the allocations of
// every thread but those that set g_counted_apart.
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

// The replacements pair malloc with free; g++ cannot see that across inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

inline bool g_counting = false;
inline long g_allocations = 0;
inline std::atomic<bool> g_counting_elsewhere{false};
inline std::atomic<long> g_allocations_elsewhere{0};
inline thread_local bool g_counted_apart = false;

// Every plain form is replaced, so that no block from the library's allocator
// reaches these free()s (the standard library's temporary buffers use the
// nothrow form).
namespace {
void* counted_malloc(std::size_t n) noexcept {
  if (g_counting) ++g_allocations;
  if (g_counting_elsewhere.load(std::memory_order_relaxed) && !g_counted_apart)
    g_allocations_elsewhere.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = counted_malloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = counted_malloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_malloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_malloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
