// Frontal assembly and elimination: one pass over the elements per solve.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/element/workspace.hpp"
#include "solver/frontal/front_lists.hpp"
#include "solver/frontal/front_store.hpp"
#include "solver/frontal/frontal.hpp"

namespace tharsil {

namespace {

// Pivot thresholds: single-precision constants widened to double.
const double TINY = sp(1e-20f);
const double SOUND = sp(1e-8f);

[[noreturn]] void overflow(bool long_form, int32_t e, int32_t nfront) {
  static const rt::Format shortf(
      "(1X,/,1X,'Number of unknowns exist in wave front matrix   = ',I5,/,1X,"
      "'Maximum unknowns limited for wave front matrix = ',I5,/,1X,'Program will stop')");
  static const rt::Format longf(
      "(1X,/,1X,'Number of element being processed = ',I5,/,1X,"
      "'Number of unknowns exist in wave front matrix   = ',I5,/,1X,"
      "'Maximum unknowns limited for wave front matrix = ',I5,/,1X,'Program will stop')");
  const std::string text = long_form ? rt::format_text(longf, {e, nfront, FR.MAXWAV})
                                     : rt::format_text(shortf, {nfront, FR.MAXWAV});
  rt::fatal({text, "Frontal solver: element " + std::to_string(e) + " widens the front to " +
                       std::to_string(nfront) + " unknowns, beyond the " +
                       std::to_string(FR.MAXWAV) + " of the layout"});
}

// The dump of the equations listed for elimination, and the stop.
[[noreturn]] void singular(const FrontSystem& s, int32_t e, int32_t m, const int32_t* negl,
                           int32_t P, double d) {
  static const rt::Format b1(
      "(1X,/,1X,'The following equations can be elinimated from wave front',/,1X,"
      "'Current element number = ',I8,/,1X,'Number of equations cal be elinimated = ',I8,/,1X,"
      "'i-th equation has problem = ',I8,/,1X,'Grobal equation number has problem = ',I8)");
  static const rt::Format b2(
      "(1X,/,1X,'Local equation numbers in this element NEGL =',/,1X,5(I8,1X))");
  static const rt::Format b3(
      "(1X,/,1X,'Grobal equation numbers are KHED =',/,1X,'Please check the diagonal term of below "
      "matrix',/,1X,'The following matrix represents AX=F',/,1X,'The last columm is the right "
      "handside value of F',/,1X,'The diagonal term of the last equation is too small',/,1X,'The "
      "stiffness matrix is approaching singular',/,1X,'Please check your formulation and the "
      "stiffness matrix',/,1X,'Program will stop',/,1X,5(I8,1X))");
  static const rt::Format b4("(1X,5(E12.6,1X))");
  const FrontArrays& f = s.front;
  const int32_t W = FR.MAXWAV;
  auto kh = [&](int32_t pos) { return f.khed[static_cast<std::size_t>(pos - 1)]; };
  auto mat = [&](int32_t c, int32_t r) {
    return f.front_mat[static_cast<std::size_t>(int64_t(r - 1) * W + c - 1)];
  };
  rt::say(b1, {e, m, P, kh(P)});
  rt::Items items;
  for (int32_t j = 0; j < m; ++j) items.add(negl[j]);
  rt::say(b2, items.span());
  items.clear();
  for (int32_t j = 0; j < m; ++j) items.add(kh(negl[j]));
  rt::say(b3, items.span());
  for (int32_t i = 0; i < m; ++i) {
    items.clear();
    for (int32_t j = 0; j < m; ++j) items.add(mat(negl[j], negl[i]));
    items.add(f.front_rhs[static_cast<std::size_t>(negl[i] - 1)]);
    rt::say(b4, items.span());
  }
  const auto [node, unknown] = node_of_equation(s.node_dof, kh(P));
  rt::fatal(
      {"Frontal solver: singular pivot " + rt::list_text({d}) + " in element " + std::to_string(e),
       "at equation " + std::to_string(kh(P)) + ", node " + std::to_string(node) + ", unknown " +
           std::to_string(unknown),
       "Program stop"});
}

// row -= fac * prow over n entries (the rows never overlap).
inline void subtract_multiple(double* __restrict row, const double* __restrict prow, double fac,
                              int32_t n) {
  for (int32_t c = 0; c < n; ++c) row[c] -= prow[c] * fac;
}

// The pivots of one element as the rows that stay see them: each pivot row
// as it stood when scaled, its position and right-hand side.  A row's
// factors are found in pivot order from its entries in the pivot columns,
// so every entry gets the subtractions of the one-pivot-at-a-time
// elimination in the same order and the same bits.
class Elimination {
 public:
  void fit(int32_t m, int32_t nfront) {
    m_ = m;
    n_ = nfront;
    const std::size_t need = static_cast<std::size_t>(m) * static_cast<std::size_t>(nfront);
    if (rows_.size() < need) rows_.resize(need);
    if (pos_.size() < static_cast<std::size_t>(m)) {
      pos_.resize(static_cast<std::size_t>(m));
      rp_.resize(static_cast<std::size_t>(m));
      fac_.resize(static_cast<std::size_t>(m));
      used_.resize(static_cast<std::size_t>(m));
    }
    if (runs_.size() < static_cast<std::size_t>(m) + 1)
      runs_.resize(static_cast<std::size_t>(m) + 1);
  }
  void record(int32_t j, int32_t P, double rp, const double* prow, int32_t n) {
    pos_[static_cast<std::size_t>(j)] = P;
    rp_[static_cast<std::size_t>(j)] = rp;
    std::memcpy(row(j), prow, static_cast<std::size_t>(n) * sizeof(double));
  }
  // Applies every pivot to a row that stays; returns its new right-hand side.
  double apply(double* irow, double r, int32_t n) {
    for (int32_t j = 0; j < m_; ++j)
      fac_[static_cast<std::size_t>(j)] = irow[pos_[static_cast<std::size_t>(j)] - 1];
    int32_t nz = 0;
    for (int32_t j = 0; j < m_; ++j) {
      const double fac = fac_[static_cast<std::size_t>(j)];
      if (fac == 0.0) continue;
      r -= rp_[static_cast<std::size_t>(j)] * fac;
      const double* pj = row(j);
      for (int32_t l = j + 1; l < m_; ++l)
        fac_[static_cast<std::size_t>(l)] -= pj[pos_[static_cast<std::size_t>(l)] - 1] * fac;
      used_[static_cast<std::size_t>(nz++)] = j;
    }
    for (int32_t t = 0; t < nz; ++t) {
      const int32_t j = used_[static_cast<std::size_t>(t)];
      // the factor as it stood before this pivot's own subtractions
      subtract_multiple(irow, row(j), fac_[static_cast<std::size_t>(j)], n);
    }
    return r;
  }
  // The runs of consecutive kept positions (1-based, ascending).
  void runs_of(const int32_t* keep, int32_t K) {
    nruns_ = 0;
    for (int32_t q = 0; q < K; ++q) {
      if (nruns_ > 0 && keep[q] == keep[q - 1] + 1) {
        ++runs_[static_cast<std::size_t>(nruns_ - 1)].len;
        continue;
      }
      runs_[static_cast<std::size_t>(nruns_++)] = Run{q, keep[q] - 1, 1};
    }
  }
  // The kept columns of src into dst (dst is src itself or a row before it).
  void move_row(const double* src, double* dst, bool same) const {
    for (int32_t k = 0; k < nruns_; ++k) {
      const Run& r = runs_[static_cast<std::size_t>(k)];
      if (same && r.dst == r.src) continue;
      std::memmove(dst + r.dst, src + r.src, static_cast<std::size_t>(r.len) * sizeof(double));
    }
  }

 private:
  struct Run {
    int32_t dst = 0, src = 0, len = 0;
  };
  double* row(int32_t j) {
    return rows_.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(n_);
  }
  int32_t m_ = 0, n_ = 0, nruns_ = 0;
  std::vector<double> rows_, rp_, fac_;
  std::vector<int32_t> pos_, used_;
  std::vector<Run> runs_;
};

// Buffers sized from the largest element and the widest front, kept from
// call to call so that no solve allocates after the first.
struct ElementBuffers {
  std::vector<double> elmat, elrhs;
  std::vector<int32_t> elem_pos, negl;
  Elimination elim;
  void fit(int32_t neq) {
    const std::size_t n = static_cast<std::size_t>(std::max(neq, 1));
    if (elrhs.size() >= n) return;
    elmat.assign(n * n, 0.0);
    elrhs.assign(n, 0.0);
    elem_pos.assign(n, 0);
    negl.assign(2 * n, 0);
  }
};

void front_solve(const FrontSystem& s, const ElementRoutine& elem, bool long_form,
                 ElementBuffers& buf) {
  const int32_t nem = C.NEM, inode = C.INODE;
  if (nem < 1 || FR.NTDOF == 0) {
    rt::say(rt::list_text({"MAXIMUM ERROR =  ", 0.0, " LOCATION  = ", 0}));
    C.RESMAX = 0;
    FR.LOCATION = 0;
    return;
  }
  const FrontArrays& f = s.front;
  const int32_t W = FR.MAXWAV;
  const std::size_t nemz = static_cast<std::size_t>(nem);
  const auto& et = s.geo.elem_table;
  if (FR.IFDISK == 1) {
    if (!rt::units::is_open(U.IFRNT))
      rt::fatal(
          {"Frontal store: the spill file on unit " + std::to_string(U.IFRNT) + " is not open",
           "Program stop"});
    rt::units::rewind(U.IFRNT);
  }
  double* mat = f.front_mat.data();
  double* rhs = f.front_rhs.data();
  int32_t* khed = f.khed.data();
  std::fill(f.front_rhs.begin(), f.front_rhs.end(), 0.0);
  std::fill(f.front_mat.begin(), f.front_mat.end(), 0.0);
  if (long_form) FR.IMATL = 0;
  const bool materials = et.size() >= 5 * nemz;
  StorePass pass(s.geo);
  const bool records = C.IDIM != 1;
  if (records) pass.begin();
  buf.fit(FR.MAXNEQ);
  front::StoreCursor cur;
  f.mhed[0] = 1;
  const int32_t fifth = nem / 5;
  int32_t k5 = 1, nfront = 0;
  static const rt::Format progress("(1X,/,1X,'processed element number = ',I8,' Time step = ',I5)");

  for (int32_t e = 1; e <= nem; ++e) {
    if ((fifth >= 1 && e == k5 * fifth) || e == nem) {
      rt::say(progress, {e, C.NDT});
      ++k5;
    }
    const std::size_t i = static_cast<std::size_t>(e - 1);
    const front::ElementNodes en = front::element_nodes(et, s.geo.node_list, e, inode);
    const int32_t p = et[2 * nemz + i];
    C.NPE = en.npe;
    C.NPSIDE = et[nemz + i];
    if (long_form) {
      EW.IM = e;
      FR.NELUSR = materials ? et[4 * nemz + i] : 0;
    }
    if (records) pass.load(e);
    const int32_t need = front::element_equations(en, s.node_dof);
    if (need > static_cast<int32_t>(buf.elrhs.size()))
      buf.fit(need);  // a mesh the pre-pass did not see
    const int32_t neq = front::activate(en, s.node_dof, inode, khed, nfront, W, buf.elem_pos.data(),
                                        [&](int32_t nf) { overflow(long_form, e, nf); });
    std::fill_n(buf.elmat.begin(), int64_t(neq) * neq, 0.0);
    std::fill_n(buf.elrhs.begin(), neq, 0.0);
    elem(ElementCall{e, p, neq,
                     std::span<double>(buf.elmat.data(), static_cast<std::size_t>(neq) * neq),
                     std::span<double>(buf.elrhs.data(), static_cast<std::size_t>(neq)), s.eq_sol});

    // assembly, with a check that the routine gave numbers
    const int32_t* pos = buf.elem_pos.data();
    for (int32_t r = 0; r < neq; ++r) {
      double* row = mat + int64_t(pos[r] - 1) * W;
      const double* er = buf.elmat.data() + int64_t(r) * neq;
      double bad = buf.elrhs[static_cast<std::size_t>(r)];
      for (int32_t c = 0; c < neq; ++c) {
        row[pos[c] - 1] += er[c];
        bad += er[c] * 0.0;
      }
      if (!std::isfinite(bad))
        rt::fatal({"Frontal solver: the element routine of element " + std::to_string(e) +
                       " gives a coefficient that is not a number in its equation " +
                       std::to_string(r + 1),
                   "Program stop"});
      rhs[pos[r] - 1] += buf.elrhs[static_cast<std::size_t>(r)];
    }

    // prescribed equations become unit equations
    for (int32_t q = 1; q <= nfront; ++q) {
      const int32_t g = khed[q - 1];
      if (f.fixed_eq[static_cast<std::size_t>(g - 1)] != 1) continue;
      double* row = mat + int64_t(q - 1) * W;
      std::fill_n(row, nfront, 0.0);
      row[q - 1] = 1.0;
      rhs[q - 1] = s.eq_sol[static_cast<std::size_t>(g - 1)];
    }

    int32_t* negl = buf.negl.data();
    const int32_t m =
        front::elimination_list(en, e, s.node_dof, s.node_last, f.fixed_eq, inode, pos, negl);

    // The pivots of this element, each applied to the other pivot rows
    // (which the store takes as they stand after the last of them).
    auto fixed_row = [&](int32_t I) {
      return f.fixed_eq[static_cast<std::size_t>(khed[I - 1] - 1)] == 1;
    };
    Elimination& el = buf.elim;
    el.fit(m, nfront);
    for (int32_t j = 0; j < m; ++j) {
      int32_t P = negl[j];
      double d = mat[int64_t(P - 1) * W + P - 1];
      if (std::abs(d) < TINY) {
        int32_t k = j + 1;
        if (j < m - 1)
          while (k < m && std::abs(mat[int64_t(negl[k] - 1) * W + negl[k] - 1]) < SOUND) ++k;
        if (j == m - 1 || k == m) singular(s, e, m, negl, P, d);
        std::swap(negl[j], negl[k]);
        P = negl[j];
        d = mat[int64_t(P - 1) * W + P - 1];
      }
      double* prow = mat + int64_t(P - 1) * W;
      const double inv = 1.0 / d;
      for (int32_t c = 0; c < nfront; ++c) prow[c] *= inv;
      rhs[P - 1] /= d;
      const double rp = rhs[P - 1];
      el.record(j, P, rp, prow, nfront);
      for (int32_t q = 0; q < m; ++q) {
        const int32_t I = negl[q];
        if (I == P || fixed_row(I)) continue;
        double* irow = mat + int64_t(I - 1) * W;
        const double fac = irow[P - 1];
        if (fac == 0.0) continue;
        rhs[I - 1] -= rp * fac;
        subtract_multiple(irow, prow, fac, nfront);
      }
    }

    front::FRONT_STORE(m, nfront, negl, f, cur);

    int32_t* keep = f.keep_pos.data();
    const int32_t K = front::kept_positions(nfront, negl, m, keep);
    if (e == nem) {
      front::finish_solve(nfront - m, K > 0 ? khed[keep[0] - 1] : 0, s, cur);
      return;
    }

    // The rows that stay: all pivots of the element in one visit of each
    // row, then the row moved to its place in the narrowed front.
    el.runs_of(keep, K);
    for (int32_t j = 1; j <= K; ++j) {
      const int32_t I = keep[j - 1];
      double* irow = mat + int64_t(I - 1) * W;
      if (!fixed_row(I)) rhs[I - 1] = el.apply(irow, rhs[I - 1], nfront);
      el.move_row(irow, mat + int64_t(j - 1) * W, I == j);
      std::fill(mat + int64_t(j - 1) * W + K, mat + int64_t(j - 1) * W + nfront, 0.0);
      khed[j - 1] = khed[I - 1];
      rhs[j - 1] = rhs[I - 1];
    }
    for (int32_t r = K + 1; r <= nfront; ++r) std::fill_n(mat + int64_t(r - 1) * W, nfront, 0.0);
    std::fill(rhs + K, rhs + std::max(nfront, K), 0.0);
    nfront = nfront < 1 ? 0 : K;
  }
}

// Each driver keeps its own element buffers.
template <int Member, bool LongForm>
void drive(const FrontSystem& s, const ElementRoutine& elem) {
  static ElementBuffers buf;
  front_solve(s, elem, LongForm, buf);
}

}  // namespace

void FRONT_INC(const FrontSystem& s, ElementRoutine elem) { drive<0, false>(s, elem); }
void FRONT_GRID(const FrontSystem& s, ElementRoutine elem) { drive<1, false>(s, elem); }
void FRONT_HEAT(const FrontSystem& s, ElementRoutine elem) { drive<2, true>(s, elem); }
void FRONT_USER(const FrontSystem& s, ElementRoutine elem) { drive<3, true>(s, elem); }

}  // namespace tharsil
