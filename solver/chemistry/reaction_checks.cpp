#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/format.hpp"
#include "solver/chemistry/mech_text.hpp"
#include "solver/chemistry/reactions.hpp"
#include "solver/chemistry/text_parse.hpp"

namespace chem {

namespace {

constexpr double AVOGADRO = 6.023E23;

struct EUnit {
  std::string_view code, phrase;
  double factor;  // E in Kelvin per E as written
};
constexpr EUnit E_UNIT_TABLE[] = {
    {"CAL/", "E units cal/mole", 1 / 1.987},    {"KCAL", "E units Kcal/mole", 1000 / 1.987},
    {"JOUL", "E units Joules/mole", 1 / 8.314}, {"KJOU", "E units Kjoule/mole", 1000 / 8.314},
    {"KELV", "E units Kelvins", 1.0},
};

void add_phrase(std::string& note, std::string_view phrase) {
  if (!note.empty()) note += ", ";
  note += phrase;
}

bool third_body(int i, const MechTables& t) {
  for (int n = 0; n < t.TB_COUNT; ++n)
    if (t.TB_RX[static_cast<std::size_t>(n)] == i) return true;
  return false;
}

}  // namespace

MechUnits MECH_UNITS(std::string_view line) {
  MechUnits u;
  const int L = LAST_SIGCH(line);
  // Characters beyond the significant length count as blanks.
  const auto at = [&](int c) { return c < L ? upper(line[static_cast<std::size_t>(c)]) : ' '; };
  const auto window = [&](int c, int n) {
    std::string w;
    for (int k = 0; k < n; ++k) w += at(c + k);
    return w;
  };
  for (int c = 0; c + 4 <= L; ++c) {
    const std::string w = window(c, 4);
    if (u.E_UNITS.empty())
      for (const EUnit& e : E_UNIT_TABLE)
        if (w == e.code) {
          u.E_UNITS = e.code;
          add_phrase(u.UNITS_NOTE, e.phrase);
          break;
        }
    if (u.A_UNITS.empty() && w == "MOLE") {
      if (at(c + 4) == 'S') {
        u.A_UNITS = "MOLE";
        add_phrase(u.UNITS_NOTE, "A units mole-cm-sec-K");
      } else if (window(c + 4, 4) == "CULE") {
        u.A_UNITS = "MOLC";
        add_phrase(u.UNITS_NOTE, "A units molecules");
      }
    }
  }
  if (u.A_UNITS.empty()) {
    u.A_UNITS = "MOLE";
    u.UNITS_NOTE += " A units mole-cm-sec-K";
  }
  if (u.E_UNITS.empty()) {
    u.E_UNITS = "CAL/";
    u.UNITS_NOTE += " E units cal/mole";
  }
  return u;
}

int MECH_DUPCHK(int i, const MechTables& t) {
  if (i < 2) return 0;
  const auto I = static_cast<std::size_t>(i - 1);
  const int ns = std::abs(t.RX_NSPEC[I]), nr = t.RX_NREAC[I], np = ns - nr;
  // Pairs of slots holding the same species with the same (sign +1) or
  // opposite (sign -1) non-zero coefficient.
  const auto pairs = [&](std::size_t J, int sign) {
    int n = 0;
    for (std::size_t k = 0; k < MAX_RSPEC; ++k)
      for (std::size_t l = 0; l < MAX_RSPEC; ++l)
        if (t.RX_SPEC[I][k] != 0 && t.RX_SPEC[I][k] == t.RX_SPEC[J][l] && t.RX_COEF[I][k] != 0 &&
            t.RX_COEF[I][k] == sign * t.RX_COEF[J][l])
          ++n;
    return n;
  };
  for (int j = 1; j < i; ++j) {
    const auto J = static_cast<std::size_t>(j - 1);
    const int nsj = std::abs(t.RX_NSPEC[J]), nrj = t.RX_NREAC[J];
    bool match = nrj == nr && nsj - nrj == np && pairs(J, 1) == nsj;
    if (!match)
      match = nrj == np && nsj - nrj == nr && pairs(J, -1) == nsj &&
              (t.RX_NSPEC[I] > 0 || t.RX_NSPEC[J] > 0);
    if (!match) continue;
    if (!last_is(t.FALL_RX, t.FALL_COUNT, i)) return j;
    const int bath = t.FALL_SPEC[static_cast<std::size_t>(t.FALL_COUNT - 1)];
    for (int n = 0; n + 1 < t.FALL_COUNT; ++n)
      if (t.FALL_RX[static_cast<std::size_t>(n)] == j &&
          t.FALL_SPEC[static_cast<std::size_t>(n)] == bath)
        return j;
    return 0;
  }
  return 0;
}

void MECH_RXCHK(int i, MechTables& t, const MechUnits& u, int log) {
  const auto I = static_cast<std::size_t>(i - 1);
  const auto& spec = t.RX_SPEC[I];
  const auto& coef = t.RX_COEF[I];
  const auto fault = [&](std::string_view message) {
    mech_message(log, message);
    t.MECH_ERROR = true;
  };
  // Charge and every element balance.
  bool balanced = true;
  for (int m = -1; m < t.ELEM_COUNT; ++m) {
    long sum = 0;
    for (std::size_t s = 0; s < MAX_RSPEC; ++s) {
      if (spec[s] <= 0) continue;
      const auto K = static_cast<std::size_t>(spec[s] - 1);
      sum += static_cast<long>(coef[s]) *
             (m < 0 ? t.SPEC_CHARGE[K] : t.SPEC_NCF[K][static_cast<std::size_t>(m)]);
    }
    balanced = balanced && sum == 0;
  }
  if (!balanced) fault("Error...reaction does not balance...");
  const int j = MECH_DUPCHK(i, t);
  if (j > 0) {
    int& dj = t.RX_DUP[static_cast<std::size_t>(j - 1)];
    int& di = t.RX_DUP[I];
    if (dj != 0 && di != 0) {
      dj = std::abs(dj);
      di = std::abs(di);
    } else if (third_body(j, t) != third_body(i, t)) {
      // The two differ by a third body.
    } else {
      static const rt::Format undeclared(
          "(6X,'Error...undeclared duplicate to reaction number ',I3)");
      rt::write(log, undeclared, {j});
      t.MECH_ERROR = true;
    }
  }
  const bool falloff = last_is(t.FALL_RX, t.FALL_COUNT, i);
  const bool rev = last_is(t.REV_RX, t.REV_COUNT, i);
  const bool lt = last_is(t.LT_RX, t.LT_COUNT, i);
  const bool rlt = last_is(t.RLT_RX, t.RLT_COUNT, i);
  const auto F = static_cast<std::size_t>(t.FALL_COUNT - 1);
  const auto V = static_cast<std::size_t>(t.REV_COUNT - 1);
  if (falloff && t.FALL_TYPE[F] < 0) fault("Error...no LOW parameters given for fall-off...");
  if (lt && rev && !rlt) fault("Error...reverse T-L required...");
  if (rlt && !lt) fault("Error...forward T-L required...");
  if (rlt && !rev) fault("Error...REV parameters must be given with RTL...");
  double factor = E_UNIT_TABLE[0].factor;
  for (const EUnit& e : E_UNIT_TABLE)
    if (u.E_UNITS == e.code) factor = e.factor;
  t.RX_PAR[I][2] *= factor;
  if (rev) t.REV_PAR[V][2] *= factor;
  if (falloff) t.FALL_PAR[F][2] *= factor;
  if (u.A_UNITS != "MOLC") return;
  int nr = 0, np = 0;
  for (std::size_t s = 0; s < 3; ++s) nr += std::abs(coef[s]);
  for (std::size_t s = 3; s < MAX_RSPEC; ++s) np += coef[s];
  const auto na = [](int power) { return std::pow(AVOGADRO, static_cast<double>(power)); };
  double& A = t.RX_PAR[I][0];
  if (falloff) {
    if (nr > 0) A *= na(nr - 1);
    t.FALL_PAR[F][0] *= na(nr);
  } else if (third_body(i, t)) {
    A *= na(nr);
    if (rev) t.REV_PAR[V][0] *= na(np);
  } else {
    if (nr > 0) A *= na(nr - 1);
    if (rev && np > 0) t.REV_PAR[V][0] *= na(np - 1);
  }
}

}  // namespace chem
