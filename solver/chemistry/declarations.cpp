#include "solver/chemistry/declarations.hpp"

#include <array>

#include "runtime/format.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/mech_text.hpp"
#include "solver/chemistry/text_parse.hpp"

namespace chem {

namespace {

// 102 symbols, one-letter ones followed by a blank; D is deuterium and E the
// electron.
constexpr std::string_view SYMBOLS =
    "H HELIBEB C N O F NENAMGALSIP S CLARK CASCTIV CRMNFECONICUZNGAGEASSEBRKRRBSRY "
    "ZRNBMOTCRURHPDAGCDINSNSBTEI XECSBALACEPRNDPMSMEUGDTBDYHOERTMYBLUHFTAW REOSIRPT"
    "AUHGTLPBBIPOATRNFRRAACTHPAU NPPUAMCMBKCFESFMD E ";
constexpr std::array<double, 102> WEIGHTS = {
    1.00797, 4.0026,  6.939,    9.0122, 10.811,  12.01115, 14.0067, 15.9994, 18.9984, 20.183,
    22.9898, 24.312,  26.9815,  28.086, 30.9738, 32.064,   35.453,  39.948,  39.102,  40.08,
    44.956,  47.9,    50.942,   51.996, 54.938,  55.847,   58.9332, 58.71,   63.54,   65.37,
    69.72,   72.59,   74.9216,  78.96,  79.9009, 83.8,     85.47,   87.62,   88.905,  91.22,
    92.906,  95.94,   99,       101.07, 102.905, 106.4,    107.87,  112.4,   114.82,  118.69,
    121.75,  127.6,   126.9044, 131.3,  132.905, 137.34,   138.91,  140.12,  140.907, 144.24,
    145,     150.35,  151.96,   157.25, 158.924, 162.5,    164.93,  167.26,  168.934, 173.04,
    174.997, 178.49,  180.948,  183.85, 186.2,   190.2,    192.2,   195.09,  196.967, 200.59,
    204.37,  207.19,  208.98,   210,    210,     222,      223,     226,     227,     232.038,
    231,     238.03,  237,      242,    243,     247,      249,     251,     254,     253,
    2.0141,  0.000545};
static_assert(SYMBOLS.size() == 2 * WEIGHTS.size());

}  // namespace

void MECH_NAMES(std::span<const std::string> words, int nword, int capacity,
                std::span<std::string> names, std::span<double> values, int& count, bool& error,
                int unit) {
  if (nword > static_cast<int>(words.size())) nword = static_cast<int>(words.size());
  if (capacity > static_cast<int>(names.size())) capacity = static_cast<int>(names.size());
  for (int w = 0; w < nword; ++w) {
    const std::string_view word = words[static_cast<std::size_t>(w)];
    if (keyword(word, "END")) return;
    const auto slash = word.find('/');
    if (slash == 0) {
      mech_message(unit, "Error...misplaced value...", word);
      error = true;
      continue;
    }
    const std::string_view name = word.substr(0, slash);
    if (NAME_LOOKUP(name, std::span<const std::string>(names.data(), names.size()), count) > 0) {
      mech_message(unit, "Warning...duplicate array element ignored...", word);
      continue;
    }
    if (count >= capacity) {
      mech_message(unit, "Error...character array size too small for  ...", word);
      error = true;
      continue;
    }
    if (LAST_NONBL(name) > NAME_LEN) {
      mech_message(unit, "Error...character array element name too long...", word);
      error = true;
      continue;
    }
    std::string& entry = names[static_cast<std::size_t>(count)];
    entry.assign(name.substr(0, std::min<std::size_t>(name.size(), NAME_LEN)));
    entry.resize(NAME_LEN, ' ');
    ++count;
    if (slash == std::string_view::npos) continue;
    const std::string_view rest = word.substr(slash + 1);
    const std::string_view value = rest.substr(0, rest.find('/'));
    double v = values[static_cast<std::size_t>(count - 1)];
    int found = 0, code = 0;
    PARSE_REALS(value, 1, 1, &v, found, code, unit);
    if (code != PARSE_OK)
      error = true;
    else
      values[static_cast<std::size_t>(count - 1)] = v;
  }
}

double table_weight(std::string_view name) {
  char key[2] = {' ', ' '};
  for (std::size_t i = 0; i < 2 && i < name.size(); ++i) key[i] = upper(name[i]);
  const int k = NAME_LOOKUP(std::string_view(key, 2), SYMBOLS, 2, static_cast<int>(WEIGHTS.size()));
  return k > 0 ? WEIGHTS[static_cast<std::size_t>(k - 1)] : 0.0;
}

void complete_weights(std::span<const std::string> names, std::span<double> weights, int first,
                      int count, bool& error, int unit) {
  static const rt::Format row("(25X,I3,'. ',A4,G15.6)");
  static const rt::Format none("(6X,'Error...no atomic weight for element ',A16)");
  for (int m = first; m < count; ++m) {
    const std::string& name = names[static_cast<std::size_t>(m)];
    double& wt = weights[static_cast<std::size_t>(m)];
    if (!(wt > 0)) wt = table_weight(name);
    std::string name16 = name;
    name16.resize(NAME_LEN, ' ');
    rt::write(unit, row, {m + 1, std::string_view(name16).substr(0, 4), wt});
    if (!(wt > 0)) {
      error = true;
      rt::write(unit, none, {std::string_view(name16)});
    }
  }
}

}  // namespace chem
