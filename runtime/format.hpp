// Fortran-compatible formatted I/O: a FORMAT interpreter for output and for
// column input, and list-directed output and input.
//
// Supported edit descriptors: Iw[.m], Fw.d, Ew.d[Ee], Dw.d, Gw.d, ESw.d, kP,
// Aw/A, Lw, nX, Tn, TLn, TRn, '/', ':', 'literal' and "literal", nH, BN/BZ,
// S/SP/SS, repeat counts on descriptors and parenthesised groups, and format
// reversion to the last top-level group.  Output matches gfortran: asterisks
// on overflow, three-digit exponents without the E for |exp| > 99.
// I0, F0.d and G0 write at minimal width.  An integer item under F, E, D or
// ES is written as the real of the same value; G edits an integer, text or
// logical item as I, A or L.  Any other item that does not fit its
// descriptor, and items left over for a format without data descriptors,
// throw std::invalid_argument, as does text in a format used for input.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/units.hpp"

namespace rt {

// A value to write.
struct Item {
  enum Kind { Int, Real, Text, Logical } kind;
  int64_t i = 0;
  double r = 0;
  std::string_view s;
  bool l = false;

  Item(int v) : kind(Int), i(v) {}
  Item(long v) : kind(Int), i(v) {}
  Item(long long v) : kind(Int), i(v) {}
  Item(unsigned v) : kind(Int), i(v) {}
  Item(unsigned long v) : kind(Int), i(static_cast<int64_t>(v)) {}
  Item(unsigned long long v) : kind(Int), i(static_cast<int64_t>(v)) {}
  Item(double v) : kind(Real), r(v) {}
  Item(float v) : kind(Real), r(v) {}
  Item(const char* v) : kind(Text), s(v) {}
  Item(std::string_view v) : kind(Text), s(v) {}
  Item(const std::string& v) : kind(Text), s(v) {}
  Item(bool v) : kind(Logical), l(v) {}
};

// A growable list of items, for records built in loops or from arrays.
class Items {
 public:
  Items() = default;
  Items(std::initializer_list<Item> il) : v_(il) {}
  Items& add(Item x) {
    v_.push_back(x);
    return *this;
  }
  template <class T>
  Items& add(std::span<const T> xs) {
    for (const T& x : xs) v_.push_back(Item(x));
    return *this;
  }
  template <class T>
  Items& add(std::span<T> xs) {
    for (const T& x : xs) v_.push_back(Item(x));
    return *this;
  }
  std::span<const Item> span() const { return v_; }
  void clear() { v_.clear(); }

 private:
  std::vector<Item> v_;
};

// A destination of a read.
struct Ref {
  enum Kind { Int32, Int64, Real64, Real32, Text, Logical } kind;
  void* p;
  int len = 0;  // Text: the variable's declared length (blank-padded)

  Ref(int32_t& v) : kind(Int32), p(&v) {}
  Ref(int64_t& v) : kind(Int64), p(&v) {}
  Ref(double& v) : kind(Real64), p(&v) {}
  Ref(float& v) : kind(Real32), p(&v) {}
  Ref(bool& v) : kind(Logical), p(&v) {}
  // A CHARACTER*len variable held in a std::string (resized to len).
  Ref(std::string& v, int len_) : kind(Text), p(&v), len(len_) {}
};

class Format {
 public:
  // Parses the format text, with or without its outer parentheses.  A malformed
  // format is a programming error: it throws std::invalid_argument.
  explicit Format(std::string_view text);
  ~Format();
  Format(Format&&) noexcept;
  Format& operator=(Format&&) noexcept;
  const std::string& text() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  friend struct FormatAccess;
};

// One fixed field of a number, prepared once: "Iw[.m]", "Fw.d", "Ew.d[Ee]",
// "Dw.d" or "ESw.d", with a leading kP where wanted.  A field is the text a
// Format of the descriptor writes for the value, in exactly width() columns
// (asterisks where it does not fit), for writers that build records of many
// numbers themselves (Record) instead of going through Items.  Any other
// descriptor throws std::invalid_argument.
namespace fmt {
// One step of a format's fast form.
struct Step {
  enum Kind : uint8_t { Int, Fixed, Exp, Text, Lit, Skip, Scale } kind;
  char letter = 'E';  // Exp: the exponent letter
  bool es = false;    // Exp: ES editing
  int w = -1, d = -1, e = -1;
  int n = 0;    // Lit and data steps: offset of the (following) literal in the plan's text;
                // Skip: columns; Scale: k
  int len = 0;  // Lit and data steps: the literal's length
};
}  // namespace fmt

class Field {
 public:
  explicit Field(std::string_view descriptor);
  int width() const { return step_.w; }

 private:
  fmt::Step step_{};  // the fast path's step, its literal none
  int scale_ = 0;
  friend class Record;
};

// A record built piece by piece in a buffer it keeps (no allocation once it
// has grown).
class Record {
 public:
  Record();
  ~Record();
  void clear() { len_ = 0; }
  Record& text(std::string_view s) {
    if (!s.empty()) std::memcpy(room(s.size()), s.data(), s.size());
    return *this;
  }
  Record& put(char c) {
    *room(1) = c;
    return *this;
  }
  // The field of x (or of v) appended; returns where it starts, valid until
  // the next append.  An integer under a real descriptor is written as the
  // real of the same value; a real under I throws std::invalid_argument.
  char* put(const Field& f, double x);
  char* put(const Field& f, int64_t v);
  // An item of a list-directed record of numbers (a blank, then its field),
  // as write_list writes it.
  Record& list(int64_t v);
  Record& list(double x);
  // The columns of those items, the blank included (a 32-bit integer's).
  static constexpr size_t kListIntColumns = 12, kListRealColumns = 26;
  std::string_view view() const { return {buf_.data(), len_}; }

  // Room for `bytes` of text without growing (and for the general cores'
  // text of any field up to kCoreRoom columns): one allocation, on the
  // calling thread, where the buffer holds less.
  void reserve(size_t bytes);
  // While held, an append that needs more room than the buffer has throws
  // RecordFull instead of growing it (the text stays as it was), so that a
  // record filled in another thread never grows there.
  void hold(bool on) { held_ = on; }

  // Columns a field write may fill beyond its own with scratch.
  static constexpr size_t kSlack = 64;
  static constexpr size_t kCoreRoom = 512;

 private:
  char* room(size_t n) {
    if (len_ + n + kSlack > buf_.size()) grow(n);
    char* p = buf_.data() + len_;
    len_ += n;
    return p;
  }
  void grow(size_t n);
  std::string buf_;
  std::string core_;  // the general cores' text, for the rare values they take
  size_t len_ = 0;
  bool held_ = false;
};

// An append to a held record beyond its room.
struct RecordFull : std::length_error {
  RecordFull() : std::length_error("a held record is full") {}
};

// Writes the record as one line of the unit.
void write(int unit, const Record& r);

// Output: the records (lines) the format makes of the items.
std::vector<std::string> format_records(const Format& f, std::span<const Item> items);
// One line; several records are joined with '\n'.
std::string format_text(const Format& f, std::span<const Item> items);
std::string format_text(const Format& f, std::initializer_list<Item> items);

void write(int unit, const Format& f, std::span<const Item> items);
void write(int unit, const Format& f, std::initializer_list<Item> items);
// Writes the records to the screen, then the same records to the log.
void say(const Format& f, std::span<const Item> items);
void say(const Format& f, std::initializer_list<Item> items);

// List-directed output: one record starting with a blank.
std::string list_text(std::span<const Item> items);
std::string list_text(std::initializer_list<Item> items);
void write_list(int unit, std::initializer_list<Item> items);
void write_list(int unit, std::span<const Item> items);

// Input.  Error covers a field that is not a valid number; `error` (when
// given) receives a message for it.
struct ReadStatus {
  units::Result result = units::Result::Ok;
  std::string error;
  bool ok() const { return result == units::Result::Ok; }
};

// Reads one or more records (as '/' and reversion demand) from a unit.
ReadStatus read(int unit, const Format& f, std::span<const Ref> refs);
ReadStatus read(int unit, const Format& f, std::initializer_list<Ref> refs);
// Internal read from a string (one record; '/' past it is end of file).
ReadStatus read_text(std::string_view record, const Format& f, std::span<const Ref> refs);
ReadStatus read_text(std::string_view record, const Format& f, std::initializer_list<Ref> refs);

// List-directed input: items separated by blanks or commas, across record
// ends for a unit; "r*value" repeats; a slash ends the read.
ReadStatus read_list(int unit, std::span<const Ref> refs);
ReadStatus read_list(int unit, std::initializer_list<Ref> refs);
ReadStatus read_list_text(std::string_view text, std::span<const Ref> refs);
ReadStatus read_list_text(std::string_view text, std::initializer_list<Ref> refs);

// The read helpers above, stopping the run with a message naming the unit's
// file and record when the read fails or meets the end of the file.
void read_or_stop(int unit, const Format& f, std::initializer_list<Ref> refs);
void read_list_or_stop(int unit, std::initializer_list<Ref> refs);

}  // namespace rt
