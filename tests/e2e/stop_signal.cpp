#include "tests/e2e/stop_signal.hpp"

#include <filesystem>
#include <regex>
#include <sstream>

namespace e2e {

int step_line_count(const std::string& text) {
  static const std::regex step(R"(^ *\d+ +-?\d?\.\d{6}E[-+]\d\d +\d+ )");
  std::istringstream in(text);
  int n = 0;
  for (std::string l; std::getline(in, l);)
    if (std::regex_search(l, step)) ++n;
  return n;
}

SignalStop stop_by_signal(const Sandbox& box,
                          const std::map<std::string, std::optional<std::string>>& env,
                          int after, int sig) {
  Launch how;
  how.env = env;
  how.screen_pipe = true;
  Child c = box.start(tharsil_bin(), how);
  const bool came =
      Sandbox::wait_for(c, [&](const std::string& s) { return step_line_count(s) >= after; }, 120);
  kill(c.pid, sig);
  SignalStop s;
  s.result = box.finish(c);
  if (!came) return s;
  static const std::regex message(
      R"( Run stopped by SIG\w+ after step (\d+); its restart file is written\.)");
  std::smatch m;
  if (std::regex_search(s.result.screen, m, message)) s.step = std::stoi(m[1]);
  return s;
}

::testing::AssertionResult stopped_after_a_step(const Sandbox& box, const SignalStop& s, int sig) {
  const std::string& screen = s.result.screen;
  const std::string tail = screen.substr(screen.size() > 2500 ? screen.size() - 2500 : 0);
  if (s.result.status != 128 + sig)
    return ::testing::AssertionFailure() << "exit " << s.result.status << "\n" << tail;
  const std::string name = sig == SIGINT ? "SIGINT" : "SIGTERM";
  const std::string line = " Run stopped by " + name + " after step " + std::to_string(s.step) +
                           "; its restart file is written.";
  if (s.step <= 0 || screen.find(line) == std::string::npos)
    return ::testing::AssertionFailure() << "no stop message\n" << tail;
  if (box.read("outp.log").find(line) == std::string::npos)
    return ::testing::AssertionFailure() << "the log lacks the stop message";
  if (step_line_count(screen) != s.step)
    return ::testing::AssertionFailure()
           << step_line_count(screen) << " step lines for a stop after step " << s.step;
  for (const auto& e : std::filesystem::directory_iterator(box.dir())) {
    const std::string f = e.path().filename().string();
    if (f == "tharsil.lock" || (f.size() > 4 && f.ends_with(".tmp") && f != "lint.tmp" &&
                                f != "bcds.tmp" && f != "chemk.tmp" && f != "part.tmp"))
      return ::testing::AssertionFailure() << "left behind: " << f;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace e2e
