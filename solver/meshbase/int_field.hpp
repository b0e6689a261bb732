// Integer fields of the result files.  A value that fits its field of w
// columns is right-aligned in it, as Iw writes it; a wider one is written in
// full after one blank, widening the field, so that no digit is lost and the
// value stays apart from the field before it.  Readers of these files split
// such lines on blanks.
#pragma once
#include <charconv>
#include <cstdint>
#include <string>

namespace tharsil {

// The field's text at out (room for w or 21 characters, whichever is more);
// returns its length.
inline int int_field_chars(char* out, int64_t v, int w) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  const int n = static_cast<int>(r.ptr - digits);
  const int pad = n <= w ? w - n : 1;
  for (int k = 0; k < pad; ++k) out[k] = ' ';
  for (int k = 0; k < n; ++k) out[pad + k] = digits[k];
  return pad + n;
}

// Appends the field to `out` (no allocation once `out` has room).
inline void append_int_field(std::string& out, int64_t v, int w) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(w > 0 ? w : 0) + 21);
  out.resize(at + static_cast<std::size_t>(int_field_chars(out.data() + at, v, w)));
}

inline std::string int_field(int64_t v, int w) {
  std::string out;
  append_int_field(out, v, w);
  return out;
}

}  // namespace tharsil
