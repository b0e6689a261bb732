// Property section (*matf, *prop): gas properties, CFL number, bounds of the
// artificial viscosity, gravity and buoyancy, particle and solid properties,
// k-epsilon constants and the user parameters.  At its end CP = GAM CV, a
// compressible run without a conductivity gets the one of a Prandtl number
// 4 GAM / (9 GAM - 5), and the property summary is printed.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/keps_constants.hpp"
#include "solver/driver/deck.hpp"
#include "solver/driver/keywords.hpp"
#include "solver/driver/summary_lines.hpp"

namespace tharsil {

namespace {

using summary::Edit;
using summary::Row;
using summary::say_rows;

void start_values() {
  C.GAM = sp(1.4f);
  C.CFL = sp(0.95f);
  C.VISC = 1.8126880206768785e-5;
  C.CV = (C.IVSCO == 0 && C.ICHEM != 1) ? 1.0 : sp(717.857f);
  C.TC1 = sp(1.458e-6f);
  C.TC2 = sp(110.4f);
  C.OMEGA = 1;
  C.ESION = C.ITYPE == Problem::slar ? sp(0.001f) : 0.125;
  C.DLAMDA = C.MONO == Method::art ? 5.0 : 1.0e6;
  C.DLOW = 0;
  C.DUPR = 1;
  C.GLX = C.GLY = C.GLZ = 0;
  C.GBETA = 0;
  C.GRAV = sp(9.8f);
  C.TEMB = 0;
  C.XNO = 1000;
  C.SCALAR = 1;
  C.Q1ST = (C.MONO == Method::bes || C.MONO == Method::nod) ? 0.0 : 1.0;
  C.Q2ND = (C.ITLOCA == 1 && C.IAXIAL == 1) ? 1.0 : 0.0;
  C.LOFRNT = 1;
  if (C.is_two_phase() || C.IELMAT == 1 || C.ITYPE == Problem::heat) {
    C.DENP = 4000;
    C.DREF = sp(5e-6f);
    C.REFCON = 1;
    C.PARCPC = 1380;
    C.ECH = 0;
    C.STOICH = 1;
    C.RFRC = 1;
    C.CKX = C.CKY = C.CKZ = 1028;
    C.CV = sp(717.857f);
  }
  keps_constants();
}

// user1 .. user20: the one-digit names on five characters, the two-digit
// ones on six, so user12 is not also user1.  0 when the word names none.
int user_index(std::string_view key) {
  if (key.size() < 5 || key.compare(0, 4, "user") != 0) return 0;
  auto digit = [&](std::size_t k) { return k < key.size() && key[k] >= '0' && key[k] <= '9'; };
  if (digit(4) && digit(5)) {
    const int n = (key[4] - '0') * 10 + (key[5] - '0');
    if (n >= 10 && n <= 20) return n;
  }
  if (digit(4) && key[4] != '0') return key[4] - '0';
  return 0;
}

// The ratio of specific heats of a perfect gas lies above 1: the energy
// divides by GAM - 1.
void heat_ratio(const keys::KeyLine& l) {
  if (!(std::isfinite(C.GAM) && C.GAM > 1))
    keys::bad_value(l, "the ratio of specific heats (gam) must lie above 1, as 1.4 for air.");
}

// The integer parameter is also the frontal solvers' first free offset.
void front_offset_too(const keys::KeyLine&) { C.LOFRNT = C.NKTE; }

// lim gives both bounds of the artificial viscosity.
void viscosity_bounds(const keys::KeyLine& l) {
  const double upper = l.real(2);
  C.DLOW = l.real(1);
  C.DUPR = upper;
}

// The word sets its own direction; the count of reals then fills the others.
void conductivities(const keys::KeyLine& l) {
  const double r1 = l.real();
  if (l.key[2] == 'x') C.CKX = r1;
  if (l.key[2] == 'y') C.CKY = r1;
  if (l.key[2] == 'z') C.CKZ = r1;
  const auto& r = ITEG_ITEMS.RITEM;
  if (l.nr == 1) {
    C.CKY = C.CKZ = C.CKX;
  } else if (l.nr == 2) {
    C.CKY = C.CKZ = r[2];
  } else if (l.nr == 3) {
    C.CKY = r[2];
    C.CKZ = r[3];
  }
  for (const double k : {C.CKX, C.CKY, C.CKZ})
    if (!(std::isfinite(k) && k >= 0))
      keys::bad_value(l, "a thermal conductivity (ckx, cky, ckz) is a number of at least 0.");
}

// Heat flows down the temperature gradient: a negative conductivity has no
// meaning.
void conductivity(const keys::KeyLine& l) {
  if (!(std::isfinite(C.CONDUT) && C.CONDUT >= 0))
    keys::bad_value(l, "the thermal conductivity (con) is a number of at least 0.");
}

// user1 .. user20; another word beginning with "user" stops the run.
void user_parameter(const keys::KeyLine& l) {
  const int n = user_index(l.key);
  if (n == 0) keys::bad_value(l, "the user parameters are user1 .. user20.");
  C.USERV[static_cast<std::size_t>(n)] = l.real();
}

// Compared on the word's own length: three letters, two for "cv", four for
// "user", "inte" and the k-epsilon constants.  A key no row names stops the
// run.
constexpr keys::Key<3> kPropKeys[] = {
    {{"gam"}, &Control::GAM, heat_ratio},
    {{"cfl"}, &Control::CFL},
    {{"vis"}, &Control::VISC},
    {{"con"}, &Control::CONDUT, conductivity},
    {{"spe", "cv"}, &Control::CV},
    {{"ome"}, &Control::OMEGA},
    {{"tc1"}, &Control::TC1},
    {{"tc2"}, &Control::TC2},
    {{"dia"}, &Control::DREF},
    {{"kte", "kde"}, &Control::NKTE, front_offset_too},
    {{"esi"}, &Control::ESION},
    {{"dla"}, &Control::DLAMDA},
    {{"lim"}, {}, viscosity_bounds},
    {{"glx"}, &Control::GLX},
    {{"gly"}, &Control::GLY},
    {{"glz"}, &Control::GLZ},
    {{"gbe"}, &Control::GBETA},
    {{"gra"}, &Control::GRAV},
    {{"tem"}, &Control::TEMB},
    {{"nix", "nth"}, &Control::NIX},
    {{"niy", "hal"}, &Control::NIY},
    {{"xno"}, &Control::XNO},
    {{"q1s"}, &Control::Q1ST},
    {{"q2n"}, &Control::Q2ND},
    {{"dup"}, &Control::DUPR},
    {{"dlo"}, &Control::DLOW},
    {{"sca"}, &Control::SCALAR},
    {{"den"}, &Control::DENP},
    {{"cpm", "cps", "cms"}, &Control::PARCPC},
    {{"sto"}, &Control::STOICH},
    {{"ech"}, &Control::ECH},
    {{"rfr"}, &Control::RFRC},
    {{"ckx", "cky", "ckz"}, {}, conductivities},
    {{"user"}, {}, user_parameter},
    {{"ctvs"}, &Control::CVIS},
    {{"ctvk"}, &Control::TURKSK},
    {{"ctve"}, &Control::TURKSE},
    {{"ces1"}, &Control::CE1},
    {{"ces2"}, &Control::CE2},
    {{"ctf2"}, &Control::CF2},
    {{"ces3"}, &Control::CE3},
    {{"cmt1"}, &Control::CMT1},
    {{"cmt2"}, &Control::CMT2},
    {{"inte"}, &Control::TU},
};

void key_line(const std::string& line, int ni, int nr, int nw) {
  if (nw < 1) {
    auto trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
    rt::fatal({"The property line", "  " + trimmed,
               "holds numbers but no key word: write the key on the line (gam = 1.3)."});
  }
  const std::string key = ITEG_ITEMS.WITEM[1].substr(0, 6);
  const int row = keys::row_of(key, kPropKeys);
  if (row < 0) {
    static const std::vector<std::string_view> known = keys::words_of(kPropKeys);
    keys::unknown_word("keyword", key, "*prop", line, known);
  }
  keys::apply(kPropKeys[row], {"property", line, key, ni, nr});
}

void say_end_of_material() {
  rt::say("--------------------------------------------------------");
  rt::say("------------- end of material data ---------------------");
  rt::say("--------------------------------------------------------");
}

// Heat-transfer and potential-flow block: the log gets it first.
void heat_block() {
  std::vector<std::string> lines = {
      " *************************************************",
      " reference variables for Heat transfer ",
      " or Potential flow problems ",
  };
  const Row rows[] = {
      {"Solid material density  --------- DENP   =", C.DENP, Edit::F12_6},
      {"Solid specific heat        ------ PARCPC =", C.PARCPC, Edit::F12_6},
      {"Fluid temperature   ------------- TEMB   =", C.TEMB, Edit::F12_6},
      {"Thermal conductivity ------------ CKX    =", C.CKX, Edit::F12_6},
      {"Thermal conductivity ------------ CKY    =", C.CKY, Edit::F12_6},
      {"Thermal conductivity ------------ CKZ    =", C.CKZ, Edit::F12_6},
      {"Steady state or transient ------- ISTEAD =", C.ISTEAD, Edit::I6},
  };
  for (const Row& r : rows) lines.push_back(" " + summary::text(r.label, r.value, r.edit));
  lines.push_back(" *************************************************");
  for (const auto& l : lines) rt::say_log(l);
  for (const auto& l : lines) rt::say_screen(l);
}

void user_block() {
  static const rt::Format pair("(A,E12.6,5X,A,E12.6)");
  rt::say("---------------- User defined parameters ---------------");
  rt::say("--------------------------------------------------------");
  for (int k = 1; k <= 19; k += 2) {
    const auto label = [](int n) {
      std::string s = "User" + std::to_string(n);
      s.resize(7, ' ');
      return s + "= ";
    };
    const std::string first = label(k), second = " " + label(k + 1);
    rt::say(pair, {first, C.USERV[static_cast<std::size_t>(k)], second,
                   C.USERV[static_cast<std::size_t>(k + 1)]});
  }
  rt::say("--------------------------------------------------------");
  rt::say("---------------- User defined parameters ---------------");
}

void print_summary() {
  rt::say(" ");
  rt::say("--------------------------------------------------------");
  rt::say("--------------- Summary of Property cards --------------");
  rt::say("--------------------------------------------------------");
  rt::say(" ");
  if (C.is_compressible()) {
    say_rows({
        {"Ratio of gas specific heat  -------- GAM   =", C.GAM, Edit::F12_6},
        {"CFL number ------------------------- CFL   =", C.CFL, Edit::F12_6},
        {"Gas viscosity coefficient ---------- VISC  =", C.VISC, Edit::F12_6},
        {"Gas specific heat at constant volume Cv    =", C.CV, Edit::F12_6},
        {"Constant for viscosity (1) --------- TC1   =", C.TC1, Edit::E12_6},
        {"Constant for viscosity (2) --------- TC2   =", C.TC2, Edit::E12_6},
        {"Thermal conduction coefficient ----- CONDUT=", C.CONDUT, Edit::E12_6},
        {"Low bound of artificial visicosity - DLOW  =", C.DLOW, Edit::E12_6},
        {"Upper bound of artificial viscosity- DUPR  =", C.DUPR, Edit::E12_6},
        {"Scalar number for node coordinates - SCALAR=", C.SCALAR, Edit::E12_6},
        {"Nose length for conical flow  ------ XNO   =", C.XNO, Edit::E12_6},
        {"Prameter for 1st step calculation -- Q1ST  =", C.Q1ST, Edit::E12_6},
        {"Prameter for 2nd step calculation -- Q2ND  =", C.Q2ND, Edit::E12_6},
        {"Parameter for flux difference ------ ESION =", C.ESION, Edit::E12_6},
        {"Parameter for wave calculation ----- JFAST =", C.JFAST, Edit::I2},
    });
    say_end_of_material();
  } else if (C.is_incompressible()) {
    say_rows({
        {"CFL number ------------------------- CFL   =", C.CFL, Edit::F12_6},
        {"viscosity coefficient -------------- VISC  =", C.VISC, Edit::F12_6},
        {"Thermal conduction coefficient ----- CONDUT=", C.CONDUT, Edit::E12_6},
        {"Low bound of artificial visicosity - DLOW  =", C.DLOW, Edit::E12_6},
        {"Upper bound of artificial viscosity- DUPR  =", C.DUPR, Edit::E12_6},
        {"Scalar number for node coordinates - SCALAR=", C.SCALAR, Edit::E12_6},
        {"X directional consine of gravity --- GLX   =", C.GLX, Edit::E12_6},
        {"Y directional consine of gravity --- GLY   =", C.GLY, Edit::E12_6},
        {"Z directional consine of gravity --- GLZ   =", C.GLZ, Edit::E12_6},
        {"Gravity constant      -------------- GRAV  =", C.GRAV, Edit::E12_6},
        {"Prameter for 1st step calculation -- Q1ST  =", C.Q1ST, Edit::E12_6},
        {"Prameter for 2nd step calculation -- Q2ND  =", C.Q2ND, Edit::E12_6},
        {"Parameter for flux difference ------ ESION =", C.ESION, Edit::E12_6},
    });
    say_end_of_material();
  } else if (C.ITYPE == Problem::heat || C.ITYPE == Problem::potential) {
    heat_block();
  } else if (C.ITYPE == Problem::user) {
    user_block();
  }
  if (C.is_incompressible()) {
    rt::say(rt::list_text({" "}));
    rt::say(rt::list_text({"Reference parameters for incompressible flow"}));
    rt::say(" ");
    say_rows({
        {"Penalty coefficient ---------------- DLAMDA=", C.DLAMDA, Edit::E12_6},
        {"Reference temp. for buoyancy    ---- TEMB  =", C.TEMB, Edit::E12_6},
        {"Thernal expansion coefficient ------ GBETA =", C.GBETA, Edit::E12_6},
        {"Parameter for future usage  -------- OMEGA =", C.OMEGA, Edit::E12_6},
    });
  }
  if (C.is_two_phase()) {
    rt::say(rt::list_text({" "}));
    rt::say(rt::list_text({"Reference parameters for solid phase"}));
    rt::say(" ");
    say_rows({
        {"Particle material density  --------- DENP  =", C.DENP, Edit::F12_6},
        {"Reference particle diameter      --- DREF  =", C.DREF, Edit::F12_6},
        {"Stoichiometer ratio of oxygen  ----- STOICH=", C.STOICH, Edit::F12_6},
        {"Particle specific heat        ------ PARCPC=", C.PARCPC, Edit::F12_6},
        {"Heat release by burning particle --- ECH   =", C.ECH, Edit::F12_6},
        {"Energy fraction for particle ------- RFRC  =", C.RFRC, Edit::F12_6},
        {"Degrees of freedom for gas   ------- ISPIE =", C.ISPIE, Edit::I6},
    });
  }
}

}  // namespace

void PROP_SECT(std::string& card) {
  start_values();
  int ni = 0, nr = 0, nw = 0;
  for (;;) {
    read_deck_line(card);
    REMV(card);
    const bool header = card[0] == '*' && card[1] != '*';
    if (!header) echo_card(card);  // blank and comment lines too
    copy_to_mesh_deck(card, 20);   // "*" lines too
    if (card.compare(0, 2, "  ") == 0 || card.compare(0, 2, "**") == 0) continue;
    if (header) break;
    const std::string line = card;
    ITEG(card, ni, nr, nw);
    key_line(line, ni, nr, nw);
  }
  C.CP = C.GAM * C.CV;
  if (C.is_compressible() && C.CONDUT < sp(1.0e-15f))
    C.CONDUT = (9 * C.GAM - 5) * C.CP * C.VISC / (4 * C.GAM);
  print_summary();
}

}  // namespace tharsil
