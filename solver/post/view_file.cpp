#include "solver/post/view_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"

namespace tharsil::post {

namespace {

constexpr std::size_t TEXT_LEN = 80;            // file name, title and View texts
constexpr std::size_t TITLE_COLS = 40;          // header line 5 shows this much of the title

struct ShapeInfo {
  int nodes;
  const char* scalar;
  const char* vector;
};

constexpr ShapeInfo SHAPES[] = {
    {0, "", ""},     {2, "SL", "VL"}, {3, "ST", "VT"}, {4, "SQ", "VQ"},   {4, "SS", "VS"},
    {5, "SY", "VY"}, {6, "SI", "VI"}, {8, "SH", "VH"},
};

const ShapeInfo& info(Shape s) { return SHAPES[static_cast<int>(s)]; }

const std::string& header_line(int k) {
  static const std::array<std::string, 7> lines = [] {
    const std::string side = "*" + std::string(53, ' ');
    std::string gmsh = "*  Gmsh Parsed format";
    gmsh.resize(54, ' ');
    return std::array<std::string, 7>{
        "/" + std::string(53, '*'), side, gmsh, side, std::string(), side,
        std::string(53, '*') + "/"};
  }();
  return lines[static_cast<std::size_t>(k)];
}

void to_screen(const std::string& line) { rt::units::write_line(U.IOUT, line); }
void to_log(const std::string& line) {
  if (rt::units::is_open(U.ILOG)) rt::units::write_line(U.ILOG, line);
}

std::string padded(std::string s) {
  s.resize(TEXT_LEN, ' ');
  return s;
}

// View files are named by the program, but species views take their names
// from data: a name must stay a plain file of the working directory.
void check_name(const std::string& name) {
  const bool bad = name.empty() || name == "." || name == ".." ||
                   name.find('/') != std::string::npos || name.find('\0') != std::string::npos;
  if (bad)
    rt::fatal({"The view file name \"" + name + "\" names a path outside the working directory.",
               "Program stop"});
  if (name.size() > TEXT_LEN)
    rt::fatal({"The view file name \"" + name + "\" is longer than " + std::to_string(TEXT_LEN) +
                   " characters.",
               "Program stop"});
}

}  // namespace

int shape_nodes(Shape s) { return info(s).nodes; }

std::string_view shape_key(Shape s, RecordKind kind) {
  return kind == RecordKind::Vector ? info(s).vector : info(s).scalar;
}

RecordNodes in_order(Shape s) {
  RecordNodes r;
  r.shape = s;
  r.n = shape_nodes(s);
  for (int j = 0; j < r.n; ++j) r.pos[static_cast<std::size_t>(j)] = static_cast<int8_t>(j + 1);
  return r;
}

std::string view_file_name(std::string_view prefix, int32_t ndt) {
  static const rt::Format name("(A,I8.8,A)");
  return rt::format_text(name, {prefix, ndt, ".pos"});
}

void view_step_line() {
  const std::string line = rt::list_text({"ndt=", C.NDT});
  to_screen(line);
  to_log(line);
}

void ViewFile::create(const ViewDef& def, int32_t ndt, NumberForm values, NotFinite bad) {
  unit_ = rt::units::next_free();
  kind_ = def.kind;
  form_ = values;
  bad_ = bad;
  not_finite_ = 0;
  file_ = view_file_name(def.prefix, ndt);
  check_name(file_);
  title_ = padded("* " + std::string(def.field) + " post-processing view");
  view_ = padded("View \"" + std::string(def.field) + " contour plot\" {");
  rt::units::open(unit_, file_, rt::units::Form::Formatted, rt::units::Status::Atomic);
}

void ViewFile::write_heading() {
  const std::string title = title_.substr(0, TITLE_COLS);
  auto line = [&](int k) -> const std::string& { return k == 4 ? title : header_line(k); };
  for (int k = 0; k < 7; ++k) rt::units::write_line(unit_, line(k));
  rt::units::write_line(unit_, rt::list_text({std::string_view(view_)}));
  for (int k = 0; k < 7; ++k) to_screen(line(k));
  for (int k = 0; k < 7; ++k) to_log(line(k));
}

void ViewFile::open(const ViewDef& def, int32_t ndt, NumberForm values, NotFinite bad) {
  create(def, ndt, values, bad);
  if (!def.label.empty())
    to_screen(rt::list_text({def.label, unit_, " file_name=", padded(file_)}));
  write_heading();
}

namespace {

// The entries of the node at buffer position p (from 1) of a buffer of w
// values a node.
const double* node_entries(std::span<const double> a, int w, int p) {
  return a.data() + static_cast<std::size_t>(w) * static_cast<std::size_t>(p - 1);
}

// True when buffer position p lies in buffers of xyz and values of m
// values a node; a record fits when each of its positions does.
bool position_fits(int p, std::size_t xyz, std::size_t values, int m) {
  return p >= 1 && static_cast<std::size_t>(3 * p) <= xyz &&
         static_cast<std::size_t>(m * p) <= values;
}

bool positions_fit(const RecordNodes& r, std::size_t xyz, std::size_t values, int m) {
  for (int j = 0; j < r.n; ++j)
    if (!position_fits(r.pos[static_cast<std::size_t>(j)], xyz, values, m)) return false;
  return true;
}

// Each node's first per_node of its w entries, each number followed by a
// comma but the last.
void put_list(rt::Record& line, const RecordNodes& r, std::span<const double> a, int w,
              int per_node, NumberForm form) {
  const rt::Field& field = view_field(form);
  for (int j = 0; j < r.n; ++j) {
    const double* at = node_entries(a, w, r.pos[static_cast<std::size_t>(j)]);
    for (int c = 0; c < per_node; ++c) {
      if (j > 0 || c > 0) line.put(',');
      restore_exponent_letter(line.put(field, at[c]));
    }
  }
}

}  // namespace

void ViewFile::coordinate_text(rt::Record& out, const RecordNodes& r, std::span<const double> xyz) {
  put_list(out, r, xyz, 3, 3, NumberForm::E);
}

// Every number stands in its field and a comma, but the last of a list.
std::size_t ViewFile::coordinate_bytes(int nodes) {
  return nodes > 0 ? static_cast<std::size_t>(3 * nodes * (NUMBER_WIDTH + 1) - 1) : 0;
}

std::size_t ViewFile::record_bytes(int nodes) const {
  const int m = kind_ == RecordKind::Vector ? 3 : 1;
  if (nodes <= 0) return 0;
  // "\n" key " (" coordinates ") {" values "};" "\n", the key two letters
  return coordinate_bytes(nodes) + static_cast<std::size_t>(m * nodes * (NUMBER_WIDTH + 1) - 1) +
         11;
}

void ViewFile::record_line(rt::Record& line, const RecordNodes& r, std::string_view coords,
                           std::span<const double> values, int64_t& not_finite) const {
  const int m = kind_ == RecordKind::Vector ? 3 : 1;
  // Values that are not finite, as 0 in a copy of the given nodes' entries.
  std::array<double, 3 * RECORD_NODES> finite;
  if (bad_ == NotFinite::Zero) {
    bool copied = false;
    for (int j = 0; j < r.n; ++j) {
      const std::size_t at = static_cast<std::size_t>(
          node_entries(values, m, r.pos[static_cast<std::size_t>(j)]) - values.data());
      for (std::size_t c = at; c < at + static_cast<std::size_t>(m); ++c) {
        if (std::isfinite(values[c])) continue;
        if (!copied) {
          const std::size_t len = std::min(values.size(), finite.size());
          std::copy_n(values.begin(), len, finite.begin());
          values = std::span<const double>(finite.data(), len);
          copied = true;
        }
        finite[c] = 0.0;
        ++not_finite;
      }
    }
  }
  // The key, the 3n coordinates (E13.5), then the n·m values.
  line.text(shape_key(r.shape, kind_)).text(" (").text(coords).text(") {");
  put_list(line, r, values, m, m, form_);
  line.text("};");
}

bool ViewFile::block_record(rt::Record& out, const RecordNodes& r, std::span<const double> xyz,
                            std::string_view coords, std::span<const double> values,
                            int64_t& not_finite) const {
  if (!positions_fit(r, xyz.size(), values.size(), kind_ == RecordKind::Vector ? 3 : 1))
    return false;
  out.put('\n');
  record_line(out, r, coords, values, not_finite);
  out.put('\n');
  return true;
}

void ViewFile::record(const RecordNodes& r, std::span<const double> xyz,
                      std::span<const double> values) {
  const int m = kind_ == RecordKind::Vector ? 3 : 1;
  for (int j = 0; j < r.n; ++j) {
    const int p = r.pos[static_cast<std::size_t>(j)];
    if (!position_fits(p, xyz.size(), values.size(), m))
      rt::fatal({"A view record names buffer position " + std::to_string(p) +
                     " beyond the element buffers.",
                 "Program stop"});
  }
  // The views of a set write an element's records one after another: the
  // coordinates' text is kept and used again while they are the same bits.
  static struct {
    std::size_t count = 0;
    std::array<double, 3 * RECORD_NODES> x{};
    rt::Record text;
  } kept;
  std::array<double, 3 * RECORD_NODES> x;
  for (int j = 0; j < r.n; ++j)
    std::copy_n(node_entries(xyz, 3, r.pos[static_cast<std::size_t>(j)]), 3, &x[3 * j]);
  const std::size_t count = static_cast<std::size_t>(3 * r.n);
  if (count == 0 || count != kept.count ||
      std::memcmp(x.data(), kept.x.data(), count * sizeof(double)) != 0) {
    kept.text.clear();
    coordinate_text(kept.text, r, xyz);
    kept.x = x;
    kept.count = count;
  }
  static rt::Record line;
  line.clear();
  record_line(line, r, kept.text.view(), values, not_finite_);
  rt::units::write_line(unit_, "");
  rt::write(unit_, line);
}

void ViewFile::close() {
  if (unit_ <= 0) return;
  if (not_finite_ > 0)
    rt::say(" Warning: values not finite written as 0 in " + file_name() + ": " +
            std::to_string(not_finite_));
  not_finite_ = 0;
  rt::units::write_line(unit_, "");
  rt::units::write_line(unit_, "");
  rt::units::write_line(unit_, "};");
  rt::units::close(unit_);
  unit_ = 0;
}

}  // namespace tharsil::post
