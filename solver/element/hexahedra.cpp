// Hexahedra on the cube -1 <= xi, eta, zeta <= 1: the trilinear eight-node
// kind (ELEM_HE8, with the gas-dissipation length scales), the twenty-node
// serendipity kind (ELEM_HE20) and the twenty-seven-node Lagrange kind
// (ELEM_HE27).
#include <array>
#include <cmath>

#include "solver/common/globals.hpp"
#include "solver/element/element_frame.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/rules.hpp"
#include "solver/element/shape_functions.hpp"

namespace tharsil {

namespace {

constexpr double kHe8[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// Face zeta = -1 round from (-1, -1) along eta = -1, the four vertical edge
// midpoints, then face zeta = +1 in the same pattern.
constexpr double kHe20[20][3] = {{-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {1, 0, -1},  {1, 1, -1},
                                 {0, 1, -1},   {-1, 1, -1}, {-1, 0, -1}, {-1, -1, 0}, {1, -1, 0},
                                 {1, 1, 0},    {-1, 1, 0},  {-1, -1, 1}, {0, -1, 1},  {1, -1, 1},
                                 {1, 0, 1},    {1, 1, 1},   {0, 1, 1},   {-1, 1, 1},  {-1, 0, 1}};

}  // namespace

void shape_hex8(const double* c, double* N, double* d1, double* d2, double* d3) {
  const double x = c[0], y = c[1], z = c[2];
  for (int m = 0; m < 8; ++m) {
    const double xm = kHe8[m][0], ym = kHe8[m][1], zm = kHe8[m][2];
    const double fx = 1 + xm * x, fy = 1 + ym * y, fz = 1 + zm * z;
    N[m] = fx * fy * fz / 8;
    d1[m] = xm * fy * fz / 8;
    d2[m] = ym * fx * fz / 8;
    d3[m] = zm * fx * fy / 8;
  }
}

void shape_hex20(const double* c, double* N, double* d1, double* d2, double* d3) {
  const double x = c[0], y = c[1], z = c[2];
  for (int m = 0; m < 20; ++m) {
    const double xm = kHe20[m][0], ym = kHe20[m][1], zm = kHe20[m][2];
    const double fx = 1 + xm * x, fy = 1 + ym * y, fz = 1 + zm * z;
    if (xm != 0 && ym != 0 && zm != 0) {
      const double s = xm * x + ym * y + zm * z;
      N[m] = fx * fy * fz * (s - 2) / 8;
      d1[m] = xm * fy * fz * (s + xm * x - 1) / 8;
      d2[m] = ym * fx * fz * (s + ym * y - 1) / 8;
      d3[m] = zm * fx * fy * (s + zm * z - 1) / 8;
    } else if (xm == 0) {
      const double gx = 1 - x * x;
      N[m] = gx * fy * fz / 4;
      d1[m] = -2 * x * fy * fz / 4;
      d2[m] = ym * gx * fz / 4;
      d3[m] = zm * gx * fy / 4;
    } else if (ym == 0) {
      const double gy = 1 - y * y;
      N[m] = fx * gy * fz / 4;
      d1[m] = xm * gy * fz / 4;
      d2[m] = -2 * y * fx * fz / 4;
      d3[m] = zm * fx * gy / 4;
    } else {
      const double gz = 1 - z * z;
      N[m] = fx * fy * gz / 4;
      d1[m] = xm * fy * gz / 4;
      d2[m] = ym * fx * gz / 4;
      d3[m] = -2 * z * fx * fy / 4;
    }
  }
}

// Node 1 + (xi_m + 1) + 3 (eta_m + 1) + 9 (zeta_m + 1).
void shape_hex27(const double* c, double* N, double* d1, double* d2, double* d3) {
  double Lx[3], Ly[3], Lz[3], dx[3], dy[3], dz[3];
  quad1d(c[0], Lx, dx);
  quad1d(c[1], Ly, dy);
  quad1d(c[2], Lz, dz);
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const int m = i + 3 * j + 9 * k;
        N[m] = Lx[i] * Ly[j] * Lz[k];
        d1[m] = dx[i] * Ly[j] * Lz[k];
        d2[m] = Lx[i] * dy[j] * Lz[k];
        d3[m] = Lx[i] * Ly[j] * dz[k];
      }
}

namespace {

// Trilinear corner functions placed at the given nodes (0-based), zero elsewhere.
inline void corner_pressure(const double* c, const int* nodes, int npe, double* P) {
  double N8[8], d[8];
  shape_hex8(c, N8, d, d, d);
  for (int m = 0; m < npe; ++m) P[m] = 0.0;
  for (int k = 0; k < 8; ++k) P[nodes[k]] = N8[k];
}

}  // namespace

void pressure_hex20(const double* c, double* P) {
  static constexpr int nodes[8] = {0, 2, 4, 6, 12, 14, 16, 18};
  corner_pressure(c, nodes, 20, P);
}

void pressure_hex27(const double* c, double* P) {
  static constexpr int nodes[8] = {0, 2, 8, 6, 18, 20, 26, 24};
  corner_pressure(c, nodes, 27, P);
}

void ELEM_HE8(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  EW.NPE = 8;
  EW.VOLUME = 0.0;
  const bool inco = use.incompressible;
  EW.NGU = inco ? 2 : 3;
  GAUSS_LEG();
  frame::PointSet ps;
  frame::cube_points(ps);
  frame::MainPassOptions opt;
  opt.write_shpfn = false;
  bool bad = frame::main_pass(shape_hex8, 8, ps, XX, YY, ZZ, opt);
  if (inco) {
    EW.NGU = 1;
    GAUSS_LEG();
    frame::cube_points(ps);
    bad |= frame::reduced_pass(shape_hex8, 8, ps, XX, YY, ZZ, false);
  }
  if (use.nodal_scales) {
    // Gas dissipation: length scales and scaled nodal derivatives at each node.
    frame::PointEval e;
    auto& S = EW.SHPMAT;
    for (int j = 1; j <= 8; ++j) {
      frame::eval_point(shape_hex8, 8, kHe8[j - 1], XX, YY, ZZ, e);
      if (!e.ok) bad = true;
      const double* J = e.jac;
      EW.DX(j) = std::fabs(J[0]) + std::fabs(J[3]) + std::fabs(J[6]);
      EW.DY(j) = std::fabs(J[1]) + std::fabs(J[4]) + std::fabs(J[7]);
      EW.DZ(j) = std::fabs(J[2]) + std::fabs(J[5]) + std::fabs(J[8]);
      for (int n = 1; n <= 8; ++n) {
        S[0](j, n) = e.Nx[n - 1] * EW.DX(j);
        S[1](j, n) = e.Ny[n - 1] * EW.DY(j);
        S[2](j, n) = e.Nz[n - 1] * EW.DZ(j);
      }
    }
  }
  judge_element("ELEM_HE8", bad);
}

namespace {

void quadratic_hex(const char* name, int npe, ShapeFn shape, PressureFn pressure, double* pmm,
                   int ldp, const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ,
                   const ElementUse& use) {
  EW.NPE = npe;
  EW.VOLUME = 0.0;
  EW.NGU = 3;
  GAUSS_LEG();
  frame::PointSet ps;
  frame::cube_points(ps);
  bool bad = frame::main_pass(shape, npe, ps, XX, YY, ZZ, frame::MainPassOptions{});
  if (use.incompressible) {
    if (use.pressure == PressurePass::penalty) {
      EW.NGU = 2;
      GAUSS_LEG();
      frame::cube_points(ps);
    }
    bad |= frame::second_pass(shape, pressure, npe, ps, XX, YY, ZZ, use.pressure, pmm, ldp);
  }
  judge_element(name, bad);
}

}  // namespace

void ELEM_HE20(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  static std::array<double, 20 * 20> pmm{};
  quadratic_hex("ELEM_HE20", 20, shape_hex20, pressure_hex20, pmm.data(), 20, XX, YY, ZZ, use);
}

void ELEM_HE27(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use) {
  quadratic_hex("ELEM_HE27", 27, shape_hex27, pressure_hex27, EW.PMM.data(), MAXNPE, XX, YY, ZZ,
                use);
}

}  // namespace tharsil
