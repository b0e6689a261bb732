// Readers of what a run leaves behind and of the decks it ran: the snapshots
// of "pl.res" and the node coordinates of a deck's node section.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// One snapshot of "pl.res": the column titles and, per node in file order,
// its input number and values.
struct Snapshot {
  std::string titles;
  int nval = 0;
  std::vector<int> node;
  std::vector<std::vector<double>> values;

  // Index of the column whose title is `name` ("density", "pressure", ...):
  // the titles are right-justified in 14 columns after the 8-column "I".
  int column(const std::string& name) const;
  // Values of node n's column, by input node number.
  std::map<int, double> by_node(int column) const;
};

// Every snapshot of a "pl.res" text, in order; also the tables of the
// two-phase runs' node-results and particle files and of the reacting runs'
// node and species results, whose count line ("nodes 0 0.0 nodes values")
// comes before "1ST RESULT" or the record format.  Throws std::runtime_error on a
// malformed file (asterisk fields included).
std::vector<Snapshot> read_snapshots(const std::string& text);

// Node coordinates of a deck (x, y, z; the missing ones 0) by node number:
// the lines of its node section.
std::map<int, std::array<double, 3>> read_deck_nodes(const std::string& deck);

}  // namespace e2e
