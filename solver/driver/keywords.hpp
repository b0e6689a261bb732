// Keyword tables of the deck sections.  A table word of n characters matches
// a deck word whose first n characters are the word's, so longer deck words
// match too ("iteration" is "iter", "pressure" is "pr").
#pragma once
#include <span>
#include <string_view>

namespace tharsil::keys {

struct Entry {
  std::string_view word;
  int code;
};

// True when `text` begins with `word` (case-sensitive; deck words reach the
// tables lower-cased).  An empty word matches nothing.
constexpr bool begins(std::string_view text, std::string_view word) {
  return !word.empty() && text.substr(0, word.size()) == word;
}

// The code of the first entry whose word begins `key`, or `none`.
int first_match(std::string_view key, std::span<const Entry> table, int none);
// The code of the last such entry, or `none`.
int last_match(std::string_view key, std::span<const Entry> table, int none);

// Stops the run: the key of a section line found no number of the kind it
// takes on that line.  `section` names the section ("flow-control"), `line`
// is the deck line, `key` the key word; `integer` tells the kind wanted.
[[noreturn]] void missing_value(std::string_view section, std::string_view line,
                                std::string_view key, bool integer);

}  // namespace tharsil::keys
