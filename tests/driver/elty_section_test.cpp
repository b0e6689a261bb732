// Element-type section: node counts by family and kind, the vertex-only
// reduction, the method switch of incompressible runs and the dimension check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "tests/support/section_fixture.hpp"

namespace {

using testing_support::lines_of;
using testing_support::rtrim;

using namespace tharsil;

class EltySection : public testing_support::SectionFixture {
 protected:
  EltySection() : SectionFixture(ELTY_SECT, "*elty", "*elem") {}
};

struct Case {
  int itype, mono, idim;
  const char* body;
  int npe, maxnpe, mono_after;
};

TEST_F(EltySection, NodeCountsTable) {
  const std::vector<Case> cases = {
      // compressible runs work on vertices: the 20-node hexahedron counts 8
      {2, 2, 3, "1,4,2\n2,4,7\n", 4, 8, 2},
      {1, 3, 3, "1,4,2\n2,4,7\n", 4, 20, 3},
      {1, 3, 3, "1,4,31\n", 13, 13, 3},
      {2, 2, 3, "1,4,31\n", 5, 5, 2},
      {1, 3, 3, "1,4,3\n1,4,21\n", 10, 27, 3},
      {1, 3, 3, "1 4 12\n", 18, 18, 3},
      {4, 2, 3, "1,4,31\n", 13, 13, 2},
      // MONO 2 reduces for inco and inhe, not for heat
      {1, 2, 2, "1 2 3\n", 4, 4, 2},
      {5, 2, 2, "1,3,12\n", 3, 3, 2},
      {4, 2, 2, "1,2,3\n", 9, 9, 2},
      {3, 1, 2, "1,2,11\n", 6, 6, 1},
      {3, 1, 1, "1,1,3\n", 4, 4, 1},
      {2, 6, 1, "1,1,3\n", 2, 2, 6},
      // incompressible MONO 5 moves to 3 on linear elements
      {1, 5, 2, "1,2,1\n", 4, 4, 3},
      {1, 5, 2, "1,2,2\n", 8, 8, 5},
      {5, 5, 2, "1,2,5\n", 3, 3, 3},
      {1, 5, 3, "1,4,9\n", 5, 5, 3},
      {1, 5, 3, "1,4,2\n", 20, 20, 5},
      {2, 5, 2, "1,2,1\n", 4, 4, 5},
      // an unknown family or kind keeps the previous line's count
      {1, 3, 3, "1,4,1\n1,4,99\n", 8, 8, 3},
      {1, 3, 2, "1,2,6\n1,7,1\n", 6, 6, 3},
  };
  for (const Case& c : cases) {
    fresh();
    C.ITYPE = Problem{c.itype};
    C.MONO = Method{c.mono};
    C.IDIM = c.idim;
    run(c.body);
    EXPECT_EQ(C.NPE, c.npe) << c.body << " ITYPE " << c.itype;
    EXPECT_EQ(C.MAXNPE, c.maxnpe) << c.body << " ITYPE " << c.itype;
    EXPECT_EQ(code(C.MONO), c.mono_after) << c.body << " ITYPE " << c.itype;
  }
}

TEST_F(EltySection, EmptySectionStartsFromTwo) {
  C.MAXNPE = 20;
  run("** no types\n\n");
  EXPECT_EQ(C.MAXNPE, 2);
  EXPECT_EQ(lines_of(screen()), std::vector<std::string>{""});
}

TEST_F(EltySection, EchoesEachLine) {
  C.IDIM = 3;
  run("  1,4,2\n2, 4, 7\n");
  const std::vector<std::string> want = {" 1,4,2", " 2, 4, 7", ""};
  EXPECT_EQ(lines_of(screen()), want);
  EXPECT_EQ(lines_of(log()), want);
}

TEST_F(EltySection, ThreeDimensionalElementsOnATwoDimensionalDeck) {
  keyboard("3\n");
  C.IDIM = 2;
  run("1,4,1\n");
  EXPECT_EQ(C.IDIM, 3);
  const std::vector<std::string> want = {
      " 1,4,1",
      "",
      " Wrong dimension or element type !",
      "",
      "",
      "The element type, NKTP =  4 is for 3D elements",
      "",
      "While dime = 2 is for 2D flow",
      "",
      "",
      "If you are solving 3D problems, Please enter 3",
      "",
      "Or",
      "",
      "Hit the return key to stop the prohram",
  };
  EXPECT_EQ(lines_of(screen()), want);
  EXPECT_EQ(lines_of(log()), want);
}

TEST_F(EltySection, TwoDimensionalElementsOnAThreeDimensionalDeck) {
  keyboard(" 2\n");
  C.IDIM = 3;
  run("1,3,5\n");
  EXPECT_EQ(C.IDIM, 2);
  const auto lines = lines_of(screen());
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[5], "The element type, NKTP =  3 is for 2D elements");
  EXPECT_EQ(lines[7], "While dime = 3 is for 3D flow");
  EXPECT_EQ(lines[10], "If you are solving 2D problems, Please enter 2");
}

TEST_F(EltySection, OtherAnswersStopTheRun) {
  for (const char* answer : {"\n", "2\n", "x\n", ""}) {
    fresh();
    keyboard(answer);
    C.IDIM = 2;
    EXPECT_EQ(run_stopped("1,4,7\n"), 1) << "answer \"" << answer << "\"";
    EXPECT_EQ(C.IDIM, 2);
  }
}

TEST_F(EltySection, OnlyTheLastLineIsChecked) {
  C.IDIM = 2;  // no keyboard input: a question would stop the run
  run("1,4,1\n1,2,1\n");
  EXPECT_EQ(C.IDIM, 2);
  EXPECT_EQ(C.MAXNPE, 8);
}

TEST_F(EltySection, LineWithoutThreeIntegersStops) {
  EXPECT_EQ(run_stopped("1,4\n"), 1);
  EXPECT_NE(screen().find("three integers"), std::string::npos);
  EXPECT_NE(screen().find(" 1,4"), std::string::npos);
}

}  // namespace
