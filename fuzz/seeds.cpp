// Makes the fuzzers' seed corpora from the decks of the source tree:
//   fuzz_seeds <source root> <output folder>
// writes <output>/deck/ (inputs of fuzz_deck), <output>/card_text/ (inputs of
// fuzz_card_text) and <output>/deck.dict (header and key words).
//
// Deck seeds are the example decks and the multi-line string literals of the
// tests: as they stand, and, for section bodies, inside a small deck under
// each section header the same test file names.  A few seeds add what the
// tests hold little of: 10,000-character lines, enormous numbers, binary text,
// include files and keyboard answers (after lines "@@", see deck_fuzz.cpp).
// Card seeds are the lines of the deck seeds and the one-line literals of the
// driver tests.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The string literals of a C++ source, adjacent literals joined.
class Literals {
 public:
  explicit Literals(const std::string& src) : s_(src) {}

  std::vector<std::string> all() {
    std::vector<std::string> out;
    while (i_ < s_.size()) {
      std::string lit;
      if (!literal(lit)) {
        skip_other();
        continue;
      }
      for (;;) {  // joined with the literals that follow it
        const std::size_t save = i_;
        skip_blank();
        std::string more;
        if (!literal(more)) {
          i_ = save;
          break;
        }
        lit += more;
      }
      out.push_back(lit);
    }
    return out;
  }

 private:
  bool at(const char* t) const { return s_.compare(i_, std::char_traits<char>::length(t), t) == 0; }

  void skip_blank() {
    for (;;) {
      while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
      if (at("//")) {
        i_ = s_.find('\n', i_);
        if (i_ == std::string::npos) i_ = s_.size();
      } else if (at("/*")) {
        i_ = s_.find("*/", i_ + 2);
        i_ = i_ == std::string::npos ? s_.size() : i_ + 2;
      } else {
        return;
      }
    }
  }

  // Comments, character literals (not digit separators) and other text.
  void skip_other() {
    if (at("//") || at("/*")) {
      skip_blank();
    } else if (s_[i_] == '\'' && (i_ == 0 || !ident_char(s_[i_ - 1]))) {
      for (++i_; i_ < s_.size() && s_[i_] != '\''; ++i_)
        if (s_[i_] == '\\') ++i_;
      ++i_;
    } else {
      ++i_;
    }
  }

  bool literal(std::string& out) {
    if (i_ >= s_.size()) return false;
    const bool word_before = i_ > 0 && ident_char(s_[i_ - 1]);
    if (at("R\"") && !word_before) {
      const std::size_t open = s_.find('(', i_ + 2);
      if (open == std::string::npos) return false;
      const std::string end = ")" + s_.substr(i_ + 2, open - i_ - 2) + "\"";
      const std::size_t close = s_.find(end, open + 1);
      if (close == std::string::npos) return false;
      out = s_.substr(open + 1, close - open - 1);
      i_ = close + end.size();
      return true;
    }
    if (s_[i_] != '"' || word_before) return false;
    for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
      char c = s_[i_];
      if (c != '\\') {
        out += c;
        continue;
      }
      c = s_[++i_];
      switch (c) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'a':
          out += '\a';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'v':
          out += '\v';
          break;
        case 'x': {
          int v = 0;
          while (i_ + 1 < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_ + 1])))
            v = v * 16 + std::stoi(std::string(1, s_[++i_]), nullptr, 16);
          out += static_cast<char>(v);
          break;
        }
        default:
          if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int k = 0; k < 2 && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '7';
                 ++k)
              v = v * 8 + (s_[++i_] - '0');
            out += static_cast<char>(v);
          } else {
            out += c;  // \\ \" \' \?
          }
      }
    }
    ++i_;
    return true;
  }

  const std::string& s_;
  std::size_t i_ = 0;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string l; std::getline(ss, l);) out.push_back(l);
  return out;
}

std::string first_word(const std::string& line) {
  const auto b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = line.find_first_of(" \t=", b);
  return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// A section header as the tests write it: "*elem", "*node coordinates".
bool is_header(const std::string& s) {
  if (s.size() < 4 || s.size() > 30 || s[0] != '*' || s.find('\n') != std::string::npos)
    return false;
  return std::all_of(s.begin() + 1, s.begin() + 4,
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

bool holds_header_line(const std::string& text) {
  for (const auto& l : lines_of(text)) {
    const auto b = l.find_first_not_of(' ');
    if (b != std::string::npos && l[b] == '*' && l.compare(b, 2, "**") != 0) return true;
  }
  return false;
}

std::string with_newline(std::string s) {
  if (!s.empty() && s.back() != '\n') s += '\n';
  return s;
}

void write_all(const fs::path& dir, const std::set<std::string>& items,
               const std::string& prefix = {}) {
  fs::create_directories(dir);
  int k = 0;
  for (const auto& text : items) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%05d", k++);
    std::ofstream(dir / name, std::ios::binary) << prefix << text;
  }
}

std::string dict_entry(const std::string& w) {
  std::string out = "\"";
  for (char c : w) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz_seeds <source root> <output folder>\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path out = argv[2];
  std::set<std::string> decks, cards, words;

  // Example decks, with an include file appended after "@@" when one of
  // their include lines names a file beside them.
  if (fs::exists(root / "examples")) {
    for (const auto& e : fs::recursive_directory_iterator(root / "examples")) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".thr" && ext != ".da" && ext != ".msh")) continue;
      const std::string deck = slurp(e.path());
      decks.insert(deck);
      for (const auto& l : lines_of(deck)) {
        if (first_word(l).compare(0, 4, "incl") != 0) continue;
        std::istringstream ls(l);
        std::string w1, w2;
        ls >> w1 >> w2;
        const fs::path inc = e.path().parent_path() / w2;
        if (w2.empty() || !fs::is_regular_file(inc)) continue;
        std::string renamed = deck;
        renamed.replace(renamed.find(l), l.size(), w1 + " incl.dat");
        decks.insert(with_newline(renamed) + "@@\n" + slurp(inc));
      }
    }
  }

  // Decks and section bodies in the tests.
  for (const auto& e : fs::recursive_directory_iterator(root / "tests")) {
    if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
    const std::string src = slurp(e.path());
    const std::vector<std::string> lits = Literals(src).all();
    std::set<std::string> headers;
    for (const auto& l : lits)
      if (is_header(l)) headers.insert(l);
    const bool driver = e.path().parent_path().filename() == "driver";
    for (const auto& l : lits) {
      if (l.find('\n') == std::string::npos) {
        if (driver && !l.empty()) cards.insert(l);
        continue;
      }
      decks.insert(l);
      if (holds_header_line(l) && l.find('*') == l.find_first_not_of(" \n")) continue;
      for (const auto& h : headers)
        decks.insert("*exec\nanal = scal\nfile = seed\n" + h + "\n" + with_newline(l) + "*endd\n");
    }
  }

  // What the tests hold little of.
  const std::string longword(10000, 'w'), longnumber(10000, '9');
  decks.insert("*exec\nfile = " + longword + "\n*endd\n");
  decks.insert("*titl\n" + std::string(9000, ' ') + longword + "\n*exec\nanal = scal\n*endd\n");
  decks.insert("*exec\nanal = scal\nfile = big\n*node\n1 " + longnumber +
               ". 1.e308 -1.e-320\n2 1e99999 " + longnumber + " 0\n*endd\n");
  decks.insert("*exec\nanal = scal\nfile = big\n*elem\n" + longnumber +
               " 1 2 3\n2 -2147483649 2147483648 1\n*endd\n");
  // A node include file, and a keyboard answer (after the second "@@").
  decks.insert(
      "*exec\nanal = scal\nfile = run\n*node\ninclude = incl.dat\n*endd\n@@\n1 0. 0.\n2 1. 1.\n");
  decks.insert(
      "*exec\nanal = comp\nfile = run\n*elty\n1,4,1\n*elem\n1 1\n1 2 3 4 5 6 7 8\n*endd\n@@\n@@\n3\n");
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  decks.insert("*exec\n" + bytes + "\n*endd\n");
  decks.insert(bytes);
  cards.insert(longword);
  cards.insert("1 " + longnumber + " 2.5 " + longnumber + ".0e1 x=" + longword);
  cards.insert(bytes);

  for (const auto& d : decks) {
    for (const auto& l : lines_of(d)) {
      if (!l.empty()) cards.insert(l);
      const std::string w = first_word(l);
      if (w.size() >= 2 && w.size() <= 12 && std::all_of(w.begin(), w.end(), [](char c) {
            return c == '*' || std::isalpha(static_cast<unsigned char>(c));
          }))
        words.insert(w);
    }
  }

  // The gas-kinetics texts: the mechanisms of the decks (the lines of their
  // *reac sections) and of the tests, the databases of data/, and what the
  // tests hold little of (values that are no finite numbers or overflow the
  // fits).
  std::set<std::string> mechanisms, thermos, transports, chem_words;
  for (const auto& d : decks) {
    std::string body;
    bool in = false;
    for (const auto& l : lines_of(d)) {
      if (!l.empty() && l[0] == '*') {
        in = l.compare(0, 5, "*reac") == 0 || l.compare(0, 5, "*chem") == 0;
        continue;
      }
      if (in) body += l + "\n";
    }
    if (!body.empty()) mechanisms.insert(body);
    if (d.find("REACTIONS") != std::string::npos || d.find("SPECIES") != std::string::npos)
      mechanisms.insert(d);
    if (d.find("THERMO") != std::string::npos) thermos.insert(d);
  }
  const std::string thermdat = slurp(root / "data" / "thermdat");
  const std::string trandat = slurp(root / "data" / "trandat");
  thermos.insert(thermdat);
  transports.insert(trandat);
  mechanisms.insert(
      "ELEMENTS H O END\nSPECIES H2 O2 OH END\nREACTIONS\nH2+O2=2OH nan nan nan\nEND\n");
  mechanisms.insert(
      "ELEMENTS H O END\nSPECIES H2 O2 OH END\nTHERMO\n" + thermdat.substr(0, 4000) + "\nEND\n");
  for (const char* v : {"NaN", "1.0e300", "-1.0e-320", "inf"}) {
    std::string t = thermdat;
    const std::size_t at = t.find("E+00", t.find('\n', t.find('\n') + 1));
    if (at != std::string::npos) t.replace(at - 11, 15, std::string(15 - std::strlen(v), ' ') + v);
    thermos.insert(t);
    transports.insert("H2 1 " + std::string(v) + " " + v + " 0.0 " + v + " 280.0\n" + trandat);
  }
  for (const auto& t : {mechanisms, thermos, transports})
    for (const auto& text : t)
      for (const auto& l : lines_of(text)) {
        std::istringstream ws(l);
        for (std::string w; ws >> w;)
          if (w.size() >= 3 && w.size() <= 10 &&
              std::all_of(w.begin(), w.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)) || c == '/'; }))
            chem_words.insert(w);
      }

  for (const char* d : {"deck", "card_text", "mechanism", "thermo", "transport", "talvek_command",
                        "talvek_nastran", "talvek_hypermesh"})
    fs::remove_all(out / d);
  write_all(out / "mechanism", mechanisms);
  write_all(out / "thermo", thermos);
  write_all(out / "transport", transports);
  {
    std::ofstream cd(out / "chemistry.dict");
    for (const auto& w : chem_words) cd << dict_entry(w) << "\n";
    cd << "\"END\"\n\"!\"\n\"/\"\n\"<=>\"\n\"(+M)\"\n\"nan\"\n\"1.0e300\"\n";
  }
  // Converter seeds: the example command files (after "@@" a one-line
  // include file), and the example NASTRAN file and a HyperMesh file behind
  // the byte that chooses 3D.
  std::set<std::string> commands, nastran, hypermesh;
  if (fs::exists(root / "examples" / "converter")) {
    for (const auto& e : fs::directory_iterator(root / "examples" / "converter")) {
      const std::string ext = e.path().extension().string();
      if (ext == ".msh") {
        std::string c = slurp(e.path());
        commands.insert(c);
        const auto in = c.find("input");
        if (in != std::string::npos) c.replace(in, c.find('\n', in) - in, "input = cube.nas");
        commands.insert(c);
      } else if (ext == ".nas") {
        nastran.insert("\x01" + slurp(e.path()));
      }
    }
  }
  commands.insert(
      "*title\ncube\n*exect\ninput = cube.nas\noutpu = cube.thr\nresu = cfdinp\nsolv = comp\n"
      "dime = 3d\nscal = 2.0\n*farfield\ninclude = incl.dat\n*wall\n4\n*end\n@@\n3\n");
  nastran.insert(
      "\x01GRID,1,,0.0,0.,0.\nGRID*,2,,1.0,0.0\n*,0.0\nGRID    3               0.0     1.0     0.0\n"
      "GRID,4,,0.,0.,1.\nCTETRA,1,1,1,2,3,4\nCTRIA3,2,3,1,2,3\nENDDATA\n");
  nastran.insert(std::string(1, '\0') +
                 "GRID,1,,0.0,0.,0.\nGRID,2,,1.0,0.,0.\nGRID,3,,1.0,1.,0.\nCTRIA3,1,1,1,2,3\n"
                 "PLOTEL,2,1,2\nENDDATA\n");
  std::string hm = "\x01*filetype(ASCII)\n*version(2.1)\nBEGIN DATA\nBEGIN NODES\n";
  for (int n = 0; n < 12; ++n)
    hm += "*node(" + std::to_string(n + 1) + "," + std::to_string(n % 3) + ".0," +
          std::to_string(n / 3 % 2) + ".0," + std::to_string(n / 6) + ".0,0,0,0,0,0)\n";
  hm += "END NODES\nBEGIN COMPONENTS\n*component(5,\"left\",0,11)\n"
        "*hexa8(1,208,1,2,5,4,7,8,11,10)\n*component(7,\"right\",0,11)\n"
        "*hexa8(2,208,2,3,6,5,8,9,12,11)\n*quad4(3,1,3,6,12,9)\nEND COMPONENTS\nENDDATA\n";
  hypermesh.insert(hm);

  write_all(out / "talvek_command", commands);
  write_all(out / "talvek_nastran", nastran);
  write_all(out / "talvek_hypermesh", hypermesh);
  write_all(out / "deck", decks);
  // Card seeds: length argument 80 (byte 120), trace off.
  write_all(out / "card_text", cards, std::string{char(120), char(0)});
  std::ofstream dict(out / "deck.dict");
  for (const auto& w : words) dict << dict_entry(w) << "\n";
  dict << "\"\\x0A@@\\x0A\"\n\"incl incl.dat\"\n\"=\"\n\",\"\n";
  std::cout << "fuzz seeds: " << decks.size() << " decks, " << cards.size() << " card lines, "
            << words.size() << " dictionary words, " << mechanisms.size() << " mechanisms, "
            << thermos.size() << " thermodynamic and " << transports.size()
            << " transport databases in " << out.string() << "\n";
  return 0;
}
