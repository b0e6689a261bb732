#include "solver/common/globals.hpp"
#include "solver/post/gas_views.hpp"
#include "solver/post/volume_records.hpp"

namespace tharsil::post {

namespace {

// The six volume views of one output step from either mesh adapter: one
// record per element with the gas values of its nodes.
template <class Mesh>
void write_gas_volume_views(GasViewSet& views, const GasScales& g, const Mesh& mesh,
                            const NodeCoords& coords, std::span<const double> state) {
  view_step_line();
  views.open(gas_volume_views(), C.NDT);
  volume_pass(
      mesh, coords, [&](int32_t k, int32_t i) { gather_gas_node(g, state, i, k, GMSH_COMMON); },
      [&](const RecordNodes& r) { views.write(r, GMSH_COMMON); });
  views.close();
}

}  // namespace

void GMSH_VOL_PG(std::span<const int32_t> ELEM_TABLE, std::span<const double> UCONS,
                 std::span<const double> NODE_COORD, std::span<const int32_t> NODE_LIST) {
  const GasScales g = GasScales::from_control();
  const ElemTableMesh mesh(ELEM_TABLE, NODE_LIST, C.NEM, C.NEM2);
  static GasViewSet views;
  write_gas_volume_views(views, g, mesh, NodeCoords{NODE_COORD, C.IDIM}, UCONS);
}

// The space-marching run keeps its elements in a dense table instead of
// ELEM_TABLE and NODE_LIST, and its state is already in the deck's units
// (pressure p itself, not p/GAM): the views take it unscaled.
void GMSH_VOL_SLAR(std::span<const int32_t> IELTY, std::span<const double> NTUU,
                   std::span<const double> XYZ, std::span<const int32_t> NOD) {
  GasScales g = GasScales::from_control();
  g.repr = 1.0 / g.gam;
  g.redn = g.reft = g.refu = 1.0;
  const DenseElemMesh mesh(IELTY, NOD, C.NEM, C.MAXNPE);
  static GasViewSet views;
  write_gas_volume_views(views, g, mesh, NodeCoords{XYZ, C.IDIM}, NTUU);
}

}  // namespace tharsil::post
