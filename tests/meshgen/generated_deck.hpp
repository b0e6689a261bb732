// The generated deck of a mesh run read back as a test sees it: element
// node lists, node coordinates and the lines of its later sections.
#pragma once
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace meshgen_test {

// The items of a deck line split at commas and blanks.
inline std::vector<std::string> items(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line + ",") {
    if (c == ',' || c == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// The lines from the header `name` to the next header.
inline std::vector<std::string> section_of(const std::vector<std::string>& lines,
                                           const std::string& name) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& s : lines) {
    if (!s.empty() && s[0] == '*' && s.compare(0, 2, "**") != 0) {
      in = s == name;
      continue;
    }
    if (in) out.push_back(s);
  }
  return out;
}

struct GeneratedDeck {
  std::vector<std::string> lines;
  std::vector<std::vector<int>> elems;      // node numbers per element
  std::vector<std::array<double, 3>> xyz;   // node k at k - 1
  std::vector<std::vector<double>> values;  // every value of node k's line
  std::vector<std::string> faces;           // lines of the face section, comments left out

  explicit GeneratedDeck(const std::string& text) {
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    std::string section;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string& s = lines[k];
      if (!s.empty() && s[0] == '*') {
        if (s.compare(0, 2, "**") != 0) section = s;
        continue;
      }
      if (section == "*element connectivity") {
        std::vector<int> e;
        for (const auto& v : items(lines.at(++k))) e.push_back(std::atoi(v.c_str()));
        elems.push_back(e);
      } else if (section == "*nodes coordinates") {
        const auto v = items(s);
        std::array<double, 3> x{};
        for (std::size_t d = 1; d < v.size() && d <= 3; ++d)
          x[d - 1] = std::strtod(v[d].c_str(), nullptr);
        xyz.push_back(x);
        values.emplace_back();
        for (std::size_t d = 1; d < v.size(); ++d)
          values.back().push_back(std::strtod(v[d].c_str(), nullptr));
      } else if (section == "*face of boundary elements") {
        faces.push_back(s);
      }
    }
  }

  const std::array<double, 3>& node(int n) const { return xyz.at(static_cast<std::size_t>(n - 1)); }

  // Signed area of element e's first `corners` nodes (2D).
  double area(std::size_t e, std::size_t corners) const {
    double a = 0;
    const auto& v = elems.at(e);
    for (std::size_t k = 0; k < corners; ++k) {
      const auto& p = node(v[k]);
      const auto& q = node(v[(k + 1) % corners]);
      a += 0.5 * (p[0] * q[1] - q[0] * p[1]);
    }
    return a;
  }

  std::vector<std::string> section(const std::string& name) const {
    return section_of(lines, name);
  }
};

}  // namespace meshgen_test
