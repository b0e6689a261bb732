// The scratch directory of a fuzz target: a file written whole, and every
// file the last input left removed.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fuzz_scratch {

inline void write_file(const char* name, std::string_view text) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
  std::fclose(f);
}

inline void clear() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(".", ec))
    std::filesystem::remove_all(e.path(), ec);
}

}  // namespace fuzz_scratch
