// The command file: its lines, labels and "*exect" keys, and its choice.
#include "converter/command_file.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>

#include "converter/run.hpp"
#include "converter/sections.hpp"
#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/platform.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"

namespace talvek {

namespace {

CommandLines the_lines;

std::string cut80(std::string line) {
  line.resize(kCardWidth, ' ');
  return line;
}

bool is_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool is_separator(char c) {
  return c == ' ' || c == ',' || c == '=' || c == '(' || c == ')' || c == '"';
}

}  // namespace

CommandLines& command_lines() { return the_lines; }

void CommandLines::reset() {
  for (const Source& s : files_) rt::units::close(s.unit);
  files_.clear();
  ended_ = false;
}

void CommandLines::start(const std::string& name) {
  reset();
  rt::units::open(R.ICMDU, name, rt::units::Form::Formatted, rt::units::Status::Old);
  files_.push_back({R.ICMDU, name, 0});
}

void CommandLines::include(const std::string& name, const std::string& line) {
  check_inside(name, "in the include line: " + trim_right(line) + " (" + where() + ")");
  const int unit = rt::units::next_free();
  rt::write_list(IOUT, {name});
  rt::write_list(ILOG, {name});
  if (!rt::units::try_open(unit, name, rt::units::Form::Formatted, rt::units::Status::Old))
    rt::fatal({"The include file \"" + name + "\" can not be opened: " + rt::units::open_error(),
               "in the line: " + trim_right(line) + " (" + where() + ")"});
  R.read_files.push_back(name);
  files_.push_back({unit, name, 0});
}

bool CommandLines::next(std::string& card) {
  while (!files_.empty()) {
    Source& s = files_.back();
    std::string line;
    const auto got = rt::units::read_line(s.unit, line);
    if (got == rt::units::Result::Error)
      rt::fatal({"Can not read line " + std::to_string(s.line + 1) + " of \"" + s.name + "\"."});
    const bool in_include = files_.size() > 1;
    if (got == rt::units::Result::End) {
      if (!in_include) break;
      rt::units::close(s.unit);
      files_.pop_back();
      continue;
    }
    ++s.line;
    card = cut80(line);
    if (in_include) {
      std::string t = card;
      tharsil::conv::REMV(t);
      if (t[0] == '*') {  // the include file's terminator
        rt::units::close(s.unit);
        files_.pop_back();
        continue;
      }
    }
    return true;
  }
  ended_ = true;
  card.assign(kCardWidth, ' ');
  return false;
}

std::string CommandLines::where() const {
  if (files_.empty()) return "the end of the command file";
  const Source& s = files_.back();
  return "line " + std::to_string(s.line) + " of " + s.name;
}

void check_inside(const std::string& name, const std::string& what) {
  if (rt::leads_outside(name))
    rt::fatal({"The file name \"" + name +
                   "\" leads outside the working directory (no leading \"/\" and no \"..\").",
               what});
}

namespace {

std::string first_item(const std::string& line) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return {};
  std::size_t e = i;
  while (e < line.size() && !is_separator(line[e])) ++e;
  return line.substr(i, e - i);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string name_value(const std::string& line) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return {};
  while (i < line.size() && !is_separator(line[i])) ++i;  // the key
  while (i < line.size() && is_separator(line[i])) ++i;
  std::size_t e = i;
  while (e < line.size() && !is_separator(line[e])) ++e;
  return line.substr(i, e - i);
}

// ------------------------------------------------------------------ labels --

namespace {

struct Label {
  std::string_view prefix;
  int code;
};

constexpr Label kLabels[] = {
    {"*exect", 1}, {"*begi", 1},  {"*title", 2}, {"*farfi", 3}, {"*free", 3},  {"*wall", 4},
    {"*face", 4},  {"*bcdsr", 5}, {"*bound", 5}, {"*prope", 6}, {"*mater", 6}, {"*cntrl", 6},
    {"*contr", 6}, {"*initi", 7}, {"*last", 8},  {"*endda", 8}, {"*lift", 9},  {"*drag", 9},
    {"*slip", 10}, {"*visc", 11}, {"*ckxi", 12}, {"*chem", 13},
};

}  // namespace

int NAMFND(const std::string& word, const std::string& line) {
  int code = 0;
  for (const Label& l : kLabels)
    if (begins(word, l.prefix)) code = l.code;
  if (code != 0) return code;
  static const rt::Format knum("(' in namfnd, ach = ',A20,1X,' knum=',I4)");
  rt::fatal({"Fatal error !", "The variable of following line is not defined !",
             "Please check your input file", rt::format_text(knum, {cut80(word), -100}),
             "in the line: " + trim_right(line) + " (" + command_lines().where() + ")",
             "Program will stop !"});
}

namespace {

// "*visc": its lines are passed over up to the next "*" line.
void skip_section(std::string& card) {
  std::string line;
  while (command_lines().next(line)) {
    std::string t = line;
    tharsil::conv::REMV(t);
    if (t[0] == '*') {
      card = line;
      return;
    }
  }
}

void open_check_file() {
  if (R.ICKXU > 0) return;  // a second "*ckxi" section appends to the same file
  R.ICKXU = rt::units::next_free();
  open_scratch(R.ICKXU, "tmp.chk");
}

}  // namespace

void read_command_file() {
  CommandLines& src = command_lines();
  std::string card;
  bool have = src.next(card);
  while (have) {
    tharsil::conv::REMV(card);
    if (is_blank(card) || card[0] == '#' || begins(card, "**")) {
      have = src.next(card);
      continue;
    }
    if (begins(card, "*end")) return;
    tharsil::ItegItems items;
    int ni = 0, nr = 0, nw = 0;
    tharsil::conv::ITEG(card, items, ni, nr, nw);
    const std::string word = nw > 0 ? trim_right(items.WITEM[1]) : std::string();
    switch (NAMFND(word, card)) {
      case 1:
      case 13:
        EXECT(card);
        break;
      case 2:
        TITLE(card);
        break;
      case 3:
        FARSRF(card);
        break;
      case 4:
        WALL(card);
        break;
      case 5:
        BCDSRF(card);
        break;
      case 6:
        PROPTY(card);
        break;
      case 7:
        INIFLO(card);
        break;
      case 8:
        return;
      case 9:
        FORCE(card);
        break;
      case 10:
        SLIP(card);
        break;
      case 11:
        skip_section(card);
        break;
      case 12:
        open_check_file();
        CKXINI(card);
        break;
    }
    // The end of the command file ends it as "*end" does.
    if (src.at_end()) return;
  }
}

// ------------------------------------------------------------------ *exect --

namespace {

struct Choice {
  std::string_view word;  // compared on its own length
  int32_t number;
};

struct Key {
  std::string_view key;  // compared on its own length
  int32_t Run::*word;
  Choice choices[12];
};

// The deck keys: each sets its word from the value; every matching value in
// table order applies, so a longer value listed later wins.
const Key kDeckKeys[] = {
    {"dime", &Run::idim, {{"1d", 1}, {"2d", 2}, {"3d", 3}}},
    {"addr", &Run::iadres, {{"on", 1}}},
    {"form", &Run::ifomt, {{"star", 1}, {"hype", 1}, {"exte", 2}}},
    {"numb", &Run::NUMOLD, {{"old", 1}}},
    {"solv",
     &Run::icomp,
     {{"inco", 1},
      {"comp", 2},
      {"scal", 3},
      {"heat", 4},
      {"inhe", 5},
      {"slar", 6},
      {"user", 7},
      {"grid", 8},
      {"mesh", 9},
      {"pote", 10}}},
    {"mesh_plot", &Run::mesh_plot, {{"bcd", 1}, {"vol", 2}, {"vol_bcd", 3}}},
    {"mesh_far", &Run::mesh_far, {{"not", 1}, {"yes", 2}}},
    {"mesh_wall", &Run::mesh_wall, {{"not", 1}, {"yes", 2}}},
};

const Choice kConversions[] = {
    {"cfdinp", 1}, {"nastin", 2},    {"nastre", 3},     {"cfdres", 4}, {"stares", 5}, {"post", 6},
    {"gmsh", 7},   {"gmsh_pre", 71}, {"gmsh_post", 72}, {"hype", 8},   {"hmas", 9},   {"ensi", 10},
};

void write_nast(const std::string& line) { rt::units::write_line(INASTU, trim_right(line)); }

// A file-name value: the line's second item as written, inside the working
// directory.
std::string file_value(const std::string& line, const char* key) {
  const std::string name = name_value(line);
  const std::string where =
      "in the line: " + trim_right(line) + " (" + command_lines().where() + ")";
  if (name.empty()) rt::fatal({std::string("The key ") + key + " names no file,", where});
  check_inside(name, where);
  return name;
}

}  // namespace

void EXECT(std::string& card) {
  static const rt::Format a80("(A80)");
  rt::say(trim_right(card));
  write_nast(card);
  R.NUMOLD = 0;
  R.IRESULT = 0;
  CommandLines& src = command_lines();
  while (src.next(card)) {
    tharsil::conv::REMV(card);
    rt::say(trim_right(card));
    if (is_blank(card) || card[0] == '#' || begins(card, "**")) continue;
    if (card[0] == '*') break;
    // File names are taken as written, before the line is split.
    const std::string first = lower(first_item(card));
    if (begins(first, "input")) {
      std::string name = file_value(card, "input");
      INQUIR(name, card);
      R.input_file = name;
      continue;
    }
    if (begins(first, "outpu")) {
      R.output_file = file_value(card, "outpu");
      continue;
    }
    if (begins(first, "cfd_result")) {
      std::string name = file_value(card, "cfd_result");
      INQUIR(name, card);
      R.RESULT_FILE = name;
      R.IRESULT = 1;
      rt::say(trim_right(card));
      write_nast(card);
      continue;
    }
    tharsil::ItegItems it;
    int ni = 0, nr = 0, nw = 0;
    tharsil::conv::ITEG(card, it, ni, nr, nw);
    const std::string key = nw >= 1 ? trim_right(it.WITEM[1]) : std::string();
    const std::string value = nw >= 2 ? trim_right(it.WITEM[2]) : std::string();
    if (begins(key, "scal")) {
      if (nr >= 1) {
        R.SCALAR = it.RITEM[1];
      } else if (ni >= 1) {
        R.SCALAR = it.IITEM[1];  // a value written without a point is its number
      } else {
        rt::fatal({"The key scal needs a number (the scale factor of the coordinates),",
                   "in the line: " + trim_right(card) + " (" + src.where() + ")"});
      }
      // Zero puts every node at the origin, a negative factor mirrors the
      // mesh and turns its elements inside out.
      if (!(R.SCALAR > 0.0) || !std::isfinite(R.SCALAR))
        rt::fatal({"The key scal needs a positive number (the scale factor of the coordinates),",
                   "in the line: " + trim_right(card) + " (" + src.where() + ")",
                   "Program will stop"});
      continue;
    }
    if (begins(key, "resu")) {
      R.resu_value = value;
      for (const Choice& c : kConversions)
        if (begins(value, c.word)) R.ioptn = c.number;
      continue;
    }
    for (const Key& k : kDeckKeys) {
      if (!begins(key, k.key)) continue;
      for (const Choice& c : k.choices)
        if (!c.word.empty() && begins(value, c.word)) R.*k.word = c.number;
      break;
    }
    // Deck keys and keys of no meaning here go into the head of the deck.
    rt::say(trim_right(card));
    write_nast(card);
  }
  static const rt::Format summary(
      "(1X,'scalar=',E12.6/1X,' idim   = ',I2/1X,' iadres = ',I2/1X,' icomp  = ',I2)");
  rt::say(summary, {R.SCALAR, R.idim, R.iadres, R.icomp});
}

// ------------------------------------------------------------ file choice --

void INQUIR(std::string& name, const std::string& line) {
  const std::string where =
      line.empty() ? std::string("(typed at the keyboard)")
                   : "in the line: " + trim_right(line) + " (" + command_lines().where() + ")";
  for (int failures = 0;;) {
    check_inside(name, where);
    std::error_code ec;
    if (std::filesystem::is_regular_file(name, ec)) return;
    if (++failures == 6)
      rt::fatal({"The file named \"" + name + "\" does not exist !",
                 "Five names typed in its place named no file either.", where,
                 "Program will stop"});
    rt::say_screen(" ");
    rt::say_screen(" The file named \"" + name + "\" does not exist !");
    rt::say_screen(" Please check current directory.");
    rt::say_screen(" and re-enter the correct name");
    std::string typed = rt::keyboard_line("the name of an existing file");
    tharsil::conv::REMV(typed);
    name = trim_right(typed);
  }
}

namespace {

bool is_command_file(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".msh";
}

std::string typed_name(std::string reply) {
  tharsil::conv::REMV(reply);
  std::string name = trim_right(reply);
  INQUIR(name, "");
  return name;
}

}  // namespace

std::string FIND_FILE() {
  std::vector<std::string> names;
  for (const std::string& n : rt::list_files())
    if (is_command_file(n)) names.push_back(n);
  if (names.empty()) {
    static const rt::Format none(
        "(/1X,'Can not find files with *.msh extension'/1X,'Please enter input file name : ')");
    rt::say(none, std::span<const rt::Item>{});
    return typed_name(rt::keyboard_line("the name of the command file"));
  }
  static const rt::Format menu(
      "(/1X,'Please choose one file ID as input file'/1X,'file ID',10X,'fiel_name'/1X,' ',"
      "(/1X,5X,I2,10X,A20))");
  static const rt::Format echo("('input file name =',A20)");
  static const rt::Format i2("(I2)");
  std::vector<std::string> padded;
  for (const std::string& n : names) padded.push_back(cut80(n));
  rt::Items items;
  for (std::size_t k = 0; k < names.size(); ++k)
    items.add(static_cast<int>(k + 1)).add(std::string_view(padded[k]));
  for (;;) {
    rt::say(menu, items.span());
    std::string reply = rt::keyboard_line("the choice of the command file");
    rt::say(echo, {cut80(reply)});
    tharsil::conv::REMV(reply);
    const int code = reply.empty() ? ' ' : static_cast<unsigned char>(reply[0]);
    rt::write_list(IOUT, {"nas=", code});
    if (code >= 65) {
      const std::string name = typed_name(reply);
      rt::write_list(IOUT, {"string=", name});
      return name;
    }
    int32_t k = 0;
    const std::string cols = (reply + "  ").substr(0, 2);
    if (rt::read_text(cols, i2, {k}).ok() && k >= 1 && k <= static_cast<int32_t>(names.size())) {
      rt::write_list(IOUT, {"id=", names[static_cast<std::size_t>(k - 1)]});
      return names[static_cast<std::size_t>(k - 1)];
    }
    rt::say(" \"" + trim_right(reply) +
            "\" is not a file ID of the list: please give a number from 1 to " +
            std::to_string(names.size()) + " or a file name.");
  }
}

}  // namespace talvek
