// The guarded update of the conical cross-section, the predictor's closing
// work, and the dumps before a conical step stops.
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/compressible/conical/cone.hpp"
#include "solver/compressible/conical/cone_internal.hpp"
#include "solver/compressible/conserved_upwinding.hpp"
#include "solver/compressible/dissipation_switch.hpp"
#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/node_sides.hpp"
#include "solver/compressible/family/family.hpp"
#include "solver/compressible/roe_flux.hpp"
#include "solver/compressible/roe_lanes.hpp"
#include "solver/compressible/roe_waves.hpp"
#include "solver/compressible/time_step.hpp"

namespace tharsil::cone {

void clear_switch(const PgasArrays& a, const gas::NodeSides& sides) {
  if (C.Iupwin == 1) return;
  if (C.MONO == Method::conical) {  // the one switch per node, cleared in its own pass
    ART_SWITCH(a.elem_table, a.node_list, a.sw_a, a.sw_b, a.sw_s, a.state, a.adj_ptr, a.adj_elems,
               sides, true);
    return;
  }
  const int64_t w = C.Jwave;
  for_node_ranges(C.INODE, [&](int, int32_t first, int32_t last) {
    for (int64_t i = (first - 1) * w; i < last * w; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      a.sw_a[k] = a.sw_b[k] = a.sw_s[k] = 0.0;
    }
  });
}

void finish_predictor(const PgasArrays& a) {
  if (C.ITLOCA == 1) NODE_DT(a.dt_elem, a.dt_node, a.adj_ptr, a.adj_elems);
  if (C.NDT == 1) {
    // every pass of each plane's first step; DTALLOW stays in the units of
    // DT, the report gives it in the deck's units
    static const rt::Format f(
        "('******* Maximum allowable time step = ',E12.6,' ***********',/,"
        "'**********************************************************')");
    rt::say(f, {C.DTALLOW * C.Refl / C.Refu});
  }
}

void scale_masses(const PgasArrays& a) {
  const double z = C.Zloc;
  for (int32_t n = 0; n < C.INODE; ++n) a.mass[static_cast<std::size_t>(n)] *= z;
}

namespace {

// primitives<3> of the two element states, their velocities' six divisions
// in two lane divisions (the same quotients).
void two_primitives(const double* A, const double* B, double gam, gas::Prim<3>& a,
                    gas::Prim<3>& b) {
  const gas::Lane q1 = gas::Lane{A[1], A[2], A[3], B[1]} / gas::Lane{A[0], A[0], A[0], B[0]};
  const gas::Lane q2 = gas::Lane{B[2], B[3], 0.0, 0.0} / gas::Lane{B[0], B[0], 1.0, 1.0};
  auto rest = [gam](const double* U, gas::Prim<3>& s) {
    s.rho = U[0];
    s.E = U[4];
    s.q2 = 0;
    for (int k = 0; k < 3; ++k) s.q2 += s.u[k] * s.u[k];
    s.p = (gam - 1.0) * (s.E - 0.5 * s.rho * s.q2);
  };
  a.u = {q1[0], q1[1], q1[2]};
  b.u = {q1[3], q2[0], q2[1]};
  rest(A, a);
  rest(B, b);
}

}  // namespace

bool ElementFluxes::lane_fluxes(const PgasArrays& a, const gas::NodeSides& sides, double* Dsum) {
  constexpr int NV = 3, idef = NV + 2, W = gas::LANES;
  const double gam = C.GAM;
  const bool arith_c = C.MONO == Method::res;
  gas::Prim<NV> sc, s2;
  two_primitives(W1, W2, gam, sc, s2);
  const gas::RoeSide<NV> left = gas::roe_side(s2, gam, arith_c);
  double E[PGAS_MAXNPE][MAXDEF], an[PGAS_MAXNPE];
  const gas::MethodReads reads(code(C.MONO));
  for (int first = 0; first < npe; first += W) {
    gas::LaneInputs<NV> in;
    NodeSwitch sw[W];
    for (int l = 0; l < W; ++l) {
      // lanes past the last node repeat it
      const int i = first + l < npe ? first + l + 1 : npe;
      const int32_t n = gas::node_of(a.node_list, p, i);
      gas::node_row(a.state, n, idef, idef, i);  // checks n
      sw[l].take(a, n);
      in.side[l] = sides.row<NV>(n);
      in.U[l] = sides.state(n);
      in.sc[l] = &sc;
      in.UC[l] = W1;
      in.g[l] = N[i - 1];
      in.sw[l] = sw[l].S;
      in.dt[l] = C.DT;
      in.dtel[l] = C.DTEL;
    }
    gas::FaceLanes<NV> R;
    gas::fill_lanes(R, in, reads);
    gas::Lane F[MAXDEF], El[MAXDEF], anl;
    gas::roe_flux_lanes<NV>(left, R, C.NDIM1, arith_c, F, El, anl);
    for (int l = 0; l < W && first + l < npe; ++l) {
      for (int k = 0; k < idef; ++k) {
        Phi[first + l][k] = F[k][l];
        E[first + l][k] = El[k][l];
      }
      an[first + l] = anl[l];
    }
  }
  for (int i = 0; i < npe; ++i)
    if (an[i] < gas::MIN_FACE_VECTOR) return false;
  for (int i = 0; i < npe; ++i) {
    pwal[i] = sc.p;
    gas::add_dissipation(1.0, Phi[i], E[i], idef, Dsum);  // unit weights
  }
  C.PWAL = sc.p;
  return true;
}

void ElementFluxes::element(const PgasArrays& a, StorePass& pass, int32_t e,
                            const gas::NodeSides& sides) {
  const int32_t idef = C.IDEF, idim = C.IDIM;
  // An inviscid cross-section reads the vectors and volume where the record lies.
  const pgas::Reading how =
      idim == 2 && C.IVSCO != 1 ? pgas::Reading::InPlace : pgas::Reading::Whole;
  const pgas::ElementInHand head = pgas::element_in_hand(a, pass, e, idef, W1, W2, how);
  npe = head.npe;
  p = head.p;
  el = pgas::integrals_read(pass, head);
  const bool axial = idim == 1 && C.IAXIAL == 1;
  for (int i = 1; i <= npe; ++i) {
    const std::size_t n = static_cast<std::size_t>(gas::node_of(a.node_list, p, i) - 1);
    double* g = N[i - 1];
    const double b = el.B1J[i - 1];
    if (idim == 2) {
      const double c = el.C1J[i - 1];
      g[0] = b;
      g[1] = c;
      g[2] = -(a.coord[2 * n] * b + a.coord[2 * n + 1] * c);
    } else {
      const double x = a.coord[n];
      g[0] = -x * b;
      g[1] = b;
      g[2] = axial ? el.A1J[i - 1] / x : 0.0;
    }
  }
  double Dsum[MAXDEF] = {0, 0, 0, 0, 0}, total = 0, w[PGAS_MAXNPE];
  // A cross-section's faces in lanes, given the node sides and no face
  // vector too short; otherwise face by face.
  const bool lanes =
      !sides.empty() && idim == 2 && idef == 5 && C.IAXIAL != 1 && lane_fluxes(a, sides, Dsum);
  if (lanes)
    for (int i = 1; i <= npe; ++i) total += el.A1J[i - 1];  // unit weights
  NodeSwitch sw;
  for (int i = 1; !lanes && i <= npe; ++i) {
    const int32_t n = gas::node_of(a.node_list, p, i);
    const double* UN = gas::node_row(a.state, n, idef, idef, i);
    double* F = Phi[i - 1];
    const double* g = N[i - 1];
    for (int k = 0; k < idef; ++k) F[k] = 0.0;
    sw.take(a, n);
    ROE_FLUX(W1, W2, UN, F, sw.S, g[0], g[1], g[2], 2, i);
    pwal[i - 1] = C.PWAL;
    w[i - 1] = axial ? a.coord[static_cast<std::size_t>(n - 1)] : 1.0;
    total += w[i - 1] * el.A1J[i - 1];
    double nh[3];
    if (gas::unit_normal(C.NDIM1, g[0], g[1], g[2], nh) < gas::MIN_FACE_VECTOR) continue;
    double E[MAXDEF];
    EUL_FLUX(W1, E, g[0], g[1], g[2]);
    if (axial) {
      double Q[MAXDEF];
      AXIAL_SOURCE(W2, Q, g[2]);
      for (int k = 0; k < idef; ++k) E[k] -= C.ITYPGE * Q[k];
    }
    gas::add_dissipation(w[i - 1], F, E, idef, Dsum);
  }
  // The element's dissipation taken back from its nodes by their shares.
  for (int i = 1; i <= npe; ++i) {
    double d[MAXDEF];
    gas::share_of(total, el.A1J[i - 1], Dsum, idef, d);
    for (int k = 0; k < idef; ++k) Phi[i - 1][k] -= d[k];
  }
  C.PWAL = pwal[npe - 1];
}

void confnl(const PgasArrays& a) {
  secfnl(a.state, a.res, a.mass, a.fixed, a.dt_node, a.node_num, 0, -1, "confnl");
}

void DNSITY(std::span<const int32_t> nodes, std::span<const double> U, int32_t p, int32_t npe,
            int32_t e, double rho) {
  const int32_t idef = C.IDEF;
  const double gam = C.GAM;
  static const rt::Format row("(I6,1X,5(ES9.3,1X))");
  rt::say(rt::list_text({"In subroutine DNSITY"}));
  rt::say(rt::list_text({" IM=", e, " DENSITY =", rho}));
  for (int k = 1; k <= npe; ++k) {
    const int32_t n = gas::node_of(nodes, p, k);
    const double* u = gas::node_row(U, n, idef, idef, k);
    const double r = u[0], vx = u[1] / r, vy = u[2] / r, vz = idef == 5 ? u[3] / r : 0.0;
    const double pr = (gam - 1.0) * (u[idef - 1] - 0.5 * r * (vx * vx + vy * vy + vz * vz));
    rt::say(row, {n, r, vx, vy, vz, pr});
  }
  rt::fatal({"The predicted density of element " + std::to_string(e) + " is not positive in step " +
                 std::to_string(C.NDT) + ":",
             "the conical step cannot go on from it; a smaller dt or cfl may help.",
             "Program stop"});
}

void wall_stop(const WallTrace& t) {
  const int32_t idef = C.IDEF;
  auto vec = [&](const char* name, const double* v) {
    rt::Items items{name};
    for (int k = 0; k < idef; ++k) items.add(v[k]);
    return rt::list_text(items.span());
  };
  static const rt::Format three("(1X,A,E12.6,1X,A,E12.6,1X,A,E12.6)");
  static const rt::Format two("(1X,A,E12.6,1X,A,E12.6)");
  const double c3 = C.NDIM1 == 3 ? t.c[2] : 0.0;
  const double r4 = idef == 5 ? t.r[3] : 0.0;
  const double R4 = t.R[3];
  const std::string lines[] = {
      rt::list_text({"INO=", t.node, " IM=", t.elem, " PWAL=", t.pwal}),
      vec("W1M=", t.W1),
      vec("QEM=", t.UN),
      vec("EXM=", t.Phi),
      rt::format_text(three, {"F2=", t.r[1], "F3=", t.r[2], "F4=", r4}),
      rt::format_text(three, {"CXX=", t.c[0], "CYY=", t.c[1], "CZZ=", c3}),
      rt::format_text(three, {"B1J=", t.N[0], "C1J=", t.N[1], "D1J=", t.N[2]}),
      rt::format_text(three, {"BKK=", t.K[0], "CKK=", t.K[1], "DKK=", t.K[2]}),
      rt::list_text(
          {"SUMB=", t.N[0] - t.K[0], " SUMC=", t.N[1] - t.K[1], " SUMD=", t.N[2] - t.K[2]}),
      rt::format_text(two, {"FD(1)=", t.R[0], "FD(IDEF)=", t.R[idef - 1]}),
      rt::format_text(three, {"FD(2)=", t.R[1], "FD(3)=", t.R[2], "FD(4)=", R4}),
      rt::list_text({"FNORM=", t.f, "FF=", t.s}),
  };
  for (const std::string& l : lines) rt::say_screen(l);
  for (const std::string& l : lines) rt::say_log(l);
  rt::fatal({"Wall node " + std::to_string(pgas::input_number(std::span<const int32_t>{}, t.node)) +
                 " keeps a residual along its wall normal in step " + std::to_string(C.NDT) + ":",
             "its wall normal is not a unit vector (a wall node whose momentum is partly fixed?).",
             "Program stop"});
}

}  // namespace tharsil::cone
