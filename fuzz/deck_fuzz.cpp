// Fuzz target: the whole deck reader.  Each input becomes the only deck of a
// scratch directory, chosen on the keyboard and read by READ_DECK.  Lines
// "@@" cut the input into the deck ("deck.thr"), a file for include lines
// ("incl.dat") and the keyboard lines that follow the deck choice.  A fatal
// stop is a correct outcome; a crash, undefined behaviour, an escaping C++
// exception, a hang or a file opened outside the scratch directory is a
// finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/scratch_files.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"

namespace {

using fuzz_files::clear_scratch;
using fuzz_files::write_file;

bool watching = false;  // true while the deck is read

// A name leaves the working directory when it is absolute or has a ".."
// component (the scratch directory holds no links).
bool leaves(const char* path) {
  if (path == nullptr || path[0] == '/') return true;
  const std::string_view p(path);
  for (std::size_t b = 0; b <= p.size();) {
    std::size_t e = p.find('/', b);
    if (e == std::string_view::npos) e = p.size();
    if (p.substr(b, e - b) == "..") return true;
    b = e + 1;
  }
  return false;
}

// Where the fuzzer writes a finding, which it may do while the deck is read.
std::vector<std::string> finding_paths;

bool is_finding(const char* path) {
  if (path == nullptr) return false;
  for (const auto& p : finding_paths)
    if (std::string_view(path).starts_with(p)) return true;
  return false;
}

void watch(const char* path) {
  if (watching && leaves(path) && !is_finding(path)) {
    std::fprintf(stderr, "\n==== the deck reader opened \"%s\", outside the working directory\n",
                 path);
    std::abort();
  }
}

std::string scratch;  // the deck's working directory
int home = -1;        // the fuzzer's own, where it keeps its corpus and findings

}  // namespace

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
FILE* __real_fopen(const char* path, const char* mode);
FILE* __real_fopen64(const char* path, const char* mode);

// The mode argument is there only when the flags create a file.
#define THARSIL_OPEN_MODE(flags)         \
  int mode = 0;                          \
  if ((flags) & (O_CREAT | O_TMPFILE)) { \
    va_list ap;                          \
    va_start(ap, flags);                 \
    mode = va_arg(ap, int);              \
    va_end(ap);                          \
  }

int __wrap_open(const char* path, int flags, ...) {
  THARSIL_OPEN_MODE(flags)
  watch(path);
  return __real_open(path, flags, mode);
}
int __wrap_open64(const char* path, int flags, ...) {
  THARSIL_OPEN_MODE(flags)
  watch(path);
  return __real_open64(path, flags, mode);
}
FILE* __wrap_fopen(const char* path, const char* mode) {
  watch(path);
  return __real_fopen(path, mode);
}
FILE* __wrap_fopen64(const char* path, const char* mode) {
  watch(path);
  return __real_fopen64(path, mode);
}

// A finding is written while the deck's directory is current: unless told
// otherwise, findings go to the directory the fuzzer was started in.
int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> extra;
  static std::vector<char*> args;
  bool prefix = false;
  for (int i = 0; i < *argc; ++i) {
    const std::string_view a = (*argv)[i];
    for (std::string_view opt : {"-artifact_prefix=", "-exact_artifact_path="}) {
      if (!a.starts_with(opt)) continue;
      finding_paths.emplace_back(a.substr(opt.size()));
      prefix = prefix || opt == "-artifact_prefix=";
    }
  }
  if (!prefix) {
    finding_paths.push_back(std::filesystem::current_path().string() + "/");
    extra.push_back("-artifact_prefix=" + finding_paths.back());
    args.assign(*argv, *argv + *argc);
    args.push_back(extra.back().data());
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "tharsil-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  scratch = tmpl;
  home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0) std::abort();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  });
  return 0;
}

// 16 MB: room for the small meshes a fuzzed deck holds, not for a generated
// mesh of millions of nodes.
constexpr int32_t kFuzzWorkWords = 4'000'000;

int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (chdir(scratch.c_str()) != 0) std::abort();
  clear_scratch();
  std::string_view part[3];  // deck, include file, keyboard
  std::size_t cuts = 0;
  std::string_view rest = input;
  for (; cuts < 2; ++cuts) {
    const std::size_t sep = rest.find("\n@@\n");
    if (sep == std::string_view::npos) break;
    part[cuts] = rest.substr(0, sep + 1);
    rest.remove_prefix(sep + 4);
  }
  part[cuts] = rest;
  write_file("deck.thr", part[0]);
  if (cuts >= 1) write_file("incl.dat", part[1]);

  rt::units::reset();
  rt::units::open_memory(rt::SCREEN);
  rt::units::open_memory(rt::LOG);
  rt::units::open_memory(rt::KEYBOARD, "1\n" + std::string(part[2]));
  rt::units::set_next_free(42);
  rt::reset_run_state();
  // A few numbers on a mesh card can ask for a mesh of millions of nodes;
  // a smaller work array refuses those at once instead of timing out.
  tharsil::C.MAXWORDS = kFuzzWorkWords;

  watching = true;
  try {
    tharsil::READ_DECK();
  } catch (const rt::Stop&) {}
  watching = false;
  rt::units::close_all();
  rt::units::reset();
  if (fchdir(home) != 0) std::abort();
  return 0;
}
}
