#include "converter/driver.hpp"

#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "converter/command_file.hpp"
#include "converter/exports.hpp"
#include "converter/hypermesh.hpp"
#include "converter/nastran.hpp"
#include "converter/run.hpp"
#include "runtime/batch.hpp"
#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"

namespace talvek {

namespace {

constexpr const char* kScratch[] = {"tmp.surf", "tmp.tet", "tmp.bcd",
                                    "tmp.cnt",  "tmp.mat", "tmp.nast"};

void banner() {
  const std::string dashes(58, '-');
  std::string version = "Talvek version 2.0, Jan. 2008";
  version.resize(30, ' ');
  rt::say(" ");
  for (const std::string& l :
       {dashes, dashes, std::string("-------------------- Talvek  -----------------------------"),
        dashes, std::string("-------- A File Converter for Tharsil CFD Solver ----------"), dashes,
        std::string("---- 3D Computational Fluid Dynamics Program -------------"), dashes, dashes,
        "--------" + version + "--------------------", dashes, dashes, dashes})
    rt::say(" " + l);
}

// The first lines every log of the program begins with.
std::string banner_head() {
  const std::string dashes(58, '-');
  return " \n " + dashes + "\n " + dashes + "\n -------------------- Talvek  ---";
}

bool own_log(std::string_view head) {
  const std::string start = banner_head();
  return head.empty() || head.substr(0, start.size()) == start;
}

// A file of records of numbers, as the mesh imports write them (or empty).
bool own_records(std::string_view head) {
  const std::string_view first = head.substr(0, head.find('\n'));
  bool digit = false;
  for (const char ch : first) {
    if (ch >= '0' && ch <= '9')
      digit = true;
    else if (std::string_view("+-.,eEdD \r").find(ch) == std::string_view::npos)
      return false;
  }
  return digit || head.empty();
}

void start_up() {
  rt::units::set_next_free(16);
  R.ISURFU = rt::units::next_free();
  R.ITETU = rt::units::next_free();
  R.ICMDU = rt::units::next_free();
  rt::units::next_free();  // units 20 and 21 carry no file
  rt::units::next_free();
  R.IBCDU = rt::units::next_free();
  R.IMATU = rt::units::next_free();
  R.ICNTU = rt::units::next_free();
  R.ICKXU = 0;
  const struct {
    int unit;
    const char* name;
  } files[] = {{INASTU, "tmp.nast"}, {R.ISURFU, "tmp.surf"}, {R.ITETU, "tmp.tet"},
               {R.IBCDU, "tmp.bcd"}, {R.IMATU, "tmp.mat"},   {R.ICNTU, "tmp.cnt"}};
  // The log is the program's when it begins with the banner; a scratch file
  // when it begins with its mark.  Any other file of these names is a user's.
  rt::units::refuse_foreign("gap.log", own_log, "the run would overwrite it with its log");
  rt::units::open(ILOG, "gap.log", rt::units::Form::Formatted, rt::units::Status::Replace);
  rt::units::set_kept(ILOG);
  for (const auto& f : files) open_scratch(f.unit, f.name);
  banner();
  R.command_file = FIND_FILE();
  command_lines().start(R.command_file);
  INITAL();
}

bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal()) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// The output may overwrite no file the run reads or writes itself.
void refuse_output(const std::vector<const char*>& own) {
  struct Named {
    std::string name, what;
  };
  std::vector<Named> taken = {{R.input_file, "the input file (key input)"},
                              {R.command_file, "the command file"},
                              {"gap.log", "the log of the run"}};
  for (const std::string& f : R.read_files)
    taken.push_back({f, "an include file of the command file"});
  for (const char* f : own) taken.push_back({f, "a file this conversion writes"});
  for (const char* f : kScratch) taken.push_back({f, "a scratch file of the run"});
  taken.push_back({"tmp.chk", "a scratch file of the run"});
  for (const Named& t : taken)
    if (same_file(R.output_file, t.name))
      rt::fatal({"The output file \"" + R.output_file + "\" (key outpu) is " + t.what + ";",
                 "the run would overwrite it.  Name another file with the key outpu.",
                 "Program will stop"});
}

void open_files(const std::vector<const char*>& own);

// The input may be no file the conversion writes under a fixed name.
void refuse_input(const std::vector<const char*>& own) {
  for (const char* f : own)
    if (same_file(R.input_file, f))
      rt::fatal(
          {"The input file \"" + R.input_file + "\" (key input) is a file this conversion writes;",
           "the run would overwrite it.  Rename it and name the new name with the key input.",
           "Program will stop"});
}

std::vector<const char*> fixed(int ioptn) {
  std::vector<const char*> v;
  for (const char* const* p = fixed_outputs(ioptn); *p != nullptr; ++p) v.push_back(*p);
  return v;
}

// An export: the input deck (or results) and, unless the format writes
// fixed names only, the output file.
void open_export(bool output) {
  const std::vector<const char*> own = fixed(R.ioptn);
  if (R.input_file.empty())
    rt::fatal(
        {"The command file names no file to convert: its \"*exect\" section needs the key input.",
         "Program will stop"});
  refuse_input(own);
  if (output) {
    open_files(own);
    return;
  }
  R.INPU = rt::units::next_free();
  rt::units::open(R.INPU, R.input_file, rt::units::Form::Formatted, rt::units::Status::Old);
}

void open_files(const std::vector<const char*>& own) {
  for (const auto& [name, key] :
       {std::pair{&R.input_file, "input"}, std::pair{&R.output_file, "outpu"}})
    if (name->empty())
      rt::fatal({std::string("The command file names no ") +
                     (key == std::string("input") ? "file to convert" : "file to write") +
                     ": its \"*exect\" section needs the key " + key + ".",
                 "Program will stop"});
  refuse_output(own);
  R.INPU = rt::units::next_free();
  rt::units::open(R.INPU, R.input_file, rt::units::Form::Formatted, rt::units::Status::Old);
  R.IOUTU = rt::units::next_free();
  rt::units::open(R.IOUTU, R.output_file, rt::units::Form::Formatted, rt::units::Status::Atomic);
}

// The fixed names a mesh import writes: a file of one of them that is not
// an earlier import's output is a user's.
void refuse_foreign_outputs(std::initializer_list<const char*> names) {
  for (const char* f : names)
    rt::units::refuse_foreign(f, own_records, "the conversion would overwrite it");
}

void convert() {
  rt::say(rt::list_text({"ioptn=", R.ioptn}));
  switch (R.ioptn) {
    case 1: {
      refuse_foreign_outputs({"nas.node", "nas.elem", "nas.face", "nas_initial"});
      open_files({"nas.node", "nas.elem", "nas.face", "nas_initial"});
      rt::units::rewind(INASTU);
      std::string line;
      while (rt::units::read_line(INASTU, line) == rt::units::Result::Ok)
        rt::units::write_line(R.IOUTU, line);
      CFDINP();
      return;
    }
    case 9:
      refuse_foreign_outputs({"hyp.node", "hyp.elem", "nas.face", "nas_initial"});
      open_files({"hyp.node", "hyp.elem", "nas.face", "nas_initial"});
      HYP_IN();
      return;
    case 2:
      open_export(true);
      NASINP();
      return;
    case 3:
      open_export(false);
      NASRES();
      return;
    case 5:
      open_export(false);
      STARES();
      return;
    case 6:
      open_export(false);
      ENSIGT();
      return;
    case 7:
    case 71:
    case 72:
      open_export(true);
      GMSH_DECK();
      return;
    case 8:
      open_export(true);
      HYP_DECK();
      return;
    case 10:
      open_export(true);
      ENSI_DECK();
      return;
    case 0:
      if (R.resu_value.empty())
        rt::fatal(
            {"The command file names no conversion: its \"*exect\" section needs the key resu",
             "(resu = cfdinp or hmas: a mesh to a deck; nastin, hype, ensi, gmsh: a deck to a mesh).",
             "Program will stop"});
      rt::fatal(
          {"resu = " + R.resu_value + " names no conversion",
           "(resu = cfdinp or hmas: a mesh to a deck; nastin, hype, ensi, gmsh: a deck to a mesh).",
           "Program will stop"});
    case 4:
      rt::fatal(
          {"resu = cfdres converts nothing: name the conversion to run",
           "(resu = cfdinp or hmas: a mesh to a deck; nastin, hype, ensi, gmsh: a deck to a mesh).",
           "Program will stop"});
    default:
      rt::fatal(
          {"The conversion resu = " + R.resu_value + " is not part of this program;",
           "it converts NASTRAN bulk data (resu = cfdinp) and HyperMesh files (resu = hmas)",
           "into decks, decks into NASTRAN (nastin), HyperMesh (hype), EnSight (ensi) and Gmsh",
           "(gmsh, gmsh_pre, gmsh_post) files, NASTRAN into EnSight (post) and node results",
           "into HyperMesh or EnSight files (nastre).", "Program will stop"});
  }
}

}  // namespace

void MAIN1() {
  start_up();
  read_command_file();
  convert();
  for (int unit : {R.ISURFU, R.ITETU, R.IBCDU, R.ICNTU, R.IMATU, INASTU})
    rt::units::close(unit, rt::units::Disp::Delete);
  if (R.ICKXU > 0) rt::units::close(R.ICKXU, rt::units::Disp::Delete);
  // Every output closed (and renamed onto its name) before the run says it
  // has ended: a write that fails at the close stops it first.
  for (int unit = INASTU; unit <= rt::units::last_free(); ++unit)
    if (rt::units::is_open(unit)) rt::units::close(unit);
  banner();
  rt::say(" ");
  const std::string dashes(58, '-');
  for (const std::string& l :
       {dashes, dashes, std::string("------------- Exit TALVEK.exe  -----------------------------"),
        dashes, dashes})
    rt::say(" " + l);
}

int run_program() {
  // A file that grows past the size limit of the process fails its write,
  // which stops the run with a message, instead of killing the process.
  signal(SIGXFSZ, SIG_IGN);
  return rt::run_batch([] {
    rt::WORK.reserve(R.Maxmem);
    MAIN1();
  });
}

}  // namespace talvek
