// The rows of the work-array table that every compressible family lays out
// in the same slots, and a family's table made of them and its own rows.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"

namespace tharsil {

// Entries 1-7, 10-16, 18-23 and 25-29: the boundary flags, the element
// table, the boundary faces, NODE_STATE and BC_FIXED of `width` values per
// node (and the wall word after them), the coordinates, the node list, the
// lumped masses, the far-field and wall normals of normal_width components,
// the element means and steps, the node-element adjacency, the node and
// element maps, the plane values and the dissipation switch sums.  The
// family adds entries 8, 9, 17, 24 and those from 30 on.
inline constexpr std::size_t BASE_ROWS = 25;
template <class V>
std::array<Slice<V>, BASE_ROWS> base_rows(int64_t width, int64_t normal_width) {
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, nd = C.NDOUB, bcd = C.IBCD;
  const int64_t wp = std::max<int64_t>(C.NPLANE, 1);
  const int64_t wa = (C.MONO == 2 || C.MONO == 4 || C.MONO == 6) ? 1 : C.Jwave;
  const bool cone = C.MONO == 6 || C.MONO == 7;
  return {{
      ints<V>(1, &V::ibn, (bcd + 2) * n),
      ints<V>(2, &V::ifr, (bcd + 1) * n).room(bcd == 1 ? nd * n : IR(n)),
      ints<V>(3, &V::elem_table, (C.IELMAT + 4) * e).room((C.IELMAT + 4) * IR(e)),
      ints<V>(4, &V::face_elem, C.NFACE),
      ints<V>(5, &V::face_side, C.NFACE),
      ints<V>(6, &V::face_type, C.NFACE),
      reals<V>(7, &V::state, (width + 1) * n),
      reals<V>(10, &V::coord, dim * n),
      ints<V>(11, &V::node_list, C.NCONN),
      reals<V>(12, &V::mass, n),
      reals<V>(13, &V::normals, 2 * normal_width * n).room(nd * nd * n * (cone ? 3 : dim)),
      ints<V>(14, &V::fixed, (width + 1) * n),
      reals<V>(15, &V::yavg, e),
      reals<V>(16, &V::dt_elem, e),
      ints<V>(18, &V::adj_ptr, 3 * n),
      ints<V>(19, &V::adj_elems, C.NCONN),
      ints<V>(20, &V::elem_map, C.NEMAX),
      ints<V>(21, &V::node_map, C.NOMAX),
      ints<V>(22, &V::node_inv, C.NOMAX),
      ints<V>(23, &V::node_num, C.NOMAX),
      reals<V>(25, &V::plane_factor, wp),
      reals<V>(26, &V::plane_zloc, wp),
      reals<V>(27, &V::sw_b, wa * n),
      reals<V>(28, &V::sw_a, wa * n),
      reals<V>(29, &V::sw_s, wa * n),
  }};
}

// A family's table: the base rows and its own rows, in entry order.
template <class V, std::size_t M>
std::array<Slice<V>, BASE_ROWS + M> layout_table(const std::array<Slice<V>, BASE_ROWS>& base,
                                                 const std::array<Slice<V>, M>& own) {
  std::array<Slice<V>, BASE_ROWS + M> t{};
  std::copy(base.begin(), base.end(), t.begin());
  std::copy(own.begin(), own.end(), t.begin() + BASE_ROWS);
  std::sort(t.begin(), t.end(),
            [](const Slice<V>& x, const Slice<V>& y) { return x.entry < y.entry; });
  return t;
}

}  // namespace tharsil
