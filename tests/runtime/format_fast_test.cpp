// The fast path of formatted output against the general interpreter and
// gfortran, and its digits against the exact conversion.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/decimal.hpp"
#include "runtime/format.hpp"
#include "runtime/format_internal.hpp"

namespace rt {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

bool has_plan(const Format& f) { return FormatAccess::impl(f).plan.ok; }

std::vector<std::string> general(const Format& f, std::span<const Item> items) {
  return fmt::general_records(FormatAccess::impl(f), items);
}

// Ties at the last digit, carries into a new digit and exponent, exponents of
// three digits, the least subnormal and normal numbers, -0, NaN and Inf.
const double kValues[] = {0.125,
                          2.5,
                          0.375,
                          9.9999995,
                          1.23456785,
                          -1.23456785,
                          0.1,
                          1e100,
                          1e-100,
                          -1e300,
                          4.9406564584124654e-324,
                          2.2250738585072014e-308,
                          1e-310,
                          -0.0,
                          0.0,
                          1.7976931348623157e308,
                          kNaN,
                          kInf,
                          -kInf,
                          123456789.0,
                          9.99999999e99,
                          9.9999999e-101,
                          0.99999995,
                          5.5e-5,
                          0.05,
                          -0.000049};

struct GfortranCase {
  const char* fmt;
  std::vector<const char*> texts;  // one per value of kValues
};

// Written by gfortran 12 (WRITE of each value of kValues under the format).
const GfortranCase kGfortran[] = {
    {"(E13.7)",
     {"0.1250000E+00", "0.2500000E+01", "0.3750000E+00", "0.9999999E+01", "0.1234568E+01", "-.1234568E+01", "0.1000000E+00", "0.1000000+101", "0.1000000E-99", "-.1000000+301", "0.4940656-323", "0.2225074-307", "0.1000000-309", "-.0000000E+00", "0.0000000E+00", "0.1797693+309", "          NaN", "     Infinity", "    -Infinity", "0.1234568E+09", "0.1000000+101", "0.1000000E-99", "0.9999999E+00", "0.5500000E-04", "0.5000000E-01", "-.4900000E-04"}},
    {"(E13.5)",
     {"  0.12500E+00", "  0.25000E+01", "  0.37500E+00", "  0.10000E+02", "  0.12346E+01", " -0.12346E+01", "  0.10000E+00", "  0.10000+101", "  0.10000E-99", " -0.10000+301", "  0.49407-323", "  0.22251-307", "  0.10000-309", " -0.00000E+00", "  0.00000E+00", "  0.17977+309", "          NaN", "     Infinity", "    -Infinity", "  0.12346E+09", "  0.10000+101", "  0.10000E-99", "  0.10000E+01", "  0.55000E-04", "  0.50000E-01", " -0.49000E-04"}},
    {"(ES13.5)",
     {"  1.25000E-01", "  2.50000E+00", "  3.75000E-01", "  1.00000E+01", "  1.23457E+00", " -1.23457E+00", "  1.00000E-01", "  1.00000+100", "  1.00000-100", " -1.00000+300", "  4.94066-324", "  2.22507-308", "  1.00000-310", " -0.00000E+00", "  0.00000E+00", "  1.79769+308", "          NaN", "     Infinity", "    -Infinity", "  1.23457E+08", "  1.00000+100", "  1.00000-100", "  1.00000E+00", "  5.50000E-05", "  5.00000E-02", " -4.90000E-05"}},
    {"(1PE13.6)",
     {" 1.250000E-01", " 2.500000E+00", " 3.750000E-01", " 9.999999E+00", " 1.234568E+00", "-1.234568E+00", " 1.000000E-01", " 1.000000+100", " 1.000000-100", "-1.000000+300", " 4.940656-324", " 2.225074-308", " 1.000000-310", "-0.000000E+00", " 0.000000E+00", " 1.797693+308", "          NaN", "     Infinity", "    -Infinity", " 1.234568E+08", " 1.000000+100", " 1.000000-100", " 9.999999E-01", " 5.500000E-05", " 5.000000E-02", "-4.900000E-05"}},
    {"(D13.6)",
     {" 0.125000D+00", " 0.250000D+01", " 0.375000D+00", " 0.100000D+02", " 0.123457D+01", "-0.123457D+01", " 0.100000D+00", " 0.100000+101", " 0.100000D-99", "-0.100000+301", " 0.494066-323", " 0.222507-307", " 0.100000-309", "-0.000000D+00", " 0.000000D+00", " 0.179769+309", "          NaN", "     Infinity", "    -Infinity", " 0.123457D+09", " 0.100000+101", " 0.100000D-99", " 0.100000D+01", " 0.550000D-04", " 0.500000D-01", "-0.490000D-04"}},
    {"(E10.3E1)",
     {"  0.125E+0", "  0.250E+1", "  0.375E+0", "  0.100E+2", "  0.123E+1", " -0.123E+1", "  0.100E+0", "**********", "**********", "**********", "**********", "**********", "**********", " -0.000E+0", "  0.000E+0", "**********", "       NaN", "  Infinity", " -Infinity", "  0.123E+9", "**********", "**********", "  0.100E+1", "  0.550E-4", "  0.500E-1", " -0.490E-4"}},
    {"(ES12.4E3)",
     {" 1.2500E-001", " 2.5000E+000", " 3.7500E-001", " 1.0000E+001", " 1.2346E+000", "-1.2346E+000", " 1.0000E-001", " 1.0000E+100", " 1.0000E-100", "-1.0000E+300", " 4.9407E-324", " 2.2251E-308", " 1.0000E-310", "-0.0000E+000", " 0.0000E+000", " 1.7977E+308", "         NaN", "    Infinity", "   -Infinity", " 1.2346E+008", " 1.0000E+100", " 1.0000E-100", " 1.0000E+000", " 5.5000E-005", " 5.0000E-002", "-4.9000E-005"}},
    {"(F10.4)",
     {"    0.1250", "    2.5000", "    0.3750", "   10.0000", "    1.2346", "   -1.2346", "    0.1000", "**********", "    0.0000", "**********", "    0.0000", "    0.0000", "    0.0000", "   -0.0000", "    0.0000", "**********", "       NaN", "  Infinity", " -Infinity", "**********", "**********", "    0.0000", "    1.0000", "    0.0001", "    0.0500", "   -0.0000"}},
    {"(F6.2)",
     {"  0.12", "  2.50", "  0.38", " 10.00", "  1.23", " -1.23", "  0.10", "******", "  0.00", "******", "  0.00", "  0.00", "  0.00", " -0.00", "  0.00", "******", "   NaN", "   Inf", "  -Inf", "******", "******", "  0.00", "  1.00", "  0.00", "  0.05", " -0.00"}},
    {"(F13.7)",
     {"    0.1250000", "    2.5000000", "    0.3750000", "    9.9999995", "    1.2345678", "   -1.2345678", "    0.1000000", "*************", "    0.0000000", "*************", "    0.0000000", "    0.0000000", "    0.0000000", "   -0.0000000", "    0.0000000", "*************", "          NaN", "     Infinity", "    -Infinity", "*************", "*************", "    0.0000000", "    0.9999999", "    0.0000550", "    0.0500000", "   -0.0000490"}},
    {"(E8.1)",
     {" 0.1E+00", " 0.2E+01", " 0.4E+00", " 0.1E+02", " 0.1E+01", "-0.1E+01", " 0.1E+00", " 0.1+101", " 0.1E-99", "-0.1+301", " 0.5-323", " 0.2-307", " 0.1-309", "-0.0E+00", " 0.0E+00", " 0.2+309", "     NaN", "Infinity", "    -Inf", " 0.1E+09", " 0.1+101", " 0.1E-99", " 0.1E+01", " 0.6E-04", " 0.5E-01", "-0.5E-04"}},
    {"(E7.1)",
     {"0.1E+00", "0.2E+01", "0.4E+00", "0.1E+02", "0.1E+01", "-.1E+01", "0.1E+00", "0.1+101", "0.1E-99", "-.1+301", "0.5-323", "0.2-307", "0.1-309", "-.0E+00", "0.0E+00", "0.2+309", "    NaN", "    Inf", "   -Inf", "0.1E+09", "0.1+101", "0.1E-99", "0.1E+01", "0.6E-04", "0.5E-01", "-.5E-04"}},
    {"(ES7.1)",
     {"1.2E-01", "2.5E+00", "3.8E-01", "1.0E+01", "1.2E+00", "*******", "1.0E-01", "1.0+100", "1.0-100", "*******", "4.9-324", "2.2-308", "1.0-310", "*******", "0.0E+00", "1.8+308", "    NaN", "    Inf", "   -Inf", "1.2E+08", "1.0+100", "1.0-100", "1.0E+00", "5.5E-05", "5.0E-02", "*******"}},
    {"(F3.1)",
     {"0.1", "2.5", "0.4", "***", "1.2", "***", "0.1", "***", "0.0", "***", "0.0", "0.0", "0.0", "-.0", "0.0", "***", "NaN", "Inf", "***", "***", "***", "0.0", "1.0", "0.0", "0.1", "-.0"}},
    {"(F1.0)",
     {"*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*"}},
    {"(2PE12.3)",
     {"   12.50E-02", "   25.00E-01", "   37.50E-02", "   10.00E+00", "   12.35E-01", "  -12.35E-01", "   10.00E-02", "   10.00E+99", "   10.00-101", "  -10.00+299", "   49.41-325", "   22.25-309", "   10.00-311", "  -00.00E+00", "   00.00E+00", "   17.98+307", "         NaN", "    Infinity", "   -Infinity", "   12.35E+07", "   10.00E+99", "   10.00-101", "   10.00E-01", "   55.00E-06", "   50.00E-03", "  -49.00E-06"}},
};

TEST(FastFormat, MatchesGfortran) {
  for (const GfortranCase& c : kGfortran) {
    Format f(c.fmt);
    ASSERT_TRUE(has_plan(f)) << c.fmt;
    ASSERT_EQ(c.texts.size(), std::size(kValues));
    for (size_t j = 0; j < c.texts.size(); ++j) {
      const Item it(kValues[j]);
      const std::span<const Item> one(&it, 1);
      EXPECT_EQ(format_text(f, one), c.texts[j]) << c.fmt << " value " << j;
      EXPECT_EQ(general(f, one), std::vector<std::string>{c.texts[j]}) << c.fmt << " value " << j;
    }
  }
  // A prepared field writes the same text.
  for (const GfortranCase& c : kGfortran) {
    const Field field(c.fmt);
    Record rec;
    for (size_t j = 0; j < c.texts.size(); ++j) {
      rec.clear();
      rec.put(field, kValues[j]);
      EXPECT_EQ(rec.view(), c.texts[j]) << c.fmt << " field, value " << j;
    }
  }
  // Integers too wide for Iw are asterisks (the result files widen theirs
  // before the write), as gfortran writes them.
  Format ints("(I1,'|',I2,'|',I5.3,'|',I8,'|',I3)");
  ASSERT_TRUE(has_plan(ints));
  EXPECT_EQ(format_text(ints, {7, 123, -7, -1234567, -100}), "7|**| -007|-1234567|***");
}

// Random doubles of every exponent (subnormals included), values a hair off
// a tie at some digit, and exact ties.
std::vector<double> random_values(size_t n, uint32_t seed) {
  std::mt19937_64 g(seed);
  std::vector<double> v;
  for (size_t j = 0; j < n; ++j) {
    switch (j % 4) {
      case 0: {
        double x = std::bit_cast<double>(g());
        v.push_back(std::isfinite(x) ? x : 1.0);
        break;
      }
      case 1:
        v.push_back(std::ldexp(double(g() >> 11), int(g() % 200) - 150));
        break;
      case 2: {  // k + 0.5 at a random decimal place, and its neighbours
        const double t = (double(g() % 2000000) + 0.5) * std::pow(10.0, int(g() % 24) - 12);
        v.push_back(t);
        v.push_back(std::nextafter(t, 0.0));
        v.push_back(-std::nextafter(t, kInf));
        break;
      }
      default:
        v.push_back(double(int64_t(g() % 20000001) - 10000000) / 1024.0);
        break;
    }
  }
  return v;
}

TEST(FastFormat, SameRecordsAsTheGeneralInterpreter) {
  // The writers' own formats, and literals, nX, kP, groups, reversion and
  // integer items under real descriptors.  The items: `head` for the first
  // data descriptors, then `cycle` over and over (a text, i an integer, r a
  // real, n a real or an integer).
  struct Case {
    const char* fmt;
    const char* head;
    const char* cycle;
  };
  const Case cases[] = {
      {"(A,1X,7(E13.7,1X))", "a", "r"},
      {"(A,(7E13.7))", "a", "r"},
      {"(A,' (',11(E13.5,','),E13.5,') {',3(ES13.5,','),ES13.5,'};')", "a", "r"},
      {"(A,1X,A,1X,A,6(1X,E10.3))", "aaa", "r"},
      {"(1PE13.6,E12.4,0PE12.4,2PE12.3,-1PE12.4)", "", "n"},
      {"(1P3E14.6)", "", "r"},
      {"(D13.6,E9.2E1,ES10.2E4,E8.1)", "", "n"},
      {"(F10.4,F6.2,F3.0,F1.0,F25.17,F4.1)", "", "n"},
      {"(1PF10.3,-2PF10.3)", "", "r"},
      {"(I8,1X,2(I5.3,2X,E13.7))", "i", "ir"},
      {"(A4,3X,'x=',F8.3,5X)", "", "ar"},
      {"(2(E11.3,:1X))", "", "r"},
  };
  const std::vector<double> values = random_values(4000, 7);
  const char* const texts[] = {"", "ab", "  123456", "123456789"};
  size_t planned = 0;
  for (const Case& c : cases) {
    Format f(c.fmt);
    planned += has_plan(f) ? 1 : 0;
    const std::string head = c.head, cycle = c.cycle;
    std::vector<Item> items;
    for (size_t j = 0; j < values.size(); ++j) {
      const size_t at = items.size();
      const char kind = at < head.size() ? head[at] : cycle[(at - head.size()) % cycle.size()];
      const double x = values[j];
      if (kind == 'a')
        items.emplace_back(texts[j % std::size(texts)]);
      else if (kind == 'i' || (kind == 'n' && j % 3 == 0))
        items.emplace_back(std::isfinite(x * 1000) ? int64_t(std::fmod(x * 1000, 1e9)) : int64_t(-7));
      else
        items.emplace_back(x);
      if (items.size() == 23) {
        EXPECT_EQ(format_records(f, items), general(f, items)) << c.fmt;
        items.clear();
      }
    }
  }
  EXPECT_EQ(planned, std::size(cases) - 1);  // all but the one with ':'
}

// Records built of prepared fields are the records of the format of the
// same fields: every descriptor kind, narrow and wide fields, scale factors,
// exponents of three digits and of given digits, fields too narrow for the
// value, the edge values of kValues and random values (ties among them).
TEST(FastFormat, PreparedFieldsWriteTheFormatsText) {
  const char* const descriptors[] = {"E13.5",   "ES13.5",  "E13.7",   "1PE13.6", "D13.6",
                                     "E8.1",    "E7.1",    "ES7.1",   "E10.3E1", "ES12.4E3",
                                     "E12.4E4", "2PE12.3", "-1PE12.4", "1PD14.6", "E40.17",
                                     "ES33.17", "E5.2",    "F10.4",   "F3.1",    "F25.17",
                                     "1PF10.3", "F33.5",   "I8",      "I5.3",    "I1"};
  std::vector<double> values(std::begin(kValues), std::end(kValues));
  const double more[] = {9.99995,   -9.99995,  0.999995e-99, 9.999995e99, 5e-324,
                         -5e-324,   1e-309,    0.5,          -2.5e-5,     1.25e+100,
                         99999.5,   -0.0,      1e22,         1e23,        123456.5};
  values.insert(values.end(), std::begin(more), std::end(more));
  const std::vector<double> random = random_values(3000, 13);
  values.insert(values.end(), random.begin(), random.end());
  for (const char* d : descriptors) {
    const Field field(d);
    const Format one(std::string("(") + d + ")");
    const Format line(std::string("(A,3(") + d + ",','),'|')");
    EXPECT_EQ(field.width(), int(format_text(one, {d[0] == 'I' ? Item(1) : Item(1.0)}).size()))
        << d;
    Record rec;
    for (size_t j = 0; j + 2 < values.size(); j += 3) {
      const bool ints = d[0] == 'I';
      const auto item = [&](size_t at) {
        const double x = values[at];
        return ints ? Item(std::isfinite(x) ? int64_t(std::fmod(x, 1e12)) : int64_t(-3)) : Item(x);
      };
      const Item items[] = {Item("k"), item(j), item(j + 1), item(j + 2)};
      rec.clear();
      rec.text("k");
      for (size_t m = 1; m < 4; ++m) {
        if (ints)
          rec.put(field, items[m].i);
        else
          rec.put(field, items[m].r);
        rec.put(',');
      }
      rec.text("|");
      ASSERT_EQ(std::vector<std::string>{std::string(rec.view())}, general(line, items))
          << d << " values " << j;
      // one field alone, and an integer under a real descriptor
      rec.clear();
      rec.put(field, items[1].kind == Item::Int ? items[1].i : int64_t(j));
      const Item alone = items[1].kind == Item::Int ? items[1] : Item(int64_t(j));
      ASSERT_EQ(std::vector<std::string>{std::string(rec.view())},
                general(one, std::span<const Item>(&alone, 1)))
          << d << " value " << j;
    }
  }
}

TEST(FastFormat, FieldsOfOtherDescriptorsAreRefused) {
  for (const char* d : {"A5", "G12.4", "L2", "E13.5,E13.5", "2E13.5", "I0", "F0.3", "-5PE12.3",
                        "E13.5,'x'", "SPE13.5", "X"})
    EXPECT_THROW(Field{d}, std::invalid_argument) << d;
  Record rec;
  EXPECT_THROW(rec.put(Field("I5"), 1.5), std::invalid_argument);
}

TEST(FastFormat, ItemsThatDoNotFitStillThrow) {
  Format e("(E13.5)");
  ASSERT_TRUE(has_plan(e));
  EXPECT_THROW(format_text(e, {"text"}), std::invalid_argument);
  Format i("(I5)");
  EXPECT_THROW(format_text(i, {1.5}), std::invalid_argument);
  Format scale("(-5PE12.3)");
  EXPECT_THROW(format_text(scale, {1.0}), std::invalid_argument);
  // the reversion's group has no data descriptor for the second item
  Format none("(I3,(' x'))");
  EXPECT_THROW(format_text(none, {1, 2}), std::invalid_argument);
  EXPECT_EQ(format_text(none, {1}), "  1 x");
}

// The fast cores against the general ones on the same arguments: every
// width, decimal count, exponent width, scale factor and sign control.
TEST(FastFormat, CoresWriteTheGeneralCoresText) {
  const std::vector<double> values = random_values(3000, 11);
  std::mt19937 g(3);
  std::string core;
  char buf[fmt::kFastRoom];
  for (double x : values) {
    const int w = int(g() % 30) + 1, d = int(g() % 18);
    const bool plus = g() % 4 == 0;
    int len = fmt::fast_fixed(buf, x, w, d, plus);
    if (len >= 0) {
      fmt::fixed_core(core, x, w, d, 0, plus);
      EXPECT_EQ(std::string(buf, size_t(len)), core) << x << " F" << w << "." << d;
    }
    const int de = int(g() % 17) + 1, e = int(g() % 6) - 1, k = int(g() % 5) - 1;
    const bool es = g() % 3 == 0;
    const char letter = g() % 2 ? 'E' : 'D';
    if (e == 0 || (!es && (k <= -de || k > de + 1))) continue;
    len = fmt::fast_exp(buf, x, w, de, e, k, letter, es, plus);
    if (len == -1) continue;
    const bool fits = fmt::exp_core(core, x, w, de, e, k, letter, es, plus);
    EXPECT_EQ(len == -2, !fits) << x;
    if (fits) {
      EXPECT_EQ(std::string(buf, size_t(len)), core) << x << " E" << w << "." << de;
    }
  }
}

// The fast digits against std::to_chars (the exact value, ties to even).
TEST(Decimal, DigitsOfTheExactValue) {
  const std::vector<double> values = random_values(20000, 5);
  size_t declined = 0, tried = 0;
  char want[64];
  for (double v : values) {
    const double x = std::fabs(v);
    if (x == 0) continue;
    for (int sig = 1; sig <= 17; ++sig) {
      uint64_t n = 0;
      int e10 = 0;
      ++tried;
      if (!decimal::significant(x, sig, n, e10)) {
        ++declined;
        continue;
      }
      const auto r = std::to_chars(want, want + sizeof want, x, std::chars_format::scientific,
                                   sig - 1);
      std::string digits;
      const char* p = want;
      for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
      int expo = 0;
      std::from_chars(p + 1 + (p[1] == '+'), r.ptr, expo);
      ASSERT_EQ(std::to_string(n), digits) << x << " to " << sig << " digits";
      ASSERT_EQ(e10, expo) << x;
    }
  }
  // Computed values (random bits) need the exact conversion about once in
  // ten thousand (exact ties, and products within 2**-48 of a half).
  std::mt19937_64 g(9);
  declined = tried = 0;
  for (int j = 0; j < 20000; ++j) {
    const double x = std::fabs(std::bit_cast<double>(g()));
    if (!std::isfinite(x) || x == 0) continue;
    for (int sig = 1; sig <= 17; ++sig, ++tried) {
      uint64_t n = 0;
      int e10 = 0;
      if (!decimal::significant(x, sig, n, e10)) ++declined;
    }
  }
  EXPECT_LT(declined * 1000, tried);
  uint64_t n = 0;
  EXPECT_FALSE(decimal::scaled(0.125, 2, n));  // 12.5 exactly: a tie left to the exact path
  ASSERT_TRUE(decimal::scaled(0.125, 3, n));
  EXPECT_EQ(n, 125u);
  ASSERT_TRUE(decimal::scaled(1e-300, 0, n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(decimal::scaled(1e300, 0, n));  // far beyond 64 bits
}

// Numbers in the plain forms the programs write and read back, read as the
// correctly rounded value (strtod's), list-directed and under F and E.
TEST(FastRead, PlainNumbersReadAsTheirNearestDouble) {
  const std::vector<double> values = random_values(4000, 13);
  const char* const forms[] = {"%.17g", "%.6E", "%+.9f", "%.3e", "%.0f."};
  const Format f("(F30.0)"), e("(E30.5)");
  char text[512];
  for (double x : values) {
    for (const char* form : forms) {
      const int n = std::snprintf(text, sizeof text, form, x);
      if (n <= 0 || n > 30) continue;
      const double want = std::strtod(text, nullptr);
      double got = -1;
      ASSERT_TRUE(read_list_text(text, {got}).ok()) << text;
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << text;
      ASSERT_TRUE(read_text(text, f, {got}).ok()) << text;
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << text;
      if (!std::strchr(text, '.')) continue;  // E30.5 takes the last 5 digits for decimals
      ASSERT_TRUE(read_text(text, e, {got}).ok()) << text;
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << text;
    }
  }
  // the edges of one rounded product or quotient: 2**53 and one past it,
  // exact powers of ten to 10**22 and past them, 19 and 20 digits, the
  // written forms of the result files
  const char* const edges[] = {"9007199254740992",     "9007199254740993",   "9007199254740993e-22",
                               "1e22",                 "1e23",               "4.5e-22",
                               "4.5e-23",              "1234567890123456789", "12345678901234567890",
                               "0.1234568E+01",        "-.1234568E+01",      "0.1000000E-99",
                               "0.1000000E+23",        "0.1797693E+309",     "-.0000000E+00",
                               "  0.12346E+01",        "1.7976931348623157e308", "2.2250738585072014E-308",
                               "0.30000000000000004",  "123456.5e-3",        "5e-324"};
  for (const char* t : edges) {
    const double want = std::strtod(t, nullptr);
    double got = -1;
    ASSERT_TRUE(read_list_text(t, {got}).ok()) << t;
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << t;
  }
  // without a point the field's last d digits are decimals; the scale factor
  // divides a value without an exponent
  double v = 0;
  ASSERT_TRUE(read_text("  12345", Format("(F7.2)"), {v}).ok());
  EXPECT_EQ(v, 123.45);
  ASSERT_TRUE(read_text("  12.5", Format("(1P,F6.2)"), {v}).ok());
  EXPECT_EQ(v, 1.25);
  ASSERT_TRUE(read_list_text("-0.0", {v}).ok());
  EXPECT_TRUE(std::signbit(v));
}

// A held record sized for its items takes them all, whatever comes last,
// and refuses one more without touching its text.
TEST(FastFormat, AHeldRecordTakesWhatItWasSizedForAndNoMore) {
  struct Case {
    const char* what;
    const char* items;  // i a list integer, r a list real
  };
  const Case cases[] = {{"integers", "iiiiiiii"},
                        {"reals", "rrrrr"},
                        {"an integer last", "rrrri"},
                        {"a real last", "iirr"}};
  const int64_t ints[] = {INT32_MIN, INT32_MAX, 0, -7};
  for (const Case& c : cases) {
    // the pattern over and over, past the buffer a record starts with
    std::string kinds;
    size_t bytes = 0;
    while (bytes < 1000)
      for (const char k : std::string(c.items)) {
        kinds += k;
        bytes += k == 'i' ? Record::kListIntColumns : Record::kListRealColumns;
      }
    Record free, held;
    held.reserve(bytes);
    held.hold(true);
    for (size_t j = 0; j < kinds.size(); ++j) {
      if (kinds[j] == 'i') {
        free.list(ints[j % std::size(ints)]);
        EXPECT_NO_THROW(held.list(ints[j % std::size(ints)])) << c.what;
      } else {
        free.list(-1.0e-300 * double(j + 1));
        EXPECT_NO_THROW(held.list(-1.0e-300 * double(j + 1))) << c.what;
      }
    }
    EXPECT_EQ(held.view(), free.view()) << c.what;
    EXPECT_EQ(held.view().size(), bytes) << c.what;
    for (const char k : {'i', 'r'}) {
      if (k == 'i') {
        EXPECT_THROW(held.list(int64_t{1}), RecordFull) << c.what;
      } else {
        EXPECT_THROW(held.list(1.0), RecordFull) << c.what;
      }
      EXPECT_EQ(held.view(), free.view()) << c.what;
    }
    held.hold(false);
    EXPECT_NO_THROW(held.list(1.0)) << c.what;
  }
}

}  // namespace
}  // namespace rt
