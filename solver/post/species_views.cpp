// The per-species views of the reacting-gas run: one scalar view per
// species, the mass fraction as stored, one species at a time.
#include <algorithm>
#include <set>

#include "runtime/format.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/post/rgas_views.hpp"
#include "solver/post/surface_records.hpp"
#include "solver/post/volume_records.hpp"

namespace tharsil::post {

namespace {

constexpr std::string_view VOLUME_INFIX = "_", SURFACE_INFIX = "_surf_";

std::string_view trimmed(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

bool kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The view of species s (0-based) of one call: its texts and its file.
struct SpeciesView {
  std::string prefix, field;
  ViewDef def() const { return {prefix, field, RecordKind::Scalar, ""}; }
};

// One call of a species writer: the step line, then per species its file
// opened, its screen line, its heading, one pass `pass(file, s)` and the
// closing.
template <class Pass>
void write_species_views(std::span<const std::string> names, std::string_view infix, Pass&& pass) {
  static const rt::Format screen_line("('file number = ',I3,' file name=',A30)");
  static ViewFile file;
  view_step_line();
  const int32_t nspecs = C.Nspecs;
  if (nspecs <= 0) return;
  const std::vector<std::string> stems = species_file_stems(names, nspecs);
  for (int32_t s = 0; s < nspecs; ++s) {
    const std::size_t at = static_cast<std::size_t>(s);
    const SpeciesView v{stems[at] + std::string(infix),
                        species_field(at < names.size() ? names[at] : std::string())};
    file.create(v.def(), C.NDT, NumberForm::ES, NotFinite::Zero);
    std::string name = file.file_name();
    name.resize(80, ' ');
    rt::units::write_line(U.IOUT, rt::format_text(screen_line, {file.unit(), name}));
    file.write_heading();
    pass(file, s);
    file.close();
  }
}

// The 0-based position of species 1 in a row, the rows checked to hold all.
int32_t first_species(const RgasRows& rows, const char* writer) {
  const int32_t y = C.IDEF + 3 + 2 * C.IVSCO;
  rows.need(y + C.Nspecs, writer);
  return y;
}

}  // namespace

std::string species_field(std::string_view name) {
  std::string f(trimmed(name));
  std::replace(f.begin(), f.end(), '"', '_');
  std::replace(f.begin(), f.end(), '\\', '_');
  return f;
}

std::vector<std::string> species_file_stems(std::span<const std::string> names, int32_t nspecs) {
  // Every prefix taken so far: those of the gas views, then the species'.
  std::set<std::string, std::less<>> taken;
  for (const auto* views : {&gas_volume_views(), &gas_surface_views()})
    for (const ViewDef& d : *views) taken.emplace(d.prefix);
  const auto free = [&](const std::string& stem) {
    return !taken.contains(stem + std::string(VOLUME_INFIX)) &&
           !taken.contains(stem + std::string(SURFACE_INFIX));
  };
  std::vector<std::string> stems;
  for (int32_t k = 1; k <= nspecs; ++k) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    std::string stem(trimmed(at < names.size() ? std::string_view(names[at]) : std::string_view()));
    for (char& c : stem)
      if (!kept(c)) c = '_';
    if (stem.empty() || stem[0] == '.') stem = "species" + stem;
    while (!free(stem)) stem += "_" + std::to_string(k);
    taken.insert(stem + std::string(VOLUME_INFIX));
    taken.insert(stem + std::string(SURFACE_INFIX));
    stems.push_back(std::move(stem));
  }
  return stems;
}

void GMSH_SPC_VOL(std::span<const int32_t> ELEM_TABLE, RgasRows uold,
                  std::span<const double> NODE_XYZ, std::span<const int32_t> NODE_LIST,
                  std::span<const std::string> SPNAMES) {
  const int32_t y = first_species(uold, "GMSH_SPC_VOL");
  const ElemTableMesh mesh(ELEM_TABLE, NODE_LIST, C.NEM, C.NEM2);
  const NodeCoords coords{NODE_XYZ, C.IDIM};
  write_species_views(SPNAMES, VOLUME_INFIX, [&](ViewFile& file, int32_t s) {
    volume_pass(
        mesh, coords, [&](int32_t k, int32_t i) { GMSH_COMMON.val(k, 1) = uold.row(i)[y + s]; },
        [&](const RecordNodes& r) { file.record(r, GMSH_COMMON.XYZG, GMSH_COMMON.column(1)); });
  });
}

void GMSH_SPC_SRF(std::span<const int32_t> ELEM_TABLE, std::span<const int32_t> face_elem,
                  std::span<const int32_t> face_side, std::span<const int32_t> face_type,
                  RgasRows uold, std::span<const double> NODE_XYZ,
                  std::span<const int32_t> NODE_LIST, std::span<const std::string> SPNAMES) {
  if (C.Kmix != 1) return;
  const int32_t y = first_species(uold, "GMSH_SPC_SRF");
  const ElemTableMesh mesh(ELEM_TABLE, NODE_LIST, C.NEM, C.NEM2);
  const FaceLists faces(face_elem, face_side, face_type, C.NFACE);
  const NodeCoords coords{NODE_XYZ, C.IDIM};
  write_species_views(SPNAMES, SURFACE_INFIX, [&](ViewFile& file, int32_t s) {
    surface_pass(
        faces, mesh, coords,
        [&](int32_t j, int32_t i) { GMSH_COMMON.val(j, 1) = uold.row(i)[y + s]; },
        [&](const RecordNodes& r) { file.record(r, GMSH_COMMON.XYZG, GMSH_COMMON.column(1)); });
  });
}

}  // namespace tharsil::post
