#include "runtime/platform.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "runtime/message.hpp"
#include "runtime/units.hpp"

namespace rt {

namespace {

volatile sig_atomic_t stop_signal_seen = 0;

extern "C" void note_stop_signal(int sig) { stop_signal_seen = sig; }

// SIGINT and SIGTERM to the flag; with `restart` false a blocked read of the
// keyboard returns so that the run can stop.
void set_stop_handlers(bool restart) {
  struct sigaction sa {};
  sa.sa_handler = note_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = restart ? SA_RESTART : 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// While the keyboard is read, a stop signal ends the wait.
struct KeyboardWait {
  KeyboardWait() { set_stop_handlers(false); }
  ~KeyboardWait() { set_stop_handlers(true); }
};

}  // namespace

void catch_signals() {
  signal(SIGXFSZ, SIG_IGN);
  set_stop_handlers(true);
}

int stop_signal() { return stop_signal_seen; }

void stop_for_signal(std::string_view when) {
  const int sig = stop_signal_seen;
  say(std::string(" Run stopped by ") + (sig == SIGINT ? "SIGINT " : "SIGTERM ") +
      std::string(when));
  stop(128 + sig);
}

void first_step() {
  if (stop_signal() != 0) stop_for_signal("before the first step.");
  units::keep_created_files();
}

void stopped_after_step(int step) {
  stop_for_signal("after step " + std::to_string(step) + "; its restart file is written.");
}

std::string keyboard_line(std::string_view asking_for) {
  units::flush(6);
  std::string line;
  units::Result got;
  {
    const KeyboardWait wait;
    got = stop_signal() != 0 ? units::Result::Error : units::read_line(KEYBOARD, line);
  }
  if (stop_signal() != 0) stop_for_signal("while waiting for " + std::string(asking_for) + ".");
  switch (got) {
    case units::Result::Ok:
      return line;
    case units::Result::End:
      fatal({"End of keyboard input while waiting for " + std::string(asking_for)});
    case units::Result::Error:
      break;
  }
  fatal({"Error reading keyboard input while waiting for " + std::string(asking_for)});
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

namespace {
struct tm local_now(long* millis) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  localtime_r(&ts.tv_sec, &t);
  if (millis) *millis = ts.tv_nsec / 1'000'000;
  return t;
}
}  // namespace

double seconds_since_midnight() {
  long ms = 0;
  struct tm t = local_now(&ms);
  long s = t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec;
  return (s * 1000 + ms) / 1000.0;
}

std::string run_date() {
  static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm t = local_now(nullptr);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%s-%02d", t.tm_mday, months[t.tm_mon % 12],
                (t.tm_year + 1900) % 100);
  return buf;
}

std::vector<std::string> list_files(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) fatal({"Cannot list the files of directory \"" + dir + "\"", ec.message()});
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code fec;
    if (it->is_regular_file(fec)) names.push_back(it->path().filename().string());
  }
  if (ec) fatal({"Cannot list the files of directory \"" + dir + "\"", ec.message()});
  std::sort(names.begin(), names.end());
  return names;
}

bool leads_outside(std::string_view name) {
  if ((!name.empty() && name[0] == '/') || name.find('\0') != std::string_view::npos) return true;
  for (std::size_t b = 0; b <= name.size();) {
    std::size_t e = name.find('/', b);
    if (e == std::string_view::npos) e = name.size();
    if (name.substr(b, e - b) == "..") return true;
    b = e + 1;
  }
  return false;
}

namespace {

constexpr const char* kLockFile = "tharsil.lock";
int lock_fd = -1;
std::string lock_text;  // what the lock file says of this run

std::string clock_time() {
  const double s = seconds_since_midnight();
  const long t = static_cast<long>(s);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", t / 3600 % 24, t / 60 % 60, t % 60);
  return buf;
}

[[noreturn]] void lock_failed(const char* what, int e) {
  fatal({std::string("Cannot ") + what + " the lock file \"" + kLockFile +
             "\" of the working directory: " + std::strerror(e),
         "Program stop"});
}

// The lock file's text; it is informative only, so a failed write does not
// stop the run.
void write_lock_text() {
  const std::string text = lock_text + "\n";
  if (ftruncate(lock_fd, 0) != 0) return;
  if (pwrite(lock_fd, text.data(), text.size(), 0) < 0) return;
}

// The record a run writes into the lock: "process N, started dd-Mon-yy
// hh:mm:ss" and, once the deck is read, ", deck ..." on one line.
bool lock_record(std::string_view text) {
  constexpr std::string_view head = "process ";
  if (text.substr(0, head.size()) != head) return false;
  std::size_t p = head.size();
  const std::size_t digits = p;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
  constexpr std::string_view started = ", started ";
  if (p == digits || text.substr(p, started.size()) != started) return false;
  const std::size_t end = text.find('\n');
  return end == std::string_view::npos || end + 1 == text.size();
}

}  // namespace

bool lock_directory(std::string& holder) {
  // A run that ends removes the file while it holds the lock: a lock taken
  // on a file that is no longer the one of that name is taken again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) lock_failed("open", errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      if (e != EWOULDBLOCK) {
        ::close(fd);
        lock_failed("lock", e);
      }
      // The holder writes its line just after it took the lock: give it up
      // to a second to do so.
      char buf[512];
      ssize_t n = 0;
      for (int wait = 0; wait < 100; ++wait) {
        n = pread(fd, buf, sizeof buf - 1, 0);
        if (n > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::close(fd);
      holder.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
      while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
      return false;
    }
    struct stat held {
    }, named{};
    if (fstat(fd, &held) == 0 && stat(kLockFile, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      // What a run that is gone left (its record, or nothing if it died at
      // once) is replaced; any other text is a user's file.
      char buf[512];
      const ssize_t n = pread(fd, buf, sizeof buf, 0);
      if (n > 0 && !lock_record(std::string_view(buf, static_cast<std::size_t>(n)))) {
        ::close(fd);
        fatal({std::string("The file \"") + kLockFile +
                   "\" of the working directory is not a lock of this program:",
               "a run would replace it and delete it when it ends.",
               "Rename or move it, or run in another directory.",
               "Program stop"});
      }
      lock_fd = fd;
      lock_text =
          "process " + std::to_string(getpid()) + ", started " + run_date() + " " + clock_time();
      write_lock_text();
      return true;
    }
    ::close(fd);
  }
  lock_failed("lock", EAGAIN);
}

void describe_run(std::string_view what) {
  if (lock_fd < 0) return;
  lock_text += ", " + std::string(what);
  write_lock_text();
}

void unlock_directory() {
  if (lock_fd < 0) return;
  ::unlink(kLockFile);
  ::close(lock_fd);
  lock_fd = -1;
  lock_text.clear();
}

}  // namespace rt
