// Pyramids on the cube -1 <= xi, eta, zeta <= 1 with the face zeta = +1
// collapsed into the apex: the linear five-node kind (Tri5d) and the
// quadratic thirteen-node kind (ELEM_PY13).
#include <array>
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/element_frame.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/rules.hpp"

namespace tharsil {

namespace {
constexpr double kPyr5Xi[5] = {-1, 1, 1, -1, 0};
constexpr double kPyr5Eta[5] = {-1, -1, 1, 1, 0};
constexpr double kPyr5Zeta[5] = {-1, -1, -1, -1, 1};

// Base corners and mid-sides round the base from (-1, -1) along eta = -1,
// nodes 9..12 half-way up the slanted edges, 13 the apex.
constexpr double kPyr13Xi[13] = {-1, 0, 1, 1, 1, 0, -1, -1, -1, 1, 1, -1, 0};
constexpr double kPyr13Eta[13] = {-1, -1, -1, 0, 1, 1, 1, 0, -1, -1, 1, 1, 0};
}  // namespace

void shape_pyr5(const double* c, double* N, double* d1, double* d2, double* d3) {
  const double x = c[0], y = c[1], z = c[2];
  for (int m = 0; m < 4; ++m) {
    const double xm = kPyr5Xi[m], ym = kPyr5Eta[m];
    N[m] = (1 + xm * x) * (1 + ym * y) * (1 - z) / 8;
    d1[m] = xm * (1 + ym * y) * (1 - z) / 8;
    d2[m] = ym * (1 + xm * x) * (1 - z) / 8;
    d3[m] = -(1 + xm * x) * (1 + ym * y) / 8;
  }
  N[4] = (1 + z) / 2;
  d1[4] = 0;
  d2[4] = 0;
  d3[4] = 0.5;
}

void shape_pyr13(const double* c, double* N, double* d1, double* d2, double* d3) {
  const double x = c[0], y = c[1], z = c[2];
  for (int m = 0; m < 8; ++m) {
    const double xm = kPyr13Xi[m], ym = kPyr13Eta[m];
    if (xm != 0 && ym != 0) {  // corner
      N[m] = (1 + xm * x) * (1 + ym * y) * (1 - z) * (xm * x + ym * y - z - 2) / 8;
      d1[m] = xm * (1 + ym * y) * (1 - z) * (2 * xm * x + ym * y - z - 1) / 8;
      d2[m] = ym * (1 + xm * x) * (1 - z) * (xm * x + 2 * ym * y - z - 1) / 8;
      d3[m] = -(1 + xm * x) * (1 + ym * y) * (xm * x + ym * y - 2 * z - 1) / 8;
    } else if (xm == 0) {
      N[m] = (1 - x * x) * (1 + ym * y) * (1 - z) / 4;
      d1[m] = -x * (1 + ym * y) * (1 - z) / 2;
      d2[m] = ym * (1 - x * x) * (1 - z) / 4;
      d3[m] = -(1 - x * x) * (1 + ym * y) / 4;
    } else {
      N[m] = (1 + xm * x) * (1 - y * y) * (1 - z) / 4;
      d1[m] = xm * (1 - y * y) * (1 - z) / 4;
      d2[m] = -y * (1 + xm * x) * (1 - z) / 2;
      d3[m] = -(1 + xm * x) * (1 - y * y) / 4;
    }
  }
  for (int m = 8; m < 12; ++m) {
    const double xm = kPyr13Xi[m], ym = kPyr13Eta[m];
    N[m] = (1 + xm * x) * (1 + ym * y) * (1 - z * z) / 4;
    d1[m] = xm * (1 + ym * y) * (1 - z * z) / 4;
    d2[m] = ym * (1 + xm * x) * (1 - z * z) / 4;
    d3[m] = -z * (1 + xm * x) * (1 + ym * y) / 2;
  }
  N[12] = z * (1 + z) / 2;
  d1[12] = 0;
  d2[12] = 0;
  d3[12] = z + 0.5;
}

// The five-node pyramid's functions at the vertices 1, 3, 5, 7 and the apex.
void pressure_pyr13(const double* c, double* P) {
  const double x = c[0], y = c[1], z = c[2];
  for (int m = 0; m < 13; ++m) P[m] = 0.0;
  P[0] = (1 - x) * (1 - y) * (1 - z) / 8;
  P[2] = (1 + x) * (1 - y) * (1 - z) / 8;
  P[4] = (1 + x) * (1 + y) * (1 - z) / 8;
  P[6] = (1 - x) * (1 + y) * (1 - z) / 8;
  P[12] = (1 + z) / 2;
}

namespace {

void dump_tri5d(double det, const frame::QuadPoint&, const NodeVec& X, const NodeVec& Y,
                const NodeVec& Z) {
  const int n = EW.NPE;
  const std::string head = rt::list_text({"In Tri5d"});
  const std::string rest[] = {
      rt::list_text({"DJCO=", det}),
      frame::coords_line("XX=", X, n),
      frame::coords_line("YY=", Y, n),
      frame::coords_line("ZZ=", Z, n),
  };
  rt::say_screen(head);
  rt::say_screen(rt::list_text({"NGU=", EW.NGU}));
  for (const auto& l : rest) rt::say_screen(l);
  rt::say_log(head);
  rt::say_log(rt::list_text({" NGU=", EW.NGU}));
  for (const auto& l : rest) rt::say_log(l);
}

}  // namespace

void Tri5d(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  EW.NPE = 5;
  for (int m = 1; m <= 5; ++m) {
    EW.NODE_XI(m) = kPyr5Xi[m - 1];
    EW.NODE_ETA(m) = kPyr5Eta[m - 1];
    EW.NODE_ZETA(m) = kPyr5Zeta[m - 1];
  }
  EW.NGU = use.coarse_pyramids ? 2 : 3;
  GAUSS_LEG();
  frame::PointSet ps;
  frame::cube_points(ps);
  frame::MainPassOptions opt;
  opt.dump = dump_tri5d;
  opt.dump_below = sp(1.0e-25f);
  bool bad = frame::main_pass(shape_pyr5, 5, ps, XX, YY, ZZ, opt);
  // Incompressible records: the penalty terms of the one-point rule.
  if (use.incompressible) {
    EW.NGU = 1;
    GAUSS_LEG();
    frame::cube_points(ps);
    bad |= frame::reduced_pass(shape_pyr5, 5, ps, XX, YY, ZZ);
  }
  judge_element("Tri5d", bad);
}

void ELEM_PY13(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  static std::array<double, 13 * 13> pmm{};
  EW.NPE = 13;
  EW.VOLUME = 0.0;
  EW.NGU = use.coarse_pyramids ? 2 : 3;
  GAUSS_LEG();
  frame::PointSet ps;
  frame::cube_points(ps);
  bool bad = frame::main_pass(shape_pyr13, 13, ps, XX, YY, ZZ, frame::MainPassOptions{});
  if (use.incompressible) {
    // One point less per direction for every method.  With one point the
    // pressure mass matrix has rank one; its partial inverse still gives
    // the one-point penalty terms, since the later pivots are skipped.
    EW.NGU -= 1;
    GAUSS_LEG();
    frame::cube_points(ps);
    bad |= frame::second_pass(shape_pyr13, pressure_pyr13, 13, ps, XX, YY, ZZ, use.pressure,
                              pmm.data(), 13);
  }
  judge_element("ELEM_PY13", bad);
}

}  // namespace tharsil
