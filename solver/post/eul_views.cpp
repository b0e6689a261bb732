#include "solver/post/eul_views.hpp"

#include <cmath>
#include <string>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/particle_floor.hpp"
#include "solver/post/surface_records.hpp"
#include "solver/post/volume_records.hpp"

namespace tharsil::post {

const std::array<ViewDef, PARTICLE_VIEWS>& particle_volume_views() {
  static const std::array<ViewDef, PARTICLE_VIEWS> v = {{
      {"p_concentration_", "Particle concentration", RecordKind::Scalar, ""},
      {"p_temperature_", "Particle temperature", RecordKind::Scalar, ""},
      {"p_vmag_", "Particle velocity magnitude", RecordKind::Scalar, ""},
      {"p_vector_", "Particle velocity vector", RecordKind::Vector, ""},
      {"p_oxyg_", "Particle oxygen concentration", RecordKind::Scalar, ""},
      {"p_radius_", "Particle radius", RecordKind::Scalar, ""},
  }};
  return v;
}

const std::array<ViewDef, PARTICLE_VIEWS>& particle_surface_views() {
  static const SurfaceViews<PARTICLE_VIEWS> v(particle_volume_views());
  return v.defs;
}

EulScales EulScales::from_control() {
  EulScales s;
  s.gas = GasScales::from_control();
  s.burn = C.IBURN == 1;
  s.ispie = C.ISPIE;
  s.kmidef = C.KMIDEF;
  s.dref = C.DREF;
  if (s.ispie != s.gas.idef + (s.burn ? 1 : 0) || s.kmidef != 2 * s.ispie)
    rt::fatal({"Gmsh two-phase views: a node record of " + std::to_string(s.kmidef) +
                   " values cannot hold two phases of " + std::to_string(s.ispie) +
                   " values (IDEF " + std::to_string(s.gas.idef) + ").",
               "Program stop"});
  return s;
}

void eul_node_values(const EulScales& s, const double* row, int k, ViewBuffers& gas,
                     ParticleBuffers& part) {
  gas_node_values(s.gas, row, k, gas);
  const int idef = s.gas.idef;
  const double* P = row + s.ispie;
  const double n = P[0];
  double up[3] = {};
  double tp = 0, r = 0;
  if (n > CLEAN_GAS) {
    for (int i = 0; i < idef - 2; ++i) up[i] = P[1 + i] / n;
    tp = P[idef - 1] / n;
    if (s.burn) r = P[idef] / n;
  }
  const double refu = s.gas.refu;
  part.val(k, 1) = n * s.gas.redn;
  part.val(k, 2) = tp * s.gas.reft;
  part.val(k, 3) = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]) * refu;
  double* v = part.vec(k);
  for (int i = 0; i < 3; ++i) v[i] = up[i] * refu;
  if (s.burn) {
    part.val(k, 4) = row[s.ispie - 1] / row[0] * s.gas.redn;
    part.val(k, 5) = r * s.dref;
  }
}

namespace {

constexpr int EUL_VIEWS = GAS_VIEWS + PARTICLE_VIEWS;

// The ten or twelve views of one call; values that are not finite are
// written as 0.
class EulViewSet {
 public:
  void open(const std::array<ViewDef, GAS_VIEWS>& gas,
            const std::array<ViewDef, PARTICLE_VIEWS>& part, bool burn, int32_t ndt) {
    views_ = burn ? EUL_VIEWS : EUL_VIEWS - 2;
    for (int v = 0; v < views_; ++v)
      file(v).open(v < GAS_VIEWS ? gas[static_cast<std::size_t>(v)]
                                 : part[static_cast<std::size_t>(v - GAS_VIEWS)],
                   ndt, NumberForm::E, NotFinite::Zero);
  }

  // The element's or face's record in every view.
  void write(const RecordNodes& r, const ViewBuffers& gas, const ParticleBuffers& part) {
    for (int v = 0; v < views_; ++v) {
      std::span<const double> values;
      if (v < GAS_VIEWS) {
        const int c = GAS_VIEW_COLUMN[static_cast<std::size_t>(v)];
        values = c > 0 ? gas.column(c) : std::span<const double>(gas.VECG);
      } else {
        const int c = PARTICLE_COLUMN[static_cast<std::size_t>(v - GAS_VIEWS)];
        values = c > 0 ? part.column(c) : std::span<const double>(part.PVECG);
      }
      file(v).record(r, gas.XYZG, values);
    }
  }

  void close() {
    for (int v = 0; v < views_; ++v) file(v).close();
  }

 private:
  // PVALG column of each particle view; 0 for the velocity vector.
  static constexpr std::array<int, PARTICLE_VIEWS> PARTICLE_COLUMN = {1, 2, 3, 0, 4, 5};
  ViewFile& file(int v) { return files_[static_cast<std::size_t>(v)]; }

  std::array<ViewFile, EUL_VIEWS> files_;
  int views_ = 0;
};

ParticleBuffers PARTICLE_VOLUME, PARTICLE_SURFACE;  // each writer's own
const rt::RunStateReset reset_particle_buffers{[] {
  PARTICLE_VOLUME = ParticleBuffers{};
  PARTICLE_SURFACE = ParticleBuffers{};
}};

// Node i of the node records into position k of both buffer sets; stops the
// run when the records hold no node i.
void gather_eul_node(const EulScales& s, std::span<const double> state, int32_t i, int k,
                     ParticleBuffers& part) {
  const double* row = node_row(state, static_cast<std::size_t>(s.kmidef), i, "Gmsh two-phase views",
                               "record in the node records");
  eul_node_values(s, row, k, GMSH_COMMON, part);
}

}  // namespace

void GMSH_VOL_EU(std::span<const int32_t> ELEM_TABLE, std::span<const double> EUL_NODE,
                 std::span<const double> NODE_XYZ, std::span<const int32_t> NODE_LIST) {
  const EulScales s = EulScales::from_control();
  const ElemTableMesh mesh(ELEM_TABLE, NODE_LIST, C.NEM, C.NEM2);
  static EulViewSet views;
  view_step_line();
  views.open(gas_volume_views(), particle_volume_views(), s.burn, C.NDT);
  volume_pass(
      mesh, NodeCoords{NODE_XYZ, C.IDIM},
      [&](int32_t k, int32_t i) { gather_eul_node(s, EUL_NODE, i, k, PARTICLE_VOLUME); },
      [&](const RecordNodes& r) { views.write(r, GMSH_COMMON, PARTICLE_VOLUME); });
  views.close();
}

void GMSH_SRF_EU(std::span<const int32_t> ELEM_TABLE, std::span<const int32_t> face_elem,
                 std::span<const int32_t> face_side, std::span<const int32_t> face_type,
                 std::span<const double> EUL_NODE, std::span<const double> NODE_XYZ,
                 std::span<const int32_t> NODE_LIST) {
  const EulScales s = EulScales::from_control();
  const ElemTableMesh mesh(ELEM_TABLE, NODE_LIST, C.NEM, C.NEM2);
  const FaceLists faces(face_elem, face_side, face_type, C.NFACE);
  static EulViewSet views;
  view_step_line();
  views.open(gas_surface_views(), particle_surface_views(), s.burn, C.NDT);
  surface_pass(
      faces, mesh, NodeCoords{NODE_XYZ, C.IDIM},
      [&](int32_t j, int32_t i) { gather_eul_node(s, EUL_NODE, i, j, PARTICLE_SURFACE); },
      [&](const RecordNodes& r) { views.write(r, GMSH_COMMON, PARTICLE_SURFACE); });
  views.close();
}

}  // namespace tharsil::post
