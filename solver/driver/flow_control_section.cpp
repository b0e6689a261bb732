// Flow-control section (*flcn, *cntr): step counts, output interval, time
// step, free-stream Mach number and the reference values; at its end the
// Reynolds and Prandtl numbers, the compressible reference velocity and the
// non-dimensional time step are derived and the control summary printed.
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/deck_given.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/keps_constants.hpp"
#include "solver/driver/deck.hpp"
#include "solver/driver/keywords.hpp"
#include "solver/driver/summary_lines.hpp"

namespace tharsil {

namespace {

using summary::Edit;
using summary::say_rows;

// A run takes at least one step; the step count is the output interval too,
// unless a later line gives one.
void steps_given(const keys::KeyLine& line) {
  if (C.ITER < 1)
    keys::bad_value(
        line, "the number of time steps must be at least 1, not " + std::to_string(C.ITER) + ".");
  C.NPRINT = C.ITER;
}
// Outputs come every NPRINT steps.
void interval_given(const keys::KeyLine& line) {
  if (C.NPRINT < 1)
    keys::bad_value(line, "the steps between outputs must be at least 1, not " +
                              std::to_string(C.NPRINT) + ".");
}
// A time step that is zero, negative or not finite marches nowhere, or
// backwards; with local time steps (loco = on) each node takes its own and a
// zero one is not used.
void time_step_given(const keys::KeyLine& line) {
  if (C.ITLOCA == 1 && C.DT == 0) return;
  if (!(std::isfinite(C.DT) && C.DT > 0))
    keys::bad_value(line, "the time step (dt) must be a positive number.");
}
// A time limit given is a time limit in force.
void time_limit_on(const keys::KeyLine&) { C.TIMMOD = 1; }
void power_given(const keys::KeyLine&) { NPOWER_GIVEN = true; }

// Compared on the word's own length: four letters, three for the three-letter
// words, two for "dt".  A key no row names is ignored.
constexpr keys::Key<7> kCntrlKeys[] = {
    {{"nsto", "last", "iter", "nend"}, &Control::ITER, steps_given},
    {{"inte", "npow"}, &Control::NPOWER, power_given},
    {{"npri", "nout"}, &Control::NPRINT, interval_given},
    {{"esio", "resi"}, &Control::RESIDUE},
    {{"dt"}, &Control::DT, time_step_given},
    {{"beta"}, &Control::BETA},
    {{"fmac"}, &Control::FMACH},
    {{"alph"}, &Control::Alpha},
    {{"refl"}, &Control::Refl},
    {{"refu"}, &Control::Refu},
    {{"redn"}, &Control::Redn},
    {{"repr"}, &Control::Repr},
    {{"reft"}, &Control::Reft},
    {{"igeo", "nfar", "oute", "edge", "mter", "jfr", "nfa"}, &Control::Nfar},
    {{"isi", "con", "don", "ful"}, &Control::ISIMPL},
    {{"tim"}, &Control::TIMLIM, time_limit_on},
    {{"nod"}, &Control::NODOPT},
    {{"nem"}, &Control::NEMOPT},
    {{"rare"}, &Control::Rarea},
};

void start_values() {
  C.ITER = C.ITYPE == 6 ? 100 : 1;
  C.NPOWER = 1;
  NPOWER_GIVEN = false;
  C.NPRINT = 1;
  C.Nfar = 1;
  C.DT = 0;
  C.BETA = 0;
  C.FMACH = sp(0.1f);
  C.Alpha = 1;
  C.Refl = C.Refu = C.Redn = C.Repr = C.Reft = 1;
  C.ISIMPL = 1;
  C.TIMMOD = 0;
  C.NODOPT = 0;
  C.NEMOPT = 0;
  C.Rarea = 1;
  C.DTALLOW = 1.0e6;
}

// A line of bare numbers: Iter Npower Nprint Nfar, then Residue DT Beta Fmach
// Alpha Refu Refl Redn Repr Reft.  Each value has its place, so a line that
// does not carry all fourteen (an integer where a real belongs, say) would
// shift them: it is refused.
void bare_number_line(const std::string& line, int ni, int nr) {
  if (ni < 4 || nr < 10) {
    auto trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
    rt::fatal({"The flow-control line", "  " + trimmed,
               "holds " + std::to_string(ni) + " integers and " + std::to_string(nr) +
                   " reals; a line of bare numbers needs 4 integers (Iter Npower Nprint Nfar)",
               "and 10 reals (Residue DT Beta Fmach Alpha Refu Refl Redn Repr Reft), each real",
               "written with a decimal point."});
  }
  const auto& I = ITEG_ITEMS.IITEM;
  const auto& R = ITEG_ITEMS.RITEM;
  C.ITER = I[1];
  C.NPOWER = I[2];
  NPOWER_GIVEN = true;
  C.NPRINT = I[3];
  C.Nfar = I[4];
  C.RESIDUE = R[1];
  C.DT = R[2];
  C.BETA = R[3];
  C.FMACH = R[4];
  C.Alpha = R[5];
  C.Refu = R[6];
  C.Refl = R[7];
  C.Redn = R[8];
  C.Repr = R[9];
  C.Reft = R[10];
  const keys::KeyLine checked{"flow-control", line, "", ni, nr};
  if (C.ITER < 1) steps_given(checked);
  interval_given(checked);
  time_step_given(checked);
}

// The key is the line's last word.  A line whose value is a word ("dt = nan",
// "iter = 1e3") has that word for its key, which names no key, and would be
// passed over with the run going on without the value: when the first word
// names a key and the line holds no number of that key's kind, it stops.
void key_line(const std::string& line, const std::string& key, int ni, int nr, int nw) {
  const int row = keys::row_of(key, kCntrlKeys);
  if (row >= 0) return keys::apply(kCntrlKeys[row], {"flow-control", line, key, ni, nr});
  if (nw < 2) return;
  const std::string& first = ITEG_ITEMS.WITEM[1];
  const int named = keys::row_of(first, kCntrlKeys);
  if (named < 0) return;
  const keys::Target& t = kCntrlKeys[named].sets;
  if ((t.integer && ni == 0) || (t.real && nr == 0))
    keys::missing_value("flow-control", line, first, t.integer != nullptr);
}

// Reference values below the thresholds mean "not given": they become 1.
void reset_small_values() {
  const double small = sp(1.0e-8f);
  for (double* v : {&C.Refu, &C.Refl, &C.Repr, &C.Reft, &C.GRAV, &C.CV, &C.VISC})
    if (*v < small) *v = 1;
  if (C.Redn < sp(1.0e-10f)) C.Redn = 1;
}

// The solvers divide by the reference values and the time scale: an infinite
// or undefined one (a zero density or a negative pressure in the compressible
// reference velocity) would poison every step, so the run stops here.
void check_reference_values(double retime) {
  const bool ok = std::isfinite(C.Refu) && std::isfinite(C.Refl) && std::isfinite(C.Redn) &&
                  std::isfinite(C.Repr) && std::isfinite(C.Reft) && std::isfinite(retime) &&
                  retime > 0 && std::isfinite(C.DT) && (C.ITYPE != 2 || std::isfinite(C.ENTREF));
  if (ok) return;
  static const rt::Format g("(1X,A,1P,E13.5)");
  rt::fatal({"The flow-control section gives no usable reference values:",
             rt::format_text(g, {"Refu   =", C.Refu}), rt::format_text(g, {"Redn   =", C.Redn}),
             rt::format_text(g, {"Repr   =", C.Repr}), rt::format_text(g, {"Retime =", retime}),
             "Check redn, repr and refl (compressible runs take Refu = sqrt(gam*Repr/Redn))",
             "and gam of the property section."});
}

void print_summary(double retime) {
  rt::say(" ");
  rt::say("--------------------------------------------------");
  rt::say("---------- Summary of control ccard input --------");
  rt::say("--------------------------------------------------");
  // The rows of both flow kinds.
  const auto steps = [] {
    say_rows({
        {"Total number of time steps ----------- Iter     = ", C.ITER, Edit::I9},
        {"Number of power for art. vis. -------- Npower   = ", C.NPOWER, Edit::I2},
        {"Number of time steps to print out ---- Nprint   = ", C.NPRINT, Edit::I9},
        {"Minimum residue to stop this run ----- Residue  = ", C.RESIDUE, Edit::E12_6},
        {"Size of time step for transient calc.- DT       = ", C.DT, Edit::E12_6},
    });
  };
  const auto references = [] {
    say_rows({
        {"Referenc velocity--------------------- Refu     = ", C.Refu, Edit::E12_6},
        {"Referenc length  --------------------- Refl     = ", C.Refl, Edit::E12_6},
        {"Referenc density  -------------------- Redn     = ", C.Redn, Edit::E12_6},
        {"Referenc pressure  ------------------- Repr     = ", C.Repr, Edit::E12_6},
        {"Referenc temperature  ---------------- Reft     = ", C.Reft, Edit::E12_6},
        {"Outer boundary calculation method  --- Nfar     = ", C.Nfar, Edit::I2},
        {"Coefficient for artificial visc.  ---- Alpha    = ", C.Alpha, Edit::E12_6},
    });
  };
  const auto numbers = [retime] {
    say_rows({
        {"Reference time value internally  ----- Retime   = ", retime, Edit::E12_6},
        {"time limit to stop job  -------------- time     = ", C.TIMLIM, Edit::E12_6},
        {"Reynolds number ---------------------- Reynolds = ", C.Renold, Edit::E12_6},
        {"Prndtl number ------------------------ Prndtl   = ", C.Prndtl, Edit::E12_6},
    });
  };
  if (C.ITYPE == 2) {
    rt::say(" ");
    steps();
    say_rows({{"Free stream Mach number for calc. Cp - Fmach    = ", C.FMACH, Edit::E12_6}});
    references();
    numbers();
    say_rows({
        {"Thermal conductivity  ---------------- Condut   = ", C.CONDUT, Edit::E12_6},
        {"Reference Area        ---------------- Rarea    = ", C.Rarea, Edit::E12_6},
        {"q2nd                  ---------------- q2nd     = ", C.Q2ND, Edit::E12_6},
    });
  } else if (C.ITYPE == 1 || C.ITYPE == 5) {
    const double grashof =
        C.Redn * C.Redn * C.GBETA * C.GRAV * (C.Refl * C.Refl * C.Refl) / (C.VISC * C.VISC);
    rt::say(" ");
    steps();
    references();
    say_rows({{"Coefficient for future usage  -------- Beta     = ", C.BETA, Edit::E12_6}});
    numbers();
    say_rows({
        {"Frode number ------------------------- Frode    = ", C.Refu * C.Refu / (C.Refl * C.GRAV),
         Edit::E12_6},
        {"Eckert number ------------------------ Eckert   = ", C.Refu * C.Refu / (C.CV * C.Reft),
         Edit::E12_6},
        {"Gbeta*Reft  -------------------------- Tcore    = ", C.GBETA * C.Reft, Edit::E12_6},
        {"Grashof number /(Twall-Tref)  -------- GR/DTM   = ", grashof, Edit::E12_6},
        {"Rayleigh number  --------------------- GR*Prndtl= ", C.Prndtl * grashof, Edit::E12_6},
    });
  }
  if (C.ISTATE == 3) {
    // 4/3 of pi held in single precision.
    const double half = C.DREF / 2;
    const double pmass = 4.188790003458659 * C.DENP * (half * half * half);
    C.REFCON = C.Redn / pmass;
    rt::say(rt::list_text({" "}));
    rt::say(rt::list_text({"Reference parameters for solid phase"}));
    rt::say(" ");
    say_rows({
        {"Particle material density  --------- DENP  =", C.DENP, Edit::F12_6},
        {"Reference particle number density  - REFCON=", C.REFCON, Edit::E12_6},
        {"Reference particle diameter      --- DREF  =", C.DREF, Edit::E12_6},
        {"Stoichiometer ratio of oxygen  ----- STOICH=", C.STOICH, Edit::F12_6},
        {"Particle specific heat        ------ PARCPC=", C.PARCPC, Edit::F12_6},
        {"Heat release by burning particle --- ECH   =", C.ECH, Edit::E12_6},
        {"Energy fraction for particle ------- RFRC  =", C.RFRC, Edit::F12_6},
        {"Mass of single solid particle------- PMASS =", pmass, Edit::E12_6},
        {"Total degrees of freedom    -------- KMIDEF=", C.KMIDEF, Edit::I6},
        {"Degrees of freedom for gas   ------- ISPIE =", C.ISPIE, Edit::I6},
        {"Burning of particles         ------- IBURN =", C.IBURN, Edit::I6},
    });
    rt::say("");
  }
  rt::say(" ");
  rt::say("--------------------------------------------------");
  rt::say("-------- end of control cards --------------------");
  rt::say("--------------------------------------------------");
}

void section_end() {
  if (C.IFLUX == 1 && C.Nfar == 1) C.Nfar = 2;
  if (C.ITYPE == 2) {
    C.ENTREF = 1 / (C.GAM - 1) + 0.5 * (C.FMACH * C.FMACH);
    C.Refu = std::sqrt(C.GAM * C.Repr / C.Redn);
    if (C.CONDUT < sp(1.0e-15f)) C.CONDUT = (9 * C.GAM - 5) * C.CP * C.VISC / (4 * C.GAM);
    C.Prndtl = C.CP * C.VISC / C.CONDUT;
    C.Renold = C.FMACH * C.Redn * C.Refl * C.Refu / C.VISC;
  } else {
    if ((C.ITYPE == 1 || C.ITYPE == 5) && C.MONO != 2) C.Repr = C.Refu * C.Refu * C.Redn;
    C.Renold = C.Redn * C.Refu * C.Refl / C.VISC;
    C.Prndtl = C.CONDUT > sp(0.001f) ? C.CP * C.VISC / C.CONDUT : sp(8.1f);
  }
  if (C.ITURB == 1) {
    keps_scales();
    // The k-epsilon sources need the element mass matrix in every record.
    if (C.ITYPE == 2 && C.ISIMPL < 2) C.ISIMPL = 2;
  }
  reset_small_values();
  const double retime = C.Refl / C.Refu;
  C.DT = C.DT / retime;
  check_reference_values(retime);
  print_summary(retime);
}

}  // namespace

void CNTRL_SECT(std::string& card) {
  start_values();
  int ni = 0, nr = 0, nw = 0;
  while (next_body_line(card)) {
    echo_card(card);
    copy_to_mesh_deck(card, 20);
    const std::string line = card;
    ITEG(card, ni, nr, nw);  // leaves the line's last word in card: the key
    if (ni > 1 || nr >= 2)
      bare_number_line(line, ni, nr);
    else
      key_line(line, card, ni, nr, nw);
  }
  section_end();
}

}  // namespace tharsil
