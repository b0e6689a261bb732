// Section header lookup, the line pattern and the title section.
#include <gtest/gtest.h>

#include "runtime/message.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;

class Deck : public testing_support::RunFixture {};

TEST_F(Deck, HeaderLookupAfterLowerCasingTheFirstWord) {
  struct Case {
    const char* header;
    int code;  // 0: the run stops with the illegal-label block
  } cases[] = {
      {"*ELEM", 4},       {"*Elements", 4},
      {"* ELE", 0},       {"* ele", 4},
      {"*xyzw", 5},       {"*xyz", 5},
      {"* xy", 5},        {"**execute", 1},
      {"** ex", 1},       {"*node coordinates", 5},
      {"*last card", 16}, {"*endd", 16},
      {"*peri", 21},      {"*pert", 26},
      {"*comp", 27},      {"*conv", 23},
      {"*cond", 24},      {"*conn", 4},
      {"*chm", 0},        {"* chm", 17},
      {"** my deck", 0},  {"*mesh", 15},
      {"*tuxi", 20},      {"*icsp", 18},
  };
  for (const auto& c : cases) {
    std::string card = pad(c.header);
    LCKEY(card);
    if (c.code == 0) {
      EXPECT_THROW(SECT_FIND(card), rt::Stop) << c.header;
    } else {
      EXPECT_EQ(SECT_FIND(card), c.code) << c.header;
    }
  }
}

TEST_F(Deck, IllegalLabelBlockGoesToScreenAndLog) {
  std::string card = pad("*qxyz abc");
  EXPECT_THROW(SECT_FIND(card), rt::Stop);
  const std::string stars(51, '*');
  const std::string head =
      stars + "\n\n Illegal *label, program stop\n *qxyz abc  is an illegal label\n";
  EXPECT_EQ(screen().substr(0, head.size()), head);
  EXPECT_NE(screen().find("\n The section headers are: *exec *titl *elty *elem *node"),
            std::string::npos)
      << screen();
  EXPECT_NE(screen().find(" *pert *comp\n\n" + stars + "\n"), std::string::npos) << screen();
  EXPECT_EQ(log(), screen());
}

TEST_F(Deck, TitleKeepsTheLastDataLineAndHeadersEndSections) {
  open_deck("  First title\n** comment\n\n   Second  title\n    *exec\n");
  std::string card = pad("*titl");
  TITL_SECT(card);
  EXPECT_EQ(CARD_LIST[1], pad("Second  title"));
  EXPECT_EQ(card, pad("*exec"));  // an indented header still ends the section
  EXPECT_EQ(screen(), " " + pad("First title") + "\n " + pad("Second  title") + "\n");
}

TEST_F(Deck, EmptyTitleSectionLeavesTheTitleBlank) {
  open_deck("*endd\n");
  std::string card = pad("*titl");
  TITL_SECT(card);
  EXPECT_EQ(CARD_LIST[1], std::string(80, ' '));
}

TEST_F(Deck, EndOfDeckInsideASectionNamesTheDeck) {
  open_deck("line one\n");
  std::string card;
  EXPECT_TRUE(next_body_line(card));
  EXPECT_THROW(next_body_line(card), rt::Stop);
  EXPECT_NE(screen().find("The deck \"deck.thr\" ends without an end header"), std::string::npos)
      << screen();
}

TEST_F(Deck, DefaultsHoldSinglePrecisionConstants) {
  SET_DEFAULTS();
  EXPECT_EQ(C.GAM, 1.399999976158142);
  EXPECT_EQ(C.RESIDUE, static_cast<double>(1e-6f));
  EXPECT_EQ(C.Repr, 0.7142850160598755);
  EXPECT_EQ(C.VISC, 1.8126880206768785e-05);
  EXPECT_EQ(C.ITER, 1);
  EXPECT_EQ(C.NPRINT, 1);
  EXPECT_EQ(C.Renold, 5516.6691868342);
}

}  // namespace
