// Volume view records: one record per element, its nodes in the element's
// own order, its Gmsh element chosen by the node count (and, for four nodes,
// by the space dimension).
//
// A writer opens its views, then runs volume_pass once: for every element
// that gets a record the pass copies the node coordinates into XYZG, lets
// the writer fill its value buffers node by node, and hands it the record's
// nodes to write into every view.
#pragma once
#include <cstdint>
#include <span>

#include "solver/post/view_buffers.hpp"
#include "solver/post/view_file.hpp"

namespace tharsil::post {

// The record of an element of npe nodes in an idim run (Shape::None: the
// element appears in no view), by the node count whatever the dimension:
//   2 line, 3 triangle, 4 quadrangle (idim 2) or tetrahedron (idim 3),
//   5 pyramid, 6 prism, 8 hexahedron, nothing for the others (and for four
//   nodes in 1D).
// So the six-node triangle and the eight-node quadrangle of a plane run
// are prism and hexahedron records of all their nodes, and the quadratic
// solids of a 3D run have none.
RecordNodes volume_record(int32_t npe, int32_t idim);
// The most nodes of a record of an element of at most maxnpe nodes.
int most_record_nodes(int32_t maxnpe, int32_t idim);

// Node coordinates: idim doubles per node, copied into the view buffers as
// x, y, z with the missing components 0 and no scaling.
struct NodeCoords {
  std::span<const double> xyz;
  int32_t idim = 3;

  int32_t nodes() const {
    return idim > 0 ? static_cast<int32_t>(xyz.size() / static_cast<std::size_t>(idim)) : 0;
  }
  bool has(int32_t i) const { return i >= 1 && i <= nodes(); }
  // Copies node i to out[0..2]; stops the run when node i has no coordinates
  // (`what` and `which` name the element or face that refers to it).
  void copy(int32_t i, double* out, const char* what, int32_t which) const;
  // The same for a node that has them.
  void copy_in(int32_t i, double* out) const {
    const double* x = xyz.data() + static_cast<std::size_t>(idim) * static_cast<std::size_t>(i - 1);
    out[0] = x[0];
    out[1] = idim >= 2 ? x[1] : 0.0;
    out[2] = idim >= 3 ? x[2] : 0.0;
  }
};

// ELEM_TABLE (node count in block 0, NODE_LIST start in block 2 at NEM2 + e)
// and NODE_LIST, read only.
struct ElemTableMesh {
  std::span<const int32_t> elem_table, node_list;
  int32_t nem = 0, nem2 = 0;

  // Checks that the table holds blocks 0 and 2 for nem elements.
  ElemTableMesh(std::span<const int32_t> table, std::span<const int32_t> list, int32_t nem_,
                int32_t nem2_);
  int32_t npe(int32_t e) const { return elem_table[static_cast<std::size_t>(e - 1)]; }
  // Node k of element e; stops the run when it lies beyond NODE_LIST.
  int32_t node(int32_t e, int32_t k) const;
  // The same into i; false where node() stops.
  bool node_at(int32_t e, int32_t k, int32_t& i) const;
};

// The dense element-node table of the space-marching run: maxnpe entries per
// element, the element's node count in IELTY.
struct DenseElemMesh {
  std::span<const int32_t> ielty, nod;
  int32_t nem = 0, maxnpe = 0;

  DenseElemMesh(std::span<const int32_t> ielty_, std::span<const int32_t> nod_, int32_t nem_,
                int32_t maxnpe_);
  int32_t npe(int32_t e) const { return ielty[static_cast<std::size_t>(e - 1)]; }
  int32_t node(int32_t e, int32_t k) const;
  bool node_at(int32_t e, int32_t k, int32_t& i) const;
};

// The record of element e, Shape::None where it has no nodes or no record;
// its nodes are the element's first r.n in order.
template <class Mesh>
RecordNodes element_record(const Mesh& mesh, int32_t e, int32_t idim) {
  const int32_t n = mesh.npe(e);
  return n > 0 ? volume_record(n, idim) : RecordNodes{};
}

// One pass over elements first..last: gather(k, i) fills position k of the
// value buffers from node i; write(const RecordNodes&) writes the element's
// records.  Elements with no nodes or no record are passed over.
template <class Mesh, class Gather, class Write>
void volume_pass(const Mesh& mesh, const NodeCoords& coords, int32_t first, int32_t last,
                 Gather&& gather, Write&& write) {
  for (int32_t e = first; e <= last; ++e) {
    const RecordNodes r = element_record(mesh, e, coords.idim);
    if (r.shape == Shape::None) continue;
    for (int32_t k = 1; k <= r.n; ++k) {
      const int32_t i = mesh.node(e, k);
      coords.copy(i, GMSH_COMMON.xyz(k), "element", e);
      gather(k, i);
    }
    write(r);
  }
}

// The same over every element.
template <class Mesh, class Gather, class Write>
void volume_pass(const Mesh& mesh, const NodeCoords& coords, Gather&& gather, Write&& write) {
  volume_pass(mesh, coords, 1, mesh.nem, gather, write);
}

}  // namespace tharsil::post
