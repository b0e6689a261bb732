// Node results file, its accumulation file "pl.res" and "pl.qter", checked
// line by line against the layouts (the expected records were written by
// gfortran from the same FORMAT lists and values).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "solver/mesh/node_results.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;

using testing_support::raw_lines;

std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

const std::string kTitle2d =
    "       I       density    x-velocity    y-velocity      pressure   mach number   temperature";

class NodeResults : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    set_card(2, "run");
    RESULT_NAMES();  // opens "pl.run" on IRESU and "pl.res"
    C.ITYPE = Problem::compressible;
    C.IDIM = 2;
    C.NDIM1 = 2;
    C.IDEF = 4;
    C.INODE = 2;
    C.GAM = 1.4;
    C.Refu = 340;
    C.Redn = 1.225;
    C.Repr = 101325;
    C.Reft = 288;
    C.MONO = Method::gas;
  }
  // The head of a node results file of n nodes of six values, by hand.
  void results_head(int n) {
    rt::units::rewind(U.IRESU);
    rt::units::write_line(U.IRESU, padded("NODE RESULTS FILE"));
    rt::units::write_line(U.IRESU, "       " + std::to_string(n) + "       0   0.000000E+00       " +
                                       std::to_string(n) + "       6");
    rt::units::write_line(U.IRESU, padded("flow variables format is : (I8,1x,7(E13.7,1x))"));
    rt::units::write_line(U.IRESU, kTitle2d);
  }
  std::vector<std::string> file(const std::string& name) {
    return raw_lines(unit_text({U.IRESU, U.NRESF}, name));
  }
  // Two nodes of a 2D perfect-gas state: (rho, rho u, rho v, rho E).
  std::vector<double> state = {2.0, 1.0, -0.5, 2.8125, 1.0, 1.0, 0.5, 0.5 / 0.4 + 0.5 * 1.25};
  std::vector<int32_t> numbers = {5, 9};
};

TEST_F(NodeResults, ThreeOutputsGiveThreeSnapshotsInTheAccumulationFile) {
  for (int step = 0; step < 3; ++step) NODRES_WRITE(state, numbers, flow_kind(C));

  const auto pl = file("pl.run");
  ASSERT_EQ(pl.size(), 6u);  // the latest snapshot only
  EXPECT_EQ(pl[0], padded("NODE RESULTS FILE"));
  EXPECT_EQ(pl[1], "       2       0   0.000000E+00       2       6");
  EXPECT_EQ(pl[1].substr(0, 8), "       2");
  EXPECT_EQ(pl[1].substr(39, 8), "       6");  // columns 40-47
  EXPECT_EQ(pl[2], padded("flow variables format is : (I8,1x,7(E13.7,1x))"));
  EXPECT_EQ(pl[3], kTitle2d);
  EXPECT_EQ(
      pl[4],
      "       5 0.2450000E+01 0.1700000E+03 -.8500000E+02 0.1418550E+06 0.6681531E+00 0.2016000E+03");
  EXPECT_EQ(
      pl[5],
      "       9 0.1225000E+01 0.3400000E+03 0.1700000E+03 0.7092750E+05 0.1336306E+01 0.2016000E+03");

  const auto res = file("pl.res");
  const std::vector<std::string> block = {
      padded("NODE RESULTS FILE"),
      padded("1ST RESULT"),
      kTitle2d.substr(0, 80),
      "       2       6",
      "       5 0.2450000E+01 0.1700000E+03 -.8500000E+02 0.1418550E+06 0.6681531E+00",
      "0.2016000E+03",
      "       9 0.1225000E+01 0.3400000E+03 0.1700000E+03 0.7092750E+05 0.1336306E+01",
      "0.2016000E+03",
  };
  ASSERT_EQ(res.size(), 3 * block.size());
  for (std::size_t b = 0; b < 3; ++b)
    for (std::size_t k = 0; k < block.size(); ++k)
      EXPECT_EQ(res[b * block.size() + k], block[k]) << b << " " << k;
}

TEST_F(NodeResults, SpaceMarchingWritesNonDimensionalValues) {
  C.ITYPE = Problem::slar;
  NODRES_WRITE(state, numbers, flow_kind(C));
  const auto pl = file("pl.run");
  ASSERT_EQ(pl.size(), 6u);
  EXPECT_EQ(pl[3], kTitle2d);
  EXPECT_EQ(
      pl[4],
      "       5 0.2000000E+01 0.5000000E+00 -.2500000E+00 0.1000000E+01 0.6681531E+00 0.7000000E+00");
}

TEST_F(NodeResults, ColumnsOfEveryProblemType) {
  struct Case {
    int itype, ndim1, idef, mono;
    std::vector<double> w;  // two nodes, then the stream function where used
    const char* title;
    std::vector<std::string> records;
  };
  C.Refu = 2;
  C.Redn = 1;
  C.Repr = 100;
  C.Reft = 10;
  const Case cases[] = {
      {1,
       2,
       3,
       2,
       {1, 0.5, 0, 3, 4, 0.25, 7, 8},
       "       I    x-velocity    y-velocity      Pressure   stream-func     total-vel",
       {"       5 0.2000000E+01 0.1000000E+01 0.1000000E+03 0.7000000E+01 0.2236068E+01",
        "       9 0.6000000E+01 0.8000000E+01 0.1010000E+03 0.8000000E+01 0.1000000E+02"}},
      {1,
       2,
       3,
       3,
       {1, 0.5, 0, 3, 4, 0.25, 7, 8},
       "       I    x-velocity    y-velocity      Pressure   stream-func     total-vel",
       {"       5 0.2000000E+01 0.1000000E+01 0.0000000E+00 0.7000000E+01 0.2236068E+01",
        "       9 0.6000000E+01 0.8000000E+01 0.2500000E+02 0.8000000E+01 0.1000000E+02"}},
      {1,
       3,
       4,
       3,
       {1, 0, 0, 0.5, 0, 3, 4, 1},
       "       I    x-velocity    y-velocity    z-velocity      Pressure     total-vel",
       {"       5 0.2000000E+01 0.0000000E+00 0.0000000E+00 0.5000000E+02 0.2000000E+01",
        "       9 0.0000000E+00 0.6000000E+01 0.8000000E+01 0.1000000E+03 0.1000000E+02"}},
      {5,
       2,
       4,
       3,
       {1, 0, 30, 0.5, 0, 1, 40, 1, 7, 8},
       "       I    x-velocity    y-velocity   temperature      Pressure   stream-func",
       {"       5 0.2000000E+01 0.0000000E+00 0.3000000E+03 0.5000000E+02 0.7000000E+01",
        "       9 0.0000000E+00 0.2000000E+01 0.4000000E+03 0.1000000E+03 0.8000000E+01"}},
      {5,
       3,
       5,
       3,
       {1, 0, 0, 30, 0.5, 0, 1, 0, 40, 1},
       "       I    x-velocity    y-velocity    z-velocity   temperature      Pressure",
       {"       5 0.2000000E+01 0.0000000E+00 0.0000000E+00 0.3000000E+03 0.5000000E+02",
        "       9 0.0000000E+00 0.2000000E+01 0.0000000E+00 0.4000000E+03 0.1000000E+03"}},
      {4,
       2,
       1,
       3,
       {3.5, -1},
       "       I       Temperature",
       {"       5 0.3500000E+02", "       9 -.1000000E+02"}},
  };
  for (const Case& c : cases) {
    C.ITYPE = Problem{c.itype};
    C.NDIM1 = c.ndim1;
    C.IDIM = c.ndim1;
    C.IDEF = c.idef;
    C.MONO = Method{c.mono};
    NODRES_WRITE(c.w, numbers, flow_kind(C));
    const auto pl = file("pl.run");
    ASSERT_EQ(pl.size(), 6u) << c.itype;
    EXPECT_EQ(pl[1].substr(39, 8), c.itype == 4 ? "       1" : "       5") << c.itype;
    EXPECT_EQ(pl[3], c.title) << c.itype;
    EXPECT_EQ(pl[4], c.records[0]) << c.itype << " " << c.ndim1 << " mono " << c.mono;
    EXPECT_EQ(pl[5], c.records[1]) << c.itype << " " << c.ndim1 << " mono " << c.mono;
  }
}

TEST_F(NodeResults, TypesWithoutTitlesWriteTheHeaderOnlyAndGatherNothing) {
  struct Case {
    int itype, ndim1;
  };
  for (const Case c : {Case{1, 1}, Case{5, 1}, Case{9, 2}, Case{2, 4}}) {
    C.ITYPE = Problem{c.itype};
    C.NDIM1 = c.ndim1;
    NODRES_WRITE(state, numbers, flow_kind(C));
    const auto pl = file("pl.run");
    ASSERT_EQ(pl.size(), 3u) << c.itype;
    EXPECT_EQ(pl[1], "       2       0   0.000000E+00       2       5") << c.itype;
    EXPECT_TRUE(file("pl.res").empty()) << c.itype;
  }
}

// User unknowns as stored, seven to a line; grid coordinates times Refl,
// kept out of "pl.res".
TEST_F(NodeResults, UserAndGridRecords) {
  C.ITYPE = Problem::user;
  C.IDEF = 8;
  C.Refl = 2;
  std::vector<double> w(16);
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = 0.5 * static_cast<double>(k + 1);
  NODRES_WRITE(w, numbers, flow_kind(C));
  auto pl = file("pl.run");
  ASSERT_EQ(pl.size(), 8u);
  EXPECT_EQ(pl[1], "       2       0   0.000000E+00       2       8");
  EXPECT_EQ(pl[3], "       I       Variable_1");
  EXPECT_EQ(pl[4].substr(0, 22), "       5 0.5000000E+00");
  EXPECT_EQ(pl[5], "0.4000000E+01");
  EXPECT_EQ(file("pl.res").size(), 8u);  // marker, title, counts, two records of two lines

  C.ITYPE = Problem::grid;
  C.IDEF = 2;
  NODRES_WRITE(w, numbers, flow_kind(C));
  pl = file("pl.run");
  ASSERT_EQ(pl.size(), 6u);
  EXPECT_EQ(pl[1], "       2       0   0.000000E+00       2       2");
  EXPECT_EQ(pl[3], "       I        Var1         Var2");
  EXPECT_EQ(pl[5], "       9 0.3000000E+01 0.4000000E+01");
  EXPECT_EQ(file("pl.res").size(), 8u);  // nothing more gathered
}

// A grid of 123456 nodes: the count line keeps its five items apart (a node
// count in six columns right after the E15.6 field would join it).
TEST_F(NodeResults, GridCountLineOfSixDigitNodeCountsKeepsItsItemsApart) {
  C.ITYPE = Problem::grid;
  C.IDEF = 2;
  C.INODE = 123456;
  std::vector<double> w(2 * static_cast<std::size_t>(C.INODE), 0.5);
  std::vector<int32_t> many(static_cast<std::size_t>(C.INODE));
  for (std::size_t k = 0; k < many.size(); ++k) many[k] = static_cast<int32_t>(k + 1);
  NODRES_WRITE(w, many, flow_kind(C));
  const auto pl = file("pl.run");
  std::istringstream counts(pl.at(1));
  std::vector<std::string> items;
  for (std::string item; counts >> item;) items.push_back(item);
  EXPECT_EQ(items, (std::vector<std::string>{"123456", "0", "0.000000E+00", "123456", "2"}));
}

TEST_F(NodeResults, NodeNumbersTooWideForTheirFieldAreWrittenAndGatheredInFull) {
  numbers = {123456789, 2000000000};
  NODRES_WRITE(state, numbers, flow_kind(C));
  const auto pl = file("pl.run");
  ASSERT_EQ(pl.size(), 6u);
  EXPECT_EQ(pl[4].substr(0, 24), " 123456789 0.2450000E+01");
  EXPECT_EQ(pl[5].substr(0, 25), " 2000000000 0.1225000E+01");
  const auto res = file("pl.res");
  ASSERT_EQ(res.size(), 8u);
  EXPECT_EQ(res[4],
            " 123456789 0.2450000E+01 0.1700000E+03 -.8500000E+02 0.1418550E+06 0.6681531E+00");
  EXPECT_EQ(res[6].substr(0, 25), " 2000000000 0.1225000E+01");
}

// "pl.res" holds each value of the node results file read back and written
// again in E13.7, whether the field is copied as it stands or read: edge
// values of the fields (a carry into a new digit, negative fields without
// their leading zero, zeros, three-digit exponents, the ends of the doubles,
// values that are not finite), seven a node.
TEST_F(NodeResults, GatheredFieldsAreTheFieldsReadBackAndWrittenAgain) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> edges = {
      1.0,  0.99999995, 0.999999949, -1.5,    -0.0,    0.0,    1e-99,  9.99999949e98, 1e-100,
      1e100, -2.5e-150, 1.7976931348623157e308, 5e-324, 2.2250738585072014e-308,
      std::nan(""), inf,  -inf,  123.456785, -0.1, 1.25e-7, 7.0};
  C.ITYPE = Problem::user;
  C.IDEF = 7;
  C.INODE = 3;
  const std::vector<int32_t> three = {1, 2, 30000};
  NODRES_WRITE(edges, three, flow_kind(C));
  const auto pl = file("pl.run");
  const auto res = file("pl.res");
  ASSERT_EQ(pl.size(), 7u);
  ASSERT_EQ(res.size(), 4u + 2 * 3);
  const rt::Format e13("(E13.7)");
  for (std::size_t n = 0; n < 3; ++n) {
    const std::string fields = pl[4 + n].substr(8) + " ";
    const std::string copied = res[4 + 2 * n].substr(8) + " " + res[5 + 2 * n] + " ";
    for (std::size_t k = 0; k < 7; ++k) {
      double x = 0;
      ASSERT_TRUE(rt::read_list_text(fields.substr(14 * k, 14), {x}).ok()) << fields;
      EXPECT_EQ(copied.substr(14 * k + 1, 13), rt::format_text(e13, {x}))
          << "node " << n << " value " << k << " (" << fields.substr(14 * k, 14) << ")";
    }
  }
  EXPECT_EQ(res[8].substr(0, 9), "   30000 ");
}

// Lines that are not plain fields are read list-directed as before: items
// apart by commas, a repeat count, a node's values over two lines.
TEST_F(NodeResults, GatheredLinesOfOtherFormsAreReadListDirected) {
  results_head(2);
  rt::units::write_line(U.IRESU, "  4,1.0,2*0.5,3*-2");
  rt::units::write_line(U.IRESU, "  7 0.1000000E+01 0.2000000E+01");
  rt::units::write_line(U.IRESU, "0.3E+01 4 5 6");
  PLRES_COPY();
  const auto res = file("pl.res");
  ASSERT_EQ(res.size(), 8u);
  EXPECT_EQ(res[4], "       4 0.1000000E+01 0.5000000E+00 0.5000000E+00 -.2000000E+01 -.2000000E+01");
  EXPECT_EQ(res[5], "-.2000000E+01");
  EXPECT_EQ(res[6], "       7 0.1000000E+01 0.2000000E+01 0.3000000E+01 0.4000000E+01 0.5000000E+01");
  EXPECT_EQ(res[7], "0.6000000E+01");
}

TEST_F(NodeResults, GatheringAFileThatEndsEarlyStopsTheRun) {
  results_head(3);
  rt::units::write_line(
      U.IRESU,
      "       1 0.1000000E+01 0.1000000E+01 0.1000000E+01 0.1000000E+01 0.1000000E+01 0.1000000E+01");
  EXPECT_THROW(PLRES_COPY(), rt::Stop);
  EXPECT_NE(screen().find("ends or is unreadable at the record of node 2 of 3"), std::string::npos)
      << screen();
}

TEST_F(NodeResults, ArtificialViscosityFile) {
  C.MONO = Method::res;
  C.Jwave = 9;
  C.NOMAX = 2;  // numbers 1..INODE: written as the internal indices
  std::vector<double> q(18);
  for (int k = 0; k < 18; ++k) q[k] = k + 1;
  q[8] = -9;
  QTER_WRITE(q, numbers, flow_kind(C));
  auto f = raw_lines(read_file("pl.qter"));
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(f[0], padded("NODE RESULTS FILE"));
  EXPECT_EQ(f[1], "    2    0   0.000000E+00     2     9");
  EXPECT_EQ(f[2], padded("1ST RESULT"));
  EXPECT_EQ(f[3], padded("2ND RESULT"));
  EXPECT_EQ(
      f[4],
      "       10.1000000E+010.2000000E+010.3000000E+010.4000000E+010.5000000E+010.6000000E+010.7000000E+01");
  EXPECT_EQ(f[5], "0.8000000E+01-.9000000E+01");
  EXPECT_EQ(f[6].substr(0, 8), "       2");

  C.MONO = Method::gas;   // one value per node
  C.NOMAX = 9;  // gaps in the numbering: the input numbers
  QTER_WRITE(q, numbers, flow_kind(C));
  f = raw_lines(read_file("pl.qter"));
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[1], "    2    0   0.000000E+00     2     1");
  EXPECT_EQ(f[4], "       50.1000000E+01");
  EXPECT_EQ(f[5], "       90.2000000E+01");
  EXPECT_FALSE(rt::units::is_open(U.IQTER));
}

}  // namespace
