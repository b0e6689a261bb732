// The FORMAT interpreter's shared pieces: the parsed form of a format (a flat
// list of nodes, groups as Begin/End pairs) and the walk over it that hands
// out one data descriptor per item.  Used by the parser, the writer and the
// reader (format_parse.cpp, format_write.cpp, format_read.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/format.hpp"

namespace rt {

namespace fmt {

enum class Op : uint8_t {
  // data edit descriptors
  I,
  F,
  E,
  D,
  ES,
  G,
  A,
  L,
  // control edit descriptors
  X,
  T,
  TL,
  TR,
  Slash,
  Colon,
  Lit,
  P,
  BN,
  BZ,
  S,
  SP,
  SS,
  // group brackets and the closing parenthesis of the whole format
  Begin,
  End,
  Stop,
};

constexpr bool is_data(Op op) { return op <= Op::L; }

// The data descriptors' names, in the order of Op.
inline constexpr const char* kDataOpNames[] = {"I", "F", "E", "D", "ES", "G", "A", "L"};

inline const char* op_name(Op op) { return is_data(op) ? kDataOpNames[static_cast<int>(op)] : "?"; }

struct Node {
  explicit Node(Op o) : op(o) {}
  Op op;
  int rep = 1;  // repeat count: data descriptors, '/', groups
  int w = -1;   // field width (-1: none given)
  int d = -1;   // decimals; minimum digits m for Iw.m
  int e = -1;   // exponent digits (-1: none given)
  int n = 0;    // X/T/TL/TR count, P scale factor, group partner index
  std::string lit;
};

constexpr int kMaxDepth = 32;       // nesting of parenthesised groups
constexpr int kMaxDigits = 999;     // bound on d and e: keeps conversion buffers fixed
constexpr int kMaxScale = 99;       // bound on |k| of kP
constexpr int kMaxCount = 1000000;  // bound on widths, counts and positions

// Moves the column `pos` for a position edit (X, TR, TL, T); false for any
// other node.
inline bool position_edit(const Node& n, size_t& pos) {
  switch (n.op) {
    case Op::X:
    case Op::TR:
      pos += size_t(n.n);
      return true;
    case Op::TL:
      pos = size_t(n.n) > pos ? 0 : pos - size_t(n.n);
      return true;
    case Op::T:
      pos = size_t(n.n - 1);
      return true;
    default:
      return false;
  }
}

// The fast form of a format that needs only fixed fields written left to
// right (I, F, E, ES, D, A, nX, kP, literals, groups): its nodes with the
// groups unrolled, built once when the format is parsed, of Steps
// (format.hpp: an rt::Field keeps its own).

struct Plan {
  bool ok = false;
  std::vector<Step> steps;
  size_t revert = 0;  // the step where reversion resumes
  std::string lits;   // the literals' text
};

// Number cores of the general interpreter: the text of a field without its
// padding (see format_write.cpp).
bool special_core(std::string& core, double x, int w, bool plus);
void fixed_core(std::string& core, double x, int w, int d, int k, bool plus);
bool exp_core(std::string& core, double x, int w, int d, int e, int k, char letter, bool es,
              bool plus);
void int_core(std::string& core, int64_t v, int m, bool plus);

// The same texts as fixed_core (scale 0) and exp_core for finite x, written
// at `out` (room for kFastRoom characters; up to 8 bytes of scratch may
// follow the text): the length, -1 where the fast
// digits decline (the caller uses the core), -2 where exp_core would return
// false (an exponent too wide: asterisks).
constexpr int kFastRoom = 160;
int fast_fixed(char* out, double x, int w, int d, bool plus);
int fast_exp(char* out, double x, int w, int d, int e, int k, char letter, bool es, bool plus);

}  // namespace fmt

struct Format::Impl {
  std::string text;
  std::vector<fmt::Node> nodes;
  size_t revert = 0;  // where reversion resumes: the last top-level group, or the start
  bool has_data = false;
  fmt::Plan plan;
};

namespace fmt {

// Sets f.plan when the format has a fast form.
void build_plan(Format::Impl& f);

// The records of a write through the plan, back to back in `text`, each
// ending at its entry of `ends`.  False, with nothing to use, where the items
// need the general interpreter (a kind that does not fit its descriptor, a
// scale factor out of range, a reversion without data descriptors).
bool run_plan(const Format::Impl& f, std::span<const Item> items, std::string& text,
              std::vector<uint32_t>& ends);

// The records of the general interpreter.
std::vector<std::string> general_records(const Format::Impl& f, std::span<const Item> items);

}  // namespace fmt

struct FormatAccess {
  static const Format::Impl& impl(const Format& f) { return *f.impl_; }
};

namespace fmt {

// ---------------------------------------------------------------------------
// Walking the format

// Hands out the data descriptor for each item in turn and runs the control
// descriptors met on the way through the handler H (control(node),
// new_record()).
class Driver {
 public:
  explicit Driver(const Format::Impl& f) : f_(f) {}

  // The descriptor for the next item (more = true).  With more = false, runs
  // the control descriptors up to the next data descriptor, ':' or the end of
  // the format, and returns nullptr.
  template <class H>
  const Node* next(bool more, H& h) {
    for (;;) {
      if (rep_left_ > 0) {
        if (!more) return nullptr;
        --rep_left_;
        return cur_;
      }
      const Node& n = f_.nodes[pc_];
      switch (n.op) {
        case Op::I:
        case Op::F:
        case Op::E:
        case Op::D:
        case Op::ES:
        case Op::G:
        case Op::A:
        case Op::L:
          if (!more) return nullptr;
          cur_ = &n;
          rep_left_ = n.rep - 1;
          ++pc_;
          progress_ = true;
          return cur_;
        case Op::Colon:
          if (!more) return nullptr;
          ++pc_;
          break;
        case Op::Begin:
          stack_[depth_++] = Frame{pc_, n.rep};
          ++pc_;
          break;
        case Op::End: {
          Frame& fr = stack_[depth_ - 1];
          if (--fr.left > 0) {
            pc_ = fr.begin + 1;
          } else {
            --depth_;
            ++pc_;
          }
          break;
        }
        case Op::Stop:
          if (!more) return nullptr;
          if (!f_.has_data || !progress_)
            throw std::invalid_argument("format \"" + f_.text +
                                        "\": no data descriptor for the remaining items");
          progress_ = false;
          h.new_record();
          pc_ = f_.revert;
          break;
        case Op::P:
          scale = n.n;
          ++pc_;
          break;
        case Op::BN:
          blank_zero = false;
          ++pc_;
          break;
        case Op::BZ:
          blank_zero = true;
          ++pc_;
          break;
        case Op::S:
        case Op::SS:
          plus = false;
          ++pc_;
          break;
        case Op::SP:
          plus = true;
          ++pc_;
          break;
        default:
          h.control(n);
          ++pc_;
          break;
      }
    }
  }

  int scale = 0;
  bool plus = false;
  bool blank_zero = false;

 private:
  struct Frame {
    size_t begin;
    int left;
  };
  const Format::Impl& f_;
  size_t pc_ = 0;
  int rep_left_ = 0;
  const Node* cur_ = nullptr;
  bool progress_ = true;
  int depth_ = 0;
  std::array<Frame, kMaxDepth + 1> stack_{};
};

}  // namespace fmt

}  // namespace rt
