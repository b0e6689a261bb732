#include "solver/chemistry/declarations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/units.hpp"

namespace chem {
namespace {

constexpr int LOG = 78;

// Rows expected as gfortran writes (25X,I3,'. ',A4,G15.6).

struct Declared {
  std::vector<std::string> names;
  std::vector<double> values;
  int count = 0;
  bool error = false;
  std::string log;
};

std::vector<std::string> words_of(std::initializer_list<const char*> ws) {
  std::vector<std::string> out;
  for (const char* w : ws) {
    std::string s(w);
    s.resize(80, ' ');
    out.push_back(s);
  }
  return out;
}

Declared declare(std::initializer_list<std::initializer_list<const char*>> lines, int capacity,
                 bool elements) {
  rt::units::open_memory(LOG);
  Declared d;
  d.names.assign(static_cast<std::size_t>(capacity), std::string(16, ' '));
  d.values.assign(static_cast<std::size_t>(capacity), 0.0);
  for (auto line : lines) {
    const std::vector<std::string> w = words_of(line);
    const int before = d.count;
    MECH_NAMES(w, static_cast<int>(w.size()), capacity, d.names, d.values, d.count, d.error, LOG);
    if (elements) complete_weights(d.names, d.values, before, d.count, d.error, LOG);
  }
  d.log = rt::units::memory_text(LOG);
  rt::units::close(LOG);
  return d;
}

TEST(Declarations, ElementWeightsAndRows) {
  const Declared d = declare({{"H", "O", "N", "AR"}}, 20, true);
  EXPECT_FALSE(d.error);
  ASSERT_EQ(d.count, 4);
  EXPECT_EQ(d.values[0], 1.00797);
  EXPECT_EQ(d.values[1], 15.9994);
  EXPECT_EQ(d.values[2], 14.0067);
  EXPECT_EQ(d.values[3], 39.948);
  EXPECT_EQ(d.log,
            "                           1. H       1.00797    \n"
            "                           2. O       15.9994    \n"
            "                           3. N       14.0067    \n"
            "                           4. AR      39.9480    \n");
}

TEST(Declarations, SymbolTable) {
  struct Case {
    const char* name;
    double weight;
  };
  const Case cases[] = {{"H", 1.00797}, {"he", 4.0026},  {"CL35", 35.453}, {"E", 0.000545},
                        {"D", 2.0141},  {"ER", 167.26},  {"ES", 254},      {"EU", 151.96},
                        {"W", 183.85},  {"U", 238.03},   {"PA", 231},      {"TM", 168.934},
                        {"FM", 253},    {"I", 126.9044}, {"XY", 0},        {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(table_weight(c.name), c.weight) << c.name;
}

TEST(Declarations, NameListFaults) {
  struct Case {
    std::initializer_list<std::initializer_list<const char*>> lines;
    bool elements;
    int count;
    bool error;
    std::vector<std::string> names;
    std::vector<double> values;
    std::string log;
  };
  const Case cases[] = {
      {{{"O/16.0/", "N/0/", "h"}},
       true,
       3,
       false,
       {"O", "N", "h"},
       {16.0, 14.0067, 1.00797},
       "                           1. O       16.0000    \n"
       "                           2. N       14.0067    \n"
       "                           3. h       1.00797    \n"},
      {{{"XY"}},
       true,
       1,
       true,
       {"XY"},
       {0.0},
       "                           1. XY      0.00000    \n"
       "      Error...no atomic weight for element XY              \n"},
      {{{"O/abc/"}},
       true,
       1,
       true,
       {"O"},
       {15.9994},
       "abc\n!! ERROR IN DATA STATEMENT NUMBER  1\nSYNTAX ERROR, OR ILLEGAL VALUE\n"
       "                           1. O       15.9994    \n"},
      {{{"H2", "O2", "H2"}},
       false,
       2,
       false,
       {"H2", "O2"},
       {0, 0},
       "      Warning...duplicate array element ignored...H2\n"},
      {{{"H2", "O2", "END", "N2"}, {"N2"}}, false, 3, false, {"H2", "O2", "N2"}, {0, 0, 0}, ""},
      {{{"/16.0/"}}, false, 0, true, {}, {}, "      Error...misplaced value.../16.0/\n"},
      {{{"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"}},
       false,
       1,
       true,
       {"ABCDEFGHIJKLMNOP"},
       {0},
       "      Error...character array element name too long...ABCDEFGHIJKLMNOPQ\n"},
      {{{"A", "B", "C"}},
       false,
       2,
       true,
       {"A", "B"},
       {0, 0},
       "      Error...character array size too small for  ...C\n"},
  };
  for (const Case& c : cases) {
    const int capacity = c.log.find("too small") != std::string::npos ? 2 : 20;
    const Declared d = declare(c.lines, capacity, c.elements);
    EXPECT_EQ(d.count, c.count) << c.log;
    EXPECT_EQ(d.error, c.error) << c.log;
    EXPECT_EQ(d.log, c.log);
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      std::string n = c.names[i];
      n.resize(16, ' ');
      EXPECT_EQ(d.names[i], n);
      EXPECT_EQ(d.values[i], c.values[i]) << n;
    }
  }
}

}  // namespace
}  // namespace chem
