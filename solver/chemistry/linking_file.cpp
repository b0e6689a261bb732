#include "solver/chemistry/mech_tables.hpp"
#include "solver/chemistry/records.hpp"

namespace chem {

WorkLengths work_lengths(const MechTables& t) {
  const int MM = t.ELEM_COUNT, KK = t.SPEC_COUNT, II = t.REAC_COUNT;
  const int R = t.REV_COUNT, F = t.FALL_COUNT, T = t.TB_COUNT, L = t.LT_COUNT, Q = t.RLT_COUNT,
            H = t.HV_COUNT;
  return {1 + KK * (MM + 3) + 14 * II + R + 3 * F + 12 * T + L + Q + H,
          3 + MM + 22 * KK + 10 * II + 4 * R + 8 * F + 10 * T + 2 * L + 2 * Q + H, MM + KK};
}

void write_chemlink(const MechTables& t, int unit) {
  Record().text16("3.1").text16("DOUBLE").logical(t.MECH_ERROR).write(unit);
  const WorkLengths w = work_lengths(t);
  Record sizes;
  for (int v : {w.integers,
                w.reals,
                w.names,
                t.ELEM_COUNT,
                t.SPEC_COUNT,
                t.REAC_COUNT,
                MAX_RSPEC,
                MAXTB,
                MAX_TBOUND,
                5,
                3,
                2,
                8,
                t.REV_COUNT,
                t.FALL_COUNT,
                t.TB_COUNT,
                t.LT_COUNT,
                t.RLT_COUNT,
                t.HV_COUNT,
                t.ION_COUNT})
    sizes.i4(v);
  sizes.write(unit);
  Record elements;
  for (int m = 0; m < t.ELEM_COUNT; ++m) elements.text16(t.ELEM_NAME[m]).r8(t.ELEM_WT[m]);
  elements.write(unit);
  Record species;
  for (int k = 0; k < t.SPEC_COUNT; ++k) {
    species.text16(t.SPEC_NAME[k]);
    for (int m = 0; m < t.ELEM_COUNT; ++m) species.i4(t.SPEC_NCF[k][m]);
    species.i4(t.SPEC_PHASE[k]).i4(t.SPEC_CHARGE[k]).r8(t.SPEC_WT[k]).i4(t.SPEC_NT[k]);
    for (double b : t.SPEC_T[k]) species.r8(b);
    for (double c : t.SPEC_COEF[k]) species.r8(c);
  }
  species.write(unit);
  if (t.REAC_COUNT <= 0) return;
  Record rx;
  for (int i = 0; i < t.REAC_COUNT; ++i) {
    rx.i4(t.RX_NSPEC[i]).i4(t.RX_NREAC[i]);
    for (double p : t.RX_PAR[i]) rx.r8(p);
    for (int s = 0; s < MAX_RSPEC; ++s) rx.i4(t.RX_COEF[i][s]).i4(t.RX_SPEC[i][s]);
  }
  rx.write(unit);
  if (t.REV_COUNT > 0) {
    Record r;
    for (int n = 0; n < t.REV_COUNT; ++n) {
      r.i4(t.REV_RX[n]);
      for (double p : t.REV_PAR[n]) r.r8(p);
    }
    r.write(unit);
  }
  if (t.FALL_COUNT > 0) {
    Record r;
    for (int n = 0; n < t.FALL_COUNT; ++n) {
      r.i4(t.FALL_RX[n]).i4(t.FALL_TYPE[n]).i4(t.FALL_SPEC[n]);
      for (double p : t.FALL_PAR[n]) r.r8(p);
    }
    r.write(unit);
  }
  if (t.TB_COUNT > 0) {
    Record r;
    for (int n = 0; n < t.TB_COUNT; ++n) {
      r.i4(t.TB_RX[n]).i4(t.TB_N[n]);
      for (int j = 0; j < MAXTB; ++j) r.i4(t.TB_SPEC[n][j]).r8(t.TB_EFF[n][j]);
    }
    r.write(unit);
  }
  // Landau-Teller and reverse Landau-Teller entries share one layout.
  auto pairs = [unit](int count, const std::array<int, MAX_REAC>& rxn,
                      const Grid<double, 2, MAX_REAC>& par) {
    if (count <= 0) return;
    Record r;
    for (int n = 0; n < count; ++n) r.i4(rxn[n]).r8(par[n][0]).r8(par[n][1]);
    r.write(unit);
  };
  pairs(t.LT_COUNT, t.LT_RX, t.LT_PAR);
  pairs(t.RLT_COUNT, t.RLT_RX, t.RLT_PAR);
  if (t.HV_COUNT > 0) {
    Record r;
    for (int n = 0; n < t.HV_COUNT; ++n) r.i4(t.HV_RX[n]).r8(t.HV_WL[n]);
    r.write(unit);
  }
}

}  // namespace chem
