// Runs a built program in a fresh temporary directory, feeding its keyboard
// from a string, and collects its exit status, screen and peak memory.
#pragma once
#include <map>
#include <optional>
#include <string>

namespace e2e {

struct RunResult {
  int status = -1;
  std::string screen;
  long max_rss_kb = 0;
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  const std::string& dir() const { return dir_; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Runs the program with the environment of the test less kvel/KVEL, plus
  // `env` (a value of nullopt leaves the variable unset), in the sandbox or
  // in its existing sub-folder `subdir`.
  RunResult run(const std::string& program, const std::string& keyboard,
                const std::map<std::string, std::optional<std::string>>& env = {},
                const std::string& subdir = {}) const;

 private:
  std::string dir_;
};

// Path of the tharsil binary (from THARSIL_BIN).
std::string tharsil_bin();

}  // namespace e2e
