// A mechanism loaded for a benchmark: interpreted from its text with the
// shipped thermdat in a scratch directory (the screen and log in memory),
// edited when asked, written to "chemlink" and loaded into the library's
// work arrays.  The directory goes with it.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/gas_library.hpp"
#include "solver/chemistry/interpreter.hpp"
#include "solver/chemistry/mech_tables.hpp"
#include "solver/common/globals.hpp"

namespace bench {

inline std::string thermdat_path() { return std::string(THARSIL_SOURCE_DIR) + "/data/thermdat"; }

class LoadedMechanism {
 public:
  using Edit = std::function<void(chem::MechTables&)>;
  explicit LoadedMechanism(const std::string& mech, const Edit& edit = {}) {
    using namespace tharsil;
    char tmpl[] = "/tmp/tharsil-bench-chem-XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : ".";
    std::filesystem::current_path(dir_);
    rt::units::reset();
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    rt::reset_run_state();
    std::ofstream("chemk.tmp") << mech;
    set_card(25, thermdat_path());
    rt::units::open(U.ICKSCR, "chemk.tmp", rt::units::Form::Formatted, rt::units::Status::Old);
    auto t = std::make_unique<chem::MechTables>();
    chem::interpret(*t);
    rt::units::close(U.LINKKN);
    if (edit) edit(*t);
    rt::units::open(U.LINKKN, "chemlink", rt::units::Form::Unformatted);
    chem::write_chemlink(*t, U.LINKKN);
    int32_t li, lr, lc;
    chem::KIN_LENGTHS(U.LINKKN, U.ILOG, li, lr, lc);
    i_.resize(li);
    r_.resize(lr);
    c_.resize(std::size_t(lc) * chem::KIN_NAME_LENGTH);
    chem::KIN_INIT(li, lr, lc, U.LINKKN, U.ILOG, i_.data(), r_.data(), c_.data());
  }
  ~LoadedMechanism() {
    rt::units::reset();
    std::error_code ec;
    std::filesystem::current_path("/tmp", ec);
    std::filesystem::remove_all(dir_, ec);
  }
  LoadedMechanism(const LoadedMechanism&) = delete;
  LoadedMechanism& operator=(const LoadedMechanism&) = delete;
  const int32_t* i() const { return i_.data(); }
  double* r() { return r_.data(); }
  std::vector<int32_t>& ints() { return i_; }
  std::vector<double>& reals() { return r_; }

 private:
  std::string dir_;
  std::vector<int32_t> i_;
  std::vector<double> r_;
  std::vector<char> c_;
};

}  // namespace bench
