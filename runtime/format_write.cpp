// Formatted and list-directed output.  Numbers are converted with
// std::to_chars, which rounds the exact binary value (ties to even), as the
// Fortran run time does.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "runtime/decimal.hpp"
#include "runtime/format_internal.hpp"
#include "runtime/message.hpp"

namespace rt {

using namespace fmt;

namespace fmt {

// ---------------------------------------------------------------------------
// Number to text

// Conversion buffer: a double has at most 309 integer digits; decimals are
// bounded by kMaxDigits + kMaxScale.
constexpr size_t kBuf = 1536;

namespace {

// 10**k by repeated products, as the run time forms it (exact up to 10**22).
double pow10i(int k) {
  if (k >= 0 && k <= decimal::kMaxExactPow10) return decimal::kExactPow10[k];
  double p = 1;
  for (int j = 0; j < (k < 0 ? -k : k); ++j) p *= 10;
  return k < 0 ? 1 / p : p;
}

}  // namespace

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

}  // namespace fmt

namespace {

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
// and 5 blanks inside the G range, else d.dddE+xxx in 25 columns, at out
// (25 columns).
constexpr size_t kListReal = 25;

void list_real_chars(char* out, std::string& core, double x) {
  const auto right = [&](std::string_view t, size_t w) {
    std::memset(out, ' ', w - t.size());
    std::memcpy(out + (w - t.size()), t.data(), t.size());
    std::memset(out + w, ' ', kListReal - w);
  };
  if (special_core(core, x, int(kListReal), false)) {
    right(core, kListReal);
    return;
  }
  constexpr int kDigits = 17;
  const int dec = x == 0 ? kDigits - 1 : g_decimals(std::fabs(x), kDigits);
  char buf[kFastRoom];
  if (dec >= 0) {
    const int len = fast_fixed(buf, x, 20, dec, false);
    if (len < 0) fixed_core(core, x, 20, dec, 0, false);
    right(len >= 0 ? std::string_view(buf, size_t(len)) : std::string_view(core), 20);
  } else {
    const int len = fast_exp(buf, x, 25, kDigits - 1, 3, 1, 'E', true, false);
    if (len < 0) exp_core(core, x, 25, kDigits - 1, 3, 1, 'E', true, false);
    right(len >= 0 ? std::string_view(buf, size_t(len)) : std::string_view(core), kListReal);
  }
}

void list_real_field(std::string& out, std::string& core, double x) {
  const size_t at = out.size();
  out.resize(at + kListReal);
  list_real_chars(out.data() + at, core, x);
}

// The list-directed field of an integer: 11 columns in the range of int32,
// else 20, at out; returns its length.
size_t list_int_chars(char* out, std::string& core, int64_t v) {
  int_core(core, v, -1, false);
  const bool narrow = v >= std::numeric_limits<int32_t>::min() &&
                      v <= std::numeric_limits<int32_t>::max();
  const size_t w = std::max(narrow ? size_t(11) : size_t(20), core.size());
  std::memset(out, ' ', w - core.size());
  std::memcpy(out + (w - core.size()), core.data(), core.size());
  return w;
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
    if (position_edit(n, pos_)) return;
    switch (n.op) {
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

}  // namespace

namespace fmt {

std::vector<std::string> general_records(const Format::Impl& fi, std::span<const Item> items) {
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

}  // namespace fmt

namespace {

// The records of a write, back to back: through the plan where it serves,
// else from the general interpreter.
struct Records {
  std::string text;
  std::vector<uint32_t> ends;

  void make(const Format::Impl& fi, std::span<const Item> items) {
    if (fi.plan.ok && run_plan(fi, items, text, ends)) return;
    text.clear();
    ends.clear();
    for (const std::string& r : general_records(fi, items)) {
      text += r;
      ends.push_back(uint32_t(text.size()));
    }
  }
  template <class F>
  void each(F&& f) const {
    size_t a = 0;
    for (uint32_t b : ends) {
      f(std::string_view(text).substr(a, b - a));
      a = b;
    }
  }
};

// Hands the records of a write to `f`, made in buffers the thread reuses
// (no allocation once they have grown); a write made while `f` runs (a fatal
// stop's message) gets buffers of its own.
template <class F>
void with_records(const Format::Impl& fi, std::span<const Item> items, F&& f) {
  thread_local Records kept;
  thread_local bool busy = false;
  if (busy) {
    Records own;
    own.make(fi, items);
    own.each(f);
    return;
  }
  struct Hold {
    bool& b;
    explicit Hold(bool& x) : b(x) { b = true; }
    ~Hold() { b = false; }
  } hold(busy);
  kept.make(fi, items);
  kept.each(f);
}

}  // namespace

std::vector<std::string> format_records(const Format& f, std::span<const Item> items) {
  std::vector<std::string> recs;
  with_records(FormatAccess::impl(f), items,
               [&](std::string_view rec) { recs.emplace_back(rec); });
  return recs;
}

std::string format_text(const Format& f, std::span<const Item> items) {
  std::string s;
  bool first = true;
  with_records(FormatAccess::impl(f), items, [&](std::string_view rec) {
    if (!first) s += '\n';
    s += rec;
    first = false;
  });
  return s;
}
std::string format_text(const Format& f, std::initializer_list<Item> items) {
  return format_text(f, std::span<const Item>(items.begin(), items.size()));
}

void write(int unit, const Format& f, std::span<const Item> items) {
  with_records(FormatAccess::impl(f), items,
               [&](std::string_view rec) { units::write_line(unit, rec); });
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

namespace {

// The list-directed record of the items appended to s.
void append_list(std::string& s, std::string& core, std::span<const Item> items) {
  bool prev_text = false;
  for (size_t j = 0; j < items.size(); ++j) {
    const Item& it = items[j];
    bool text = it.kind == Item::Text;
    if (j == 0 || !(text && prev_text)) s += ' ';
    switch (it.kind) {
      case Item::Int: {
        char field[32];
        s.append(field, list_int_chars(field, core, it.i));
        break;
      }
      case Item::Real:
        list_real_field(s, core, it.r);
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
}

}  // namespace

std::string list_text(std::span<const Item> items) {
  std::string s, core;
  append_list(s, core, items);
  return s;
}
std::string list_text(std::initializer_list<Item> items) {
  return list_text(std::span<const Item>(items.begin(), items.size()));
}
void write_list(int unit, std::span<const Item> items) {
  thread_local std::string s, core;  // kept: no allocation once grown
  s.clear();
  append_list(s, core, items);
  units::write_line(unit, s);
}
void write_list(int unit, std::initializer_list<Item> items) {
  write_list(unit, std::span<const Item>(items.begin(), items.size()));
}

static_assert(Record::kListRealColumns == 1 + kListReal);

Record& Record::list(int64_t v) {
  // a 32-bit integer in the columns announced for it, so that a record
  // sized by them takes its last item; a wider one in 32
  const size_t n = v >= INT32_MIN && v <= INT32_MAX ? kListIntColumns : 32;
  char* p = room(n);
  *p = ' ';
  len_ -= n - 1 - list_int_chars(p + 1, core_, v);
  return *this;
}

Record& Record::list(double x) {
  char* p = room(1 + kListReal);
  *p = ' ';
  list_real_chars(p + 1, core_, x);
  return *this;
}

}  // namespace rt
