// The stacked deck of a conical run (grid = coni, two or more planes): the
// solved plane placed at every plane z with its coordinates scaled by the
// plane's factor.  A meridian line becomes a 2D mesh fragment of
// quadrilaterals in the (z, r) plane; a cross-section becomes a complete 3D
// deck of prisms and hexahedra, the current deck's sections carried over and
// the first plane fixed to the solved state.
//
// The stacked mesh uses the run's internal numbers: node l of plane k is
// (k - 1) INODE + l, element m of the layer ending at plane k is
// (k - 2) NEM + m.  Face groups, boundary conditions and x-y requests of the
// deck carry deck numbers; they are mapped to internal ones first and split
// where the mapped numbers are no longer one range.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "solver/compressible/pgas/pgas.hpp"

namespace tharsil::cone {

// Numbers first, first + inc, ..., last that share one tag.
struct NumberRun {
  int32_t first = 0, last = 0, inc = 1, tag = 0;
};

// Cuts a sequence of (number, tag) into the fewest runs of ascending
// numbers at a constant step and one tag, in the order given.
class RunSplitter {
 public:
  void add(int32_t n, int32_t tag);
  std::vector<NumberRun> take();

 private:
  std::vector<NumberRun> runs_;
  int32_t count_ = 0;  // numbers in the open run
};

// The internal numbers of the deck numbers first, first + inc, ... last
// through `map` (deck number -> internal, 0 for a number no active entry
// carries, which is passed over), as runs.  A number outside the map stops
// the run naming `what`.
std::vector<NumberRun> internal_runs(std::span<const int32_t> map, int32_t first, int32_t last,
                                     int32_t inc, const std::string& what);

class StackedDeck {
 public:
  // Opens "geo" + the run's base name; reads the face groups, boundary
  // conditions and x-y requests of the deck; orients the elements.
  explicit StackedDeck(const PgasArrays& a);
  // Appends plane Kplan; completes and closes the deck at the last plane.
  void plane(const PgasArrays& a);

  int32_t elements = 0, nodes = 0;  // stacked elements and nodes so far

 private:
  struct Group {
    int32_t first, last, inc, face, kind;  // internal elements, stacked face, face kind
  };
  struct Bc {
    int32_t first, last, inc;
    double value;
    std::string label;  // 4 characters
  };
  struct Request {
    int32_t first, last, inc;
    std::string label;  // 4 characters
    std::vector<double> reals;
  };

  void read_groups(const PgasArrays& a);
  void read_conditions(const PgasArrays& a);
  void read_requests(const PgasArrays& a);
  void line_plane(const PgasArrays& a, int32_t k);
  void section_plane(const PgasArrays& a, int32_t k);
  // The boundary conditions and x-y requests of plane k (plane 1 with plane 2).
  void replicate(int32_t k);
  void face_line(int32_t b, int32_t l, int32_t i, int32_t face, int32_t kind);
  void finish_line_deck();
  void finish_section_deck(const PgasArrays& a);
  // The carried sections of the current deck (unit INP).
  void header_scan();
  void property_scan();
  void inflow_lines(const PgasArrays& a);

  std::vector<char> flip_;  // element stacked in reverse order (positive area)
  std::vector<Group> groups_;
  std::vector<Bc> bcs_;
  std::vector<Request> requests_;
  std::vector<std::string> coord_lines_, face_lines_, bc_lines_, request_lines_;
  int results_unit_ = 0, values_unit_ = 0;  // per-plane node results (meridian line)
};

}  // namespace tharsil::cone
