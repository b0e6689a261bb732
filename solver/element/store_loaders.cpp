// Record loaders, the per-step element pass and the recomputing mode.  These
// run for every element on every pass of every step: no allocation and no
// formatted I/O on the normal path (the messages are for stops only).
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

namespace {

constexpr int LD = MAXNPE;

// n doubles from s to d, four at a time in fixed-size copies (a loop of
// single copies becomes a library call per vector, dearer than the copy for
// a few nodes).
inline void copy_few(double* __restrict d, const double* __restrict s, int32_t n) {
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) std::memcpy(d + k, s + k, 4 * sizeof(double));
  if (k < n) d[k] = s[k];
  if (k + 1 < n) d[k + 1] = s[k + 1];
  if (k + 2 < n) d[k + 2] = s[k + 2];
}

// The four vectors of a record of n nodes into the workspace.
inline void copy_vectors(int32_t n, const double* r) {
  copy_few(EW.A1J.data(), r, n);
  copy_few(EW.B1J.data(), r + n, n);
  copy_few(EW.C1J.data(), r + 2 * n, n);
  copy_few(EW.D1J.data(), r + 3 * n, n);
}

[[noreturn]] void bad_record(int64_t p, int64_t len, int64_t size, int32_t n) {
  rt::fatal({"Shape-function record of " + std::to_string(len) + " doubles (" + std::to_string(n) +
                 " nodes) at position " + std::to_string(p) + " lies outside the store of " +
                 std::to_string(size) + " doubles",
             "Program stop"});
}

// The record at store[p..], checked to lie inside the store; p advanced past it.
template <class T>
inline T* record_at(const RecordLayout& lay, std::span<T> store, int32_t n, int64_t& p) {
  const int64_t len = lay.length(n);
  if (n < 0 || n > MAXNPE || p < 0 || p + len > static_cast<int64_t>(store.size()))
    bad_record(p, len, static_cast<int64_t>(store.size()), n);
  T* r = store.data() + p;
  p += len;
  return r;
}

// Loads the record at store[p..] by the layout; p advanced past it.
inline void load_at(const RecordLayout& lay, std::span<const double> store, int32_t n, int64_t& p) {
  read_record(lay, n, record_at(lay, store, n, p));
}

RecordLayout layout_2d_planar(const ElementUse& use) {
  return record_layout(use, 2, C.IVSCO, use.conserved ? C.IAXIAL : 0, C.ISIMPL);
}

RecordLayout layout_2d_axial(const ElementUse& use) {
  return record_layout(use, 2, C.IVSCO, 1, C.ISIMPL);
}

RecordLayout layout_dim(const ElementUse& use, int32_t dim) {
  return record_layout(use, dim, C.IVSCO, C.IAXIAL, C.ISIMPL);
}

[[noreturn]] void pass_failed(const std::string& why) {
  rt::fatal({"Shape functions from \"" + rt::units::file_name(U.ISHPU[0]) + "\": " + why,
             "Program stop"});
}

}  // namespace

int64_t read_record(const RecordLayout& lay, int32_t n, const double* rec) {
  const double* __restrict r = rec;
  copy_vectors(n, r);
  r += 4 * n;
  for (int t = 0; t < lay.count; ++t) {
    const int8_t it = lay.item[static_cast<std::size_t>(t)];
    if (it == REC_VOLUME) {
      EW.VOLUME = *r++;
    } else if (it == REC_YAVG) {
      EW.YAVG = *r++;
    } else {
      // the record runs row by row, the slot column by column: fill each
      // column from the record's stride-n entries
      double* __restrict m = EW.SHPMAT[static_cast<std::size_t>(it)].data();
      for (int j = 0; j < n; ++j) {
        double* __restrict col = m + LD * j;
        const double* src = r + j;
        for (int i = 0; i < n; ++i) col[i] = src[i * n];
      }
      r += n * n;
    }
  }
  return r - rec;
}

// ------------------------------------------------------------ the loaders ---

void SHPLD1(const ElementUse& use, std::span<const double> store, int32_t n, int64_t& p) {
  load_at(layout_dim(use, 1), store, n, p);
}
void SHPLD2(const ElementUse& use, std::span<const double> store, int32_t n, int64_t& p) {
  load_at(layout_2d_planar(use), store, n, p);
}
void SHPLDA(const ElementUse& use, std::span<const double> store, int32_t n, int64_t& p) {
  load_at(layout_2d_axial(use), store, n, p);
}
void SHPLD3(const ElementUse& use, std::span<const double> store, int32_t n, int64_t& p) {
  load_at(layout_dim(use, 3), store, n, p);
}
void SHPLD1_B(const ElementUse& use, std::span<const double> store, int64_t& p, int32_t n) {
  load_at(layout_dim(use, 1), store, n, p);
}
void SHPLD2_B(const ElementUse& use, std::span<const double> store, int64_t& p, int32_t n) {
  load_at(layout_2d_planar(use), store, n, p);
}
void SHPLDA_B(const ElementUse& use, std::span<const double> store, int64_t& p, int32_t n) {
  load_at(layout_2d_axial(use), store, n, p);
}
void SHPLD3_B(const ElementUse& use, std::span<const double> store, int64_t& p, int32_t n) {
  load_at(layout_dim(use, 3), store, n, p);
}

// ------------------------------------------------------------ recompute ---

void SHPCALC(const ElementUse& use, std::span<const double> coords,
             std::span<const int32_t> node_list, int32_t s) {
  const int32_t dim = C.IDIM, n = C.NPE;
  EW.YAVG = 0.0;
  if (n < 0 || n > MAXNPE || s < 0 ||
      static_cast<int64_t>(s) + n > static_cast<int64_t>(node_list.size()))
    rt::fatal({"Recomputing element " + std::to_string(EW.IM) + ": its " + std::to_string(n) +
                   " nodes from node-list entry " + std::to_string(int64_t{s} + 1) +
                   " lie outside the node list of " + std::to_string(node_list.size()) + " entries",
               "Program stop"});
  const int64_t nodes = dim > 0 ? static_cast<int64_t>(coords.size()) / dim : 0;
  double sum = 0.0;
  for (int k = 1; k <= n; ++k) {
    const int32_t m = node_list[static_cast<std::size_t>(s + k - 1)];
    if (m < 1 || m > nodes)
      rt::fatal({"Recomputing element " + std::to_string(EW.IM) + ": local node " +
                     std::to_string(k) + " is node " + std::to_string(m) +
                     ", which has no coordinates",
                 "Program stop"});
    const std::size_t o = static_cast<std::size_t>(m - 1) * static_cast<std::size_t>(dim);
    EW.XX(k) = coords[o];
    if (dim >= 2) EW.YY(k) = coords[o + 1];
    if (dim >= 3) EW.ZZ(k) = coords[o + 2];
    sum += dim == 1 ? EW.XX(k) : EW.YY(k);
  }
  const double mean = n > 0 ? sum / n : 0.0;
  if (dim == 2) EW.YAVG = mean;
  clear_record(record_layout(use), n);
  EW.NPE = n;
  if (n == 0) {
    EW.VOLUME = 0.0;
  } else if (!run_element_routine(dim, n, use)) {
    rt::fatal({"Element " + std::to_string(EW.IM) + " has " + std::to_string(n) + " nodes: no " +
                   std::to_string(dim) + "-dimensional element routine integrates that kind",
               "Program stop"});
  }
  if (dim == 1) EW.YAVG = mean;
}

// ------------------------------------------------------------ the pass ---

void StorePass::begin() {
  lay_ = record_layout(a_.use);
  slot_m_.fill(-1);
  vol_m_ = yavg_m_ = -1;
  whole_ = false;
  int16_t mats = 0, scalars = 0;
  for (int t = 0; t < lay_.count; ++t) {
    const int8_t it = lay_.item[static_cast<std::size_t>(t)];
    if (it == REC_VOLUME) {
      vol_m_ = mats;
      vol_s_ = scalars++;
    } else if (it == REC_YAVG) {
      yavg_m_ = mats;
      yavg_s_ = scalars++;
    } else {
      if (it < 3) whole_ = true;
      if (it >= 0 && it < kSlotsAt) {
        slot_m_[static_cast<std::size_t>(it)] = mats;
        slot_s_[static_cast<std::size_t>(it)] = scalars;
      }
      ++mats;
    }
  }
  mode_ = C.NSTOR;
  nem_ = C.NEM;
  last_ = 0;
  k_ = 0;
  c_ = 0;
  p_ = 0;
  if (nem_ < 0 || static_cast<int64_t>(a_.elem_table.size()) < 4 * int64_t{nem_})
    rt::fatal({"Element pass: the element table holds " + std::to_string(a_.elem_table.size()) +
                   " words where " + std::to_string(4 * int64_t{nem_}) + " are needed",
               "Program stop"});
  if (mode_ == 1) {
    if (!rt::units::is_open(U.ISHPU[0])) pass_failed("the file is not open");
    rt::units::rewind(U.ISHPU[0]);
  }
}

double* StorePass::locate(int32_t e) {
  if (e < 1 || e > nem_)
    rt::fatal({"Element pass: element " + std::to_string(e) + " does not exist (" +
                   std::to_string(nem_) + " elements)",
               "Program stop"});
  const std::size_t nem = static_cast<std::size_t>(nem_);
  const std::size_t i = static_cast<std::size_t>(e - 1);
  const int32_t n = a_.elem_table[i];
  C.NPE = n;
  EW.NPE = n;
  EW.IM = e;
  double* rec = nullptr;
  switch (mode_) {
    case 0: {
      int64_t p = a_.elem_table[3 * nem + i];
      rec = record_at(lay_, a_.store, n, p);
      break;
    }
    case 1: {
      if (e != last_ + 1)
        rt::fatal({"Element pass: element " + std::to_string(e) + " asked for after element " +
                       std::to_string(last_) + "; the s9 blocks are read strictly in order",
                   "Program stop"});
      if (k_ < e) {
        int32_t head[2] = {0, 0};
        if (rt::units::read_bytes(U.ISHPU[0], head, sizeof head) != rt::units::Result::Ok)
          pass_failed("the file ends before the block of element " + std::to_string(e));
        const int64_t cap = std::min<int64_t>(C.NSHPBF, static_cast<int64_t>(a_.store.size()));
        if (head[1] < 0 || head[1] > cap)
          pass_failed("a block of " + std::to_string(head[1]) +
                      " doubles does not fit the buffer of " + std::to_string(cap));
        if (head[0] < e)
          pass_failed("the block read for element " + std::to_string(e) + " ends at element " +
                      std::to_string(head[0]));
        if (rt::units::read_bytes(U.ISHPU[0], a_.store.data(),
                                  static_cast<std::size_t>(head[1]) * 8) != rt::units::Result::Ok)
          pass_failed("the file ends inside the block of element " + std::to_string(e));
        k_ = head[0];
        c_ = head[1];
        p_ = 0;
      }
      rec = record_at(lay_, a_.store.first(static_cast<std::size_t>(c_)), n, p_);
      break;
    }
    default: {
      const int32_t s = a_.elem_table[2 * nem + i];
      SHPCALC(a_.use, a_.coords, a_.node_list, s);
      break;
    }
  }
  last_ = e;
  return rec;
}

void StorePass::load(int32_t e) {
  if (const double* rec = locate(e)) read_record(lay_, C.NPE, rec);
}

double StorePass::volume(const double* rec) const {
  const int64_t n = C.NPE;
  return vol_m_ < 0 ? EW.VOLUME : rec[4 * n + vol_m_ * n * n + vol_s_];
}

double* StorePass::load_vectors(int32_t e) {
  double* rec = locate(e);
  if (!rec) return nullptr;
  const int32_t n = C.NPE;
  if (whole_) {
    read_record(lay_, n, rec);
    return nullptr;
  }
  copy_vectors(n, rec);
  const int64_t nn = int64_t{n} * n;
  EW.VOLUME = volume(rec);
  if (yavg_m_ >= 0) EW.YAVG = rec[4 * n + yavg_m_ * nn + yavg_s_];
  return rec;
}

}  // namespace tharsil
