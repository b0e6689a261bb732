// Column input under a format and list-directed input.  Numbers are read
// with std::from_chars, correctly rounded.
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "runtime/decimal.hpp"
#include "runtime/format_internal.hpp"
#include "runtime/message.hpp"

namespace rt {

using namespace fmt;

namespace {

// ---------------------------------------------------------------------------
// Text to number

bool blank(char c) { return c == ' ' || c == '\t'; }
char upc(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The field's characters with blanks dropped (BN) or, after the first
// non-blank, read as zeros (BZ).
std::string_view squeeze(std::string_view field, bool blank_zero, std::string& tmp) {
  // The result views tmp, so it is valid only until tmp is next changed. The field "  1 2 " gives
  // "12" under BN and "1020" under BZ.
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
    // Formatted reads pass true, so a blank field is 0; list reads pass false.
    return empty_zero;
  }
  size_t j = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    ++j;
  }
  // A sign without digits is an error, even when empty text would count as zero.
  if (j == s.size()) return false;
  uint64_t v = 0;
  // The negative range reaches one further, so that the smallest int64_t can be read.
  const uint64_t lim = neg ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                           : uint64_t(std::numeric_limits<int64_t>::max());
  for (; j < s.size(); ++j) {
    char c = s[j];
    if (c < '0' || c > '9') return false;
    unsigned dgt = unsigned(c - '0');
    // Rejects before v * 10 + dgt could pass lim. With lim 9223372036854775807 and v
    // 922337203685477580, a 7 still fits (the bound equals v) but an 8 lowers the bound to ...579
    // and fails.
    if (v > (lim - dgt) / 10) return false;
    v = v * 10 + dgt;
  }
  // Negating in unsigned arithmetic avoids signed overflow for the smallest value.
  out = neg ? int64_t(0 - v) : int64_t(v);
  return true;
}

// Only a is converted to upper case, so b must be given in capitals.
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
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The common plain form, [sign] digits [. digits] [E [sign] digits], read by
// std::from_chars directly where the implied decimals and the scale factor
// take no part: the same correctly rounded value as the general reading
// below.  False for anything else (the general reading decides).
bool parse_plain_real(std::string_view s, int d, int k, double& out) {
  const size_t n = s.size();
  // Empty or long text is left to parse_real(), which has its own handling for both.
  if (n == 0 || n > 40) return false;
  size_t j = 0;
  const bool neg = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') ++j;
  // Start of the unsigned part. std::from_chars accepts no '+', so the sign is kept apart and
  // applied at the end, which also preserves -0.0.
  const size_t a = j;
  size_t ndig = 0;
  // May wrap on long input, which is harmless because m is used only when ndig is at most 19, and
  // 19 digits fit in 64 bits.
  uint64_t m = 0;  // the digits as an integer (while they fit), `frac` of them decimals
  int frac = 0;
  while (j < n && is_digit(s[j])) m = m * 10 + uint64_t(s[j++] - '0'), ++ndig;
  const bool point = j < n && s[j] == '.';
  if (point) {
    ++j;
    while (j < n && is_digit(s[j])) m = m * 10 + uint64_t(s[j++] - '0'), ++ndig, ++frac;
  }
  bool exp = false;
  int e10 = 0;
  if (ndig > 0 && j < n && (s[j] == 'E' || s[j] == 'e')) {
    size_t e = j + 1;
    const bool eneg = e < n && s[e] == '-';
    if (e < n && (s[e] == '+' || s[e] == '-')) ++e;
    const size_t e0 = e;
    while (e < n && is_digit(s[e])) {
      // Stops growing at six digits, which keeps e10 within int while still far outside the range
      // of a double.
      if (e10 < 100000) e10 = e10 * 10 + (s[e] - '0');
      ++e;
    }
    // An exponent without digits, or with something after it, is left to the general reading.
    if (e == e0 || e != n) return false;
    if (eneg) e10 = -e10;
    j = e;
    exp = true;
  }
  // "123" with d = 2 means 1.23, and a nonzero k rescales a number without exponent; neither is
  // handled here. A D or Q exponent also ends here, since j stops short of n.
  if (ndig == 0 || j != n || (!point && d != 0) || (!exp && k != 0)) return false;
  // An integer of at most 53 bits times or over an exact power of ten is
  // one correctly rounded operation; anything else goes to from_chars.
  using decimal::kExactPow10, decimal::kMaxExactPow10;
  // "12.5E3" has m = 125, frac = 1 and e10 = 3, so p = 2 and the value is 125 * 100.
  const int p = e10 - frac;
  if (ndig <= 19 && m <= (uint64_t(1) << 53) && p >= -kMaxExactPow10 && p <= kMaxExactPow10) {
    const double v = p >= 0 ? double(m) * kExactPow10[p] : double(m) / kExactPow10[-p];
    out = neg ? -v : v;
    return true;
  }
  double v = 0;
  const auto r = std::from_chars(s.data() + a, s.data() + n, v);
  // Out of range also returns false; parse_real() then tells overflow from underflow.
  if (r.ec != std::errc() || r.ptr != s.data() + n) return false;
  out = neg ? -v : v;
  return true;
}

// Tries the plain form first. Otherwise it collects the significant digits and one decimal
// exponent, writes them out as "digits e exponent" and lets std::from_chars round once. The text
// must already be free of blanks.
bool parse_real(std::string_view s, int d, int k, bool need_digit, double& out) {
  if (parse_plain_real(s, d, k, out)) return true;
  out = 0;
  size_t j = 0;
  bool neg = false;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
    neg = s[j] == '-';
    ++j;
  }
  std::string_view rest = s.substr(j);
  // The name must be the whole text after the sign, so "INFX" is not accepted.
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
      // ndig counts these zeros but dig does not hold them. "0.05D0" stores just "5" with scale
      // -2.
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
    // A bare sign also opens the exponent and is read below: "1.5+3" is 1500.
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
    // An exponent letter or sign must be followed by digits.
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
    // Reached by empty text, a lone sign or a lone point, which are zero in a formatted field but
    // errors in a list item.
    if (need_digit || has_exp) return false;
    out = neg ? -0.0 : 0.0;
    return true;
  }
  // Implied decimals apply with an exponent too: "12345" with d = 2 is 123.45, and "123D1" is
  // 12.3.
  if (!point) scale -= d;
  scale += expo;
  // An exponent switches the scale factor off. "1.5" with k = 2 has digits 15 and scale -1 - 2 =
  // -3, giving 0.015.
  if (!has_exp) scale -= k;
  // All digits were zeros, so the result is a signed zero whatever the exponent; dig is empty and
  // would give from_chars no number to read.
  if (nd == 0) {
    out = neg ? -0.0 : 0.0;
    return true;
  }
  // Room for the 800 digits of dig, the 'e' and any long.
  char text[900];
  std::memcpy(text, dig, nd);
  text[nd] = 'e';
  auto r = std::to_chars(text + nd + 1, text + sizeof text, scale);
  double v = 0;
  auto res = std::from_chars(text, r.ptr, v);
  if (res.ec == std::errc::result_out_of_range) {
    // The error code does not tell too large from too small, but the decimal magnitude does:
    // "1D400" has 400 + 1 > 0 and is refused, "1D-400" has -399 and becomes zero.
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
  // Trims the blanks of a field only for display in a message; blanks inside it stay visible.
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

// A result of its own, so that callers can tell running out of records from bad data.
ReadStatus end_status() {
  ReadStatus st;
  st.result = units::Result::End;
  st.error = "end of file";
  return st;
}

// Leaves the string exactly r.len characters long, cutting on the right or padding with blanks; a
// negative length counts as 0.
void set_text(const Ref& r, std::string_view v) {
  auto& s = *static_cast<std::string*>(r.p);
  size_t len = size_t(r.len < 0 ? 0 : r.len);
  s.assign(v.substr(0, std::min(v.size(), len)));
  s.resize(len, ' ');
}

// Returns false without touching the variable when v does not fit 32 bits; the callers report that
// as an invalid integer.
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

// Expects a real reference: anything but Real64 is written as a float.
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
  // Only the first letter decides, so "T", ".TRUE." and " .txt" are all true.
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
  // A negative unit marks an internal read, whose record is in place from the start; the text is
  // viewed and must outlive the reader.
  In(int unit, std::string_view text) : unit_(unit), rec_(text) {}

  // Reads the first record of a unit read.
  units::Result first() {
    next_record();
    return pending_;
  }
  // Stays at End or Error once it gets there, so it can be checked after several record changes.
  units::Result pending() const { return pending_; }

  void new_record() { next_record(); }
  void control(const Node& n, const Format::Impl& f) {
    // Moves within the record are done by position_edit(); only what it declines reaches the
    // switch.
    if (position_edit(n, pos_)) return;
    switch (n.op) {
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
    // Both ends are clamped because pos_ may lie beyond the record, where substr() would throw. In
    // "12345" at pos_ 3 with w = 4, the result is "45", col is 4 and pos_ becomes 7.
    size_t a = std::min(pos_, rec_.size());
    size_t b = std::min(pos_ + w, rec_.size());
    pos_ += w;
    return rec_.substr(a, b - a);
  }

 private:
  void next_record() {
    pos_ = 0;
    // After an end or error no further line is read, and the first outcome is the one reported.
    if (pending_ != units::Result::Ok) return;
    if (unit_ < 0) {
      // An internal read has a single record, so asking for another is an end of file.
      rec_ = {};
      pending_ = units::Result::End;
      return;
    }
    pending_ = units::read_line(unit_, store_);
    // rec_ views store_ and is renewed with each read_line(); on failure it is empty, so take()
    // yields nothing.
    rec_ = pending_ == units::Result::Ok ? std::string_view(store_) : std::string_view();
  }

  int unit_;
  std::string_view rec_;
  std::string store_;
  size_t pos_ = 0;
  units::Result pending_ = units::Result::Ok;
};

// The callbacks that Driver::next() uses for the nodes between data items, passing record changes
// and control edits on to In.
struct InHandler {
  In& in;
  const Format::Impl& f;
  void new_record() { in.new_record(); }
  void control(const Node& n) { in.control(n, f); }
};

// A variable of the wrong kind is a mistake in the program, so it throws, while bad data comes
// back as a ReadStatus.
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

// Names the full field even if the record was shorter: column 4 with width 4 gives "columns 4-7".
// The width must be at least 1.
std::string columns(size_t col, size_t w) {
  return "columns " + std::to_string(col) + "-" + std::to_string(col + w - 1);
}

// Takes the field of one data node and stores it in r. The conversion works on the squeezed copy
// in tmp, while messages quote the field as it stood in the record.
ReadStatus read_field(In& in, const Format::Impl& f, const Node& n, const Ref& r, const Driver& dr,
                      std::string& tmp) {
  Op op = n.op;
  // G has no form of its own on input; the kind of the variable picks the editing.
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
      // Input needs a width to know which columns belong to the field; a minimal width makes sense
      // for output only.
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
      // A missing decimal count means no implied decimals. dr.scale is the scale factor in force
      // at this node.
      if (!parse_real(squeeze(fld, dr.blank_zero, tmp), n.d < 0 ? 0 : n.d, dr.scale, false, v))
        return read_error("invalid real " + quote_field(fld) + " in " + columns(col, size_t(n.w)));
      store_real(r, v);
      return {};
    }
    case Op::A: {
      if (r.kind != Ref::Text) bad_ref(f, n, ref_name(r));
      size_t len = size_t(r.len < 0 ? 0 : r.len);
      // Without a width the field is as long as the variable.
      size_t w = n.w > 0 ? size_t(n.w) : len;
      std::string_view fld = in.take(w, col);
      if (w >= len) {
        // the rightmost len columns of the (blank-padded) field
        size_t skip = w - len;
        // A5 into a length of 3 skips 2 columns, so "ABCDE" stores "CDE". If the record held only
        // "AB", nothing is left after the skip and the variable becomes blank.
        set_text(r, skip < fld.size() ? fld.substr(skip) : std::string_view());
      } else {
        // A field narrower than the variable is stored at the left, with blanks after it.
        set_text(r, fld);
      }
      return {};
    }
    case Op::L: {
      if (r.kind != Ref::Logical) bad_ref(f, n, ref_name(r));
      // A width of 0, as G0 gives, reads one column.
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

// Pairs each variable with the next data node. The first failure ends the read, and variables
// already stored keep their new values.
ReadStatus read_records(In& in, const Format::Impl& f, std::span<const Ref> refs) {
  Driver dr(f);
  InHandler h{in, f};
  std::string tmp;
  for (const Ref& r : refs) {
    const Node* n = dr.next(true, h);
    // Moving to the next node may have changed records, so the state is checked before n is used
    // and a field is taken.
    if (in.pending() == units::Result::End) return end_status();
    if (in.pending() == units::Result::Error) return read_error("read error");
    ReadStatus st = read_field(in, f, *n, r, dr, tmp);
    if (!st.ok()) return st;
  }
  // Lets the driver go on with no item left. The record state is not examined afterwards, so an
  // end of file met here leaves the read successful.
  dr.next(false, h);
  return {};
}

// ---------------------------------------------------------------------------
// List-directed input

class ListSource {
 public:
  // A negative unit selects the text, which is viewed and must outlive the source.
  ListSource(int unit, std::string_view text) : unit_(unit), text_(text) {}

  // Starts on the first record; false (with status()) when there is none.
  bool first() {
    if (unit_ < 0) {
      // Text has at least one record, even when it is empty, so this cannot fail.
      take_text_record();
      return true;
    }
    return next();
  }
  bool next() {
    pos = 0;
    if (unit_ < 0) {
      // An offset equal to the size is still a record: text ending in a newline has an empty last
      // one.
      if (text_off_ > text_.size()) {
        status_ = units::Result::End;
        return false;
      }
      take_text_record();
      return true;
    }
    status_ = units::read_line(unit_, store_);
    // The previous rec dies with the old contents of store_, so tokens viewing it must be used
    // before next() is called.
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
      // One past the size marks the text as used up. "1\n2" gives "1" with offset 2, then "2" with
      // offset 4, and the next call reports the end.
      text_off_ = text_.size() + 1;
    } else {
      rec = text_.substr(text_off_, nl - text_off_);
      text_off_ = nl + 1;
    }
    // Accepts text whose lines end in "\r\n".
    if (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    pos = 0;
  }

  // The records read from a unit, in a buffer the thread keeps (list reads
  // do not nest).
  static std::string& kept_store() {
    thread_local std::string s;
    return s;
  }

  int unit_;
  std::string_view text_;
  size_t text_off_ = 0;
  std::string& store_ = kept_store();
  units::Result status_ = units::Result::Ok;
};

// A quote is not a separator, so one inside a bare token is kept as part of it.
bool list_sep(char c) { return blank(c) || c == ',' || c == '/'; }

// Converts one token for one variable. Quoted tokens suit text only, while a text variable also
// accepts a bare token; item is the 1-based position used in messages.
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
      // Neither implied decimals nor a scale factor exist in list input, and a token without
      // digits is an error.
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

// Walks the records by src.pos while k names the next variable. Values and nulls both advance k,
// and the read goes on over as many records as the variables need.
ReadStatus read_list_impl(ListSource& src, std::span<const Ref> refs) {
  if (refs.empty()) return {};
  if (!src.first())
    return src.status() == units::Result::End ? end_status() : read_error("read error");
  size_t k = 0;
  // In "1,,3" the first comma closes the 1 and clears this flag, the second is a null value that
  // skips the second variable, and 3 goes to the third.
  bool sep_pending = false;  // a comma now would close the previous value
  std::string quoted;
  while (k < refs.size()) {
    std::string_view rec = src.rec;
    size_t& pos = src.pos;
    while (pos < rec.size() && blank(rec[pos])) ++pos;
    if (pos >= rec.size()) {
      // The flag survives the change of record, so a comma opening the next line still closes the
      // last value of this one.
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
    // A slash ends the read successfully; the remaining variables keep their values.
    if (c == '/') return {};
    // r*value, r* (r nulls)
    size_t rep = 1;
    // Looks ahead only: without a '*' after the digits, pos has not moved and they are read again
    // as a plain token.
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
        // k may pass the number of variables here, which simply ends the loop. "2*,5" skips two
        // variables and gives 5 to the third.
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
      // A doubled quote stands for one. A string does not continue on the next record: without a
      // closing quote it ends where the record does.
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
      // Views quoted, which is not cleared again until this token has been stored.
      tok = quoted;
      is_quoted = true;
    } else {
      size_t a = pos;
      while (pos < rec.size() && !list_sep(rec[pos])) ++pos;
      tok = rec.substr(a, pos - a);
    }
    // Repeats beyond the last variable are dropped: "3*7" with two variables left sets both and
    // ends the read.
    for (size_t r = 0; r < rep && k < refs.size(); ++r, ++k) {
      ReadStatus st = list_assign(refs[k], tok, is_quoted, k + 1);
      if (!st.ok()) return st;
    }
    sep_pending = true;
  }
  return {};
}

// Turns a failed status into a fatal message naming the unit, file and record.
[[noreturn]] void stop_on_read(int unit, const ReadStatus& st) {
  std::string where = "unit " + std::to_string(unit) + " (file \"" + units::file_name(unit) + "\")";
  long rec = units::record_number(unit);
  if (st.result == units::Result::End) {
    std::string line = "End of file on " + where + " after record " + std::to_string(rec);
    // Must not return, or the read error message below would follow.
    fatal({line});
  }
  std::string line = "Read error on " + where + " at record " + std::to_string(rec);
  fatal({line, st.error});
}

}  // namespace

// The first record is read before the format is walked, so a read without variables still consumes
// one.
ReadStatus read(int unit, const Format& f, std::span<const Ref> refs) {
  In in(unit, {});
  units::Result r = in.first();
  if (r == units::Result::End) return end_status();
  if (r == units::Result::Error) return read_error("read error");
  return read_records(in, FormatAccess::impl(f), refs);
}
// The span views the array of the initializer list, which lives until the call is over.
ReadStatus read(int unit, const Format& f, std::initializer_list<Ref> refs) {
  return read(unit, f, std::span<const Ref>(refs.begin(), refs.size()));
}

ReadStatus read_text(std::string_view record, const Format& f, std::span<const Ref> refs) {
  // first() is not called: the record is already in place, and asking for another would report the
  // end.
  In in(-1, record);
  return read_records(in, FormatAccess::impl(f), refs);
}
ReadStatus read_text(std::string_view record, const Format& f, std::initializer_list<Ref> refs) {
  return read_text(record, f, std::span<const Ref>(refs.begin(), refs.size()));
}

ReadStatus read_list(int unit, std::span<const Ref> refs) {
  ListSource src(unit, {});
  // read_list_impl() returns at once for an empty list and would leave the record unread.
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
// Without variables this succeeds and does not look at the text.
ReadStatus read_list_text(std::string_view text, std::span<const Ref> refs) {
  ListSource src(-1, text);
  return read_list_impl(src, refs);
}
ReadStatus read_list_text(std::string_view text, std::initializer_list<Ref> refs) {
  return read_list_text(text, std::span<const Ref>(refs.begin(), refs.size()));
}

// Returns only if every variable was read; both an end of file and an error stop the program.
void read_or_stop(int unit, const Format& f, std::initializer_list<Ref> refs) {
  ReadStatus st = read(unit, f, refs);
  if (!st.ok()) stop_on_read(unit, st);
}
void read_list_or_stop(int unit, std::initializer_list<Ref> refs) {
  ReadStatus st = read_list(unit, refs);
  if (!st.ok()) stop_on_read(unit, st);
}


}  // namespace rt
