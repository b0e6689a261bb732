#include "solver/driver/keywords.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"

namespace tharsil::keys {

int last_match(std::string_view key, std::span<const Entry> table, int none) {
  int code = none;
  for (const Entry& e : table)
    if (begins(key, e.word)) code = e.code;
  return code;
}

namespace {
std::string_view trimmed(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}
}  // namespace

namespace {
// Edit distance with transpositions of neighbours ("itre" is one from "iter").
std::size_t distance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::size_t> d((n + 1) * (m + 1));
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * (m + 1) + j]; };
  for (std::size_t i = 0; i <= n; ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= m; ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  return at(n, m);
}
}  // namespace

std::string_view nearest_word(std::string_view word, std::span<const std::string_view> known) {
  std::string_view best;
  std::size_t best_d = 0;
  for (std::string_view w : known) {
    const std::size_t d = distance(word.substr(0, std::max(w.size(), std::size_t{1})), w);
    if (2 * d > std::max<std::size_t>(w.size(), 2)) continue;
    if (best.empty() || d < best_d) best = w, best_d = d;
  }
  return best;
}

void unknown_word(std::string_view kind, std::string_view word, std::string_view header,
                  std::string_view line, std::span<const std::string_view> known) {
  const std::string_view near = nearest_word(word, known);
  std::string what = "unknown " + std::string(kind) + " " + std::string(trimmed(word)) + " in " +
                     std::string(header) + ", line " +
                     std::to_string(rt::units::record_number(U.INP));
  what += near.empty() ? "; no word of the section comes near it."
                       : "; did you mean " + std::string(near) + "?";
  rt::fatal({"  " + std::string(trimmed(line)), what});
}

void missing_value(std::string_view section, std::string_view line, std::string_view key,
                   bool integer) {
  const std::string where = "The " + std::string(section) + " line";
  const std::string text = "  " + std::string(trimmed(line));
  const std::string what =
      "gives the key \"" + std::string(trimmed(key)) + "\" no " +
      (integer ? "integer value (an integer is written without a decimal point)."
               : "real value (a real is written with a decimal point, as 2. or 0.5).");
  rt::fatal({where, text, what});
}

void bad_value(const KeyLine& line, std::string_view why) {
  rt::fatal({"The " + std::string(line.section) + " line", "  " + std::string(trimmed(line.text)),
             "(line " + std::to_string(rt::units::record_number(U.INP)) + " of \"" +
                 rt::units::file_name(U.INP) + "\") gives a value no run can take:",
             std::string(why)});
}

}  // namespace tharsil::keys
