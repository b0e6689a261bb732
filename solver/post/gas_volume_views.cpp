#include <array>
#include <string>
#include <type_traits>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/post/gas_views.hpp"
#include "solver/post/volume_records.hpp"

namespace tharsil::post {

namespace {

// No views beyond the six gas views.
struct NoMoreViews {
  void open(int32_t) {}
  void gather(int32_t, const double*) {}
  void write(const RecordNodes&) {}
  void close() {}
};

// The views of k and epsilon after the flow values of a k-epsilon node row.
class TurbulenceViews {
 public:
  explicit TurbulenceViews(std::size_t idef) : idef_(idef) {}
  void open(int32_t ndt) {
    for (std::size_t v = 0; v < files_.size(); ++v) files_[v].open(kViews[v], ndt);
  }
  void gather(int32_t k, const double* row) {
    val_[0][static_cast<std::size_t>(k - 1)] = row[idef_] / row[0] * refk_;
    val_[1][static_cast<std::size_t>(k - 1)] = row[idef_ + 1] / row[0] * refe_;
  }
  void write(const RecordNodes& r) {
    for (std::size_t v = 0; v < files_.size(); ++v) files_[v].record(r, GMSH_COMMON.XYZG, val_[v]);
  }
  void close() {
    for (ViewFile& f : files_) f.close();
  }

 private:
  static constexpr std::array<ViewDef, 2> kViews = {{
      {"k_", "Turbulent kinetic energy", RecordKind::Scalar, "ik= "},
      {"epsilon_", "Dissipation rate", RecordKind::Scalar, "ieps= "},
  }};
  static inline std::array<ViewFile, 2> files_;
  std::size_t idef_;
  double refk_ = C.REFK, refe_ = C.REFE;
  std::array<std::array<double, VIEW_NODES>, 2> val_{};  // k and epsilon by buffer position
};

// Node rows of `stride` values, the gas state first; `views` leads the
// message of a node with no row.
struct GasRows {
  std::span<const double> state;
  std::size_t stride;
  const char* views;
};

// Elements of a block of view records.
constexpr int32_t VIEW_BLOCK_ELEMENTS = 128;

// The six volume views of one output step from either mesh adapter, and the
// views `more` adds: one record per element with the values of its nodes.
// Without more views the records are made in the step's threads, each thread
// with buffers of its own, and written in element order.
template <class Mesh, class More = NoMoreViews>
void write_gas_volume_views(GasViewSet& views, const GasScales& g, const Mesh& mesh,
                            const NodeCoords& coords, const GasRows& rows, More&& more = {}) {
  view_step_line();
  views.open(gas_volume_views(), C.NDT);
  more.open(C.NDT);
  const auto gather = [&](int32_t k, int32_t i) {
    const double* row = node_row(rows.state, rows.stride, i, rows.views, "row in the node state");
    gas_node_values(g, row, k, GMSH_COMMON);
    more.gather(k, row);
  };
  const auto write = [&](const RecordNodes& r) {
    views.write(r, GMSH_COMMON);
    more.write(r);
  };
  if constexpr (std::is_same_v<std::decay_t<More>, NoMoreViews>) {
    const auto make = [&](int32_t first, int32_t last, TextBlock& block) {
      thread_local ViewBuffers b;
      rt::Record& xyz = block.aside;
      for (int32_t e = first; e <= last; ++e) {
        const RecordNodes r = element_record(mesh, e, coords.idim);
        if (r.shape == Shape::None) continue;
        for (int32_t k = 1; k <= r.n; ++k) {
          int32_t i = 0;
          const double* row = nullptr;
          if (!mesh.node_at(e, k, i) || !coords.has(i) ||
              !(row = node_row_at(rows.state, rows.stride, i)))
            return false;
          coords.copy_in(i, b.xyz(k));
          gas_node_values(g, row, k, b);
        }
        xyz.clear();
        ViewFile::coordinate_text(xyz, r, b.XYZG);
        if (!views.block_records(block, r, b, xyz.view())) return false;
      }
      return true;
    };
    const std::array<int, GAS_VIEWS> units = views.units();
    std::array<int64_t, GAS_VIEWS> changed{};
    view_field(NumberForm::E);  // parsed here, not in a maker's thread
    const int nodes = most_record_nodes(C.MAXNPE, coords.idim);
    const std::array<std::size_t, GAS_VIEWS> bytes = views.record_bytes(nodes);
    threaded_text(
        mesh.nem, VIEW_BLOCK_ELEMENTS, units, make,
        [&](int32_t first, int32_t last) { volume_pass(mesh, coords, first, last, gather, write); },
        {bytes, ViewFile::coordinate_bytes(nodes)}, changed);
    views.add_not_finite(changed);
  } else {
    volume_pass(mesh, coords, gather, write);
  }
  views.close();
  more.close();
}

GasRows gas_rows(std::span<const double> state, const GasScales& g) {
  return {state, static_cast<std::size_t>(g.idef), "Gmsh gas views"};
}

}  // namespace

void GMSH_VOL_PG(std::span<const int32_t> ELEM_TABLE, std::span<const double> UCONS,
                 std::span<const double> NODE_COORD, std::span<const int32_t> NODE_LIST) {
  const GasScales g = GasScales::from_control();
  const ElemTableMesh mesh(ELEM_TABLE, NODE_LIST, C.NEM, C.NEM2);
  static GasViewSet views;
  write_gas_volume_views(views, g, mesh, NodeCoords{NODE_COORD, C.IDIM}, gas_rows(UCONS, g));
}

void GMSH_VOL_TB(std::span<const int32_t> ELEM_TABLE, std::span<const double> UTURB,
                 std::span<const double> NODE_COORD, std::span<const int32_t> NODE_LIST) {
  const GasScales g = GasScales::from_control();
  if (C.KMIDEF < C.IDEF + 2)
    rt::fatal({"Gmsh k-epsilon views: a node holds " + std::to_string(C.KMIDEF) +
                   " values, fewer than the flow's " + std::to_string(C.IDEF) +
                   " with k and epsilon.",
               "Program stop"});
  const ElemTableMesh mesh(ELEM_TABLE, NODE_LIST, C.NEM, C.NEM2);
  static GasViewSet views;
  write_gas_volume_views(views, g, mesh, NodeCoords{NODE_COORD, C.IDIM},
                         {UTURB, static_cast<std::size_t>(C.KMIDEF), "Gmsh k-epsilon views"},
                         TurbulenceViews(static_cast<std::size_t>(C.IDEF)));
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
  write_gas_volume_views(views, g, mesh, NodeCoords{XYZ, C.IDIM}, gas_rows(NTUU, g));
}

}  // namespace tharsil::post
