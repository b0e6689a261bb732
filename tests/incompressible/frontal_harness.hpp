// Small systems for the frontal solver: patch meshes of every common kind,
// an unknown table, the preparation road of a family, and a dense LU with
// partial pivoting to check the answers against.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "solver/frontal/frontal.hpp"

namespace frontal_harness {

struct Mesh {
  int32_t idim = 1;
  std::vector<double> coords;               // idim per node
  std::vector<std::vector<int32_t>> elems;  // node numbers, 1-based
  int32_t nodes() const { return static_cast<int32_t>(coords.size() / idim); }
};

// Structured patches: nx x ny (x nz) cells on the unit square (cube), the
// nodes of each element in the order of the element library's kinds.
enum class Kind { Line2, Tri3, Quad4, Tri6, Quad8, Quad9, Tet4, Hex8, Hex20, Hex27 };
Mesh patch(Kind kind, int nx, int ny = 1, int nz = 1);
// The same mesh with its elements in a shuffled order.
Mesh shuffled(const Mesh& m, unsigned seed);
// Interior nodes of a 2D or 3D linear patch moved by up to `amount` cells.
void distort(Mesh& m, int cells, double amount, unsigned seed);

// The system: unknowns per node, node-major start values and flags (idef
// slots per node).
struct System {
  Mesh mesh;
  int32_t idef = 1;
  std::vector<int32_t> dof;
  std::vector<double> start;
  std::vector<int32_t> fixed;
};
System with_dofs(const Mesh& m, const std::vector<int32_t>& dof);

// The arrays a family keeps for one system, and the preparation road:
// unknown table, LAST_ELEM, stage 1, FRONT_INIT, FRONT_SIZE, stage 2.
struct Prepared {
  std::vector<int32_t> elem_table, node_list, node_dof, node_last;
  std::vector<double> coords, yavg, store, eq_sol;
  tharsil::FrontArrays front;
  int32_t lofrnt = 1;  // where the front arrays begin in WORK
  tharsil::FrontSystem system();
};
// nstor 0 and 1 build the coefficient store of a heat run first (unit 27
// open for mode 1).
void prepare(Prepared& p, const System& s, int32_t nstor = 2,
             tharsil::FrontFamily family = tharsil::FrontFamily::Heat);

using Routine = std::function<void(const tharsil::ElementCall&)>;

// A non-symmetric, diagonally dominant element matrix and a right-hand side
// drawn from the element number.
void random_element(const tharsil::ElementCall& c);
// Laplace: the sum of the derivative products of the loaded record.
void laplace_element(const tharsil::ElementCall& c);

// The same system assembled densely (equations no element touches and
// prescribed ones as unit rows) and solved by LU with partial pivoting.
std::vector<double> dense_solution(const System& s, const Routine& r);

double max_abs(const std::vector<double>& v);

}  // namespace frontal_harness
