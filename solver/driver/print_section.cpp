// Print-control section: counts the x-y plot requests in JPLOT, copies them
// to the request file "out" + run name (unit IPLOTU) and opens the print file
// of every variable a request names.  The x-y writer reads the requests back
// at every output step and appends to the print files.
#include "solver/driver/print_section.hpp"

#include <array>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"
#include "solver/driver/keywords.hpp"

namespace tharsil {

namespace {

constexpr int kNone = 17;

constexpr keys::Entry kFlowWords[] = {
    {"de", 1},   {"dn", 1},    {"rho", 1},   {"ux", 2},    {"x-vel", 2}, {"vy", 3},    {"y-vel", 3},
    {"wz", 4},   {"z-vel", 4}, {"pr", 5},    {"press", 5}, {"te", 6},    {"tempe", 6}, {"ma", 7},
    {"mach", 7}, {"cp", 8},    {"p-coe", 8}, {"ve", 9},    {"resul", 9}, {"q-vel", 9}, {"total", 9},
};
constexpr keys::Entry kParticleWords[] = {
    {"pcon", 10}, {"up", 11}, {"vp", 12}, {"wp", 13}, {"tp", 14}, {"radi", 15},
};
constexpr keys::Entry kCoordinateWords[] = {{"yy", 16}, {"zz", 16}, {"thet", 16}};

// Print file of a code: its CARD_LIST record and its unit word.  Codes 1-9
// have fixed units, 10-16 take theirs from the next-free counter.
struct PrintFile {
  int record;
  int32_t UnitWords::*unit;
};
const std::array<PrintFile, 17> kFiles = {{
    {0, nullptr},
    {10, &UnitWords::IUDNT},
    {14, &UnitWords::IUUX},
    {15, &UnitWords::IUVY},
    {16, &UnitWords::IUWZ},
    {9, &UnitWords::IUPRE},
    {17, &UnitWords::IUTMP},
    {7, &UnitWords::IUMAC},
    {8, &UnitWords::IUCPP},
    {18, &UnitWords::IQRES},
    {19, &UnitWords::IUPCON},
    {20, &UnitWords::IUUP},
    {21, &UnitWords::IUVP},
    {22, &UnitWords::IUWP},
    {23, &UnitWords::IUTP},
    {24, &UnitWords::IURADI},
    {27, &UnitWords::IURAD},
}};

// A name formed from CARD_LIST must stay in the working directory.
void check_name(const std::string& name, const std::string& what) {
  if (name.find('/') == std::string::npos) return;
  rt::fatal({"The " + what + " \"" + name + "\" names a path outside the working directory."});
}

// A second print section replaces the first: the files the first one opened
// are closed before the new requests open theirs.
void close_earlier_print_files() {
  for (int code = 1; code <= 16; ++code) {
    int32_t& unit = U.*kFiles[code].unit;
    if (unit > 0 && rt::units::is_open(unit)) rt::units::close(unit);
    if (code >= 10) unit = 0;
  }
}

void trace_units() {
  rt::say(rt::list_text({"IUDNT=", U.IUDNT, "IUUX=", U.IUUX, "IUVY=", U.IUVY}));
  rt::say(rt::list_text({"IUWZ=", U.IUWZ, "IUPRE=", U.IUPRE, "IUTMP=", U.IUTMP}));
  rt::say(rt::list_text({"IUMAC=", U.IUMAC, "IUCPP=", U.IUCPP, "IQRES=", U.IQRES}));
}

void open_print_file(int code, const std::string& line) {
  const PrintFile& f = kFiles[code];
  int32_t& unit = U.*f.unit;
  if (code >= 10) unit = rt::units::next_free();
  const std::string name = trim_right(card(f.record));
  if (C.ITRACE == 10) {
    static const rt::Format t("(1X,'n=',I4,1X,' nfile=',I2,1X,'name=',A12,' lstfil=',I2)");
    rt::say(t, {unit, f.record, card(f.record).substr(0, 12), rt::units::last_free()});
  }
  if (name.empty()) {
    rt::fatal({"The print line", "  " + trim_right(line),
               "names a print variable before the result-file names are formed:",
               "the print section must follow the execution section."});
  }
  check_name(name, "print file");
  rt::units::open(unit, name, rt::units::Form::Formatted, rt::units::Status::Replace);
}

}  // namespace

void DROP_UNWRITTEN_PRINT_FILES() {
  // only a unit that still holds its print file: the fixed units may serve
  // other files in a run without print requests
  for (int code = 1; code <= 16; ++code) {
    const int32_t unit = U.*kFiles[code].unit;
    if (unit > 0 && rt::units::is_open(unit) &&
        rt::units::file_name(unit) == trim_right(card(kFiles[code].record)))
      rt::units::drop_if_unwritten(unit);
  }
}

int PRNT_LABEL(std::string_view word) {
  int code = keys::last_match(word, kFlowWords, 0);
  if (C.is_two_phase()) code = keys::last_match(word, kParticleWords, code);
  code = keys::last_match(word, kCoordinateWords, code);
  if (code == 0) {
    code = kNone;
    C.NPVAR = kNone;
  }
  return code;
}

void PRNT2(std::string& card) {
  static const rt::Format a80("(1X,A80)");
  if (C.ITRACE == 10) rt::say(rt::list_text({"ENTER SUBROUTINE PRNT2"}));

  close_earlier_print_files();
  C.JPLOT = 0;
  const std::string& jobnam = tharsil::card(2);
  const std::string name = "out" + jobnam.substr(0, jobnam.find(' '));
  check_name(name, "x-y request file");
  rt::units::open(U.IPLOTU, name, rt::units::Form::Formatted, rt::units::Status::Replace);

  U.IUPRE = 11;
  U.IUMAC = 12;
  U.IUCPP = 13;
  U.IUDNT = 14;
  U.IUUX = 15;
  U.IUVY = 16;
  U.IUWZ = 17;
  U.IUTMP = 18;
  U.IQRES = 19;
  if (C.ITRACE == 10) trace_units();
  std::array<bool, 17> opened{};

  int ni = 0, nr = 0, nw = 0;
  while (next_body_line(card)) {
    ++C.JPLOT;
    rt::say(a80, {card});
    rt::write(U.IPLOTU, a80, {card});
    const std::string line = card;
    ITEG(card, ni, nr, nw);
    for (int k = 1; k <= nw; ++k) {
      const int code = PRNT_LABEL(ITEG_ITEMS.WITEM[static_cast<std::size_t>(k)]);
      if (C.ITRACE == 10) rt::say(rt::list_text({"kh=", code}));
      if (code == kNone || opened[static_cast<std::size_t>(code)]) continue;
      opened[static_cast<std::size_t>(code)] = true;
      open_print_file(code, line);
    }
  }
}

}  // namespace tharsil
