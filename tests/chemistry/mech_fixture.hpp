// A small mechanism world for the interpreter tests: a database of a few
// species with recognisable coefficients, written in the record columns, and
// one interpretation of a mechanism text in a fresh working directory.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "solver/chemistry/gas_library.hpp"
#include "solver/chemistry/mech_tables.hpp"
#include "tests/support/fixture.hpp"

namespace chem_test {

struct Element {
  std::string symbol;
  int count;
};

// The four lines of a record: elements in the columns of line 1 (a fifth
// element goes to columns 74-78), bounds low/high/common, and coefficients
// 21..27 for the upper range and 11..17 for the lower one (times `scale`).
std::string record(const std::string& name, const std::vector<Element>& elements,
                   const std::string& bounds = "   200.000  3500.000  1000.00", char phase = 'G');

// A database: header, bounds line 300 1000 5000, records of H O H2 O2 OH HO2
// H2O N2 AR CO2 CH4, END.
std::string database();

// The elements and species every reaction case starts from.
inline const char* kPrologue =
    "ELEMENTS H O N AR END\n"
    "SPECIES H O H2 O2 OH HO2 H2O N2 AR END\n";

// A file of the source tree, whole ("" when it can not be read).
std::string source_file(const std::string& path);
// The mechanism of a deck: the lines of its *reac section.
std::string deck_mechanism(const std::string& deck);

class MechTest : public testing_support::RunFixture {
 protected:
  // Interprets `mech` as "chemk.tmp" with `db` as the database.
  std::unique_ptr<chem::MechTables> interpret(const std::string& mech,
                                              const std::string& db = database());
  // The records of the linking file written, each as its data bytes; the
  // framing (length word before and after) is checked.
  std::vector<std::string> chemlink_records(const std::string& name = "chemlink");
  // Writes the linking file from record data, each framed by its length words.
  void write_chemlink(const std::vector<std::string>& records,
                      const std::string& name = "chemlink");
};

// The gas-phase library's work arrays, of the lengths a load declares.
struct Library {
  std::vector<int32_t> i;
  std::vector<double> r;
  std::vector<char> c;
};

class KinTest : public MechTest {
 protected:
  // Interprets `mech` with data/thermdat of the source tree as database
  // (its flag expected clear) and loads the chemlink written.
  Library& load_mechanism(const std::string& mech);
  // Loads "chemlink" into arrays of the lengths it asks for, or of the
  // lengths given (the real length when `real_length` >= 0).
  Library& load(int32_t real_length = -1);
  Library lib_;
};

}  // namespace chem_test
