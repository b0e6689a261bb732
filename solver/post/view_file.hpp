// Gmsh parsed-format view files: one file per field and output step, named
// prefix + step in eight digits + ".pos", in the working directory.
//
// A file holds a seven-line comment header, the View line, one record per
// element or face (an empty line, then the record), and the closing (two
// empty lines and "};").  A writer takes one unit per view from the
// next-free-unit counter, opens all its views, fills them in one pass over
// the mesh and closes them; each file is released after its closing line.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/format.hpp"
#include "solver/meshbase/view_number.hpp"

namespace tharsil::post {

enum class RecordKind { Scalar, Vector };

// What a record does with a value that is not finite: write it as it comes
// (Gmsh refuses such a file), or write 0 and count it; the count is reported
// once, when the file is closed.
enum class NotFinite { AsIs, Zero };

// The Gmsh element of a record, chosen by the node count alone (and, for
// four nodes, by the dimension): a six-node triangle or face is a Prism
// record and an eight-node quadrangle or face a Hexahedron record, its nodes
// in the element's or face's own order.
enum class Shape : uint8_t {
  None,
  Line,
  Triangle,
  Quadrangle,
  Tetrahedron,
  Pyramid,
  Prism,
  Hexahedron,
};

// Nodes of a record of the shape (0 for None).
int shape_nodes(Shape s);
// The record key: "SL", "VT", "SI", ...
std::string_view shape_key(Shape s, RecordKind kind);

// The nodes of one record as positions (1-based) in the element buffers, in
// record order.
inline constexpr int RECORD_NODES = 27;  // the largest element kind

struct RecordNodes {
  Shape shape = Shape::None;
  int n = 0;
  std::array<int8_t, RECORD_NODES> pos{};
};

// Records whose nodes are buffer positions 1..n in order.
RecordNodes in_order(Shape s);

// The constants of one view.
struct ViewDef {
  std::string_view prefix;  // file-name prefix
  std::string_view field;   // gives the title "* <field> post-processing view"
                            // and the view name "<field> contour plot"
  RecordKind kind = RecordKind::Scalar;
  std::string_view label;  // screen label; empty: no screen line
};

// The surface views of a set of volume views: the same views, their file
// names led by "surf_".
template <std::size_t N>
struct SurfaceViews {
  std::array<std::string, N> prefixes;
  std::array<ViewDef, N> defs;

  explicit SurfaceViews(const std::array<ViewDef, N>& volume) : defs(volume) {
    for (std::size_t v = 0; v < N; ++v) {
      prefixes[v] = "surf_" + std::string(volume[v].prefix);
      defs[v].prefix = prefixes[v];
    }
  }
  SurfaceViews(const SurfaceViews&) = delete;
  SurfaceViews& operator=(const SurfaceViews&) = delete;
};

// prefix, the step in eight digits (eight asterisks when it needs more
// places) and ".pos".
std::string view_file_name(std::string_view prefix, int32_t ndt);

// The step line "ndt=" NDT, to the screen and the run log.
void view_step_line();

class ViewFile {
 public:
  ViewFile() = default;
  ViewFile(const ViewFile&) = delete;
  ViewFile& operator=(const ViewFile&) = delete;

  // Takes the next unit, names the file after the step, creates or replaces
  // it, writes the label line (screen only), the header and the View line,
  // and echoes the header to the screen and the run log.  `values` is the
  // number form of the record values, `bad` what its records do with values
  // that are not finite.
  void open(const ViewDef& def, int32_t ndt, NumberForm values = NumberForm::E,
            NotFinite bad = NotFinite::AsIs);

  // The same in two steps, for writers that print their own screen line in
  // between: the unit, names and file, then the heading.
  void create(const ViewDef& def, int32_t ndt, NumberForm values = NumberForm::E,
              NotFinite bad = NotFinite::AsIs);
  void write_heading();

  // One record: the empty line and the record line.  `xyz` holds x, y, z per
  // buffer position; `values` one value (scalar view) or three (vector view)
  // per buffer position.
  void record(const RecordNodes& r, std::span<const double> xyz, std::span<const double> values);

  // The same two lines appended to `out`, each ended by '\n', for a block of
  // records made in a thread: `coords` is the coordinates' text of the
  // record (coordinate_text), values written as 0 are counted in
  // `not_finite` (add_not_finite).  False, with nothing appended, where a
  // position lies beyond the buffers (record names it).
  bool block_record(rt::Record& out, const RecordNodes& r, std::span<const double> xyz,
                    std::string_view coords, std::span<const double> values,
                    int64_t& not_finite) const;
  // The coordinates of a record's nodes as its line lists them.
  static void coordinate_text(rt::Record& out, const RecordNodes& r, std::span<const double> xyz);
  // The bytes block_record appends for a record of `nodes` nodes, and
  // coordinate_text for its coordinates.
  std::size_t record_bytes(int nodes) const;
  static std::size_t coordinate_bytes(int nodes);
  void add_not_finite(int64_t n) { not_finite_ += n; }

  // The closing lines; then the file is released.  With NotFinite::Zero and
  // values written as 0, the warning
  //   " Warning: values not finite written as 0 in <file>: <count>"
  // goes to the screen and the run log first.
  void close();

  int unit() const { return unit_; }
  bool is_open() const { return unit_ > 0; }
  // The file name without trailing blanks.
  const std::string& file_name() const { return file_; }

 private:
  // The record line from the key to the closing brace.
  void record_line(rt::Record& line, const RecordNodes& r, std::string_view coords,
                   std::span<const double> values, int64_t& not_finite) const;

  int unit_ = 0;
  RecordKind kind_ = RecordKind::Scalar;
  NumberForm form_ = NumberForm::E;
  NotFinite bad_ = NotFinite::AsIs;
  int64_t not_finite_ = 0;
  std::string file_;   // as opened
  std::string title_;  // 80 characters
  std::string view_;   // 80 characters
};

}  // namespace tharsil::post
