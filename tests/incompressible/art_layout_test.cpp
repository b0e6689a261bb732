// The explicit incompressible layout: the implicit run's arrays and its
// coefficient store (entries 1 to 22), then the explicit arrays from entry 23,
// which plan no store of their own, and, once the boundary nodes are
// counted, the far-field and wall node lists.
#include <gtest/gtest.h>

#include <string>

#include "runtime/format.hpp"
#include "solver/common/globals.hpp"
#include "solver/frontal_family/incompressible.hpp"
#include "solver/incompressible/explicit/art.hpp"
#include "tests/support/layout_fixture.hpp"

namespace tharsil {
namespace {

constexpr int kOwn = 23;    // first explicit array
constexpr int kLists = 37;  // NLAST after the arrays: the far-field list starts there

class ArtLayout : public testing_support::LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    C.ITYPE = Problem::incompressible;
    C.MONO = Method::art;
    C.IDEF = C.KMIDEF = 3;  // u, v, p
  }
  static void lay_out() {
    INCO_ADRS();
    ART_ADRS();
  }
  static void lists() {
    ArtArrays a = art_arrays();
    art_lists(a);
  }
};

// The implicit part keeps the rules every layout keeps, whatever follows it.
TEST_F(ArtLayout, KeepsTheSharedRules) {
  expect_common_layout({"art", lay_out, nullptr, kLists, 21});
}

// Each explicit view lies inside its own array; the explicit arrays take the
// same words whatever the store mode, and the views stand where the run
// takes them again after the node lists.
TEST_F(ArtLayout, ExplicitArraysBehindTheStore) {
  int64_t words = -1;
  for (const int memory : {0, 1, 2}) {
    const std::string what = "MEMORY " + std::to_string(memory);
    C.MEMORY = memory;
    lay_out();
    ASSERT_EQ(C.NLAST, kLists) << what;
    EXPECT_EQ(at(kOwn), at(22)) << what << ": the explicit arrays follow the store";
    EXPECT_EQ(C.MEMUSE, at(kLists)) << what;
    if (words < 0) words = at(kLists) - at(kOwn);
    EXPECT_EQ(at(kLists) - at(kOwn), words) << what << ": no store of their own";
    const ArtArrays a = art_arrays();
    int entry = kOwn;
    for (const auto* v : {&a.next, &a.ue1, &a.ue2, &a.mlump, &a.dte, &a.dtn, &a.ufar, &a.sw_b,
                          &a.sw_a, &a.sw_s})
      expect_view_inside(*v, entry++, what);
    for (const auto* v : {&a.adj_ptr, &a.adj_elems, &a.peri}) expect_view_inside(*v, entry++, what);
    EXPECT_EQ(a.next.size(), std::size_t(C.IDEF) * C.INODE) << what;
    EXPECT_TRUE(a.far_list.empty()) << what << ": no lists before the nodes are counted";
  }
}

// The node lists after the arrays: an empty list still takes its words, each
// list holds node and partner, and they fit exactly at MAXWORDS.
TEST_F(ArtLayout, NodeListsAfterTheArrays) {
  C.MEMORY = 2;
  lay_out();
  const int64_t end = at(kLists);
  C.NFRNOD = 0;
  C.NBCNOD = 3;
  lists();
  ASSERT_EQ(C.NLAST, kLists + 2);
  EXPECT_GE(at(kLists + 1) - end, 2) << "an empty far-field list still takes its words";
  EXPECT_GE(at(kLists + 2) - at(kLists + 1), 6) << "node and partner of 3 wall nodes";
  EXPECT_EQ(C.MEMUSE, at(kLists + 2));
  const ArtArrays a = art_arrays();
  expect_view_inside(a.wall_list, kLists + 1, "wall list");
  EXPECT_EQ(a.wall_list.size(), 6u);

  const int64_t need = C.MEMUSE;
  C.MAXWORDS = static_cast<int32_t>(need);
  lay_out();
  EXPECT_FALSE(stops(lists)) << screen();
  C.MAXWORDS = static_cast<int32_t>(need - 1);
  lay_out();
  EXPECT_TRUE(stops(lists));
  EXPECT_NE(screen().find("Insufficient memory"), std::string::npos) << screen();
}

// One memory report for the whole first stage (the core's arrays, its store
// and the explicit arrays), its words those of the last entry; the store
// lines when the records stream; the traces of both stages.
TEST_F(ArtLayout, OneReportForTheFirstStageAndTracesOfBoth) {
  C.IADPRT = 1;
  C.MEMORY = 1;
  lay_out();
  const std::string used = "Memory space used by source code = ";
  const std::string text = screen();
  const std::size_t first = text.find(used);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(used, first + 1), std::string::npos) << "one report: " << text;
  const std::string words = std::to_string(at(kLists));
  EXPECT_NE(text.find(used + std::string(8 - words.size(), ' ') + words + " words"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" In sub velck1, NLAST =    37\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" Memory store all shape function    =            0 MegaBytes"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("explicit arrays"), std::string::npos) << text;
  C.NFRNOD = 2;
  C.NBCNOD = 3;
  lists();
  EXPECT_EQ(C.LOFR, at(kLists));
  EXPECT_EQ(C.LOBC, at(kLists + 1));
  EXPECT_NE(screen().find(rt::list_text({"velck2, NLAST=", kLists + 2, " LOFR=",
                                         static_cast<long long>(C.LOFR), " LOBC=",
                                         static_cast<long long>(C.LOBC)})),
            std::string::npos)
      << screen();
}

}  // namespace
}  // namespace tharsil
