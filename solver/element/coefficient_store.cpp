// Record layouts, the choice of storage mode, the shape restart and the end
// of the s9 file.
#include "solver/element/coefficient_store.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/record_length.hpp"
#include "solver/element/element_kinds.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

namespace {

struct LayoutBuilder {
  RecordLayout l;
  LayoutBuilder& slots(std::initializer_list<int8_t> s) {
    for (int8_t v : s) {
      l.item[static_cast<std::size_t>(l.count++)] = v;
      ++l.matrices;
    }
    return *this;
  }
  LayoutBuilder& volume() { return scalar(REC_VOLUME); }
  LayoutBuilder& yavg() { return scalar(REC_YAVG); }
  LayoutBuilder& scalar(int8_t v) {
    l.item[static_cast<std::size_t>(l.count++)] = v;
    ++l.scalars;
    return *this;
  }
};

[[noreturn]] void restore_failed(const std::string& why) {
  rt::fatal({"The saved shape functions on \"" + rt::units::file_name(U.ISHPU[0]) +
                 "\" cannot be used for this run:",
             why, "Run without the shape restart (rest) to integrate them afresh.",
             "Program stop"});
}

}  // namespace

RecordLayout record_layout(const ElementUse& use, int32_t idim, int32_t ivsco, int32_t iaxial,
                           int32_t isimpl) {
  LayoutBuilder b;
  const bool inco = use.incompressible;
  const bool averaged = ivsco == 0 && use.dissipation_slots;
  if (idim == 1) {
    b.slots({18, 3, 9, 12, 0}).volume().yavg();
  } else if (idim == 2) {
    if (use.conserved) {
      if (averaged) b.slots({3, 4});
      if (ivsco == 1) b.slots({3, 4, 6, 9, 10});
      b.volume().yavg();
      if (iaxial == 1 || isimpl >= 2) b.slots({18});
    } else if (iaxial == 1) {
      b.slots({3, 4, 6, 9, 10, 18, 16, 17, 14, 7, 8, 5}).volume();
      if (inco) b.slots({12, 13, 15, 11});
    } else {
      b.slots({3, 4, 6, 9, 10}).volume();
      if (inco) b.slots({18, 12, 13, 15});
    }
  } else {
    if (use.conserved) {
      if (averaged) b.slots({3, 4, 5});
      if (ivsco == 1) b.slots({3, 4, 5, 6, 7, 8, 9, 10, 11});
      if (isimpl >= 2) b.slots({18});
      b.volume();
    } else {
      b.slots({3, 4, 5, 6, 7, 8, 9, 10, 11}).volume();
      if (inco) b.slots({18, 12, 13, 14, 15, 16, 17});
    }
  }
  return b.l;
}

RecordLayout record_layout(const ElementUse& use, const Control& c) {
  return record_layout(use, c.IDIM, c.IVSCO, c.IAXIAL, c.ISIMPL);
}

int64_t write_record(const RecordLayout& lay, int32_t n, double* out) {
  double* o = out;
  for (const NodeVec* v : {&EW.A1J, &EW.B1J, &EW.C1J, &EW.D1J})
    for (int k = 0; k < n; ++k) *o++ = v->v[static_cast<std::size_t>(k)];
  for (int t = 0; t < lay.count; ++t) {
    const int8_t it = lay.item[static_cast<std::size_t>(t)];
    if (it == REC_VOLUME) {
      *o++ = EW.VOLUME;
    } else if (it == REC_YAVG) {
      *o++ = EW.YAVG;
    } else {
      const Mat27& m = EW.SHPMAT[static_cast<std::size_t>(it)];
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) *o++ = m(i, j);
    }
  }
  return o - out;
}

void clear_record(const RecordLayout& lay, int32_t n) {
  for (NodeVec* v : {&EW.A1J, &EW.B1J, &EW.C1J, &EW.D1J})
    for (int k = 0; k < n; ++k) v->v[static_cast<std::size_t>(k)] = 0.0;
  for (int t = 0; t < lay.count; ++t) {
    const int8_t it = lay.item[static_cast<std::size_t>(t)];
    if (it == REC_VOLUME) {
      EW.VOLUME = 0.0;
    } else if (it >= 0) {
      Mat27& m = EW.SHPMAT[static_cast<std::size_t>(it)];
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) m(i, j) = 0.0;
    }
  }
}

// ------------------------------------------------------------ mode choice ---

StorePlan plan_store(int64_t start, const StoreRules& rules) {
  const int64_t ntol = C.NTOL, memtol = C.MEMTOL;
  const int64_t ndoub = std::max<int64_t>(C.NDOUB, 1);
  const int64_t maxw = C.MAXWORDS;
  StorePlan plan;
  const int64_t preset = rules.first_blocks * ntol;
  plan.nshpbf = preset;
  plan.ncon = memtol;

  auto insufficient = [&](int64_t needed) {
    rt::fatal({"Insufficient memory for the element coefficient store:",
               "words needed = " + std::to_string(needed) + "  (store slice from word " +
                   std::to_string(start) + ", " + std::to_string(rules.reserve) +
                   " words kept free)",
               "words free   = " + std::to_string(maxw - start) +
                   "  (MAXWORDS = " + std::to_string(maxw) + ")",
               "Program stop"});
  };

  // The least words the slice runs with: the whole store (unless the deck
  // asks for streaming), or the smallest buffer the streamed mode takes.
  const auto least = [&] {
    const int64_t cap = (std::numeric_limits<int32_t>::max() / std::max<int64_t>(ntol, 1)) * ntol;
    const int64_t streamed =
        rules.fit_buffer ? 2 * ntol * ndoub : std::max(std::min(preset, cap), ntol) * ndoub;
    return rules.reserve + (C.MEMORY == 1 ? streamed : std::min(streamed, memtol * ndoub));
  };

  int64_t free = maxw - start;
  if (free < rules.reserve) {
    if (!rules.recompute) insufficient(least());
    C.MEMORY = 2;
    rt::say(" Too little work space is left for the finite element shape functions:");
    rt::say(rt::list_text({"start word =", static_cast<long long>(start),
                           " MAXWORDS =", static_cast<long long>(maxw), " MEMORY =", C.MEMORY}));
  }
  if (C.MEMORY == 2 && rules.recompute) {
    plan.nstor = 2;
    plan.words = 2;
  } else {
    free -= rules.reserve;
    if (free < memtol * ndoub || C.MEMORY == 1) {
      plan.nstor = 1;
      if (ntol <= 0) {
        plan.nshpbf = 0;
      } else {
        if (rules.fit_buffer) plan.nshpbf = (free / (ntol * ndoub) - 1) * ntol;
        // a block's length travels as a four-byte integer
        const int64_t cap = (std::numeric_limits<int32_t>::max() / ntol) * ntol;
        plan.nshpbf = std::min(plan.nshpbf, cap);
        if (plan.nshpbf < ntol || plan.nshpbf * ndoub > free) insufficient(least());
      }
      plan.ncon = plan.nshpbf;
      plan.words = plan.nshpbf * ndoub;
    } else {
      plan.nstor = 0;
      plan.words = memtol * ndoub;
    }
  }
  C.NSTOR = plan.nstor;
  C.NSHPBF = plan.nshpbf;
  C.NCON = plan.ncon;
  return plan;
}

// ---------------------------------------------------------- element routines ---

bool run_element_routine(int32_t dim, int32_t n, const ElementUse& use, bool plane_subsets) {
  const NodeVec &X = EW.XX, &Y = EW.YY, &Z = EW.ZZ;
  if (dim == 1) {
    switch (n) {
      case 2:
        C.icheck == 0 ? ELEM_L2(X, use) : LINE2_RAD(X, use);
        return true;
      case 3:
        ELEM_L3(X, use);
        return true;
      case 4:
        ELEM_L4(X, use);
        return true;
      default:
        return false;
    }
  }
  if (dim == 2) {
    switch (n) {
      case 3:
        ELEM_T3(X, Y, use);
        return true;
      case 4:
        ELEM_Q4(X, Y, use);
        return true;
      case 5:
        ELEM_Q5(X, Y, use);
        return true;
      case 6:
        ELEM_T6(X, Y, use);
        return true;
      case 7:
        ELEM_T7(X, Y, use);
        return true;
      case 8:
        ELEM_Q8(X, Y, use);
        return true;
      case 9:
        ELEM_Q9(X, Y, use);
        return true;
      case 10:
        if (!plane_subsets) return false;
        ELEM_T10(X, Y, use);
        return true;
      case 12:
        if (!plane_subsets) return false;
        ELEM_Q12(X, Y, use);
        return true;
      default:
        return false;
    }
  }
  if (dim == 3) {
    switch (n) {
      case 4:
        Tri4d(X, Y, Z, use);
        return true;
      case 5:
        Tri5d(X, Y, Z, use);
        return true;
      case 6:
        tri6d(X, Y, Z, use);
        return true;
      case 8:
        ELEM_HE8(X, Y, Z, use);
        return true;
      case 10:
        tri10d(X, Y, Z, use);
        return true;
      case 13:
        ELEM_PY13(X, Y, Z, use);
        return true;
      case 15:
        Q4D15(X, Y, Z, use);
        return true;
      case 18:
        TRI18D(X, Y, Z, use);
        return true;
      case 20:
        ELEM_HE20(X, Y, Z, use);
        return true;
      case 27:
        ELEM_HE27(X, Y, Z, use);
        return true;
      default:
        return false;
    }
  }
  return false;
}

// ------------------------------------------------------------ dispatch ---

bool BUILD_STORE(StoreFamily family, const StoreArrays& a) {
  if (C.IRESSH != 0) {
    if (C.NSTOR == 0 || C.NSTOR == 1) RESTORE_STORE(a);
    return C.NSTOR != 2;
  }
  if (C.NSTOR != 0 && C.NSTOR != 1) return false;
  const bool disk = C.NSTOR == 1;
  switch (C.IDIM) {
    case 1:
      if (family == StoreFamily::Field) return false;
      disk ? SHP2D(a) : SHPST1_MEM(a);
      return true;
    case 2: {
      const bool axial =
          C.IAXIAL == 1 && (family == StoreFamily::Field || family == StoreFamily::ArtComp);
      if (axial)
        disk ? SHPSTA_DISK(a) : SHPSTA_MEM(a);
      else
        disk ? SHPST2_DISK(a) : SHPST2_MEM(a);
      return true;
    }
    case 3:
      if (family == StoreFamily::Conical) return false;
      disk ? SHPST3_DISK(a) : SHPST3_MEM(a);
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------- shape restart ---

void RESTORE_STORE(const StoreArrays& a) {
  const int32_t nem = C.NEM;
  const int unit = U.ISHPU[0];
  if (nem < 0 || static_cast<int64_t>(a.elem_table.size()) < 4 * int64_t{nem})
    rt::fatal({"Shape restart: the element table holds " + std::to_string(a.elem_table.size()) +
                   " words where " + std::to_string(4 * int64_t{nem}) + " are needed",
               "Program stop"});
  auto npe = [&](int32_t e) {
    const int32_t n = a.elem_table[static_cast<std::size_t>(e - 1)];
    if (n < 0 || n > MAXNPE)
      rt::fatal(
          {"Shape restart: element " + std::to_string(e) + " has " + std::to_string(n) + " nodes",
           "Program stop"});
    return n;
  };
  if (!rt::units::is_open(unit)) restore_failed("the file is not open");
  rt::units::rewind(unit);
  unsigned char probe = 0;

  if (C.NSTOR == 0) {
    int64_t total = 0;
    for (int32_t e = 1; e <= nem; ++e) {
      if (total > std::numeric_limits<int32_t>::max())
        rt::fatal({"Shape restart: record positions beyond four-byte integers", "Program stop"});
      a.elem_table[static_cast<std::size_t>(3 * int64_t{nem} + e - 1)] =
          static_cast<int32_t>(total);
      total += shprec_length(npe(e));
    }
    if (total != C.MEMTOL)
      restore_failed("the mesh needs " + std::to_string(total) +
                     " doubles of shape functions, the element section counted MEMTOL = " +
                     std::to_string(C.MEMTOL));
    if (static_cast<int64_t>(a.store.size()) < total)
      rt::fatal({"Shape restart: the store slice holds " + std::to_string(a.store.size()) +
                     " doubles where " + std::to_string(total) + " are needed",
                 "Program stop"});
    const auto got =
        rt::units::read_bytes(unit, a.store.data(), static_cast<std::size_t>(total) * 8);
    if (got != rt::units::Result::Ok)
      restore_failed("it holds fewer than the " + std::to_string(total) + " doubles (" +
                     std::to_string(total * 8) + " bytes) this mesh needs");
    if (rt::units::read_bytes(unit, &probe, 1) != rt::units::Result::End)
      restore_failed("it holds more than the " + std::to_string(total) + " doubles (" +
                     std::to_string(total * 8) + " bytes) this mesh needs");
    return;
  }

  // Mode 1: the block sequence, each block's records whole and in order.
  const int64_t cap = std::min<int64_t>(C.NSHPBF, static_cast<int64_t>(a.store.size()));
  int32_t covered = 0;
  bool any = false;
  int32_t block = 0;
  while (!any || covered < nem) {
    int32_t head[2] = {0, 0};
    ++block;
    if (rt::units::read_bytes(unit, head, sizeof head) != rt::units::Result::Ok)
      restore_failed("it ends before the block of element " + std::to_string(covered + 1));
    any = true;
    const int32_t k = head[0], c = head[1];
    if (c < 0 || c > cap)
      restore_failed("block " + std::to_string(block) + " holds " + std::to_string(c) +
                     " doubles, more than the buffer of " + std::to_string(cap));
    if (nem > 0 && k <= covered)
      restore_failed("block " + std::to_string(block) + " names element " + std::to_string(k) +
                     " as its last, after element " + std::to_string(covered));
    const int32_t last = std::min(k, nem);
    int64_t need = 0;
    for (int32_t e = covered + 1; e <= last; ++e) need += shprec_length(npe(e));
    if (need != c)
      restore_failed("block " + std::to_string(block) + " (elements " +
                     std::to_string(covered + 1) + " to " + std::to_string(last) + ") holds " +
                     std::to_string(c) + " doubles where this mesh needs " + std::to_string(need));
    if (rt::units::read_bytes(unit, a.store.data(), static_cast<std::size_t>(c) * 8) !=
        rt::units::Result::Ok)
      restore_failed("it ends inside block " + std::to_string(block));
    covered = last;
  }
  if (rt::units::read_bytes(unit, &probe, 1) != rt::units::Result::End)
    restore_failed("it holds more blocks than the " + std::to_string(nem) +
                   " elements of this mesh need");
  rt::units::rewind(unit);
}

void CLOSE_STORE_FILE() {
  const int unit = U.ISHPU[0];
  if (!rt::units::is_open(unit)) return;
  rt::units::close(unit, C.ISAVSH == 1 ? rt::units::Disp::Keep : rt::units::Disp::Delete);
}

void say_recompute_notice() {
  rt::say_note({"The shape functions are calculated on every time step",
                "Total simulation time will be longer ! ", "", "If you added more RAM or hardisk",
                "Then all the shape functions can be put in RAM or ", "stored in the hardisk",
                "and the shape functions are only calculated once",
                "Total simulation time may reduce very much"});
}

void say_input_memory() {
  static const rt::Format f("(A,I12,' words')");
  rt::say_note({rt::format_text(f, {"Memory used to store input data =", C.MEMINP})});
}

void build_store_noted(StoreFamily family, const StoreArrays& a, bool spaced) {
  say_input_memory();
  build_store_finishing(family, a, spaced);
}

void build_store_finishing(StoreFamily family, const StoreArrays& a, bool spaced) {
  rt::say_note({"Finishing process of input data"});
  if (C.NSTOR == 2) {
    say_recompute_notice();
    return;
  }
  rt::say_note({"Integration of finite element shape functions "});
  BUILD_STORE(family, a);
  if (spaced)
    rt::say_note({"Finish finite element integration", "",
                  "Handling boundary elements for normal direction"});
  else
    rt::say_note(
        {"Finish finite element integration", "Handling boundary elements for normal direction"});
}

}  // namespace tharsil
