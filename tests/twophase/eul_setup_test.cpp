// The Eulerian two-fluid layout and set-up: the array sizes and the store
// mode of the layout, the particle groups in the node records, the two-phase
// boundary conditions, and the decks the set-up refuses, each naming why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "solver/twophase/twophase.hpp"
#include "tests/compressible/gas_decks.hpp"
#include "tests/support/fixture.hpp"
#include "tests/support/layout_fixture.hpp"

namespace tharsil {
namespace {

class EulLayout : public testing_support::LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    C.ISPIE = 4;
    C.KMIDEF = 8;
    C.MONO = Method::bes;
  }
};

TEST_F(EulLayout, SharedRules) { expect_common_layout({"two-fluid", Adrs1, Adrs2, 34, 33}); }

TEST_F(EulLayout, ArraySizes) {
  for (int ibcd : {0, 1}) {
    C.IBCD = ibcd;
    Adrs1();
    EXPECT_EQ(size(1), ibcd == 1 ? 22 : 16) << "wall flags, deck normals, viscous nodes";
    EXPECT_EQ(size(2), ibcd == 1 ? 2 * 7 : 8) << "far-field flags: int(N), or NDOUB N";
    EXPECT_EQ(size(7), 2 * 9 * 7) << "node records and the wall word";
    EXPECT_EQ(size(9), 2 * 2 * 9 * 7) << "residual and staged states";
    EXPECT_EQ(size(8), 2 * 5 * 8);
    EXPECT_EQ(size(14), 2 * (63 / 2) + 2);
    EXPECT_EQ(size(24), 2 * 9 * 7) << "UFAR";
    EXPECT_EQ(size(27), 2 * 7 * 3) << "one switch per wave and node";
    expect_views_fit<PgasArrays>(eul_slices(), "IBCD " + std::to_string(ibcd));
  }
  C.NFRNOD = 0;
  C.NBCNOD = 3;
  Adrs2();
  EXPECT_EQ(C.NLAST, 36);
}

// A 2D box of 4 x 2 quadrilaterals, slip walls below and above, far field at
// the ends, air at rest and one particle group.
gas_decks::Deck dusty_box() {
  gas_decks::Deck d = gas_decks::quad_deck(4, 2, gas_decks::unit_square, {1, 0, 1, 0});
  d.name = "dusty";
  d.exec = {"soli = eu", "loco = on"};
  d.flcn = {"iter = 2", "dt = 0.001"};
  d.init = {gas_decks::init_line(1, 15, 1.0, 0, 0, 0, 1.0)};
  return d;
}

std::string with_particles(const gas_decks::Deck& d, const std::vector<std::string>& groups) {
  std::string t = d.text();
  std::string part = "*part\n";
  for (const auto& g : groups) part += g + "\n";
  return t.insert(t.rfind("*endd"), part);
}

class EulSetup : public testing_support::RunFixture {
 protected:
  void read(const std::string& deck) {
    write_file("dusty.thr", deck);
    keyboard("1\n");
    READ_DECK();
    Adrs1();
    a = eul_prepare(eul_arrays());
  }
  double U(int n, int k) const {
    return a.state[static_cast<std::size_t>((n - 1) * C.KMIDEF + k - 1)];
  }
  int fixed(int n, int k) const {
    return a.fixed[static_cast<std::size_t>((n - 1) * C.KMIDEF + k - 1)];
  }
  PgasArrays a;
};

TEST_F(EulSetup, ParticleGroupsFillTheParticleBlock) {
  gas_decks::Deck d = dusty_box();
  d.bcs = {"3 3 1 1.5 up", "4 4 1 350.0 tp"};
  read(with_particles(d, {"1 15 1 0.002 3.0 4.0 0.0 400.0", "5 5 1 0.0 0.0 0.0 0.0 300.0"}));
  ASSERT_EQ(C.KMIDEF, 8);
  const double half = C.DREF / 2;
  const double refcon = C.Redn / (C.DENP * 4.188790003458659 * half * half * half);
  const double n = 0.002 / (C.DENP * 4.188790128294329 * half * half * half * refcon);
  EXPECT_DOUBLE_EQ(U(1, 5), n);
  EXPECT_DOUBLE_EQ(U(1, 6), n * 3.0 / C.Refu);
  EXPECT_DOUBLE_EQ(U(1, 7), n * 4.0 / C.Refu);
  EXPECT_DOUBLE_EQ(U(1, 8), n * 400.0 / C.Reft);
  EXPECT_EQ(U(5, 5), 0.0) << "the later group wins node by node";
  EXPECT_EQ(U(3, 6), 1.5 / (C.Refu * C.Redn)) << "up record";
  EXPECT_EQ(fixed(3, 6), 1);
  EXPECT_EQ(U(4, 8), 350.0 / (C.Reft * C.Redn)) << "tp record";
  EXPECT_EQ(a.uref[static_cast<std::size_t>(C.KMIDEF + 4)], U(2, 5)) << "UFAR holds the start";
}

TEST_F(EulSetup, RefusedDecksNameTheCause) {
  struct Case {
    const char* what;
    std::vector<std::string> bcs;
    std::vector<std::string> groups;
    std::vector<std::string> exec_more;
    const char* message;
  };
  const Case cases[] = {
      {"wz in 2D", {"1 1 1 2.0 wz"}, {}, {}, "no velocity component 3"},
      {"wp in 2D", {"1 1 1 2.0 wp"}, {}, {}, "no particle velocity component 3"},
      {"pr", {"1 1 1 2.0 pr"}, {}, {}, "not the pressure"},
      {"st", {"1 1 1 2.0 st"}, {}, {}, "stream function"},
      {"boundary node beyond the mesh", {"40 40 1 1.0 rh"}, {}, {}, "Nod-current"},
      {"group node beyond the mesh", {}, {"12 40 1 0.001 0.0 0.0 0.0 300.0"}, {}, "names node 16"},
      {"ox without burning", {"1 1 1 0.2 ox"}, {}, {}, "carries no oxygen"},
  };
  for (const Case& c : cases) {
    fresh();
    gas_decks::Deck d = dusty_box();
    d.bcs = c.bcs;
    for (const auto& e : c.exec_more) d.exec.push_back(e);
    write_file("dusty.thr",
               with_particles(d, c.groups.empty()
                                     ? std::vector<std::string>{"1 15 1 0.001 0.0 0.0 0.0 300.0"}
                                     : c.groups));
    keyboard("1\n");
    READ_DECK();
    bool stopped = false;
    try {
      SOLGAS();
    } catch (const rt::Stop&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped) << c.what;
    EXPECT_NE(screen().find(c.message), std::string::npos) << c.what << "\n" << screen();
  }
}

TEST_F(EulSetup, RestartOfAnotherMeshIsRefused) {
  write_file("data.dusty", "          99 8\n");
  gas_decks::Deck d = dusty_box();
  d.exec.push_back("rest = 1");
  bool stopped = false;
  try {
    read(with_particles(d, {"1 15 1 0.001 0.0 0.0 0.0 300.0"}));
  } catch (const rt::Stop&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped);
  EXPECT_NE(screen().find("It was not written for this mesh"), std::string::npos) << screen();
}

}  // namespace
}  // namespace tharsil
