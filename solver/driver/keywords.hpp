// Keyword tables of the deck sections.  A table word of n characters matches
// a deck word whose first n characters are the word's, so longer deck words
// match too ("iteration" is "iter", "pressure" is "pr").
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"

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

// The index of the first row of `rows` one of whose `words` begins `key`, or
// -1.  A row lists a key with its aliases; its unused places stay empty.
template <class Row, std::size_t N>
constexpr int row_of(std::string_view key, const Row (&rows)[N]) {
  for (std::size_t k = 0; k < N; ++k)
    for (std::string_view w : rows[k].words)
      if (begins(key, w)) return static_cast<int>(k);
  return -1;
}

// Every word of a key table, aliases included, in the table's order.
template <class Row, std::size_t N>
std::vector<std::string_view> words_of(const Row (&rows)[N]) {
  std::vector<std::string_view> out;
  for (const Row& r : rows)
    for (std::string_view w : r.words)
      if (!w.empty()) out.push_back(w);
  return out;
}

// The word of `known` nearest to `word`: the fewest letters changed, added,
// removed or swapped with a neighbour, each table word compared with as many
// letters of `word` as it has (the tables read keys by their first letters).
// Empty when no word lies within half its length.
std::string_view nearest_word(std::string_view word, std::span<const std::string_view> known);

// Stops the run: the deck word `word` is no `kind` ("keyword", "value of
// meth") of the section `header` ("*flcn"); the message quotes the deck line
// just read, its number and the nearest known word.
[[noreturn]] void unknown_word(std::string_view kind, std::string_view word,
                               std::string_view header, std::string_view line,
                               std::span<const std::string_view> known);

// The code of the last entry whose word begins `key`, or `none`.
int last_match(std::string_view key, std::span<const Entry> table, int none);

// Stops the run: the key of a section line found no number of the kind it
// takes on that line.  `section` names the section ("flow-control"), `line`
// is the deck line, `key` the key word; `integer` tells the kind wanted.
[[noreturn]] void missing_value(std::string_view section, std::string_view line,
                                std::string_view key, bool integer);

struct KeyLine;
// Stops the run: the value of a key line is one no run can take (`why`
// says what the key needs); the message names the line and its place.
[[noreturn]] void bad_value(const KeyLine& line, std::string_view why);

// One key line of a section as ITEG split it: the line, its key word and
// the counts of its integers and reals, whose values are in ITEG_ITEMS.
struct KeyLine {
  std::string_view section;  // "flow-control", for messages
  std::string_view text;     // the deck line
  std::string_view key;
  int ni = 0, nr = 0;

  // The line's k-th integer or real; a line with fewer stops the run.
  int32_t integer(int k = 1) const {
    if (ni < k) missing_value(section, text, key, true);
    return ITEG_ITEMS.IITEM[static_cast<std::size_t>(k)];
  }
  double real(int k = 1) const {
    if (nr < k) missing_value(section, text, key, false);
    return ITEG_ITEMS.RITEM[static_cast<std::size_t>(k)];
  }
};

// The control value a key sets: an integer member from the line's first
// integer, or a real member from its first real.
struct Target {
  int32_t Control::*integer = nullptr;
  double Control::*real = nullptr;
  constexpr Target() = default;
  constexpr Target(int32_t Control::*m) : integer(m) {}
  constexpr Target(double Control::*m) : real(m) {}
};

// One row of a key table: the key's words (a key with its aliases, each
// compared on its own length), the control value it sets and what else the
// key does (`also`, run after the value is set; it may read more of the
// line).
template <std::size_t Words>
struct Key {
  std::string_view words[Words];
  Target sets{};
  void (*also)(const KeyLine& line) = nullptr;
};

template <std::size_t Words>
void apply(const Key<Words>& key, const KeyLine& line) {
  if (key.sets.integer) C.*key.sets.integer = line.integer();
  if (key.sets.real) C.*key.sets.real = line.real();
  if (key.also) key.also(line);
}

}  // namespace tharsil::keys
