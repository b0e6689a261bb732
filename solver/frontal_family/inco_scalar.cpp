// The scalar solves of the incompressible runs on a given velocity field:
// one unknown per node, held where the node's value is given, one frontal
// pass; the stream function of a 2D run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/workspace.hpp"
#include "solver/frontal_family/incompressible.hpp"

namespace tharsil {

namespace {

std::size_t at(int64_t k) { return static_cast<std::size_t>(k); }

// One unknown per node for a secondary solve: counts and running totals.
void scalar_table(std::span<int32_t> node_dof) {
  const int32_t inode = C.INODE;
  for (int32_t k = 1; k <= inode; ++k) {
    node_dof[at(k - 1)] = 1;
    node_dof[at(inode + k - 1)] = k;
  }
  FR.NTDOF = inode;
  FR.MAXDEF = 1;
}

// The node-major velocities behind the first INODE unknowns.
void velocity_copies(std::span<const double> state, std::span<double> eq_sol) {
  const int64_t inode = C.INODE, idef = C.IDEF;
  for (int64_t k = 1; k <= inode; ++k)
    for (int64_t q = 1; q <= C.IDIM; ++q)
      eq_sol[at(q * inode + k - 1)] = state[at((k - 1) * idef + q - 1)];
}

// Node n's unknown held (1) or free (0) into `fixed`, the held values and
// the start of the free ones into EQ_SOL(1..INODE); a pure Neumann problem
// holds node 1 at its current value.
void hold_nodes(IncArrays& a, int32_t mode, NodeWord w, std::span<int32_t> fixed) {
  const int64_t inode = C.INODE;
  int64_t held = 0;
  for (int64_t n = 1; n <= inode; ++n) {
    const bool given = a.bc_flags[at(w.at(n))] == 1;
    const double v = a.state[at(w.at(n))];
    fixed[at(n - 1)] = given ? 1 : 0;
    a.eq_sol[at(n - 1)] = given || mode == 0 ? v : 0.0;
    held += given ? 1 : 0;
  }
  if (held == 0 && inode > 0) {
    fixed[0] = 1;
    a.eq_sol[0] = a.state[at(w.at(1))];
    if (C.NDT <= 1)
      rt::say(" Nothing is prescribed: the value of node " +
              std::to_string(a.node_num.empty() ? 1 : a.node_num[0]) +
              " is held at its current value.");
  }
}

}  // namespace

void SCALAR_SOLVE(IncArrays& a, int32_t mode, std::span<const double> vel, NodeWord w) {
  const IncElementData data{a.node_list, a.node_dof, a.ifr};
  const auto routine = [&data](const ElementCall& c) { SCALAR_ELEM(c, data); };
  scalar_table(a.node_dof);
  const FrontFamily family =
      C.is_explicit_incompressible() ? FrontFamily::IncExplicit : FrontFamily::Inc;
  const FrontScratch s1 = front_stage1(family);
  hold_nodes(a, mode, w, s1.fixed_eq);
  velocity_copies(vel, a.eq_sol);
  const FrontArrays fa =
      front_stage2(family, FRONT_SIZE(a.elem_table, a.node_list, a.node_last, a.node_dof,
                                      s1.fixed_eq, s1.khed, s1.keep_pos));
  // the explicit run's stream function, the last solve of the run
  if (family == FrontFamily::IncExplicit && mode == 0 && FR.IFDISK == 0) FRONT_FILE_CLOSE();
  ISECND = 1;
  C.ISMODE = mode;
  FRONT_INC(FrontSystem{a.store_arrays(), a.node_dof, a.node_last, a.eq_sol, fa}, routine);
}

void KeptScalarSolve::reset() {
  factored_ = false;
  fallback_ = false;
}

namespace {

// The element matrices and right-hand sides of the scalar problem, element
// by element, to `take(start, npe, elmat, elrhs)`.
template <class Take>
void scalar_elements(IncArrays& a, Take&& take) {
  const int32_t nem = C.NEM;
  const IncElementData data{a.node_list, a.node_dof, a.ifr};
  std::array<double, MAXNPE * MAXNPE> elmat{};
  std::array<double, MAXNPE> elrhs{};
  StorePass pass(a.store_arrays());
  pass.begin();
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t start = a.elem_table[at(2 * int64_t{nem} + e - 1)];
    pass.load(e);
    const int32_t npe = EW.NPE;
    SCALAR_ELEM({e, start, npe, std::span<double>(elmat).first(at(int64_t{npe} * npe)),
                 std::span<double>(elrhs).first(at(npe)), a.eq_sol},
                data);
    take(start, npe, elmat.data(), elrhs.data());
  }
}

// Why the matrix is not kept, said once: from now on every solve is the
// frontal one.
bool not_kept(const std::string& why) {
  rt::say(" The pressure matrix is not kept (" + why + "):");
  rt::say(" every step solves the pressure equation with the frontal solver.");
  return false;
}

}  // namespace

bool KeptScalarSolve::factor(IncArrays& a) {
  const int32_t inode = C.INODE;
  // the envelope: row i from the lowest node it shares an element with
  first_.assign(at(inode), 0);
  for (int32_t i = 0; i < inode; ++i) first_[at(i)] = i;
  const int32_t nem = C.NEM;
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t npe = a.elem_table[at(e - 1)], start = a.elem_table[at(2 * int64_t{nem} + e - 1)];
    int32_t low = inode;
    for (int k = 0; k < npe; ++k)
      if (fixed_[at(a.node_list[at(start + k)] - 1)] == 0)
        low = std::min(low, a.node_list[at(start + k)] - 1);
    for (int k = 0; k < npe; ++k) {
      const int32_t n = a.node_list[at(start + k)] - 1;
      if (fixed_[at(n)] == 0) first_[at(n)] = std::min(first_[at(n)], low);
    }
  }
  row_.assign(at(inode) + 1, 0);
  for (int32_t i = 0; i < inode; ++i) row_[at(i) + 1] = row_[at(i)] + (i - first_[at(i)] + 1);
  if (row_.back() > max_words_)
    return not_kept("its envelope takes " + std::to_string(row_.back()) + " doubles, more than " +
                    std::to_string(max_words_));
  env_.assign(at(row_.back()), 0.0);
  coupling_.clear();
  // the free rows' matrix; the held columns' entries of free rows apart
  scalar_elements(a, [&](int32_t start, int32_t npe, const double* m, const double*) {
    for (int r = 0; r < npe; ++r) {
      const int32_t i = a.node_list[at(start + r)] - 1;
      if (fixed_[at(i)] != 0) continue;
      for (int c = 0; c < npe; ++c) {
        const int32_t j = a.node_list[at(start + c)] - 1;
        const double v = m[at(int64_t{r} * npe + c)];
        if (fixed_[at(j)] != 0)
          coupling_.push_back({i, j, v});
        else if (j <= i)
          env_[at(row_[at(i)] + j - first_[at(i)])] += v;
      }
    }
  });
  for (int32_t i = 0; i < inode; ++i)
    if (fixed_[at(i)] != 0) env_[at(row_[at(i) + 1] - 1)] = 1.0;
  // L D L^T in place: row i holds L(i, first..i-1) and D(i)
  for (int32_t i = 0; i < inode; ++i) {
    double* li = &env_[at(row_[at(i)])];
    const int32_t fi = first_[at(i)];
    for (int32_t j = fi; j <= i; ++j) {
      const double* lj = &env_[at(row_[at(j)])];
      const int32_t fj = first_[at(j)];
      double s = li[j - fi];
      for (int32_t k = std::max(fi, fj); k < j; ++k)
        s -= li[k - fi] * lj[k - fj] * env_[at(row_[at(k) + 1] - 1)];
      if (j < i) {
        li[j - fi] = s / lj[j - fj];
      } else {
        if (!(s > 0.0) || !std::isfinite(s))
          return not_kept("the pivot of node " +
                          std::to_string(a.node_num.empty() ? i + 1 : a.node_num[at(i)]) +
                          " is not positive");
        li[j - fi] = s;
      }
    }
  }
  return true;
}

void KeptScalarSolve::solve(IncArrays& a, int32_t mode, std::span<const double> vel, NodeWord w) {
  const int32_t inode = C.INODE;
  if (fallback_ || inode <= 0) {
    SCALAR_SOLVE(a, mode, vel, w);
    return;
  }
  held_.assign(at(inode), 0);
  hold_nodes(a, mode, w, held_);
  velocity_copies(vel, a.eq_sol);
  ISECND = 1;
  C.ISMODE = mode;
  if (!factored_ || held_ != fixed_) {
    fixed_ = held_;
    factored_ = factor(a);
    if (!factored_) {
      fallback_ = true;
      SCALAR_SOLVE(a, mode, vel, w);
      return;
    }
  }
  // the right-hand side: the element sums, the held values' share moved over
  rhs_.assign(at(inode), 0.0);
  scalar_elements(a, [&](int32_t start, int32_t npe, const double*, const double* r) {
    for (int k = 0; k < npe; ++k) rhs_[at(a.node_list[at(start + k)] - 1)] += r[k];
  });
  for (const Coupling& c : coupling_) rhs_[at(c.row)] -= c.value * a.eq_sol[at(c.col)];
  for (int32_t i = 0; i < inode; ++i)
    if (fixed_[at(i)] != 0) rhs_[at(i)] = a.eq_sol[at(i)];
  // L y = b, D z = y, L^T x = z
  for (int32_t i = 0; i < inode; ++i) {
    const double* li = &env_[at(row_[at(i)])];
    const int32_t fi = first_[at(i)];
    double s = rhs_[at(i)];
    for (int32_t k = fi; k < i; ++k) s -= li[k - fi] * rhs_[at(k)];
    rhs_[at(i)] = s;
  }
  for (int32_t i = 0; i < inode; ++i) rhs_[at(i)] /= env_[at(row_[at(i) + 1] - 1)];
  for (int32_t i = inode - 1; i >= 0; --i) {
    const double* li = &env_[at(row_[at(i)])];
    const int32_t fi = first_[at(i)];
    const double x = rhs_[at(i)];
    for (int32_t k = fi; k < i; ++k) rhs_[at(k)] -= li[k - fi] * x;
  }
  for (int32_t i = 0; i < inode; ++i)
    a.eq_sol[at(i)] = fixed_[at(i)] != 0 ? a.eq_sol[at(i)] : rhs_[at(i)];
}

void put_field(IncArrays& a, NodeWord w) {
  for (int64_t n = 1; n <= C.INODE; ++n) a.state[at(w.at(n))] = a.eq_sol[at(n - 1)];
}

void STREAM_SOLVE(IncArrays& a) {
  frontal_banner(
      {" *****************************************", " ** calculated stream functional values **",
       " ** for two-dimensional problem         **", " *****************************************"});
  C.NDT = 1;
  const NodeWord psi{1, int64_t{C.IDEF} * C.INODE};
  SCALAR_SOLVE(a, 0, a.state, psi);
  put_field(a, psi);
}

}  // namespace tharsil
