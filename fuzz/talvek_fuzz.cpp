// Fuzz targets of the converter: its command file (TALVEK_FUZZ_COMMAND), its
// NASTRAN reader (TALVEK_FUZZ_NASTRAN) and its HyperMesh reader
// (TALVEK_FUZZ_HYPERMESH).  Each input becomes a file of a scratch directory
// and the conversion runs on it in-process: for the command file the input
// is the command file (after a line "@@", the include file "incl.dat"), which
// may convert the small NASTRAN mesh "cube.nas" there; for a reader the input
// is the mesh, converted by a fixed command file, its first byte choosing 2D
// or 3D.  A fatal stop is a correct outcome; a crash, undefined behaviour, an
// escaping C++ exception or a hang is a finding.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "converter/driver.hpp"
#include "converter/run.hpp"
#include "fuzz/scratch_files.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"

namespace {

std::string scratch;  // the conversion's working directory
std::string home;     // the fuzzer's own

using fuzz_files::clear_scratch;
using fuzz_files::write_file;

#if defined(TALVEK_FUZZ_COMMAND)
// Two hexahedra with a quadrilateral on each outer face.
constexpr const char* kCube =
    "BEGIN BULK\n"
    "GRID,1,,0.0,0.,0.\nGRID,2,,0.5,0.,0.\nGRID,3,,1.0,0.,0.\nGRID,4,,0.0,1.,0.\n"
    "GRID,5,,0.5,1.,0.\nGRID,6,,1.0,1.,0.\nGRID,7,,0.0,0.,1.\nGRID,8,,0.5,0.,1.\n"
    "GRID,9,,1.0,0.,1.\nGRID,10,,0.0,1.,1.\nGRID,11,,0.5,1.,1.\nGRID,12,,1.0,1.,1.\n"
    "CHEXA,1,1,1,2,5,4,7,8\n+,11,10\nCHEXA,2,1,2,3,6,5,8,9\n+,12,11\n"
    "CQUAD4,10,3,1,4,10,7\nCQUAD4,11,3,3,6,12,9\nCQUAD4,12,4,1,2,5,4\n"
    "CQUAD4,13,4,2,3,6,5\nCQUAD4,14,4,7,8,11,10\nCQUAD4,15,4,8,9,12,11\nENDDATA\n";
#else
std::string reader_command(bool three_d) {
#if defined(TALVEK_FUZZ_HYPERMESH)
  const char* resu = "hmas";
#else
  const char* resu = "cfdinp";
#endif
  return std::string("*title\nfuzzed mesh\n*exect\ninput = mesh.in\noutpu = mesh.thr\nresu = ") +
         resu + "\nsolv = comp\ndime = " + (three_d ? "3d" : "2d") +
         "\n*farfield\n3\n*wall\n4\n*slip\n5\n*drag\n6\n*end\n";
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "talvek-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  scratch = tmpl;
  home = std::filesystem::current_path().string();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  });
  // Room for the small meshes of the inputs, not for millions of nodes.
  rt::WORK.reserve(4'000'000);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (chdir(scratch.c_str()) != 0) std::abort();
  clear_scratch();
#if defined(TALVEK_FUZZ_COMMAND)
  const std::size_t sep = input.find("\n@@\n");
  write_file("cmd.msh", input.substr(0, sep == std::string_view::npos ? input.size() : sep + 1));
  if (sep != std::string_view::npos) write_file("incl.dat", input.substr(sep + 4));
  write_file("cube.nas", kCube);
#else
  const bool three_d = input.empty() || (input[0] & 1) != 0;
  if (!input.empty()) input.remove_prefix(1);
  write_file("cmd.msh", reader_command(three_d));
  write_file("mesh.in", input);
#endif

  talvek::reset_run();
  talvek::R.Maxmem = 4'000'000;
  rt::units::reset();
  rt::units::open_memory(rt::SCREEN);
  rt::units::open_memory(5, "1\n1\n");
  try {
    talvek::MAIN1();
    rt::units::close_files();
  } catch (const rt::Stop&) {}
  rt::units::close_all();
  rt::units::reset();
  if (chdir(home.c_str()) != 0) std::abort();
  return 0;
}
