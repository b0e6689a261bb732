#include "solver/post/gas_views.hpp"

#include <cmath>
#include <string>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/mesh/node_results.hpp"

namespace tharsil::post {

const std::array<ViewDef, GAS_VIEWS>& gas_volume_views() {
  static const std::array<ViewDef, GAS_VIEWS> v = {{
      {"mach_number_", "Mach number", RecordKind::Scalar, "imach = "},
      {"pressure_", "Pressure", RecordKind::Scalar, "ipres = "},
      {"temperature", "Temperature", RecordKind::Scalar, "itemp = "},
      {"density_", "Density", RecordKind::Scalar, "idnst= "},
      {"vmag_", "Vmag", RecordKind::Scalar, "ivmag= "},
      {"vel_vector_", "Velocity vector", RecordKind::Vector, "ivel= "},
  }};
  return v;
}

const std::array<ViewDef, GAS_VIEWS>& gas_surface_views() {
  static const SurfaceViews<GAS_VIEWS> v(gas_volume_views());
  return v.defs;
}

GasScales GasScales::from_control() {
  if (C.IDEF < 3 || C.IDEF > 5)
    rt::fatal({"Gmsh gas views: a compressible node state has 3 to 5 values, not IDEF = " +
                   std::to_string(C.IDEF) + ".",
               "Program stop"});
  return {C.GAM, C.Repr, C.Redn, C.Reft, C.Refu, C.IDEF};
}

void gas_node_values(const GasScales& g, const double* row, int k, ViewBuffers& b) {
  const GasRecord r = gas_record(row, g.idef, g.gam);
  b.val(k, 1) = r.mach;
  b.val(k, 2) = r.p * g.repr * g.gam;  // the state's pressure carries 1 / GAM
  b.val(k, 3) = r.rho * g.redn;
  b.val(k, 4) = r.t * g.reft;
  b.val(k, 5) = std::sqrt(r.q2) * g.refu;
  double* vec = b.vec(k);
  vec[0] = r.u * g.refu;
  vec[1] = r.v * g.refu;
  vec[2] = r.w * g.refu;
}

const double* node_row_at(std::span<const double> records, std::size_t stride, int32_t i) {
  if (i < 1 || stride * static_cast<std::size_t>(i) > records.size()) return nullptr;
  return records.data() + stride * static_cast<std::size_t>(i - 1);
}

const double* node_row(std::span<const double> records, std::size_t stride, int32_t i,
                       const char* views, const char* missing) {
  const double* row = node_row_at(records, stride, i);
  if (!row)
    rt::fatal({std::string(views) + ": node " + std::to_string(i) + " has no " + missing + " of " +
                   std::to_string(stride > 0 ? records.size() / stride : 0) + " nodes.",
               "Program stop"});
  return row;
}

void gather_gas_node(const GasScales& g, std::span<const double> state, int32_t i, int k,
                     ViewBuffers& b) {
  gas_node_values(g,
                  node_row(state, static_cast<std::size_t>(g.idef), i, "Gmsh gas views",
                           "row in the node state"),
                  k, b);
}

void GasViewSet::open(const std::array<ViewDef, GAS_VIEWS>& defs, int32_t ndt, NotFinite bad) {
  for (int v = 0; v < GAS_VIEWS; ++v)
    files_[static_cast<std::size_t>(v)].open(defs[static_cast<std::size_t>(v)], ndt, NumberForm::E,
                                             bad);
}

void GasViewSet::write(const RecordNodes& r, const ViewBuffers& b) {
  for (int v = 0; v < GAS_VIEWS; ++v) {
    const int c = GAS_VIEW_COLUMN[static_cast<std::size_t>(v)];
    files_[static_cast<std::size_t>(v)].record(
        r, b.XYZG, c > 0 ? b.column(c) : std::span<const double>(b.VECG));
  }
}

bool GasViewSet::block_records(TextBlock& block, const RecordNodes& r, const ViewBuffers& b,
                               std::string_view coords) const {
  for (std::size_t v = 0; v < GAS_VIEWS; ++v) {
    const int c = GAS_VIEW_COLUMN[v];
    if (!files_[v].block_record(block.text[v], r, b.XYZG, coords,
                                c > 0 ? b.column(c) : std::span<const double>(b.VECG),
                                block.changed[v]))
      return false;
    block.lines[v] += 2;
  }
  return true;
}

std::array<int, GAS_VIEWS> GasViewSet::units() const {
  std::array<int, GAS_VIEWS> u{};
  for (std::size_t v = 0; v < GAS_VIEWS; ++v) u[v] = files_[v].unit();
  return u;
}

std::array<std::size_t, GAS_VIEWS> GasViewSet::record_bytes(int nodes) const {
  std::array<std::size_t, GAS_VIEWS> n{};
  for (std::size_t v = 0; v < GAS_VIEWS; ++v) n[v] = files_[v].record_bytes(nodes);
  return n;
}

void GasViewSet::add_not_finite(const std::array<int64_t, GAS_VIEWS>& changed) {
  for (std::size_t v = 0; v < GAS_VIEWS; ++v) files_[v].add_not_finite(changed[v]);
}

void GasViewSet::close() {
  for (ViewFile& f : files_) f.close();
}

}  // namespace tharsil::post
