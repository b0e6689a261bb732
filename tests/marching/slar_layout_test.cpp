// The layout of the space march's arrays in WORK and its report.
#include <gtest/gtest.h>

#include <string>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/marching/slar.hpp"
#include "tests/support/layout_fixture.hpp"

namespace {

using tharsil::C;

class SlarLayout : public testing_support::LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    C.ITYPE = tharsil::Problem::slar;
    C.IDIM = 2;
    C.IDEF = 4;
    C.NDOUB = 2;
    C.FMACH = 2.0;
    C.Nfar = 1;
    tharsil::set_card(C.ICARD1, "SLAR");
    C.NCARD = C.ICARD1;
  }
};

TEST_F(SlarLayout, DefaultGridAndEveryArrayStart) {
  tharsil::slar_layout();
  EXPECT_EQ(C.NIX, 101);
  EXPECT_EQ(C.NIY, 21);
  EXPECT_EQ(C.INODE, 2101);
  EXPECT_EQ(C.NEM, 2000);
  EXPECT_EQ(C.MAXNPE, 4);
  EXPECT_EQ(C.NOMAX, 2101);
  EXPECT_EQ(at(1), 1);
  EXPECT_EQ(at(33), 41133);
  const int64_t y = 21 * 2, x = 101 * 2;
  const int64_t want[32] = {3 * y, 3 * y, 3 * y,    3 * y, 3 * y, 4 * y,    y,    y,
                            y,     y,     3 * y,    y,     y,     3 * y,    y,    y,
                            y,     y,     y,        y,     y,     5 * x,    x,    x,
                            x,     x,     2101 * 4, 8000,  2000,  2101 * 8, 2102, 101 * 4};
  for (int k = 1; k <= 32; ++k) EXPECT_EQ(size(k), want[k - 1]) << "array " << k;
  EXPECT_NE(screen().find(" TOTAL MEMORY SPACE ="), std::string::npos);
  EXPECT_NE(log().find(" NLAST ="), std::string::npos);
  EXPECT_EQ(screen().find("END OF POINTER"), std::string::npos) << "no trace without IADPRT";
  expect_views_fit<tharsil::SlarArrays>(tharsil::slar_slices(), "default grid");
}

TEST_F(SlarLayout, CountsRoundingAndTheConeStartsBuffer) {
  struct Case {
    int nix, niy, idef;
    int64_t inode, nem, ielty_words, xx_words, data_words;
  };
  const Case cases[] = {
      {2, 5, 4, 6, 4, 4, 40, 6 * 5 * 2},     // one column; DATA holds the 6·NIY samples
      {4, 4, 4, 13, 9, 10, 32, 6 * 4 * 2},   // odd NEM takes one more word
      {7, 5, 4, 31, 24, 24, 40, 5 * 7 * 2},  // (IDEF + 1)·NIX station rows
      {3, 3, 5, 7, 4, 4, 30, 6 * 3 * 2},     // XX takes IDEF columns
      {11, 21, 4, 211, 200, 200, 168, 6 * 21 * 2},
  };
  for (const Case& c : cases) {
    fresh();
    SetUp();
    C.NIX = c.nix;
    C.NIY = c.niy;
    C.IDEF = c.idef;
    tharsil::slar_layout();
    EXPECT_EQ(C.INODE, c.inode) << c.nix << "x" << c.niy;
    EXPECT_EQ(C.NEM, c.nem) << c.nix << "x" << c.niy;
    EXPECT_EQ(size(29), c.ielty_words) << c.nix << "x" << c.niy;
    EXPECT_EQ(size(28), 4 * c.nem) << c.nix << "x" << c.niy;
    EXPECT_EQ(size(6), c.xx_words) << c.nix << "x" << c.niy;
    EXPECT_EQ(size(22), c.data_words) << c.nix << "x" << c.niy;
  }
}

TEST_F(SlarLayout, TraceAndTooSmallWorkArray) {
  C.IADPRT = 1;
  tharsil::slar_layout();
  EXPECT_NE(screen().find(" UU(NIY*3*2)           , N1  =      1"), std::string::npos) << screen();
  EXPECT_NE(screen().find(" END OF POINTER        , N33 =  41133"), std::string::npos);
  fresh();
  SetUp();
  C.MAXWORDS = 41132;
  EXPECT_THROW(tharsil::slar_layout(), rt::Stop);
  EXPECT_NE(screen().find("INSUFFICIENT MEMORY TO RUN THIS PROBLEM"), std::string::npos);
}

}  // namespace
