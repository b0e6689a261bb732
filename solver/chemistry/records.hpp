// Records of the linking files: sequential unformatted records, each framed
// by its byte count before and after, holding little-endian fields packed
// without gaps (4-byte integers and logicals, 8-byte reals, blank-padded
// texts).
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/units.hpp"

namespace chem {

static_assert(std::endian::native == std::endian::little, "the files hold little-endian fields");

// One record's bytes, built field by field and written on a unit.
class Record {
 public:
  Record& i4(int32_t v) { return put(&v, 4); }
  Record& r8(double v) { return put(&v, 8); }
  Record& text16(std::string_view s) {
    char b[16];
    std::memset(b, ' ', 16);
    std::memcpy(b, s.data(), std::min<std::size_t>(s.size(), 16));
    return put(b, 16);
  }
  Record& logical(bool v) { return i4(v ? -1 : 0); }
  std::size_t size() const { return bytes_.size(); }
  void write(int unit) const { rt::units::write_record(unit, bytes_.data(), bytes_.size()); }

 private:
  Record& put(const void* p, std::size_t n) {
    // grown, then filled: g++ 12 at -O3 with some -march tunings takes an
    // insert of a few bytes for an overflow (-Wstringop-overflow)
    const std::size_t at = bytes_.size();
    bytes_.resize(at + n);
    std::memcpy(bytes_.data() + at, p, n);
    return *this;
  }
  std::vector<unsigned char> bytes_;
};

// Reads record `number` of the unit into `buf`, which must hold `expect`
// bytes exactly (any length when `expect` < 0, up to the size of `buf`).  On
// failure `why` says what is wrong with the record.
bool read_record(int unit, std::vector<unsigned char>& buf, int64_t expect, int number,
                 std::string& why);

// Record 1 of a linking file (36 bytes): its version and precision texts (16
// characters each) and its error flag (true when the lowest bit is set).
bool read_header(int unit, std::string& version, std::string& precision, bool& flag,
                 std::string& why);

// The fields of one record, in order.
class Fields {
 public:
  explicit Fields(const std::vector<unsigned char>& b) : p_(b.data()) {}
  int32_t i4() { return get<int32_t>(); }
  double r8() { return get<double>(); }
  void text(char* to, int n) {
    std::memcpy(to, p_, static_cast<std::size_t>(n));
    p_ += n;
  }

 private:
  template <class T>
  T get() {
    T v;
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    return v;
  }
  const unsigned char* p_;
};

// Stops the run: the linking file of the kind given ("chemistry",
// "transport") on `unit` can not be loaded, for the cause given.
[[noreturn]] void stop_load(std::string_view kind, int unit, const std::string& cause);

// The header checks of a loader.  For each fault that holds, in this
// order, its lines go to `out`: the error flag (an empty line and
// `flag_lines`), a version the library does not read (an empty line and
// `version_line`), a precision text without "DOUB" (an empty line and
// `precision_line`); then the run stops, naming the first fault.
struct HeaderFaults {
  const char* flag_lines[2];
  const char* flag_cause;
  const char* version_line;
  const char* precision_line;
};
void check_header(std::string_view kind, int link, int out, const HeaderFaults& texts, bool flagged,
                  bool version_ok, std::string_view version, std::string_view precision);

// The loaders' line for a work array too short: ten blanks, "<array> MUST BE
// DIMENSIONED AT LEAST " and the length needed in five columns, wider for a
// longer length (never asterisks).
void write_short_array(int out, std::string_view array, int64_t need);

// True when `head`, the first bytes of a file, is the header record of a
// linking file of `version` (the byte count, the version and "DOUBLE"): a
// file the program wrote, which a run may replace.
bool linking_header(std::string_view head, std::string_view version);

}  // namespace chem
