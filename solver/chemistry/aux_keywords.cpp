#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/format.hpp"
#include "solver/chemistry/mech_text.hpp"
#include "solver/chemistry/reactions.hpp"
#include "solver/chemistry/text_parse.hpp"

namespace chem {

namespace {

// What is known of the current reaction, from the tables and from the items
// accepted so far.
struct Facts {
  bool third_body, falloff, radiation, irreversible, rev, lt, rlt, low, sri, troe;
};

Facts facts(int r, const MechTables& t) {
  Facts f{};
  f.third_body = last_is(t.TB_RX, t.TB_COUNT, r);
  f.falloff = last_is(t.FALL_RX, t.FALL_COUNT, r);
  f.radiation = last_is(t.HV_RX, t.HV_COUNT, r);
  f.irreversible = t.RX_NSPEC[static_cast<std::size_t>(r - 1)] < 0;
  f.rev = last_is(t.REV_RX, t.REV_COUNT, r);
  f.lt = last_is(t.LT_RX, t.LT_COUNT, r);
  f.rlt = last_is(t.RLT_RX, t.RLT_COUNT, r);
  if (f.falloff) {
    const int type = t.FALL_TYPE[static_cast<std::size_t>(t.FALL_COUNT - 1)];
    f.low = type > 0;
    f.sri = std::abs(type) == 2;
    f.troe = std::abs(type) >= 3;
  }
  return f;
}

// The numbers of a value field; a parse error sets the error flag.
int values(std::string_view field, int expected, double* out, bool& error, int log) {
  int found = 0, code = 0;
  PARSE_REALS(field, 1, expected, out, found, code, log);
  if (code != PARSE_OK) error = true;
  return code == PARSE_OK ? found : -found;
}

}  // namespace

void MECH_AUXKEY(std::span<const std::string> words, int nword, int r, MechTables& t, int log) {
  if (nword > static_cast<int>(words.size())) nword = static_cast<int>(words.size());
  if (nword < 1) return;
  bool& error = t.MECH_ERROR;
  if (r < 1) {
    // No reaction to apply the line to: nothing is stored.
    mech_message(log, "Error...auxiliary data before the first reaction...", words[0]);
    error = true;
    return;
  }
  static const rt::Format low_line("(6X,'Low pressure limit:',3E13.5)");
  static const rt::Format troe_line("(6X,'TROE centering:    ',4E13.5)");
  static const rt::Format sri_line("(6X,'SRI centering:     ',5E13.5)");
  static const rt::Format rev_line(
      "(6X,'   Reverse Arrhenius coefficients:',T53,1PE8.2,2X,0PF5.1,2X,F9.1)");
  static const rt::Format rlt_line(
      "(9X,'Reverse Landau-Teller parameters: B=',E12.5,', C=',E12.5)");
  static const rt::Format lt_line("(9X,'Landau-Teller parameters: B=',E12.5,', C=',E12.5)");
  static const rt::Format hv_line("(9X,'Radiation wavelength (A): ',F10.2)");
  static const rt::Format eff_line("(9X,A16,' Enhanced by ',1PE12.3)");
  const auto R = static_cast<std::size_t>(r - 1);
  Facts f = facts(r, t);
  for (int w = 0; w < nword; ++w) {
    const std::string_view item = trim_right(words[static_cast<std::size_t>(w)]);
    const auto fault = [&](std::string_view message) {
      mech_message(log, message, item);
      error = true;
    };
    // The message of the first condition that holds; true when one did.
    const auto refused = [&](std::initializer_list<std::pair<bool, std::string_view>> checks) {
      for (const auto& [holds, message] : checks)
        if (holds) {
          fault(message);
          return true;
        }
      return false;
    };
    if (keyword(item, "DUP")) {
      t.RX_DUP[R] = -1;
      mech_message(log, "Declared duplicate reaction...");
      continue;
    }
    const auto p = item.find('/');
    const auto q = p == std::string_view::npos ? p : item.find('/', p + 1);
    if (q == std::string_view::npos) {
      fault("Error in auxiliary data...");
      continue;
    }
    const std::string_view key = item.substr(0, p);
    const std::string_view field = item.substr(p + 1, q - p - 1);
    const bool low = keyword(key, "LOW"), troe = keyword(key, "TROE"), sri = keyword(key, "SRI");
    if (low || troe || sri) {
      if (!f.falloff || f.lt || f.rlt || f.rev) {
        if (!f.falloff) fault("Error...this is not a fall-off reaction...");
        if (f.lt) fault("Error...LT declared in fall-off reaction...");
        if (f.rlt) fault("Error...RLT declared in fall-off reaction...");
        if (f.rev) fault("Error...REV declared in fall-off reaction...");
        continue;
      }
      const auto F = static_cast<std::size_t>(t.FALL_COUNT - 1);
      int& type = t.FALL_TYPE[F];
      double* par = t.FALL_PAR[F].data();
      // The TROE or SRI values line, or the count error.
      const auto centering = [&](const rt::Format& form, int n, bool ok) {
        if (!ok) return fault("Error in fall-off parameters...");
        rt::Items items;
        for (int k = 0; k < n; ++k) items.add(par[3 + k]);
        rt::write(log, form, items.span());
      };
      if (low) {
        if (f.low) {
          fault("Error...LOW declared more than once...");
          continue;
        }
        type = -type;
        f.low = true;
        values(field, 3, par, error, log);
        rt::write(log, low_line, {par[0], par[1], par[2]});
      } else if (troe) {
        if (f.troe || f.sri) {
          if (f.troe) fault("Error...TROE declared more than once...");
          if (f.sri) fault("Error...cannot use both TROE and SRI...");
          continue;
        }
        const int n = std::abs(values(field, -4, par + 3, error, log));
        if (n == 3 || n == 4) type *= n;
        centering(troe_line, n, n == 3 || n == 4);
        f.troe = true;
      } else {
        if (f.troe || f.sri) {
          if (f.troe) fault("Error...cannot use both TROE and SRI...");
          if (f.sri) fault("Error...SRI declared more than once...");
          continue;
        }
        type *= 2;
        const int n = std::abs(values(field, -5, par + 3, error, log));
        if (n == 3) {
          par[6] = 1.0;
          par[7] = 0.0;
        }
        centering(sri_line, n, n == 3 || n == 5);
        f.sri = true;
      }
      continue;
    }
    const bool rev = keyword(key, "REV"), rlt = keyword(key, "RLT");
    if (rev || rlt) {
      const bool declared = rev ? f.rev : f.rlt;
      if (f.falloff || declared || f.irreversible) {
        if (f.falloff)
          fault(rev ? "Error...REV declared in fall-off reaction..."
                    : "Error...RLT declared in fall-off reaction...");
        if (declared)
          fault(rev ? "Error...REV declared more than once..."
                    : "Error...RLT declared more than once...");
        if (f.irreversible)
          fault(rev ? "Error...REV declared for irreversible reaction..."
                    : "Error...RLT declared in irreversible reaction...");
        continue;
      }
      if (rev) {
        const auto n = static_cast<std::size_t>(t.REV_COUNT++);
        t.REV_RX[n] = r;
        double* par = t.REV_PAR[n].data();
        values(field, 3, par, error, log);
        rt::write(log, rev_line, {par[0], par[1], par[2]});
        f.rev = true;
      } else {
        const auto n = static_cast<std::size_t>(t.RLT_COUNT++);
        t.RLT_RX[n] = r;
        double* par = t.RLT_PAR[n].data();
        values(field, 2, par, error, log);
        rt::write(log, rlt_line, {par[0], par[1]});
        f.rlt = true;
      }
      continue;
    }
    if (keyword(key, "HV")) {
      const auto n = static_cast<std::size_t>(f.radiation ? t.HV_COUNT - 1 : 0);
      double v = 0;
      if (refused({{!f.radiation, "Error in HV declaration..."},
                   {f.radiation && t.HV_GIVEN[n], "Error...HV declared more than once..."}}) ||
          refused({{values(field, 1, &v, error, log) <= 0, "Error in HV declaration..."}}))
        continue;
      t.HV_WL[n] *= v;
      t.HV_GIVEN[n] = true;
      rt::write(log, hv_line, {std::fabs(t.HV_WL[n])});
      continue;
    }
    if (keyword(key, "LT")) {
      if (f.falloff || f.lt) {
        if (f.falloff) fault("Error...LT declared in fall-off reaction...");
        if (f.lt) fault("Error...LT declared more than once...");
        continue;
      }
      const auto n = static_cast<std::size_t>(t.LT_COUNT++);
      t.LT_RX[n] = r;
      double* par = t.LT_PAR[n].data();
      if (values(field, 2, par, error, log) <= 0) fault("Error in LT declaration..");
      rt::write(log, lt_line, {par[0], par[1]});
      f.lt = true;
      continue;
    }
    // An enhanced third-body efficiency.
    const int k = NAME_LOOKUP(key, t.SPEC_NAME, t.SPEC_COUNT);
    if (k == 0) {
      mech_message(log, "Error...undeclared species...", key);
      error = true;
      continue;
    }
    const auto T = static_cast<std::size_t>(f.third_body ? t.TB_COUNT - 1 : 0);
    const int used = f.third_body ? t.TB_N[T] : 0;
    bool twice = false;
    for (int s = 0; s < used; ++s) twice = twice || t.TB_SPEC[T][static_cast<std::size_t>(s)] == k;
    double v = 0;
    if (refused({{!f.third_body, "Error in third body declaration..."},
                 {used >= MAXTB, "Error...more than MAXTB third bodies..."},
                 {twice, "Error...third body declared more than once..."}}) ||
        refused({{values(field, 1, &v, error, log) <= 0, "Error in third body declaration..."}}))
      continue;
    rt::write(log, eff_line, {std::string_view(t.SPEC_NAME[static_cast<std::size_t>(k - 1)]), v});
    t.TB_SPEC[T][static_cast<std::size_t>(used)] = k;
    t.TB_EFF[T][static_cast<std::size_t>(used)] = v;
    t.TB_N[T] = used + 1;
  }
}

}  // namespace chem
