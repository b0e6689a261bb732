// Tetrahedra: the linear four-node kind (Tri4d) and the quadratic ten-node
// kind (tri10d).  Local coordinates xi = L1, eta = L2, zeta = L3; the fourth
// volume coordinate is taken as the rule stores it.
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/element_frame.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/rules.hpp"

namespace tharsil {

void shape_tet4(const double* c, double* N, double* d1, double* d2, double* d3) {
  for (int m = 0; m < 4; ++m) N[m] = c[m];
  d1[0] = 1;
  d2[0] = 0;
  d3[0] = 0;
  d1[1] = 0;
  d2[1] = 1;
  d3[1] = 0;
  d1[2] = 0;
  d2[2] = 0;
  d3[2] = 1;
  d1[3] = -1;
  d2[3] = -1;
  d3[3] = -1;
}

// Vertices 1, 3, 5 of the base L4 = 0 with mid-edge nodes 2, 4, 6 between
// them; 7, 8, 9 on the edges to vertex 10.
void shape_tet10(const double* c, double* N, double* d1, double* d2, double* d3) {
  const double L1 = c[0], L2 = c[1], L3 = c[2], L4 = c[3];
  N[0] = L1 * (2 * L1 - 1);
  d1[0] = 4 * L1 - 1;
  d2[0] = 0;
  d3[0] = 0;
  N[1] = 4 * L1 * L2;
  d1[1] = 4 * L2;
  d2[1] = 4 * L1;
  d3[1] = 0;
  N[2] = L2 * (2 * L2 - 1);
  d1[2] = 0;
  d2[2] = 4 * L2 - 1;
  d3[2] = 0;
  N[3] = 4 * L2 * L3;
  d1[3] = 0;
  d2[3] = 4 * L3;
  d3[3] = 4 * L2;
  N[4] = L3 * (2 * L3 - 1);
  d1[4] = 0;
  d2[4] = 0;
  d3[4] = 4 * L3 - 1;
  N[5] = 4 * L3 * L1;
  d1[5] = 4 * L3;
  d2[5] = 0;
  d3[5] = 4 * L1;
  N[6] = 4 * L1 * L4;
  d1[6] = 4 * (L4 - L1);
  d2[6] = -4 * L1;
  d3[6] = -4 * L1;
  N[7] = 4 * L2 * L4;
  d1[7] = -4 * L2;
  d2[7] = 4 * (L4 - L2);
  d3[7] = -4 * L2;
  N[8] = 4 * L3 * L4;
  d1[8] = -4 * L3;
  d2[8] = -4 * L3;
  d3[8] = 4 * (L4 - L3);
  N[9] = L4 * (2 * L4 - 1);
  d1[9] = 1 - 4 * L4;
  d2[9] = 1 - 4 * L4;
  d3[9] = 1 - 4 * L4;
}

void pressure_tet10(const double* c, double* P) {
  for (int m = 0; m < 10; ++m) P[m] = 0.0;
  P[0] = c[0];
  P[2] = c[1];
  P[4] = c[2];
  P[9] = c[3];
}

namespace {

void dump_tri4d(double det, const frame::QuadPoint& q, const NodeVec& X, const NodeVec& Y,
                const NodeVec& Z) {
  const int n = EW.NPE;
  const std::string lines[] = {
      rt::list_text({"In Tri4d"}),
      rt::list_text({"IM=", EW.IM, " NTU=", EW.NTU}),
      rt::list_text({"DJCO=", det}),
      frame::coords_line("XX=", X, n),
      frame::coords_line("YY=", Y, n),
      frame::coords_line("ZZ=", Z, n),
      rt::list_text({"wc=", EW.RULE_W(1), " vl1=", q.c[0]}),
      rt::list_text({"vl2=", q.c[1], " vl3 =", q.c[2]}),
  };
  for (const auto& l : lines) rt::say_screen(l);
  for (const auto& l : lines) rt::say_log(l);
}

void dump_tri10d(double det, const frame::QuadPoint&, const NodeVec& X, const NodeVec& Y,
                 const NodeVec& Z) {
  const int n = EW.NPE;
  const std::string lines[] = {
      rt::list_text({"In tri10d"}),    rt::list_text({"NTU=", EW.NTU}),
      rt::list_text({"DJCO=", det}),   frame::coords_line("XX=", X, n),
      frame::coords_line("YY=", Y, n), frame::coords_line("ZZ=", Z, n),
  };
  for (const auto& l : lines) rt::say_screen(l);
  for (const auto& l : lines) rt::say_log(l);
}

}  // namespace

void Tri4d(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  EW.NPE = 4;
  EW.NTU = 1;
  TET_RULE();
  frame::PointSet ps;
  frame::tet_points(ps);
  frame::MainPassOptions opt;
  opt.dump = dump_tri4d;
  opt.dump_below = sp(1.0e-25f);
  opt.dump_always = C.NEMOPT > 0 && EW.IM == C.NEMOPT;
  bool bad = frame::main_pass(shape_tet4, 4, ps, XX, YY, ZZ, opt);
  // Incompressible records: the penalty terms of the one-point rule.
  if (use.incompressible) bad |= frame::reduced_pass(shape_tet4, 4, ps, XX, YY, ZZ);
  judge_element("Tri4d", bad);
}

void tri10d(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  EW.NPE = 10;
  EW.NTU = 4;
  TET_RULE();
  frame::PointSet ps;
  frame::tet_points(ps);
  frame::MainPassOptions opt;
  opt.dump = dump_tri10d;
  opt.dump_below = sp(1.0e-10f);
  bool bad = frame::main_pass(shape_tet10, 10, ps, XX, YY, ZZ, opt);
  if (use.incompressible) {
    if (use.pressure == PressurePass::penalty) {
      EW.NTU = 1;
      TET_RULE();
      frame::tet_points(ps);
    }
    bad |= frame::second_pass(shape_tet10, pressure_tet10, 10, ps, XX, YY, ZZ, use.pressure,
                              EW.PMM.data(), MAXNPE);
  }
  judge_element("tri10d", bad);
}

}  // namespace tharsil
