#include "tests/incompressible/frontal_harness.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <utility>

#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/record_length.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/workspace.hpp"

namespace frontal_harness {

using namespace tharsil;

namespace {

// Node number of grid point (i, j, k) on a grid of (a x b x c) points.
int32_t at(int i, int j, int k, int a, int b) { return 1 + i + a * (j + b * k); }

// Corners and mid-sides of a 3 x 3 block, going round counter-clockwise.
constexpr std::pair<int, int> kRound[8] = {{0, 0}, {1, 0}, {2, 0}, {2, 1},
                                           {2, 2}, {1, 2}, {0, 2}, {0, 1}};

}  // namespace

Mesh patch(Kind kind, int nx, int ny, int nz) {
  Mesh m;
  const bool solid =
      kind == Kind::Tet4 || kind == Kind::Hex8 || kind == Kind::Hex20 || kind == Kind::Hex27;
  const bool quadratic = kind == Kind::Tri6 || kind == Kind::Quad8 || kind == Kind::Quad9 ||
                         kind == Kind::Hex20 || kind == Kind::Hex27;
  const int q = quadratic ? 2 : 1;
  m.idim = kind == Kind::Line2 ? 1 : solid ? 3 : 2;
  if (m.idim < 3) nz = 1;
  if (m.idim < 2) ny = 1;
  const int a = q * nx + 1, b = m.idim >= 2 ? q * ny + 1 : 1, c = m.idim == 3 ? q * nz + 1 : 1;
  for (int k = 0; k < c; ++k)
    for (int j = 0; j < b; ++j)
      for (int i = 0; i < a; ++i) {
        m.coords.push_back(double(i) / (a - 1));
        if (m.idim >= 2) m.coords.push_back(double(j) / (b - 1));
        if (m.idim == 3) m.coords.push_back(double(k) / (c - 1));
      }
  for (int ez = 0; ez < nz; ++ez)
    for (int ey = 0; ey < ny; ++ey)
      for (int ex = 0; ex < nx; ++ex) {
        const int i0 = q * ex, j0 = q * ey, k0 = q * ez;
        auto n = [&](int di, int dj, int dk = 0) { return at(i0 + di, j0 + dj, k0 + dk, a, b); };
        switch (kind) {
          case Kind::Line2:
            m.elems.push_back({n(0, 0), n(1, 0)});
            break;
          case Kind::Quad4:
            m.elems.push_back({n(0, 0), n(1, 0), n(1, 1), n(0, 1)});
            break;
          case Kind::Tri3:
            m.elems.push_back({n(0, 0), n(1, 0), n(1, 1)});
            m.elems.push_back({n(0, 0), n(1, 1), n(0, 1)});
            break;
          case Kind::Tri6:
            m.elems.push_back({n(0, 0), n(1, 0), n(2, 0), n(2, 1), n(2, 2), n(1, 1)});
            m.elems.push_back({n(0, 0), n(1, 1), n(2, 2), n(1, 2), n(0, 2), n(0, 1)});
            break;
          case Kind::Quad8:
          case Kind::Quad9: {
            std::vector<int32_t> e;
            for (const auto& [di, dj] : kRound) e.push_back(n(di, dj));
            if (kind == Kind::Quad9) e.push_back(n(1, 1));
            m.elems.push_back(e);
            break;
          }
          case Kind::Tet4: {
            // six round the cube's diagonal from corner (0,0,0) to (1,1,1),
            // each a path along the three axes in one order
            static constexpr int kPaths[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                 {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
            for (const auto& path : kPaths) {
              int d[3] = {0, 0, 0};
              std::vector<int32_t> e{n(0, 0, 0)};
              for (int axis : path) {
                d[axis] = 1;
                e.push_back(n(d[0], d[1], d[2]));
              }
              // numbered with a positive volume
              const auto x = [&m](int32_t node, int c) {
                return m.coords[static_cast<std::size_t>((node - 1) * 3 + c)];
              };
              double u[3][3];
              for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) u[r][c] = x(e[r + 1], c) - x(e[0], c);
              const double vol = u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                                 u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                                 u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
              if (vol < 0) std::swap(e[1], e[2]);
              m.elems.push_back(e);
            }
            break;
          }
          case Kind::Hex8:
            m.elems.push_back({n(0, 0, 0), n(1, 0, 0), n(1, 1, 0), n(0, 1, 0), n(0, 0, 1),
                               n(1, 0, 1), n(1, 1, 1), n(0, 1, 1)});
            break;
          case Kind::Hex20: {
            // bottom layer round, the four vertical mid-edges, top layer round
            std::vector<int32_t> e;
            for (const auto& [di, dj] : kRound) e.push_back(n(di, dj, 0));
            for (int c = 0; c < 8; c += 2) e.push_back(n(kRound[c].first, kRound[c].second, 1));
            for (const auto& [di, dj] : kRound) e.push_back(n(di, dj, 2));
            m.elems.push_back(e);
            break;
          }
          case Kind::Hex27: {
            std::vector<int32_t> e;  // lexicographic in (xi, eta, zeta)
            for (int dk = 0; dk <= 2; ++dk)
              for (int dj = 0; dj <= 2; ++dj)
                for (int di = 0; di <= 2; ++di) e.push_back(n(di, dj, dk));
            m.elems.push_back(e);
            break;
          }
        }
      }
  return m;
}

Mesh shuffled(const Mesh& m, unsigned seed) {
  Mesh s = m;
  std::mt19937 g(seed);
  std::shuffle(s.elems.begin(), s.elems.end(), g);
  return s;
}

void distort(Mesh& m, int cells, double amount, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-amount / cells, amount / cells);
  for (std::size_t p = 0; p < m.coords.size(); p += static_cast<std::size_t>(m.idim)) {
    bool inner = true;
    for (int d = 0; d < m.idim; ++d) {
      const double x = m.coords[p + static_cast<std::size_t>(d)];
      inner = inner && x > 1e-12 && x < 1 - 1e-12;
    }
    if (inner)
      for (int d = 0; d < m.idim; ++d) m.coords[p + static_cast<std::size_t>(d)] += u(g);
  }
}

System with_dofs(const Mesh& m, const std::vector<int32_t>& dof) {
  System s;
  s.mesh = m;
  s.dof = dof;
  s.idef = std::max(1, *std::max_element(dof.begin(), dof.end()));
  s.start.assign(dof.size() * static_cast<std::size_t>(s.idef), 0.0);
  s.fixed.assign(dof.size() * static_cast<std::size_t>(s.idef), 0);
  return s;
}

FrontSystem Prepared::system() {
  StoreArrays geo{coords, node_list, elem_table, yavg, store, element_use(C)};
  return FrontSystem{geo, node_dof, node_last, eq_sol, front};
}

void prepare(Prepared& p, const System& s, int32_t nstor, FrontFamily family) {
  const Mesh& m = s.mesh;
  const int32_t nem = static_cast<int32_t>(m.elems.size()), inode = m.nodes();
  C.NEM = nem;
  C.NEM2 = 2 * nem;
  C.NEM3 = 3 * nem;
  C.NEM4 = 4 * nem;
  C.INODE = inode;
  C.IDIM = m.idim;
  C.IDEF = s.idef;
  C.KMIDEF = s.idef;
  C.ITYPE = Problem::heat;
  C.NSTOR = nstor;
  p.elem_table.assign(5 * static_cast<std::size_t>(nem), 0);
  p.node_list.clear();
  C.MEMTOL = 0;
  C.NTOL = 0;
  for (int32_t e = 0; e < nem; ++e) {
    const auto& el = m.elems[static_cast<std::size_t>(e)];
    const int32_t npe = static_cast<int32_t>(el.size());
    p.elem_table[static_cast<std::size_t>(e)] = npe;
    p.elem_table[static_cast<std::size_t>(2 * nem + e)] = static_cast<int32_t>(p.node_list.size());
    p.elem_table[static_cast<std::size_t>(4 * nem + e)] = 1;
    p.node_list.insert(p.node_list.end(), el.begin(), el.end());
    if (m.idim > 1) {
      C.MEMTOL += shprec_length(npe);
      C.NTOL = std::max(C.NTOL, shprec_length(npe));
    }
  }
  C.NCONN = static_cast<int32_t>(p.node_list.size());
  p.coords = m.coords;
  p.yavg.assign(static_cast<std::size_t>(nem), 0.0);
  if (nstor == 0) p.store.assign(static_cast<std::size_t>(C.MEMTOL), 0.0);
  if (nstor == 1) {
    C.NSHPBF = 3 * int64_t{C.NTOL};
    p.store.assign(static_cast<std::size_t>(C.NSHPBF), 0.0);
    rt::units::open(U.ISHPU[0], "s9.case", rt::units::Form::Binary);
  }
  if (nstor == 2) p.store.assign(1, 0.0);
  if (nstor != 2 && m.idim > 1)
    BUILD_STORE(StoreFamily::Field,
                StoreArrays{p.coords, p.node_list, p.elem_table, p.yavg, p.store, element_use(C)});

  p.node_dof.assign(2 * static_cast<std::size_t>(inode), 0);
  int32_t total = 0, most = 0;
  for (int32_t i = 0; i < inode; ++i) {
    const int32_t d = s.dof[static_cast<std::size_t>(i)];
    p.node_dof[static_cast<std::size_t>(i)] = d;
    total += d;
    most = std::max(most, d);
    p.node_dof[static_cast<std::size_t>(inode + i)] = total;
  }
  FR = FrontFigures{};
  FR.NTDOF = total;
  FR.MAXDEF = most;
  p.node_last.assign(static_cast<std::size_t>(inode), -1);
  C.LOFRNT = p.lofrnt;
  C.NLAST = 1;
  p.eq_sol.assign(static_cast<std::size_t>(total), -7.0);
  p.front = front_prepare(family, p.elem_table, p.node_list, p.node_last, p.node_dof, s.start,
                          s.fixed, p.eq_sol);
}

namespace {

double hash01(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return double(x >> 11) / double(1ULL << 53) * 2.0 - 1.0;
}

}  // namespace

void random_element(const ElementCall& c) {
  const int32_t n = c.neq;
  for (int32_t r = 0; r < n; ++r) {
    double row = 0;
    for (int32_t k = 0; k < n; ++k) {
      const double v = hash01((uint64_t(c.e) << 32) ^ (uint64_t(r) << 16) ^ uint64_t(k));
      c.elmat[static_cast<std::size_t>(r * n + k)] = v;
      row += std::abs(v);
    }
    c.elmat[static_cast<std::size_t>(r * n + r)] += row + 1.0;
    c.elrhs[static_cast<std::size_t>(r)] =
        5.0 * hash01((uint64_t(c.e) << 32) ^ 0xffffULL ^ (uint64_t(r) << 20));
  }
}

void laplace_element(const ElementCall& c) {
  const int32_t n = c.neq;
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      double k = EW.SHPMAT[3](i, j) + EW.SHPMAT[4](i, j);
      if (C.IDIM == 3) k += EW.SHPMAT[5](i, j);
      c.elmat[static_cast<std::size_t>((i - 1) * n + j - 1)] = k;
    }
    c.elrhs[static_cast<std::size_t>(i - 1)] = 0.0;
  }
}

std::vector<double> dense_solution(const System& s, const Routine& routine) {
  const std::size_t inode = s.dof.size();
  std::vector<int32_t> first(inode + 1, 0);
  for (std::size_t i = 0; i < inode; ++i) first[i + 1] = first[i] + s.dof[i];
  const std::size_t N = static_cast<std::size_t>(first[inode]);
  std::vector<double> A(N * N, 0.0), b(N, 0.0), x0(N, 0.0);
  std::vector<bool> touched(N, false), fixed(N, false);
  for (std::size_t i = 0; i < inode; ++i)
    for (int32_t k = 0; k < s.dof[i]; ++k) {
      const std::size_t q = static_cast<std::size_t>(first[i] + k);
      x0[q] = s.start[i * static_cast<std::size_t>(s.idef) + static_cast<std::size_t>(k)];
      fixed[q] = s.fixed[i * static_cast<std::size_t>(s.idef) + static_cast<std::size_t>(k)] == 1;
    }
  int32_t e = 0, p = 0;
  for (const auto& el : s.mesh.elems) {
    ++e;
    std::vector<std::size_t> eq;
    for (int32_t n : el)
      for (int32_t k = 0; k < s.dof[static_cast<std::size_t>(n - 1)]; ++k)
        eq.push_back(static_cast<std::size_t>(first[static_cast<std::size_t>(n - 1)] + k));
    const int32_t neq = static_cast<int32_t>(eq.size());
    std::vector<double> em(eq.size() * eq.size()), er(eq.size());
    routine(ElementCall{e, p, neq, em, er, x0});
    p += static_cast<int32_t>(el.size());
    for (std::size_t r = 0; r < eq.size(); ++r) {
      touched[eq[r]] = true;
      b[eq[r]] += er[r];
      for (std::size_t c = 0; c < eq.size(); ++c) A[eq[r] * N + eq[c]] += em[r * eq.size() + c];
    }
  }
  for (std::size_t q = 0; q < N; ++q)
    if (fixed[q] || !touched[q]) {
      std::fill_n(A.begin() + static_cast<std::ptrdiff_t>(q * N), N, 0.0);
      A[q * N + q] = 1.0;
      b[q] = x0[q];
    }
  // LU with partial pivoting
  std::vector<std::size_t> perm(N);
  std::iota(perm.begin(), perm.end(), 0);
  for (std::size_t k = 0; k < N; ++k) {
    std::size_t piv = k;
    for (std::size_t i = k + 1; i < N; ++i)
      if (std::abs(A[i * N + k]) > std::abs(A[piv * N + k])) piv = i;
    if (piv != k) {
      for (std::size_t c = 0; c < N; ++c) std::swap(A[k * N + c], A[piv * N + c]);
      std::swap(b[k], b[piv]);
    }
    for (std::size_t i = k + 1; i < N; ++i) {
      const double f = A[i * N + k] / A[k * N + k];
      if (f == 0) continue;
      for (std::size_t c = k; c < N; ++c) A[i * N + c] -= f * A[k * N + c];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(N);
  for (std::size_t k = N; k-- > 0;) {
    double v = b[k];
    for (std::size_t c = k + 1; c < N; ++c) v -= A[k * N + c] * x[c];
    x[k] = v / A[k * N + k];
  }
  return x;
}

double max_abs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

}  // namespace frontal_harness
