// FORMAT text to its node list.
#include <memory>
#include <stdexcept>
#include <string>

#include "runtime/format_internal.hpp"

namespace rt {

using namespace fmt;

namespace {

// ---------------------------------------------------------------------------
// Parsing

class Parser {
 public:
  // The text is only viewed and the nodes go straight into f, so both must outlive the parser.
  Parser(std::string_view text, Format::Impl& f) : s_(text), f_(f) {}

  // Tries the trimmed text as one parenthesised list, falls back to a bare item list, then scans
  // the finished nodes once for the reversion point and for data descriptors.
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
      // A failure here is not final: the text is parsed again at depth 0, and an error there
      // reaches the caller. For "(I3),(I4)" list(1) returns at the first ')', short of end_, so
      // outer stays false.
      try {
        list(1);
        skip();
        outer = i_ == end_;
      } catch (const std::invalid_argument&) {
        outer = false;
      }
      // The trial may have left nodes behind, and the second pass would append to them.
      if (!outer) f_.nodes.clear();
    }
    if (!outer) {
      i_ = a;
      list(0);
    }
    f_.nodes.push_back(Node{Op::Stop});
    // Ends as the index of the last group opened at depth 0, or 0 without groups.
    // "(I3,2(F5.1),(A))" gives I, Begin, F, End, Begin, A, End, Stop, so revert is 4.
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

  // The column is 1-based and counts any leading blanks of the text as well.
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("format \"" + std::string(s_) + "\": " + what + " at column " +
                                std::to_string(i_ + 1));
  }

  void skip() {
    while (i_ < end_ && is_blank(s_[i_])) ++i_;
  }
  // Moves past blanks even if nothing is then taken, and returns upper case, so accept() must be
  // given capitals; '\0' means the end.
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
      // Tested after each digit, so a long run of digits fails early instead of growing v further.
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
      // Commas are simply passed over, so "I3,I4" and "I3I4" give the same nodes.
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
      // Allows blanks between count and descriptor: "3 I4" reads as "3I4".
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
          // The text starts right after H with no blank skipping: "5HA, B)" takes "A, B)", comma
          // and parenthesis included.
          if (count == 0 || i_ + count > end_) fail("Hollerith text runs past the end");
          Node n{Op::Lit};
          n.lit = std::string(s_.substr(i_, count));
          i_ += count;
          push(n);
          continue;
        }
        // Comes after the P branch because 0P is valid and sets the scale factor to zero.
        if (count == 0) fail("zero repeat count");
      }
      int rep = have_count ? count : 1;
      if (c == '(') {
        ++i_;
        // Bounds the recursion, as each open group is one more call of list().
        if (depth >= kMaxDepth) fail("groups nested too deeply");
        // An index stays right while list() appends nodes; a reference into the growing list might
        // not.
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
        // For X the count is a distance kept in n, not a repeat; a bare X moves by 1.
        n.n = rep;
        push(n);
        continue;
      }
      ++i_;
      switch (c) {
        case 'I': {
          Node n{Op::I};
          n.rep = rep;
          // I0 passes here, since the same format may serve output; read_field() refuses it for
          // input.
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
          // The S must follow the E directly, as no blanks are skipped here.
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
            // Only G with width 0 may go without a decimal count.
            n.d = digits_field("decimal count");
          } else if (!(op == Op::G && n.w == 0)) {
            fail(std::string(op_name(op)) + " needs w.d");
          }
          if ((op == Op::E || op == Op::ES || op == Op::G) && n.d >= 0 && peek() == 'E') {
            // An E without digits after it starts the next descriptor, so the position is put
            // back: "E12.4ES10.3" is two descriptors, "E12.4E3" one with e = 3.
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
          // The width is optional; read_field() then uses the length of the variable.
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
          // T columns count from 1, whereas TL and TR are distances and may be 0.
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
          // S is complete by itself, so the next character is consumed only when it made SP or SS.
          if (op != Op::S) ++i_;
          push(Node{op});
          continue;
        }
        default:
          // Steps back so that the reported column is that of the letter itself.
          --i_;
          fail(std::string("unknown descriptor '") + c + "'");
      }
    }
  }

  // Reads up to the closing quote, keeping case and blanks. A doubled quote stands for one, so
  // 'it''s' gives it's; the other kind of quote is ordinary text.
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

}  // namespace

// ---------------------------------------------------------------------------
// Public interface

Format::Format(std::string_view text) : impl_(std::make_unique<Impl>()) {
  // The copy comes first because the parser views it, and text() returns it later.
  impl_->text = std::string(text);
  Parser(impl_->text, *impl_).run();
  build_plan(*impl_);
}
// Defined where Impl is complete, as deleting it through the pointer requires.
Format::~Format() = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;
// Must not be called on a moved-from Format, whose impl_ is empty.
const std::string& Format::text() const { return impl_->text; }

}  // namespace rt
