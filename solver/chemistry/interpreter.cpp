#include "solver/chemistry/interpreter.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/chemistry/declarations.hpp"
#include "solver/chemistry/library_start.hpp"
#include "solver/chemistry/mech_line.hpp"
#include "solver/chemistry/mech_text.hpp"
#include "solver/chemistry/reactions.hpp"
#include "solver/chemistry/records.hpp"
#include "solver/chemistry/text_parse.hpp"
#include "solver/chemistry/thermo.hpp"
#include "solver/common/globals.hpp"

namespace chem {

namespace {

using tharsil::U;

constexpr int MAX_WORDS = 40;  // an 80-character line holds at most 40 words

enum Section { NONE = 0, ELEMENTS = 1, SPECIES = 2, REACTIONS = 4 };

class Interpreter {
 public:
  explicit Interpreter(MechTables& t) : t_(t), log_(U.ILOG) {}
  void run();

 private:
  void line(std::string& text);
  void content(std::span<const std::string> words, int nword, const std::string& text, int ilen);
  void thermo(std::string& text, int nword);
  void bounds(const std::string& text);
  void open_database();
  void consult_database(bool at_reactions);
  void fault(std::string_view message) {
    mech_message(log_, message);
    t_.MECH_ERROR = true;
  }

  MechTables& t_;
  int log_;
  std::array<std::string, MAX_WORDS> words_;
  int section_ = NONE;
  bool thermo_done_ = false;
  Bounds b_;
  MechUnits units_;
};

void Interpreter::bounds(const std::string& text) {
  double v[3] = {};
  int found = 0, code = 0;
  PARSE_REALS(text, -1, 3, v, found, code, log_);
  if (found == 3 && code == PARSE_OK) {
    b_ = {v[0], v[1], v[2]};
    return;
  }
  rt::units::write_line(log_, "");
  fault("Error...no TLO,TMID,THI given for THERMO ALL...");
  rt::units::write_line(log_, "");
}

// Opens the database for reading and takes its bounds line (line 2).
void Interpreter::open_database() {
  const std::string path = chem::open_database(U.ICKOUT, 25, "thermodynamic", "ther");
  std::string text;
  for (int n = 1; n <= 2; ++n)
    if (!read_line80(U.ICKOUT, text))
      rt::fatal({"The thermodynamic database \"" + path + "\" ends at line " +
                     std::to_string(n - 1) + ", before its line of temperature bounds (line 2).",
                 "Program stop"});
  bounds(text);
}

void Interpreter::consult_database(bool at_reactions) {
  open_database();
  std::string text(LINE_LEN, ' ');
  MECH_THERMO(U.ICKOUT, t_, b_, text, log_);
  MECH_SPTAB(t_, b_, log_);
  if (at_reactions) thermo_done_ = true;
}

void Interpreter::thermo(std::string& text, int nword) {
  if (nword >= 2 && keyword(words_[1], "ALL")) {
    thermo_done_ = true;
    const long at = rt::units::record_number(U.ICKSCR);
    if (!read_line80(U.ICKSCR, text))
      rt::fatal({"THERMO ALL at line " + std::to_string(at) + " of \"" +
                     rt::units::file_name(U.ICKSCR) +
                     "\" is the last line: the line of temperature bounds (low, common, high)",
                 "must follow it.", "Program stop"});
    bounds(text);
  } else {
    open_database();
    rt::units::close(U.ICKOUT);
  }
  MECH_THERMO(U.ICKSCR, t_, b_, text, log_);
  if (thermo_done_) MECH_SPTAB(t_, b_, log_);
  const int first = FIRST_NONBL(text);
  if (first > 0 &&
      keyword(std::string_view(text).substr(static_cast<std::size_t>(first - 1)), "REAC"))
    line(text);
}

void Interpreter::line(std::string& text) {
  const int first = FIRST_NONBL(text);
  if (first == 0 || text[static_cast<std::size_t>(first - 1)] == '!') return;
  const auto bang = text.find('!');
  const int ilen = LAST_NONBL(std::string_view(text).substr(0, bang));
  int nword = 0;
  MECH_LINE(text, words_, nword, ilen, LINE_LEN);
  if (nword == 0) return;
  char key[4] = {' ', ' ', ' ', ' '};
  for (std::size_t k = 0; k < 4 && k < words_[0].size(); ++k) key[k] = upper(words_[0][k]);
  const int index = NAME_LOOKUP(std::string_view(key, 4), "ELEMSPECTHERREACEND ", 4, 5);
  static const rt::Format header(
      "(//54X,'(k = A T**b exp(-E/RT))'/6X,'REACTIONS CONSIDERED',30X,'A',8X,'b',8X,'E'/)");
  const std::span<const std::string> words(words_);
  switch (index) {
    case 0:
      content(words, nword, text, ilen);
      return;
    case 1:
    case 2:
      section_ = index == 1 ? ELEMENTS : SPECIES;
      if (nword > 1) content(words.subspan(1), nword - 1, text, ilen);
      return;
    case 3:
      section_ = NONE;
      thermo(text, nword);
      return;
    case 4:
      section_ = REACTIONS;
      units_ = MECH_UNITS(text);
      if (!thermo_done_) consult_database(true);
      rt::units::write_line(log_, "");
      rt::write(log_, header, {});
      return;
    default:
      section_ = NONE;
  }
}

void Interpreter::content(std::span<const std::string> words, int nword, const std::string& text,
                          int ilen) {
  static const rt::Format rule("(26X,20('-'))");
  static const rt::Format elem_head(
      "(26X,20('-')/26X,'ELEMENTS',5X,'ATOMIC'/"
      "26X,'CONSIDERED',3X,'WEIGHT'/26X,20('-'))");
  switch (section_) {
    case ELEMENTS: {
      if (t_.ELEM_COUNT == 0) rt::write(log_, elem_head, {});
      const int before = t_.ELEM_COUNT;
      MECH_NAMES(words, nword, MAX_ELEM, t_.ELEM_NAME, t_.ELEM_WT, t_.ELEM_COUNT, t_.MECH_ERROR,
                 log_);
      complete_weights(t_.ELEM_NAME, t_.ELEM_WT, before, t_.ELEM_COUNT, t_.MECH_ERROR, log_);
      return;
    }
    case SPECIES:
      if (t_.SPEC_COUNT == 0) rt::write(log_, rule, {});
      MECH_NAMES(words, nword, MAX_SPEC, t_.SPEC_NAME, t_.SPEC_WT, t_.SPEC_COUNT, t_.MECH_ERROR,
                 log_);
      return;
    case REACTIONS: {
      bool auxiliary = false;
      for (int w = 0; w < nword; ++w) {
        const std::string& word = words[static_cast<std::size_t>(w)];
        auxiliary = auxiliary || word.find('/') != std::string::npos || keyword(word, "DUP");
      }
      if (auxiliary) {
        MECH_AUXKEY(words, nword, t_.REAC_COUNT, t_, log_);
      } else if (t_.REAC_COUNT >= MAX_REAC) {
        fault("Error...more than IDIM reactions...");
      } else {
        if (t_.REAC_COUNT > 0) MECH_RXCHK(t_.REAC_COUNT, t_, units_, log_);
        ++t_.REAC_COUNT;
        MECH_REACT(std::string_view(text).substr(0, static_cast<std::size_t>(ilen)), t_.REAC_COUNT,
                   t_, log_);
      }
      return;
    }
    default:
      return;
  }
}

void Interpreter::run() {
  if (!rt::units::is_open(U.ICKSCR))
    rt::fatal({"A reacting run needs its mechanism: the deck has no *reac or *chem section",
               "copied to \"chemk.tmp\" (chem = on in the *exec section).", "Program stop"});
  rt::units::rewind(U.ICKSCR);
  static const rt::Format banner(
      "(/' MECHANISM INTERPRETER OUTPUT: Version ',A,' Jan. 2025'/30X,'DOUBLE PRECISION'/)");
  rt::write(log_, banner, {"3.1"});
  std::string text;
  while (read_line80(U.ICKSCR, text)) line(text);

  if (t_.REAC_COUNT > 0) {
    MECH_RXCHK(t_.REAC_COUNT, t_, units_, log_);
    static const rt::Format no_dup("(6X,'Error...no duplicate declared for reaction no.',I3)");
    for (int i = 1; i <= t_.REAC_COUNT; ++i)
      if (t_.RX_DUP[static_cast<std::size_t>(i - 1)] < 0) {
        rt::write(log_, no_dup, {i});
        t_.MECH_ERROR = true;
      }
    rt::units::write_line(log_, "");
    rt::units::write_line(log_, " NOTE: " + std::string(trim_right(units_.UNITS_NOTE)));
  } else if (!thermo_done_) {
    consult_database(false);
  }
  t_.ION_COUNT = 0;
  for (int k = 0; k < t_.SPEC_COUNT; ++k)
    if (t_.SPEC_CHARGE[static_cast<std::size_t>(k)] != 0) ++t_.ION_COUNT;
  rt::units::refuse_foreign(
      "chemlink", [](std::string_view head) { return linking_header(head, "3.1"); },
      "the run would overwrite it with the chemistry linking file");
  rt::units::open(U.LINKKN, "chemlink", rt::units::Form::Unformatted, rt::units::Status::Replace);
  write_chemlink(t_, U.LINKKN);
  rt::units::flush(U.LINKKN);
  // The linking file is a result of its own (a deck of a mechanism alone
  // builds one): a run refused after this point keeps it.
  rt::units::set_kept(U.LINKKN);

  if (t_.MECH_ERROR) {
    static const rt::Format flagged("(//' WARNING...THERE IS AN ERROR IN THE LINKING FILE')");
    rt::write(log_, flagged, {});
    return;
  }
  if (t_.REAC_COUNT == 0) {
    static const rt::Format none(
        "(/' WARNING...NO REACTION INPUT FOUND; '//' LINKING FILE HAS NO REACTION INFORMATION ON IT.')");
    rt::write(log_, none, {});
  }
  static const rt::Format clean(
      "(///' NO ERRORS FOUND ON INPUT...CHEMISTRY LINKING FILE WRITTEN.')");
  static const rt::Format space(
      "(/' WORKING SPACE REQUIREMENTS ARE'/'    INTEGER:   ',I6/"
      "'    REAL:      ',I6/'    CHARACTER: ',I6)");
  rt::write(log_, clean, {});
  const WorkLengths w = work_lengths(t_);
  rt::write(log_, space, {w.integers, w.reals, w.names});
}

}  // namespace

void interpret(MechTables& t) { Interpreter(t).run(); }

}  // namespace chem

namespace tharsil {

void MECH_INTERP() {
  static chem::MechTables tables;
  chem::interpret(tables);
}

}  // namespace tharsil
