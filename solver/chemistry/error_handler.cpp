#include "solver/chemistry/error_handler.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"

namespace chem {

namespace {

// The program's settings: headers and error numbers printed, a recoverable
// error ends the run, ten prints of one message, one error unit (the screen).
constexpr int CONTROL = 2;
constexpr int LIMIT = 10;
constexpr int LINE = 72;
constexpr std::size_t KEY = 20;

struct Entry {
  std::array<char, KEY> start{};
  int nerr = 0;
  int level = 0;
  int count = 0;
};

struct Table {
  std::array<Entry, 10> entries;
  int overflow = 0;
};

Table g_table;
int g_current = 0;

std::string_view head(std::string_view message, int length) {
  return message.substr(0, static_cast<std::size_t>(std::max(0, length)));
}

std::string key_of(std::string_view message) {
  std::string key(message.substr(0, std::min(message.size(), KEY)));
  key.resize(KEY, ' ');
  return key;
}

void screen(const rt::Format& f, std::initializer_list<rt::Item> items) {
  for (const std::string& r :
       rt::format_records(f, std::span<const rt::Item>(items.begin(), items.size())))
    rt::say_screen(r);
}

void print_table() {
  if (g_table.entries[0].count == 0) return;
  static const rt::Format row("(1X,A20,3I10)");
  static const rt::Format over("('0OTHER ERRORS NOT INDIVIDUALLY TABULATED=',I10)");
  rt::say_screen("0          ERROR MESSAGE SUMMARY");
  rt::say_screen(" MESSAGE START             NERR     LEVEL     COUNT");
  for (const Entry& e : g_table.entries) {
    if (e.count == 0) break;
    screen(row, {std::string_view(e.start.data(), KEY), e.nerr, e.level, e.count});
  }
  if (g_table.overflow != 0) screen(over, {g_table.overflow});
  rt::say_screen(" ");
}

[[noreturn]] void stop_run(std::string_view message, int nerr) {
  rt::fatal(
      {"The least-squares fit stopped on error number " + std::to_string(nerr) + ":", message});
}

}  // namespace

int XERR_NUMBER() { return g_current; }

void XERR_PRINT(std::string_view message, int length) {
  const std::string_view text = head(message, length);
  for (std::size_t p = 0; p < text.size(); p += LINE)
    rt::say_screen(" " + std::string(text.substr(p, LINE)));
}

void XERR_SUMRY(std::string_view message, int length, int nerr, int level, int& count) {
  if (length <= 0) {
    print_table();
    if (length == 0) g_table = Table{};
    return;
  }
  const std::string key = key_of(head(message, length));
  for (Entry& e : g_table.entries) {
    if (e.count == 0) {
      std::copy(key.begin(), key.end(), e.start.begin());
      e.nerr = nerr;
      e.level = level;
      e.count = count = 1;
      return;
    }
    if (std::string_view(e.start.data(), KEY) == key && e.nerr == nerr && e.level == level) {
      count = ++e.count;
      return;
    }
  }
  ++g_table.overflow;
  count = 1;
}

void XERROR(std::string_view message, int length, int nerr, int level, int ni, int i1, int i2,
            int nr, float r1, float r2) {
  int count = 0;
  if (length <= 0 || nerr == 0 || level < -1 || level > 2) {
    if (CONTROL > 0) {
      XERR_PRINT("FATAL ERROR IN...", 17);
      XERR_PRINT("XERROR -- INVALID INPUT", 23);
      XERR_PRINT("JOB ABORT DUE TO FATAL ERROR.", 29);
      XERR_SUMRY(" ", 0, 0, 0, count);
    } else {
      XERR_PRINT("XERROR -- INVALID INPUT", 23);
    }
    stop_run("XERROR -- INVALID INPUT", nerr);
  }
  const std::string_view text = head(message, length);
  g_current = nerr;
  XERR_SUMRY(text, length, nerr, level, count);
  const int k = std::abs(std::clamp(CONTROL, -2, 2));
  bool allowed = false;
  switch (level) {
    case -1:
      allowed = count <= std::min(1, LIMIT);
      break;
    case 0:
      allowed = count <= LIMIT;
      break;
    case 1:
      allowed = count <= LIMIT || k != 1;
      break;
    default:
      allowed = count <= std::max(1, LIMIT);
      break;
  }
  if ((level == 2 || CONTROL != 0) && allowed) {
    if (CONTROL > 0) {
      static constexpr std::array<std::string_view, 4> headers = {
          "WARNING MESSAGE...THIS MESSAGE WILL ONLY BE PRINTED ONCE.", "WARNING IN...",
          "RECOVERABLE ERROR IN...", "FATAL ERROR IN..."};
      XERR_PRINT(" ", 1);
      const std::string_view h = headers[static_cast<std::size_t>(level + 1)];
      XERR_PRINT(h, static_cast<int>(h.size()));
    }
    XERR_PRINT(text, length);
    static const rt::Format ival("(11X,'IN ABOVE MESSAGE, I',I1,'=',I10)");
    static const rt::Format rval("(11X,'IN ABOVE MESSAGE, R',I1,'=',E18.8)");
    static const rt::Format number("(' ERROR NUMBER =',I10)");
    if (ni >= 1) screen(ival, {1, i1});
    if (ni >= 2) screen(ival, {2, i2});
    if (nr >= 1) screen(rval, {1, r1});
    if (nr >= 2) screen(rval, {2, r2});
    if (CONTROL > 0) screen(number, {nerr});
  }
  if (level != 2 && !(level == 1 && k == 2)) return;
  if (CONTROL > 0 && count <= std::max(1, LIMIT)) {
    XERR_PRINT(level == 2 ? "JOB ABORT DUE TO FATAL ERROR." : "JOB ABORT DUE TO UNRECOVERED ERROR.",
               level == 2 ? 29 : 35);
    XERR_SUMRY(" ", -1, 0, 0, count);
  }
  stop_run(text, nerr);
}

}  // namespace chem
