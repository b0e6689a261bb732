#include "tests/e2e/result_files.hpp"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

double number(const std::string& word, const std::string& line) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0')
    throw std::runtime_error("pl.res: not a number \"" + word + "\" in: " + line);
  return v;
}

bool getline(std::istringstream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

int Snapshot::column(const std::string& name) const {
  for (int k = 0; k < nval; ++k) {
    const std::size_t at = 8 + 14 * static_cast<std::size_t>(k);
    if (titles.size() < at + 14) break;
    const auto words = split(titles.substr(at, 14));
    std::string t;
    for (const auto& w : words) t += (t.empty() ? "" : " ") + w;
    if (t == name) return k;
  }
  throw std::runtime_error("pl.res: no column \"" + name + "\" in: " + titles);
}

std::map<int, double> Snapshot::by_node(int column) const {
  std::map<int, double> out;
  for (std::size_t i = 0; i < node.size(); ++i)
    out[node[i]] = values[i].at(static_cast<std::size_t>(column));
  return out;
}

std::vector<Snapshot> read_snapshots(const std::string& text) {
  std::istringstream in(text);
  std::vector<Snapshot> out;
  std::string line;
  while (getline(in, line)) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    if (line.rfind("NODE RESULTS FILE", 0) != 0)
      throw std::runtime_error("pl.res: expected a snapshot, got: " + line);
    Snapshot s;
    std::string second, counts;
    if (!getline(in, second)) throw std::runtime_error("pl.res: a snapshot header is cut short");
    // the two-phase and reacting tables: the count line "nodes 0 0.0 nodes
    // values" first, then a label line ("1ST RESULT" or the record format)
    const bool counts_first = second.rfind("1ST RESULT", 0) != 0;
    if (counts_first) {
      counts = second;
      if (!getline(in, second)) throw std::runtime_error("pl.res: a snapshot header is cut short");
    }
    const bool label = second.rfind("1ST RESULT", 0) == 0 ||
                       (counts_first && second.rfind("flow variables format", 0) == 0);
    if (!label || !getline(in, s.titles) || (!counts_first && !getline(in, counts)))
      throw std::runtime_error("pl.res: a snapshot header is cut short");
    const auto c = split(counts);
    if (c.size() != (counts_first ? 5u : 2u))
      throw std::runtime_error("pl.res: bad count line: " + counts);
    const int n = static_cast<int>(number(c[0], counts));
    s.nval = static_cast<int>(number(c.back(), counts));
    if (n < 0 || s.nval < 1) throw std::runtime_error("pl.res: bad count line: " + counts);
    for (int i = 0; i < n; ++i) {
      std::vector<double> v;
      int id = 0;
      while (static_cast<int>(v.size()) < s.nval) {
        if (!getline(in, line)) throw std::runtime_error("pl.res: the file ends inside a snapshot");
        auto words = split(line);
        if (v.empty() && id == 0) {
          if (words.empty()) throw std::runtime_error("pl.res: empty node record");
          id = static_cast<int>(number(words[0], line));
          words.erase(words.begin());
        }
        for (const auto& w : words) v.push_back(number(w, line));
      }
      if (static_cast<int>(v.size()) != s.nval)
        throw std::runtime_error("pl.res: node " + std::to_string(id) + " has too many values");
      s.node.push_back(id);
      s.values.push_back(std::move(v));
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::map<int, std::array<double, 3>> read_deck_nodes(const std::string& deck) {
  std::istringstream in(deck);
  std::map<int, std::array<double, 3>> out;
  std::string line;
  bool inside = false;
  while (getline(in, line)) {
    const auto b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line.compare(b, 2, "**") == 0) continue;
    if (line[b] == '*') {
      inside = line.compare(b, 5, "*node") == 0 || line.compare(b, 5, "*coor") == 0;
      continue;
    }
    if (!inside) continue;
    auto words = split(line);
    std::array<double, 3> x{};
    for (std::size_t k = 1; k < words.size() && k <= 3; ++k) x[k - 1] = number(words[k], line);
    out[static_cast<int>(number(words[0], line))] = x;
  }
  return out;
}

}  // namespace e2e
