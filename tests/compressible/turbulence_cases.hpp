// Shared pieces of the k-epsilon kernel tests: the run with the model's
// constants, turbulent node rows built from primitive values, and one
// element of any kind integrated in the workspace with its own node list.
#pragma once
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "solver/compressible/flow_state.hpp"
#include "solver/element/coefficient_store.hpp"
#include "tests/compressible/gas_cases.hpp"
#include "tests/element/store_mesh.hpp"

namespace tharsil::turb_test {

using gas_test::St;

// The compressible run of gas_run() with the k-epsilon model on.
inline void turbulent_run(int idim) {
  gas_test::gas_run(idim);
  gas_test::turbulence_on();
}

using TSt = std::array<double, MAXDEF + 2>;

// Turbulent row: the flow state of (rho, vel, p), then rho k, rho epsilon.
inline TSt tstate(double rho, std::array<double, 3> vel, double p, double k, double eps) {
  const St U = gas_test::state(rho, vel, p);
  TSt T{};
  for (int q = 0; q < C.IDEF; ++q) T[q] = U[q];
  T[C.IDEF] = rho * k;
  T[C.IDEF + 1] = rho * eps;
  return T;
}

// One element of a kind in the workspace: node j is node j of the list
// and of the coordinate rows; rows of the nodal states follow the nodes.
struct OneElement {
  int dim = 2, npe = 0;
  std::vector<double> coords, rows;
  std::vector<int32_t> list;
  double x(int j, int c) const { return coords[static_cast<std::size_t>((j - 1) * dim + c)]; }
  // Fills the rows from a state per node position.
  void states(const std::function<TSt(double, double, double)>& at) {
    rows.clear();
    for (int j = 1; j <= npe; ++j) {
      const TSt T = at(x(j, 0), dim >= 2 ? x(j, 1) : 0.0, dim == 3 ? x(j, 2) : 0.0);
      rows.insert(rows.end(), T.begin(), T.begin() + C.KMIDEF);
    }
  }
};

// Integrates the element of the kind (dim, npe) at the given points; YAVG
// is the mean node y (the mean node x for lines).
inline OneElement element_at(int dim, const std::vector<store_mesh::Point>& pts) {
  OneElement e;
  e.dim = dim;
  e.npe = static_cast<int>(pts.size());
  for (int j = 1; j <= e.npe; ++j) {
    const auto& p = pts[static_cast<std::size_t>(j - 1)];
    for (int c = 0; c < dim; ++c) e.coords.push_back(p[static_cast<std::size_t>(c)]);
    e.list.push_back(j);
    EW.XX(j) = p[0];
    EW.YY(j) = p[1];
    EW.ZZ(j) = p[2];
  }
  double ysum = 0;
  for (const auto& p : pts) ysum += dim == 1 ? p[0] : p[1];
  EW.YAVG = ysum / e.npe;
  EW.IM = 1;
  EW.NPE = e.npe;
  run_element_routine(dim, e.npe, element_use(C));
  return e;
}

// The distorted element of a kind: plane kinds by node count, solid kinds
// from the element tests' tables.
inline std::vector<store_mesh::Point> kind_points(int dim, int npe, double shift = 0.0) {
  namespace sk = solid_kinds;
  if (dim == 2) return store_mesh::plane_element(store_mesh::plane_kind(npe), shift);
  switch (npe) {
    case 4:
      return store_mesh::solid_element(sk::tet4(), false, shift);
    case 5:
      return store_mesh::solid_element(sk::pyr5(), true, shift);
    case 6:
      return store_mesh::solid_element(sk::prism6(), false, shift);
    case 8:
      return store_mesh::solid_element(sk::hex8(), false, shift);
    case 10:
      return store_mesh::solid_element(sk::tet10(), false, shift);
    case 13:
      return store_mesh::solid_element(sk::pyr13(), true, shift);
    case 15:
      return store_mesh::solid_element(sk::prism15(), false, shift);
    case 18:
      return store_mesh::solid_element(sk::prism18(), false, shift);
    case 20:
      return store_mesh::solid_element(sk::hex20(), false, shift);
    default:
      return store_mesh::solid_element(sk::hex27(), false, shift);
  }
}

struct Kind {
  const char* name;
  int dim, npe;
};

// Every kind with a nodal-derivative routine.
inline const std::vector<Kind>& derivative_kinds() {
  static const std::vector<Kind> k = {
      {"T3", 2, 3},    {"Q4", 2, 4},    {"Q5", 2, 5},    {"T6", 2, 6},    {"T7", 2, 7},
      {"Q8", 2, 8},    {"Q9", 2, 9},    {"TE4", 3, 4},   {"PY5", 3, 5},   {"PR6", 3, 6},
      {"HE8", 3, 8},   {"TE10", 3, 10}, {"PY13", 3, 13}, {"PR15", 3, 15}, {"PR18", 3, 18},
      {"HE20", 3, 20}, {"HE27", 3, 27}};
  return k;
}

class TurbFixture : public gas_test::GasFixture {
 protected:
  void SetUp() override {
    GasFixture::SetUp();
    turbulent_run(2);
  }
};

}  // namespace tharsil::turb_test
