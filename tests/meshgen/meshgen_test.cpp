// The mesh section in process: patches with known counts and coordinates,
// stretched rows, the merge against an all-pairs search, the element
// clean-up and the deck it writes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "solver/meshgen/meshgen.hpp"
#include "tests/meshgen/generated_deck.hpp"
#include "tests/support/fixture.hpp"

namespace {

using namespace tharsil;
using meshgen_test::GeneratedDeck;

std::string deck_with(const std::string& dime, const std::string& mesh,
                      const std::string& after = "*endd\n") {
  return "*titl\nmesh test\n*exec\nanal = mesh\ndime = " + dime + "\nfile = run\n*mesh\n" + mesh +
         after;
}

// One straight duct of nex x ney cells from (x0, y0) to (x0 + dx nex, y1).
std::string duct(int nex, int ney, double x0, double y0, double y1, double dx,
                 const std::string& more = "") {
  char b[400];
  std::snprintf(b, sizeof b,
                "typ = duct\nnex = %d\nney = %d\nx1 = %.10f\ny1 = %.10f\nx4 = %.10f\ny4 = %.10f\n"
                "dx = %.10f\n",
                nex, ney, x0, y0, x0, y1, dx);
  return b + more + "end\n";
}

class MeshSection : public testing_support::RunFixture {
 protected:
  // Runs the deck's mesh section; the status the run ends with.
  int generate(const std::string& deck) {
    write_file("deck.thr", deck);
    keyboard("1\n");
    try {
      READ_DECK();
    } catch (const rt::Stop& s) {
      return s.status;
    }
    ADD_FAILURE() << "the mesh section returned";
    return -1;
  }
  GeneratedDeck generated(const std::string& deck) {
    EXPECT_EQ(generate(deck), 0) << screen();
    return GeneratedDeck(read_file("geo.run"));
  }
  int pair_lines() const {
    int n = 0;
    for (const auto& l : testing_support::lines_of(screen())) n += l.compare(0, 3, " L=") == 0;
    return n;
  }
};

// Two 10 x 10 ducts side by side share the 11 nodes of their common side.
TEST_F(MeshSection, TwoDuctsMergeTheirSharedSide) {
  struct Case {
    int nod;
    std::size_t elements, nodes, corners;
  } cases[] = {{4, 200, 231, 4}, {3, 400, 231, 3}, {5, 200, 431, 4}};
  for (const auto& c : cases) {
    fresh();
    const std::string nod = "nod = " + std::to_string(c.nod) + "\n";
    const GeneratedDeck d = generated(
        deck_with("2d", duct(10, 10, 0.0, 0.0, 1.0, 0.1, nod) + duct(10, 10, 1.0, 0.0, 1.0, 0.1, nod)));
    ASSERT_EQ(d.elems.size(), c.elements) << c.nod;
    EXPECT_EQ(d.xyz.size(), c.nodes) << c.nod;
    EXPECT_EQ(pair_lines(), 11) << c.nod;
    double area = 0;
    for (std::size_t e = 0; e < d.elems.size(); ++e) {
      ASSERT_EQ(d.elems[e].size(), c.nod == 3 ? 3u : std::size_t(c.nod));
      const double a = d.area(e, c.corners);
      EXPECT_GT(a, 0) << "element " << e + 1;
      area += a;
      if (c.nod == 5) {  // the centre node at the centroid of the corners
        const auto& m = d.node(d.elems[e][4]);
        for (int k = 0; k < 2; ++k) {
          double mean = 0;
          for (int v = 0; v < 4; ++v) mean += 0.25 * d.node(d.elems[e][v])[k];
          EXPECT_NEAR(m[k], mean, 1e-12);
        }
      }
    }
    EXPECT_NEAR(area, 2.0, 1e-12) << c.nod;
    // Nodes numbered in the first patch's columns: node 12 is (0.1, 0).
    EXPECT_NEAR(d.node(12)[0], 0.1, 1e-15);
    EXPECT_EQ(d.section("*elty").at(0), c.nod == 3 ? " 1,  2,10" : c.nod == 5 ? " 1,  2, 4" : " 1,  2, 1");
  }
}

// Quadratic and cubic ducts: counts of a 4 x 3 duct, the node order of a
// single cell, straight sides with their nodes at even steps, interior and
// centre nodes at the corners' mean, and the area of the duct.
TEST_F(MeshSection, HigherOrderDuctsFillTheDuct) {
  struct Case {
    int nod;
    std::size_t elements, nodes;
    int sides, m;  // element sides, steps per side
    bool interior;
    std::vector<std::vector<int>> one_cell;
  } cases[] = {
      {6, 24, 63, 3, 2, false, {{1, 4, 7, 8, 9, 5}, {1, 5, 9, 6, 3, 2}}},
      {7, 24, 87, 3, 2, true, {{1, 4, 7, 8, 9, 5, 10}, {1, 5, 9, 6, 3, 2, 11}}},
      {8, 12, 51, 4, 2, false, {{1, 4, 6, 7, 8, 5, 3, 2}}},
      {9, 12, 63, 4, 2, true, {{1, 4, 7, 8, 9, 6, 3, 2, 5}}},
      {10, 24, 130, 3, 3, true, {{1, 5, 9, 13, 14, 15, 16, 11, 6, 10}, {1, 6, 11, 16, 12, 8, 4, 3, 2, 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("nod = " + std::to_string(c.nod));
    fresh();
    const std::string nod = "nod = " + std::to_string(c.nod) + "\n";
    GeneratedDeck d = generated(deck_with("2d", duct(1, 1, 0.0, 0.0, 1.0, 1.0, nod)));
    EXPECT_EQ(d.elems, c.one_cell);
    fresh();
    d = generated(deck_with("2d", duct(4, 3, 1.0, 0.5, 2.3, 0.6, nod)));  // steps exact in ten digits
    ASSERT_EQ(d.elems.size(), c.elements);
    EXPECT_EQ(d.xyz.size(), c.nodes);
    const std::size_t ring = std::size_t(c.sides * c.m);
    double area = 0;
    for (std::size_t e = 0; e < d.elems.size(); ++e) {
      const auto& v = d.elems[e];
      ASSERT_EQ(v.size(), ring + (c.interior ? 1 : 0));
      const double a = d.area(e, ring);
      EXPECT_GT(a, 0) << "element " << e + 1;
      area += a;
      std::array<double, 2> mean{};
      for (std::size_t k = 0; k < ring; k += std::size_t(c.m))
        for (int x = 0; x < 2; ++x) mean[x] += d.node(v[k])[x] / c.sides;
      for (std::size_t k = 0; k < ring; ++k) {
        const std::size_t c0 = k - k % std::size_t(c.m), c1 = (c0 + std::size_t(c.m)) % ring;
        const double f = double(k % std::size_t(c.m)) / c.m;
        for (int x = 0; x < 2; ++x)
          EXPECT_NEAR(d.node(v[k])[x], d.node(v[c0])[x] + f * (d.node(v[c1])[x] - d.node(v[c0])[x]), 1e-12)
              << "element " << e + 1 << " node " << k + 1;
      }
      if (c.interior) {
        for (int x = 0; x < 2; ++x) EXPECT_NEAR(d.node(v.back())[x], mean[x], 1e-12) << "element " << e + 1;
      }
    }
    EXPECT_NEAR(area, 4.32, 1e-12);
  }
}

// Curved, stretched and tabled rows of a quadratic duct: wall nodes on the
// circle, mid-column nodes at the heights of the corner rows beside them,
// and rows between the table's corner rows spaced evenly.
TEST_F(MeshSection, HigherOrderDuctRowsFollowWallsStretchAndTables) {
  GeneratedDeck d = generated(deck_with(
      "2d", "typ = duct\nnod = 9\nnex = 8\nney = 2\nityb = circ\nslpb = 1.0\nx1 = 0.0\n"
            "y1 = -0.8\nx4 = -0.6\ny4 = 1.0\nxin = -0.6\ndx = 0.15\nend\n"));
  ASSERT_EQ(d.xyz.size(), 17u * 5u);
  for (int c = 0; c <= 16; ++c) {
    const auto& p = d.node(c * 5 + 1);
    EXPECT_NEAR(p[0], -0.6 + 0.075 * c, 1e-12);
    EXPECT_NEAR(p[0] * p[0] + (p[1] + 0.8) * (p[1] + 0.8), 1.0, 1e-10) << "column " << c;  // ten digits
  }
  fresh();
  d = generated(deck_with("2d", duct(2, 4, 0.0, 0.0, 1.0, 0.5, "nod = 8\nstre = 1\ndym = 0.05\n")));
  ASSERT_EQ(d.xyz.size(), 3u * 9u + 2u * 5u);
  for (int q = 0; q <= 4; ++q) {
    EXPECT_NEAR(d.node(9 + q + 1)[1], d.node(2 * q + 1)[1], 1e-12) << "row " << q;
    EXPECT_NEAR(d.node(9 + q + 1)[0], 0.25, 1e-12);
  }
  EXPECT_NEAR(d.node(2)[1], 0.05, 1e-12);
  EXPECT_NEAR(d.node(9)[1], 1.0, 1e-12);
  fresh();
  d = generated(deck_with("2d", duct(1, 2, 0.0, 0.0, 1.0, 1.0, "nod = 8\nyco = 1\n") +
                                    "0.0\n0.25\n1.0\n"));
  ASSERT_EQ(d.xyz.size(), 2u * 5u + 3u);
  const double y[] = {0.0, 0.125, 0.25, 0.625, 1.0};
  for (int r = 0; r < 5; ++r) EXPECT_NEAR(d.node(r + 1)[1], y[r], 1e-12);
  for (int q = 0; q < 3; ++q) EXPECT_NEAR(d.node(6 + q)[1], y[2 * q], 1e-12);
  EXPECT_NEAR(d.node(13)[0], 1.0, 1e-12) << "the last column ends the duct";
}

// A duct under a circular bump: the elements tile the polygon of the wall
// nodes, whose area approaches the exact one.
TEST_F(MeshSection, CircularLowerWallFillsItsPolygon) {
  const GeneratedDeck d = generated(deck_with(
      "2d",
      "typ = duct\nnex = 100\nney = 20\nityb = circ\nslpb = 1.0\nx1 = 0.0\ny1 = -0.8\n"
      "x4 = -0.6\ny4 = 1.0\nxin = -0.6\ndx = 0.012\nend\n"));
  ASSERT_EQ(d.xyz.size(), 101u * 21u);
  double elements = 0;
  for (std::size_t e = 0; e < d.elems.size(); ++e) elements += d.area(e, 4);
  // Boundary polygon: lower wall left to right, the right end up, the upper
  // wall back, the left end down (nodes column by column, 21 to a column).
  std::vector<int> ring;
  for (int c = 0; c <= 100; ++c) ring.push_back(c * 21 + 1);
  for (int r = 1; r <= 20; ++r) ring.push_back(100 * 21 + r + 1);
  for (int c = 99; c >= 0; --c) ring.push_back(c * 21 + 21);
  for (int r = 19; r >= 1; --r) ring.push_back(r + 1);
  double polygon = 0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const auto& p = d.node(ring[k]);
    const auto& q = d.node(ring[(k + 1) % ring.size()]);
    polygon += 0.5 * (p[0] * q[1] - q[0] * p[1]);
  }
  EXPECT_NEAR(elements, polygon, 1e-10);
  const double exact = 1.2 - (0.48 + std::asin(0.6) - 0.96);
  EXPECT_NEAR(exact, 1.0364989, 1e-7);
  EXPECT_NEAR(elements, exact, 2.5e-5);
  EXPECT_NEAR(d.node(50 * 21 + 1)[1], 0.2, 1e-12) << "the top of the bump";
}

// Stretched rows grow by one ratio from dym at the lower wall and end on the
// upper wall; dym 0 gives even rows.
TEST_F(MeshSection, StretchedRowsGrowGeometricallyToTheUpperWall) {
  struct Case {
    const char* dym;
    double second, third;
  } cases[] = {{"0.05", 0.05, 0.05 + 0.05 * 1.1469128}, {"0.0", 0.1, 0.2}};
  for (const auto& c : cases) {
    fresh();
    const GeneratedDeck d = generated(deck_with(
        "2d", duct(2, 10, 0.0, 0.0, 1.0, 0.5, std::string("stre = 1\ndym = ") + c.dym + "\n")));
    for (int col = 0; col <= 2; ++col) {
      const int base = col * 11;
      EXPECT_NEAR(d.node(base + 2)[1], c.second, 1e-12);
      EXPECT_NEAR(d.node(base + 3)[1], c.third, 1e-7);
      EXPECT_NEAR(d.node(base + 11)[1], 1.0, 1e-12);
    }
  }
  double h = 0.05, r = 0;
  meshgen::STRETCH_RAT(1.0, 0.0, h, 10, r);
  EXPECT_NEAR(r, 1.1469128, 1e-7);
  h = 0.0;
  meshgen::STRETCH_RAT(1.0, 0.0, h, 10, r);
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(h, 0.1);
  h = 0.1;
  meshgen::STRETCH_RAT(10.0, 1.0, h, 20, r);
  EXPECT_NEAR(r, 1.1390382, 1e-7);
  h = 0.05;  // a span below the axis is stretched like any other
  meshgen::STRETCH_RAT(-4.0, -5.0, h, 10, r);
  EXPECT_NEAR(r, 1.1469128, 1e-7);
}

// rot turns a patch clockwise about the origin; yco = 1 takes the rows
// from the lines after the group's end (a number without a point has six
// decimals).
TEST_F(MeshSection, RotatedPatchesAndRowTables) {
  GeneratedDeck d = generated(deck_with("2d", duct(1, 1, 1.0, 0.0, 1.0, 1.0, "rot = 90\n")));
  ASSERT_EQ(d.xyz.size(), 4u);
  EXPECT_NEAR(d.node(1)[0], 0.0, 1e-6);
  EXPECT_NEAR(d.node(1)[1], -1.0, 1e-6);
  EXPECT_GT(d.area(0, 4), 0);
  fresh();
  d = generated(deck_with("2d", duct(1, 2, 0.0, 0.0, 1.0, 1.0, "yco = 1\n") +
                                     "0.0\n250000\n1.0\n"));
  ASSERT_EQ(d.xyz.size(), 6u);
  const double y[] = {0.0, 0.25, 1.0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(d.node(k + 1)[1], y[k], 1e-12);
    EXPECT_NEAR(d.node(k + 4)[1], y[k], 1e-12);
  }
}

// A line patch numbers its nodes from xle to xri and names its two end
// elements in the face section; a second patch continues the numbering.
TEST_F(MeshSection, LinePatchesNumberOnAndCarryTheirEnds) {
  const GeneratedDeck d = generated(deck_with(
      "1d", "typ = one\nnex = 4\nxle = 0.0\nxri = 1.0\nwal = 1\nend\n"
            "typ = one\nnex = 3\nxle = 1.0\nxri = 1.6\nfar = 2\nend\n"));
  ASSERT_EQ(d.elems.size(), 7u);
  ASSERT_EQ(d.xyz.size(), 8u);  // 9 generated, x = 1 merged
  const double x[] = {0, 0.25, 0.5, 0.75, 1.0, 1.2, 1.4, 1.6};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(d.node(k + 1)[0], x[k], 1e-12);
  EXPECT_EQ(d.elems[4], (std::vector<int>{5, 6}));
  ASSERT_EQ(d.faces.size(), 2u);
  EXPECT_EQ(meshgen_test::items(d.faces[0]),
            (std::vector<std::string>{"1", "1", "1", "1", "1", "0.000000E+00", "0.000000E+00"}));
  EXPECT_EQ(meshgen_test::items(d.faces[1])[0], "7");
  EXPECT_EQ(meshgen_test::items(d.faces[1])[4], "0");
  EXPECT_EQ(d.section("*elty").at(0), " 1,  1, 1");
}

// The deck keeps the input's header with its solver line turned to the
// compressible one, copies its data sections and gives the initial values
// to every generated node; boundary cards become node cards.
TEST_F(MeshSection, GeneratedDeckCarriesTheProblemData) {
  const GeneratedDeck d = generated(deck_with(
      "2d", duct(2, 2, 0.0, 0.0, 1.0, 0.5,
                 "boun = 1, ux, 0.5\noutp = 3, pr\nvar, 1.5, 2.5\nvar = 2, 0.75\n"),
      "*prop\ngam = 1.4\n** a comment\n*flcn\niter = 5\n*xini\n1 9 1 1.4 2.0 0.0 1.0\n*endd\n"));
  EXPECT_EQ(d.lines.at(2), "*exec");
  EXPECT_EQ(d.lines.at(3), "solver = comp");
  EXPECT_EQ(d.section("*prop"), (std::vector<std::string>{"gam = 1.4"}));
  EXPECT_EQ(d.section("*flcn"), (std::vector<std::string>{"iter = 5"}));
  // The line of the deck, the whole patch's nodes (var without sides) and
  // the nodes of side 2 (var = 2).
  const auto ini = d.section("*initial conditions");
  ASSERT_EQ(ini.size(), 1u + 1 + 9 + 1 + 3);
  EXPECT_EQ(meshgen_test::items(ini[0])[1], "9");
  EXPECT_EQ(ini[1], "** initial conditions for region # =    1");
  EXPECT_EQ(meshgen_test::items(ini[2]),
            (std::vector<std::string>{"1", "1", "1", "1.50000E+00", "2.50000E+00"}));
  EXPECT_EQ(ini[11], "** set =    1, face number = 2");
  EXPECT_EQ(meshgen_test::items(ini[12]), (std::vector<std::string>{"7", "7", "1", "7.5000E-01"}));
  const auto bc = d.section("*boundary conditions");
  ASSERT_EQ(bc.size(), 4u);  // the set comment and the three lower-wall nodes
  EXPECT_EQ(meshgen_test::items(bc[1]),
            (std::vector<std::string>{"1", "ux", "5.000000E-01", "1", "1"}));
  const auto out = d.section("*output control cards");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(meshgen_test::items(out[3]), (std::vector<std::string>{"9", "9", "1", "pr"}));
  EXPECT_EQ(d.lines.back(), "*last card");
  for (const auto& l : d.lines) EXPECT_LE(l.size(), 80u) << l;
  EXPECT_FALSE(exists("lint.tmp"));
  EXPECT_FALSE(exists("bcds.tmp"));
  EXPECT_FALSE(exists("run.tmp"));
}

// ---- merge ----

// All pairs, as the first-come rule defines them: B joins the first earlier
// candidate closer than tol.
std::vector<meshgen::MergePair> all_pairs(const std::vector<int32_t>& cand,
                                          const std::vector<double>& xyz, int idim, double tol) {
  std::vector<meshgen::MergePair> out;
  std::vector<char> flag(cand.size(), 0);
  for (std::size_t a = 0; a < cand.size(); ++a)
    for (std::size_t b = a + 1; b < cand.size(); ++b) {
      if (flag[b]) continue;
      double p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
      for (int d = 0; d < idim; ++d) {
        p[d] = xyz[static_cast<std::size_t>((cand[a] - 1) * idim + d)];
        q[d] = xyz[static_cast<std::size_t>((cand[b] - 1) * idim + d)];
      }
      const double dist = std::sqrt((p[2] - q[2]) * (p[2] - q[2]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                    (p[0] - q[0]) * (p[0] - q[0]));
      if (dist < tol) {
        flag[b] = 1;
        out.push_back({cand[a], cand[b]});
      }
    }
  return out;
}

TEST(MergeSearch, GridFindsThePairsOfTheAllPairsSearch) {
  const double tol = 1e-6;
  struct Case {
    const char* what;
    int idim;
    std::vector<double> xyz;
    double tol;
  };
  std::vector<Case> cases = {
      {"shared side", 2, {0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1 + 0.3 * tol}, tol},
      {"coincident triple", 2, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, tol},
      {"exactly tol apart", 1, {0.0, 0.0 + tol, 3.0, 3.0 + tol}, tol},
      {"chain at 0.6 tol", 1, {0, 0.6 * tol, 1.2 * tol, 1.8 * tol, 2.4 * tol}, tol},
      {"tolerance 0", 2, {1, 1, 1, 1}, 0.0},
      {"empty", 3, {}, tol},
      {"3D neighbours across cells", 3, {0, 0, 0, 0.9 * tol, 0, 0, -0.5 * tol, 0.5 * tol, 0.5 * tol}, tol},
  };
  // A cloud with many near pairs, and one at large coordinates.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0.0, 20 * tol);
  for (double offset : {0.0, 1e4}) {
    Case c{"cloud", 3, {}, tol};
    for (int k = 0; k < 3000; ++k) c.xyz.push_back(offset + u(gen));
    cases.push_back(c);
  }
  // Points spread over a range of 1e12 tolerances, each with a twin half a
  // tolerance away: the cells grow until their numbers pack into a key.
  {
    Case c{"wide extent", 3, {}, 1e-9};
    std::uniform_real_distribution<double> w(0.0, 1e3);
    for (int k = 0; k < 500; ++k) {
      const double p[3] = {w(gen), w(gen), w(gen)};
      for (int twin = 0; twin < 2; ++twin)
        for (int d = 0; d < 3; ++d) c.xyz.push_back(p[d] + (twin && d == 1 ? 0.5e-9 : 0.0));
    }
    cases.push_back(c);
  }
  // Patch grids sharing sides, as the generators number them: x-major
  // patches give a few ascending runs of cell keys, a y-major one a run per
  // row.
  for (bool y_major : {false, true}) {
    Case c{y_major ? "patches, one y-major" : "patches, x-major", 2, {}, tol};
    const int n = 24;
    for (int patch = 0; patch < 4; ++patch)
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
          const bool swap = y_major && patch == 2;
          c.xyz.push_back(patch % 2 + double(swap ? j : i) / n);
          c.xyz.push_back(patch / 2 + double(swap ? i : j) / n + (patch == 3 ? 0.4 * tol : 0.0));
        }
    cases.push_back(c);
  }
  cases.push_back({"extreme coordinates", 2, {-1e300, 1e300, 1e300, -1e300, -1e300, 1e300}, tol});
  cases.push_back({"subnormal tolerance", 1, {0, 1, 0, 1 + 1e-300}, 1e-320});
  for (const auto& c : cases) {
    std::vector<int32_t> cand;
    for (std::size_t k = 0; k < c.xyz.size() / static_cast<std::size_t>(c.idim); ++k)
      cand.push_back(static_cast<int32_t>(k + 1));
    const auto grid = meshgen::find_pairs(cand, c.xyz, c.idim, c.tol);
    const auto ref = all_pairs(cand, c.xyz, c.idim, c.tol);
    ASSERT_EQ(grid.size(), ref.size()) << c.what;
    for (std::size_t k = 0; k < ref.size(); ++k) {
      EXPECT_EQ(grid[k].a, ref[k].a) << c.what << " pair " << k;
      EXPECT_EQ(grid[k].b, ref[k].b) << c.what << " pair " << k;
    }
  }
}

class Merge : public testing_support::RunFixture {};

// A chain of points 0.6 tol apart ends as one node: the third joins the
// second, which joined the first, and the elements name the first.
TEST_F(Merge, ChainsEndOnTheirFirstNode) {
  C.IDIM = 1;
  C.RESIDUE = 1e-6;
  std::vector<int32_t> conn = {1, 4, 2, 5, 3, 6}, etab(12, 0), flag(6), of(6), nn(6);
  std::vector<double> x = {0, 0.6e-6, 1.2e-6, 10, 20, 30};
  for (int e = 0; e < 3; ++e) etab[static_cast<std::size_t>(e)] = 2;
  meshgen::Mesh m;
  m.maxnpe = 2;
  m.conn = conn;
  m.coord = x;
  m.etab = etab;
  m.dup_flag = flag;
  m.dup_of = of;
  m.new_number = nn;
  m.nem = 3;
  m.inode = 6;
  meshgen::NODE_MERGE(m);
  EXPECT_EQ(m.inode, 4);
  EXPECT_EQ(conn, (std::vector<int32_t>{1, 2, 1, 3, 1, 4}));
  EXPECT_EQ(of[2], 1) << "followed to the first node";
  std::vector<int32_t> sizes;
  meshgen::ELEM_DEDUP(m, sizes);
  EXPECT_EQ(sizes, (std::vector<int32_t>{2}));
}

// An element whose nodes merged keeps each once, in the order met.
TEST_F(Merge, CleanUpKeepsFirstOccurrences) {
  std::vector<int32_t> conn = {5, 9, 9, 12, 7, 3, 7, 3, 4, 4, 4, 4}, etab(12, 0);
  etab[0] = etab[1] = etab[2] = 4;
  meshgen::Mesh m;
  m.maxnpe = 4;
  m.conn = conn;
  m.etab = etab;
  m.nem = 3;
  std::vector<int32_t> sizes;
  meshgen::ELEM_DEDUP(m, sizes);
  EXPECT_EQ(sizes, (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(std::vector<int32_t>(conn.begin(), conn.begin() + 3), (std::vector<int32_t>{5, 9, 12}));
  EXPECT_EQ(std::vector<int32_t>(conn.begin() + 4, conn.begin() + 6), (std::vector<int32_t>{7, 3}));
}

TEST(PatchKeys, LongestMatchingKeywordWins) {
  struct Case {
    const char* word;
    int code;
  } cases[] = {{"location", 81}, {"loc", 25},   {"dxumin", 74}, {"dxl", 34}, {"thickness", 83},
               {"x12", 6},       {"xminimum", 6}, {"fluid", 35}, {"flux", 4}, {"tem", 86},
               {"temperature", 63}, {"wing", 78}, {"nwing", 79}, {"3wing", 81}, {"mwing", 82},
               {"", 86}};
  for (const auto& c : cases) EXPECT_EQ(meshgen::PATCH_KEY(c.word), c.code) << c.word;
}

}  // namespace
