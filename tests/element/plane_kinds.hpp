// The two-dimensional element kinds as test data: routine, shape functions,
// local node coordinates and the node order that reverses the orientation.
#pragma once
#include <string>
#include <vector>

#include "solver/element/element_kinds.hpp"
#include "solver/element/shape_functions.hpp"
#include "solver/element/workspace.hpp"

namespace plane_kinds {

using Routine = tharsil::PlaneRoutine*;

struct PlaneKind {
  std::string name;
  int npe;
  bool triangle;  // local coordinates xi = L1, eta = L2
  Routine routine;
  tharsil::ShapeFn shape;
  std::vector<double> xi, eta;  // node n at [n - 1]
  std::vector<int> reversed;    // node k of the mirrored numbering is node reversed[k - 1]
};

inline const std::vector<PlaneKind>& plane_kinds() {
  using namespace tharsil;
  constexpr double T = 1.0 / 3.0, T2 = 2.0 / 3.0;
  static const std::vector<PlaneKind> kinds = {
      {"T3", 3, true, ELEM_T3, shape_t3, {1, 0, 0}, {0, 1, 0}, {1, 3, 2}},
      {"T6",
       6,
       true,
       ELEM_T6,
       shape_t6,
       {1, .5, 0, 0, 0, .5},
       {0, .5, 1, .5, 0, 0},
       {1, 6, 5, 4, 3, 2}},
      {"T7",
       7,
       true,
       ELEM_T7,
       shape_t7,
       {1, .5, 0, 0, 0, .5, T},
       {0, .5, 1, .5, 0, 0, T},
       {1, 6, 5, 4, 3, 2, 7}},
      {"T10",
       10,
       true,
       ELEM_T10,
       shape_t10,
       {1, T2, T, 0, 0, 0, 0, T, T2, T},
       {0, T, T2, 1, T2, T, 0, 0, 0, T},
       {1, 9, 8, 7, 6, 5, 4, 3, 2, 10}},
      {"Q4", 4, false, ELEM_Q4, shape_q4, {-1, 1, 1, -1}, {-1, -1, 1, 1}, {1, 4, 3, 2}},
      {"Q5", 5, false, ELEM_Q5, shape_q5, {-1, 1, 1, -1, 0}, {-1, -1, 1, 1, 0}, {1, 4, 3, 2, 5}},
      {"Q8",
       8,
       false,
       ELEM_Q8,
       shape_q8,
       {-1, 0, 1, 1, 1, 0, -1, -1},
       {-1, -1, -1, 0, 1, 1, 1, 0},
       {1, 8, 7, 6, 5, 4, 3, 2}},
      {"Q9",
       9,
       false,
       ELEM_Q9,
       shape_q9,
       {-1, 0, 1, 1, 1, 0, -1, -1, 0},
       {-1, -1, -1, 0, 1, 1, 1, 0, 0},
       {1, 8, 7, 6, 5, 4, 3, 2, 9}},
      {"Q12",
       12,
       false,
       ELEM_Q12,
       shape_q12,
       {-1, -T, T, 1, 1, 1, 1, T, -T, -1, -1, -1},
       {-1, -1, -1, -1, -T, T, 1, 1, 1, 1, T, -T},
       {1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
  };
  return kinds;
}

// Physical node coordinates of a distorted element of the kind, lying in
// y > 0.5 so that axisymmetric runs are sound: a smooth, orientation-keeping
// map of the reference nodes; `curved` bends the sides of the higher kinds.
inline void distorted_nodes(const PlaneKind& k, tharsil::NodeVec& x, tharsil::NodeVec& y,
                            bool curved = true) {
  for (int n = 1; n <= k.npe; ++n) {
    // quadrilaterals map [-1, 1]^2 to about [0, 1]^2 first
    const double u = k.triangle ? k.xi[n - 1] : 0.5 * (1 + k.xi[n - 1]);
    const double v = k.triangle ? k.eta[n - 1] : 0.5 * (1 + k.eta[n - 1]);
    double bend = curved ? 0.08 * u * v * (1 - u) : 0.0;
    if (k.npe == 3 || k.npe == 4) bend = 0.0;
    x(n) = 0.3 + 1.7 * u + 0.4 * v + 0.15 * u * v + bend;
    y(n) = 1.1 + 0.2 * u + 1.3 * v - 0.1 * u * v - bend;
  }
}

}  // namespace plane_kinds
