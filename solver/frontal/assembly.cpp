// Frontal assembly and elimination: one pass over the elements per solve.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/element/workspace.hpp"
#include "solver/frontal/front_lists.hpp"
#include "solver/frontal/front_store.hpp"
#include "solver/frontal/frontal.hpp"
#include "solver/frontal/sweep.hpp"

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

using front::Lane4;
using front::load4;
using front::store4;
using front::subtract_rows;

// row *= s over n entries.
inline void scale_row(double* row, double s, int32_t n) {
  const Lane4 g{s, s, s, s};
  int32_t c = 0;
  for (; c + 4 <= n; c += 4) store4(row + c, load4(row + c) * g);
  for (; c < n; ++c) row[c] *= s;
}

// The front in slots: each equation of the front keeps one row and one
// column slot of FRONT_MAT from its activation to its elimination, whatever
// its position (the positions of KHED, which the store records and the
// pre-pass see, are kept as before and mapped to slots).  A row that no
// element touches is not updated at every pivot: its factors are found at
// once (from its entries in the pivot columns, brought up to date), and the
// pivot rows, as they stood when scaled, wait in a ring until the row is
// next needed or the ring is full; then all its waiting pivots are applied
// in one pass.  Every entry gets the subtractions of the one-pivot-at-a-time
// elimination in the same order, so the same bits.  Slots not in use hold
// zeros in every row and record.
class SlotFront {
 public:
  // Ring of waiting pivot rows: the records a row can wait for.  A front
  // of kWideFront or more, whose rows outgrow the last cache, waits for
  // kWideRing, so that each pass over a row takes twice the pivots.
  static constexpr int32_t kRing = 16, kWideRing = 32, kWideFront = 1024;
  // Fronts from this width share their rows out to a team of threads, each
  // thread taking at least kThreadRows rows.  Each element is then a job of
  // the team, and between cores of this machine a job's start and end take
  // a few microseconds: at 202 the team was slower than one thread, at 402
  // about as fast, at 602 and 1202 faster (bench/README.md).
  static constexpr int32_t kThreadedWidth = 512;
  static constexpr int32_t kThreadRows = 16;
  // Rows whose factor chains run side by side in one-pivot elements.
  static constexpr int kSide = 8;

  void begin(double* mat, double* rhs, int32_t W, int32_t most_pivots) {
    mat_ = mat;
    rhs_ = rhs;
    W_ = W;
    hi_ = 0;
    nring_ = 0;
    nfree_ = 0;
    const std::size_t w = static_cast<std::size_t>(std::max(W, 1));
    fit_ring(std::max(W >= kWideFront ? kWideRing : kRing, most_pivots), w);
    if (slot_.size() < w) {
      slot_.resize(w);
      free_.resize(w);
      waiting_.resize(w);
      use_.resize(w);
    }
    std::fill_n(waiting_.begin(), w, 0);
    std::fill_n(use_.begin(), w, kUnused);
  }
  int32_t slot(int32_t pos) const { return slot_[static_cast<std::size_t>(pos - 1)]; }
  double* row(int32_t pos) { return mat_ + int64_t(slot(pos)) * W_; }
  double& at(int32_t r, int32_t c) { return row(r)[slot(c)]; }
  double& rhs(int32_t pos) { return rhs_[slot(pos)]; }
  int32_t width() const { return hi_; }

  // Slots for the positions from..to appended by an activation, marked in
  // use and whether fixed(pos) says the equation is prescribed.  A slot
  // never used before starts as zero in the waiting records too.
  template <class Fixed>
  void take(int32_t from, int32_t to, Fixed&& fixed) {
    for (int32_t p = from; p <= to; ++p) {
      int32_t s = 0;
      if (nfree_ > 0) {
        s = free_[static_cast<std::size_t>(--nfree_)];
      } else {
        s = hi_++;
        for (int32_t k = 0; k < nring_; ++k) ring(k)[s] = 0.0;
      }
      slot_[static_cast<std::size_t>(p - 1)] = s;
      use_[static_cast<std::size_t>(s)] = fixed(p) ? kFixed : kActive;
    }
  }
  // Room in the ring for m more pivots: when short, every waiting row is
  // brought up to date first.
  void make_room(int32_t m) {
    if (nring_ + m <= cap_) return;
    run(Job::kSweep);
    std::fill_n(waiting_.begin(), hi_, 0);
    nring_ = 0;
    if (m > cap_) fit_ring(m, static_cast<std::size_t>(W_));
  }
  // The row at pos with all its waiting pivots applied.
  void bring_up(int32_t pos) {
    const int32_t s = slot(pos);
    apply_waiting(s, 0, hi_, rows_.data());
    waiting_[static_cast<std::size_t>(s)] = 0;
  }
  // The scaled pivot row at pos waits in the ring as record j of this element.
  void record(int32_t j, int32_t pos, double rp) {
    first_ = j == 0 ? nring_ : first_;
    const int32_t k = nring_++;
    std::memcpy(ring(k), row(pos), static_cast<std::size_t>(hi_) * sizeof(double));
    rp_[static_cast<std::size_t>(j)] = rp;
    pcol_[static_cast<std::size_t>(j)] = slot(pos);
  }
  // The entries of every waiting record in the m pivot columns of this
  // element, gathered once for the rows that stay.
  void gather_pivot_columns(int32_t m) {
    for (int32_t j = 0; j < m; ++j) {
      const int32_t c = pcol_[static_cast<std::size_t>(j)];
      double* col = pivot_col(j);
      for (int32_t k = 0; k < nring_; ++k) col[k] = ring(k)[c];
    }
  }
  // The rows that stay after the m pivots of this element (every slot in
  // use but theirs): those not prescribed take their factors in pivot
  // order and their right-hand sides now, the subtractions later; every one
  // has the pivot columns cleared.  Then the pivot rows are cleared and
  // their slots freed.  A wide front shares the rows out to the team by
  // their slots, so that each row stays in the cache of one thread.
  void finish_element(int32_t m, const int32_t* negl) {
    if (m == 0) return;
    gather_pivot_columns(m);
    for (int32_t j = 0; j < m; ++j) use_[static_cast<std::size_t>(slot(negl[j]))] = kUnused;
    npiv_ = m;
    run(Job::kElement);
    for (int32_t j = 0; j < m; ++j) {
      const int32_t c = pcol_[static_cast<std::size_t>(j)];
      for (int32_t k = 0; k < nring_; ++k) ring(k)[c] = 0.0;
    }
    for (int32_t j = 0; j < m; ++j) {
      const int32_t s = slot(negl[j]);
      std::fill_n(mat_ + int64_t(s) * W_, hi_, 0.0);
      rhs_[s] = 0.0;
      waiting_[static_cast<std::size_t>(s)] = 0;
      free_[static_cast<std::size_t>(nfree_++)] = s;
    }
  }
  // The slots of the kept positions moved to their new positions 1..K.
  void compact(const int32_t* keep, int32_t K) {
    for (int32_t j = 1; j <= K; ++j)
      slot_[static_cast<std::size_t>(j - 1)] = slot_[static_cast<std::size_t>(keep[j - 1] - 1)];
  }
  // The slot of each front position.
  const int32_t* slots() const { return slot_.data(); }

  // Threads worth a solve whose layout is W wide (the widest front plus
  // one): each share at least kThreadRows rows, none below kThreadedWidth.
  static int team_for(int32_t W) {
    if (W - 1 < kThreadedWidth) return 1;
    return std::max(1, std::min({step_threads(), NODE_RANGES_MAX, W / kThreadRows}));
  }
  // A solve's work shared by n threads (1: the calling thread alone).
  void open_team(int n) {
    team_ = n;
    gen_.store(0);
    stop_.store(false);
    for (auto& sh : share_) {
      sh.claim.store(0);
      sh.done.store(0);
      sh.late = false;
    }
  }
  // Thread t (not 0) takes its share of each job until the team closes.
  // It spins a while for the next job, the jobs of a wide front coming a
  // few microseconds apart, then sleeps until one comes.
  void serve(int t) {
    uint32_t seen = 0;
    for (;;) {
      uint32_t g = gen_.load(std::memory_order_acquire);
      for (Spin spin(kSpinFor); g == seen; g = gen_.load(std::memory_order_acquire))
        if (!spin.more()) gen_.wait(seen, std::memory_order_acquire);
      seen = g;
      if (stop_.load(std::memory_order_acquire)) return;
      take_share(t, g);
    }
  }
  void close_team() {
    stop_.store(true, std::memory_order_release);
    gen_.fetch_add(1, std::memory_order_release);
    gen_.notify_all();
  }

 private:
  // The factor of the row in slot s for pivot j: its entry in the pivot
  // column brought up to date by the records it waits for, in their order.
  double factor(int32_t s, int32_t j) const {
    const double* __restrict col = pcolv_.data() + int64_t(j) * cap_;
    const double* __restrict wf = wfac_.data() + int64_t(s) * cap_;
    const int32_t* __restrict wr = wrec_.data() + int64_t(s) * cap_;
    const int32_t nw = waiting_[static_cast<std::size_t>(s)];
    double v = mat_[int64_t(s) * W_ + pcol_[static_cast<std::size_t>(j)]];
    for (int32_t t = 0; t < nw; ++t) v -= col[wr[t]] * wf[t];
    return v;
  }
  // factor(s(l), 0) for the rows in the slots s(0..kSide-1), their chains
  // side by side.
  void factors_side(const int32_t* s, double* f) const {
    const double* __restrict col = pcolv_.data();
    const int32_t c = pcol_[0];
    double v[kSide];
    const double* wf[kSide];
    const int32_t* wr[kSide];
    int32_t nw[kSide];
    int32_t n = cap_;
    for (int l = 0; l < kSide; ++l) {
      const int64_t q = s[l];
      v[l] = mat_[q * W_ + c];
      wf[l] = wfac_.data() + q * cap_;
      wr[l] = wrec_.data() + q * cap_;
      nw[l] = waiting_[static_cast<std::size_t>(q)];
      n = std::min(n, nw[l]);
    }
    // Records rise along each list: when the first n of every row are the
    // same run k0 .. k0+n-1, the chains read one entry per record.
    bool run = n > 0;
    const int32_t k0 = n > 0 ? wr[0][0] : 0;
    for (int l = 0; l < kSide && run; ++l) run = wr[l][0] == k0 && wr[l][n - 1] == k0 + n - 1;
    if (run) {
      const double* __restrict ck = col + k0;
      for (int32_t t = 0; t < n; ++t) {
        const double ct = ck[t];
        for (int l = 0; l < kSide; ++l) v[l] -= ct * wf[l][t];
      }
    } else {
      for (int32_t t = 0; t < n; ++t)
        for (int l = 0; l < kSide; ++l) v[l] -= col[wr[l][t]] * wf[l][t];
    }
    for (int l = 0; l < kSide; ++l) {
      for (int32_t t = n; t < nw[l]; ++t) v[l] -= col[wr[l][t]] * wf[l][t];
      f[l] = v[l];
    }
  }
  // One pivot: the row's waiting count after it.
  int32_t take_one(int32_t s, double f) {
    int32_t n = waiting_[static_cast<std::size_t>(s)];
    if (f != 0.0) {
      rhs_[s] -= rp_[0] * f;
      wfac(s)[n] = f;
      wrec(s)[n] = first_;
      ++n;
    }
    return n;
  }
  int32_t take_pivots(int32_t s, int32_t m, double* fac) {
    for (int32_t j = 0; j < m; ++j) fac[j] = factor(s, j);
    double r = rhs_[s];
    int32_t n = waiting_[static_cast<std::size_t>(s)];
    double* wf = wfac(s);
    int32_t* wr = wrec(s);
    for (int32_t j = 0; j < m; ++j) {
      const double f = fac[j];
      if (f == 0.0) continue;
      r -= rp_[static_cast<std::size_t>(j)] * f;
      const int32_t k = first_ + j;
      for (int32_t l = j + 1; l < m; ++l) fac[l] -= pivot_col(l)[k] * f;
      wf[n] = f;
      wr[n] = k;
      ++n;
    }
    rhs_[s] = r;
    return n;
  }
  void fit_ring(int32_t cap, std::size_t w) {
    const std::size_t c = static_cast<std::size_t>(cap);
    if (ring_.size() < c * w) ring_.assign(c * w, 0.0);
    if (wfac_.size() < c * w) {
      wfac_.resize(c * w);
      wrec_.resize(c * w);
    }
    if (rp_.size() < c) {
      rp_.resize(c);
      pcol_.resize(c);
    }
    const std::size_t t = static_cast<std::size_t>(std::max(team_, 1));
    if (rows_.size() < c * t) rows_.resize(c * t);
    if (fac_.size() < c * t) fac_.resize(c * t);
    if (pcolv_.size() < c * c) pcolv_.resize(c * c);
    cap_ = cap;
  }
  double* ring(int32_t k) { return ring_.data() + int64_t(k) * W_; }
  double* pivot_col(int32_t j) { return pcolv_.data() + int64_t(j) * cap_; }
  double* wfac(int32_t s) { return wfac_.data() + int64_t(s) * cap_; }
  int32_t* wrec(int32_t s) { return wrec_.data() + int64_t(s) * cap_; }
  // row -= fac_t * record_t over the columns c0 .. c1-1 for the row's
  // waiting pivots, in their order.
  void apply_waiting(int32_t s, int32_t c0, int32_t c1, const double** rows) {
    const int32_t nw = waiting_[static_cast<std::size_t>(s)];
    if (nw == 0) return;
    const int32_t* k = wrec(s);
    for (int32_t t = 0; t < nw; ++t) rows[t] = ring(k[t]);
    subtract_rows(mat_ + int64_t(s) * W_, rows, wfac(s), nw, c0, c1);
  }
  enum class Job { kSweep, kElement };
  // A job on the rows: by the team when the front is wide, else here.
  void run(Job job) {
    job_ = job;
    if (team_ > 1 && hi_ >= kThreadedWidth)
      team_run();
    else
      do_share(0, 1);
  }
  // A spin for a while by the clock.  It loads the flag it waits for and
  // nothing else: in a guest a pause loop can hand the core to the host.
  class Spin {
   public:
    explicit Spin(std::chrono::nanoseconds d) : until_(std::chrono::steady_clock::now() + d) {}
    bool more() { return (++n_ & 63) != 0 || std::chrono::steady_clock::now() < until_; }

   private:
    std::chrono::steady_clock::time_point until_;
    uint32_t n_ = 0;
  };
  // The calling thread is thread 0: it starts a job by a new generation,
  // takes its own share, waits a little for each other share to be claimed
  // and takes any that is not (its thread asleep or its core busy), then
  // returns when every share is done.
  void team_run() {
    const uint32_t g = gen_.load(std::memory_order_relaxed) + 1;
    gen_.store(g, std::memory_order_release);
    gen_.notify_all();
    take_share(0, g);
    Spin grace(kGrace);
    for (int i = 1; i < team_; ++i) {
      Share& sh = share_[i];
      // a thread late for the last job is not waited for
      if (!sh.late)
        while (sh.claim.load(std::memory_order_acquire) != g && grace.more()) {
        }
      sh.late = take_share(i, g);
    }
    for (int i = 1; i < team_; ++i)
      for (Spin spin(kSpinFor); share_[i].done.load(std::memory_order_acquire) != g;)
        if (!spin.more()) std::this_thread::yield();
  }
  // Share i of job g, if no thread has taken it (true: this one took it):
  // its claim goes from g - 1 to g, and its done mark to g when its rows
  // are through.
  bool take_share(int i, uint32_t g) {
    Share& sh = share_[i];
    uint32_t last = g - 1;
    if (sh.claim.load(std::memory_order_relaxed) != last ||
        !sh.claim.compare_exchange_strong(last, g, std::memory_order_acq_rel))
      return false;
    do_share(i, team_);
    sh.done.store(g, std::memory_order_release);
    return true;
  }
  // Share t of nt: the rows in slots hi_ t / nt up to hi_ (t + 1) / nt.
  // They are the same from job to job while the front keeps its width, and
  // stay in the cache of the thread that takes them.
  void do_share(int t, int nt) {
    const int32_t s0 = int32_t(int64_t(hi_) * t / nt), s1 = int32_t(int64_t(hi_) * (t + 1) / nt);
    if (job_ == Job::kSweep)
      sweep_rows(t, s0, s1);
    else
      element_rows(t, s0, s1);
  }
  // A sweep: the waiting rows a block of columns at a time, so that the
  // ring's block stays in the nearest cache while the rows pass over it.
  void sweep_rows(int t, int32_t s0, int32_t s1) {
    constexpr int32_t kBlock = 128;
    const double** rows = rows_.data() + int64_t(t) * cap_;
    for (int32_t c0 = 0; c0 < hi_; c0 += kBlock) {
      const int32_t c1 = std::min(hi_, c0 + kBlock);
      for (int32_t s = s0; s < s1; ++s) apply_waiting(s, c0, c1, rows);
    }
  }
  // The kept rows in slots s0 .. s1-1 after the element's pivots (see
  // finish_element).  For one-pivot elements the factor chains of kSide
  // rows run side by side.
  void element_rows(int t, int32_t s0, int32_t s1) {
    const int32_t m = npiv_;
    const uint8_t* use = use_.data();
    int32_t side[kSide];
    int n = 0;
    for (int32_t s = s0; s < s1; ++s) {
      if (use[s] != kActive) continue;
      if (m > 1) {
        waiting_[static_cast<std::size_t>(s)] = take_pivots(s, m, fac_.data() + int64_t(t) * cap_);
        continue;
      }
      side[n++] = s;
      if (n < kSide) continue;
      double f[kSide];
      factors_side(side, f);
      for (int l = 0; l < kSide; ++l)
        waiting_[static_cast<std::size_t>(side[l])] = take_one(side[l], f[l]);
      n = 0;
    }
    for (int l = 0; l < n; ++l)
      waiting_[static_cast<std::size_t>(side[l])] = take_one(side[l], factor(side[l], 0));
    // the pivot columns cleared once the factors are read
    for (int32_t s = s0; s < s1; ++s) {
      if (use[s] == kUnused) continue;
      double* row = mat_ + int64_t(s) * W_;
      for (int32_t j = 0; j < m; ++j) row[pcol_[static_cast<std::size_t>(j)]] = 0.0;
    }
  }

  double* mat_ = nullptr;
  double* rhs_ = nullptr;
  int32_t W_ = 0, hi_ = 0, nring_ = 0, cap_ = 0, nfree_ = 0, first_ = 0;
  // The team: thread 0 runs the elements and starts each job by a new
  // generation; each share's claim and done mark have a cache line of
  // their own.
  // How long a worker spins for the next job before it sleeps, and how
  // long thread 0 waits for a share to be claimed before it takes it.
  static constexpr std::chrono::microseconds kSpinFor{200}, kGrace{10};
  struct alignas(64) Share {
    std::atomic<uint32_t> claim{0}, done{0};
    bool late = false;  // taken by thread 0 at the last job
  };
  int team_ = 1;
  std::atomic<uint32_t> gen_{0};
  std::atomic<bool> stop_{false};
  Share share_[NODE_RANGES_MAX];
  Job job_ = Job::kSweep;
  int32_t npiv_ = 0;  // the element's pivots
  // what each slot holds: nothing, an equation that takes the pivots or a
  // prescribed one
  static constexpr uint8_t kUnused = 0, kActive = 1, kFixed = 2;
  std::vector<uint8_t> use_;
  std::vector<double> ring_, wfac_, rp_, fac_, pcolv_;
  std::vector<int32_t> slot_, free_, waiting_, wrec_, pcol_;
  std::vector<const double*> rows_;
};

// The dump of the equations listed for elimination, and the stop.
[[noreturn]] void singular(const FrontSystem& s, SlotFront& fr, int32_t e, int32_t m,
                           const int32_t* negl, int32_t P, double d) {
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
  auto kh = [&](int32_t pos) { return s.front.khed[static_cast<std::size_t>(pos - 1)]; };
  auto mat = [&](int32_t c, int32_t r) { return fr.at(r, c); };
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
    items.add(fr.rhs(negl[i]));
    rt::say(b4, items.span());
  }
  const auto [node, unknown] = node_of_equation(s.node_dof, kh(P));
  rt::fatal(
      {"Frontal solver: singular pivot " + rt::list_text({d}) + " in element " + std::to_string(e),
       "at equation " + std::to_string(kh(P)) + ", node " + std::to_string(node) + ", unknown " +
           std::to_string(unknown),
       "Program stop"});
}

// Buffers sized from the largest element and the widest front, kept from
// call to call so that no solve allocates after the first.
struct ElementBuffers {
  std::vector<double> elmat, elrhs, stored_rhs;
  std::vector<const double*> stored;
  std::vector<int32_t> elem_pos, negl;
  SlotFront front;
  void fit(int32_t neq) {
    const std::size_t n = static_cast<std::size_t>(std::max(neq, 1));
    if (elrhs.size() >= n) return;
    elmat.assign(n * n, 0.0);
    elrhs.assign(n, 0.0);
    elem_pos.assign(n, 0);
    negl.assign(2 * n, 0);
    stored_rhs.assign(2 * n, 0.0);
    stored.assign(2 * n, nullptr);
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
  int32_t* khed = f.khed.data();
  std::fill(f.front_rhs.begin(), f.front_rhs.end(), 0.0);
  std::fill(f.front_mat.begin(), f.front_mat.end(), 0.0);
  if (long_form) FR.IMATL = 0;
  const bool materials = et.size() >= 5 * nemz;
  StorePass pass(s.geo);
  const bool records = C.IDIM != 1;
  if (records) pass.begin();
  buf.fit(FR.MAXNEQ);
  SlotFront& fr = buf.front;
  fr.begin(f.front_mat.data(), f.front_rhs.data(), W, FR.MAXNEQ);
  front::StoreCursor cur;
  f.mhed[0] = 1;
  const int32_t fifth = nem / 5;
  int32_t k5 = 1, nfront = 0;
  static const rt::Format progress("(1X,/,1X,'processed element number = ',I8,' Time step = ',I5)");

  auto fixed_row = [&](int32_t I) {
    return f.fixed_eq[static_cast<std::size_t>(khed[I - 1] - 1)] == 1;
  };
  // the pre-pass's element order; the progress counts the elements done
  const front::Steps order = front::steps(s);
  // the element's values the routines read; after a renumbered solve those
  // of element NEM again, as the deck's order leaves them
  auto element_values = [&](int32_t e, int32_t npe) {
    const std::size_t i = static_cast<std::size_t>(e - 1);
    C.NPE = npe;
    C.NPSIDE = et[nemz + i];
    if (long_form) {
      EW.IM = e;
      FR.NELUSR = materials ? et[4 * nemz + i] : 0;
    }
  };
  for (int32_t step = 1; step <= nem; ++step) {
    if ((fifth >= 1 && step == k5 * fifth) || step == nem) {
      rt::say(progress, {step, C.NDT});
      ++k5;
    }
    const int32_t e = order.element(step);
    const std::size_t i = static_cast<std::size_t>(e - 1);
    const front::ElementNodes en = front::element_nodes(et, s.geo.node_list, e, inode);
    const int32_t p = et[2 * nemz + i];
    element_values(e, en.npe);
    if (records) pass.load(e);
    const int32_t need = front::element_equations(en, s.node_dof);
    if (need > static_cast<int32_t>(buf.elrhs.size()))
      buf.fit(need);  // a mesh the pre-pass did not see
    const int32_t before = nfront;
    const int32_t neq = front::activate(en, s.node_dof, inode, khed, nfront, W, buf.elem_pos.data(),
                                        [&](int32_t nf) { overflow(long_form, e, nf); });
    fr.take(before + 1, nfront, fixed_row);
    std::fill_n(buf.elmat.begin(), int64_t(neq) * neq, 0.0);
    std::fill_n(buf.elrhs.begin(), neq, 0.0);
    elem(ElementCall{e, p, neq,
                     std::span<double>(buf.elmat.data(), static_cast<std::size_t>(neq) * neq),
                     std::span<double>(buf.elrhs.data(), static_cast<std::size_t>(neq)), s.eq_sol});

    // assembly, with a check that the routine gave numbers
    const int32_t* pos = buf.elem_pos.data();
    for (int32_t r = 0; r < neq; ++r) fr.bring_up(pos[r]);
    for (int32_t r = 0; r < neq; ++r) {
      double* row = fr.row(pos[r]);
      const double* er = buf.elmat.data() + int64_t(r) * neq;
      double bad = buf.elrhs[static_cast<std::size_t>(r)];
      for (int32_t c = 0; c < neq; ++c) {
        row[fr.slot(pos[c])] += er[c];
        bad += er[c] * 0.0;
      }
      if (!std::isfinite(bad))
        rt::fatal({"Frontal solver: the element routine of element " + std::to_string(e) +
                       " gives a coefficient that is not a number in its equation " +
                       std::to_string(r + 1),
                   "Program stop"});
      fr.rhs(pos[r]) += buf.elrhs[static_cast<std::size_t>(r)];
    }

    // prescribed equations become unit equations (only the element's rows
    // changed: the others are unit equations from an earlier element, and no
    // pivot is applied to them)
    for (int32_t r = 0; r < neq; ++r) {
      const int32_t q = pos[r];
      if (!fixed_row(q)) continue;
      std::fill_n(fr.row(q), fr.width(), 0.0);
      fr.at(q, q) = 1.0;
      fr.rhs(q) = s.eq_sol[static_cast<std::size_t>(khed[q - 1] - 1)];
    }

    int32_t* negl = buf.negl.data();
    const int32_t m =
        front::elimination_list(en, step, s.node_dof, order.last, f.fixed_eq, inode, pos, negl);

    // The pivots of this element, each applied to the other pivot rows
    // (which the store takes as they stand after the last of them).
    fr.make_room(m);
    const int32_t hi = fr.width();
    for (int32_t j = 0; j < m; ++j) {
      int32_t P = negl[j];
      double d = fr.at(P, P);
      if (std::abs(d) < TINY) {
        int32_t k = j + 1;
        if (j < m - 1)
          while (k < m && std::abs(fr.at(negl[k], negl[k])) < SOUND) ++k;
        if (j == m - 1 || k == m) singular(s, fr, e, m, negl, P, d);
        std::swap(negl[j], negl[k]);
        P = negl[j];
        d = fr.at(P, P);
      }
      double* prow = fr.row(P);
      const double inv = 1.0 / d;
      scale_row(prow, inv, hi);
      fr.rhs(P) /= d;
      const double rp = fr.rhs(P);
      fr.record(j, P, rp);
      const int32_t sp = fr.slot(P);
      for (int32_t q = 0; q < m; ++q) {
        const int32_t I = negl[q];
        if (I == P || fixed_row(I)) continue;
        double* irow = fr.row(I);
        const double fac = irow[sp];
        if (fac == 0.0) continue;
        fr.rhs(I) -= rp * fac;
        const double* pr = prow;
        subtract_rows(irow, &pr, &fac, 1, 0, hi);
      }
    }

    for (int32_t j = 0; j < m; ++j) {
      buf.stored[static_cast<std::size_t>(j)] = fr.row(negl[j]);
      buf.stored_rhs[static_cast<std::size_t>(j)] = fr.rhs(negl[j]);
    }
    front::FRONT_STORE(m, nfront, negl, buf.stored.data(), fr.slots(), buf.stored_rhs.data(), f,
                       cur);

    int32_t* keep = f.keep_pos.data();
    const int32_t K = front::kept_positions(nfront, negl, m, keep);
    if (step == nem) {
      if (order.elem)
        element_values(nem, front::element_nodes(et, s.geo.node_list, nem, inode).npe);
      front::finish_solve(nfront - m, K > 0 ? khed[keep[0] - 1] : 0, s, cur);
      return;
    }

    // The rows that stay take all pivots of the element, the front is
    // narrowed to the kept positions.
    fr.finish_element(m, negl);
    fr.compact(keep, K);
    for (int32_t j = 1; j <= K; ++j) khed[j - 1] = khed[keep[j - 1] - 1];
    nfront = nfront < 1 ? 0 : K;
  }
}

// The figures of the system solved made current again (another may have
// been prepared since); the long form's material figures are left as they
// are (the solve writes the largest change's location itself).
void use_figures(const FrontFigures& f) {
  if (f.MAXWAV == 0) return;  // arrays not made by the layout
  const int32_t imatl = FR.IMATL, nelusr = FR.NELUSR;
  FR = f;
  FR.IMATL = imatl;
  FR.NELUSR = nelusr;
}

// Each driver keeps its own element buffers.  A wide front's rows are
// shared out to a team of threads for each element and each sweep: thread 0
// runs the solve, the others serve it; a stop in the solve ends the team
// before it goes on.
template <int Member, bool LongForm>
void drive(const FrontSystem& s, const ElementRoutine& elem) {
  static ElementBuffers buf;
  use_figures(s.front.figures);
#ifdef _OPENMP
  const int team = SlotFront::team_for(FR.MAXWAV);
#else
  const int team = 1;  // no team without the threads
#endif
  buf.front.open_team(team);
  if (team == 1) {
    front_solve(s, elem, LongForm, buf);
    return;
  }
#ifdef _OPENMP
  std::exception_ptr stop;
#pragma omp parallel num_threads(team)
  {
    // the team the runtime gave (fewer under a thread limit or inside a
    // region): no share waits for a thread that never starts
#pragma omp single
    buf.front.open_team(omp_get_num_threads());
    if (omp_get_thread_num() == 0) {
      try {
        front_solve(s, elem, LongForm, buf);
      } catch (...) {
        stop = std::current_exception();
      }
      buf.front.close_team();
    } else {
      buf.front.serve(omp_get_thread_num());
    }
  }
  if (stop) std::rethrow_exception(stop);
#endif
}

}  // namespace

void FRONT_INC(const FrontSystem& s, ElementRoutine elem) { drive<0, false>(s, elem); }
void FRONT_GRID(const FrontSystem& s, ElementRoutine elem) { drive<1, false>(s, elem); }
void FRONT_HEAT(const FrontSystem& s, ElementRoutine elem) { drive<2, true>(s, elem); }
void FRONT_USER(const FrontSystem& s, ElementRoutine elem) { drive<3, true>(s, elem); }

}  // namespace tharsil
