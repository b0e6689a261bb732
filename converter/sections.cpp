// Command-file sections: the title, the surface-id lists, the boundary-
// condition triples and the property, initial-value and species lines.
#include "converter/sections.hpp"

#include <string>
#include <vector>

#include "converter/command_file.hpp"
#include "converter/run.hpp"
#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"

namespace talvek {

namespace {

// A line of a section: as read (80 columns) and with its leading blanks removed.
struct Line {
  std::string raw, text;
};

// The members of the reading loop; a member left empty does nothing.
struct Member {
  const char* label;  // for messages
  void (*echo)(const Line&);
  bool (*skipped)(const Line&);
  void (*data)(const Line&);
  void (*close)();
  bool raw_end = false;  // the end test on the line as read (the title)
};

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }
bool comment(const std::string& s) { return blank(s) || s[0] == '#' || begins(s, "**"); }

void read_section(std::string& card, const Member& m) {
  Line l;
  while (command_lines().next(l.raw)) {
    l.text = l.raw;
    tharsil::conv::REMV(l.text);
    if (m.echo) m.echo(l);
    if (m.skipped && m.skipped(l)) continue;
    if ((m.raw_end ? l.raw : l.text)[0] == '*') {
      if (m.close) m.close();
      card = l.text;
      return;
    }
    if (m.data) m.data(l);
  }
  if (m.close) m.close();
  card.assign(kCardWidth, ' ');
}

void print_raw(const Line& l) { rt::say(trim_right(l.raw)); }
void print_text(const Line& l) { rt::say(trim_right(l.text)); }
bool skip_empty(const Line& l) { return blank(l.text); }
bool skip_comment(const Line& l) { return comment(l.text); }

std::string where() { return command_lines().where(); }

// Appends an id to a surface-id table, which holds 200 entries.
void append(std::vector<int32_t>& table, int32_t id, const char* section, const Line& l) {
  if (table.size() == kTableRoom)
    rt::fatal({std::string("The ") + section + " lists more than " + std::to_string(kTableRoom) +
                   " surface ids: id " + std::to_string(id) + " does not fit,",
               "in the line: " + trim_right(l.text) + " (" + where() + ")"});
  table.push_back(id);
}

// Every integer of the line, in order; `each` runs after each.
template <class Each>
void append_ids(std::vector<int32_t>& table, const char* section, const Line& l, Each each) {
  tharsil::ItegItems it;
  int ni = 0, nr = 0, nw = 0;
  tharsil::conv::ITEG(l.text, it, ni, nr, nw);
  for (int k = 1; k <= ni; ++k) {
    append(table, it.IITEM[static_cast<std::size_t>(k)], section, l);
    each(it.IITEM[static_cast<std::size_t>(k)]);
  }
}

bool include_line(const Line& l) {
  if (!begins(l.text, "incl")) return false;
  rt::write_list(IOUT, {trim_right(l.text)});
  rt::write_list(ILOG, {trim_right(l.text)});
  command_lines().include(name_value(l.text), l.text);
  return true;
}

void write_unit(int unit, const std::string& line) {
  rt::units::write_line(unit, trim_right(line));
}

}  // namespace

void TITLE(std::string& card) {
  write_unit(INASTU, card);
  const Member m{"title section",
                 nullptr,
                 [](const Line& l) { return begins(l.raw, "**") || l.raw[0] == '#'; },
                 [](const Line& l) {
                   print_raw(l);
                   write_unit(INASTU, l.raw);
                   R.TITLE_TEXT = l.raw;
                 },
                 nullptr,
                 true};
  read_section(card, m);
}

void FARSRF(std::string& card) {
  const Member m{"far-field section",
                 [](const Line& l) {
                   rt::write_list(IOUT, {"in farsrf;", trim_right(l.raw)});
                 },
                 skip_comment,
                 [](const Line& l) {
                   // An include line reads the ids from its file, as in the
                   // wall section; a file that is not there stops the run.
                   if (include_line(l)) return;
                   static const rt::Format f("(1X,'kfar=',I4,' nfarst=',I8)");
                   append_ids(R.nfarsf, "far-field section (*farfi)", l, [](int32_t id) {
                     rt::say(f, {static_cast<int>(R.nfarsf.size()), id});
                   });
                 },
                 [] {
                   rt::say(rt::list_text({"Total number of farfield property id = ",
                                          static_cast<int>(R.nfarsf.size())}));
                 }};
  read_section(card, m);
}

void WALL(std::string& card) {
  rt::say(rt::list_text({"into wall"}));
  const Member m{"wall section",
                 [](const Line& l) {
                   print_raw(l);
                   print_text(l);
                 },
                 skip_empty,
                 [](const Line& l) {
                   if (!include_line(l))
                     append_ids(R.nwalsf, "wall section (*wall)", l, [](int32_t) {});
                 },
                 nullptr};
  read_section(card, m);
}

void BCDSRF(std::string& card) {
  rt::say(rt::list_text({"into bcdsrf"}));
  const Member m{
      "boundary-condition section", print_text, skip_comment,
      [](const Line& l) {
        if (include_line(l)) return;
        tharsil::ItegItems it;
        int ni = 0, nr = 0, nw = 0;
        tharsil::conv::ITEG(l.text, it, ni, nr, nw);
        if (nw < ni || nr < ni)
          rt::fatal({"A boundary-condition line gives a name, a surface id and a value (with a",
                     "decimal point) for each surface: this one has " + std::to_string(ni) +
                         " ids, " + std::to_string(nw) + " names and " + std::to_string(nr) +
                         " values,",
                     "in the line: " + trim_right(l.text) + " (" + where() + ")"});
        for (int k = 1; k <= ni; ++k) {
          const auto i = static_cast<std::size_t>(k);
          if (R.bcd.size() == kTableRoom)
            rt::fatal({"The boundary-condition section (*bcdsr) holds more than " +
                           std::to_string(kTableRoom) + " entries,",
                       "in the line: " + trim_right(l.text) + " (" + where() + ")"});
          R.bcd.push_back({trim_right(it.WITEM[i].substr(0, 8)), it.IITEM[i], it.RITEM[i]});
        }
      },
      nullptr};
  read_section(card, m);
}

void PROPTY(std::string& card) {
  rt::units::write_line(R.IMATU, card.substr(0, 20));
  const Member m{"property section", print_raw, skip_comment,
                 [](const Line& l) { write_unit(R.IMATU, l.raw); }, nullptr};
  read_section(card, m);
}

void INIFLO(std::string& card) {
  rt::say("*initial condition");
  const Member m{"initial-value section", print_raw,
                 [](const Line& l) { return blank(l.text) || begins(l.text, "**"); },
                 [](const Line& l) { write_unit(R.ICNTU, l.text); }, nullptr};
  read_section(card, m);
}

void FORCE(std::string& card) {
  const Member m{
      "force section", print_text, skip_empty,
      [](const Line& l) {
        append_ids(R.ndrasf, "force section (*drag)", l, [](int32_t id) {
          rt::say(rt::list_text({" kdrag=", static_cast<int>(R.ndrasf.size()), " ndrasf=", id}));
        });
      },
      [] {
        static const rt::Format f("(1X/1X,'Total number of surface used to estimate force = ',I3)");
        rt::say(f, {static_cast<int>(R.ndrasf.size())});
      }};
  read_section(card, m);
}

void SLIP(std::string& card) {
  const Member m{
      "slip section", print_text, skip_empty,
      [](const Line& l) {
        append_ids(R.nslip, "slip section (*slip)", l, [](int32_t id) {
          rt::say(rt::list_text({" kslip=", static_cast<int>(R.nslip.size()), " nslip=", id}));
        });
      },
      [] {
        static const rt::Format f("(1X/1X,'Total number of slip surface = ',I3)");
        rt::say(f, {static_cast<int>(R.nslip.size())});
      }};
  read_section(card, m);
}

void CKXINI(std::string& card) {
  rt::say("*ckinitial condition");
  const Member m{"species initial-value section", print_raw, skip_empty,
                 [](const Line& l) { write_unit(R.ICKXU, l.text); }, nullptr};
  read_section(card, m);
}

}  // namespace talvek
