// Runs a built program in a fresh temporary directory, feeding its keyboard
// from a string, and collects its exit status, screen and peak memory.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace e2e {

struct RunResult {
  int status = -1;
  std::string screen;
  long max_rss_kb = 0;
};

// How a run is started: its keyboard (the text, or a pipe the test writes
// to), its screen (a file, or a pipe the test reads), the file-size limit of
// the process and the number of files it may hold open, its environment and
// folder.
struct Launch {
  std::optional<std::string> keyboard = std::string("1\n");  // nullopt: a pipe
  bool screen_pipe = false;
  long file_size_limit = -1;   // bytes; -1: none
  long open_files_limit = -1;  // -1: none
  std::map<std::string, std::optional<std::string>> env;
  std::string subdir;
};

// A run that has been started and not yet waited for.
struct Child {
  int pid = -1;
  int keyboard = -1;        // write end of the keyboard pipe, or -1
  int screen = -1;          // read end of the screen pipe, or -1
  std::string screen_text;  // what the screen pipe brought so far
  std::string tag;          // names the keyboard and screen files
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

  // Starts the program without waiting for it; finish() waits and collects.
  Child start(const std::string& program, const Launch& how) const;
  RunResult finish(Child& child) const;
  // Reads the screen pipe until `text` has come (true), or until the pipe
  // ends or `seconds` have passed (false).
  static bool wait_for(Child& child, const std::string& text, double seconds = 60);
  // The same until `done` holds for the screen text so far.
  static bool wait_for(Child& child, const std::function<bool(const std::string&)>& done,
                       double seconds = 60);
  // Reads what the screen pipe holds now without waiting.
  static void drain(Child& child);

 private:
  std::string dir_;
  mutable int children_ = 0;
};

// Path of the tharsil binary (from THARSIL_BIN).
std::string tharsil_bin();

}  // namespace e2e
