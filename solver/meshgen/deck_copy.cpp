// The old deck's head and tail copied around the new mesh of a utility run:
// mesh sections, face sections and the lines that asked for the utility
// left out, initial values restated for the new nodes.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/card_text.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_lines.hpp"
#include "solver/meshgen/meshgen.hpp"

namespace tharsil::meshgen {

InitialLine initial_line(const std::string& line) {
  std::string work = line;
  ItegItems it;
  int ni = 0, nr = 0, nw = 0;
  ITEG(work, it, ni, nr, nw);
  if (nr < 5)
    rt::fatal({"The initial-value line", "  " + trim_right(line),
               "of the deck \"" + rt::units::file_name(U.INP) + "\" gives " + std::to_string(nr) +
                   " real values; the line needs five (written with a decimal point).",
               "Program stop"});
  InitialLine l;
  l.first = ni >= 1 ? it.IITEM[1] : 1;
  l.last = ni >= 2 && it.IITEM[2] != 0 ? it.IITEM[2] : l.first;
  l.step = ni >= 3 && it.IITEM[3] > 0 ? it.IITEM[3] : 1;
  for (int k = 0; k < 5; ++k) l.v[k] = it.RITEM[static_cast<std::size_t>(k + 1)];
  return l;
}

namespace {

void deck(const std::string& s) { rt::units::write_line(U.IGEOU, s); }

bool any_of(const std::string& key, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Sections of the mesh the new deck replaces, by every name the deck reader
// knows ("*conv" is the sweep section).
bool mesh_header(const std::string& k) {
  return any_of(
      k, {"*swe", "*con", "*typ", "*pla", "*ele", "*elt", "*nod", "*coo", "*xyz", "*kin", "*cro"});
}
// The sections that come after the mesh.
bool tail_header(const std::string& k) {
  return any_of(k, {"*pro", "*mat", "*cnt", "*flc", "*fac", "*lin", "*edg", "*ini", "*xin", "*bou",
                    "*bcd", "*out", "*pri", "*prn"});
}
bool end_header(const std::string& k) { return any_of(k, {"*las", "*end", "*sto"}); }

[[noreturn]] void ends_early(const char* what) {
  rt::fatal({"The deck \"" + rt::units::file_name(U.INP) + "\" ends " + what + ",",
             "so the new deck \"" + rt::units::file_name(U.IGEOU) + "\" can not be completed.",
             "Program stop"});
}

// The initial-value lines of the tail, written as one group over the new
// nodes (one line) or with their own ranges (several).
class InitialValues {
 public:
  InitialValues(const UtilMesh& m, int32_t nodes) : m_(m), nodes_(nodes) {}

  void add(const std::string& line) { lines_.push_back(initial_line(line)); }

  void flush() {
    static const rt::Format one("('1,',I6,',1,',4(E12.6,','),E12.6)");
    static const rt::Format range("(I6,',',I6,',',I6,',',4(E12.6,','),E12.6)");
    if (lines_.size() == 1) {
      const Line& l = lines_[0];
      rt::write(U.IGEOU, one, {nodes_, l.v[0], l.v[1], l.v[2], l.v[3], l.v[4]});
    } else if (lines_.size() > 1) {
      for (const Line& l : lines_)
        rt::write(U.IGEOU, range,
                  {l.first, l.last, l.step, l.v[0], l.v[1], l.v[2], l.v[3], l.v[4]});
      // A centre node takes the values of its element's first corner.
      if (nodes_ > m_.inode) {
        int32_t run_start = 0;
        int run_line = -1;
        const auto close_run = [&](int32_t e) {
          if (run_line < 0) return;
          const Line& l = lines_[static_cast<std::size_t>(run_line)];
          rt::write(
              U.IGEOU, range,
              {m_.inode + run_start, m_.inode + e - 1, 1, l.v[0], l.v[1], l.v[2], l.v[3], l.v[4]});
        };
        for (int32_t e = 1; e <= m_.nem; ++e) {
          const int line = covering(m_.nodes(e)[0]);
          if (line != run_line) {
            close_run(e);
            run_start = e;
            run_line = line;
          }
        }
        close_run(m_.nem + 1);
      }
    }
    lines_.clear();
  }

 private:
  using Line = InitialLine;
  // The last line whose range holds node n; -1 when none does.
  int covering(int32_t n) const {
    for (int k = static_cast<int>(lines_.size()) - 1; k >= 0; --k) {
      const Line& l = lines_[static_cast<std::size_t>(k)];
      if (n >= l.first && n <= l.last && (n - l.first) % l.step == 0) return k;
    }
    return -1;
  }
  const UtilMesh& m_;
  int32_t nodes_;
  std::vector<Line> lines_;
};

}  // namespace

std::string GEO_HEAD() {
  rt::units::rewind(U.INP);
  bool skip = false;
  std::string line;
  while (old_deck_line(line)) {
    const std::string key = header_key(line);
    if (key == "*hea" || key == "*tit") skip = false;
    if (mesh_header(key)) {
      skip = true;
    } else if (tail_header(key) || end_header(key)) {
      return line;
    } else if (!key.empty()) {
      skip = false;  // a section of its own after the mesh
    }
    // The lines that asked for this run.
    const std::string_view w = std::string_view(line).substr(0, 4);
    if (w == "conv" || w == "tria" || w == "rota" || w == "wing") continue;
    if (skip) continue;
    if (C.MESHKD == 100) {
      if (w == "dime")
        line = "dimension = 3d";
      else if (line.compare(0, 7, "surface") == 0)
        line = "convert=surface";
    }
    deck(trim_right(line));
  }
  ends_early(
      "before the sections that follow its mesh (*prop, *flcn, *face, *init, *bcds, *outp or *last)");
}

void GEO_TAIL(const std::string& head_stop, const UtilMesh& m, int32_t nodes) {
  enum class State { Copy, Skip, Initial } state = State::Copy;
  bool first_header = true;
  InitialValues initial(m, nodes);
  std::string line = head_stop;
  for (bool have = true;; have = old_deck_line(line)) {
    if (!have) ends_early("without its last line (*last card or *enddata)");
    const std::string key = header_key(line);
    if (!key.empty() && state == State::Initial) initial.flush();
    if (end_header(key)) return;
    if (line.compare(0, 2, "**") == 0) continue;
    if (!key.empty()) {
      if (any_of(key, {"*fac", "*lin", "*edg"}) || mesh_header(key)) {
        state = State::Skip;
      } else if (key == "*ini" || key == "*xin") {
        state = State::Initial;
        if (first_header) deck(trim_right(line));
        first_header = false;
      } else {
        state = State::Copy;
        deck(trim_right(line));
      }
      continue;
    }
    if (state == State::Copy) deck(trim_right(line));
    // A line blank in its first two columns is a comment.
    if (state == State::Initial && line.compare(0, 2, "  ") != 0) initial.add(line);
  }
}

}  // namespace tharsil::meshgen
