// Volumes of the solids of a generated deck, summed from their corner
// coordinates by the test's own split into tetrahedra.
#pragma once
#include <array>
#include <cstddef>
#include <map>
#include <vector>

namespace meshgen_test {

using Point = std::array<double, 3>;

inline double tet_volume(const Point& a, const Point& b, const Point& c, const Point& d) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
          u[2] * (v[0] * w[1] - v[1] * w[0])) /
         6.0;
}

// The tetrahedra of a 4-node tetrahedron, 5-node pyramid, 6-node prism and
// 8-node hexahedron (local nodes from 0).
inline const std::vector<std::array<int, 4>>& tet_split(std::size_t nodes) {
  static const std::map<std::size_t, std::vector<std::array<int, 4>>> split = {
      {4, {{0, 1, 2, 3}}},
      {5, {{0, 1, 2, 4}, {0, 2, 3, 4}}},
      {6, {{0, 1, 2, 3}, {1, 2, 3, 4}, {2, 3, 4, 5}}},
      {8, {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6}, {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}}},
  };
  return split.at(nodes);
}

// The volume of a solid and the smallest of its tetrahedra; `node(n)` gives
// node n's coordinates.
template <class NodeOf>
std::pair<double, double> solid_volume(const std::vector<int>& e, NodeOf&& node) {
  double v = 0, least = 1e300;
  for (const auto& t : tet_split(e.size())) {
    const double p = tet_volume(
        node(e[static_cast<std::size_t>(t[0])]), node(e[static_cast<std::size_t>(t[1])]),
        node(e[static_cast<std::size_t>(t[2])]), node(e[static_cast<std::size_t>(t[3])]));
    v += p;
    if (p < least) least = p;
  }
  return {v, least};
}

}  // namespace meshgen_test
