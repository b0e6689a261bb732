// Card text helpers: leading blanks, first-word folding, the line splitter
// and the key = value splitter, for 80-column cards and 120-column lines.
#include "solver/common/card_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {
namespace {

constexpr int CARD_W = 80;   // solver cards
constexpr int LINE_W = 120;  // converter lines
constexpr int WORD_W = 80;   // stored words, both programs
constexpr int NUM_W = 12;    // numeric field of the E12.6 and I12 reads
constexpr int ROOM_INT = ITEG_MAX;
constexpr int ROOM_REAL = ITEG_MAX;
constexpr int ROOM_WORD = 50;

inline bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
inline char to_lower(char c) { return is_upper(c) ? char(c - 'A' + 'a') : c; }

// 1-based column of the first c in b[0..w), 0 when there is none.
inline int first_col(const char* b, int w, char c) {
  const void* p = std::memchr(b, c, static_cast<size_t>(w));
  return p ? int(static_cast<const char*>(p) - b) + 1 : 0;
}

inline bool all_blank(const char* b, int w) {
  for (int i = 0; i < w; ++i)
    if (b[i] != ' ') return false;
  return true;
}

// Shifts b[0..w) left over its leading blanks, blank-filling at the right.
void shift_left(char* b, int w) {
  int i = 0;
  while (i < w && b[i] == ' ') ++i;
  if (i == 0 || i == w) return;
  std::memmove(b, b + i, static_cast<size_t>(w - i));
  std::memset(b + w - i, ' ', static_cast<size_t>(i));
}

// Lower-cases columns 1..n of b, n the column of the first blank.  `virtual_blank`
// says a blank follows b[w-1] (a short string padded in thought); otherwise a
// text without a blank is left alone.
void fold_first_word(char* b, int w, bool virtual_blank) {
  int n = first_col(b, w, ' ');
  if (n == 0) {
    if (!virtual_blank) return;
    n = w + 1;
  }
  for (int i = 0; i < n - 1; ++i) b[i] = to_lower(b[i]);
}

std::string_view trimmed(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// The first blank-delimited word of b[0..w), blank-padded to len columns.
void first_word(const char* b, int w, std::string& out, int len) {
  int i = 0;
  while (i < w && b[i] == ' ') ++i;
  int j = i;
  while (j < w && b[j] != ' ') ++j;
  out.assign(static_cast<size_t>(len), ' ');
  int n = j - i < len ? j - i : len;
  if (n > 0) out.replace(0, static_cast<size_t>(n), b + i, static_cast<size_t>(n));
}

[[noreturn]] void bad_item(std::string_view head, std::string_view item, std::string_view tail,
                           std::string_view card) {
  std::string line1 = std::string(head) + " \"" + std::string(item) + "\"" + std::string(tail);
  std::string line2(trimmed(card));
  rt::fatal({line1, line2});
}

// Reads a numeric item right-aligned in a field: 12 columns for an item of up
// to 12 characters (the E12.6 / I12 reads), else 120 columns, so that a long
// item loses no digit or exponent.  Right alignment makes the reader's blank
// mode irrelevant.  `narrow` and `wide` are the two reads.
bool read_numeric(std::string_view item, const rt::Format& narrow, const rt::Format& wide,
                  rt::Ref value) {
  char fld[LINE_W];
  const int w = item.size() <= size_t(NUM_W) ? NUM_W : LINE_W;
  std::memset(fld, ' ', sizeof fld);
  std::memcpy(fld + (size_t(w) - item.size()), item.data(), item.size());
  return rt::read_text(std::string_view(fld, size_t(w)), w == NUM_W ? narrow : wide, {value}).ok();
}

double read_real(std::string_view item, std::string_view card) {
  static const rt::Format e12("(E12.6)");
  static const rt::Format ewide("(E120.6)");
  double x = 0;
  if (!read_numeric(item, e12, ewide, x) || !std::isfinite(x))
    bad_item("Can not read the number", item, " in the line:", card);
  return x;
}

int32_t read_int(std::string_view item, std::string_view card) {
  static const rt::Format i12("(I12)");
  static const rt::Format iwide("(I120)");
  int64_t n = 0;
  if (!read_numeric(item, i12, iwide, n))
    bad_item("Can not read the number", item, " in the line:", card);
  if (n < INT32_MIN || n > INT32_MAX)
    bad_item("The integer", item, " is too large, in the line:", card);
  return int32_t(n);
}

[[noreturn]] void no_room(const char* what, int room, std::string_view card) {
  std::string head =
      std::string("The line holds more than ") + std::to_string(room) + " " + what + ":";
  std::string line(trimmed(card));
  rt::fatal({head, line});
}

// The splitter shared by both programs.  W is the buffer width; CONV selects
// the converter's separators (six, earliest wins) over the solver's: on a
// card that holds a comma anywhere the items end at a comma or a blank and
// "=" belongs to the item ("a=1,b=2" is two words); on a card without one
// they end at "=" or a blank.
template <int W, bool CONV>
struct Splitter {
  static constexpr int MAXK = W / 2;  // one-character items between separators
  char buf[W];
  char items[MAXK][W];
  int lens[MAXK];
  int k = 0;
  bool comma_card = false;  // solver: the card holds a comma

  bool trace() const { return !CONV && C.ITRACE == 10; }

  // Column where the item in front of buf ends (its separator), W + 1 when the
  // rest of the buffer is one item.
  int item_end() const {
    int bl = first_col(buf, W, ' ');
    if (bl == 0) bl = W + 1;
    if constexpr (CONV) {
      int t = bl;
      for (char c : {',', '=', ')', '"', '('}) {
        int s = first_col(buf, W, c);
        if (s > 0 && s < t) t = s;
      }
      return t;
    } else {
      const int s = first_col(buf, W, comma_card ? ',' : '=');
      return (s > 0 && s < bl) ? s : bl;
    }
  }

  // Steps 1-2: cut buf into items.  The scan ends when the buffer is blank;
  // every pass takes at least one column, so it ends within W passes.
  void scan(std::string_view card) {
    comma_card = card.find(',') != std::string_view::npos;
    if (trace()) rt::say(rt::list_text({" in iteg, ach=", card}));
    for (;;) {
      shift_left(buf, W);
      if (trace()) rt::say(rt::list_text({" acd=", std::string_view(buf, W)}));
      if (buf[0] == ' ') break;
      const int t = item_end();
      const int len = t - 1;  // columns 1..t-1 are the item
      if (len > 0) {
        if (k == MAXK) no_room("items", MAXK, card);  // cannot happen: W/2 items fit
        std::memcpy(items[k], buf, size_t(len));
        lens[k++] = len;
      }
      if (t >= W) {
        std::memset(buf, ' ', W);
      } else {
        std::memmove(buf, buf + t, size_t(W - t));
        std::memset(buf + W - t, ' ', size_t(t));
      }
      if (trace()) {
        const std::string_view item =
            len > 0 ? std::string_view(items[k - 1], size_t(len)) : std::string_view();
        rt::say(rt::list_text({"ACE=", item, " ACD=", std::string_view(buf, W)}));
      }
    }
    if (trace()) {
      rt::Items rec{"JJ=", k, " IAB="};
      for (int i = 0; i < k; ++i) rec.add(std::string_view(items[i], size_t(lens[i])));
      rt::say(rt::list_text(rec.span()));
    }
  }

  // Step 3-5: class the items in card order and store them.
  void classify(std::string_view card, ItegItems& out, int& ni, int& nr, int& nw) {
    for (int i = 0; i < k; ++i) {
      const std::string_view item(items[i], size_t(lens[i]));
      const unsigned char c1 = static_cast<unsigned char>(item[0]);
      const unsigned char c2 = item.size() >= 2 ? static_cast<unsigned char>(item[1]) : ' ';
      if (c1 >= 65 || c2 >= 65) {
        if (nw == ROOM_WORD) no_room("words", ROOM_WORD, card);
        std::string& w = out.WITEM[size_t(++nw)];
        w.assign(WORD_W, ' ');
        const size_t n = item.size() < size_t(WORD_W) ? item.size() : size_t(WORD_W);
        for (size_t j = 0; j < n; ++j) w[j] = to_lower(item[j]);
      } else if (item.find('.') != std::string_view::npos) {
        if (nr == ROOM_REAL) no_room("reals", ROOM_REAL, card);
        out.RITEM[size_t(++nr)] = read_real(item, card);
      } else {
        if (ni == ROOM_INT) no_room("integers", ROOM_INT, card);
        out.IITEM[size_t(++ni)] = read_int(item, card);
      }
    }
    if (trace()) {
      rt::Items rec{"NV="};
      for (int i = 1; i <= ni; ++i) rec.add(out.IITEM[size_t(i)]);
      rt::write_list(rt::SCREEN, rec.span());
      rec = rt::Items{"FV="};
      for (int i = 1; i <= nr; ++i) rec.add(out.RITEM[size_t(i)]);
      rt::write_list(rt::SCREEN, rec.span());
      rec = rt::Items{"CHAR="};
      for (int i = 1; i <= nw; ++i) rec.add(trimmed(out.WITEM[size_t(i)]));
      rt::write_list(rt::SCREEN, rec.span());
    }
  }
};

void keyval(std::string& card, int w, std::string& value, std::string& key, int outlen,
            void (*lckey)(std::string&)) {
  const int eq = first_col(card.data(), w, '=');
  if (eq <= 1) return;
  first_word(card.data(), eq - 1, key, outlen);
  first_word(card.data() + eq, w - eq, value, outlen);
  lckey(card);
  lckey(value);
  lckey(key);
}

}  // namespace

// ---------------------------------------------------------------- solver ---

void REMV(std::string& card) {
  card.resize(CARD_W, ' ');
  shift_left(card.data(), CARD_W);
}

void LCKEY(std::string& card) {
  REMV(card);
  fold_first_word(card.data(), CARD_W, false);
}

void ITEG(std::string& card, ItegItems& out, int& ni, int& nr, int& nw) {
  ni = nr = nw = 0;
  card.resize(CARD_W, ' ');
  Splitter<CARD_W, false> sp;
  std::memcpy(sp.buf, card.data(), CARD_W);
  sp.scan(card);
  sp.classify(card, out, ni, nr, nw);
  if (nw > 0)
    card = out.WITEM[size_t(nw)];
  else
    shift_left(card.data(), CARD_W);
}

void KEYVAL(std::string& card, std::string& value, std::string& key) {
  card.resize(CARD_W, ' ');
  keyval(card, CARD_W, value, key, CARD_W, &LCKEY);
}

void LASTNB80(const std::string& s, int& n, int length) {
  if (length <= 0) return;
  int m = length < CARD_W ? length : CARD_W;
  if (m > int(s.size())) m = int(s.size());
  while (m > 0 && s[size_t(m - 1)] == ' ') --m;
  n = m > 0 ? m : 1;
}

void LEFT_ADJ(std::string& s, int length) {
  if (length <= 0) return;
  const int m = length < int(s.size()) ? length : int(s.size());
  if (all_blank(s.data(), m)) return;
  shift_left(s.data(), m);
}

// ------------------------------------------------------------- converter ---

namespace conv {

// The line keeps its own length; columns past its end count as blanks.
void REMV(std::string& card) { shift_left(card.data(), int(card.size())); }

void LCKEY(std::string& card) {
  REMV(card);
  fold_first_word(card.data(), int(card.size()), card.size() < size_t(LINE_W));
}

void ITEG(const std::string& card, ItegItems& out, int& ni, int& nr, int& nw) {
  ni = nr = nw = 0;
  Splitter<LINE_W, true> sp;
  const size_t n = card.size() < size_t(LINE_W) ? card.size() : size_t(LINE_W);
  std::memset(sp.buf, ' ', LINE_W);
  std::memcpy(sp.buf, card.data(), n);
  const std::string_view line(card.data(), n);
  sp.scan(line);
  sp.classify(line, out, ni, nr, nw);
}

void KEYVAL(std::string& card, std::string& value, std::string& key) {
  const int w = card.size() < size_t(LINE_W) ? int(card.size()) : LINE_W;
  keyval(card, w, value, key, LINE_W, &LCKEY);
}

}  // namespace conv

}  // namespace tharsil
