#include "solver/post/rgas_views.hpp"

#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/post/surface_records.hpp"
#include "solver/post/volume_records.hpp"

namespace tharsil::post {

void RgasRows::need(int32_t last, const char* writer) const {
  if (luold < last)
    rt::fatal({std::string(writer) + ": a node auxiliary record of " + std::to_string(luold) +
                   " values has no value " + std::to_string(last) + ".",
               "Program stop"});
}

const double* RgasRows::row(int32_t i) const {
  return node_row(uold, static_cast<std::size_t>(luold), i, "Gmsh reacting-gas views",
                  "record in the node auxiliary records");
}

void rgas_node_values(const GasScales& g, const double* r, int k, ViewBuffers& b) {
  const int idef = g.idef;
  const double u = r[1];
  const double v = idef >= 4 ? r[2] : 0.0;
  const double w = idef >= 5 ? r[3] : 0.0;
  const double q = std::sqrt(u * u + v * v + w * w);
  b.val(k, 1) = q / r[idef];
  b.val(k, 2) = r[idef - 1] * g.repr * g.gam;
  b.val(k, 3) = r[idef + 2] * g.redn;
  b.val(k, 4) = r[0] * g.reft;
  b.val(k, 5) = q * g.refu;
  double* vec = b.vec(k);
  vec[0] = u * g.refu;
  vec[1] = v * g.refu;
  vec[2] = w * g.refu;
}

namespace {

// Scales of the gas views and the rows checked to hold the density.
GasScales rgas_scales(const RgasRows& rows, const char* writer) {
  const GasScales g = GasScales::from_control();
  rows.need(g.idef + 3, writer);
  return g;
}

}  // namespace

void GMSH_VOL_RG(std::span<const int32_t> ELEM_TABLE, RgasRows uold,
                 std::span<const double> NODE_XYZ, std::span<const int32_t> NODE_LIST) {
  const GasScales g = rgas_scales(uold, "GMSH_VOL_RG");
  const ElemTableMesh mesh(ELEM_TABLE, NODE_LIST, C.NEM, C.NEM2);
  static GasViewSet views;
  view_step_line();
  views.open(gas_volume_views(), C.NDT, NotFinite::Zero);
  volume_pass(
      mesh, NodeCoords{NODE_XYZ, C.IDIM},
      [&](int32_t k, int32_t i) { rgas_node_values(g, uold.row(i), k, GMSH_COMMON); },
      [&](const RecordNodes& r) { views.write(r, GMSH_COMMON); });
  views.close();
}

void chem_surf_gmsh_out(std::span<const int32_t> ELEM_TABLE, std::span<const int32_t> face_elem,
                        std::span<const int32_t> face_side, std::span<const int32_t> face_type,
                        RgasRows uold, std::span<const double> NODE_XYZ,
                        std::span<const int32_t> NODE_LIST) {
  const GasScales g = rgas_scales(uold, "chem_surf_gmsh_out");
  const ElemTableMesh mesh(ELEM_TABLE, NODE_LIST, C.NEM, C.NEM2);
  const FaceLists faces(face_elem, face_side, face_type, C.NFACE);
  static GasViewSet views;
  view_step_line();
  views.open(gas_surface_views(), C.NDT, NotFinite::Zero);
  surface_pass(
      faces, mesh, NodeCoords{NODE_XYZ, C.IDIM},
      [&](int32_t j, int32_t i) { rgas_node_values(g, uold.row(i), j, GMSH_COMMON); },
      [&](const RecordNodes& r) { views.write(r, GMSH_COMMON); });
  views.close();
  rt::say(rt::list_text({"end of chem_surf_gmsh_out"}));
}

}  // namespace tharsil::post
