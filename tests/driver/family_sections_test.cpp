// Solver-family input sections: planes, particle groups, body points,
// components, materials, the conical sweep keys and traced groups: their
// records read back at full precision, counters, echoes and refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/driver/deck.hpp"
#include "tests/support/fixture.hpp"
#include "tests/support/section_fixture.hpp"

namespace {

using testing_support::lines_of;
using testing_support::rtrim;

using namespace tharsil;
using testing_support::Reader;

// The card name of a card-list record (the block size stands behind it).
std::string card_name(int k) { return rtrim(card(k).substr(0, 8)); }

class FamilySections : public testing_support::SectionFixture {
 protected:
  // The section file from its start, for the read-back.
  void reopen_section_file() {
    rt::units::close(U.ISECT);
    rt::units::open(U.ISECT, "run.tmp", rt::units::Form::Formatted, rt::units::Status::Old);
  }
  void expect_file_end() {
    std::string rest;
    EXPECT_EQ(rt::units::read_line(U.ISECT, rest), rt::units::Result::End) << rest;
  }
};

// ------------------------------------------------------------------- planes

TEST_F(FamilySections, PlanesComeBackAtFullPrecision) {
  run(PLAN_SECT, "*plan",
      "0.5 1.2\n** comment\n7 0.5 1.2\n123456.789 1.0e-7\n-2.5e-300 1.0\n");
  EXPECT_EQ(C.NPLANE, 4);
  EXPECT_EQ(card_name(51), "PLANE");
  EXPECT_EQ(card_count(51).records, 4);
  EXPECT_EQ(card_count(51).lines, 4);
  reopen_section_file();
  const std::vector<std::pair<double, double>> want = {
      {0.5, 1.2}, {0.5, 1.2}, {123456.789, 1.0e-7}, {-2.5e-300, 1.0}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    int32_t n = 0;
    double z = -1, f = -1;
    ASSERT_TRUE(rt::read(U.ISECT, records::plan_format(), {n, z, f}).ok());
    EXPECT_EQ(n, static_cast<int32_t>(k + 1));
    EXPECT_EQ(z, want[k].first) << k;
    EXPECT_EQ(f, want[k].second) << k;
  }
  expect_file_end();
  // no echo; the total between blank lines
  const std::vector<std::string> total = {"", "", " Total number of crosection plane =    4", ""};
  EXPECT_EQ(lines_of(screen()), total);
  EXPECT_EQ(lines_of(log()), total);
}

// --------------------------------------------------------- particle groups

struct Twox {
  int32_t n1 = 0, n2 = 0, n3 = 0, nval = 0;
  std::vector<double> v;
};
Twox read_twox() {
  // The head gives the count of values that the same record then holds.
  std::string record;
  EXPECT_EQ(rt::units::read_line(U.ISECT, record), rt::units::Result::Ok);
  Twox r;
  EXPECT_TRUE(rt::read_text(record, records::twox_format(), {r.n1, r.n2, r.n3, r.nval}).ok())
      << record;
  r.v.assign(static_cast<std::size_t>(r.nval), -1.0);
  std::vector<rt::Ref> refs = {r.n1, r.n2, r.n3, r.nval};
  for (double& x : r.v) refs.emplace_back(x);
  EXPECT_TRUE(rt::read_text(record, records::twox_format(), refs).ok()) << record;
  return r;
}

TEST_F(FamilySections, ParticleGroupsSetCountsFlagsAndRecords) {
  C.ISTATE = FlowState::two_phase;
  struct Case {
    const char* line;
    int32_t n1, n2, n3;
    std::vector<double> v;
  };
  const std::vector<Case> cases = {
      {"1 100 1 1.0 2.0 3.0 4.0 300.0 1.0e-6 2500.0 0.123456789012345678",
       1,
       100,
       1,
       {1.0, 2.0, 3.0, 4.0, 300.0, 1.0e-6, 2500.0, 0.123456789012345678}},
      {"5 0.001 -2.5 0.0 0.0 290.0", 5, 5, 1, {0.001, -2.5, 0.0, 0.0, 290.0}},
      {"1 99 2 1.0 2.0 3.0 4.0 5.0 6.0 6.02214076e23",
       1,
       99,
       2,
       {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 6.02214076e23}},
      {"10 20 1.0 2.0 3.0 4.0 5.0", 10, 20, 1, {1.0, 2.0, 3.0, 4.0, 5.0}},
  };
  std::string body;
  for (const Case& c : cases) body += std::string(c.line) + "\n";
  run(PART_SECT, "*part", body);

  EXPECT_EQ(card_name(51), "TWOX");
  EXPECT_EQ(card_count(51).records, 4);
  EXPECT_EQ(card_count(51).lines, 4);
  EXPECT_EQ(C.NTWOX, 4);
  EXPECT_EQ(C.NPART, 100 + 1 + 50 + 11);
  EXPECT_EQ(C.IPRAD, 1);
  EXPECT_EQ(C.IPDEN, 1);
  EXPECT_EQ(C.IPCP, 1);
  reopen_section_file();
  for (const Case& c : cases) {
    const Twox r = read_twox();
    EXPECT_EQ(r.n1, c.n1) << c.line;
    EXPECT_EQ(r.n2, c.n2) << c.line;
    EXPECT_EQ(r.n3, c.n3) << c.line;
    EXPECT_EQ(r.nval, static_cast<int32_t>(c.v.size())) << c.line;
    EXPECT_EQ(r.v, c.v) << c.line;
  }
  expect_file_end();
  const auto s = lines_of(screen());
  ASSERT_EQ(s.size(), cases.size());
  EXPECT_EQ(s[1], " 5 0.001 -2.5 0.0 0.0 290.0");
}

TEST_F(FamilySections, ParticleFlagsFollowTheValueCounts) {
  struct Case {
    std::vector<int> counts;  // values per group line
    int iprad, ipden, ipcp;
  };
  const std::vector<Case> cases = {
      {{5}, 0, 0, 0}, {{6}, 1, 0, 0},    {{7}, 1, 1, 0},
      {{8}, 1, 1, 1}, {{8, 7}, 1, 1, 1}, {{7, 5}, 1, 1, 0},  // eight values: the density too
  };
  for (const Case& c : cases) {
    fresh();
    C.ISTATE = FlowState::two_phase;
    std::string body;
    for (int n : c.counts) {
      body += "1";
      for (int k = 0; k < n; ++k) body += " 1.0";
      body += "\n";
    }
    run(PART_SECT, "*part", body);
    EXPECT_EQ(C.IPRAD, c.iprad) << body;
    EXPECT_EQ(C.IPDEN, c.ipden) << body;
    EXPECT_EQ(C.IPCP, c.ipcp) << body;
  }
}

// ----------------------------------------------------------- traced groups

TEST_F(FamilySections, TracedGroups) {
  C.ISTATE = FlowState::two_phase;
  C.ILAGR = 1;
  run(TRAC_SECT, "*trac", "1 100 1\n5\n1 99 2\n");
  EXPECT_EQ(card_name(51), "TRAC");
  EXPECT_EQ(C.NTRGRP, 3);
  EXPECT_EQ(C.NTRAC, 151);
  EXPECT_EQ(lines_of(unit_text(U.ISECT, "run.tmp")),
            (std::vector<std::string>{"           1         100           1",
                                      "           5           5           1",
                                      "           1          99           2"}));
  EXPECT_EQ(lines_of(screen()), (std::vector<std::string>{" 1 100 1", " 5", " 1 99 2"}));
}

TEST_F(FamilySections, ParticleSectionsOutsideTheirRunsStoreNothing) {
  struct Case {
    Reader reader;
    const char* header;
    int istate, ilagr;
    const char* card51;  // card appended, or ""
  };
  const std::vector<Case> cases = {
      {PART_SECT, "*part", 1, 0, ""},
      {TRAC_SECT, "*trac", 2, 1, ""},
      {TRAC_SECT, "*trac", 3, 0, "TRAC"},  // Eulerian two-phase run: the card, no groups
  };
  for (const Case& c : cases) {
    fresh();
    C.ISTATE = FlowState{c.istate};
    C.ILAGR = c.ilagr;
    run(c.reader, c.header, "1 100 1 1.0 2.0 3.0 4.0 5.0\n5\n");
    EXPECT_EQ(card_name(51), c.card51) << c.header << c.istate;
    if (*c.card51) {
      EXPECT_EQ(card_count(51).lines, 0) << c.header;
    }
    EXPECT_EQ(C.NTWOX + C.NPART + C.NTRGRP + C.NTRAC, 0) << c.header << c.istate;
    EXPECT_EQ(unit_text(U.ISECT, "run.tmp"), "") << c.header << c.istate;
    EXPECT_EQ(lines_of(screen()), (std::vector<std::string>{" 1 100 1 1.0 2.0 3.0 4.0 5.0", " 5"}))
        << "the lines are echoed all the same";
  }
}

// -------------------------------------------------------------- body points

TEST_F(FamilySections, BodyPoints) {
  C.ITYPE = Problem::slar;
  run(SLAR_SECT, "*slar",
      "0.0 0.0\n1 0.5 0.25\n123456.789 1.0e-7\n\n2.0 0.123456789012345678 -1.5\n");
  EXPECT_EQ(card_name(51), "SLAR");
  EXPECT_EQ(C.NIX, 4);
  reopen_section_file();
  const std::vector<std::vector<double>> want = {{0.0, 0.0, 0.0},
                                                 {0.5, 0.25, 0.0},
                                                 {123456.789, 1.0e-7, 0.0},
                                                 {2.0, 0.123456789012345678, -1.5}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    int32_t n = 0;
    std::vector<double> x(3, -1.0);
    ASSERT_TRUE(rt::read(U.ISECT, records::slar_format(), {n, x[0], x[1], x[2]}).ok());
    EXPECT_EQ(n, static_cast<int32_t>(k + 1));
    EXPECT_EQ(x, want[k]) << k;
  }
  expect_file_end();
  EXPECT_EQ(lines_of(screen()), (std::vector<std::string>{" TOTAL NUMBER OF NIX, =           4"}));
}

TEST_F(FamilySections, BodyPointsOutsideASlarRun) {
  C.ITYPE = Problem::compressible;
  C.NIX = 7;
  run(SLAR_SECT, "*slar", "0.0 0.0\n1.0 0.1\n");
  EXPECT_EQ(C.NCARD, 50);
  EXPECT_EQ(C.NIX, 0);
  EXPECT_EQ(unit_text(U.ISECT, "run.tmp"), "");
}

// --------------------------------------------------------------- materials

TEST_F(FamilySections, MaterialRecords) {
  C.IDIM = 3;
  C.NSOLP = 0;
  const std::string body =
      "** steel, copper\n3 7800.0 460.0 0.0 45.0 45.0\n\n1 8900.0 385.0 1.0e-16 401.0 -1.0e-20 401.0\n";
  run(SOLP_SECT, "*solp", body);
  EXPECT_EQ(C.LMATP, 6);
  EXPECT_EQ(C.NMATP, 2);
  EXPECT_EQ(C.NSOLP, 3);
  EXPECT_EQ(card_name(51), "SOLP");
  EXPECT_EQ(card_count(51).records, 2);
  EXPECT_EQ(card_count(51).lines, 2);
  reopen_section_file();
  const std::vector<std::pair<int32_t, std::vector<double>>> want = {
      {3, {7800.0, 460.0, 0.0, 45.0, 45.0, 0.0}}, {1, {8900.0, 385.0, 0.0, 401.0, 0.0, 401.0}}};
  const std::vector<int32_t> counts = {5, 6};
  for (std::size_t k = 0; k < want.size(); ++k) {
    int32_t id = 0, n = 0;
    std::vector<double> v(6, -1.0);
    ASSERT_TRUE(
        rt::read(U.ISECT, records::solp_format(), {id, n, v[0], v[1], v[2], v[3], v[4], v[5]})
            .ok());
    EXPECT_EQ(id, want[k].first);
    EXPECT_EQ(n, counts[k]);
    EXPECT_EQ(v, want[k].second) << "values below 1e-15 are stored as 0";
  }
  expect_file_end();
  // every line echoed as read, the closing header too, then the total
  const std::vector<std::string> s = {"** steel, copper",
                                      "3 7800.0 460.0 0.0 45.0 45.0",
                                      "",
                                      "1 8900.0 385.0 1.0e-16 401.0 -1.0e-20 401.0",
                                      "*endd",
                                      " Total number of material properties =           2"};
  EXPECT_EQ(lines_of(screen()), s);
  EXPECT_EQ(lines_of(log()), s);
}

TEST_F(FamilySections, MaterialsAndComponentsGoToTheGeneratedDeck) {
  rt::units::open(U.IGEOU, "mesh.thr");
  C.IGEOF = 1;
  run(SOLP_SECT, "*solp", "   3 7800.0 460.0\n** c\n\n", "*comp");
  open_deck("wing 1\n*endd\n");
  std::string card = pad("*comp");
  COMP_SECT(card);
  EXPECT_EQ(lines_of(unit_text(U.IGEOU, "mesh.thr")),
            (std::vector<std::string>{"3 7800.0 460.0", "wing 1"}));
}

// -------------------------------------------------------------- components

TEST_F(FamilySections, ComponentListIsReplacedEachRun) {
  write_file("part.tmp", "left over\nfrom an earlier run\n");
  run(COMP_SECT, "*comp", "  Wing 1\n** comment\nfuselage 2\nno number here\ntail 3\n");
  EXPECT_EQ(U.ICOMPU, 43);
  EXPECT_EQ(C.NCOMP, 3);
  EXPECT_EQ(C.NCARD, 50);
  EXPECT_EQ(lines_of(unit_text(U.ICOMPU, "part.tmp")),
            (std::vector<std::string>{" " + pad("wing") + "           1",
                                      " " + pad("fuselage") + "           2",
                                      " " + pad("tail") + "           3"}));
  const auto s = lines_of(screen());
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(s[0], "  Wing 1");  // as read, before the leading blanks go
  EXPECT_EQ(s[5], "*endd");
  EXPECT_EQ(s[6], " Total number of components =           3");
}

// -------------------------------------------------------------- sweep keys

struct Sweep {
  int32_t ihalf = 1, kdgre = 180, nth = 18;
  double ratio = 1.0;
  int32_t nparam = 0, mloc = 4;
};

TEST_F(FamilySections, SweepKeys) {
  struct Case {
    const char* body;
    Sweep want;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"circl full\ndegre = 90\n", {0, 360, 18, 1.0, 0, 4}},
      {"degree = 90\n", {1, 90, 18, 1.0, 0, 4}},
      {"angle 45\ncircle half\n", {1, 45, 18, 1.0, 0, 4}},
      {"elements = 24\n", {1, 180, 24, 1.0, 0, 4}},
      {"thelm 12\nRATIO = 2.5\nparameter 3\n3wing 6\n", {1, 180, 12, 2.5, 3, 6}},
      // the circle key takes the second word of the last two-word line
      {"circl full\ncircl half circle\n", {0, 360, 18, 1.0, 0, 4}},
      {"circl\n", {1, 180, 18, 1.0, 0, 4}},
      {"** circl full\nunknown 5\n", {}},
  };
  for (const Case& c : cases) {
    fresh();
    run(SWEE_SECT, "*swee", c.body);
    EXPECT_EQ(C.NIY, c.want.ihalf) << c.body;
    EXPECT_EQ(C.NKTE, c.want.kdgre) << c.body;
    EXPECT_EQ(C.NIX, c.want.nth) << c.body;
    EXPECT_EQ(C.RATIO, c.want.ratio) << c.body;
    EXPECT_EQ(C.NPARAM, c.want.nparam) << c.body;
    EXPECT_EQ(C.MLOC, c.want.mloc) << c.body;
  }
}

TEST_F(FamilySections, SweepSummary) {
  run(SWEE_SECT, "*swee", "circl full\n\n** comment\nthelm = 36\n");
  const std::vector<std::string> want = {
      " circl full",
      "",
      " thelm = 36",
      "",
      " Generating full or half circle       , IHALF =  0",
      " Total degree in theta direction      , KDGRE = 360",
      " Total element in theta direction     , NTH   =  36",
      " Ratio of radius in x-z to x-y planes , RATIO = 0.100000E+01",
      " Set parameter value on wing surface  , NPARAM=   0",
      " 2nd and 3rd wing location is +- locations from",
      " The symmetric plane                  , MLOC  =   4",
  };
  EXPECT_EQ(lines_of(screen()), want);
  EXPECT_EQ(lines_of(log()), want);
}

// ---------------------------------------------------------------- refusals

TEST_F(FamilySections, LinesThatStopTheRun) {
  // 22 ranges of 10^8 nodes: more nodes than a 32-bit count holds
  std::string many_ranges;
  for (int k = 0; k < 22; ++k) many_ranges += (k ? "\n" : "") + std::string("1 100000000 1");
  struct Case {
    Reader reader;
    const char* header;
    const char* line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {PLAN_SECT, "*plan", "0.5", "the axial position and the x-y scale factor"},
      {PLAN_SECT, "*plan", "7", "the axial position and the x-y scale factor"},
      {PLAN_SECT, "*plan", "0.5 1.2 3.0", "the axial position and the x-y scale factor"},
      {PART_SECT, "*part", "1 100 1 1.0 2.0 3.0 4.0", "5 to 8 values"},
      {PART_SECT, "*part", "1 100 1 1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0", "5 to 8 values"},
      {PART_SECT, "*part", "1 100 1 1.0 2.0 3 4.0 5.0", "more than three integers"},
      {PART_SECT, "*part", "1 100 0 1.0 2.0 3.0 4.0 5.0", "step of the node range is zero"},
      {PART_SECT, "*part", "0 1.0 2.0 3.0 4.0 5.0", "node numbers must be positive"},
      {PART_SECT, "*part", "1.0 2.0 3.0 4.0 5.0", "no node range"},
      {TRAC_SECT, "*trac", "1 -9 1", "node numbers must be positive"},
      {TRAC_SECT, "*trac", "1 9 0", "step of the node range is zero"},
      {TRAC_SECT, "*trac", many_ranges.c_str(), "more than 2147483647 nodes"},
      {TRAC_SECT, "*trac", "1 2000000000 1", "node numbers above 100000000 do not fit the memory"},
      {TRAC_SECT, "*trac", "9 3 1", "the range runs against its step and covers no node"},
      {PLAN_SECT, "*plan", "nan nan", "\"nan\" stands where a number belongs"},
      {SLAR_SECT, "*slar", "nan, nan", "\"nan\" stands where a number belongs"},
      {PART_SECT, "*part", "1 100 1 -1.0 2.0 3.0 4.0 5.0", "the particle concentration is negative"},
      {PART_SECT, "*part", "1 100 1 1.0 2.0 3.0 4.0 0.0", "the particle temperature must be above 0"},
      {PART_SECT, "*part", "1 100 1 1.0 2.0 3.0 4.0 5.0 -1.0e-6",
       "the radius, material density and specific heat must be above 0"},
      {PART_SECT, "*part", "1 100 1 abc 2.0 3.0 4.0 5.0", "\"abc\" stands where a number belongs"},
      {SOLP_SECT, "*solp", "1 nan 460.0", "\"nan\" stands where a number belongs"},
      {SOLP_SECT, "*solp", "1 abc", "\"abc\" stands where a number belongs"},
      {SLAR_SECT, "*slar", "1 2", "at most one integer"},
      {SLAR_SECT, "*slar", "3", "no coordinates"},
      {SLAR_SECT, "*slar", "0.1 0.2 0.3 0.4", "at most three coordinates"},
      {SOLP_SECT, "*solp", "7800.0 460.0", "begins with the material number"},
      {SOLP_SECT, "*solp", "3 7800 460.0", "holds one integer"},
      {SOLP_SECT, "*solp", "3 1.0 2.0 3.0 4.0 5.0 6.0 7.0", "at most six values"},
      {SWEE_SECT, "*swee", "degre = 90.0", "no integer value"},
      {SWEE_SECT, "*swee", "ratio = 2", "no real value"},
  };
  for (const Case& c : cases) {
    fresh();
    C.ISTATE = FlowState::two_phase;
    C.ILAGR = 1;
    C.ITYPE = Problem::slar;
    const std::string text = stopped(c.reader, c.header, std::string(c.line) + "\n");
    EXPECT_NE(text.find(c.message), std::string::npos) << c.line << "\n" << text;
    const std::string last = std::string(c.line).substr(std::string(c.line).rfind('\n') + 1);
    EXPECT_NE(text.find(last), std::string::npos)
        << "the message quotes the line: " << c.line << "\n"
        << text;
  }
}

TEST_F(FamilySections, SecondSectionOfAKindIsRefused) {
  struct Case {
    Reader reader;
    const char* header;
    const char* line;
  };
  const std::vector<Case> cases = {
      {PLAN_SECT, "*plan", "0.5 1.0"}, {PART_SECT, "*part", "1 1.0 2.0 3.0 4.0 5.0"},
      {SLAR_SECT, "*slar", "0.0 0.0"}, {SOLP_SECT, "*solp", "1 1.0"},
      {TRAC_SECT, "*trac", "1"},
  };
  for (const Case& c : cases) {
    fresh();
    C.ISTATE = FlowState::two_phase;
    C.ILAGR = 1;
    C.ITYPE = Problem::slar;
    run(c.reader, c.header, std::string(c.line) + "\n");
    const std::string text = stopped(c.reader, c.header, std::string(c.line) + "\n");
    EXPECT_NE(text.find(std::string("section: ") + c.header), std::string::npos) << c.header << "\n"
                                                                                 << text;
    EXPECT_EQ(C.NCARD, 51) << c.header;
  }
}

TEST_F(FamilySections, SectionBeforeTheExecutionSectionIsRefused) {
  rt::units::close(U.ISECT);
  const std::string text = stopped(PLAN_SECT, "*plan", "0.5 1.0\n");
  EXPECT_NE(text.find("comes before the execution section"), std::string::npos) << text;
}

}  // namespace
