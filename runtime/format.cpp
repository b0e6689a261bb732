// FORMAT interpreter: parsing, output and column input, plus list-directed
// transfer.  Numbers are converted with std::to_chars / std::from_chars, which
// round the exact binary value (ties to even), as the Fortran run time does.
#include "runtime/format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "runtime/message.hpp"

namespace rt {

namespace {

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
constexpr const char* kDataOpNames[] = {"I", "F", "E", "D", "ES", "G", "A", "L"};

const char* op_name(Op op) { return is_data(op) ? kDataOpNames[static_cast<int>(op)] : "?"; }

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

}  // namespace

struct Format::Impl {
  std::string text;
  std::vector<Node> nodes;
  size_t revert = 0;  // where reversion resumes: the last top-level group, or the start
  bool has_data = false;
};

struct FormatAccess {
  static const Format::Impl& impl(const Format& f) { return *f.impl_; }
};

namespace {

// ---------------------------------------------------------------------------
// Parsing

class Parser {
 public:
  Parser(std::string_view text, Format::Impl& f) : s_(text), f_(f) {}

  void run() {
    size_t a = 0;
    while (a < s_.size() && is_blank(s_[a])) ++a;
    end_ = s_.size();
    while (end_ > a && is_blank(s_[end_ - 1])) --end_;
    bool outer = false;
    if (a < end_ && s_[a] == '(') {
      // With outer parentheses the list ends at the matching ')', which must
      // be the last character; otherwise the text is a list of items such as
      // "(I3),(I4)".
      i_ = a + 1;
      try {
        list(1);
        skip();
        outer = i_ == end_;
      } catch (const std::invalid_argument&) {
        outer = false;
      }
      if (!outer) f_.nodes.clear();
    }
    if (!outer) {
      i_ = a;
      list(0);
    }
    f_.nodes.push_back(Node{Op::Stop});
    size_t revert = 0;
    int depth = 0;
    for (size_t k = 0; k < f_.nodes.size(); ++k) {
      const Node& n = f_.nodes[k];
      if (n.op == Op::Begin) {
        if (depth == 0) revert = k;
        ++depth;
      } else if (n.op == Op::End) {
        --depth;
      } else if (is_data(n.op)) {
        f_.has_data = true;
      }
    }
    f_.revert = revert;
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t'; }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("format \"" + std::string(s_) + "\": " + what + " at column " +
                                std::to_string(i_ + 1));
  }

  void skip() {
    while (i_ < end_ && is_blank(s_[i_])) ++i_;
  }
  char peek() {
    skip();
    return i_ < end_ ? upper(s_[i_]) : '\0';
  }
  bool accept(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  bool digit_next() {
    skip();
    return i_ < end_ && is_digit(s_[i_]);
  }
  int number() {
    skip();
    if (i_ >= end_ || !is_digit(s_[i_])) fail("number expected");
    long v = 0;
    while (i_ < end_ && is_digit(s_[i_])) {
      v = v * 10 + (s_[i_] - '0');
      if (v > kMaxCount) fail("number too large");
      ++i_;
    }
    return int(v);
  }
  int digits_field(const char* what) {
    int v = number();
    if (v > kMaxDigits) fail(std::string(what) + " too large");
    return v;
  }

  void push(Node n) { f_.nodes.push_back(std::move(n)); }

  // Items up to the ')' closing this level (depth > 0) or the end of the text.
  void list(int depth) {
    for (;;) {
      skip();
      if (i_ >= end_) {
        if (depth > 0) fail("missing ')'");
        return;
      }
      char c = upper(s_[i_]);
      if (c == ',') {
        ++i_;
        continue;
      }
      if (c == ')') {
        if (depth == 0) fail("unbalanced ')'");
        ++i_;
        return;
      }
      if (c == '\'' || c == '"') {
        literal(c);
        continue;
      }
      if (c == ':') {
        ++i_;
        push(Node{Op::Colon});
        continue;
      }
      if (c == '/') {
        ++i_;
        Node n{Op::Slash};
        push(n);
        continue;
      }
      // An optional (signed, for P) count before the descriptor.
      bool have_count = false;
      bool negative = false;
      int count = 0;
      if (c == '+' || c == '-') {
        negative = c == '-';
        ++i_;
        count = number();
        have_count = true;
        if (peek() != 'P') fail("a sign belongs only before P");
      } else if (is_digit(c)) {
        count = number();
        have_count = true;
      }
      c = peek();
      if (c == '\0') fail("descriptor expected after count");
      if (have_count) {
        if (c == 'P') {
          ++i_;
          if (count > kMaxScale) fail("scale factor too large");
          Node n{Op::P};
          n.n = negative ? -count : count;
          push(n);
          continue;
        }
        if (c == 'H') {
          ++i_;  // Hollerith: the next `count` characters as they stand
          if (count == 0 || i_ + count > end_) fail("Hollerith text runs past the end");
          Node n{Op::Lit};
          n.lit = std::string(s_.substr(i_, count));
          i_ += count;
          push(n);
          continue;
        }
        if (count == 0) fail("zero repeat count");
      }
      int rep = have_count ? count : 1;
      if (c == '(') {
        ++i_;
        if (depth >= kMaxDepth) fail("groups nested too deeply");
        size_t begin = f_.nodes.size();
        Node b{Op::Begin};
        b.rep = rep;
        push(b);
        list(depth + 1);
        Node e{Op::End};
        e.n = int(begin);
        push(e);
        f_.nodes[begin].n = int(f_.nodes.size() - 1);
        continue;
      }
      if (c == '/') {
        ++i_;
        Node n{Op::Slash};
        n.rep = rep;
        push(n);
        continue;
      }
      if (c == 'X') {
        ++i_;
        Node n{Op::X};
        n.n = rep;
        push(n);
        continue;
      }
      ++i_;
      switch (c) {
        case 'I': {
          Node n{Op::I};
          n.rep = rep;
          n.w = number();
          if (accept('.')) n.d = number();
          push(n);
          continue;
        }
        case 'F':
        case 'D':
        case 'E':
        case 'G': {
          Op op = c == 'F' ? Op::F : c == 'D' ? Op::D : c == 'G' ? Op::G : Op::E;
          if (op == Op::E && i_ < end_ && upper(s_[i_]) == 'S') {
            op = Op::ES;
            ++i_;
          } else if (op == Op::E && i_ < end_ && upper(s_[i_]) == 'N') {
            fail("EN editing is not supported");
          }
          Node n{op};
          n.rep = rep;
          n.w = number();
          if (accept('.')) {
            n.d = digits_field("decimal count");
          } else if (!(op == Op::G && n.w == 0)) {
            fail(std::string(op_name(op)) + " needs w.d");
          }
          if ((op == Op::E || op == Op::ES || op == Op::G) && n.d >= 0 && peek() == 'E') {
            size_t save = i_;
            ++i_;
            if (digit_next()) {
              n.e = digits_field("exponent width");
              if (n.e == 0) fail("zero exponent width");
            } else {
              i_ = save;
            }
          }
          if ((op == Op::E || op == Op::ES || op == Op::D) && n.w == 0) fail("zero width");
          push(n);
          continue;
        }
        case 'A': {
          Node n{Op::A};
          n.rep = rep;
          if (digit_next()) {
            n.w = number();
            if (n.w == 0) fail("zero width");
          }
          push(n);
          continue;
        }
        case 'L': {
          Node n{Op::L};
          n.rep = rep;
          n.w = number();
          push(n);
          continue;
        }
        default:
          break;
      }
      if (have_count) fail(std::string("descriptor '") + c + "' takes no repeat count");
      switch (c) {
        case 'T': {
          Node n{Op::T};
          if (i_ < end_ && upper(s_[i_]) == 'L') {
            n.op = Op::TL;
            ++i_;
          } else if (i_ < end_ && upper(s_[i_]) == 'R') {
            n.op = Op::TR;
            ++i_;
          }
          n.n = number();
          if (n.op == Op::T && n.n == 0) fail("T needs a column of 1 or more");
          push(n);
          continue;
        }
        case 'B': {
          char nx = i_ < end_ ? upper(s_[i_]) : '\0';
          if (nx != 'N' && nx != 'Z') fail("BN or BZ expected");
          ++i_;
          push(Node{nx == 'N' ? Op::BN : Op::BZ});
          continue;
        }
        case 'S': {
          char nx = i_ < end_ ? upper(s_[i_]) : '\0';
          Op op = Op::S;
          if (nx == 'P') op = Op::SP;
          if (nx == 'S') op = Op::SS;
          if (op != Op::S) ++i_;
          push(Node{op});
          continue;
        }
        default:
          --i_;
          fail(std::string("unknown descriptor '") + c + "'");
      }
    }
  }

  void literal(char q) {
    ++i_;
    Node n{Op::Lit};
    for (;;) {
      if (i_ >= end_) fail("unterminated text");
      char c = s_[i_++];
      if (c == q) {
        if (i_ < end_ && s_[i_] == q) {
          n.lit += q;
          ++i_;
          continue;
        }
        break;
      }
      n.lit += c;
    }
    push(std::move(n));
  }

  std::string_view s_;
  Format::Impl& f_;
  size_t i_ = 0;
  size_t end_ = 0;
};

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

// ---------------------------------------------------------------------------
// Number to text

// Conversion buffer: a double has at most 309 integer digits; decimals are
// bounded by kMaxDigits + kMaxScale.
constexpr size_t kBuf = 1536;

double pow10i(int k) {
  double p = 1;
  for (int j = 0; j < (k < 0 ? -k : k); ++j) p *= 10;
  return k < 0 ? 1 / p : p;
}

// Fills `core` with NaN / Inf text when x is not finite.  The text is longer
// than w when it does not fit, so that the field becomes asterisks.
bool special_core(std::string& core, double x, int w, bool plus) {
  if (std::isnan(x)) {
    core = "NaN";
    return true;
  }
  if (!std::isinf(x)) return false;
  core.clear();
  if (x < 0)
    core += '-';
  else if (plus)
    core += '+';
  core += (w >= 8 + int(core.size())) ? "Infinity" : "Inf";
  return true;
}

// Fw.d with scale factor k: the text without padding.  w only decides whether
// the optional leading zero of a value below 1 fits (w = 0: minimal width).
void fixed_core(std::string& core, double x, int w, int d, int k, bool plus) {
  core.clear();
  bool neg = std::signbit(x);
  double ax = std::fabs(x);
  int prec = d + k;
  if (prec < 0) {  // rounding left of the point: scale first
    ax *= pow10i(k);
    k = 0;
    prec = d;
  }
  char b[kBuf];
  auto r = std::to_chars(b, b + kBuf, ax, std::chars_format::fixed, prec);
  size_t len = size_t(r.ptr - b);
  size_t p = 0;
  while (p < len && b[p] != '.') ++p;
  // All digits with the point after `point` of them, moved k places right.
  char dig[kBuf + 128];
  size_t nd = 0;
  long point = long(p) + k;
  long lead = point < 0 ? -point : 0;
  for (long j = 0; j < lead; ++j) dig[nd++] = '0';
  if (point < 0) point = 0;
  for (size_t j = 0; j < len; ++j)
    if (b[j] != '.') dig[nd++] = b[j];
  size_t ip = 0;  // first non-zero integer digit
  while (ip < size_t(point) && dig[ip] == '0') ++ip;
  if (neg)
    core += '-';
  else if (plus)
    core += '+';
  size_t int_digits = size_t(point) - ip;
  size_t body = core.size() + int_digits + 1 + size_t(d);
  if (int_digits == 0) {
    if (d == 0 || (w > 0 && body + 1 <= size_t(w))) core += '0';
  } else {
    core.append(dig + ip, int_digits);
  }
  core += '.';
  core.append(dig + point, size_t(d));
}

// Ew.dEe / Dw.d / ESw.d with scale factor k.  Returns false when the exponent
// does not fit its digits (the field becomes asterisks).
bool exp_core(std::string& core, double x, int w, int d, int e, int k, char letter, bool es,
              bool plus) {
  core.clear();
  int sig;
  if (es) {
    sig = d + 1;
    k = 1;
  } else {
    if (k <= -d || k > d + 1)
      throw std::invalid_argument("scale factor " + std::to_string(k) + " out of range for " +
                                  letter + " editing with " + std::to_string(d) + " decimals");
    sig = k > 0 ? d + 1 : d + k;
  }
  char dig[kBuf];
  int expo = 0;
  if (x == 0) {
    std::memset(dig, '0', size_t(sig));
  } else {
    char b[kBuf];
    auto r = std::to_chars(b, b + kBuf, std::fabs(x), std::chars_format::scientific, sig - 1);
    int nd = 0;
    const char* q = b;
    for (; q < r.ptr && *q != 'e'; ++q)
      if (*q != '.') dig[nd++] = *q;
    std::from_chars(q + 1 + (q[1] == '+'), r.ptr, expo);
    expo = expo + 1 - k;
  }
  bool neg = std::signbit(x);
  if (neg)
    core += '-';
  else if (plus)
    core += '+';
  if (k > 0) {
    core.append(dig, size_t(k));
    core += '.';
    core.append(dig + k, size_t(sig - k));
  } else {
    core += '.';
    core.append(size_t(-k), '0');
    core.append(dig, size_t(sig));
  }
  int ae = expo < 0 ? -expo : expo;
  char eb[16];
  int ne = 0;
  if (e >= 0) {  // e digits; e = 0: as many as the exponent needs
    int ndig = 1;
    for (int t = ae; t >= 10; t /= 10) ++ndig;
    if (e == 0) e = ndig;
    if (ndig > e) return false;
    eb[ne++] = letter;
    eb[ne++] = expo < 0 ? '-' : '+';
    core.append(eb, size_t(ne));
    char num[16];
    auto r = std::to_chars(num, num + 16, ae);
    core.append(size_t(e - (r.ptr - num)), '0');
    core.append(num, r.ptr);
  } else {
    if (ae > 999) return false;
    if (ae <= 99) eb[ne++] = letter;
    eb[ne++] = expo < 0 ? '-' : '+';
    int nd = ae <= 99 ? 2 : 3;
    for (int j = nd - 1; j >= 0; --j) {
      eb[ne + j] = char('0' + ae % 10);
      ae /= 10;
    }
    ne += nd;
    core.append(eb, size_t(ne));
  }
  if (k <= 0 && w > 0 && core.size() + 1 <= size_t(w)) {
    size_t dot = core.find('.');
    core.insert(dot, 1, '0');
  }
  return true;
}

void int_core(std::string& core, int64_t v, int m, bool plus) {
  core.clear();
  uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  if (v < 0)
    core += '-';
  else if (plus)
    core += '+';
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, u);
  size_t nd = size_t(r.ptr - b);
  if (m == 0 && v == 0) return;
  if (m > 0 && size_t(m) > nd) core.append(size_t(m) - nd, '0');
  core.append(b, nd);
}

// The place of a value in the F range of G editing: the number of decimals,
// or -1 when E editing applies.  Follows the table of the Fortran standard,
// evaluated in double as the run time does.
int g_decimals(double m, int d) {
  double rexp = 1 / pow10i(d);
  if (m < 0.1 - 0.1 * 0.5 * rexp || rexp * (m + 0.5) >= 1.0) return -1;
  double p = 1;
  for (int i = 0; i <= d; ++i, p *= 10)
    if (m < p * (1 - 0.5 * rexp)) return d - i;
  return -1;
}

// List-directed form of a REAL*8: 17 significant digits, F form in 20 columns
// and 5 blanks inside the G range, else d.dddE+xxx in 25 columns.
void list_real_field(std::string& field, std::string& core, double x) {
  field.clear();
  if (special_core(core, x, 25, false)) {
    field.append(25 - core.size(), ' ');
    field += core;
    return;
  }
  constexpr int kDigits = 17;
  int dec = x == 0 ? kDigits - 1 : g_decimals(std::fabs(x), kDigits);
  if (dec >= 0) {
    fixed_core(core, x, 20, dec, 0, false);
    field.append(20 - core.size(), ' ');
    field += core;
    field.append(5, ' ');
  } else {
    exp_core(core, x, 25, kDigits - 1, 3, 1, 'E', true, false);
    field.append(25 - core.size(), ' ');
    field += core;
  }
}

// ---------------------------------------------------------------------------
// Output

class Out {
 public:
  explicit Out(std::vector<std::string>& recs) : recs_(recs) {}

  char* place(size_t n) {
    if (pos_ + n > buf_.size()) buf_.resize(pos_ + n, ' ');
    char* p = buf_.data() + pos_;
    pos_ += n;
    return p;
  }
  void put(std::string_view s) {
    if (!s.empty()) std::memcpy(place(s.size()), s.data(), s.size());
  }
  // The text right-aligned in w columns, asterisks when it does not fit; w = 0
  // writes it at its own length.
  void field(std::string_view core, int w) {
    if (w <= 0) {
      put(core);
    } else if (core.size() > size_t(w)) {
      std::memset(place(size_t(w)), '*', size_t(w));
    } else {
      char* p = place(size_t(w));
      size_t pad = size_t(w) - core.size();
      std::memset(p, ' ', pad);
      std::memcpy(p + pad, core.data(), core.size());
    }
  }
  void stars(int w) { std::memset(place(size_t(w)), '*', size_t(w)); }
  void blanks(int n) { std::memset(place(size_t(n)), ' ', size_t(n)); }

  void new_record() {
    size_t len = buf_.size();
    recs_.push_back(std::move(buf_));
    buf_.clear();
    buf_.reserve(len);  // the next record is most likely as long
    pos_ = 0;
  }
  void control(const Node& n) {
    switch (n.op) {
      case Op::X:
      case Op::TR:
        pos_ += size_t(n.n);
        break;
      case Op::TL:
        pos_ = size_t(n.n) > pos_ ? 0 : pos_ - size_t(n.n);
        break;
      case Op::T:
        pos_ = size_t(n.n - 1);
        break;
      case Op::Slash:
        for (int j = 0; j < n.rep; ++j) new_record();
        break;
      case Op::Lit:
        put(n.lit);
        break;
      default:
        break;
    }
  }

  std::string core;

 private:
  std::vector<std::string>& recs_;
  std::string buf_;
  size_t pos_ = 0;
};

const char* kind_name(Item::Kind k) {
  static constexpr const char* kNames[] = {"an integer", "a real", "a text", "a logical"};
  return static_cast<unsigned>(k) < std::size(kNames) ? kNames[k] : "?";
}

[[noreturn]] void bad_item(const Format::Impl& f, const Node& n, const Item& it) {
  throw std::invalid_argument("format \"" + f.text + "\": " + kind_name(it.kind) + " item under " +
                              op_name(n.op) + " editing");
}

void put_text(Out& o, std::string_view s, int w) {
  if (w < 0) {
    o.put(s);
  } else if (s.size() >= size_t(w)) {
    o.put(s.substr(0, size_t(w)));
  } else {
    o.blanks(int(size_t(w) - s.size()));
    o.put(s);
  }
}

void put_logical(Out& o, bool v, int w) {
  if (w > 1) o.blanks(w - 1);
  o.put(v ? "T" : "F");
}

void put_e(Out& o, double x, const Node& n, int k, char letter, bool es, bool plus) {
  if (special_core(o.core, x, n.w, plus) || exp_core(o.core, x, n.w, n.d, n.e, k, letter, es, plus))
    o.field(o.core, n.w);
  else
    o.stars(n.w);
}

void put_g(Out& o, double x, const Node& n, int k, bool plus) {
  if (n.w == 0) {  // G0[.d]: d (default 17) significant digits at minimal width
    constexpr int kWide = std::numeric_limits<int>::max();
    int d = n.d > 0 ? n.d : 17;
    if (special_core(o.core, x, 0, plus)) {
      o.put(o.core);
      return;
    }
    int dec = x == 0 ? d - 1 : g_decimals(std::fabs(x), d);
    if (dec >= 0)
      fixed_core(o.core, x, kWide, dec, 0, plus);
    else
      exp_core(o.core, x, kWide, d, 0, k, 'E', false, plus);
    o.put(o.core);
    return;
  }
  if (special_core(o.core, x, n.w, plus)) {
    o.field(o.core, n.w);
    return;
  }
  int blanks = n.e > 0 ? n.e + 2 : 4;
  int dec = x == 0 ? (n.d > 0 ? n.d - 1 : 0) : g_decimals(std::fabs(x), n.d);
  if (dec < 0) {
    put_e(o, x, n, k, 'E', false, plus);
    return;
  }
  int fw = n.w - blanks;
  fixed_core(o.core, x, fw, dec, 0, plus);
  if (fw <= 0 || o.core.size() > size_t(fw)) {
    o.stars(n.w);
  } else {
    o.field(o.core, fw);
    o.blanks(blanks);
  }
}

void put_item(Out& o, const Format::Impl& f, const Node& n, const Item& it, const Driver& dr) {
  switch (n.op) {
    case Op::I:
      if (it.kind != Item::Int) bad_item(f, n, it);
      int_core(o.core, it.i, n.d, dr.plus);
      o.field(o.core, n.w);
      return;
    case Op::F:
    case Op::E:
    case Op::D:
    case Op::ES: {
      double x = 0;
      if (it.kind == Item::Real)
        x = it.r;
      else if (it.kind == Item::Int)
        x = double(it.i);
      else
        bad_item(f, n, it);
      if (n.op == Op::F) {
        if (!special_core(o.core, x, n.w, dr.plus))
          fixed_core(o.core, x, n.w, n.d, dr.scale, dr.plus);
        o.field(o.core, n.w);
      } else {
        put_e(o, x, n, dr.scale, n.op == Op::D ? 'D' : 'E', n.op == Op::ES, dr.plus);
      }
      return;
    }
    case Op::G:
      switch (it.kind) {
        case Item::Int:
          int_core(o.core, it.i, -1, dr.plus);
          o.field(o.core, n.w);
          return;
        case Item::Real:
          put_g(o, it.r, n, dr.scale, dr.plus);
          return;
        case Item::Text:
          put_text(o, it.s, n.w == 0 ? -1 : n.w);
          return;
        case Item::Logical:
          put_logical(o, it.l, n.w);
          return;
      }
      return;
    case Op::A:
      if (it.kind != Item::Text) bad_item(f, n, it);
      put_text(o, it.s, n.w);
      return;
    case Op::L:
      if (it.kind != Item::Logical) bad_item(f, n, it);
      put_logical(o, it.l, n.w);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Text to number

bool blank(char c) { return c == ' ' || c == '\t'; }
char upc(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The field's characters with blanks dropped (BN) or, after the first
// non-blank, read as zeros (BZ).
std::string_view squeeze(std::string_view field, bool blank_zero, std::string& tmp) {
  tmp.clear();
  size_t j = 0;
  while (j < field.size() && blank(field[j])) ++j;
  for (; j < field.size(); ++j) {
    if (blank(field[j])) {
      if (blank_zero) tmp += '0';
    } else {
      tmp += field[j];
    }
  }
  return tmp;
}

// [sign]digits; empty text is zero when `empty_zero`.
bool parse_int(std::string_view s, bool empty_zero, int64_t& out) {
  if (s.empty()) {
    out = 0;
    return empty_zero;
  }
  size_t j = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    ++j;
  }
  if (j == s.size()) return false;
  uint64_t v = 0;
  const uint64_t lim = neg ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                           : uint64_t(std::numeric_limits<int64_t>::max());
  for (; j < s.size(); ++j) {
    char c = s[j];
    if (c < '0' || c > '9') return false;
    unsigned dgt = unsigned(c - '0');
    if (v > (lim - dgt) / 10) return false;
    v = v * 10 + dgt;
  }
  out = neg ? int64_t(0 - v) : int64_t(v);
  return true;
}

bool iequal(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t j = 0; j < n; ++j)
    if (upc(a[j]) != b[j]) return false;
  return true;
}

// A real in any Fortran form: [sign] digits [. digits] [exponent], the
// exponent being a letter E/D/Q with an optional sign, or a sign alone.
// Without a point the last `d` digits are decimals; without an exponent the
// value is divided by 10**k.  Text without digits reads as zero unless
// `need_digit`.
bool parse_real(std::string_view s, int d, int k, bool need_digit, double& out) {
  out = 0;
  size_t j = 0;
  bool neg = false;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
    neg = s[j] == '-';
    ++j;
  }
  std::string_view rest = s.substr(j);
  if (iequal(rest, "INF") || iequal(rest, "INFINITY")) {
    out = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (iequal(rest, "NAN")) {
    out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  char dig[800];
  size_t nd = 0;
  long scale = 0;  // the value is dig * 10**scale
  bool point = false;
  size_t ndig = 0;
  for (; j < s.size(); ++j) {
    char c = s[j];
    if (c >= '0' && c <= '9') {
      ++ndig;
      if (nd == 0 && c == '0') {  // leading zeros carry nothing
        if (point) --scale;
      } else if (nd < sizeof dig) {
        dig[nd++] = c;
        if (point) --scale;
      } else if (!point) {
        ++scale;  // digits past the buffer only shift the magnitude
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  bool has_exp = false;
  long expo = 0;
  if (j < s.size()) {
    char c = upc(s[j]);
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++j;
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool eneg = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      eneg = s[j] == '-';
      ++j;
    }
    if (j == s.size()) return false;
    for (; j < s.size(); ++j) {
      char e = s[j];
      if (e < '0' || e > '9') return false;
      if (expo < 100000) expo = expo * 10 + (e - '0');
    }
    if (eneg) expo = -expo;
    has_exp = true;
  }
  if (ndig == 0) {
    if (need_digit || has_exp) return false;
    out = neg ? -0.0 : 0.0;
    return true;
  }
  if (!point) scale -= d;
  scale += expo;
  if (!has_exp) scale -= k;
  if (nd == 0) {
    out = neg ? -0.0 : 0.0;
    return true;
  }
  char text[900];
  std::memcpy(text, dig, nd);
  text[nd] = 'e';
  auto r = std::to_chars(text + nd + 1, text + sizeof text, scale);
  double v = 0;
  auto res = std::from_chars(text, r.ptr, v);
  if (res.ec == std::errc::result_out_of_range) {
    if (scale + long(nd) > 0) return false;  // overflow
    v = 0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  out = neg ? -v : v;
  return true;
}

// ---------------------------------------------------------------------------
// Input

std::string quote_field(std::string_view f) {
  size_t a = 0, b = f.size();
  while (a < b && blank(f[a])) ++a;
  while (b > a && blank(f[b - 1])) --b;
  return "\"" + std::string(f.substr(a, b - a)) + "\"";
}

ReadStatus read_error(std::string msg) {
  ReadStatus st;
  st.result = units::Result::Error;
  st.error = std::move(msg);
  return st;
}

ReadStatus end_status() {
  ReadStatus st;
  st.result = units::Result::End;
  st.error = "end of file";
  return st;
}

void set_text(const Ref& r, std::string_view v) {
  auto& s = *static_cast<std::string*>(r.p);
  size_t len = size_t(r.len < 0 ? 0 : r.len);
  s.assign(v.substr(0, std::min(v.size(), len)));
  s.resize(len, ' ');
}

bool store_int(const Ref& r, int64_t v) {
  if (r.kind == Ref::Int32) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return false;
    *static_cast<int32_t*>(r.p) = int32_t(v);
  } else {
    *static_cast<int64_t*>(r.p) = v;
  }
  return true;
}

void store_real(const Ref& r, double v) {
  if (r.kind == Ref::Real64)
    *static_cast<double*>(r.p) = v;
  else
    *static_cast<float*>(r.p) = float(v);
}

bool is_int_ref(const Ref& r) { return r.kind == Ref::Int32 || r.kind == Ref::Int64; }
bool is_real_ref(const Ref& r) { return r.kind == Ref::Real64 || r.kind == Ref::Real32; }

// T or F after optional blanks and a point; the rest of the field is ignored.
bool parse_logical(std::string_view s, bool& v) {
  size_t j = 0;
  while (j < s.size() && blank(s[j])) ++j;
  if (j < s.size() && s[j] == '.') ++j;
  if (j >= s.size()) return false;
  char c = upc(s[j]);
  if (c != 'T' && c != 'F') return false;
  v = c == 'T';
  return true;
}

// The records of a formatted read: one string (internal read) or a unit.
class In {
 public:
  In(int unit, std::string_view text) : unit_(unit), rec_(text) {}

  // Reads the first record of a unit read.
  units::Result first() {
    next_record();
    return pending_;
  }
  units::Result pending() const { return pending_; }

  void new_record() { next_record(); }
  void control(const Node& n, const Format::Impl& f) {
    switch (n.op) {
      case Op::X:
      case Op::TR:
        pos_ += size_t(n.n);
        break;
      case Op::TL:
        pos_ = size_t(n.n) > pos_ ? 0 : pos_ - size_t(n.n);
        break;
      case Op::T:
        pos_ = size_t(n.n - 1);
        break;
      case Op::Slash:
        for (int j = 0; j < n.rep; ++j) next_record();
        break;
      case Op::Lit:
        throw std::invalid_argument("format \"" + f.text + "\": text in a format used for input");
      default:
        break;
    }
  }

  // The next w columns: fewer characters when the record ends inside them
  // (the padding blanks take no part in BZ).  `col` receives the 1-based
  // first column.
  std::string_view take(size_t w, size_t& col) {
    col = pos_ + 1;
    size_t a = std::min(pos_, rec_.size());
    size_t b = std::min(pos_ + w, rec_.size());
    pos_ += w;
    return rec_.substr(a, b - a);
  }

 private:
  void next_record() {
    pos_ = 0;
    if (pending_ != units::Result::Ok) return;
    if (unit_ < 0) {
      rec_ = {};
      pending_ = units::Result::End;
      return;
    }
    pending_ = units::read_line(unit_, store_);
    rec_ = pending_ == units::Result::Ok ? std::string_view(store_) : std::string_view();
  }

  int unit_;
  std::string_view rec_;
  std::string store_;
  size_t pos_ = 0;
  units::Result pending_ = units::Result::Ok;
};

struct InHandler {
  In& in;
  const Format::Impl& f;
  void new_record() { in.new_record(); }
  void control(const Node& n) { in.control(n, f); }
};

[[noreturn]] void bad_ref(const Format::Impl& f, const Node& n, const char* what) {
  throw std::invalid_argument("format \"" + f.text + "\": " + what + " variable read under " +
                              op_name(n.op) + " editing");
}

const char* ref_name(const Ref& r) {
  switch (r.kind) {
    case Ref::Int32:
    case Ref::Int64:
      return "an integer";
    case Ref::Real64:
    case Ref::Real32:
      return "a real";
    case Ref::Text:
      return "a text";
    case Ref::Logical:
      return "a logical";
  }
  return "?";
}

std::string columns(size_t col, size_t w) {
  return "columns " + std::to_string(col) + "-" + std::to_string(col + w - 1);
}

ReadStatus read_field(In& in, const Format::Impl& f, const Node& n, const Ref& r, const Driver& dr,
                      std::string& tmp) {
  Op op = n.op;
  if (op == Op::G) {
    if (is_int_ref(r))
      op = Op::I;
    else if (r.kind == Ref::Text)
      op = Op::A;
    else if (r.kind == Ref::Logical)
      op = Op::L;
    else
      op = Op::F;
  }
  size_t col = 0;
  switch (op) {
    case Op::I: {
      if (!is_int_ref(r)) bad_ref(f, n, ref_name(r));
      if (n.w <= 0) throw std::invalid_argument("format \"" + f.text + "\": I0 used for input");
      std::string_view fld = in.take(size_t(n.w), col);
      int64_t v = 0;
      if (!parse_int(squeeze(fld, dr.blank_zero, tmp), true, v) || !store_int(r, v))
        return read_error("invalid integer " + quote_field(fld) + " in " +
                          columns(col, size_t(n.w)));
      return {};
    }
    case Op::F:
    case Op::E:
    case Op::D:
    case Op::ES: {
      if (!is_real_ref(r)) bad_ref(f, n, ref_name(r));
      if (n.w <= 0)
        throw std::invalid_argument("format \"" + f.text + "\": zero width used for input");
      std::string_view fld = in.take(size_t(n.w), col);
      double v = 0;
      if (!parse_real(squeeze(fld, dr.blank_zero, tmp), n.d < 0 ? 0 : n.d, dr.scale, false, v))
        return read_error("invalid real " + quote_field(fld) + " in " + columns(col, size_t(n.w)));
      store_real(r, v);
      return {};
    }
    case Op::A: {
      if (r.kind != Ref::Text) bad_ref(f, n, ref_name(r));
      size_t len = size_t(r.len < 0 ? 0 : r.len);
      size_t w = n.w > 0 ? size_t(n.w) : len;
      std::string_view fld = in.take(w, col);
      if (w >= len) {
        // the rightmost len columns of the (blank-padded) field
        size_t skip = w - len;
        set_text(r, skip < fld.size() ? fld.substr(skip) : std::string_view());
      } else {
        set_text(r, fld);
      }
      return {};
    }
    case Op::L: {
      if (r.kind != Ref::Logical) bad_ref(f, n, ref_name(r));
      size_t w = n.w > 0 ? size_t(n.w) : 1;
      std::string_view fld = in.take(w, col);
      bool v = false;
      if (!parse_logical(fld, v))
        return read_error("invalid logical " + quote_field(fld) + " in " + columns(col, w));
      *static_cast<bool*>(r.p) = v;
      return {};
    }
    default:
      return {};
  }
}

ReadStatus read_records(In& in, const Format::Impl& f, std::span<const Ref> refs) {
  Driver dr(f);
  InHandler h{in, f};
  std::string tmp;
  for (const Ref& r : refs) {
    const Node* n = dr.next(true, h);
    if (in.pending() == units::Result::End) return end_status();
    if (in.pending() == units::Result::Error) return read_error("read error");
    ReadStatus st = read_field(in, f, *n, r, dr, tmp);
    if (!st.ok()) return st;
  }
  dr.next(false, h);
  return {};
}

// ---------------------------------------------------------------------------
// List-directed input

class ListSource {
 public:
  ListSource(int unit, std::string_view text) : unit_(unit), text_(text) {}

  // Starts on the first record; false (with status()) when there is none.
  bool first() {
    if (unit_ < 0) {
      take_text_record();
      return true;
    }
    return next();
  }
  bool next() {
    pos = 0;
    if (unit_ < 0) {
      if (text_off_ > text_.size()) {
        status_ = units::Result::End;
        return false;
      }
      take_text_record();
      return true;
    }
    status_ = units::read_line(unit_, store_);
    rec = status_ == units::Result::Ok ? std::string_view(store_) : std::string_view();
    return status_ == units::Result::Ok;
  }
  units::Result status() const { return status_; }

  std::string_view rec;
  size_t pos = 0;

 private:
  void take_text_record() {
    size_t nl = text_.find('\n', text_off_);
    if (nl == std::string_view::npos) {
      rec = text_.substr(text_off_);
      text_off_ = text_.size() + 1;
    } else {
      rec = text_.substr(text_off_, nl - text_off_);
      text_off_ = nl + 1;
    }
    if (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    pos = 0;
  }

  int unit_;
  std::string_view text_;
  size_t text_off_ = 0;
  std::string store_;
  units::Result status_ = units::Result::Ok;
};

bool list_sep(char c) { return blank(c) || c == ',' || c == '/'; }

ReadStatus list_assign(const Ref& r, std::string_view tok, bool quoted, size_t item) {
  auto fail = [&](const char* what) {
    return read_error(std::string("invalid ") + what + " \"" + std::string(tok) + "\" for item " +
                      std::to_string(item));
  };
  switch (r.kind) {
    case Ref::Int32:
    case Ref::Int64: {
      int64_t v = 0;
      if (quoted || !parse_int(tok, false, v) || !store_int(r, v)) return fail("integer");
      return {};
    }
    case Ref::Real64:
    case Ref::Real32: {
      double v = 0;
      if (quoted || !parse_real(tok, 0, 0, true, v)) return fail("real");
      store_real(r, v);
      return {};
    }
    case Ref::Text:
      set_text(r, tok);
      return {};
    case Ref::Logical: {
      bool v = false;
      if (quoted || !parse_logical(tok, v)) return fail("logical");
      *static_cast<bool*>(r.p) = v;
      return {};
    }
  }
  return {};
}

ReadStatus read_list_impl(ListSource& src, std::span<const Ref> refs) {
  if (refs.empty()) return {};
  if (!src.first())
    return src.status() == units::Result::End ? end_status() : read_error("read error");
  size_t k = 0;
  bool sep_pending = false;  // a comma now would close the previous value
  std::string quoted;
  while (k < refs.size()) {
    std::string_view rec = src.rec;
    size_t& pos = src.pos;
    while (pos < rec.size() && blank(rec[pos])) ++pos;
    if (pos >= rec.size()) {
      if (!src.next())
        return src.status() == units::Result::End ? end_status() : read_error("read error");
      continue;
    }
    char c = rec[pos];
    if (c == ',') {
      ++pos;
      if (sep_pending)
        sep_pending = false;
      else
        ++k;  // null value: the variable keeps its value
      continue;
    }
    if (c == '/') return {};
    // r*value, r* (r nulls)
    size_t rep = 1;
    size_t j = pos;
    while (j < rec.size() && rec[j] >= '0' && rec[j] <= '9') ++j;
    if (j > pos && j < rec.size() && rec[j] == '*') {
      int64_t r = 0;
      if (!parse_int(rec.substr(pos, j - pos), false, r) || r <= 0 || r > kMaxCount)
        return read_error("invalid repeat count \"" + std::string(rec.substr(pos, j - pos)) +
                          "\" for item " + std::to_string(k + 1));
      rep = size_t(r);
      pos = j + 1;
      if (pos >= rec.size() || list_sep(rec[pos])) {
        k += rep;
        sep_pending = true;
        continue;
      }
    }
    std::string_view tok;
    bool is_quoted = false;
    if (rec[pos] == '\'' || rec[pos] == '"') {
      char q = rec[pos++];
      quoted.clear();
      while (pos < rec.size()) {
        char ch = rec[pos++];
        if (ch == q) {
          if (pos < rec.size() && rec[pos] == q) {
            quoted += q;
            ++pos;
            continue;
          }
          break;
        }
        quoted += ch;
      }
      tok = quoted;
      is_quoted = true;
    } else {
      size_t a = pos;
      while (pos < rec.size() && !list_sep(rec[pos])) ++pos;
      tok = rec.substr(a, pos - a);
    }
    for (size_t r = 0; r < rep && k < refs.size(); ++r, ++k) {
      ReadStatus st = list_assign(refs[k], tok, is_quoted, k + 1);
      if (!st.ok()) return st;
    }
    sep_pending = true;
  }
  return {};
}

[[noreturn]] void stop_on_read(int unit, const ReadStatus& st) {
  std::string where = "unit " + std::to_string(unit) + " (file \"" + units::file_name(unit) + "\")";
  long rec = units::record_number(unit);
  if (st.result == units::Result::End) {
    std::string line = "End of file on " + where + " after record " + std::to_string(rec);
    fatal({line});
  }
  std::string line = "Read error on " + where + " at record " + std::to_string(rec);
  fatal({line, st.error});
}

}  // namespace

// ---------------------------------------------------------------------------
// Public interface

Format::Format(std::string_view text) : impl_(std::make_unique<Impl>()) {
  impl_->text = std::string(text);
  Parser(impl_->text, *impl_).run();
}
Format::~Format() = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;
const std::string& Format::text() const { return impl_->text; }

std::vector<std::string> format_records(const Format& f, std::span<const Item> items) {
  const Format::Impl& fi = FormatAccess::impl(f);
  std::vector<std::string> recs;
  Out out(recs);
  Driver dr(fi);
  for (const Item& it : items) {
    const Node* n = dr.next(true, out);
    put_item(out, fi, *n, it, dr);
  }
  dr.next(false, out);
  out.new_record();
  return recs;
}

std::string format_text(const Format& f, std::span<const Item> items) {
  std::vector<std::string> recs = format_records(f, items);
  std::string s = std::move(recs[0]);
  for (size_t j = 1; j < recs.size(); ++j) {
    s += '\n';
    s += recs[j];
  }
  return s;
}
std::string format_text(const Format& f, std::initializer_list<Item> items) {
  return format_text(f, std::span<const Item>(items.begin(), items.size()));
}

void write(int unit, const Format& f, std::span<const Item> items) {
  for (const std::string& r : format_records(f, items)) units::write_line(unit, r);
}
void write(int unit, const Format& f, std::initializer_list<Item> items) {
  write(unit, f, std::span<const Item>(items.begin(), items.size()));
}

void say(const Format& f, std::span<const Item> items) {
  std::vector<std::string> recs = format_records(f, items);
  for (const std::string& r : recs) say_screen(r);
  for (const std::string& r : recs) say_log(r);
}
void say(const Format& f, std::initializer_list<Item> items) {
  say(f, std::span<const Item>(items.begin(), items.size()));
}

std::string list_text(std::span<const Item> items) {
  std::string s;
  std::string field, core;
  bool prev_text = false;
  for (size_t j = 0; j < items.size(); ++j) {
    const Item& it = items[j];
    bool text = it.kind == Item::Text;
    if (j == 0 || !(text && prev_text)) s += ' ';
    switch (it.kind) {
      case Item::Int: {
        int_core(core, it.i, -1, false);
        bool narrow = it.i >= std::numeric_limits<int32_t>::min() &&
                      it.i <= std::numeric_limits<int32_t>::max();
        size_t w = narrow ? 11 : 20;
        if (core.size() < w) s.append(w - core.size(), ' ');
        s += core;
        break;
      }
      case Item::Real:
        list_real_field(field, core, it.r);
        s += field;
        break;
      case Item::Text:
        s += it.s;
        break;
      case Item::Logical:
        s += it.l ? 'T' : 'F';
        break;
    }
    prev_text = text;
  }
  return s;
}
std::string list_text(std::initializer_list<Item> items) {
  return list_text(std::span<const Item>(items.begin(), items.size()));
}
void write_list(int unit, std::span<const Item> items) {
  units::write_line(unit, list_text(items));
}
void write_list(int unit, std::initializer_list<Item> items) {
  write_list(unit, std::span<const Item>(items.begin(), items.size()));
}

ReadStatus read(int unit, const Format& f, std::span<const Ref> refs) {
  In in(unit, {});
  units::Result r = in.first();
  if (r == units::Result::End) return end_status();
  if (r == units::Result::Error) return read_error("read error");
  return read_records(in, FormatAccess::impl(f), refs);
}
ReadStatus read(int unit, const Format& f, std::initializer_list<Ref> refs) {
  return read(unit, f, std::span<const Ref>(refs.begin(), refs.size()));
}

ReadStatus read_text(std::string_view record, const Format& f, std::span<const Ref> refs) {
  In in(-1, record);
  return read_records(in, FormatAccess::impl(f), refs);
}
ReadStatus read_text(std::string_view record, const Format& f, std::initializer_list<Ref> refs) {
  return read_text(record, f, std::span<const Ref>(refs.begin(), refs.size()));
}

ReadStatus read_list(int unit, std::span<const Ref> refs) {
  ListSource src(unit, {});
  if (refs.empty()) {  // a read of nothing still passes over a record
    std::string skip;
    units::Result r = units::read_line(unit, skip);
    if (r == units::Result::End) return end_status();
    if (r == units::Result::Error) return read_error("read error");
    return {};
  }
  return read_list_impl(src, refs);
}
ReadStatus read_list(int unit, std::initializer_list<Ref> refs) {
  return read_list(unit, std::span<const Ref>(refs.begin(), refs.size()));
}
ReadStatus read_list_text(std::string_view text, std::span<const Ref> refs) {
  ListSource src(-1, text);
  return read_list_impl(src, refs);
}
ReadStatus read_list_text(std::string_view text, std::initializer_list<Ref> refs) {
  return read_list_text(text, std::span<const Ref>(refs.begin(), refs.size()));
}

void read_or_stop(int unit, const Format& f, std::initializer_list<Ref> refs) {
  ReadStatus st = read(unit, f, refs);
  if (!st.ok()) stop_on_read(unit, st);
}
void read_list_or_stop(int unit, std::initializer_list<Ref> refs) {
  ReadStatus st = read_list(unit, refs);
  if (!st.ok()) stop_on_read(unit, st);
}

}  // namespace rt
