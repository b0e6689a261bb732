// The fast path of formatted output: formats of fixed fields written left to
// right, unrolled once into a list of steps, and their numbers written from
// the fast digits of decimal.hpp.  Every text is the one the general
// interpreter writes; a value whose digits need the exact conversion goes
// through the general number cores.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "runtime/decimal.hpp"
#include "runtime/format_internal.hpp"

namespace rt::fmt {

namespace {

constexpr size_t kMaxSteps = 4096;  // unrolled length beyond which the general walk serves
constexpr int kMaxFastDigits = 17;  // significant digits the fast digits give
constexpr int kMaxIntDigits = 40;   // Iw.m: larger m goes the general way

int sign_into(char* out, double x, bool plus) {
  if (std::signbit(x)) {
    out[0] = '-';
    return 1;
  }
  if (plus) {
    out[0] = '+';
    return 1;
  }
  return 0;
}

}  // namespace

int fast_fixed(char* out, double x, int w, int d, bool plus) {
  if (d < 0 || d > kMaxFastDigits) return -1;
  uint64_t n = 0;
  if (!decimal::scaled(std::fabs(x), d, n)) return -1;
  const uint64_t unit = decimal::pow10(d);
  const uint64_t ip = n / unit, fp = n % unit;
  int len = sign_into(out, x, plus);
  const int int_digits = ip == 0 ? 0 : decimal::digit_count(ip);
  if (int_digits == 0) {
    const int body = len + 1 + d;
    if (d == 0 || (w > 0 && body + 1 <= w)) out[len++] = '0';
  } else {
    decimal::put_digits(out + len, ip, int_digits);
    len += int_digits;
  }
  out[len++] = '.';
  if (d == 0) {
    // no decimals
  } else if (d <= 8) {
    decimal::put_digits8(out + len, uint32_t(fp), d);
  } else if (d <= 16) {
    decimal::put_digits8(out + len, uint32_t(fp / 100000000), d - 8);
    decimal::put_digits8(out + len + d - 8, uint32_t(fp % 100000000), 8);
  } else {
    decimal::put_digits(out + len, fp, d);
  }
  return len + d;
}

int fast_exp(char* out, double x, int w, int d, int e, int k, char letter, bool es, bool plus) {
  int sig;
  if (es) {
    sig = d + 1;
    k = 1;
  } else {
    if (k <= -d || k > d + 1) return -1;
    sig = k > 0 ? d + 1 : d + k;
  }
  if (sig > kMaxFastDigits || e > 4) return -1;
  uint64_t n = 0;
  int expo = 0;
  if (x != 0) {
    int e10 = 0;
    if (!decimal::significant(std::fabs(x), sig, n, e10)) return -1;
    expo = e10 + 1 - k;
  }
  const int ae = expo < 0 ? -expo : expo;
  // the exponent's length: letter, sign and e digits, or letter and sign and
  // two digits, or sign and three digits (the letter dropped)
  int ne = 4;
  if (e >= 0) {
    const int ndig = ae < 10 ? 1 : ae < 100 ? 2 : ae < 1000 ? 3 : 4;
    if (e == 0) e = ndig;  // as many digits as the exponent needs
    if (ndig > e) return -2;
    ne = 2 + e;
  } else if (ae > 999) {
    return -2;
  }
  int len = sign_into(out, x, plus);
  if (k > 0) {
    // all digits one place on, then the first k back before the point
    decimal::put_digits(out + len + 1, n, sig);
    for (int j = 0; j < k; ++j) out[len + j] = out[len + j + 1];
    out[len + k] = '.';
    len += sig + 1;
  } else {
    // the leading zero where the field has room for it
    const int body = len + 1 - k + sig + ne;
    if (w > 0 && body + 1 <= w) out[len++] = '0';
    out[len++] = '.';
    for (int j = 0; j < -k; ++j) out[len++] = '0';
    decimal::put_digits(out + len, n, sig);
    len += sig;
  }
  char* q = out + len;
  const char sign = expo < 0 ? '-' : '+';
  if (e >= 0) {
    q[0] = letter;
    q[1] = sign;
    decimal::put_digits(q + 2, uint64_t(ae), e);
  } else if (ae <= 99) {
    q[0] = letter;
    q[1] = sign;
    decimal::put_digits(q + 2, uint64_t(ae), 2);
  } else {
    q[0] = sign;
    decimal::put_digits(q + 1, uint64_t(ae), 3);
  }
  return len + ne;
}

namespace {

bool add(Plan& p, int rep, const Step& s) {
  if (size_t(rep) > kMaxSteps - p.steps.size()) return false;
  p.steps.insert(p.steps.end(), size_t(rep), s);
  return true;
}

// Unrolls nodes [a, b); false where a node has no fast form.
bool unroll(const Format::Impl& f, size_t a, size_t b, bool top, Plan& p) {
  for (size_t k = a; k < b; ++k) {
    const Node& n = f.nodes[k];
    if (top && k == f.revert) p.revert = p.steps.size();
    Step s{};
    bool ok = true;
    switch (n.op) {
      case Op::I:
      case Op::F:
        if (n.w <= 0 || (n.op == Op::I && n.d > kMaxIntDigits)) return false;
        s.kind = n.op == Op::I ? Step::Int : Step::Fixed;
        s.w = n.w;
        s.d = n.d;
        ok = add(p, n.rep, s);
        break;
      case Op::E:
      case Op::ES:
      case Op::D:
        s.kind = Step::Exp;
        s.w = n.w;
        s.d = n.d;
        s.e = n.e;
        s.letter = n.op == Op::D ? 'D' : 'E';
        s.es = n.op == Op::ES;
        ok = add(p, n.rep, s);
        break;
      case Op::A:
        s.kind = Step::Text;
        s.w = n.w;
        ok = add(p, n.rep, s);
        break;
      case Op::X:
        s.kind = Step::Skip;
        s.n = n.n;
        ok = add(p, 1, s);
        break;
      case Op::Lit:
        s.kind = Step::Lit;
        s.n = int(p.lits.size());
        s.len = int(n.lit.size());
        p.lits += n.lit;
        ok = add(p, 1, s);
        break;
      case Op::P:
        s.kind = Step::Scale;
        s.n = n.n;
        ok = add(p, 1, s);
        break;
      case Op::Begin: {
        const size_t end = size_t(n.n);
        for (int r = 0; r < n.rep && ok; ++r) ok = unroll(f, k + 1, end, false, p);
        k = end;
        break;
      }
      default:
        return false;
    }
    if (!ok) return false;
  }
  return true;
}

// A text right-aligned in w > 0 columns at p, asterisks when it does not fit.
void pad_field(char* p, const char* t, size_t len, int w) {
  const size_t uw = size_t(w);
  if (len > uw) {
    std::memset(p, '*', uw);
    return;
  }
  std::memset(p, ' ', uw - len);
  std::memcpy(p + uw - len, t, len);
}

constexpr size_t kNarrow = 32;  // fields this wide are written in fixed-size blocks
constexpr size_t kSlack = 2 * kNarrow;

// The same for a text in a buffer of kFastRoom characters, with kSlack
// columns after the field that it may fill with scratch.
inline void pad_room(char* p, const char* buf, size_t len, int w) {
  const size_t uw = size_t(w);
  if (uw > kNarrow || len > uw) {
    pad_field(p, buf, len, w);
    return;
  }
  std::memset(p, ' ', kNarrow);
  std::memcpy(p + uw - len, buf, kNarrow);
}

// The field of an integer under an I step at p (w columns and kSlack more).
void int_field(char* p, const Step& s, int64_t v) {
  char buf[kFastRoom];
  const uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  int len = 0;
  if (v < 0) buf[len++] = '-';
  if (!(s.d == 0 && v == 0)) {
    char dg[24];
    const auto r = std::to_chars(dg, dg + sizeof dg, u);
    const int nd = int(r.ptr - dg);
    if (s.d > nd) {
      std::memset(buf + len, '0', size_t(s.d - nd));
      len += s.d - nd;
    }
    std::memcpy(buf + len, dg, size_t(nd));
    len += nd;
  }
  pad_room(p, buf, size_t(len), s.w);
}

// The commonest exponent fields, Ew.d (k = 0) and ESw.d or 1PEw.d (k = 1)
// with the exponent's default digits in w <= kNarrow columns, written in
// place at p (w columns and kSlack more): the text of fast_exp, right-aligned.
// False, with nothing to use, where the fast digits decline.
inline bool narrow_exp(char* p, const Step& s, double x, int k) {
  const int sig = s.d + k;
  if (sig < 1 || sig > kMaxFastDigits) return false;
  uint64_t n = 0;
  int expo = 0;
  if (x != 0) {
    int e10 = 0;
    if (!decimal::significant(std::fabs(x), sig, n, e10)) return false;
    expo = e10 + 1 - k;
  }
  const int ae = expo < 0 ? -expo : expo;
  if (ae > 999) {
    std::memset(p, '*', size_t(s.w));
    return true;
  }
  const bool neg = std::signbit(x);
  // sign, the digits, the point (and the leading zero where E editing has
  // room for it), four of exponent
  int len = int(neg) + sig + 1 + 4;
  const bool lead = k == 0 && len + 1 <= s.w;
  len += int(lead);
  if (len > s.w) {
    std::memset(p, '*', size_t(s.w));
    return true;
  }
  static constexpr char kBlanks[kNarrow] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::memcpy(p, kBlanks, kNarrow);
  char* q = p + s.w - len;
  if (neg) *q++ = '-';
  // the digits: eight at a time where they fit, the scratch after them
  // overwritten by what follows
  const auto digits = [&](char* at) {
    if (sig <= 8)
      decimal::put_digits8(at, uint32_t(n), sig);
    else
      decimal::put_digits(at, n, sig);
  };
  if (k == 0) {
    if (lead) *q++ = '0';
    *q++ = '.';
    digits(q);
    q += sig;
  } else {
    digits(q + 1);
    q[0] = q[1];
    q[1] = '.';
    q += sig + 1;
  }
  const char sign = expo < 0 ? '-' : '+';
  if (ae <= 99) {
    q[0] = s.letter;
    q[1] = sign;
    std::memcpy(q + 2, &decimal::detail::kPairs[size_t(2 * ae)], 2);
  } else {
    q[0] = sign;
    decimal::put_digits(q + 1, uint64_t(ae), 3);
  }
  return true;
}

// The field of a real under an F or E step with scale factor k (in range for
// the step) at p (w columns and kSlack more); `core` holds the general
// cores' text for the values the fast digits decline.
void real_field(char* p, const Step& s, double x, int scale, std::string& core) {
  char buf[kFastRoom];
  if (!std::isfinite(x)) {
    special_core(core, x, s.w, false);
    pad_field(p, core.data(), core.size(), s.w);
    return;
  }
  if (s.kind == Step::Fixed) {
    const int len = scale == 0 ? fast_fixed(buf, x, s.w, s.d, false) : -1;
    if (len >= 0) {
      pad_room(p, buf, size_t(len), s.w);
    } else {
      fixed_core(core, x, s.w, s.d, scale, false);
      pad_field(p, core.data(), core.size(), s.w);
    }
    return;
  }
  if (s.e < 0 && size_t(s.w) <= kNarrow && (scale == 0 || scale == 1 || s.es) &&
      narrow_exp(p, s, x, s.es ? 1 : scale))
    return;
  const int len = fast_exp(buf, x, s.w, s.d, s.e, scale, s.letter, s.es, false);
  if (len >= 0) {
    pad_room(p, buf, size_t(len), s.w);
  } else if (len == -2) {
    std::memset(p, '*', size_t(s.w));
  } else if (exp_core(core, x, s.w, s.d, s.e, scale, s.letter, s.es, false)) {
    pad_field(p, core.data(), core.size(), s.w);
  } else {
    std::memset(p, '*', size_t(s.w));
  }
}

bool exp_scale_ok(const Step& s, int scale) { return s.es || (scale > -s.d && scale <= s.d + 1); }

// The records being written, back to back in `text`, which serves as a raw
// buffer (grown as needed, cut to the records' length at the end); the
// blanks of nX are owed until something follows them on the record.
class Line {
 public:
  explicit Line(std::string& text) : text_(text) {
    if (text_.size() < 256) text_.resize(256);
  }

  // Room for n characters after the owed blanks, and kSlack more that a
  // write may fill with bytes the next one overwrites.
  char* room(size_t n) {
    const size_t need = len_ + owed_ + n + kSlack;
    if (need > text_.size()) text_.resize(std::max(need, 2 * text_.size()));
    char* p = text_.data() + len_;
    for (size_t j = 0; j < owed_; ++j) *p++ = ' ';
    len_ += owed_ + n;
    owed_ = 0;
    return p;
  }
  void put(const char* s, size_t n) {
    if (n == 0) return;
    char* p = room(n);
    if (n <= 8) {
      for (size_t j = 0; j < n; ++j) p[j] = s[j];
    } else {
      std::memcpy(p, s, n);
    }
  }
  void skip(int n) { owed_ += size_t(n); }
  void end_record(std::vector<uint32_t>& ends) {
    ends.push_back(uint32_t(len_));
    owed_ = 0;
  }
  void field(const char* core, size_t len, int w) { pad_field(room(size_t(w)), core, len, w); }
  void finish() { text_.resize(len_); }

 private:
  std::string& text_;
  size_t len_ = 0;
  size_t owed_ = 0;
};

bool real_of(const Item& it, double& x) {
  if (it.kind == Item::Real) {
    x = it.r;
    return true;
  }
  if (it.kind == Item::Int) {
    x = double(it.i);
    return true;
  }
  return false;
}

// Writes one item under a data step; false where the general interpreter
// must take the write.
bool put_step(Line& o, const Step& s, const Item& it, int scale, std::string& core) {
  switch (s.kind) {
    case Step::Int:
      if (it.kind != Item::Int) return false;
      int_field(o.room(size_t(s.w)), s, it.i);
      return true;
    case Step::Fixed:
    case Step::Exp: {
      double x = 0;
      if (!real_of(it, x)) return false;
      if (s.kind == Step::Exp && !exp_scale_ok(s, scale)) return false;
      real_field(o.room(size_t(s.w)), s, x, scale, core);
      return true;
    }
    case Step::Text: {
      if (it.kind != Item::Text) return false;
      const std::string_view t = it.s;
      if (s.w < 0) {
        o.put(t.data(), t.size());
      } else if (t.size() >= size_t(s.w)) {
        o.put(t.data(), size_t(s.w));
      } else {
        o.field(t.data(), t.size(), s.w);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void build_plan(Format::Impl& f) {
  f.plan = Plan{};
  if (!f.has_data) return;
  Plan p;
  if (!unroll(f, 0, f.nodes.size() - 1, true, p)) return;  // the last node is Stop
  // A literal right after a data step is written with it (not where
  // reversion resumes, which must find it).
  std::vector<Step> steps;
  size_t revert = 0;
  for (size_t k = 0; k < p.steps.size(); ++k) {
    const Step& s = p.steps[k];
    if (k == p.revert) revert = steps.size();
    const bool data = s.kind == Step::Int || s.kind == Step::Fixed || s.kind == Step::Exp ||
                      s.kind == Step::Text;
    steps.push_back(s);
    if (data && k + 1 < p.steps.size() && k + 1 != p.revert && p.steps[k + 1].kind == Step::Lit) {
      steps.back().n = p.steps[k + 1].n;
      steps.back().len = p.steps[k + 1].len;
      ++k;
    }
  }
  p.steps = std::move(steps);
  p.revert = revert;
  p.ok = true;
  f.plan = std::move(p);
}

bool run_plan(const Format::Impl& f, std::span<const Item> items, std::string& text,
              std::vector<uint32_t>& ends) {
  const Plan& p = f.plan;
  ends.clear();
  Line o(text);
  std::string core;  // the general cores' text, for the values they take
  size_t i = 0;
  int scale = 0;
  bool progress = true;
  // Runs the steps up to the next data step; false at the end of the format.
  auto controls = [&]() {
    for (; i < p.steps.size(); ++i) {
      const Step& s = p.steps[i];
      if (s.kind == Step::Lit)
        o.put(p.lits.data() + s.n, size_t(s.len));
      else if (s.kind == Step::Skip)
        o.skip(s.n);
      else if (s.kind == Step::Scale)
        scale = s.n;
      else
        return true;
    }
    return false;
  };
  for (const Item& it : items) {
    while (!controls()) {  // reversion: a new record, on from the last top-level group
      if (!progress) return false;
      progress = false;
      o.end_record(ends);
      i = p.revert;
    }
    progress = true;
    const Step& s = p.steps[i++];
    if (!put_step(o, s, it, scale, core)) return false;
    o.put(p.lits.data() + s.n, size_t(s.len));
  }
  controls();
  o.end_record(ends);
  o.finish();
  return true;
}

}  // namespace rt::fmt

namespace rt {

using fmt::Step;

Field::Field(std::string_view descriptor) {
  const Format f(descriptor);
  const fmt::Plan& p = FormatAccess::impl(f).plan;
  const Step* data = nullptr;
  int scale = 0;
  for (const Step& s : p.steps) {
    if (s.kind == Step::Scale && !data) {
      scale = s.n;
    } else if (!data && (s.kind == Step::Int || s.kind == Step::Fixed || s.kind == Step::Exp) &&
               s.len == 0) {
      data = &s;
    } else {
      data = nullptr;
      break;
    }
  }
  if (!p.ok || !data || (data->kind == Step::Exp && !fmt::exp_scale_ok(*data, scale)))
    throw std::invalid_argument("\"" + std::string(descriptor) +
                                "\" is not one fixed field of a number");
  step_ = *data;
  step_.n = step_.len = 0;
  scale_ = scale;
}

Record::Record() : buf_(256, ' ') {}
Record::~Record() = default;

static_assert(Record::kSlack >= fmt::kSlack);

void Record::grow(size_t n) {
  if (held_) throw RecordFull();
  buf_.resize(std::max(len_ + n + kSlack, 2 * buf_.size()));
}

void Record::reserve(size_t bytes) {
  if (bytes + kSlack > buf_.size()) buf_.resize(bytes + kSlack, ' ');
  if (core_.capacity() < kCoreRoom) core_.reserve(kCoreRoom);
}


char* Record::put(const Field& f, double x) {
  if (f.step_.kind == Step::Int) throw std::invalid_argument("a real under I editing");
  char* p = room(size_t(f.step_.w));
  fmt::real_field(p, f.step_, x, f.scale_, core_);
  return p;
}

char* Record::put(const Field& f, int64_t v) {
  char* p = room(size_t(f.step_.w));
  if (f.step_.kind == Step::Int)
    fmt::int_field(p, f.step_, v);
  else
    fmt::real_field(p, f.step_, double(v), f.scale_, core_);
  return p;
}

void write(int unit, const Record& r) { units::write_line(unit, r.view()); }

}  // namespace rt
