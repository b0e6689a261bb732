/*
 * Runs a program as a child process inside a temporary folder that lives as long as its Sandbox. A
 * launch first saves an optional capture, then lays out the keyboard file and environment, forks,
 * redirects the three standard streams and executes the program. The caller may then exchange text
 * through pipes, and finish() closes the keyboard, reads the rest of the screen, reaps the process
 * and removes the helper files. Each started Child needs one finish() before the Sandbox goes,
 * because its files lie in that folder.
 */
#include "tests/e2e/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace e2e {

Sandbox::Sandbox() {
  // mkdtemp replaces the six X in place, so it needs a writable, null-terminated copy of the
  // template.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tharsil-e2e-XXXXXX").string();
  std::vector<char> t(tmpl.begin(), tmpl.end());
  t.push_back('\0');
  if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = t.data();
}

Sandbox::~Sandbox() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

void Sandbox::write(const std::string& name, const std::string& text) const {
  // Folders in the name must exist already, since the stream creates only the file.
  std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
}

std::string Sandbox::read(const std::string& name) const {
  std::ifstream in(dir_ + "/" + name, std::ios::binary);
  // A file that cannot be opened gives an empty string, just like an empty file; exists() tells
  // the two apart.
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Sandbox::exists(const std::string& name) const {
  return std::filesystem::exists(dir_ + "/" + name);
}

RunResult Sandbox::run(const std::string& program, const std::string& keyboard,
                       const std::map<std::string, std::optional<std::string>>& env,
                       const std::string& subdir) const {
  Launch how;
  how.keyboard = keyboard;
  how.env = env;
  how.subdir = subdir;
  Child child = start(program, how);
  return finish(child);
}

namespace {

// With THARSIL_CAPTURE naming a folder, every plain run (keyboard text, no
// limits) leaves there a copy of its working folder as it was before the run,
// its keyboard, program and environment, so that tests/e2e/same_all.py can
// run the same cases with two builds and compare every file they leave.
void capture(const std::string& dir, const std::string& program, const Launch& how) {
  const char* to = std::getenv("THARSIL_CAPTURE");
  if (!to || !*to || !how.keyboard || how.screen_pipe || how.file_size_limit >= 0 ||
      how.open_files_limit >= 0)
    return;
  namespace fs = std::filesystem;
  static int count = 0;
  // The process id and a counter keep captures apart: process 4711 fills 4711-0, then 4711-1.
  const fs::path root = fs::path(to) / (std::to_string(getpid()) + "-" + std::to_string(count++));
  std::error_code ec;
  fs::create_directories(root / "dir", ec);
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    // Helper files of other runs in this sandbox are not part of the program's input.
    if (name.rfind(".keyboard-", 0) == 0 || name.rfind(".screen-", 0) == 0) continue;
    const fs::path rel = fs::relative(e.path(), dir, ec);
    if (e.is_directory()) fs::create_directories(root / "dir" / rel, ec);
    else if (e.is_regular_file()) fs::copy_file(e.path(), root / "dir" / rel, ec);
  }
  std::ofstream(root / "keyboard", std::ios::binary) << *how.keyboard;
  std::ofstream meta(root / "run", std::ios::binary);
  meta << "program " << fs::path(program).filename().string() << "\n";
  meta << "subdir " << how.subdir << "\n";
  for (const auto& [k, v] : how.env) meta << (v ? "set " + k + "=" + *v : "unset " + k) << "\n";
}

}  // namespace

Child Sandbox::start(const std::string& program, const Launch& how) const {
  // The capture comes before the keyboard file is written, so it holds the folder as the test
  // prepared it.
  capture(dir_, program, how);
  Child child;
  // The tag gives each run of this sandbox its own helper files: .keyboard-0, then .keyboard-1.
  child.tag = std::to_string(children_++);
  const std::string cwd = how.subdir.empty() ? dir_ : dir_ + "/" + how.subdir;
  const std::string in_path = dir_ + "/.keyboard-" + child.tag;
  const std::string out_path = dir_ + "/.screen-" + child.tag;
  if (how.keyboard) std::ofstream(in_path, std::ios::binary) << *how.keyboard;
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    const std::string key = v.substr(0, v.find('='));
    // Names set by the launch are dropped here, so a new value appears once and a nullopt leaves
    // the variable unset.
    if (key == "kvel" || key == "KVEL" || how.env.count(key)) continue;
    vars.push_back(v);
  }
  for (const auto& [k, v] : how.env)
    if (v) vars.push_back(k + "=" + *v);
  std::vector<char*> envp;
  // The pointers are taken only once vars is complete, as a later push_back could move the
  // strings.
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  int kb[2] = {-1, -1}, sc[2] = {-1, -1};
  // O_CLOEXEC keeps pipe ends from leaking into executed programs; a stray copy of a write end
  // would hold back the end of file. The copies made by dup2 lack the flag and survive execve.
  if (!how.keyboard && pipe2(kb, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (how.screen_pipe && pipe2(sc, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int in = how.keyboard ? open(in_path.c_str(), O_RDONLY) : kb[0];
    const int out =
        how.screen_pipe ? sc[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves without running the exit handlers or flushing the buffers inherited from the
    // test process.
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (how.file_size_limit >= 0) {
      struct rlimit lim {};
      // Reading the limit first keeps the hard limit; only the soft one changes, and it carries
      // over execve.
      getrlimit(RLIMIT_FSIZE, &lim);
      lim.rlim_cur = static_cast<rlim_t>(how.file_size_limit);
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (how.open_files_limit >= 0) {
      struct rlimit lim {};
      getrlimit(RLIMIT_NOFILE, &lim);
      lim.rlim_cur = static_cast<rlim_t>(how.open_files_limit);
      setrlimit(RLIMIT_NOFILE, &lim);
    }
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  child.pid = pid;
  if (kb[0] >= 0) close(kb[0]);
  // With the parent's copy of the write end open, reading the screen would never reach its end.
  if (sc[1] >= 0) close(sc[1]);
  child.keyboard = kb[1];
  child.screen = sc[0];
  return child;
}

RunResult Sandbox::finish(Child& child) const {
  // Closing the pipe gives a program still reading its keyboard an end of file, so it does not
  // wait forever.
  if (child.keyboard >= 0) close(child.keyboard);
  child.keyboard = -1;
  RunResult r;
  if (child.screen >= 0) {
    char buf[4096];
    // The pipe is emptied before the wait, because a program blocked on a full pipe could not
    // exit.
    for (ssize_t n; (n = ::read(child.screen, buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      child.screen_text.append(buf, static_cast<std::size_t>(n));
    }
    close(child.screen);
    child.screen = -1;
  }
  int st = 0;
  struct rusage ru {};
  wait4(child.pid, &st, 0, &ru);
  // A death by signal is reported as 128 plus its number, so signal 9 gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.max_rss_kb = ru.ru_maxrss;
  const std::string in_path = ".keyboard-" + child.tag, out_path = ".screen-" + child.tag;
  r.screen = exists(out_path) ? read(out_path) : child.screen_text;
  std::error_code ec;
  std::filesystem::remove(dir_ + "/" + in_path, ec);
  std::filesystem::remove(dir_ + "/" + out_path, ec);
  child.pid = -1;
  return r;
}

bool Sandbox::wait_for(Child& child, const std::string& text, double seconds) {
  return wait_for(
      child, [&](const std::string& s) { return s.find(text) != std::string::npos; }, seconds);
}

bool Sandbox::wait_for(Child& child, const std::function<bool(const std::string&)>& done,
                       double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The test runs on all text so far before any read, so text already received counts and a match
  // may span several reads.
  while (!done(child.screen_text)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd p {
      child.screen, POLLIN, 0
    };
    // A timeout or an interrupted poll goes back to recompute the time left.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(child.screen, buf, sizeof buf);
    if (n == 0) return false;
    if (n > 0) child.screen_text.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

void Sandbox::drain(Child& child) {
  for (;;) {
    struct pollfd p {
      child.screen, POLLIN, 0
    };
    // A zero timeout makes poll return at once, and reading only on POLLIN keeps read from
    // blocking.
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
    char buf[4096];
    const ssize_t n = ::read(child.screen, buf, sizeof buf);
    if (n <= 0) return;
    child.screen_text.append(buf, static_cast<std::size_t>(n));
  }
}

std::string tharsil_bin() {
  const char* p = std::getenv("THARSIL_BIN");
  // The environment variable takes precedence over the path compiled in.
  return p ? p : THARSIL_BIN_DEFAULT;
}

}  // namespace e2e
