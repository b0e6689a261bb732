// Names taken from a deck never lead outside the working directory: a run
// name, an include name or a result name that tries to is refused with a
// message, and nothing around the working directory is created or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/e2e/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::Sandbox;

// The run happens in <sandbox>/a/work; the sandbox holds files at every level
// above it for a stray name to hit.
constexpr const char* kWork = "a/work";

struct Entry {
  bool dir = false;
  std::string text;
  fs::file_time_type time;
  bool operator==(const Entry&) const = default;
};

// Every file and folder of the sandbox outside the working directory.
std::map<std::string, Entry> outside(const Sandbox& box) {
  std::map<std::string, Entry> out;
  const fs::path root = box.dir();
  const fs::path work = root / kWork;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path() == work) {
      it.disable_recursion_pending();
      continue;
    }
    Entry e;
    e.dir = it->is_directory();
    e.time = it->last_write_time();
    if (!e.dir) {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      e.text = ss.str();
    }
    out[fs::relative(it->path(), root).string()] = e;
  }
  return out;
}

class Escape : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(fs::path(box_.dir()) / kWork / "sub");
    box_.write("top.txt", "top\n");
    box_.write("a/mid.node", "1 0.0 0.0\n");
    before_ = outside(box_);
    ASSERT_EQ(before_.size(), 3u);  // top.txt, a, a/mid.node
  }

  e2e::RunResult run(const std::string& deck) {
    box_.write(std::string(kWork) + "/deck.thr", deck);
    return box_.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box_.dir()}}, kWork);
  }

  std::string work(const std::string& name) const { return std::string(kWork) + "/" + name; }

  Sandbox box_;
  std::map<std::string, Entry> before_;
};

TEST_F(Escape, NamesLeadingOutsideAreRefusedAndNothingOutsideChanges) {
  const std::string abs = box_.dir();
  const std::string run_refused = "leads outside the working directory";
  const std::string include_refused = "lies outside the working directory";
  // An item opening with two characters below "A" is a number to the line
  // splitter: such an include name stops the run as a bad number.
  const std::string not_a_number = "Can not read the number";
  struct Case {
    std::string what, deck, message;
  } cases[] = {
      {"run name in the parent", "*exec\nfile = ../evil\n*endd\n", run_refused},
      {"run name two up", "*exec\nfile = ../../evil\n*endd\n", run_refused},
      {"run name through a sub-folder", "*exec\nfile = sub/../../evil\n*endd\n", run_refused},
      {"run name that is the parent", "*exec\nfile = ..\n*endd\n", run_refused},
      {"run name ending in the parent", "*exec\nfile = sub/../..\n*endd\n", run_refused},
      {"absolute run name", "*exec\nfile = " + abs + "/evil\n*endd\n", run_refused},
      {"absolute run name of an existing file", "*exec\nfile = " + abs + "/top.txt\n*endd\n",
       run_refused},
      {"run name cut by a NUL to the parent", std::string("*exec\nfile = ..\0x\n*endd\n", 24),
       "the name holds a NUL character"},
      {"include in the parent", "*exec\nfile = run\n*node\ninclude = ../mid.node\n*endd\n",
       not_a_number},
      {"include two up", "*exec\nfile = run\n*elem\ninclude ../../top.txt\n*endd\n", not_a_number},
      {"include in a parent's sub-folder",
       "*exec\nfile = run\n*node\ninclude = x/../../mid.node\n*endd\n", include_refused},
      {"include through a sub-folder",
       "*exec\nfile = run\n*node\ninclude sub/../../mid.node\n*endd\n", include_refused},
      {"absolute include", "*exec\nfile = run\n*node\ninclude = " + abs + "/a/mid.node\n*endd\n",
       include_refused},
  };
  for (const auto& c : cases) {
    const auto r = run(c.deck);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.screen;
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << c.what << "\n" << r.screen;
    EXPECT_EQ(outside(box_), before_) << c.what;
  }
  EXPECT_FALSE(box_.exists("a/evil.tmp"));
  EXPECT_FALSE(box_.exists("evil.tmp"));
}

// A run name in a sub-folder puts the result and print files, named after
// its last part, in the working directory (the result file "pl.case", the
// shape-function file, the x-y request copy, the unwritten "pl.res" and the
// print files of a run without nodes are deleted at the end of the run); its
// section file, in the sub-folder, has no name and is not left.
TEST_F(Escape, ResultNamesOfARunInASubFolderStayInside) {
  const auto r = run("*exec\nanal = scal\nfile = sub/case\n*prin\n1 2 1 pres mach\n*endd\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(box_.exists(work("outp.log")));
  for (const char* name : {"sub/case.tmp", "s9.case", "out.case", "pl.res", "pl.case", "pres.case",
                           "mach.case", "sub/pres.case", "sub/mach.case"})
    EXPECT_FALSE(box_.exists(work(name))) << name;
  EXPECT_EQ(outside(box_), before_);
}

}  // namespace
