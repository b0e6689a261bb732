// The node grid that the 2D generators share: m grid steps per cell side,
// lines of nodes along the major direction (duct columns, ring rows), the
// node orders of the element kinds, and the helpers of every generator.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace tharsil::meshgen {

// Node orders of the element kinds as (major, minor) steps from a cell's
// first corner: corners, each followed by the nodes of the side leaving it,
// then any interior node.  Triangle kinds list T1 then T2.
using Step = std::pair<int, int>;
inline constexpr Step kQuad4[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
inline constexpr Step kTri6[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 1},
                                 {0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
inline constexpr Step kQuad8[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
inline constexpr Step kQuad9[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2},
                                  {1, 2}, {0, 2}, {0, 1}, {1, 1}};
inline constexpr Step kTri10[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3},
                                  {2, 2}, {1, 1}, {2, 1}, {0, 0}, {1, 1}, {2, 2}, {3, 3},
                                  {2, 3}, {1, 3}, {0, 3}, {0, 2}, {0, 1}, {1, 2}};
inline constexpr Step kQuad12[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2},
                                   {3, 3}, {2, 3}, {1, 3}, {0, 3}, {0, 2}, {0, 1}};

struct GridKind {
  int m;            // grid steps per cell side
  bool corner_mid;  // lines between corner lines hold the corner nodes only
  int npeg, per_cell;
  std::span<const Step> order;
};

inline GridKind grid_kind(int nelty) {
  switch (nelty) {
    case 6:
    case 7:
      return {2, false, 6, 2, kTri6};
    case 8:
      return {2, true, 8, 1, kQuad8};
    case 9:
      return {2, false, 9, 1, kQuad9};
    case 10:
      return {3, false, 10, 2, kTri10};
    case 12:
      return {3, true, 12, 1, kQuad12};
    default:
      return {1, false, 4, 1, kQuad4};
  }
}

// nmaj x nmin cells; nodes numbered line after line along the major
// direction.  A closed grid (m = 1) has nmin nodes per line, the last cell
// of each line using the line's first node.
struct GridLayout {
  GridKind kind;
  int64_t nmaj = 0, nmin = 0;
  bool closed = false;
  int64_t full = 0, part = 0, group = 0;

  GridLayout(const GridKind& k, int64_t major_cells, int64_t minor_cells, bool close)
      : kind(k), nmaj(major_cells), nmin(minor_cells), closed(close && k.m == 1) {
    full = closed ? nmin : k.m * nmin + 1;
    part = k.corner_mid ? nmin + 1 : full;
    group = full + (k.m - 1) * part;
  }
  int64_t lines() const { return kind.m * nmaj + 1; }
  int64_t nodes() const { return (nmaj + 1) * full + nmaj * (kind.m - 1) * part; }
  int64_t elements() const { return nmaj * nmin * kind.per_cell; }
  // Whether line c holds minor position r.
  bool holds(int64_t c, int64_t r) const {
    return c % kind.m == 0 || !kind.corner_mid || r % kind.m == 0;
  }
  int64_t local(int64_t c, int64_t r) const {
    if (closed) r %= full;
    const int64_t p = c / kind.m, k = c % kind.m;
    return p * group + (k == 0 ? r : full + (k - 1) * part + (kind.corner_mid ? r / kind.m : r));
  }
  // The connectivity, cell after cell along the minor direction within a
  // major line of cells.
  void connect(int32_t inode0, int32_t* e) const {
    const int m = kind.m;
    for (int64_t i = 0; i < nmaj; ++i)
      for (int64_t j = 0; j < nmin; ++j)
        for (const auto& [a, b] : kind.order)
          *e++ = inode0 + static_cast<int32_t>(local(m * i + a, m * j + b)) + 1;
  }
};

// Helpers of the generators (generators.cpp).
std::string patch_name();
std::string num(double v);
// A patch's slices in WORK, checked in 64 bits before any is taken.
void check_room(int64_t words, int64_t elements, int64_t nodes);
void say_counts();
// The end of a 2D patch of `generated` elements (`written` after the
// triangle split) and N nodes: the totals, the whole-patch lines, MAXNPE,
// the counts line and the output blocks.
void end_patch(std::span<const int32_t> conn, std::span<const double> coord,
               std::span<const int32_t> numbers, int32_t nem0, int32_t inode0, int64_t generated,
               int64_t written, int64_t N);
// Stops when a stretched first step (dym) is negative or above span / n.
void check_first_step(double span, int32_t n, double h);
// The four side lines of a grid of iex x iey cells numbered column by column
// (sides bottom, right, top, left; two triangles per cell when asked).
void duct_sides(int32_t nem0, int32_t iex, int32_t iey, bool triangles);
// The iey + 1 row heights of yco = 1 from the lines after the group.
void read_rows(std::span<double> ycor, int32_t iey);
// All m iey + 1 rows of a column from the table's corner rows.
void table_rows(std::span<const double> ycor, int32_t iey, int m, std::span<double> rows);

}  // namespace tharsil::meshgen
