// Scratch directories of the benchmarks, and a deck read in one of its own
// with the screen, log and keyboard in memory and all run state fresh; the
// directory goes when the object does.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/driver/deck.hpp"

namespace bench_deck {

// A scratch directory of its own, removed with what it holds when the
// object goes.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/tharsil-bench-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // The path of `name` in the directory (in the working one without it).
  std::string file(const std::string& name) const {
    return dir_.empty() ? name : dir_ + "/" + name;
  }
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
};

class ScratchDeck {
 public:
  ScratchDeck(const std::string& name, const std::string& text)
      : home_(std::filesystem::current_path()) {
    if (!dir_.path().empty()) std::filesystem::current_path(dir_.path());
    rt::units::reset();
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    rt::units::open_memory(5, "1\n");
    rt::units::set_next_free(42);
    rt::reset_run_state();
    std::ofstream(name + ".thr") << text;
    tharsil::READ_DECK();
  }
  ~ScratchDeck() {
    rt::units::reset();
    std::error_code ec;
    std::filesystem::current_path(home_, ec);
  }
  ScratchDeck(const ScratchDeck&) = delete;
  ScratchDeck& operator=(const ScratchDeck&) = delete;

 private:
  std::filesystem::path home_;
  ScratchDir dir_;
};

}  // namespace bench_deck
