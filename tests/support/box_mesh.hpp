// The boxes of ni x nj x nk hexahedra that tests and benchmarks build: node
// (i, j, k), 0 <= i <= ni, 0 <= j <= nj, is number 1 + i + (ni + 1) (j +
// (nj + 1) k), and hexahedron (i, j, k) lists its bottom face (k) counter-
// clockwise from node (i, j, k), then the top face (k + 1) in the same order.
// The one-size forms are the cube of n a side.
#pragma once
#include <array>
#include <cstdint>

namespace box_mesh {

inline int32_t grid_node(int ni, int nj, int i, int j, int k) {
  return 1 + i + (ni + 1) * (j + (nj + 1) * k);
}

inline std::array<int32_t, 8> grid_hexahedron(int ni, int nj, int i, int j, int k) {
  auto n = [&](int a, int b, int c) { return grid_node(ni, nj, a, b, c); };
  return {n(i, j, k),     n(i + 1, j, k),     n(i + 1, j + 1, k),     n(i, j + 1, k),
          n(i, j, k + 1), n(i + 1, j, k + 1), n(i + 1, j + 1, k + 1), n(i, j + 1, k + 1)};
}

inline int32_t node(int n, int i, int j, int k) { return grid_node(n, n, i, j, k); }

inline std::array<int32_t, 8> hexahedron(int n, int i, int j, int k) {
  return grid_hexahedron(n, n, i, j, k);
}

}  // namespace box_mesh
