// Element and nodal time steps and the start-of-run arrays.
#include "solver/common/node_start.hpp"
#include "solver/compressible/time_step.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/compressible/node_sides.hpp"
#include "solver/element/element_kinds.hpp"
#include "tests/compressible/gas_cases.hpp"

namespace tharsil {
namespace {

using namespace gas_test;

class TimeStep : public GasFixture {
 protected:
  // A two-node line [x0, x0 + h] with both nodes in `states`.
  double line_dt(double x0, double h, const St& a, const St& b, int idef = 3) {
    gas_run(1, idef);
    if (viscous) viscous();
    EW.XX(1) = x0;
    EW.XX(2) = x0 + h;
    ELEM_L2(EW.XX, element_use(C));
    coords = {x0, x0 + h};
    ucons.assign(a.begin(), a.begin() + idef);
    ucons.insert(ucons.end(), b.begin(), b.begin() + idef);
    return ELM_DT(ucons, nullptr, list, 1, 0, integrals_of(EW), coords);
  }
  std::vector<double> ucons, coords;
  std::vector<int32_t> list = {1, 2};
  std::function<void()> viscous;  // control values of a viscous run, after gas_run
};

TEST_F(TimeStep, LineAtRestGivesCflTimesLengthOverTwiceTheSoundSpeed) {
  gas_run(1);
  const St U = state(1.2, {0, 0, 0}, 0.9);
  const double h = 0.3, c = sound(1.2, 0.9);
  EXPECT_NEAR(line_dt(1.0, h, U, U), sp(0.95f) * h / (2 * c), 1e-15);
  // moving: the faster node decides, |u| + c
  const St V = state(1.2, {-0.4, 0, 0}, 0.9);
  EXPECT_NEAR(line_dt(1.0, h, U, V), sp(0.95f) * h / (2 * (0.4 + c)), 1e-15);
}

TEST_F(TimeStep, ViscousRunsAddTheDiffusionSpeed) {
  // A line of length L at rest: the step is CFL (L / 2) / (c + d / L), d the
  // larger of 4/3 mu / rho and GAM (GAM - 1) kappa / rho; with no waves to
  // speak of, CFL times the explicit limit of diffusion L^2 / (2 d).
  struct Case {
    const char* what;
    double visc, condut, p;
  } cases[] = {{"conduction decides", 1.0e-3, 0.5, 0.9},
               {"viscosity decides", 0.3, 1.0e-6, 0.9},
               {"diffusion dominates", 1.0e-3, 50.0, 1.0e-6}};
  for (const Case& k : cases) {
    viscous = [&] {
      C.IVSCO = 1;
      C.VISC = k.visc;
      C.CONDUT = k.condut;
    };
    gas_run(1);
    viscous();
    const double rho = 1.2, L = 0.3, g = C.GAM, T = g * k.p / rho, S = C.TC2 / C.Reft;
    const double mu = k.visc * (1 + S) * T * std::sqrt(T) / (T + S);
    const double kap = C.Reft * k.condut / (C.Refu * C.Refu);
    const double d = std::max(4.0 / 3.0 * mu, g * (g - 1) * kap) / rho;
    const double want = sp(0.95f) * (L / 2) / (sound(rho, k.p) + d / L);
    const St U = state(rho, {0, 0, 0}, k.p);
    EXPECT_NEAR(line_dt(1.0, L, U, U), want, 1e-12 * want) << k.what;
    viscous = nullptr;
    C.IVSCO = 0;
    EXPECT_GT(line_dt(1.0, L, U, U), 1.5 * want) << k.what << ": the inviscid step is longer";
  }
}

TEST_F(TimeStep, ViscousQuadrilateralTakesEachNodesOwnDiffusion) {
  // Four nodes at rest, each with its own density, pressure and (k-epsilon)
  // turbulence; the step is the smallest over the nodes of
  //   CFL A_k / ((c_k + d_k |g_k| / (2 |A_k|)) |g_k|),
  // d_k the larger of 4/3 (mu + mu_t) / rho and GAM (GAM - 1) (kappa +
  // kappa_t mu_t) / rho of node k, mu_t where epsilon is above 1e-15.  The
  // light node decides, in turn every node of the element.  The element's
  // nodes are nodes 2..5, so that the node pass of the diffusions
  // (node_diffusions) forms them both four nodes at a time and one by one.
  for (const bool turbulent : {false, true})
    for (int light = 0; light < 4; ++light) {
      SCOPED_TRACE(std::string(turbulent ? "k-epsilon" : "laminar") + ", light node " +
                   std::to_string(light + 1));
      gas_run(2);
      C.IVSCO = 1;
      C.VISC = 0.02;
      C.CONDUT = 1.0e-3;
      const int idef = C.IDEF, km = turbulent ? idef + 2 : idef;
      if (turbulent) {
        C.ITURB = 1;
        C.KMIDEF = km;
        C.CVIS = 0.09;
        C.REFK = 1.0;
        C.REFE = 1.0;
        C.PRNDTT = 0.9;
      }
      const double xs[4] = {0.0, 1.1, 1.2, -0.1}, ys[4] = {0.0, 0.1, 0.9, 1.0};
      for (int l = 1; l <= 4; ++l) EW.XX(l) = xs[l - 1], EW.YY(l) = ys[l - 1];
      ELEM_Q4(EW.XX, EW.YY, element_use(C));
      const ElemIntegrals el = integrals_of(EW);
      coords.assign({0.5, 0.5, 0.0, 0.0, 1.1, 0.1, 1.2, 0.9, -0.1, 1.0});
      list = {2, 3, 4, 5};
      C.INODE = 5;
      const double g = C.GAM, S = C.TC2 / C.Reft, CFL = C.CFL;
      const double kap = C.Reft * C.CONDUT / (C.Refu * C.Refu);
      const double kap_t = C.Reft * C.CP / (C.Refu * C.Refu) / C.PRNDTT;
      const St U1 = state(1.0, {0, 0, 0}, 1.0);  // node 1, outside the element
      ucons.assign(U1.begin(), U1.begin() + idef);
      if (turbulent) ucons.insert(ucons.end(), {0.01, 0.02});
      double want = 1.0e6;
      for (int k = 0; k < 4; ++k) {
        const double rho = k == light ? 0.05 : 1.0 + 0.1 * k, p = 0.8 + 0.15 * k;
        const double kt = 0.01 * (k + 1), et = k == 2 ? 0.0 : 0.02 / (k + 1);  // node 3: no mu_t
        const St U = state(rho, {0, 0, 0}, p);
        ucons.insert(ucons.end(), U.begin(), U.begin() + idef);
        if (turbulent) ucons.insert(ucons.end(), {rho * kt, rho * et});
        const double T = g * p / rho, mu = C.VISC * (1 + S) * T * std::sqrt(T) / (S + T);
        const double mut = turbulent && et > 1e-15 ? C.CVIS * rho * kt * kt / et : 0.0;
        const double d = std::max(4.0 / 3.0 * (mu + mut), g * (g - 1) * (kap + kap_t * mut)) / rho;
        const double A = el.A1J[k], gk = std::hypot(el.B1J[k], el.C1J[k]);
        want = std::min(want, CFL * A / ((sound(rho, p) + 0.5 * d * gk / std::abs(A)) * gk));
      }
      const double own = ELM_DT(ucons, nullptr, list, 1, 0, el, coords);
      EXPECT_NEAR(own, want, 1e-12 * want);

      constexpr int w = gas::SideAt<2>::width;
      std::vector<double> rows(5 * w), D(5);
      for (int n = 0; n < 5; ++n) gas::form_side<2>(ucons.data() + n * km, g, rows.data() + n * w);
      gas::NodeSides sides;
      sides.rows = rows.data();
      sides.states = ucons.data();
      sides.km = km;
      sides.nodes = 5;
      ASSERT_TRUE(node_diffusions(ucons, sides, D));
      EXPECT_EQ(elm_dt_sides(ucons, sides, list, 0, el, coords), own);
      EXPECT_EQ(elm_dt_sides(ucons, sides, list, 0, el, coords, nullptr, D), own);
      // a table without the element's last node is refused, not read past
      EXPECT_THROW(elm_dt_sides(ucons, sides, list, 0, el, coords, nullptr,
                                std::span<const double>(D).first(4)),
                   rt::Stop);
    }
}

TEST_F(TimeStep, ConicalStateLowersThePressureButNotTheProjection) {
  gas_run(1, 4);
  const St U = state(1.0, {0.0, 0.5, 0}, 1.0);  // the second velocity across the line
  EXPECT_NEAR(line_dt(0.0, 2.0, U, U, 4), sp(0.95f) * 2.0 / (2 * sound(1.0, 1.0)), 1e-15);
}

TEST_F(TimeStep, CapNodesWithoutIntegralsAndElementState) {
  gas_run(2);
  double A[3] = {1, 1, 1}, B[3] = {0, 2, -1}, Cy[3] = {0, 0, 1}, D[3] = {9, 9, 9};
  ElemIntegrals el;
  el.NPE = 3;
  el.A1J = A;
  el.B1J = B;
  el.C1J = Cy;
  el.D1J = D;  // not read in two dimensions
  const St U = state(1.0, {0.3, 0.4, 0}, 1.0);
  const double c = sound(1.0, 1.0);
  // node 1 has a zero integral vector and gives no candidate; mode 2 uses U
  // for every node: node 2 |g| = 2, w = 0.3; node 3 |g| = sqrt 2, w = 0.1/sqrt 2 ...
  const double t2 = sp(0.95f) * 1.0 / ((0.3 + c) * 2.0);
  const double t3 = sp(0.95f) * 1.0 / ((0.1 / std::sqrt(2.0) + c) * std::sqrt(2.0));
  EXPECT_NEAR(ELM_DT({}, U.data(), {}, 2, 0, el, {}), std::min(t2, t3), 1e-15);
  // a huge element stays at the cap, and so does an element without nodes
  A[1] = A[2] = 1e12;
  EXPECT_EQ(ELM_DT({}, U.data(), {}, 2, 0, el, {}), 1.0e6);
  el.NPE = 0;
  EXPECT_EQ(ELM_DT({}, U.data(), {}, 2, 0, el, {}), 1.0e6);
}

TEST_F(TimeStep, NonPhysicalStatesReportTheElementAndStop) {
  struct Row {
    const char* name;
    St U;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {{"negative density", {-1.0, 0.0, 2.5}},
                      {"zero density", {0.0, 0.0, 2.5}},
                      {"negative pressure", {1.0, 3.0, 2.5}},
                      {"zero pressure", {1.0, 0.0, 0.0}},
                      {"energy not a number", {1.0, 0.0, std::nan("")}},
                      {"infinite momentum", {1.0, inf, 2.5}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    EW.IM = 4;
    gas_run(1);
    const St good = state(1.0, {0, 0, 0}, 1.0);
    EXPECT_THROW(line_dt(0.0, 1.0, good, r.U), rt::Stop);
    const std::string lg = log(), sc = screen();
    // the state record first in the log, then on the screen, then the report
    const auto at_log = lg.find("i=");
    ASSERT_NE(at_log, std::string::npos);
    EXPECT_LT(at_log, lg.find(" IM="));
    EXPECT_NE(lg.find(" rho="), std::string::npos);
    EXPECT_NE(lg.find(" p1="), std::string::npos);
    EXPECT_LT(sc.find("i="), sc.find(" IM="));
    EXPECT_NE(sc.find(" A1J="), std::string::npos);
    EXPECT_NE(sc.find("Non-physical state at node 2 of element 4"), std::string::npos);
  }
}

TEST_F(TimeStep, ElementStateFaultNamesTheElement) {
  gas_run(1);
  EW.XX(1) = 0;
  EW.XX(2) = 1;
  ELEM_L2(EW.XX, element_use(C));
  EW.IM = 9;
  coords = {0, 1};
  const St bad = {1.0, 0.0, -1.0};
  EXPECT_THROW(ELM_DT({}, bad.data(), list, 2, 0, integrals_of(EW), coords), rt::Stop);
  EXPECT_NE(screen().find("Non-physical state of element 9 at step"), std::string::npos);
}

TEST_F(TimeStep, EveryNodeOfALargeElementIsACandidate) {
  // Ten nodes, each its own state and integrals: whichever node holds the
  // smallest step decides, in two and three dimensions; the node sides give
  // the same bits as the node states, and a bad state at the last node is
  // named.  A planar inviscid quadrilateral takes its four nodes' sides in
  // the lanes at once; a node there of no positive density or pressure
  // leaves its step to the node-by-node loop, which names the node.
  for (const auto& [dim, nodes_of_element] : {std::pair{2, 10}, {3, 10}, {2, 4}}) {
    // plain copies: a lambda may not capture a structured binding (clang)
    const int idim = dim, npe = nodes_of_element;
    gas_run(idim);
    LaneElement x(npe);
    std::vector<double>&ucons = x.ucons, &A = x.A;
    const std::vector<double>&B = x.B, &Cy = x.Cy, &D = x.D;
    const std::vector<int32_t>& nodes = x.list;
    const ElemIntegrals el = x.integrals();
    // node k's candidate by the formula
    auto candidate = [&](int k) {
      const double* U = ucons.data() + (nodes[k - 1] - 1) * C.IDEF;
      const double g[3] = {B[k - 1], Cy[k - 1], idim == 3 ? D[k - 1] : 0.0};
      double un = 0, ag = 0, q2 = 0;
      for (int d = 0; d < 3; ++d) {
        const double u = d < idim ? U[1 + d] / U[0] : 0.0;
        un += u * g[d];
        ag += g[d] * g[d];
        q2 += u * u;
      }
      ag = std::sqrt(ag);
      const double p = (C.GAM - 1) * (U[C.IDEF - 1] - 0.5 * U[0] * q2);
      return sp(0.95f) * A[k - 1] / ((std::abs(un) / ag + sound(U[0], p)) * ag);
    };
    for (int decides : {1, 2, 3, 4, 5, 8, 10}) {
      if (decides > npe) continue;
      SCOPED_TRACE(testing::Message() << "idim " << idim << " node " << decides);
      for (int k = 1; k <= npe; ++k) A[k - 1] = k == decides ? 0.01 : 1.0;
      const double dt = ELM_DT(ucons, nullptr, nodes, 1, 0, el, {});
      EXPECT_NEAR(dt, candidate(decides), 1e-14 * dt);
      EXPECT_EQ(elm_dt_sides(ucons, x.sides(), nodes, 0, el, {}), dt);
      // the geometry formed once serves both modes with the same bits
      const StepGeometry geo = step_geometry(el);
      EXPECT_EQ(elm_dt_sides(ucons, x.sides(), nodes, 0, el, {}, &geo), dt);
      const double* U = ucons.data() + (nodes[2] - 1) * C.IDEF;
      EXPECT_EQ(ELM_DT({}, U, {}, 2, 0, el, {}, &geo), ELM_DT({}, U, {}, 2, 0, el, {}));
    }
    rt::units::open_memory(6);
    rt::units::open_memory(10);
    const std::vector<double> at(npe * idim, 0.0);
    if (npe == 4) {
      // node 3's density, then node 2's pressure (in its side), not positive
      for (const auto& [node, place] : {std::pair{3, 0}, {2, -1}}) {
        SCOPED_TRACE(testing::Message() << "bad node " << node);
        LaneElement y(npe);
        if (place == 0)
          y.ucons[std::size_t(node - 1) * C.IDEF] = 0.0;
        else
          y.side_rows[std::size_t(node - 1) * gas::SideAt<2>::width + gas::SideAt<2>::p] = -0.5;
        const std::size_t before = screen().size();
        EXPECT_THROW(elm_dt_sides(y.ucons, y.sides(), nodes, 0, el, at), rt::Stop);
        EXPECT_NE(screen().find("Non-physical state at node " + std::to_string(node) +
                                    " of element",
                                before),
                  std::string::npos)
            << screen().substr(before);
      }
    }
    ucons[0] = -1.0;  // node 1 is the last element node
    EXPECT_THROW(ELM_DT(ucons, nullptr, nodes, 1, 0, el, at), rt::Stop);
    EXPECT_NE(screen().find("Non-physical state at node 1 of element"), std::string::npos);
  }
}

TEST_F(TimeStep, NodeStepsAreTheSmallestOfTheirElements) {
  C.INODE = 4;
  // elements 1 (nodes 1, 2), 2 (nodes 2, 3); node 4 in no element
  const std::vector<int32_t> P = {1, 3, 4, 4, 1, 2, 1, 0, 2, 4, 2, 0};
  const std::vector<int32_t> L = {1, 1, 2, 2};
  const std::vector<double> dte = {0.5, 0.2};
  std::vector<double> dtn(4, -1);
  NODE_DT(dte, dtn, P, L);
  EXPECT_EQ(dtn, (std::vector<double>{0.5, 0.2, 0.2, 1.0e6}));
  const std::vector<int32_t> badL = {1, 1, 3, 2};
  EXPECT_THROW(NODE_DT(dte, dtn, P, badL), rt::Stop);
  EXPECT_NE(screen().find("node 2 lists element 3"), std::string::npos);
}

TEST_F(TimeStep, ResidualZeroKeepsTheTrailingUnknowns) {
  C.INODE = 2;
  C.IDEF = 3;
  C.KMIDEF = 5;
  const std::vector<double> u = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<double> res(10, 7.0), mass(2, 3.0), init(10, -1.0);
  RES_ZERO(u, res, mass, init);
  EXPECT_EQ(res, (std::vector<double>{0, 0, 0, 7, 7, 0, 0, 0, 7, 7}));
  EXPECT_EQ(mass, (std::vector<double>{0, 0}));
  EXPECT_EQ(init, (std::vector<double>{1, 2, 3, -1, -1, 6, 7, 8, -1, -1}));
  // with far-field flags, the start state of the flagged nodes alone
  std::vector<double> far(10, -1.0);
  RES_ZERO(u, res, mass, far, std::vector<int32_t>{0, 1});
  EXPECT_EQ(far, (std::vector<double>{-1, -1, -1, -1, -1, 6, 7, 8, -1, -1}));
  EXPECT_THROW(RES_ZERO(u, res, mass, far, std::vector<int32_t>{1}), rt::Stop);
}

}  // namespace
}  // namespace tharsil
