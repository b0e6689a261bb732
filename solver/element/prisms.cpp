// Triangular prisms: the linear six-node kind (tri6d), the fifteen-node
// serendipity kind (Q4D15) and the eighteen-node Lagrange kind (TRI18D).
// Local point (L1, L2, L3, zeta): xi = L1, eta = L2, zeta on [-1, 1] from the
// bottom face to the top face.
#include <array>
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/element_frame.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/rules.hpp"

namespace tharsil {

void shape_prism6(const double* c, double* N, double* d1, double* d2, double* d3) {
  const double L[3] = {c[0], c[1], c[2]};
  const double lo = (1 - c[3]) / 2, hi = (1 + c[3]) / 2;
  for (int m = 0; m < 3; ++m) {
    N[m] = L[m] * lo;
    N[m + 3] = L[m] * hi;
    d3[m] = -L[m] / 2;
    d3[m + 3] = L[m] / 2;
  }
  d1[0] = lo;
  d1[1] = 0;
  d1[2] = -lo;
  d1[3] = hi;
  d1[4] = 0;
  d1[5] = -hi;
  d2[0] = 0;
  d2[1] = lo;
  d2[2] = -lo;
  d2[3] = 0;
  d2[4] = hi;
  d2[5] = -hi;
}

// Bottom face 1..6 (vertex L1, mid L1-L2, vertex L2, mid L2-L3, vertex L3,
// mid L3-L1), mid-height nodes 7, 8, 9 under the vertices L1, L2, L3, top
// face 10..15 as 1..6.
void shape_prism15(const double* c, double* N, double* d1, double* d2, double* d3) {
  const double L1 = c[0], L2 = c[1], L3 = c[2], z = c[3];
  const double cc = 1 - z * z;
  for (int layer = 0; layer < 2; ++layer) {
    const double s = layer == 0 ? -1.0 : 1.0;
    const double f = layer == 0 ? 1 - z : 1 + z;
    const int o = layer == 0 ? 0 : 9;
    N[o + 0] = L1 * (2 * L1 - 1) * f / 2 - L1 * cc / 2;
    d1[o + 0] = (2 * L1 - 0.5) * f - cc / 2;
    d2[o + 0] = 0;
    d3[o + 0] = s * L1 * (2 * L1 - 1) / 2 + L1 * z;
    N[o + 1] = 2 * L1 * L2 * f;
    d1[o + 1] = 2 * L2 * f;
    d2[o + 1] = 2 * L1 * f;
    d3[o + 1] = 2 * s * L1 * L2;
    N[o + 2] = L2 * (2 * L2 - 1) * f / 2 - L2 * cc / 2;
    d1[o + 2] = 0;
    d2[o + 2] = (2 * L2 - 0.5) * f - cc / 2;
    d3[o + 2] = s * L2 * (2 * L2 - 1) / 2 + L2 * z;
    N[o + 3] = 2 * L2 * L3 * f;
    d1[o + 3] = -2 * L2 * f;
    d2[o + 3] = 2 * (L3 - L2) * f;
    d3[o + 3] = 2 * s * L2 * L3;
    N[o + 4] = L3 * (2 * L3 - 1) * f / 2 - L3 * cc / 2;
    d1[o + 4] = (0.5 - 2 * L3) * f + cc / 2;
    d2[o + 4] = (0.5 - 2 * L3) * f + cc / 2;
    d3[o + 4] = s * L3 * (2 * L3 - 1) / 2 + L3 * z;
    N[o + 5] = 2 * L3 * L1 * f;
    d1[o + 5] = 2 * (L3 - L1) * f;
    d2[o + 5] = -2 * L1 * f;
    d3[o + 5] = 2 * s * L3 * L1;
  }
  N[6] = L1 * cc;
  d1[6] = cc;
  d2[6] = 0;
  d3[6] = -2 * L1 * z;
  N[7] = L2 * cc;
  d1[7] = 0;
  d2[7] = cc;
  d3[7] = -2 * L2 * z;
  N[8] = L3 * cc;
  d1[8] = -cc;
  d2[8] = -cc;
  d3[8] = -2 * L3 * z;
}

// Three layers of six (zeta = -1, 0, +1); in each layer vertex L1, mid L1-L2,
// vertex L2, mid L1-L3, mid L2-L3, vertex L3.
void shape_prism18(const double* c, double* N, double* d1, double* d2, double* d3) {
  const double L1 = c[0], L2 = c[1], L3 = c[2], z = c[3];
  const double T[6] = {L1 * (2 * L1 - 1), 4 * L1 * L2, L2 * (2 * L2 - 1),
                       4 * L1 * L3,       4 * L2 * L3, L3 * (2 * L3 - 1)};
  const double Tx[6] = {4 * L1 - 1, 4 * L2, 0, 4 * (L3 - L1), -4 * L2, 1 - 4 * L3};
  const double Te[6] = {0, 4 * L1, 4 * L2 - 1, -4 * L1, 4 * (L3 - L2), 1 - 4 * L3};
  const double Z[3] = {z * (z - 1) / 2, 1 - z * z, z * (z + 1) / 2};
  const double Zz[3] = {(2 * z - 1) / 2, -2 * z, (2 * z + 1) / 2};
  for (int l = 0; l < 3; ++l)
    for (int t = 0; t < 6; ++t) {
      const int m = 6 * l + t;
      N[m] = T[t] * Z[l];
      d1[m] = Tx[t] * Z[l];
      d2[m] = Te[t] * Z[l];
      d3[m] = T[t] * Zz[l];
    }
}

namespace {

// The linear pressure functions of a prism, nonzero at its six vertices
// (the lower triangle's, then the upper's).
void pressure_prism(const double* c, double* P, int npe, const int (&vertex)[6]) {
  for (int m = 0; m < npe; ++m) P[m] = 0.0;
  const double lo = (1 - c[3]) / 2, hi = (1 + c[3]) / 2;
  for (int v = 0; v < 3; ++v) P[vertex[v]] = c[v] * lo;
  for (int v = 0; v < 3; ++v) P[vertex[v + 3]] = c[v] * hi;
}

}  // namespace

void pressure_prism15(const double* c, double* P) {
  pressure_prism(c, P, 15, {0, 2, 4, 9, 11, 13});
}
void pressure_prism18(const double* c, double* P) {
  pressure_prism(c, P, 18, {0, 2, 5, 12, 14, 17});
}

namespace {

void dump_tri6d(double det, const frame::QuadPoint&, const NodeVec& X, const NodeVec& Y,
                const NodeVec& Z) {
  static const rt::Format fx("(1X,'X=',6(ES10.2,1X))");
  static const rt::Format fy("(1X,'Y=',6(ES10.2,1X))");
  static const rt::Format fz("(1X,'Z=',6(ES10.2,1X))");
  auto coords = [](const rt::Format& f, const NodeVec& v) {
    return rt::format_text(f, {v(1), v(2), v(3), v(4), v(5), v(6)});
  };
  const std::string lines[] = {
      rt::list_text({"In tri6d, im=", EW.IM, " ish=", EW.NPE}),
      rt::list_text({"DJCO=", det}),
      coords(fx, X),
      coords(fy, Y),
      coords(fz, Z),
  };
  for (const auto& l : lines) rt::say_screen(l);
  for (const auto& l : lines) rt::say_log(l);
}

// The quadratic prisms write their dump to the screen only.
template <const char* Head>
void dump_quadratic(double det, const frame::QuadPoint&, const NodeVec& X, const NodeVec& Y,
                    const NodeVec& Z) {
  const int n = EW.NPE;
  rt::say_screen(rt::list_text({Head}));
  rt::say_screen(rt::list_text({"NTU=", EW.NTU, " NGU=", EW.NGU}));
  rt::say_screen(rt::list_text({"DJCO=", det}));
  rt::say_screen(frame::coords_line("XX=", X, n));
  rt::say_screen(frame::coords_line("YY=", Y, n));
  rt::say_screen(frame::coords_line("ZZ=", Z, n));
}

constexpr char kHead15[] = "IN Q4D15";
constexpr char kHead18[] = "IN TRI18D";

// Main pass and, for the incompressible types, the second pass of a
// quadratic prism.
void quadratic_prism(const char* name, int npe, ShapeFn shape, PressureFn pressure,
                     frame::DumpFn dump, double* pmm, const NodeVec& XX, const NodeVec& YY,
                     const NodeVec& ZZ, const ElementUse& use) {
  EW.NPE = npe;
  U.IOUT = 6;
  EW.NTU = 3;
  EW.NGU = 2;
  TRI_RULE();
  GAUSS_LEG();
  frame::PointSet ps;
  frame::prism_points(ps);
  frame::MainPassOptions opt;
  opt.dump = dump;
  opt.dump_below = sp(1.0e-10f);
  bool bad = frame::main_pass(shape, npe, ps, XX, YY, ZZ, opt);
  if (use.incompressible) {
    if (use.pressure == PressurePass::penalty) {
      EW.NTU = 1;
      EW.NGU = 1;
      TRI_RULE();
      GAUSS_LEG();
      frame::prism_points(ps);
    }
    bad |= frame::second_pass(shape, pressure, npe, ps, XX, YY, ZZ, use.pressure, pmm, npe);
  }
  judge_element(name, bad);
}

}  // namespace

void tri6d(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  EW.NPE = 6;
  const bool inco = use.incompressible;
  EW.NGU = inco ? 2 : 3;
  EW.NTU = 3;
  GAUSS_LEG();
  TRI_RULE();
  frame::PointSet ps;
  frame::prism_points(ps);
  frame::MainPassOptions opt;
  opt.dump = dump_tri6d;
  opt.dump_below = sp(1.0e-25f);
  bool bad = frame::main_pass(shape_prism6, 6, ps, XX, YY, ZZ, opt);
  if (inco) {
    EW.NGU -= 1;
    EW.NTU -= 2;
    GAUSS_LEG();
    TRI_RULE();
    frame::prism_points(ps);
    bad |= frame::reduced_pass(shape_prism6, 6, ps, XX, YY, ZZ);
  }
  judge_element("tri6d", bad);
}

void Q4D15(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  static std::array<double, 15 * 15> pmm{};
  quadratic_prism("Q4D15", 15, shape_prism15, pressure_prism15, dump_quadratic<kHead15>, pmm.data(),
                  XX, YY, ZZ, use);
}

void TRI18D(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  static std::array<double, 18 * 18> pmm{};
  quadratic_prism("TRI18D", 18, shape_prism18, pressure_prism18, dump_quadratic<kHead18>,
                  pmm.data(), XX, YY, ZZ, use);
}

}  // namespace tharsil
