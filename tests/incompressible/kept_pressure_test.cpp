// The fractional step's kept pressure factor against the frontal solve of
// the same equation: the first call, a call on other velocities, a call
// with other held nodes, a factor that is not positive, and a reset.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/common/record_length.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/frontal_family/incompressible.hpp"
#include "tests/incompressible/frontal_harness.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

std::size_t at(int64_t k) { return static_cast<std::size_t>(k); }

// A 2D fractional-step pressure problem on a quadrilateral patch: u, v, p
// per node, the store built in memory.
struct Problem2 {
  std::vector<int32_t> elem_table, node_list, bc_flags, node_dof, node_last, ifr, node_num;
  std::vector<double> coord, yavg, store, state, eq_sol, vel;
  IncArrays a;

  explicit Problem2(const frontal_harness::Mesh& m) {
    const int32_t nem = static_cast<int32_t>(m.elems.size()), inode = m.nodes();
    C.ITYPE = Problem::incompressible;
    C.MONO = Method::art;
    C.IFRAC = 1;
    C.IAXIAL = 0;
    C.NEM = nem;
    C.NEM2 = 2 * nem;
    C.NEM3 = 3 * nem;
    C.NEM4 = 4 * nem;
    C.INODE = inode;
    C.IDIM = 2;
    C.IDEF = C.KMIDEF = 3;
    C.NSTOR = 0;
    C.DT = 0.01;
    C.MEMTOL = 0;
    C.NTOL = 0;
    elem_table.assign(5 * at(nem), 0);
    for (int32_t e = 0; e < nem; ++e) {
      const auto& el = m.elems[at(e)];
      const int32_t npe = static_cast<int32_t>(el.size());
      elem_table[at(e)] = npe;
      elem_table[at(2 * nem + e)] = static_cast<int32_t>(node_list.size());
      elem_table[at(4 * nem + e)] = 1;
      node_list.insert(node_list.end(), el.begin(), el.end());
      C.MEMTOL += shprec_length(npe);
      C.NTOL = std::max(C.NTOL, shprec_length(npe));
    }
    C.NCONN = static_cast<int32_t>(node_list.size());
    coord = m.coords;
    yavg.assign(at(nem), 0.0);
    store.assign(at(C.MEMTOL), 0.0);
    state.assign(3 * at(inode) + at(inode), 0.0);
    bc_flags.assign(3 * at(inode), 0);
    eq_sol.assign(3 * at(inode), 0.0);
    vel.assign(3 * at(inode), 0.0);
    node_dof.assign(2 * at(inode), 0);
    node_last.assign(at(inode), 0);
    ifr.assign(at(inode), 0);
    for (int32_t n = 1; n <= inode; ++n) node_num.push_back(100 + n);
    a.elem_table = elem_table;
    a.node_list = node_list;
    a.coord = coord;
    a.yavg = yavg;
    a.store = store;
    a.state = state;
    a.bc_flags = bc_flags;
    a.eq_sol = eq_sol;
    a.node_dof = node_dof;
    a.node_last = node_last;
    a.ifr = ifr;
    a.node_num = node_num;
    BUILD_STORE(StoreFamily::ArtComp, a.store_arrays());
    LAST_ELEM(a.elem_table, a.node_list, a.node_last);
    FR = FrontFigures{};
    C.LOFRNT = 1;
    C.NLAST = 1;
  }
  // A divergent velocity field drawn from `seed`.
  void velocities(double seed) {
    for (int32_t n = 1; n <= C.INODE; ++n) {
      const double x = coord[at(2 * (n - 1))], y = coord[at(2 * (n - 1) + 1)];
      vel[at(3 * (n - 1))] = std::sin(seed + 3 * x) * y;
      vel[at(3 * (n - 1) + 1)] = std::cos(seed * x + y);
    }
  }
  // The pressure held on the nodes where `held(x, y)`, at p = x - y.
  template <class F>
  void hold(F held) {
    for (int32_t n = 1; n <= C.INODE; ++n) {
      const double x = coord[at(2 * (n - 1))], y = coord[at(2 * (n - 1) + 1)];
      const bool h = held(x, y);
      bc_flags[at(3 * n - 1)] = h ? 1 : 0;
      state[at(3 * n - 1)] = h ? x - y : 0.0;
    }
  }
  std::vector<double> frontal() {
    SCALAR_SOLVE(a, 2, vel, NodeWord{3, 2});
    return {eq_sol.begin(), eq_sol.begin() + C.INODE};
  }
  std::vector<double> kept(KeptScalarSolve& k) {
    k.solve(a, 2, vel, NodeWord{3, 2});
    return {eq_sol.begin(), eq_sol.begin() + C.INODE};
  }
};

double largest_gap(const std::vector<double>& x, const std::vector<double>& y) {
  double g = 0.0, s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    g = std::max(g, std::abs(x[i] - y[i]));
    s = std::max(s, std::abs(y[i]));
  }
  return g / std::max(s, 1e-300);
}

class KeptPressure : public testing_support::RunFixture {};

// One factor serves while the held nodes stay; other held nodes factor
// again; reset factors again too.  Every answer is the frontal solve's.
TEST_F(KeptPressure, HeldNodesDecideWhenTheFactorIsRedone) {
  Problem2 p(frontal_harness::patch(frontal_harness::Kind::Quad4, 4, 3));
  KeptScalarSolve kept(int64_t{1} << 20);
  const auto right = [](double x, double) { return x > 0.999; };
  const auto corner = [](double x, double y) { return x < 1e-9 && y < 1e-9; };
  struct Step {
    const char* what;
    double seed;
    bool (*held)(double, double);
    bool reset;
    bool factored_before;
  };
  const Step steps[] = {
      {"first call", 0.3, right, false, false},
      {"other velocities, same held nodes", 1.7, right, false, true},
      {"other held nodes", 1.7, corner, false, true},
      {"after a reset", 2.9, corner, true, false},
  };
  for (const Step& s : steps) {
    p.velocities(s.seed);
    p.hold(s.held);
    if (s.reset) kept.reset();
    EXPECT_EQ(kept.factored(), s.factored_before) << s.what;
    const auto ref = p.frontal();
    const auto got = p.kept(kept);
    EXPECT_TRUE(kept.factored()) << s.what;
    EXPECT_LT(largest_gap(got, ref), 1e-12) << s.what;
  }
}

// A pivot that is not positive (a node no element holds has an empty row)
// leaves this call and every later one to the frontal solve, said once.
TEST_F(KeptPressure, APivotThatIsNotPositiveLeavesEverySolveToTheFrontalOne) {
  frontal_harness::Mesh m = frontal_harness::patch(frontal_harness::Kind::Quad4, 3, 3);
  m.coords.insert(m.coords.end(), {0.5, 5.0});
  Problem2 p(m);
  KeptScalarSolve kept(int64_t{1} << 20);
  p.hold([](double x, double) { return x > 0.999; });
  for (const double seed : {0.4, 1.1}) {
    p.velocities(seed);
    const auto ref = p.frontal();
    const auto got = p.kept(kept);
    EXPECT_FALSE(kept.factored());
    EXPECT_LT(largest_gap(got, ref), 1e-12) << seed;
  }
  int said = 0;
  for (const auto& l : screen_lines())
    said += l.find("The pressure matrix is not kept (the pivot of node ") != std::string::npos;
  EXPECT_EQ(said, 1) << screen();
}

}  // namespace
}  // namespace tharsil
