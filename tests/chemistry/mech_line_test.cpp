#include "solver/chemistry/mech_line.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace chem {
namespace {

TEST(MechLine, WordsAndSlashValues) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"O /16.0/ H", {"O/16.0/", "H"}},
      {"O/ 16.0/ H", {"O/ 16.0/", "H"}},
      {"H2 O2 ! comment", {"H2", "O2"}},
      {"H2!x y", {"H2"}},
      {"\tH2\tO2", {"H2", "O2"}},
      {"\t\t", {}},
      {"\t ! only a comment", {}},
      {"LOW /1.0 2.0 3.0/", {"LOW/1.0 2.0 3.0/"}},
      {"H2 + O2 = 2OH", {"H2", "+", "O2", "=", "2OH"}},
      {"H2/2.5/ H2O/ 12.0 /AR/0.7/", {"H2/2.5/", "H2O/ 12.0 /", "AR/0.7/"}},
      {"LOW /1.0 2.0", {"LOW/1.0 2.0"}},  // an open value takes the rest
      {"O/ 16.0 H", {"O/ 16.0 H"}},
      {"DUP", {"DUP"}},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    line.resize(80, ' ');
    std::array<std::string, 40> words;
    int nword = -1;
    MECH_LINE(line, words, nword, static_cast<int>(c.line.size()), 80);
    ASSERT_EQ(nword, static_cast<int>(c.words.size())) << c.line;
    for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(words[i], c.words[i]) << c.line;
    EXPECT_EQ(line.find('\t', 0), std::string::npos) << c.line;
  }
  std::string line(80, ' ');
  std::array<std::string, 40> words;
  int nword = -1;
  MECH_LINE(line, words, nword, 0, 80);
  EXPECT_EQ(nword, 0);
  line = std::string(80, 'X');
  MECH_LINE(line, words, nword, 80, 16);
  EXPECT_EQ(nword, 1);
  EXPECT_EQ(words[0], std::string(16, 'X'));  // cut to the word length
}

}  // namespace
}  // namespace chem
