// Fuzz targets: the readers of the gas-kinetics text formats.  The input is
// one of the three texts of a reacting run, the other two are fixed:
//   fuzz_mechanism  the mechanism ("chemk.tmp"), with data/thermdat and data/trandat;
//   fuzz_thermo     the thermodynamic database, under a fixed hydrogen-oxygen mechanism;
//   fuzz_transport  the transport database, with the same mechanism and data/thermdat.
// The mechanism is interpreted into "chemlink" and, when that holds no error,
// the transport fitter reads the transport database and writes "tranlink".
// A fatal stop is a correct outcome; a crash, undefined behaviour, an
// escaping C++ exception, a hang, or a fit reported as sound whose
// coefficients are no finite numbers is a finding.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/scratch_files.hpp"
#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/interpreter.hpp"
#include "solver/chemistry/mech_tables.hpp"
#include "solver/chemistry/transport_fit.hpp"
#include "solver/common/globals.hpp"

#ifndef THARSIL_FUZZ_TEXT
#error "THARSIL_FUZZ_TEXT selects the text the input stands for (0, 1 or 2)"
#endif

namespace {

using fuzz_files::clear_scratch;
using fuzz_files::write_file;

constexpr int kText = THARSIL_FUZZ_TEXT;  // 0 mechanism, 1 thermo, 2 transport

constexpr const char* kMechanism =
    "ELEMENTS H O N AR END\n"
    "SPECIES H2 O2 H2O OH H O HO2 N2 AR END\n"
    "REACTIONS\n"
    "H+O2<=>O+OH             2.650E+16   -0.6707  17041.00\n"
    "O+H2<=>H+OH             3.870E+04    2.700    6260.00\n"
    "OH+H2<=>H+H2O           2.160E+08    1.510    3430.00\n"
    "H+O2+M<=>HO2+M          2.800E+18   -0.860       0.00\n"
    "H2O/0./ O2/0./ N2/0./ AR/0./\n"
    "2OH(+M)<=>H2O(+M)       7.400E+13   -0.370       0.00\n"
    "LOW/ 2.300E+18 -0.900 -1700.00/\n"
    "TROE/ 0.7346 94.00 1756.00 5182.00/\n"
    "END\n";

std::string scratch;
std::string thermdat, trandat;  // the fixed databases of data/

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}



bool finite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

void run(std::string_view input) {
  using tharsil::U;
  write_file("chemk.tmp", kText == 0 ? input : std::string_view(kMechanism));
  write_file("thermdat", kText == 1 ? input : std::string_view(thermdat));
  write_file("trandat", kText == 2 ? input : std::string_view(trandat));
  tharsil::set_card(25, scratch + "/thermdat");
  tharsil::set_card(26, scratch + "/trandat");
  rt::units::open(U.ICKSCR, "chemk.tmp", rt::units::Form::Formatted, rt::units::Status::Old);
  auto mech = std::make_unique<chem::MechTables>();
  chem::interpret(*mech);
  if (mech->MECH_ERROR) return;  // flagged: the fitter refuses its chemlink
  auto fit = std::make_unique<chem::TransportFit>();
  if (chem::fit_transport(*fit)) return;  // flagged: the reacting run refuses it
  if (!finite(fit->TF_VISC) || !finite(fit->TF_COND) || !finite(fit->TF_DIFF) ||
      !finite(fit->TF_TDIF)) {
    std::fprintf(stderr, "\n==== the transport fit holds a value that is no finite number\n");
    std::abort();
  }
}

}  // namespace

extern "C" {

int LLVMFuzzerInitialize(int*, char***) {
  const std::string root = THARSIL_SOURCE_DIR;
  thermdat = slurp(root + "/data/thermdat");
  trandat = slurp(root + "/data/trandat");
  if (thermdat.empty() || trandat.empty()) std::abort();
  std::string tmpl = (std::filesystem::temp_directory_path() / "tharsil-chem-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  scratch = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  });
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path home = std::filesystem::current_path();
  if (chdir(scratch.c_str()) != 0) std::abort();
  clear_scratch();
  rt::units::reset();
  rt::units::open_memory(rt::SCREEN);
  rt::units::open_memory(rt::LOG);
  rt::reset_run_state();
  try {
    run(input);
  } catch (const rt::Stop&) {}
  rt::units::close_all();
  rt::units::reset();
  if (chdir(home.c_str()) != 0) std::abort();
  return 0;
}
}
