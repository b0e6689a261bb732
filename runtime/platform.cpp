#include "runtime/platform.hpp"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/message.hpp"
#include "runtime/units.hpp"

namespace rt {

std::string keyboard_line(std::string_view asking_for) {
  units::flush(6);
  std::string line;
  switch (units::read_line(KEYBOARD, line)) {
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

}  // namespace rt
