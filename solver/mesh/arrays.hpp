// One-based views of the arrays the mesh routines take from WORK, so that the
// loops read as the layouts are written: A(i) is s[i - 1].
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/message.hpp"

namespace tharsil {

template <class T>
struct Arr1 {
  std::span<T> s;
  T& operator()(int64_t i) const { return s[static_cast<std::size_t>(i - 1)]; }
  int64_t size() const { return static_cast<int64_t>(s.size()); }
};

template <class T>
Arr1(std::span<T>) -> Arr1<T>;

// Stops the run when an array handed to a routine is shorter than the counts
// say it must be (a set-up that laid out WORK wrongly).
template <class T>
void need_size(std::span<T> a, int64_t n, std::string_view routine, std::string_view what) {
  if (n <= static_cast<int64_t>(a.size())) return;
  rt::fatal({std::string(routine) + ": the " + std::string(what) + " holds " +
                 std::to_string(a.size()) + " entries where " + std::to_string(n) + " are needed.",
             "Program stop"});
}

}  // namespace tharsil
