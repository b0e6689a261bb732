#include "solver/post/gas_views.hpp"

#include <cmath>
#include <string>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"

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
  static const std::array<ViewDef, GAS_VIEWS> v = {{
      {"surf_mach_number_", "Mach number", RecordKind::Scalar, "imach = "},
      {"surf_pressure_", "Pressure", RecordKind::Scalar, "ipres = "},
      {"surf_temperature", "Temperature", RecordKind::Scalar, "itemp = "},
      {"surf_density_", "Density", RecordKind::Scalar, "idnst= "},
      {"surf_vmag_", "Vmag", RecordKind::Scalar, "ivmag= "},
      {"surf_vel_vector_", "Velocity vector", RecordKind::Vector, "ivel= "},
  }};
  return v;
}

GasScales GasScales::from_control() {
  if (C.IDEF < 3 || C.IDEF > 5)
    rt::fatal({"Gmsh gas views: a compressible node state has 3 to 5 values, not IDEF = " +
                   std::to_string(C.IDEF) + ".",
               "Program stop"});
  return {C.GAM, C.Repr, C.Redn, C.Reft, C.Refu, C.IDEF};
}

void gas_node_values(const GasScales& g, const double* row, int k, ViewBuffers& b) {
  const double rho = row[0];
  const double u = row[1] / rho;
  const double v = g.idef >= 4 ? row[2] / rho : 0.0;
  const double w = g.idef >= 5 ? row[3] / rho : 0.0;
  const double e = row[g.idef - 1];
  const double q2 = u * u + v * v + w * w;
  const double p = (g.gam - 1.0) * (e - 0.5 * rho * q2);
  b.val(k, 1) = std::sqrt(rho * q2 / (g.gam * p));
  b.val(k, 2) = p * g.repr * g.gam;  // the state's pressure carries 1 / GAM
  b.val(k, 3) = rho * g.redn;
  b.val(k, 4) = g.gam * p / rho * g.reft;
  b.val(k, 5) = std::sqrt(q2) * g.refu;
  double* vec = b.vec(k);
  vec[0] = u * g.refu;
  vec[1] = v * g.refu;
  vec[2] = w * g.refu;
}

void gather_gas_node(const GasScales& g, std::span<const double> state, int32_t i, int k,
                     ViewBuffers& b) {
  const std::size_t end = static_cast<std::size_t>(g.idef) * static_cast<std::size_t>(i);
  if (i < 1 || end > state.size())
    rt::fatal({"Gmsh gas views: node " + std::to_string(i) + " has no row in the node state of " +
                   std::to_string(state.size() / static_cast<std::size_t>(g.idef)) + " nodes.",
               "Program stop"});
  gas_node_values(g, state.data() + end - static_cast<std::size_t>(g.idef), k, b);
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

void GasViewSet::close() {
  for (ViewFile& f : files_) f.close();
}

}  // namespace tharsil::post
