// The upwind flux of roe_flux (mode 2, planar or axisymmetric in two
// dimensions) for LANES faces at once, one face per lane: the faces from one
// element state to the element's nodes.
// Every lane does the scalar kernel's operations in the scalar kernel's
// order, so each lane's result has the same bits as roe_flux<NV> on its own.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#if defined(__AVX__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "solver/compressible/euler_flux.hpp"
#include "solver/compressible/node_sides.hpp"
#include "solver/compressible/roe_waves.hpp"

namespace tharsil::gas {

inline constexpr int LANES = 4;
using Lane = double __attribute__((vector_size(LANES * sizeof(double))));
using LaneBits = long long __attribute__((vector_size(LANES * sizeof(double))));

inline Lane lane_sqrt(Lane x) {
#if defined(__AVX__)
  return Lane(_mm256_sqrt_pd(__m256d(x)));
#elif defined(__SSE2__)
  const __m128d lo = _mm_sqrt_pd(_mm_set_pd(x[1], x[0]));
  const __m128d hi = _mm_sqrt_pd(_mm_set_pd(x[3], x[2]));
  return Lane{lo[0], lo[1], hi[0], hi[1]};
#else
  Lane r;
  for (int l = 0; l < LANES; ++l) r[l] = std::sqrt(x[l]);
  return r;
#endif
}

// |x| by its sign bit, as std::abs.
inline Lane lane_abs(Lane x) {
  const LaneBits m = LaneBits(x) & 0x7fffffffffffffffLL;
  return Lane(m);
}

inline Lane lane_of(double v) { return Lane{} + v; }

// The transpose of the 4 x 4 matrix of rows a: t[j] = (a[0][j], .., a[3][j]).
[[gnu::always_inline]] inline void transpose4(const Lane (&a)[4], Lane (&t)[4]) {
  const Lane lo01 = __builtin_shufflevector(a[0], a[1], 0, 4, 2, 6);
  const Lane hi01 = __builtin_shufflevector(a[0], a[1], 1, 5, 3, 7);
  const Lane lo23 = __builtin_shufflevector(a[2], a[3], 0, 4, 2, 6);
  const Lane hi23 = __builtin_shufflevector(a[2], a[3], 1, 5, 3, 7);
  t[0] = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
  t[1] = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
  t[2] = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
  t[3] = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
}

// Columns c[0..nk - 1] of four lanes written as the rows row[l][0..nk - 1],
// lane l to row l, four or two entries a store: a row read back whole then
// finds it in one store.
[[gnu::always_inline]] inline void store_rows4(const Lane* c, int nk, double* const (&row)[4]) {
  int k = 0;
  for (; k + 4 <= nk; k += 4) {
    Lane t[4];
    transpose4({c[k], c[k + 1], c[k + 2], c[k + 3]}, t);
    for (int l = 0; l < 4; ++l) std::memcpy(row[l] + k, &t[l], sizeof t[l]);
  }
  using Pair = double __attribute__((vector_size(16)));
  for (; k + 2 <= nk; k += 2) {
    const Pair r[4] = {__builtin_shufflevector(c[k], c[k + 1], 0, 4),
                       __builtin_shufflevector(c[k], c[k + 1], 1, 5),
                       __builtin_shufflevector(c[k], c[k + 1], 2, 6),
                       __builtin_shufflevector(c[k], c[k + 1], 3, 7)};
    for (int l = 0; l < 4; ++l) std::memcpy(row[l] + k, &r[l], sizeof r[l]);
  }
  for (; k < nk; ++k)
    for (int l = 0; l < 4; ++l) row[l][k] = c[k][l];
}

// Code written once for V = double (one node) and V = Lane (LANES
// consecutive nodes, one per lane): the nodes' values from an array of them,
// back into it, lane l, and |x|.
template <class V>
inline constexpr int lanes_of = std::is_same_v<V, Lane> ? LANES : 1;
template <class V>
inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
inline void store(double* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}
inline double lane(double v, int) { return v; }
inline double lane(const Lane& v, int l) { return v[l]; }
inline double vabs(double x) { return std::abs(x); }
inline Lane vabs(Lane x) { return lane_abs(x); }
inline double vsqrt(double x) { return std::sqrt(x); }
inline Lane vsqrt(Lane x) { return lane_sqrt(x); }

// A planar four-node element of two velocities with its nodes in the
// lanes, one node a lane: the entries of their state rows (the density, the
// two momenta, the energy) and their sides' velocity, pressure and sound
// speed.  Each node is checked against the states, then the sides, in the
// order of the element's nodes (the message names the element node).
struct PlanarLanes4 {
  Lane U[4];
  Lane u[2], p, c;
};
[[gnu::always_inline]] inline PlanarLanes4 planar_lanes4(std::span<const double> ucons,
                                                         const NodeSides& sides,
                                                         std::span<const int32_t> list,
                                                         int32_t start, int32_t kmidef) {
  using At = SideAt<2>;
  static_assert(At::u == 0 && At::p == 2, "a planar side row opens with u, v and p");
  PlanarLanes4 g;
  Lane rows[LANES], lo[LANES];
  for (int l = 0; l < LANES; ++l) {
    const int32_t n = node_of(list, start, l + 1);
    rows[l] = load<Lane>(node_row(ucons, n, kmidef, 4, l + 1));
    const double* r = sides.checked_row<2>(n, l + 1);
    lo[l] = load<Lane>(r);  // the row's first four places
    g.c[l] = r[At::c];
  }
  transpose4(rows, g.U);
  Lane a[LANES];
  transpose4(lo, a);
  g.u[0] = a[0];
  g.u[1] = a[1];
  g.p = a[2];
  return g;
}

// The 4 x 4 matrix of a four-node element in lanes: col[j] = m(1..4, j + 1)
// and row[i] = m(i + 1, 1..4), from either layout of a MatView.
struct Lanes4x4 {
  Lane col[4], row[4];
};

[[gnu::always_inline]] inline Lanes4x4 lanes4x4(const MatView& m) {
  Lanes4x4 r;
  if (m.rj == 1) {
    for (int i = 0; i < 4; ++i) r.row[i] = load<Lane>(m.p + i * m.ri);
    transpose4(r.row, r.col);
  } else if (m.ri == 1) {
    for (int j = 0; j < 4; ++j) r.col[j] = load<Lane>(m.p + j * m.rj);
    transpose4(r.col, r.row);
  } else {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r.row[i][j] = r.col[j][i] = m(i + 1, j + 1);
  }
  return r;
}

// The faces' inputs: the shared left side (the element state), per lane the
// right side (the node), the central state UC (its momentum and its
// primitives), the face vector, the switches SW, the step DT and DTEL.
template <int NV>
struct FaceLanes {
  Lane rho, u[3], E, p, H, sq, c;   // right side
  Lane crho, cu[3], cE, cp, cm[3];  // central state: primitives and momentum
  Lane nx, ny, nz;
  Lane sw[NWAVES];
  Lane dt, dtel;
};

// Lane l of R: the node's side r, the central state UC with its primitives
// sc, the face vector g, the switches sw, the steps dt and dtel.
template <int NV>
inline void set_lane(FaceLanes<NV>& R, int l, const RoeSide<NV>& r, const Prim<NV>& sc,
                     const double* UC, const double* g, const double* sw, double dt, double dtel) {
  R.rho[l] = r.s.rho;
  R.E[l] = r.s.E;
  R.p[l] = r.s.p;
  R.H[l] = r.H;
  R.sq[l] = r.sq;
  R.c[l] = r.c;
  R.crho[l] = sc.rho;
  R.cE[l] = sc.E;
  R.cp[l] = sc.p;
  for (int k = 0; k < NV; ++k) {
    R.u[k][l] = r.s.u[k];
    R.cu[k][l] = sc.u[k];
    R.cm[k][l] = UC ? UC[1 + k] : 0.0;
  }
  R.nx[l] = g[0];
  R.ny[l] = g[1];
  R.nz[l] = g[2];
  for (int j = 0; j < NWAVES; ++j) R.sw[j][l] = sw ? sw[j] : 0.0;
  R.dt[l] = dt;
  R.dtel[l] = dtel;
}

// What the lanes' faces take, gathered face by face: the node's side row
// (node_sides.hpp) and its state row (the density and energy), the central
// state's primitives and the state itself, the face vector, the switches,
// the steps.
template <int NV>
struct LaneInputs {
  const double* side[LANES];
  const double* U[LANES];
  const Prim<NV>* sc[LANES];
  const double* UC[LANES];
  const double* g[LANES];
  const double* sw[LANES];
  double dt[LANES], dtel[LANES];
};

// The inputs of the faces' dissipation that method MONO reads
// (dissipation_lanes): the switches (1, 3, 5, 7), the step (1, 3, 4) and
// DTEL (2, 4, 6).
struct MethodReads {
  bool sw = true, dt = true, dtel = true;
  explicit MethodReads(int32_t mono)
      : sw(mono == 1 || mono == 3 || mono == 5 || mono == 7),
        dt(mono == 1 || mono == 3 || mono == 4),
        dtel(mono == 2 || mono == 4 || mono == 6) {}
};

// The lanes of R from the inputs, as set_lane would fill them one by one
// (formed in registers, not lane by lane in memory); the lanes of the
// inputs the method does not read hold zeros.
template <int NV>
[[gnu::always_inline]] inline void fill_lanes(FaceLanes<NV>& R, const LaneInputs<NV>& in,
                                              const MethodReads& reads) {
  static_assert(LANES == 4);
  auto lane = [](auto v) { return Lane{v(0), v(1), v(2), v(3)}; };
  using At = SideAt<NV>;
  auto side = [&](int at) { return lane([&](int l) { return in.side[l][at]; }); };
  R.rho = lane([&](int l) { return in.U[l][0]; });
  R.E = lane([&](int l) { return in.U[l][NV + 1]; });
  R.p = side(At::p);
  R.H = side(At::H);
  R.sq = side(At::sq);
  R.c = side(At::c);
  R.crho = lane([&](int l) { return in.sc[l]->rho; });
  R.cE = lane([&](int l) { return in.sc[l]->E; });
  R.cp = lane([&](int l) { return in.sc[l]->p; });
  for (int k = 0; k < 3; ++k) {
    if (k < NV) {
      R.u[k] = side(At::u + k);
      R.cu[k] = lane([&](int l) { return in.sc[l]->u[k]; });
      R.cm[k] = lane([&](int l) { return in.UC[l][1 + k]; });
    } else {
      R.u[k] = R.cu[k] = R.cm[k] = Lane{};
    }
  }
  R.nx = lane([&](int l) { return in.g[l][0]; });
  R.ny = lane([&](int l) { return in.g[l][1]; });
  R.nz = lane([&](int l) { return in.g[l][2]; });
  for (int j = 0; j < NWAVES; ++j)
    R.sw[j] = reads.sw ? lane([&](int l) { return in.sw[l][j]; }) : Lane{};
  R.dt = reads.dt ? lane([&](int l) { return in.dt[l]; }) : Lane{};
  R.dtel = reads.dtel ? lane([&](int l) { return in.dtel[l]; }) : Lane{};
}

// The Roe decomposition of the lanes' faces: averages, unit normal, jumps,
// amplitudes and entropy-fixed eigenvalues, as roe_face.
struct WaveLanes {
  Lane u[3], H, q2h, rho, c, un, lam[3], du[3], dp, dH, dun, a1, a2, a3, nh[3], an;
};

template <int NV>
inline WaveLanes roe_face_lanes(const RoeSide<NV>& L, const FaceLanes<NV>& R, int32_t ndim,
                                bool arith_c) {
  const double gam = C.GAM;
  WaveLanes w{};
  // Roe averages
  const Lane sL = lane_of(L.sq), sR = R.sq, sS = sL + sR;
  for (int k = 0; k < NV; ++k) w.u[k] = (L.s.u[k] * sL + R.u[k] * sR) / sS;
  w.H = (L.H * sL + R.H * sR) / sS;
  Lane q2 = {};
  for (int k = 0; k < NV; ++k) q2 += w.u[k] * w.u[k];
  w.q2h = 0.5 * q2;
  w.rho = lane_sqrt(L.s.rho * R.rho);
  w.c = (L.c * sL + R.c * sR) / sS;
  if (!arith_c) w.c = lane_sqrt((gam - 1.0) * (w.H - w.q2h));
  // unit normal
  Lane n2 = R.nx * R.nx;
  if (ndim >= 2) n2 += R.ny * R.ny;
  if (ndim == 3) n2 += R.nz * R.nz;
  w.an = lane_sqrt(n2);
  w.nh[0] = R.nx / w.an;
  if (ndim >= 2) w.nh[1] = R.ny / w.an;
  if (ndim == 3) w.nh[2] = R.nz / w.an;
  // jumps and amplitudes
  for (int k = 0; k < NV; ++k) w.un += w.nh[k] * w.u[k];
  const Lane x[3] = {w.un, w.un + w.c, w.un - w.c};
  for (int m = 0; m < 3; ++m) w.lam[m] = lane_abs(x[m]);
  w.dp = R.p - L.s.p;
  w.dH = R.H - L.H;
  for (int k = 0; k < NV; ++k) {
    w.du[k] = R.u[k] - L.s.u[k];
    w.dun += w.nh[k] * w.du[k];
  }
  const Lane c2 = w.c * w.c;
  w.a1 = (R.rho - L.s.rho) - w.dp / c2;
  w.a2 = (w.dp + w.rho * w.c * w.dun) / (2.0 * c2);
  w.a3 = (w.dp - w.rho * w.c * w.dun) / (2.0 * c2);
  // entropy fix
  const Lane delta = C.LIMYEE == 1 ? C.ESION * (w.c / 3.0 + lane_abs(w.un)) : lane_of(C.ESION);
  for (int m = 0; m < 3; ++m) {
    const Lane fixed = (x[m] * x[m] + delta * delta) / (2.0 * delta);
    w.lam[m] = delta > w.lam[m] ? fixed : w.lam[m];
  }
  return w;
}

// The wave strengths of roe_flux's mode 1 into SW (NWAVES lanes).
inline void strengths_lanes(const WaveLanes& w, bool mono3, Lane* SW) {
  SW[0] = w.lam[0] * w.a1;
  SW[1] = w.lam[1] * w.a2;
  SW[2] = w.lam[2] * w.a3;
  SW[3] = w.lam[0] * w.rho;
  SW[4] = mono3 ? w.lam[0] : w.lam[0] * w.rho * w.dun;
}

// The dissipation vector D (NV + 2 lanes) of the method MONO from the
// lanes' waves w, switches, steps and face vector lengths, as dissipation(),
// and (when coef is given) its first three wave coefficients.
template <int NV>
inline void dissipation_lanes(const WaveLanes& w, const FaceLanes<NV>& R, Lane* D,
                              Lane* coef = nullptr) {
  const Lane an = w.an;
  const Lane *u = w.u, *nh = w.nh, *lam = w.lam, *du = w.du;
  const Lane H = w.H, q2h = w.q2h, rho = w.rho, c = w.c, un = w.un, dp = w.dp, dH = w.dH,
             dun = w.dun, a1 = w.a1, a2 = w.a2, a3 = w.a3;
  // wave coefficients of the method
  const int32_t mono = code(C.MONO), jwave = C.Jwave;
  const bool blended = mono == 1 || mono == 3 || mono == 4;
  const Lane h = blended ? 0.5 * R.dt * an / C.VOLEL : Lane{};
  const Lane l[5] = {lam[0], lam[1], lam[2], lam[0], lam[0]};
  const int nsw = jwave == 5 ? 5 : (jwave > 3 ? 4 : 3);
  Lane cw[5];
  switch (mono) {
    case 1:
    case 3:
      for (int k = 0; k < 5; ++k) cw[k] = k < nsw ? R.sw[k] + (1.0 - R.sw[k]) * h * l[k] : Lane{};
      break;
    case 5:
    case 7:
      for (int k = 0; k < 5; ++k) cw[k] = k < nsw ? R.sw[k] : Lane{};
      break;
    case 2:
      for (int k = 0; k < 5; ++k) cw[k] = C.Alpha * R.dtel;
      break;
    case 6:
      conical_coefficients(R.dtel, cw);
      break;
    case 4:
      for (int k = 0; k < 3; ++k) cw[k] = R.dtel + (1.0 - R.dtel) * h * l[k];
      cw[3] = cw[4] = cw[0];
      break;
    default:
      for (int k = 0; k < 5; ++k) cw[k] = lane_of(1.0);
      break;
  }
  if (coef)
    for (int k = 0; k < 3; ++k) coef[k] = cw[k];
  Lane cS = lane_of(1.0), cN = lane_of(1.0);
  if (jwave == 3) cS = cN = cw[0];
  if (jwave == 4) cS = cN = cw[3];
  if (jwave == 5) {
    cS = cw[3];
    cN = cw[4];
  }
  // the dissipation vector
  const Lane e1 = cw[0] * lam[0] * a1, e2 = cw[1] * lam[1] * a2, e3 = cw[2] * lam[2] * a3;
  const Lane sigma = cS * lam[0] * rho;
  D[0] = e1 + e2 + e3;
  if (mono != 3) {
    const Lane tau = cN * lam[0] * rho * dun;
    Lane udu = {};
    for (int k = 0; k < NV; ++k) udu += u[k] * du[k];
    for (int k = 0; k < NV; ++k) {
      const Lane d1 = e1 * u[k] + sigma * du[k] - tau * nh[k];
      D[1 + k] = d1 + e2 * (u[k] + c * nh[k]) + e3 * (u[k] - c * nh[k]);
    }
    const Lane d1 = e1 * q2h + sigma * udu - tau * un;
    D[NV + 1] = d1 + e2 * (H + c * un) + e3 * (H - c * un);
  } else {
    const Lane tau = cN * lam[0];
    for (int k = 0; k < NV; ++k) {
      const Lane d1 = e1 * u[k] + sigma * (du[k] - nh[k] * dun);
      D[1 + k] = d1 + e2 * (u[k] + c * nh[k]) + e3 * (u[k] - c * nh[k]);
    }
    const Lane d1 = e1 * H + sigma * (dH - un * dun) - tau * dp;
    D[NV + 1] = d1 + e2 * (H + c * un) + e3 * (H - c * un);
  }
}

// The axisymmetric terms of two-dimensional faces (the radial velocity the
// second), as roe_flux adds them: F += kt (J - QL), J the source's jump
// with the wave coefficients c, QL the left state's source, both times the
// lane's source weight ws.
template <int NV>
inline void axial_lanes(const WaveLanes& w, const Lane* c, const Prim<NV>& L, const Lane& ws,
                        double kt, Lane* F) {
  static_assert(NV >= 2);
  constexpr int idef = NV + 2;
  Lane J[MAXDEF], QL[MAXDEF];
  axial_jump_of<NV>(w, c, ws, J, 1);
  axial_source_of<NV>(L.rho, L.u, L.E, L.p, 1, ws, QL);
  for (int k = 0; k < idef; ++k) F[k] += kt * (J[k] - QL[k]);
}

// The axisymmetric source of the lanes' central states (the radial
// velocity the second) times ws, into Q.
template <int NV>
inline void central_source_lanes(const FaceLanes<NV>& R, const Lane& ws, Lane* Q) {
  static_assert(NV >= 2);
  axial_source_of<NV>(R.crho, R.cu, R.cE, R.cp, 1, ws, Q);
}

// F = Euler flux of UC - |n| D, E = the Euler flux, an = |n|; L the
// element's side; ndim = C.NDIM1; axial: the axisymmetric terms too
// (two dimensions, R.nz the source weight).  Lanes whose face vector is
// shorter than MIN_FACE_VECTOR get meaningless values (the caller checks an).
template <int NV>
inline void roe_flux_lanes(const RoeSide<NV>& L, const FaceLanes<NV>& R, int32_t ndim, bool arith_c,
                           Lane* F, Lane* E, Lane& an, bool axial = false) {
  constexpr int idef = NV + 2;
  const WaveLanes w = roe_face_lanes(L, R, ndim, arith_c);
  an = w.an;
  // Euler flux of the central state
  Lane cun = {};
  const Lane n[3] = {R.nx, R.ny, R.nz};
  for (int k = 0; k < NV; ++k) cun += n[k] * R.cu[k];
  E[0] = R.crho * cun;
  for (int k = 0; k < NV; ++k) E[1 + k] = R.cm[k] * cun + n[k] * R.cp;
  E[NV + 1] = (R.cE + R.cp) * cun;
  Lane D[MAXDEF], c[3];
  dissipation_lanes<NV>(w, R, D, c);
  for (int k = 0; k < idef; ++k) F[k] = E[k] - an * D[k];
  if constexpr (NV >= 2)
    if (axial) axial_lanes<NV>(w, c, L.s, R.nz, C.ITYPGE, F);
}

}  // namespace tharsil::gas
