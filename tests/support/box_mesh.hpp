// The box of n x n x n hexahedra that tests and benchmarks build: node
// (i, j, k), 0 <= i, j, k <= n, is number 1 + i + (n + 1) (j + (n + 1) k),
// and hexahedron (i, j, k) lists its bottom face (k) counter-clockwise from
// node (i, j, k), then the top face (k + 1) in the same order.
#pragma once
#include <array>
#include <cstdint>

namespace box_mesh {

inline int32_t node(int n, int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); }

inline std::array<int32_t, 8> hexahedron(int n, int i, int j, int k) {
  return {node(n, i, j, k),         node(n, i + 1, j, k),     node(n, i + 1, j + 1, k),
          node(n, i, j + 1, k),     node(n, i, j, k + 1),     node(n, i + 1, j, k + 1),
          node(n, i + 1, j + 1, k + 1), node(n, i, j + 1, k + 1)};
}

}  // namespace box_mesh
