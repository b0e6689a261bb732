// The common frame of the three-dimensional element routines.
#include "solver/element/element_frame.hpp"

#include <array>
#include <cmath>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/jacobian.hpp"
#include "solver/element/matrix_inverse.hpp"

namespace tharsil::frame {

namespace {

constexpr int LD = MAXNPE;

// Entries (i, j), i, j = 1..n, of slot s set to zero.
void clear_slot(Mat27& m, int n) {
  for (int j = 0; j < n; ++j) {
    double* col = m.data() + LD * j;
    for (int i = 0; i < n; ++i) col[i] = 0.0;
  }
}

void keep_shpfn(const PointEval& e, int npe) {
  for (int m = 0; m < npe; ++m) {
    EW.SHPFN[0].v[m] = e.N[m];
    EW.SHPFN[1].v[m] = e.dxi[m];
    EW.SHPFN[2].v[m] = e.deta[m];
    EW.SHPFN[3].v[m] = e.dzeta[m];
  }
}

// Slots 12..17 from PDX, PDY, PDZ and the inverted pressure mass matrix.
void consistent_products(int n, const double* pinv, int ldp) {
  Mat27 &PDX = EW.PDX, &PDY = EW.PDY, &PDZ = EW.PDZ;
  Mat27 &PQX = EW.PQX, &PQY = EW.PQY, &PQZ = EW.PQZ;
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      double qx = 0, qy = 0, qz = 0;
      for (int m = 1; m <= n; ++m) {
        const double pm = pinv[(a - 1) + ldp * (m - 1)];
        qx += pm * PDX(b, m);
        qy += pm * PDY(b, m);
        qz += pm * PDZ(b, m);
      }
      PQX(a, b) = qx;
      PQY(a, b) = qy;
      PQZ(a, b) = qz;
    }
  auto& S = EW.SHPMAT;
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      double s12 = 0, s13 = 0, s14 = 0, s15 = 0, s16 = 0, s17 = 0;
      for (int m = 1; m <= n; ++m) {
        s12 += PDX(a, m) * PQX(m, b);
        s13 += PDY(a, m) * PQY(m, b);
        s14 += PDZ(a, m) * PQZ(m, b);
        s15 += PDX(a, m) * PQY(m, b);
        s16 += PDX(a, m) * PQZ(m, b);
        s17 += PDY(a, m) * PQZ(m, b);
      }
      S[12](a, b) = s12;
      S[13](a, b) = s13;
      S[14](a, b) = s14;
      S[15](a, b) = s15;
      S[16](a, b) = s16;
      S[17](a, b) = s17;
    }
}

// Derivative products of one point into slots 12..17.
void add_penalty(const PointEval& e, int n, double w) {
  auto& S = EW.SHPMAT;
  for (int j = 0; j < n; ++j) {
    const double xj = e.Nx[j] * w, yj = e.Ny[j] * w, zj = e.Nz[j] * w;
    double* s12 = S[12].data() + LD * j;
    double* s13 = S[13].data() + LD * j;
    double* s14 = S[14].data() + LD * j;
    double* s15 = S[15].data() + LD * j;
    double* s16 = S[16].data() + LD * j;
    double* s17 = S[17].data() + LD * j;
    for (int i = 0; i < n; ++i) {
      s12[i] += e.Nx[i] * xj;
      s13[i] += e.Ny[i] * yj;
      s14[i] += e.Nz[i] * zj;
      s15[i] += e.Nx[i] * yj;
      s16[i] += e.Nx[i] * zj;
      s17[i] += e.Ny[i] * zj;
    }
  }
}

// One point's products into slots 3..11 and 18, column by column.
void accumulate_main(const PointEval& e, int npe, double w) {
  auto& S = EW.SHPMAT;
  const double* __restrict N = e.N;
  const double* __restrict Nx = e.Nx;
  const double* __restrict Ny = e.Ny;
  const double* __restrict Nz = e.Nz;
  for (int j = 0; j < npe; ++j) {
    const double nj = N[j] * w, xj = Nx[j] * w, yj = Ny[j] * w, zj = Nz[j] * w;
    double* __restrict s3 = S[3].data() + LD * j;
    double* __restrict s4 = S[4].data() + LD * j;
    double* __restrict s5 = S[5].data() + LD * j;
    double* __restrict s6 = S[6].data() + LD * j;
    double* __restrict s7 = S[7].data() + LD * j;
    double* __restrict s8 = S[8].data() + LD * j;
    double* __restrict s9 = S[9].data() + LD * j;
    double* __restrict s10 = S[10].data() + LD * j;
    double* __restrict s11 = S[11].data() + LD * j;
    double* __restrict s18 = S[18].data() + LD * j;
    for (int i = 0; i < npe; ++i) {
      s18[i] += N[i] * nj;
      s3[i] += Nx[i] * xj;
      s4[i] += Ny[i] * yj;
      s5[i] += Nz[i] * zj;
      s6[i] += Nx[i] * yj;
      s7[i] += Nx[i] * zj;
      s8[i] += Ny[i] * zj;
      s9[i] += N[i] * xj;
      s10[i] += N[i] * yj;
      s11[i] += N[i] * zj;
    }
  }
}

}  // namespace

std::string coords_line(const char* label, const NodeVec& X, int npe) {
  rt::Items items;
  items.add(label);
  for (int m = 1; m <= npe; ++m) items.add(X(m));
  return rt::list_text(items.span());
}

void cube_points(PointSet& ps) {
  const int n = EW.NGU;
  ps.n = 0;
  if (n < 1 || n > 7) return;
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b)
      for (int g = 1; g <= n; ++g) {
        QuadPoint& q = ps.p[ps.n++];
        q.c[0] = EW.GLEG_X(a);
        q.c[1] = EW.GLEG_X(b);
        q.c[2] = EW.GLEG_X(g);
        q.c[3] = 0.0;
        q.w = EW.GLEG_W(a) * EW.GLEG_W(b) * EW.GLEG_W(g);
      }
}

void tet_points(PointSet& ps) {
  ps.n = 0;
  if (EW.NTU < 1 || EW.NTU > 7) return;
  for (int k = 1; k <= EW.NTU; ++k) {
    QuadPoint& q = ps.p[ps.n++];
    for (int c = 1; c <= 4; ++c) q.c[c - 1] = EW.RULE_P(c, k);
    q.w = EW.RULE_W(k);
  }
}

void prism_points(PointSet& ps) {
  ps.n = 0;
  if (EW.NTU < 1 || EW.NTU > 7 || EW.NGU < 1 || EW.NGU > 7) return;
  for (int g = 1; g <= EW.NGU; ++g)
    for (int k = 1; k <= EW.NTU; ++k) {
      QuadPoint& q = ps.p[ps.n++];
      q.c[0] = EW.RULE_P(1, k);
      q.c[1] = EW.RULE_P(2, k);
      q.c[2] = EW.RULE_P(3, k);
      q.c[3] = EW.GLEG_X(g);
      q.w = EW.RULE_W(k) * EW.GLEG_W(g);
    }
}

void eval_point(ShapeFn shape, int npe, const double* c, const NodeVec& X, const NodeVec& Y,
                const NodeVec& Z, PointEval& e) {
  shape(c, e.N, e.dxi, e.deta, e.dzeta);
  // The map's Jacobian; for the flat-element check (see jacobian_ok), the
  // same from the differences to node 1 and the magnitudes of its sums.
  Jacobian3 jac, J, M;
  const double x1 = X.v[0], y1 = Y.v[0], z1 = Z.v[0];
  for (int m = 0; m < npe; ++m) {
    const double x = X.v[m], y = Y.v[m], z = Z.v[m];
    const double p = e.dxi[m], q = e.deta[m], r = e.dzeta[m];
    jac.add(p, q, r, x, y, z);
    const double dx = x - x1, dy = y - y1, dz = z - z1;
    J.add(p, q, r, dx, dy, dz);
    M.add(std::fabs(p), std::fabs(q), std::fabs(r), std::fabs(dx), std::fabs(dy), std::fabs(dz));
  }
  const double jv[9] = {jac.a, jac.b, jac.c, jac.d, jac.e, jac.f, jac.g, jac.h, jac.k};
  for (int i = 0; i < 9; ++i) e.jac[i] = jv[i];
  const double det = jac.det();
  e.det = det;
  const double bound =
      std::sqrt((M.a * M.a + M.b * M.b + M.c * M.c) * (M.d * M.d + M.e * M.e + M.f * M.f) *
                (M.g * M.g + M.h * M.h + M.k * M.k));
  e.ok = det_ok(det) && std::fabs(J.det()) > 1.0e-12 * bound;
  const InverseJacobian3 inv(jac, det);
  for (int m = 0; m < npe; ++m) {
    const double p = e.dxi[m], q = e.deta[m], r = e.dzeta[m];
    e.Nx[m] = inv.dx(p, q, r);
    e.Ny[m] = inv.dy(p, q, r);
    e.Nz[m] = inv.dz(p, q, r);
  }
}

bool main_pass(ShapeFn shape, int npe, const PointSet& ps, const NodeVec& X, const NodeVec& Y,
               const NodeVec& Z, const MainPassOptions& opt) {
  auto& S = EW.SHPMAT;
  for (int s : {3, 4, 5, 6, 7, 8, 9, 10, 11, 18}) clear_slot(S[static_cast<std::size_t>(s)], npe);
  for (int j = 1; j <= npe; ++j) EW.A1J(j) = EW.B1J(j) = EW.C1J(j) = EW.D1J(j) = 0.0;
  EW.VOLUME = 0.0;

  bool bad = false;
  int ndump = 0;
  int dumped[343];
  double dumped_det[343];
  PointEval e;
  for (int k = 0; k < ps.n; ++k) {
    const QuadPoint& q = ps.p[k];
    eval_point(shape, npe, q.c, X, Y, Z, e);
    if (!e.ok) bad = true;
    if (opt.dump && (opt.dump_always || std::fabs(e.det) < opt.dump_below)) {
      dumped[ndump] = k;
      dumped_det[ndump++] = e.det;
    }
    const double w = q.w * std::fabs(e.det);
    EW.VOLUME += w;
    for (int j = 0; j < npe; ++j) {
      EW.A1J.v[j] += e.N[j] * w;
      EW.B1J.v[j] += e.Nx[j] * w;
      EW.C1J.v[j] += e.Ny[j] * w;
      EW.D1J.v[j] += e.Nz[j] * w;
    }
    accumulate_main(e, npe, w);
  }
  if (ps.n > 0) {
    EW.DJCO = e.det;
    if (opt.write_shpfn) keep_shpfn(e, npe);
  }
  // The check sits inside the node-pair loops: each failing point is
  // reported once per (i, j) pair, pair by pair.
  if (ndump > 0)
    for (int pair = 0; pair < npe * npe; ++pair)
      for (int d = 0; d < ndump; ++d) opt.dump(dumped_det[d], ps.p[dumped[d]], X, Y, Z);
  return bad;
}

bool reduced_pass(ShapeFn shape, int npe, const PointSet& ps, const NodeVec& X, const NodeVec& Y,
                  const NodeVec& Z, bool write_shpfn) {
  auto& S = EW.SHPMAT;
  for (int s = 12; s <= 17; ++s) clear_slot(S[static_cast<std::size_t>(s)], npe);
  bool bad = false;
  PointEval e;
  for (int k = 0; k < ps.n; ++k) {
    const QuadPoint& q = ps.p[k];
    eval_point(shape, npe, q.c, X, Y, Z, e);
    if (!e.ok) bad = true;
    add_penalty(e, npe, q.w * std::fabs(e.det));
  }
  if (ps.n > 0) {
    EW.DJCO = e.det;
    if (write_shpfn) keep_shpfn(e, npe);
  }
  return bad;
}

bool second_pass(ShapeFn shape, PressureFn pressure, int npe, const PointSet& ps, const NodeVec& X,
                 const NodeVec& Y, const NodeVec& Z, PressurePass pass, double* pmm, int ldp) {
  auto& S = EW.SHPMAT;
  for (int s = 12; s <= 17; ++s) clear_slot(S[static_cast<std::size_t>(s)], npe);
  clear_slot(EW.PDX, npe);
  clear_slot(EW.PDY, npe);
  clear_slot(EW.PDZ, npe);
  for (int j = 0; j < npe; ++j)
    for (int i = 0; i < npe; ++i) pmm[i + ldp * j] = 0.0;
  if (pass == PressurePass::none) return false;

  bool bad = false;
  PointEval e;
  double P[MAXNPE];
  for (int k = 0; k < ps.n; ++k) {
    const QuadPoint& q = ps.p[k];
    eval_point(shape, npe, q.c, X, Y, Z, e);
    if (!e.ok) bad = true;
    const double w = q.w * std::fabs(e.det);
    if (pass == PressurePass::penalty) {
      add_penalty(e, npe, w);
      continue;
    }
    pressure(q.c, P);
    for (int m = 0; m < npe; ++m) e.N[m] = P[m];
    for (int j = 0; j < npe; ++j) {
      const double pj = P[j] * w;
      const bool mixed = pass == PressurePass::mixed;
      double* a = (mixed ? S[12] : EW.PDX).data() + LD * j;
      double* b = (mixed ? S[13] : EW.PDY).data() + LD * j;
      double* c = (mixed ? S[14] : EW.PDZ).data() + LD * j;
      double* mm = pmm + ldp * j;
      for (int i = 0; i < npe; ++i) {
        a[i] += e.Nx[i] * pj;
        b[i] += e.Ny[i] * pj;
        c[i] += e.Nz[i] * pj;
      }
      if (pass == PressurePass::consistent)
        for (int i = 0; i < npe; ++i) mm[i] += P[i] * pj;
    }
  }
  if (ps.n > 0) {
    EW.DJCO = e.det;
    keep_shpfn(e, npe);
  }
  if (pass == PressurePass::consistent) {
    ELMINV_SCALED(pmm, ldp, npe);
    consistent_products(npe, pmm, ldp);
  }
  return bad;
}

}  // namespace tharsil::frame
