#include "solver/post/volume_records.hpp"

#include <algorithm>
#include <string>

#include "runtime/message.hpp"
#include "solver/mesh/arrays.hpp"

namespace tharsil::post {

RecordNodes volume_record(int32_t npe, int32_t idim) {
  switch (npe) {
    case 2:
      return in_order(Shape::Line);
    case 3:
      return in_order(Shape::Triangle);
    case 4:
      if (idim == 2) return in_order(Shape::Quadrangle);
      if (idim == 3) return in_order(Shape::Tetrahedron);
      return {};
    case 5:
      return in_order(Shape::Pyramid);
    case 6:
      return in_order(Shape::Prism);
    case 8:
      return in_order(Shape::Hexahedron);
    default:
      return {};
  }
}

int most_record_nodes(int32_t maxnpe, int32_t idim) {
  int most = 0;
  for (int32_t n = 1; n <= std::min(maxnpe, int32_t(RECORD_NODES)); ++n)
    most = std::max(most, volume_record(n, idim).n);
  return most;
}

void NodeCoords::copy(int32_t i, double* out, const char* what, int32_t which) const {
  if (!has(i))
    rt::fatal({std::string("Gmsh view: ") + what + " " + std::to_string(which) + " names node " +
                   std::to_string(i) + ", which has no coordinates (" + std::to_string(nodes()) +
                   " nodes).",
               "Program stop"});
  copy_in(i, out);
}

ElemTableMesh::ElemTableMesh(std::span<const int32_t> table, std::span<const int32_t> list,
                             int32_t nem_, int32_t nem2_)
    : elem_table(table), node_list(list), nem(nem_ > 0 ? nem_ : 0), nem2(nem2_) {
  if (nem > 0) need_size(table, static_cast<int64_t>(nem2) + nem, "Gmsh view", "element table");
}

bool ElemTableMesh::node_at(int32_t e, int32_t k, int32_t& i) const {
  const int64_t p = elem_table[static_cast<std::size_t>(nem2 + e - 1)];
  const int64_t at = p + k;
  if (p < 0 || at > static_cast<int64_t>(node_list.size())) return false;
  i = node_list[static_cast<std::size_t>(at - 1)];
  return true;
}

int32_t ElemTableMesh::node(int32_t e, int32_t k) const {
  int32_t i = 0;
  if (!node_at(e, k, i)) {
    const int64_t p = elem_table[static_cast<std::size_t>(nem2 + e - 1)];
    rt::fatal({"Gmsh view: the nodes of element " + std::to_string(e) + " (start " +
                   std::to_string(p) + ") lie beyond the node list of " +
                   std::to_string(node_list.size()) + " entries.",
               "Program stop"});
  }
  return i;
}

DenseElemMesh::DenseElemMesh(std::span<const int32_t> ielty_, std::span<const int32_t> nod_,
                             int32_t nem_, int32_t maxnpe_)
    : ielty(ielty_), nod(nod_), nem(nem_ > 0 ? nem_ : 0), maxnpe(maxnpe_) {
  if (nem == 0) return;
  need_size(ielty, nem, "Gmsh view", "element node-count table");
  need_size(nod, static_cast<int64_t>(nem) * (maxnpe > 0 ? maxnpe : 0), "Gmsh view",
            "element-node table");
}

bool DenseElemMesh::node_at(int32_t e, int32_t k, int32_t& i) const {
  if (k > maxnpe) return false;
  i = nod[static_cast<std::size_t>(e - 1) * static_cast<std::size_t>(maxnpe) +
          static_cast<std::size_t>(k - 1)];
  return true;
}

int32_t DenseElemMesh::node(int32_t e, int32_t k) const {
  int32_t i = 0;
  if (!node_at(e, k, i))
    rt::fatal({"Gmsh view: element " + std::to_string(e) + " has " + std::to_string(npe(e)) +
                   " nodes, more than the " + std::to_string(maxnpe) +
                   " of the element-node table.",
               "Program stop"});
  return i;
}

}  // namespace tharsil::post
