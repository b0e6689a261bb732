// The reacting-flow layout: the record lengths of the species options, the
// array sizes of the table (the library arrays, the floors, odd integer
// counts), the store mode, the five arrays of the second step and the stops
// when the work array is too small.
#include <gtest/gtest.h>

#include <string>

#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/realgas/rgas.hpp"
#include "tests/support/layout_fixture.hpp"

namespace tharsil {
namespace {

class RgasLayout : public testing_support::LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    // 3 species
    C.MAXNPE = 4;
    C.Nspecs = 3;
    C.Kmix = 1;
    C.LENIWK = 11;
    C.LENRWK = 13;
    C.LTPIWK = 5;
    C.LTPRWK = 21;
  }
};

TEST_F(RgasLayout, SharedRules) { expect_common_layout({"reacting", CHK3D_RG, CHK4D_RG, 38, 37}); }

TEST_F(RgasLayout, RecordLengthsOfTheSpeciesOptions) {
  struct Case {
    const char* what;
    int32_t kmix, kreact, kduff, kenduf, ivsco, idef;
    int32_t kmidef, luold;
  };
  const Case cases[] = {
      {"no species unknowns", 0, 0, 0, 0, 0, 4, 4, 4 + 3},
      {"inviscid mixing 2D", 1, 0, 0, 0, 0, 4, 7, 10},
      {"reacting, diffusion, mixing energy", 1, 1, 1, 1, 0, 4, 7, 7 + 3 + 9},
      {"viscous reacting 3D", 1, 1, 1, 1, 1, 5, 8, 8 + 2 + 3 + 9},
      {"enthalpy block without diffusion still counted", 1, 0, 0, 1, 0, 3, 6, 6 + 3 + 3},
  };
  for (const Case& c : cases) {
    C.Kmix = c.kmix;
    C.KREACT = c.kreact;
    C.Kduff = c.kduff;
    C.Kenduf = c.kenduf;
    C.IVSCO = c.ivsco;
    C.IDEF = c.idef;
    C.IDIM = c.idef - 2;
    CHK3D_RG();
    EXPECT_EQ(C.KMIDEF, c.kmidef) << c.what;
    EXPECT_EQ(RGS.LUOLD, c.luold) << c.what;
    EXPECT_EQ(RGS.Lelmdo, c.kmidef + 2) << c.what;
    EXPECT_EQ(C.NEQT, 7 * c.kmidef) << c.what;
    EXPECT_EQ(size(32), 2 * 7 * c.luold) << c.what << ": uold";
  }
  // the positions of the viscous 3D record: conductivity 9, viscosity 10, Y1 11 (1-based)
  C.IDEF = 5;
  C.IVSCO = C.KREACT = C.Kduff = C.Kenduf = 1;
  const UoldPos q = uold_positions();
  EXPECT_EQ(q.lambda + 1, 9);
  EXPECT_EQ(q.mu + 1, 10);
  EXPECT_EQ(q.Y + 1, 11);
  EXPECT_EQ(q.wdot, q.Y + 3);
  EXPECT_EQ(q.diff, q.Y + 6);
  EXPECT_EQ(q.h, q.Y + 9);
}

TEST_F(RgasLayout, ArraySizes) {
  for (int ibcd : {0, 1}) {
    C.IBCD = ibcd;
    CHK3D_RG();
    const int64_t k = 7;  // KMIDEF
    EXPECT_EQ(size(1), ibcd == 1 ? 3 * 7 + 1 : 2 * 7 + 2) << "wall flags with the no-slip block";
    EXPECT_EQ(size(2), ibcd == 1 ? 2 * 7 : 8) << "far-field flags";
    EXPECT_EQ(size(7), 2 * (k + 1) * 7);
    EXPECT_EQ(size(8), 2 * 5 * (k + 2));
    EXPECT_EQ(size(9), 2 * 2 * (k + 1) * 7);
    EXPECT_EQ(size(13), 2 * 2 * 7 * 2);
    EXPECT_EQ(size(14), (k + 1) * 7 + 2) << "int(56) = 58";
    EXPECT_EQ(size(24), 2 * (k + 2) * 7);
    EXPECT_EQ(size(25), 2) << "no planes still gives one value";
    EXPECT_EQ(size(27), 2 * 7);
    EXPECT_EQ(size(31), 2 * 3 * k);
    EXPECT_EQ(size(33), 12) << "int(11)";
    EXPECT_EQ(size(34), 2 * 14) << "NDOUB int(13)";
    EXPECT_EQ(size(35), 6);
    EXPECT_EQ(size(36), 2 * 22);
  }
  C.MONO = Method::nod;  // one switch per node
  C.Jwave = 3;
  CHK3D_RG();
  EXPECT_EQ(size(27), 2 * 7);
  C.MONO = Method::res;
  CHK3D_RG();
  EXPECT_EQ(size(27), 2 * 7 * 3);
}

// The second step's arrays after the node lists, and their views.
TEST_F(RgasLayout, TheSecondStep) {
  CHK3D_RG();
  C.NFRNOD = 0;
  C.NBCNOD = 3;
  CHK4D_RG();
  EXPECT_EQ(C.NLAST, 43);
  EXPECT_EQ(size(40), 2 * 4 * 7) << "NDOUB MAXNPE KMIDEF";
  EXPECT_EQ(size(41), 2 * 4 * 7);
  EXPECT_EQ(size(42), 2 * 4 * 7);
  const RgasArrays a = rgas_arrays();
  EXPECT_EQ(a.fvrg.size(), 4u * 7u);
  EXPECT_EQ(a.wall_list.size(), 6u);
  EXPECT_EQ(a.uold.size(), 7u * static_cast<std::size_t>(RGS.LUOLD));
  for (const int ibcd : {0, 1}) {
    C.IBCD = ibcd;
    CHK3D_RG();
    expect_views_fit<RgasArrays>(rgas_slices(), "IBCD " + std::to_string(ibcd));
  }
}

TEST_F(RgasLayout, TooSmallWorkArraysStop) {
  C.MEMORY = 2;  // no free-word test before the store: only the final check
  CHK3D_RG();
  const int64_t need = at(38);
  C.MAXWORDS = static_cast<int32_t>(need);
  EXPECT_TRUE(stops([] { CHK3D_RG(); })) << "the first check stops at MEMUSE >= MAXWORDS";
  C.MAXWORDS = static_cast<int32_t>(need + 1);
  EXPECT_FALSE(stops([] { CHK3D_RG(); }));
  C.NFRNOD = C.NBCNOD = 1;
  EXPECT_TRUE(stops([] { CHK4D_RG(); }));
}

}  // namespace
}  // namespace tharsil
