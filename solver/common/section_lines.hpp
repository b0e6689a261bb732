// The shared start of the bulk section readers, which write their lines to
// the section file as one block behind a card: the section file and card
// checks, the block, the line loop, the message for a bad line and node
// ranges.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/deck_lines.hpp"
#include "solver/common/globals.hpp"

namespace tharsil::section_lines {

// Stops the run: `section` ("Particle section") found `why` in `line`, the
// deck line just read.
[[noreturn]] inline void bad_line(std::string_view section, std::string_view why,
                                  const std::string& line) {
  rt::fatal({std::string(section) + ": " + std::string(why), "in the line: " + trim_right(line),
             "(line " + std::to_string(rt::units::record_number(U.INP)) + " of \"" +
                 rt::units::file_name(U.INP) + "\")"});
}

// The execution section opens the section file; a section that writes to it
// must come after that one.
inline void require_section_file(std::string_view section) {
  if (!rt::units::is_open(U.ISECT))
    rt::fatal(
        {"The " + std::string(section) + " section comes before the execution section (*exec),",
         "which opens the section file: put the *exec section first."});
}

// True when an earlier section appended the card `name`.
inline bool card_listed(std::string_view name) {
  for (int k = C.ICARD1; k <= C.NCARD; ++k)
    if (card(k).compare(0, name.size(), name) == 0 &&
        (name.size() >= CARD_LEN || card(k)[name.size()] == ' '))
      return true;
  return false;
}

// The read-back of a card reads the count of records its last section set,
// so a second section of a kind would be read wrongly: it is refused.
inline void refuse_repeat(std::string_view name, std::string_view section,
                          const std::string& header) {
  if (card_listed(name))
    rt::fatal(
        {"The deck holds a second " + std::string(section) + " section: " + trim_right(header),
         "Give all its lines in one section."});
}

// A section's block in the section file: its card and where its lines
// start.  close() puts the block's size into the card, from which the replay
// reads the block or steps over it.
class Block {
 public:
  explicit Block(std::string_view name)
      : k_(C.NCARD + 1), first_line_(rt::units::record_number(U.ISECT)) {
    append_card(name);
  }
  void close(int64_t records) const {
    set_card_count(k_, records, rt::units::record_number(U.ISECT) - first_line_);
  }

 private:
  int k_;
  long first_line_;
};

// The block of a `section` ("element") behind the card `name`, after the
// execution section opened the section file.
inline Block open_block(std::string_view name, std::string_view section) {
  require_section_file(section);
  return Block(name);
}

// As open_block, for a section the deck holds once (`header` is its header
// line): a second one is refused.
inline Block open_single_block(std::string_view name, std::string_view section,
                               const std::string& header) {
  refuse_repeat(name, section, header);
  return open_block(name, section);
}

// Node and element numbers index tables of one word a number: a number above
// this one is refused where it is read, not found short of memory later.
inline constexpr int32_t kLargestNumber = 100000000;
inline std::string too_large(std::string_view what) {
  return std::string(what) + " numbers above " + std::to_string(kLargestNumber) +
         " do not fit the memory (the tables hold a word for every number up to the largest)";
}

// A body line split by ITEG: the line as read (leading blanks removed) and
// the counts of its integers, reals and words, whose values are in
// ITEG_ITEMS.
struct Split {
  std::string line;
  int ni = 0, nr = 0, nw = 0;
};

// A line of numbers holding a word ("abc", "nan") stops the run.
inline void refuse_words(std::string_view section, const Split& l) {
  if (l.nw > 0)
    bad_line(section,
             "\"" + trim_right(ITEG_ITEMS.WITEM[1]) +
                 "\" stands where a number belongs (a real is written with a decimal point)",
             l.line);
}

// The line loop of a section: reads its body lines (blank and comment lines
// skipped), echoes each with (1X,A80) when `echo`, splits it and hands it to
// `body`.  Returns with the next header in card.
template <class Body>
void each_line(std::string& card, bool echo, Body&& body) {
  Split s;
  while (next_body_line(card)) {
    if (echo) echo_card(card);
    s.line = card;
    ITEG(card, ITEG_ITEMS, s.ni, s.nr, s.nw);
    body(static_cast<const Split&>(s));
  }
}

// Reads past a section's body lines, echoing each when `echo`.
inline void pass_over(std::string& card, bool echo) {
  while (next_body_line(card))
    if (echo) echo_card(card);
}

// A node range N1, N2, N3 (first node, last node, step).
struct Range {
  int32_t n1 = 0, n2 = 0, n3 = 1;
  // Nodes of the range: |N2 - N1| / |N3| + 1.
  int64_t size() const { return std::llabs(int64_t(n2) - n1) / std::llabs(int64_t(n3)) + 1; }
};

// The range of a line with `ni` integers: one integer is the single node N1
// (N2 = N1, N3 = 1); two give N1 and N2 with the step 1; three give all
// three.  A line without an integer, with more than three (a value written
// without its decimal point), with a node number below 1 or a zero step
// stops the run.
inline Range node_range(const ItegItems& it, int ni, std::string_view section,
                        const std::string& line) {
  if (ni == 0)
    bad_line(section, "the line gives no node range (first node, last node, step)", line);
  if (ni > 3)
    bad_line(
        section,
        "the line holds more than three integers (first node, last node, step): write values with a "
        "decimal point",
        line);
  Range r{it.IITEM[1], it.IITEM[1], 1};
  if (ni >= 2) r.n2 = it.IITEM[2];
  if (ni >= 3) r.n3 = it.IITEM[3];
  if (r.n1 <= 0 || r.n2 <= 0) bad_line(section, "node numbers must be positive", line);
  if (r.n1 > kLargestNumber || r.n2 > kLargestNumber) bad_line(section, too_large("node"), line);
  if (r.n3 == 0) bad_line(section, "the step of the node range is zero", line);
  if ((int64_t(r.n2) - r.n1) * r.n3 < 0)
    bad_line(section, "the range runs against its step and covers no node", line);
  return r;
}

// Adds a range's nodes to an estimated count, stopping the run when the sum
// leaves the 32-bit range.
inline void add_range_size(int32_t& count, const Range& r, std::string_view section,
                           const std::string& line) {
  const int64_t sum = int64_t(count) + r.size();
  if (sum > INT32_MAX) bad_line(section, "the groups name more than 2147483647 nodes", line);
  count = static_cast<int32_t>(sum);
}

}  // namespace tharsil::section_lines
