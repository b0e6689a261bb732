// Deck choice, section dispatch and defaults.
#include "solver/driver/deck.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/deck_given.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/keywords.hpp"
#include "solver/meshgen/meshgen.hpp"

namespace tharsil {

namespace {

constexpr int kMaxListed = 50;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool has_ext(const std::string& name, const char* ext) {
  const std::string e = ext;
  return name.size() > e.size() && lower(name.substr(name.size() - e.size())) == e;
}

// Candidate decks: .thr, then .da, then .msh files, each group sorted by name.
std::vector<std::string> candidate_decks() {
  const std::vector<std::string> files = rt::list_files(".");
  std::vector<std::string> out;
  for (const char* ext : {".thr", ".da", ".msh"})
    for (const auto& f : files)
      if (has_ext(f, ext)) out.push_back(f);
  return out;
}

}  // namespace

std::string FIND_DECK() {
  std::vector<std::string> names = candidate_decks();
  std::size_t left_out = 0;
  if (names.size() > kMaxListed) {
    left_out = names.size() - kMaxListed;
    names.resize(kMaxListed);
  }
  auto& witem = ITEG_ITEMS.WITEM;
  for (std::size_t k = 0; k < names.size(); ++k) witem[k + 1] = pad(names[k]);

  if (names.empty()) {
    static const rt::Format none(
        "(/1X,'Can not find files with *.thr extension'/1X,'Please enter input file name : ')");
    rt::say(none, std::span<const rt::Item>{});
    return pad(rt::keyboard_line("the name of the input file"));
  }

  static const rt::Format list(
      "(/1X,'Please choose one file ID as input file'/1X,'file ID',10X,'file_name'/1X,' ',(/1X,5X,I2,10X,A20))");
  static const rt::Format echo("('input file name =',A20)");
  static const rt::Format i2("(I2)");
  static const rt::Format a80("(A80)");
  for (;;) {
    rt::Items items;
    for (std::size_t k = 0; k < names.size(); ++k)
      items.add(static_cast<int>(k + 1)).add(witem[k + 1]);
    rt::say(list, items.span());
    if (left_out > 0)
      rt::say(" " + std::to_string(left_out) +
              " more files are not listed; type a file name to choose one of them.");

    std::string reply = pad(rt::keyboard_line("the choice of the input file"));
    rt::say(echo, {reply});
    REMV(reply);
    const int code = static_cast<unsigned char>(reply[0]);
    rt::write_list(U.IOUT, {"nas=", code});
    std::string name;
    if (code > 64) {
      name = reply;
      rt::write_list(U.IOUT, {"string= ", name});
    } else {
      int32_t k = 0;
      const auto st = rt::read_text(reply.substr(0, 2), i2, {k});
      if (!st.ok() || k < 1 || k > static_cast<int32_t>(names.size())) {
        rt::say(" \"" + trim_right(reply) +
                "\" is not a file ID of the list: please give a number from 1 to " +
                std::to_string(names.size()) + " or a file name.");
        continue;
      }
      name = witem[static_cast<std::size_t>(k)];
      rt::write_list(U.IOUT, {"id= ", name});
    }
    rt::say(a80, {name});
    return name;
  }
}

void SET_DEFAULTS() {
  C.TC1 = sp(1.458e-6f);
  C.TC2 = sp(110.4f);
  C.GAM = sp(1.4f);
  C.CFL = sp(0.95f);
  C.VISC = 1.8126880206768785e-05;
  C.SCALAR = 1.0;
  C.CV = 1.0;
  C.CP = sp(1.4f);
  C.GRAV = sp(9.8f);
  C.Q1ST = 1.0;
  C.Q2ND = 0.0;
  C.ITER = 1;
  C.NPRINT = 1;
  C.NPOWER = 1;
  NPOWER_GIVEN = false;
  C.ESION = sp(0.001f);
  C.FMACH = sp(0.1f);
  C.Alpha = 1.0;
  C.Refl = 1.0;
  C.Refu = 1.0;
  C.Redn = 1.0;
  C.Repr = sp(0.714285f);
  C.Reft = 1.0;
  C.Nfar = 1;
  C.RESIDUE = sp(1e-6f);
  C.Renold = 5516.6691868342;
  C.NPERI = C.NPERG = 0;
  C.NMATP = 0;
  C.NSOLP = 0;
  C.NSURF = {0, 0};
  C.IPERTU = 0;
}

namespace {

void exec_and_names(std::string& card) {
  EXEC_SECT(card);
  RESULT_NAMES();
}

// One row a section: its header forms, compared on their own length (five
// columns; four for "*xyz" and "* xy"), and its reader.  The section code is
// the row's place, from 1.  A reader returns with the next header in the
// card; after a row that ends the deck the reading is over.
struct Section {
  std::string_view words[11];  // the header forms
  void (*read)(std::string& card);
  bool ends_deck = false;
};

constexpr Section kSections[] = {
    {{"*exec", "* exe", "**exe", "** ex", "*star", "* sta", "**sta", "*begi", "* beg", "**beg",
      "** be"},
     exec_and_names},
    {{"*titl", "* tit", "*head", "* hea"}, TITL_SECT},
    {{"*elty", "* elt", "*type", "* typ", "*kind", "* kin"}, ELTY_SECT},
    {{"*elem", "* ele", "*conn", "* con"}, ELEM_SECT},
    {{"*node", "* nod", "*coor", "* coo", "*xyz", "* xy"}, NODE_SECT},
    {{"*matf", "* mat", "*prop", "* pro"}, PROP_SECT},
    {{"*flcn", "* flc", "*cntr", "* cnt"}, CNTRL_SECT},
    {{"*bcds", "* bcd", "*boun", "* bou"}, BCDS_SECT},
    {{"*lint", "* lin", "*edge", "* edg", "*face", "* fac"}, LINT},
    {{"*xini", "* xin", "*init", "* ini"}, XINI_SECT},
    {{"*prin", "* pri", "*prnt", "* prn", "*outp", "* out"}, PRNT2},
    {{"*slar", "* sla"}, SLAR_SECT},
    {{"*grdb", "* grd", "*grid", "* gri"}, GRDB_SECT},
    {{"*plan", "* pla", "*cros", "* cro"}, PLAN_SECT},
    {{"*mesh", "* mes"}, MESH_SECT, true},
    {{"*endd", "* end", "*stop", "* sto", "*last", "* las"}, nullptr, true},
    {{"*reac", "* rea", "*chem", "* chm"}, REAC_SECT},
    {{"*cxin", "* cxi", "*ckin", "* cki", "*icsp", "* ics"}, CKXI_SECT},
    {{"*cbcd", "* cbc", "*ckbc", "* ckb"}, CKBC_SECT},
    {{"*part", "* par", "*soli", "* sol", "*tuxi", "* tux"}, PART_SECT},
    {{"*pbcd", "* pbc", "*peri"}, PBCD_SECT},
    {{"*trac", "*mark"}, TRAC_SECT},
    {{"*swee", "*conv"}, SWEE_SECT},
    {{"*solp", "*cond", "*mate"}, SOLP_SECT},
    {{"*surf"}, SURF_SECT},
    {{"*pert"}, PERT_SECT},
    {{"*comp"}, COMP_SECT},
};

[[noreturn]] void illegal_label(const std::string& card) {
  static const rt::Format label("(1X,A10,' is an illegal label')");
  const std::string stars(51, '*');
  rt::say(stars);
  rt::units::write_line(U.IOUT, "");
  rt::units::write_line(U.ILOG, "");
  rt::write_list(U.IOUT, {"Ilegal *label occur, program stop"});
  rt::write(U.IOUT, label, {card});
  rt::write_list(U.ILOG, {"Ilegal *label occur, program stop"});
  rt::write(U.ILOG, label, {card});
  rt::units::write_line(U.IOUT, "");
  rt::units::write_line(U.ILOG, "");
  rt::say(stars);
  rt::stop(1);
}

}  // namespace

int section_code(const std::string& card) { return keys::row_of(pad(card), kSections) + 1; }

int SECT_FIND(const std::string& card) {
  const int code = section_code(card);
  if (code == 0) illegal_label(pad(card));
  return code;
}

void TITL_SECT(std::string& card) {
  while (next_body_line(card)) {
    echo_card(card);
    set_card(1, card);
  }
}

void READ_DECK() {
  std::string card = FIND_DECK();
  static const rt::Format echo("(1X/1X,A80/)");
  rt::say(echo, {card});
  std::string name = trim_right(card);
  rt::units::open(U.INP, name, rt::units::Form::Formatted, rt::units::Status::Old);
  SET_DEFAULTS();

  do {
    read_deck_line(card);
    REMV(card);
  } while (card.compare(0, 2, "  ") == 0);

  for (;;) {
    LCKEY(card);
    const Section& section = kSections[SECT_FIND(card) - 1];
    rt::say(echo, {card});
    if (section.read) section.read(card);
    if (section.ends_deck) break;
  }
  end_node_sections();
}

}  // namespace tharsil
