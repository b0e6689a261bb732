/*
 * Cuts one mechanism line into words in a single left-to-right scan over a view of the caller's
 * string. Tabs are blanked and the last character before any comment is found first, since the
 * later searches are bounded by that position. Each pass takes one blank-delimited piece and
 * decides whether a slash value after it belongs to the same word.
 */
#include "solver/chemistry/mech_line.hpp"

#include <algorithm>
#include <string_view>

namespace chem {

void MECH_LINE(std::string& line, std::span<std::string> words, int& nword, int ilen, int wordlen) {
  nword = 0;
  const int n = std::min<int>(ilen, static_cast<int>(line.size()));
  if (n <= 0 || words.empty()) return;
  for (int i = 0; i < n; ++i)
    if (line[static_cast<std::size_t>(i)] == '\t') line[static_cast<std::size_t>(i)] = ' ';
  const std::string_view s(line.data(), static_cast<std::size_t>(n));
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos || s[first] == '!') return;
  const auto last_pos = s.substr(0, s.find('!')).find_last_not_of(' ');
  if (last_pos == std::string_view::npos) return;
  const std::size_t last = last_pos;
  const auto cut = [wordlen](std::string& w) {
    if (static_cast<int>(w.size()) > wordlen) w.resize(static_cast<std::size_t>(wordlen));
  };
  // The first slash at or after `from`, not beyond the last significant character.
  const auto slash_from = [&](std::size_t from) {
    const auto p = s.find('/', from);
    return (p == std::string_view::npos || p > last) ? last : p;
  };
  std::size_t pos = first;
  for (;;) {
    std::string& word = words[static_cast<std::size_t>(nword)];
    ++nword;
    auto blank = s.find(' ', pos + 1);
    const std::size_t end = (blank == std::string_view::npos || blank > last) ? last : blank - 1;
    // "O /16.0/" is stored as "O/16.0/", while "O/ 16.0/" keeps one blank: the two spellings give
    // different text.
    word.assign(s.substr(pos, end - pos + 1));
    if (end == last) break;
    const std::size_t next = s.find_first_not_of(' ', end + 1);
    const auto open = word.find('/');
    const bool opened = open != std::string::npos && word.find('/', open + 1) == std::string::npos;
    if (opened || (open == std::string::npos && s[next] == '/')) {
      const std::size_t close = slash_from(opened ? next : next + 1);
      if (opened) word += ' ';
      word.append(s.substr(next, close - next + 1));
      if (close == last) break;
      // Text remains here because close lies before last, so the search can't fail.
      pos = s.find_first_not_of(' ', close + 1);
    } else {
      pos = next;
    }
    cut(word);
    // With every slot filled, further words on the line are dropped.
    if (nword == static_cast<int>(words.size())) return;
  }
  cut(words[static_cast<std::size_t>(nword - 1)]);
}

}  // namespace chem
