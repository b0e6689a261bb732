#include "tests/chemistry/mech_fixture.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/units.hpp"
#include "solver/chemistry/interpreter.hpp"
#include "solver/common/globals.hpp"

namespace chem_test {

namespace {

std::string fixed(const char* fmt, double v) {
  char b[32];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

std::string coefficients(std::initializer_list<double> v, int line) {
  std::string s;
  for (double x : v) s += fixed("%15.8E", x);
  s.resize(79, ' ');
  return s + std::to_string(line) + "\n";
}

}  // namespace

std::string record(const std::string& name, const std::vector<Element>& elements,
                   const std::string& bounds, char phase) {
  std::string l1 = name;
  l1.resize(24, ' ');
  for (std::size_t e = 0; e < 4; ++e) {
    std::string f = e < elements.size() ? elements[e].symbol : "";
    f.resize(2, ' ');
    if (e < elements.size()) {
      char c[8];
      std::snprintf(c, sizeof c, "%3d", elements[e].count);
      f += c;
    } else {
      f += "   ";
    }
    l1 += f;
  }
  l1 += phase;
  l1 += bounds;
  l1.resize(73, ' ');
  if (elements.size() > 4) {
    std::string f = elements[4].symbol;
    f.resize(2, ' ');
    char c[8];
    std::snprintf(c, sizeof c, "%3d", elements[4].count);
    l1 += f + c;
  }
  l1.resize(79, ' ');
  return l1 + "1\n" + coefficients({21, 22, 23, 24, 25}, 2) +
         coefficients({26, 27, 11, 12, 13}, 3) + coefficients({14, 15, 16, 17}, 4);
}

std::string database() {
  return "THERMO test database\n"
         "   300.000  1000.000  5000.000\n" +
         record("H", {{"H", 1}}) + record("O", {{"O", 1}}) + record("H2", {{"H", 2}}) +
         record("O2", {{"O", 2}}) + record("OH", {{"O", 1}, {"H", 1}}) +
         record("HO2", {{"H", 1}, {"O", 2}}) + record("H2O", {{"H", 2}, {"O", 1}}) +
         record("N2", {{"N", 2}}) + record("AR", {{"AR", 1}}) +
         record("CO2", {{"C", 1}, {"O", 2}}) + record("CH4", {{"C", 1}, {"H", 4}}) + "END\n";
}

std::unique_ptr<chem::MechTables> MechTest::interpret(const std::string& mech,
                                                      const std::string& db) {
  using tharsil::U;
  write_file("thermdat", db);
  tharsil::set_card(25, dir_ + "/thermdat");
  write_file("chemk.tmp", mech);
  rt::units::open(U.ICKSCR, "chemk.tmp", rt::units::Form::Formatted, rt::units::Status::Old);
  auto t = std::make_unique<chem::MechTables>();
  chem::interpret(*t);
  rt::units::close(U.LINKKN);
  return t;
}

std::vector<std::string> MechTest::chemlink_records(const std::string& name) {
  const std::string bytes = read_file(name);
  std::vector<std::string> out;
  for (std::size_t p = 0; p + 4 <= bytes.size();) {
    int32_t head = 0, tail = 0;
    std::memcpy(&head, bytes.data() + p, 4);
    if (p + 8 + static_cast<std::size_t>(head) > bytes.size()) {
      ADD_FAILURE() << "record cut at byte " << p;
      break;
    }
    std::memcpy(&tail, bytes.data() + p + 4 + static_cast<std::size_t>(head), 4);
    EXPECT_EQ(head, tail);
    out.push_back(bytes.substr(p + 4, static_cast<std::size_t>(head)));
    p += static_cast<std::size_t>(head) + 8;
  }
  return out;
}

void MechTest::write_chemlink(const std::vector<std::string>& records, const std::string& name) {
  std::string bytes;
  for (const std::string& r : records) {
    const auto n = static_cast<int32_t>(r.size());
    const std::string word(reinterpret_cast<const char*>(&n), 4);
    bytes += word + r + word;
  }
  write_file(name, bytes);
}

std::string source_file(const std::string& path) {
  std::ifstream in(std::string(THARSIL_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string deck_mechanism(const std::string& deck) {
  std::istringstream in(deck);
  std::string line, mech;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '*') {
      inside = line.rfind("*reac", 0) == 0;
      continue;
    }
    if (inside) mech += line + "\n";
  }
  return mech;
}

Library& KinTest::load_mechanism(const std::string& mech) {
  const auto t = interpret(mech, source_file("data/thermdat"));
  EXPECT_FALSE(t->MECH_ERROR) << log();
  return load();
}

Library& KinTest::load(int32_t real_length) {
  using tharsil::U;
  rt::units::open(U.LINKKN, "chemlink", rt::units::Form::Unformatted, rt::units::Status::Old);
  int32_t li = 0, lr = 0, lc = 0;
  chem::KIN_LENGTHS(U.LINKKN, U.ILOG, li, lr, lc);
  if (real_length >= 0) lr = real_length;
  lib_.i.assign(static_cast<std::size_t>(std::max(li, 1)), 0);
  lib_.r.assign(static_cast<std::size_t>(std::max(lr, 1)), 0.0);
  lib_.c.assign(static_cast<std::size_t>(std::max(lc, 1)) * chem::KIN_NAME_LENGTH, ' ');
  chem::KIN_INIT(li, lr, lc, U.LINKKN, U.ILOG, lib_.i.data(), lib_.r.data(), lib_.c.data());
  return lib_;
}

}  // namespace chem_test
