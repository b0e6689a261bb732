// The views a run left in its sandbox, read back with gmsh, and the checks
// the families' view tests share.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "tests/e2e/result_files.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/post/gmsh_reader.hpp"

namespace e2e {

using Views = std::map<std::string, post_test::GmshView>;

// Every view file of the sandbox, loaded with gmsh.
::testing::AssertionResult load_views(const Sandbox& box, Views& views);

// The deck node a view position stands on, by its coordinates (0: none).
int node_at(const std::map<int, std::array<double, 3>>& nodes, const std::array<double, 3>& x);

// Half a unit of the fifth significant digit of the views' 0.ddddd form,
// and of the seventh of the tables' own rounding.
double view_digit(double want);

// A scalar view and the column of a node table it shows.
struct ViewColumn {
  const char* view;
  const Snapshot* table;
  const char* column;
};

// At every position of the view, the column's value at the deck node there,
// to the view's five digits (and the table's seven); every deck node shown.
void expect_view_shows(const Views& views, const ViewColumn& vc,
                       const std::map<int, std::array<double, 3>>& nodes);

// A wall view of a box of hexahedra against its volume view: the wall
// records are exactly the faces that one element of the volume view has,
// with the node values of the volume view.
void expect_wall_faces(const post_test::GmshView& volume, const post_test::GmshView& wall,
                       const std::string& name);

}  // namespace e2e
