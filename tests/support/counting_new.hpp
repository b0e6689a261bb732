// Every plain operator new and delete of the program that includes this
// header (in exactly one file) replaced by a counting pair over malloc and
// free: g_counting switches the count of g_allocations on and off.
#pragma once
#include <cstdlib>
#include <new>

// The replacements pair malloc with free; g++ cannot see that across inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

inline bool g_counting = false;
inline long g_allocations = 0;

// Every plain form is replaced, so that no block from the library's allocator
// reaches these free()s (the standard library's temporary buffers use the
// nothrow form).
namespace {
void* counted_malloc(std::size_t n) noexcept {
  if (g_counting) ++g_allocations;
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
