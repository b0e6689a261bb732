// Shared pieces of the compressible kernel tests: a fixture with the deck's
// gas defaults (the runs of gas_runs.hpp), and small patches of elements
// integrated through the element routines.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/compressible/flow_state.hpp"
#include "solver/compressible/node_sides.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/workspace.hpp"
#include "tests/compressible/gas_runs.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil::gas_test {

class GasFixture : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    gas_run(2);
  }
};

inline double sound(double rho, double p) { return std::sqrt(C.GAM * p / rho); }

// The cases of the lane tests: every method of `monos` with 3, 4 and 5
// switched waves and both entropy-fix widths (ESION 0.3 fixes the slow waves
// of some lanes only), on the run `run(idim)` of each dimension; body()
// after each case's set-up.
template <class Run, class Body>
void for_lane_cases(std::initializer_list<int> idims, std::initializer_list<int> monos, Run run,
                    Body body) {
  for (int idim : idims)
    for (int mono : monos)
      for (int jwave : {3, 4, 5})
        for (int limyee : {0, 1}) {
          SCOPED_TRACE("idim " + std::to_string(idim) + " mono " + std::to_string(mono) +
                       " jwave " + std::to_string(jwave) + " limyee " + std::to_string(limyee));
          run(idim);
          C.MONO = Method{mono};
          C.Jwave = jwave;
          C.LIMYEE = limyee;
          C.ESION = 0.3;
          C.Alpha = 0.7;
          C.VOLEL = 0.8;
          body();
        }
}

// |a - b| within rel * max(1, |b|), entry by entry over n entries.
inline void expect_close(const double* a, const double* b, int n, double rel, const char* what) {
  for (int k = 0; k < n; ++k)
    EXPECT_NEAR(a[k], b[k], rel * std::max(1.0, std::abs(b[k]))) << what << " entry " << k + 1;
}

// A structured patch of elements on a mildly distorted grid: nodes, the
// coordinates (IDIM per node) and the node list, each element's nodes
// starting at starts[e].
struct Patch {
  int idim = 2, npe = 4;
  std::vector<double> coords;
  std::vector<int32_t> list, starts;
  std::vector<int> interior;  // nodes with every side of them inside the patch
  int nodes() const { return static_cast<int>(coords.size()) / idim; }
  double x(int n, int c) const { return coords[static_cast<std::size_t>((n - 1) * idim + c)]; }
};

// Grid of (m+1)^dim nodes on [0, m]^dim, node (i, j, k) moved by a smooth
// perturbation that keeps the elements sound.
inline double wobble(double a, double b, double c) {
  return 0.08 * std::sin(1.3 * a + 0.7 * b + 0.4 * c);
}

// 2D: quadrilaterals (npe 4) or each square cut into two triangles (npe 3).
inline Patch plane_patch(int m, int npe) {
  Patch p;
  p.idim = 2;
  p.npe = npe;
  auto id = [m](int i, int j) { return j * (m + 1) + i + 1; };
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= m; ++i) {
      p.coords.push_back(i + wobble(i, j, 0));
      p.coords.push_back(j + wobble(j, i, 1));
      if (i > 0 && j > 0 && i < m && j < m) p.interior.push_back(id(i, j));
    }
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      auto add = [&](std::initializer_list<int> ns) {
        p.starts.push_back(static_cast<int32_t>(p.list.size()));
        for (int n : ns) p.list.push_back(n);
      };
      if (npe == 4) {
        add({a, b, c, d});
      } else {
        add({a, b, c});
        add({a, c, d});
      }
    }
  return p;
}

// 3D: eight-node hexahedra.
inline Patch solid_patch(int m) {
  Patch p;
  p.idim = 3;
  p.npe = 8;
  auto id = [m](int i, int j, int k) { return (k * (m + 1) + j) * (m + 1) + i + 1; };
  for (int k = 0; k <= m; ++k)
    for (int j = 0; j <= m; ++j)
      for (int i = 0; i <= m; ++i) {
        p.coords.push_back(i + wobble(i, j, k));
        p.coords.push_back(j + wobble(j, k, i));
        p.coords.push_back(k + wobble(k, i, j));
        if (i > 0 && j > 0 && k > 0 && i < m && j < m && k < m) p.interior.push_back(id(i, j, k));
      }
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        p.starts.push_back(static_cast<int32_t>(p.list.size()));
        for (int n :
             {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1),
              id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)})
          p.list.push_back(n);
      }
  return p;
}

// Puts element e of the patch into the workspace and integrates it.
inline void integrate(const Patch& p, std::size_t e) {
  EW.IM = static_cast<int32_t>(e + 1);
  for (int l = 1; l <= p.npe; ++l) {
    const int n = p.list[static_cast<std::size_t>(p.starts[e] + l - 1)];
    EW.XX(l) = p.x(n, 0);
    EW.YY(l) = p.idim >= 2 ? p.x(n, 1) : 0.0;
    EW.ZZ(l) = p.idim == 3 ? p.x(n, 2) : 0.0;
  }
  EW.NPE = p.npe;
  if (p.idim == 2 && p.npe == 3) ELEM_T3(EW.XX, EW.YY, element_use(C));
  if (p.idim == 2 && p.npe == 4) ELEM_Q4(EW.XX, EW.YY, element_use(C));
  if (p.idim == 3) ELEM_HE8(EW.XX, EW.YY, EW.ZZ, element_use(C));
}

// An element of npe nodes listed in reverse, each node its own state (IDEF
// of the run), node sides and integrals, for the kernels that take the
// nodes LANES at a time.
struct LaneElement {
  int npe = 10;
  std::vector<double> ucons, side_rows, A, B, Cy, D;
  std::vector<int32_t> list;
  explicit LaneElement(int n = 10) : npe(n) {
    for (int i = 1; i <= npe; ++i) {
      const St U = state(1.0 + 0.1 * i, {0.3 * i, -0.2 + 0.05 * i, 0.1 * i}, 0.7 + 0.02 * i);
      ucons.insert(ucons.end(), U.begin(), U.begin() + C.IDEF);
      list.push_back(npe + 1 - i);
      A.push_back(0.1 + 0.01 * i);
      B.push_back(std::sin(1.0 * i));
      Cy.push_back(std::cos(0.7 * i));
      D.push_back(0.3 - 0.05 * i);
    }
    const int w = gas::side_width(C.IDEF);
    side_rows.resize(static_cast<std::size_t>(npe) * w);
    for (int n = 0; n < npe; ++n)
      gas::with_velocities(C.IDEF, [&](auto nv) {
        gas::form_side<decltype(nv)::value>(ucons.data() + n * C.IDEF, C.GAM,
                                            side_rows.data() + n * w);
      });
  }
  // the sides with the states they were formed of
  gas::NodeSides sides() const {
    gas::NodeSides s;
    s.rows = side_rows.data();
    s.states = ucons.data();
    s.km = C.IDEF;
    s.nodes = npe;
    return s;
  }
  ElemIntegrals integrals() const {
    ElemIntegrals el;
    el.NPE = npe;
    el.A1J = A.data();
    el.B1J = B.data();
    el.C1J = Cy.data();
    el.D1J = D.data();
    return el;
  }
};

}  // namespace tharsil::gas_test
