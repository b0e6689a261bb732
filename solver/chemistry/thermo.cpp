#include "solver/chemistry/thermo.hpp"

#include <cmath>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/declarations.hpp"
#include "solver/chemistry/mech_text.hpp"
#include "solver/chemistry/text_parse.hpp"

namespace chem {

namespace {

std::string_view columns(const std::string& line, int first, int last) {
  return std::string_view(line).substr(static_cast<std::size_t>(first - 1),
                                       static_cast<std::size_t>(last - first + 1));
}

bool blank(std::string_view s) { return LAST_NONBL(s) == 0; }

// One number of line 1; false (the message written, the flag set) when the
// field is no single number.
bool field_number(std::string_view field, double& v, bool& error, int log) {
  int found = 0, code = 0;
  double x = 0;
  PARSE_REALS(field, 0, 1, &x, found, code, log);
  if (code != PARSE_OK) {
    error = true;
    return false;
  }
  v = x;
  return true;
}

// An element count: 0 for a blank field, else the number truncated.
int element_count(std::string_view field, std::string_view species, bool& error, int log) {
  double v = 0;
  if (blank(field) || !field_number(field, v, error, log)) return 0;
  if (!(std::fabs(v) < 1000.0)) {
    mech_message(log, "Error...element count out of range for ", species);
    error = true;
    return 0;
  }
  return static_cast<int>(v);
}

// A bound field: the default when blank or unreadable.
double bound(std::string_view field, double fallback, bool& error, int log) {
  double v = fallback;
  if (!blank(field)) field_number(field, v, error, log);
  return v;
}

// The coefficients of one record line; a field that is no number stops the run.
void coefficients(int unit, long at, const std::string& line, int n, double* out,
                  std::string_view species) {
  static const rt::Format five("(5E15.8)");
  double v[5] = {};
  const rt::ReadStatus st =
      rt::read_text(std::string_view(line).substr(0, 75), five,
                    {rt::Ref(v[0]), rt::Ref(v[1]), rt::Ref(v[2]), rt::Ref(v[3]), rt::Ref(v[4])});
  bool finite = true;
  for (int i = 0; i < n; ++i) finite = finite && std::isfinite(v[i]);
  if (!st.ok() || !finite)
    rt::fatal({"Line " + std::to_string(at) + " of \"" + rt::units::file_name(unit) +
                   "\" holds a coefficient of the species " + std::string(trim_right(species)) +
                   " that is no finite number:",
               trim_right(line)});
  for (int i = 0; i < n; ++i) out[i] = v[i];
}

// Record lines `rec` (read as lines `at` of `unit`) of species k.
void decode(int unit, MechTables& t, int k, const Bounds& b, const std::string (&rec)[4],
            const long (&at)[4], int log) {
  const std::string& l1 = rec[0];
  const std::string& name = t.SPEC_NAME[static_cast<std::size_t>(k)];
  // A molecular weight given on the SPECIES line stands; otherwise it is the
  // sum over the composition.
  const bool weight_given = t.SPEC_WT[static_cast<std::size_t>(k)] > 0;
  static constexpr int SYMBOL_COL[5] = {25, 30, 35, 40, 74};
  for (int f = 0; f < 5; ++f) {
    const int c = SYMBOL_COL[f];
    const std::string_view sym = columns(l1, c, c + 1);
    const int count = element_count(columns(l1, c + 2, c + 4), name, t.MECH_ERROR, log);
    if (blank(sym) || count == 0) continue;
    if (trim_right(sym) == "E" || trim_right(sym) == "e")
      t.SPEC_CHARGE[static_cast<std::size_t>(k)] -= count;
    const int m = NAME_LOOKUP(sym, t.ELEM_NAME, t.ELEM_COUNT);
    if (m == 0) {
      static const rt::Format undeclared("(6X,'Error...element...',A16,'not declared for...',A10)");
      std::string sym16(sym);
      sym16.resize(NAME_LEN, ' ');
      rt::write(log, undeclared, {sym16, std::string_view(name).substr(0, 10)});
      t.MECH_ERROR = true;
      continue;
    }
    t.SPEC_NCF[static_cast<std::size_t>(k)][static_cast<std::size_t>(m - 1)] += count;
    if (!weight_given)
      t.SPEC_WT[static_cast<std::size_t>(k)] += t.ELEM_WT[static_cast<std::size_t>(m - 1)] * count;
  }
  const char phase = upper(l1[44]);
  if (phase == 'L') t.SPEC_PHASE[static_cast<std::size_t>(k)] = 1;
  if (phase == 'S') t.SPEC_PHASE[static_cast<std::size_t>(k)] = -1;
  auto& T = t.SPEC_T[static_cast<std::size_t>(k)];
  T[0] = bound(columns(l1, 46, 55), b.TLO, t.MECH_ERROR, log);
  T[1] = bound(columns(l1, 66, 73), b.TMID, t.MECH_ERROR, log);
  T[static_cast<std::size_t>(t.SPEC_NT[static_cast<std::size_t>(k)] - 1)] =
      bound(columns(l1, 56, 65), b.THI, t.MECH_ERROR, log);
  // Range 1 (low .. common) takes positions 0-6, range 2 (common .. high) 7-13.
  double* a = t.SPEC_COEF[static_cast<std::size_t>(k)].data();
  double v[5];
  coefficients(unit, at[1], rec[1], 5, a + 7, name);
  coefficients(unit, at[2], rec[2], 5, v, name);
  a[12] = v[0];
  a[13] = v[1];
  a[0] = v[2];
  a[1] = v[3];
  a[2] = v[4];
  coefficients(unit, at[3], rec[3], 4, a + 3, name);
}

// The first blank-delimited word of the line.
std::string_view first_word(const std::string& line) {
  const auto a = line.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const auto e = line.find(' ', a);
  return std::string_view(line).substr(a, e == std::string::npos ? std::string::npos : e - a);
}

}  // namespace

void MECH_THERMO(int unit, MechTables& t, const Bounds& b, std::string& line, int log) {
  if (t.ELEM_COUNT < 1 || t.SPEC_COUNT < 1)
    mech_message(log, "Warning...THERMO cards misplaced will be ignored...");
  for (;;) {
    if (LAST_SIGCH(line) > 0) {
      const std::string_view word = first_word(line);
      const int k = NAME_LOOKUP(word, t.SPEC_NAME, t.SPEC_COUNT);
      if (k > 0 && !t.SPEC_HASTHERMO[static_cast<std::size_t>(k - 1)]) {
        std::string rec[4] = {line, {}, {}, {}};
        long at[4] = {rt::units::record_number(unit), 0, 0, 0};
        for (int r = 1; r < 4; ++r) {
          if (!read_line80(unit, rec[r])) {
            // A record cut by the end of the file gives its species nothing.
            mech_message(log, "Error...incomplete thermodynamic record for species ",
                         t.SPEC_NAME[static_cast<std::size_t>(k - 1)]);
            t.MECH_ERROR = true;
            line.assign(LINE_LEN, ' ');
            return;
          }
          at[r] = rt::units::record_number(unit);
        }
        t.SPEC_HASTHERMO[static_cast<std::size_t>(k - 1)] = true;
        decode(unit, t, k - 1, b, rec, at, log);
      } else if (k == 0 && (keyword(word, "END") || keyword(word, "REAC"))) {
        return;
      }
    }
    if (!read_line80(unit, line)) return;
  }
}

void MECH_SPTAB(MechTables& t, const Bounds& b, int log) {
  static const rt::Format rule("(1X,79('-'))");
  static const rt::Format head(
      "(25X,'C'/23X,'P H'/23X,'H A'/23X,'A R'/"
      "1X,'SPECIES',T24,'S G',T28,'MOLECULAR',T38,'TEMPERATURE',T52,'ELEMENT COUNT')");
  static const rt::Format head2(
      "(1X,'CONSIDERED',T24,'E E',T28,'WEIGHT',T38,'LOW',T45,'HIGH',T52,"
      "15A3/(15A3))");
  static const rt::Format row("(1X,I3,'. ',A16,1X,A1,1X,I1,1X,F9.5,1X,F6.1,1X,F6.1,15I3/(15I3))");
  rt::write(log, rule, {});
  rt::write(log, head, {});
  rt::Items names;
  std::string short_names[MAX_ELEM];
  for (int m = 0; m < t.ELEM_COUNT; ++m) {
    short_names[m] = t.ELEM_NAME[static_cast<std::size_t>(m)].substr(0, 3);
    names.add(std::string_view(short_names[m]));
  }
  rt::write(log, head2, names.span());
  rt::write(log, rule, {});
  for (int k = 0; k < t.SPEC_COUNT; ++k) {
    const auto K = static_cast<std::size_t>(k);
    auto& T = t.SPEC_T[K];
    const auto hi = static_cast<std::size_t>(t.SPEC_NT[K] - 1);
    if (T[0] < 0) T[0] = b.TLO;
    if (T[1] < 0) T[1] = b.TMID;
    if (T[2] < 0) T[hi] = b.THI;
    const char phase = t.SPEC_PHASE[K] < 0 ? 'S' : (t.SPEC_PHASE[K] > 0 ? 'L' : 'G');
    rt::Items items;
    items.add(k + 1).add(std::string_view(t.SPEC_NAME[K])).add(std::string_view(&phase, 1));
    items.add(t.SPEC_CHARGE[K]).add(t.SPEC_WT[K]).add(T[0]).add(T[hi]);
    for (int m = 0; m < t.ELEM_COUNT; ++m) items.add(t.SPEC_NCF[K][static_cast<std::size_t>(m)]);
    rt::write(log, row, items.span());
    const auto fault = [&](std::string_view text) {
      mech_message(log, text);
      t.MECH_ERROR = true;
    };
    if (!(T[0] < T[hi])) fault("Error...High temperature must be > Low temperature");
    if (T[0] > T[1]) fault("Error...Low temperature must be <= Mid temperature");
    if (T[1] > T[hi]) fault("Error...High temperature must be => Mid temperature");
    if (!t.SPEC_HASTHERMO[K]) fault("Error...no thermodynamic properties for species");
    const std::string& name = t.SPEC_NAME[K];
    if (name[0] >= '0' && name[0] <= '9') fault("Error...species starts with a number");
    // A plus sign may end an ion's name but may not join declared species.
    const int L = LAST_NONBL(name);
    const auto declared = [&](int from, int to) {  // columns from..to, 1-based
      if (to < from) return;
      if (NAME_LOOKUP(std::string_view(name).substr(static_cast<std::size_t>(from - 1),
                                                    static_cast<std::size_t>(to - from + 1)),
                      t.SPEC_NAME, t.SPEC_COUNT) > 0)
        fault("Error...illegal + in species name");
    };
    for (int p = 1; p <= L; ++p) {
      if (name[static_cast<std::size_t>(p - 1)] != '+') continue;
      if (p == 1) {
        fault("Error...species starts with a plus");
        continue;
      }
      int s = p;
      if (name[static_cast<std::size_t>(p - 2)] == '(') {
        const auto close = name.find(')', static_cast<std::size_t>(p));
        if (close != std::string::npos && static_cast<int>(close) + 1 >= p + 2)
          declared(p + 1, static_cast<int>(close));
        s = p + 1;
      }
      for (int q = s + 2; q <= L; ++q)
        if (name[static_cast<std::size_t>(q - 1)] == '+') declared(s + 1, q - 1);
      if (L > s) declared(s + 1, L);
    }
  }
  rt::write(log, rule, {});
}

}  // namespace chem
