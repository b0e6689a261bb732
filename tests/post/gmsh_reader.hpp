// Loads view files with the gmsh program, headless, and reads back what it
// made of them: gmsh re-exports each view as raw text, one line per element
// with x, y, z and the values of every node.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace post_test {

struct GmshElement {
  std::vector<std::array<double, 3>> xyz;  // per node
  std::vector<double> values;              // ncomp per node
};

struct GmshView {
  std::vector<GmshElement> elements;
};

// The gmsh program on PATH, or empty.
std::string gmsh_program();

// Loads `file` (in the working directory) with gmsh; fails when gmsh exits
// non-zero or reports an error, or its export has not ncomp values per node.
::testing::AssertionResult load_view(const std::string& file, int ncomp, GmshView& out);

// Every .pos file of the working directory, loaded (vector views by their
// "vector" name), by file name.
::testing::AssertionResult load_every_view(std::map<std::string, GmshView>& out);

// Skips the calling test when gmsh is not installed.
#define SKIP_WITHOUT_GMSH() \
  if (::post_test::gmsh_program().empty()) GTEST_SKIP() << "gmsh is not installed"

}  // namespace post_test
