// The mechanism interpreter's tables: elements, species and their
// thermodynamic data, reactions and their auxiliary data, with the counts and
// the error flag.  Fixed sizes; written out as the chemistry linking file.
#pragma once
#include <array>
#include <string>

namespace chem {

inline constexpr int MAX_ELEM = 20;
inline constexpr int MAX_SPEC = 50;
inline constexpr int MAX_REAC = 200;
inline constexpr int MAX_RSPEC = 6;
inline constexpr int MAXTB = 10;
inline constexpr int MAX_TBOUND = 3;
inline constexpr int NCOEF = 7;
inline constexpr int NRANGE = 2;

template <class T, int Rows, int Cols>
using Grid = std::array<std::array<T, Rows>, Cols>;  // [column][row]

template <class T, std::size_t N>
std::array<T, N> filled(T v) {
  std::array<T, N> a;
  a.fill(v);
  return a;
}

struct MechTables {
  std::array<std::string, MAX_ELEM> ELEM_NAME = filled<std::string, MAX_ELEM>(std::string(16, ' '));
  std::array<double, MAX_ELEM> ELEM_WT{};
  std::array<std::string, MAX_SPEC> SPEC_NAME = filled<std::string, MAX_SPEC>(std::string(16, ' '));
  Grid<int, MAX_ELEM, MAX_SPEC> SPEC_NCF{};
  std::array<int, MAX_SPEC> SPEC_PHASE{};
  std::array<int, MAX_SPEC> SPEC_CHARGE{};
  std::array<double, MAX_SPEC> SPEC_WT{};
  std::array<int, MAX_SPEC> SPEC_NT = filled<int, MAX_SPEC>(3);
  Grid<double, MAX_TBOUND, MAX_SPEC> SPEC_T =
      filled<std::array<double, MAX_TBOUND>, MAX_SPEC>(filled<double, MAX_TBOUND>(-1.0));
  Grid<double, NCOEF * NRANGE, MAX_SPEC> SPEC_COEF{};
  std::array<bool, MAX_SPEC> SPEC_HASTHERMO{};

  std::array<int, MAX_REAC> RX_NSPEC{};
  std::array<int, MAX_REAC> RX_NREAC{};
  Grid<double, 3, MAX_REAC> RX_PAR{};
  Grid<int, MAX_RSPEC, MAX_REAC> RX_COEF{};
  Grid<int, MAX_RSPEC, MAX_REAC> RX_SPEC{};
  std::array<int, MAX_REAC> RX_DUP{};
  std::array<int, MAX_REAC> REV_RX{};
  Grid<double, 3, MAX_REAC> REV_PAR{};
  std::array<int, MAX_REAC> FALL_RX{};
  std::array<int, MAX_REAC> FALL_TYPE = filled<int, MAX_REAC>(-1);
  std::array<int, MAX_REAC> FALL_SPEC{};
  Grid<double, 8, MAX_REAC> FALL_PAR{};
  std::array<int, MAX_REAC> TB_RX{};
  std::array<int, MAX_REAC> TB_N{};
  Grid<int, MAXTB, MAX_REAC> TB_SPEC{};
  Grid<double, MAXTB, MAX_REAC> TB_EFF =
      filled<std::array<double, MAXTB>, MAX_REAC>(filled<double, MAXTB>(-1.0));
  std::array<int, MAX_REAC> LT_RX{};
  Grid<double, 2, MAX_REAC> LT_PAR{};
  std::array<int, MAX_REAC> RLT_RX{};
  Grid<double, 2, MAX_REAC> RLT_PAR{};
  std::array<int, MAX_REAC> HV_RX{};
  std::array<double, MAX_REAC> HV_WL{};
  std::array<bool, MAX_REAC> HV_GIVEN{};  // the wavelength of entry n has been given

  int ELEM_COUNT = 0, SPEC_COUNT = 0, REAC_COUNT = 0, REV_COUNT = 0, FALL_COUNT = 0, TB_COUNT = 0,
      LT_COUNT = 0, RLT_COUNT = 0, HV_COUNT = 0, ION_COUNT = 0;
  bool MECH_ERROR = false;
};

// Whether reaction `r` is the last of the first `count` entries of a list
// (the lists grow by at most one entry per reaction, in reaction order).
inline bool last_is(const std::array<int, MAX_REAC>& list, int count, int r) {
  return r > 0 && count >= 1 && list[static_cast<std::size_t>(count - 1)] == r;
}

// The three work lengths of the gas-phase library for the final counts:
// integers, doubles and 16-character names.
struct WorkLengths {
  int integers, reals, names;
};
WorkLengths work_lengths(const MechTables& t);

// Writes the linking file's records on the open unformatted `unit`.
void write_chemlink(const MechTables& t, int unit);

}  // namespace chem
