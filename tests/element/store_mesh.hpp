// Small hand-built meshes for the coefficient-store tests: every element gets
// nodes of its own, numbered backwards so that node numbers, node-list
// entries and coordinate rows all differ.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/common/record_length.hpp"
#include "solver/element/coefficient_store.hpp"
#include "tests/element/plane_kinds.hpp"
#include "tests/element/solid_kinds.hpp"

namespace store_mesh {

using Point = std::array<double, 3>;

struct HandMesh {
  int dim = 2;
  std::vector<std::vector<Point>> elems;
  std::vector<double> coords;
  std::vector<int32_t> node_list, table;
  std::vector<double> yavg, store;

  void add(std::vector<Point> pts) { elems.push_back(std::move(pts)); }

  // Lays the mesh out and sets NEM, NEM2, NEM3, MEMTOL and NTOL from the
  // run's control values (C.IDIM := dim).
  void finish() {
    tharsil::C.IDIM = dim;
    int32_t total = 0;
    for (const auto& e : elems) total += static_cast<int32_t>(e.size());
    coords.assign(static_cast<std::size_t>(total) * dim, 0.0);
    node_list.clear();
    const int32_t nem = static_cast<int32_t>(elems.size());
    table.assign(5 * static_cast<std::size_t>(nem), 0);
    int32_t next = 0;
    tharsil::C.MEMTOL = 0;
    tharsil::C.NTOL = 0;
    for (int32_t e = 0; e < nem; ++e) {
      const auto& pts = elems[static_cast<std::size_t>(e)];
      table[static_cast<std::size_t>(e)] = static_cast<int32_t>(pts.size());
      table[static_cast<std::size_t>(2 * nem + e)] = static_cast<int32_t>(node_list.size());
      for (const Point& p : pts) {
        const int32_t number = total - next++;  // backwards
        node_list.push_back(number);
        for (int c = 0; c < dim; ++c)
          coords[static_cast<std::size_t>(number - 1) * dim + static_cast<std::size_t>(c)] =
              p[static_cast<std::size_t>(c)];
      }
      const int32_t len = tharsil::shprec_length(static_cast<int32_t>(pts.size()));
      tharsil::C.MEMTOL += len;
      tharsil::C.NTOL = std::max(tharsil::C.NTOL, len);
    }
    tharsil::C.NEM = nem;
    tharsil::C.NEM2 = 2 * nem;
    tharsil::C.NEM3 = 3 * nem;
    tharsil::C.NEM4 = 4 * nem;
    tharsil::C.INODE = total;
    yavg.assign(static_cast<std::size_t>(nem), 0.0);
  }

  tharsil::StoreArrays arrays() {
    return {coords, node_list, table, yavg, store, tharsil::element_use(tharsil::C)};
  }
  int32_t nem() const { return static_cast<int32_t>(elems.size()); }
  int32_t position(int32_t e) const {
    return table[3 * elems.size() + static_cast<std::size_t>(e - 1)];
  }
};

// A distorted plane element of a kind, moved along x by `shift`.
inline std::vector<Point> plane_element(const plane_kinds::PlaneKind& k, double shift) {
  tharsil::NodeVec x, y;
  plane_kinds::distorted_nodes(k, x, y);
  std::vector<Point> v;
  for (int m = 1; m <= k.npe; ++m) v.push_back({x(m) + shift, y(m), 0.0});
  return v;
}

inline const plane_kinds::PlaneKind& plane_kind(int npe) {
  for (const auto& k : plane_kinds::plane_kinds())
    if (k.npe == npe) return k;
  return plane_kinds::plane_kinds().front();
}

// A sheared, moved and gently curved solid element of a kind.
inline std::vector<Point> solid_element(const solid_kinds::Nodes& nodes, bool pyramid,
                                        double shift) {
  std::vector<Point> v;
  int m = 0;
  for (auto u : nodes) {
    if (pyramid) u = solid_kinds::pyramid_point(u);
    ++m;
    const double x = u[0], y = u[1], z = u[2];
    v.push_back({1.2 * x + 0.2 * y + 0.3 + 0.02 * std::sin(1.7 * m) + shift,
                 -0.1 * x + 0.9 * y + 0.2 * z + 0.02 * std::cos(2.3 * m),
                 0.1 * y + 1.1 * z - 0.4 + 0.02 * std::sin(3.1 * m)});
  }
  return v;
}

// Every kind of one dimension as a mixed mesh.
inline HandMesh mixed_mesh(int dim) {
  HandMesh h;
  h.dim = dim;
  if (dim == 1) {
    double x0 = 0.5;
    for (int npe : {2, 3, 4, 2, 4, 3, 2}) {
      std::vector<Point> pts;
      const double len = 0.3 + 0.1 * npe;
      for (int k = 0; k < npe; ++k)
        pts.push_back({x0 + len * k / (npe - 1) + (k % 2) * 0.01, 0, 0});
      h.add(pts);
      x0 += len;
    }
  } else if (dim == 2) {
    double shift = 0;
    for (int npe : {3, 4, 9, 6, 5, 7, 8, 4, 3}) h.add(plane_element(plane_kind(npe), shift += 3.0));
  } else {
    namespace sk = solid_kinds;
    double shift = 0;
    h.add(solid_element(sk::tet4(), false, shift += 3));
    h.add(solid_element(sk::hex8(), false, shift += 3));
    h.add(solid_element(sk::pyr5(), true, shift += 3));
    h.add(solid_element(sk::prism6(), false, shift += 3));
    h.add(solid_element(sk::tet10(), false, shift += 3));
    h.add(solid_element(sk::pyr13(), true, shift += 3));
    h.add(solid_element(sk::prism15(), false, shift += 3));
    h.add(solid_element(sk::prism18(), false, shift += 3));
    h.add(solid_element(sk::hex20(), false, shift += 3));
    h.add(solid_element(sk::hex27(), false, shift += 3));
    h.add(solid_element(sk::tet4(), false, shift += 3));
    // enough long records for several blocks of three
    h.add(solid_element(sk::hex27(), false, shift += 3));
    h.add(solid_element(sk::hex20(), false, shift += 3));
    h.add(solid_element(sk::hex27(), false, shift += 3));
    h.add(solid_element(sk::pyr5(), true, shift += 3));
  }
  return h;
}

}  // namespace store_mesh
