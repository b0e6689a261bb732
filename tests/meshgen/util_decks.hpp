// Decks of the mesh utility run as tests build and read them: the box of
// hexahedra with its wall faces, and the new deck "geo.<run>" read back.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/meshgen/generated_deck.hpp"
#include "tests/support/box_mesh.hpp"

namespace meshgen_test {

// An n x n x n box of hexahedra of side `side`, its 6 n^2 outer faces as wall
// groups.
inline std::string box_deck(int n, double side, const std::string& exec,
                            const std::string& init = "") {
  std::string t = "*titl\nbox\n*exec\nanal = comp\ndime = 3d\nfile = box\n" + exec +
                  "*prop\ngam = 1.4\n*elem\n";
  int e = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        t += std::to_string(++e) + " 1\n";
        const auto v = box_mesh::hexahedron(n, i, j, k);
        for (int c = 0; c < 8; ++c) t += (c ? " " : "") + std::to_string(v[c]);
        t += "\n";
      }
  t += "*node\n";
  char b[128];
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        std::snprintf(b, sizeof b, "%d %.12f %.12f %.12f\n", box_mesh::node(n, i, j, k), side * i / n,
                      side * j / n, side * k / n);
        t += b;
      }
  // Faces: 6 x = 0, 4 x = side, 3 y = 0, 5 y = side, 1 z = 0, 2 z = side.
  t += "*lint\n";
  const auto elem = [&](int i, int j, int k) { return 1 + i + n * (j + n * k); };
  for (int a = 0; a < n; ++a)
    for (int c = 0; c < n; ++c) {
      const int groups[6][2] = {{elem(0, a, c), 6}, {elem(n - 1, a, c), 4},
                                {elem(a, 0, c), 3}, {elem(a, n - 1, c), 5},
                                {elem(a, c, 0), 1}, {elem(a, c, n - 1), 2}};
      for (const auto& g : groups)
        t += std::to_string(g[0]) + " " + std::to_string(g[0]) + " 1 " + std::to_string(g[1]) +
             " 1\n";
    }
  return t + init + "*flcn\niter = 1\n*endd\n";
}

// The new deck as a test reads it.
struct NewDeck {
  std::vector<std::string> lines;
  std::vector<std::vector<int>> elems;
  std::vector<std::array<double, 3>> xyz;
  std::vector<std::array<int, 5>> faces;
  std::vector<std::string> face_lines;

  explicit NewDeck(const std::string& text) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      lines.push_back(l.substr(0, l.find_last_not_of(" \r") + 1));
    std::string section;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string& s = lines[k];
      if (s.empty()) continue;
      if (s[0] == '*' && s.compare(0, 2, "**") != 0) {
        section = s.substr(0, 5);
        continue;
      }
      if (s.compare(0, 2, "**") == 0) continue;
      const auto v = items(s);
      if (section == "*elem") {
        std::vector<int> e;
        for (const auto& x : items(lines.at(++k))) e.push_back(std::atoi(x.c_str()));
        elems.push_back(e);
      } else if (section == "*node") {
        EXPECT_EQ(std::atoi(v.at(0).c_str()), static_cast<int>(xyz.size() + 1)) << s;
        std::array<double, 3> x{};
        for (std::size_t d = 1; d < v.size() && d <= 3; ++d)
          x[d - 1] = std::strtod(v[d].c_str(), nullptr);
        xyz.push_back(x);
      } else if (section == "*face") {
        std::array<int, 5> f{};
        for (int c = 0; c < 5; ++c)
          f[static_cast<std::size_t>(c)] = std::atoi(v.at(static_cast<std::size_t>(c)).c_str());
        faces.push_back(f);
        face_lines.push_back(s);
      }
    }
  }
  const std::array<double, 3>& node(int n) const { return xyz.at(static_cast<std::size_t>(n - 1)); }
  std::vector<std::string> section(const std::string& name) const {
    return section_of(lines, name);
  }
};

}  // namespace meshgen_test
