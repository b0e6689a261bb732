// Test fixture: a fresh temporary working directory, globals at their load
// values, and the screen and log captured in memory.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

// The text with trailing blanks removed.
std::string rtrim(const std::string& s);
// The lines of a captured text, each with its trailing blanks removed.
std::vector<std::string> lines_of(const std::string& text);
// The integers of a text, in order (whitespace between them).
std::vector<int64_t> ints_of(const std::string& text);
// The lines of a text, kept as they are (no trimming).
std::vector<std::string> raw_lines(const std::string& text);
// The lines of `text` from `before` lines ahead of the line `marker` to the
// end; none when no such line stands `before` or more lines down.
std::vector<std::string> from_marker(const std::string& text, const std::string& marker,
                                     std::size_t before);

class RunFixture : public ::testing::Test {
 protected:
  // A fresh working directory and state for the next case of a table.
  void fresh() {
    TearDown();
    SetUp();
  }

  void SetUp() override;
  void TearDown() override;

  // Writes a text file in the working directory.
  void write_file(const std::string& name, const std::string& text);
  std::string read_file(const std::string& name) const;
  // The file `name` as its units have written it so far (each unit flushed first).
  std::string unit_text(int unit, const std::string& name) const;
  std::string unit_text(std::initializer_list<int> units, const std::string& name) const;
  bool exists(const std::string& name) const;
  // Opens `text` as the deck on unit 24 (written to "deck.thr").
  void open_deck(const std::string& text);
  // Feeds keyboard lines to unit 5.
  void keyboard(const std::string& text);
  std::string screen() const;
  std::string log() const;
  std::vector<std::string> screen_lines() const;

  std::string dir_;
  std::string old_dir_;
};

}  // namespace testing_support
