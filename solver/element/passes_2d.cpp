// Integration passes shared by the two-dimensional element routines.
#include "solver/element/passes_2d.hpp"

#include <cmath>

#include "solver/common/globals.hpp"
#include "solver/element/matrix_inverse.hpp"
#include "solver/element/rules.hpp"

namespace tharsil::plane {

namespace {

constexpr int LD = MAXNPE;

inline double* slot(int s) { return EW.SHPMAT[s].data(); }

// Pressure function values at the local point c: zero except at the corner nodes.
void eval_psi(const Pressure& psi, int npe, const double* c, double* P) {
  for (int n = 0; n < npe; ++n) P[n] = 0.0;
  if (psi.triangle) {
    for (int k = 0; k < psi.ncorner; ++k) P[psi.node[k] - 1] = c[k];
  } else {
    const double xi = c[0], eta = c[1];
    constexpr double QXI[4] = {-1.0, 1.0, 1.0, -1.0};
    constexpr double QETA[4] = {-1.0, -1.0, 1.0, 1.0};
    for (int k = 0; k < psi.ncorner; ++k)
      P[psi.node[k] - 1] = 0.25 * (1.0 + QXI[k] * xi) * (1.0 + QETA[k] * eta);
  }
}

// Reduced-rule penalty terms (MONO 3) of the higher kinds.
bool reduced_penalty(ShapeFn f, int npe, const Rule& rule, const NodeVec& x, const NodeVec& y,
                     bool radial) {
  const bool axi = C.IAXIAL == 1;
  for (int s : {5, 12, 13, 15}) clear_slot(s, npe);
  if (axi) {
    clear_slot(16, npe);
    clear_slot(17, npe);
  }
  double *s12 = slot(12), *s13 = slot(13), *s15 = slot(15), *s16 = slot(16), *s17 = slot(17);
  bool bad = false;
  Point p;
  for (int k = 0; k < rule.n; ++k) {
    eval_point(f, npe, x, y, rule.c[k], rule.w[k], p);
    if (!p.ok) {
      bad = true;
      continue;
    }
    const double w = (radial && axi) ? p.dOmega * p.r : p.dOmega;
    for (int j = 0; j < npe; ++j) {
      for (int i = 0; i < npe; ++i) {
        const int at = i + LD * j;
        s12[at] += w * p.Nx[i] * p.Nx[j];
        s13[at] += w * p.Ny[i] * p.Ny[j];
        s15[at] += w * p.Nx[i] * p.Ny[j];
        if (axi) {
          s16[at] += w * p.Nx[i] * p.N[j] / p.r;
          s17[at] += w * p.Ny[i] * p.N[j] / p.r;
        }
      }
    }
  }
  return bad;
}

// Mixed (MONO 5) and consistent-penalty (MONO 7) terms of the higher kinds.
bool mixed_terms(ShapeFn f, int npe, const Rule& rule, const NodeVec& x, const NodeVec& y,
                 const Pressure& psi, bool psi_radius, bool consistent) {
  const bool axi = C.IAXIAL == 1;
  for (int s : {5, 12, 13, 15, 16, 17}) clear_slot(s, npe);
  double* s5 = slot(5);
  double* bx = consistent ? EW.BPX.data() : slot(12);
  double* by = consistent ? EW.BPY.data() : slot(13);
  double pm[MAXNPE * MAXNPE];  // pressure mass matrix, leading dimension npe
  if (consistent) {
    for (int j = 0; j < npe; ++j)
      for (int i = 0; i < npe; ++i) bx[i + LD * j] = by[i + LD * j] = 0.0;
    for (int k = 0; k < npe * npe; ++k) pm[k] = 0.0;
  }
  bool bad = false;
  Point p;
  double P[MAXNPE];
  for (int k = 0; k < rule.n; ++k) {
    eval_point(f, npe, x, y, rule.c[k], rule.w[k], p);
    if (!p.ok) {
      bad = true;
      continue;
    }
    eval_psi(psi, npe, rule.c[k], P);
    double r = p.r;
    if (psi_radius) {
      r = 0.0;
      for (int n = 0; n < npe; ++n) r += P[n] * y(n + 1);
    }
    const double w = axi ? p.dOmega * r : p.dOmega;
    for (int j = 0; j < npe; ++j) {
      if (P[j] == 0.0) continue;  // columns of nodes without a pressure function
      for (int i = 0; i < npe; ++i) {
        const int at = i + LD * j;
        bx[at] += w * p.Nx[i] * P[j];
        by[at] += w * p.Ny[i] * P[j];
        if (axi) s5[at] += w * p.N[i] * P[j] / r;
        if (consistent) pm[i + npe * j] += w * P[i] * P[j];
      }
    }
  }
  if (!consistent) return bad;

  // P = PSIMASS^-1; nodes without a pressure function keep zero rows and columns.
  ELMINV(pm, npe);
  double tx[MAXNPE * MAXNPE], ty[MAXNPE * MAXNPE];  // BPX P and BPY P, leading dimension 27
  for (int j = 0; j < npe; ++j) {
    for (int i = 0; i < npe; ++i) {
      double ax = 0.0, ay = 0.0;
      for (int l = 0; l < npe; ++l) {
        ax += bx[i + LD * l] * pm[l + npe * j];
        ay += by[i + LD * l] * pm[l + npe * j];
      }
      tx[i + LD * j] = ax;
      ty[i + LD * j] = ay;
    }
  }
  double *s12 = slot(12), *s13 = slot(13), *s15 = slot(15), *s16 = slot(16), *s17 = slot(17);
  for (int j = 0; j < npe; ++j) {
    for (int i = 0; i < npe; ++i) {
      double a12 = 0.0, a13 = 0.0, a15 = 0.0, a16 = 0.0, a17 = 0.0;
      for (int l = 0; l < npe; ++l) {
        const double txl = tx[i + LD * l], tyl = ty[i + LD * l];
        a12 += txl * bx[j + LD * l];
        a13 += tyl * by[j + LD * l];
        a15 += txl * by[j + LD * l];
        a16 += txl * s5[j + LD * l];
        a17 += tyl * s5[j + LD * l];
      }
      const int at = i + LD * j;
      s12[at] = a12;
      s13[at] = a13;
      s15[at] = a15;
      s16[at] = a16;
      s17[at] = a17;
    }
  }
  return bad;
}

}  // namespace

void clear_slot(int s, int npe) {
  double* m = slot(s);
  for (int j = 0; j < npe; ++j)
    for (int i = 0; i < npe; ++i) m[i + LD * j] = 0.0;
}

Rule triangle_rule(int32_t ntu) {
  EW.NTU = ntu;
  TRI_RULE();
  Rule r;
  r.n = EW.NTU;
  for (int k = 1; k <= r.n; ++k) {
    for (int c = 1; c <= 3; ++c) r.c[k - 1][c - 1] = EW.RULE_P(c, k);
    r.w[k - 1] = EW.RULE_W(k);
  }
  return r;
}

Rule square_rule(int32_t ngu) {
  EW.NGU = ngu;
  GAUSS_LEG();
  Rule r;
  for (int a = 1; a <= ngu; ++a) {
    for (int b = 1; b <= ngu; ++b) {
      r.c[r.n][0] = EW.GLEG_X(a);
      r.c[r.n][1] = EW.GLEG_X(b);
      r.c[r.n][2] = 0.0;
      r.w[r.n] = EW.GLEG_W(a) * EW.GLEG_W(b);
      ++r.n;
    }
  }
  return r;
}

void eval_point(ShapeFn f, int npe, const NodeVec& x, const NodeVec& y, const double* c, double W,
                Point& p) {
  double* N = EW.SHPFN[0].data();
  double* Nxi = EW.SHPFN[1].data();
  double* Neta = EW.SHPFN[2].data();
  f(c, N, Nxi, Neta, EW.SHPFN[3].data());
  p.N = N;
  p.Nxi = Nxi;
  p.Neta = Neta;
  double xx = 0, xe = 0, yx = 0, ye = 0, r = 0;
  for (int n = 0; n < npe; ++n) {
    const double xn = x.v[n], yn = y.v[n];
    xx += xn * Nxi[n];
    xe += xn * Neta[n];
    yx += yn * Nxi[n];
    ye += yn * Neta[n];
    r += yn * N[n];
  }
  const double det = xx * ye - yx * xe;
  EW.DJCOB = det;
  p.det = det;
  p.r = r;
  const double* dN[2] = {Nxi, Neta};
  const NodeVec* X[2] = {&x, &y};
  p.ok = jacobian_ok(2, npe, dN, X, det);
  if (!p.ok) {
    // No derivatives at a degenerate (zero, non-finite or flat) point: it
    // contributes nothing, and the routine's verdict reports the element.
    for (int n = 0; n < npe; ++n) p.Nx[n] = p.Ny[n] = 0.0;
    p.dOmega = 0.0;
    return;
  }
  const double inv = 1.0 / det;
  for (int n = 0; n < npe; ++n) {
    p.Nx[n] = (ye * Nxi[n] - yx * Neta[n]) * inv;
    p.Ny[n] = (xx * Neta[n] - xe * Nxi[n]) * inv;
  }
  p.dOmega = std::fabs(det) * W;
}

bool full_pass(ShapeFn f, int npe, const Rule& rule, const NodeVec& x, const NodeVec& y,
               const FullPass& opt) {
  const bool axi = C.IAXIAL == 1;
  for (int j = 1; j <= npe; ++j) {
    EW.A1J(j) = EW.B1J(j) = EW.C1J(j) = 0.0;
    if (opt.d1j) EW.D1J(j) = 0.0;
  }
  EW.VOLUME = 0.0;
  for (int s : {3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 16, 17, 18}) clear_slot(s, npe);
  if (opt.clear_penalty)
    for (int s : {12, 13, 15}) clear_slot(s, npe);

  double *s3 = slot(3), *s4 = slot(4), *s5 = slot(5), *s6 = slot(6), *s7 = slot(7);
  double *s8 = slot(8), *s9 = slot(9), *s10 = slot(10), *s11 = slot(11), *s12 = slot(12);
  double *s13 = slot(13), *s14 = slot(14), *s15 = slot(15), *s16 = slot(16);
  double *s17 = slot(17), *s18 = slot(18);

  bool bad = false;
  Point p;
  for (int k = 0; k < rule.n; ++k) {
    eval_point(f, npe, x, y, rule.c[k], rule.w[k], p);
    if (opt.check) opt.check(p.det, x, y);
    if (!p.ok) {
      bad = true;
      continue;
    }
    const double r = opt.yavg_radius ? EW.YAVG : p.r;
    const double rad = p.dOmega * r;
    const double w = opt.radial ? rad : p.dOmega;
    const double w578 = (opt.radial || opt.radial_578) ? rad : p.dOmega;
    const double wpen = opt.penalty == 2 ? rad : p.dOmega;
    const double* N = p.N;
    const double* Nx = p.Nx;
    const double* Ny = p.Ny;

    EW.VOLUME += w;
    for (int j = 0; j < npe; ++j) {
      EW.A1J.v[j] += w * N[j];
      EW.B1J.v[j] += w * Nx[j];
      EW.C1J.v[j] += w * Ny[j];
      if (opt.d1j) EW.D1J.v[j] += w * Ny[j];
    }
    for (int j = 0; j < npe; ++j) {
      for (int i = 0; i < npe; ++i) {
        const int at = i + LD * j;
        s3[at] += w * Nx[i] * Nx[j];
        s4[at] += w * Ny[i] * Ny[j];
        s6[at] += w * Nx[i] * Ny[j];
        s9[at] += w * N[i] * Nx[j];
        s10[at] += w * N[i] * Ny[j];
        s18[at] += w * N[i] * N[j];
      }
    }
    if (axi) {
      const double ir = 1.0 / r;
      for (int j = 0; j < npe; ++j) {
        for (int i = 0; i < npe; ++i) {
          const int at = i + LD * j;
          s5[at] += w578 * N[i] * N[j] * ir;
          s7[at] += w578 * Nx[i] * N[j] * r;
          s8[at] += w578 * Ny[i] * N[j] * r;
          s11[at] += w * Ny[i] * N[j] * ir;
          s14[at] += w * N[i] * N[j] * ir * ir;
          s16[at] += w * Nx[i] * N[j] * ir;
          s17[at] += w * Ny[i] * N[j] * ir;
        }
      }
    }
    if (opt.penalty != 0) {
      for (int j = 0; j < npe; ++j) {
        for (int i = 0; i < npe; ++i) {
          const int at = i + LD * j;
          s12[at] += wpen * Nx[i] * Nx[j];
          s13[at] += wpen * Ny[i] * Ny[j];
          s15[at] += wpen * Nx[i] * Ny[j];
        }
      }
    }
  }
  return bad;
}

bool higher_second_pass(ShapeFn f, int npe, const NodeVec& x, const NodeVec& y, const Rule& full,
                        Rule (*reduced)(), bool reduced_radial, const Pressure& psi,
                        bool psi_radius, PressurePass pass) {
  switch (pass) {
    case PressurePass::penalty:
      return reduced_penalty(f, npe, reduced(), x, y, reduced_radial);
    case PressurePass::mixed:
    case PressurePass::consistent:
      return mixed_terms(f, npe, full, x, y, psi, psi_radius, pass == PressurePass::consistent);
    default:
      for (int s : {5, 12, 13, 15, 16, 17}) clear_slot(s, npe);
      return false;
  }
}

bool one_point_penalty(ShapeFn f, int npe, const Rule& rule, const NodeVec& x, const NodeVec& y) {
  for (int s : {12, 13, 15}) clear_slot(s, npe);
  double *s12 = slot(12), *s13 = slot(13), *s15 = slot(15);
  bool bad = false;
  Point p;
  for (int k = 0; k < rule.n; ++k) {
    eval_point(f, npe, x, y, rule.c[k], rule.w[k], p);
    if (!p.ok) {
      bad = true;
      continue;
    }
    for (int j = 0; j < npe; ++j) {
      for (int i = 0; i < npe; ++i) {
        const int at = i + LD * j;
        s12[at] += p.dOmega * p.Nx[i] * p.Nx[j];
        s13[at] += p.dOmega * p.Ny[i] * p.Ny[j];
        s15[at] += p.dOmega * p.Nx[i] * p.Ny[j];
      }
    }
  }
  return bad;
}

void product_penalty(int npe) {
  // A degenerate element (VOLUME not positive and finite) gets zeros here; the
  // routine's verdict reports it.
  const double V = EW.VOLUME;
  const bool sound = std::isfinite(V) && V > 0.0;
  double *s12 = slot(12), *s13 = slot(13), *s15 = slot(15), *s16 = slot(16), *s17 = slot(17);
  for (int j = 0; j < npe; ++j) {
    const double bj = EW.B1J.v[j], cj = EW.C1J.v[j], dj = EW.D1J.v[j];
    for (int i = 0; i < npe; ++i) {
      const double bi = EW.B1J.v[i], ci = EW.C1J.v[i];
      const int at = i + LD * j;
      s12[at] = sound ? bi * bj / V : 0.0;
      s13[at] = sound ? ci * cj / V : 0.0;
      s15[at] = sound ? bi * cj / V : 0.0;
      s16[at] = sound ? bi * dj / V : 0.0;
      s17[at] = sound ? ci * dj / V : 0.0;
    }
  }
}

void d1j_mean_radius(int npe, const NodeVec& y) {
  double sy = 0.0;
  for (int n = 1; n <= npe; ++n) sy += y(n);
  for (int j = 1; j <= npe; ++j) EW.D1J(j) = EW.A1J(j) * npe / sy;
}

}  // namespace tharsil::plane
