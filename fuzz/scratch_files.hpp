// Files of a fuzz target's scratch directory: each input is written there
// and the directory cleared before the next.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fuzz_files {

// Writes `text` as the file `name`; a failure ends the fuzzer.
inline void write_file(const char* name, std::string_view text) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
  std::fclose(f);
}

// Removes everything the last run left in the current directory.
inline void clear_scratch() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(".", ec))
    std::filesystem::remove_all(e.path(), ec);
}

}  // namespace fuzz_files
