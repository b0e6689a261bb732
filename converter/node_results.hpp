// Node results of a solver run as the converter reads them: the node results
// file of one snapshot, or the gathered snapshots of "pl.res", of which the
// last complete one is taken.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace talvek {

struct NodeResults {
  int32_t columns = 0;  // values per node
  std::vector<std::string>
      titles;                  // the words of the titles line (the first titles the node column)
  std::vector<int32_t> node;   // node number of each record, in file order
  std::vector<double> values;  // `columns` values per record
  int snapshot = 0, snapshots = 0;  // which one was taken, of how many complete ones
  std::vector<std::string> head;    // the four lines before the taken snapshot's records
  bool counts_on_line2 = false;     // the node results file's layout (else pl.res's)
  double value(std::size_t record, int column) const {  // column from 1
    return values[record * static_cast<std::size_t>(columns) +
                  static_cast<std::size_t>(column - 1)];
  }
};

// Reads the file open on `unit` (named `name`) from its start and names the
// snapshot taken on the screen and in the log.  A file without one complete
// snapshot stops the run.
NodeResults read_node_results(int unit, const std::string& name);

// A file name made of a typed word or title: letters, digits, "_", "-" and
// "." kept, everything else "_", never "." or ".." and never a name in
// `taken` (a suffix "_2", "_3" ... makes it new); the name is added to it.
std::string safe_file_name(const std::string& word, const std::string& extension,
                           std::vector<std::string>& taken);

// The names of the run's own files (input, command file, log, output), which
// no result file may take.
std::vector<std::string> run_files();

}  // namespace talvek
