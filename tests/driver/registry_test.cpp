// The family registry as the execution section reads it: every problem and
// method word of a row chooses that row, the flow state tells the
// compressible rows apart, and the mesh conversion keys choose the mesh
// utilities whatever the problem type.
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>
#include <string>

#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "solver/driver/registry.hpp"
#include "tests/support/section_fixture.hpp"

namespace {

using namespace tharsil;

class Registry : public testing_support::SectionFixture {
 protected:
  Registry() : SectionFixture(EXEC_SECT, "*exec", "*endd") {}
};

// The execution-section line that gives a compressible row its flow state.
std::string state_line(const Family& f) {
  if (!f.state || *f.state == FlowState::perfect_gas) return "";
  return *f.state == FlowState::reacting ? "reac = on\n" : "soli = eu\n";
}

TEST_F(Registry, EveryWordChoosesItsRow) {
  int decks = 0;
  for (const Family& f : families())
    for (const ProblemWord& p : f.anal) {
      // Each method word of the row; a row without method words runs on the
      // problem word alone.
      std::vector<std::string> meth;
      for (const MethodWord& m : f.meth) meth.emplace_back(m.word);
      if (meth.empty()) meth.emplace_back();
      for (const std::string& m : meth) {
        const std::string body = "anal = " + std::string(p.word) + "\n" +
                                 (m.empty() ? "" : "meth = " + m + "\n") +
                                 state_line(f);
        fresh();
        run(body);
        ++decks;
        EXPECT_EQ(family_of(C).name, f.name) << body;
        EXPECT_EQ(&running_family(C), &family_of(C)) << body;
        EXPECT_EQ(C.ITYPE, p.problem) << body;
      }
    }
  EXPECT_GT(decks, 20);
}

TEST_F(Registry, MeshConversionRunsTheUtilities) {
  for (const char* body : {"conv = 3\n", "anal = heat\ntria = 4\n", "rota = 2\n"}) {
    fresh();
    run(body);
    EXPECT_TRUE(running_family(C).run) << body;
    EXPECT_TRUE(running_family(C).anal.empty()) << body << ": no problem word chooses it";
    EXPECT_NE(&running_family(C), &family_of(C)) << body;
  }
}

// One row per name, and every problem type has a row.
TEST_F(Registry, RowsCoverEveryProblemType) {
  std::set<std::string_view> names;
  for (const Family& f : families()) EXPECT_TRUE(names.insert(f.name).second) << f.name;
  for (int32_t t = code(Problem::incompressible); t <= code(Problem::potential); ++t) {
    bool found = false;
    for (const Family& f : families())
      for (const ProblemWord& p : f.anal) found |= p.problem == Problem{t};
    EXPECT_TRUE(found) << "problem type " << t;
  }
}

}  // namespace
