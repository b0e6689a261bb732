// Restart file written and read back, the files that must not be read into
// this run, and the boundary-node table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/mesh/restart.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;

class Restart : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    set_card(5, "data.run");
    set_card(3, "s8.run");
    C.IDEF = 4;
    C.IDIM = 2;
  }

  // Runs `f`, expecting it to stop the run; returns the screen text.
  template <class F>
  std::string stops(F f) {
    EXPECT_THROW(f(), rt::Stop);
    return screen();
  }
};

TEST_F(Restart, ValuesReadBackBitForBit) {
  const std::vector<double> values = {
      1.0,
      -0.0,
      0.1,
      1.0 / 3.0,
      -2.718281828459045,
      6.02214076e23,
      1e-300,
      1e308,
      std::numeric_limits<double>::denorm_min(),
      5e-324 * 3,
      123456789.123456789,
      -1e-5,
      0.7071067811865476,
      2.5e-7,
      99999.99999999999,
      1.7976931348623157e308,
  };
  C.INODE = 4;
  const std::vector<int32_t> numbers = {10, 20, 30, 123456789};
  RESTART_WR(values, numbers);

  const std::string text = read_file("data.run");
  EXPECT_EQ(text.substr(0, text.find('\n')), "           4  4");

  std::vector<double> back(values.size(), 42.0);
  // values of any kind: records that are no compressible state (in a run
  // whose problem words are still the compressible defaults)
  RESTART_RD(back, FlowRecord::incompressible, numbers);
  for (std::size_t k = 0; k < values.size(); ++k)
    EXPECT_EQ(std::bit_cast<uint64_t>(back[k]), std::bit_cast<uint64_t>(values[k]))
        << k << " " << values[k];
  const auto lines = screen_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " Reading data from previous calculation");
  EXPECT_EQ(log(), screen());
}

TEST_F(Restart, FilesThatDoNotFitTheRunStopIt) {
  // A compressible state: density, two momenta, energy at each node.
  C.INODE = 3;
  C.GAM = 1.4;
  const std::vector<double> values = {1.0, 0.5, 0.0, 3.0, 1.5, 0.0, 0.5, 3.0, 2.0, 0.0, 0.0, 4.0};
  RESTART_WR(values, std::vector<int32_t>{1, 2, 3});
  const std::string good = read_file("data.run");
  // The value k (0-based) of node n's record replaced by `text`.
  const auto with_value = [&](int n, int k, const std::string& text) {
    std::istringstream in(good);
    std::string out, line;
    std::getline(in, line);
    out = line + "\n";
    for (int i = 1; std::getline(in, line); ++i) {
      if (i == n) {
        std::istringstream items(line);
        std::vector<std::string> t;
        for (std::string w; items >> w;) t.push_back(w);
        t[static_cast<std::size_t>(k + 1)] = text;
        line.clear();
        for (const auto& w : t) line += " " + w;
      }
      out += line + "\n";
    }
    return out;
  };

  struct Case {
    const char* what;
    int32_t inode, idef;
    std::string file;
    const char* message;
  };
  std::string short_file = good.substr(0, good.rfind('\n', good.size() - 2) + 1);
  std::string renumbered = good;
  renumbered.replace(renumbered.find("\n           2 ") + 1, 12, "           7");
  const Case cases[] = {
      {"more nodes in the run", 4, 4, good,
       "holds 3 nodes of 4 values; this run has 4 nodes of 4 values."},
      {"fewer nodes in the run", 2, 4, good,
       "holds 3 nodes of 4 values; this run has 2 nodes of 4 values."},
      {"other value count", 3, 5, good,
       "holds 3 nodes of 4 values; this run has 3 nodes of 5 values."},
      {"file ends early", 3, 4, short_file, "ends or cannot be read at the record of node 3 of 3"},
      {"other node numbering", 3, 4, renumbered, "holds node 7 in the place of node 2."},
      {"no header", 3, 4, "", "does not begin with its node count and value count."},
      {"a value that is no number", 3, 4, with_value(2, 1, "NaN"),
       "holds a value that is not a finite number at node 2."},
      {"an infinite energy", 3, 4, with_value(3, 3, "Infinity"),
       "holds a value that is not a finite number at node 3."},
      {"a negative density", 3, 4, with_value(2, 0, "-1.5"), "holds the density -1.5 at node 2."},
      {"a zero density", 3, 4, with_value(1, 0, "0.0"), "holds the density 0 at node 1."},
      {"a negative pressure", 3, 4, with_value(1, 3, "0.1"), "holds the pressure -0.01 at node 1."},
  };
  for (const Case& c : cases) {
    rt::units::open_memory(6);
    write_file("data.run", c.file);
    C.INODE = c.inode;
    C.IDEF = c.idef;
    std::vector<double> back(64, 0.0);
    const std::string out = stops([&] {
      RESTART_RD(back, FlowRecord::compressible, std::vector<int32_t>{1, 2, 3, 4});
    });
    EXPECT_NE(out.find("The restart file \"data.run\" " + std::string(c.message)),
              std::string::npos)
        << c.what << "\n"
        << out;
  }

  // The records of a family that holds no conserved state have no density
  // or pressure to refuse; a value that is no number stops every family.
  C.INODE = 3;
  C.IDEF = 4;
  for (FlowRecord records : {FlowRecord::incompressible, FlowRecord::none}) {
    // the negative density of node 2, the energy of node 1 below its kinetic
    const struct {
      std::string file;
      std::size_t at;
      double value;
    } reads[] = {{with_value(2, 0, "-1.5"), 4, -1.5}, {with_value(1, 3, "0.1"), 3, 0.1}};
    for (const auto& r : reads) {
      write_file("data.run", r.file);
      std::vector<double> back(12, 0.0);
      EXPECT_NO_THROW(RESTART_RD(back, records, std::vector<int32_t>{1, 2, 3})) << r.file;
      EXPECT_EQ(back[r.at], r.value) << r.file;
    }
    rt::units::open_memory(6);
    write_file("data.run", with_value(2, 1, "NaN"));
    std::vector<double> back(12, 0.0);
    EXPECT_NE(stops([&] { RESTART_RD(back, records); })
                  .find("holds a value that is not a finite number at node 2."),
              std::string::npos);
  }
}

TEST_F(Restart, MissingFileStopsTheRun) {
  C.INODE = 1;
  std::vector<double> back(4, 0.0);
  const std::string out = stops([&] { RESTART_RD(back, FlowRecord::none); });
  EXPECT_NE(out.find("The restart file \"data.run\" cannot be opened"), std::string::npos) << out;
}

TEST_F(Restart, BoundaryNodeTableInTwoAndThreeDimensions) {
  // Node 1 interior, node 2 far field, node 3 wall, node 4 both.
  C.INODE = 4;
  C.NOMAX = 4;
  C.NEM = 800;
  const std::vector<int32_t> ibn = {0, 0, 1, 1}, ifr = {0, 1, 0, 1};
  std::vector<double> n2 = {9, 9, 1, 0, 9,   9,    0, -1,  // far-field normals
                            9, 9, 9, 9, 0.6, -0.8, 1, 0};  // wall normals
  BNODE_TABLE(ibn, ifr, n2, {});
  EXPECT_EQ(read_file("s8.run"),
            "node  ibn ifr cfx          cfy          cbx          cby  \n"
            "    1   0   0 0.000000E+00 0.000000E+00 0.000000E+00 0.000000E+00\n"
            "    2   0   1 0.100000E+01 0.000000E+00 0.000000E+00 0.000000E+00\n"
            "    3   1   0 0.000000E+00 0.000000E+00 0.600000E+00 -.800000E+00\n"
            "    4   1   1 0.000000E+00 -.100000E+01 0.100000E+01 0.000000E+00\n");
  EXPECT_EQ(C.MEMBC, 7 * 4 + 4 * 800);
  EXPECT_EQ(screen(), "  MEMORY IN UNI8 =        3228  WORDS\n");
  EXPECT_EQ(log(), screen());

  // Three dimensions, gaps in the input numbers and a number too wide for
  // the five-column field.
  C.IDIM = 3;
  C.INODE = 2;
  C.NOMAX = 123456;
  C.NEM = 1;
  const std::vector<int32_t> ibn3 = {1, 0}, ifr3 = {1, 0};
  const std::vector<double> n3 = {1, 0, 0, 9, 9, 9, 0, -0.6, 0.8, 9, 9, 9};
  BNODE_TABLE(ibn3, ifr3, n3, std::vector<int32_t>{3, 123456});
  EXPECT_EQ(read_file("s8.run"),
            " node   ibn ifr cfx         cfy       cfz        cbx        cby        cbz\n"
            "    3   1   1  0.100E+01  0.000E+00  0.000E+00  0.000E+00 -0.600E+00  0.800E+00\n"
            " 123456   0   0  0.000E+00  0.000E+00  0.000E+00  0.000E+00  0.000E+00  0.000E+00\n");
  EXPECT_EQ(C.MEMBC, 9 * 2 + 4);
}

TEST_F(Restart, MembcOfAThousandNodeMesh) {
  C.INODE = 1000;
  C.NOMAX = 1000;
  C.NEM = 800;
  const std::vector<int32_t> flags(1000, 0);
  const std::vector<double> normals(4000, 0.0);
  BNODE_TABLE(flags, flags, normals, {});
  EXPECT_EQ(C.MEMBC, 10200);
  EXPECT_EQ(screen(), "  MEMORY IN UNI8 =       10200  WORDS\n");
}

}  // namespace
