// The converter's run words, unit words and surface-id tables: set by the
// command file, read by every conversion.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvek {

// Units fixed at start-up (screen 6 and log 10 are rt::SCREEN and rt::LOG).
inline constexpr int IKEY = 5;
inline constexpr int IOUT = 6;
inline constexpr int ILOG = 10;
inline constexpr int INASTU = 15;

// Each surface-id table and the boundary-condition table hold this many entries.
inline constexpr std::size_t kTableRoom = 200;
// A command-file line; columns past it are not read.
inline constexpr std::size_t kCardWidth = 80;

struct BoundaryValue {
  std::string name;  // variable name, at most 8 characters
  int32_t id = 0;    // surface id
  double value = 0;
};

struct Run {
  // Units drawn from the next-free counter at start-up, in this order.
  int ISURFU = 0, ITETU = 0, ICMDU = 0, IBCDU = 0, IMATU = 0, ICNTU = 0;
  int ICKXU = 0;            // "tmp.chk", drawn at the first "*ckxi" label
  int INPU = 0, IOUTU = 0;  // input and output, drawn when they are opened

  int32_t ioptn = 0, idim = 0, icomp = 0;
  double SCALAR = 1.0;
  int32_t iadres = 0, ifomt = 0, NUMOLD = 0, IRESULT = 0;
  int32_t mesh_plot = 0, mesh_far = 0, mesh_wall = 0;
  int32_t NDOUB = 2;
  std::string RESULT_FILE, TITLE_TEXT;
  std::string resu_value;  // the value of the last "resu" key, for messages

  // Files named by the command file (case kept) and the command file itself.
  std::string command_file, input_file, output_file;
  std::vector<std::string> read_files;  // include files of the command file

  // Counts of an import.
  int32_t inode = 0, nem = 0, nodadr = 0, isurf = 0, NSRFADR = 0, nface_vtx_max = 0;
  int32_t nswitch = 0;            // property-id switches of the element cards
  int32_t max_id = 0;             // largest grid id
  std::vector<int32_t> grid_ids;  // node ids in input order
  std::vector<long> grid_lines;   // and the input line of each

  std::vector<int32_t> nfarsf, nwalsf, ndrasf, nslip;
  std::vector<BoundaryValue> bcd;

  int64_t Maxmem = 200000000;
};

extern Run R;

// Start values of a run (the run words, counts and tables).
void INITAL();
// Back to the values at program load (tests).
void reset_run();

// Opens a scratch file of the run ("tmp.mat", ...): it begins with a mark
// record that tells a file the program left from a user's file of that name,
// which the run refuses to overwrite; removed when the run ends.
void open_scratch(int unit, const char* name);

// The text without its trailing blanks.
std::string trim_right(std::string_view s);
// Whether s begins with the prefix.
inline bool begins(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace talvek
