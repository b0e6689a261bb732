#include "runtime/units.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/unnamed_file.hpp"
#include "scratch_dir.hpp"

namespace rt {
namespace {

using units::Disp;
using units::Form;
using units::Result;
using units::Status;

class Units : public testing::ScratchDir {};

// A formatted-file script: "w TEXT" writes a record, "r TEXT" expects to read
// it, "r$" expects the end of the file, "rewind", "back", "n K" expects
// record_number K.  After the script the unit is closed and the file compared.
struct Script {
  const char* what;
  std::optional<std::string> before;  // file content before the open, if any
  Status status;
  std::vector<std::string> ops;
  std::string after;
};

TEST_F(Units, FormattedSequentialScripts) {
  const Script cases[] = {
      {"no status, read only: the file is left alone",
       "a\nb\n",
       Status::Unknown,
       {"r a", "r b", "r$", "r$"},
       "a\nb\n"},
      {"no status, first write rewrites from the start",
       "old 1\nold 2\nold 3\n",
       Status::Unknown,
       {"w new"},
       "new\n"},
      {"write after a read cuts the rest",
       "a\nb\nc\n",
       Status::Unknown,
       {"r a", "w X", "r$"},
       "a\nX\n"},
      {"no status creates a missing file", std::nullopt, Status::Unknown, {"w 1", "w 2"}, "1\n2\n"},
      {"write, rewind, read back",
       std::nullopt,
       Status::Replace,
       {"w 1", "w 2", "n 2", "rewind", "n 0", "r 1", "n 1", "r 2", "r$", "n 2"},
       "1\n2\n"},
      {"rewind then write cuts the old records",
       "x\n",
       Status::Replace,
       {"w 1", "w 2", "w 3", "rewind", "w 9"},
       "9\n"},
      {"backspace after a write, read it again",
       std::nullopt,
       Status::New,
       {"w 1", "w 2", "back", "n 1", "r 2", "r$"},
       "1\n2\n"},
      {"backspace after a write, overwrite it",
       std::nullopt,
       Status::New,
       {"w 1", "w 2", "back", "w 3"},
       "1\n3\n"},
      {"backspace twice then read",
       "a\nb\nc\n",
       Status::Old,
       {"r a", "r b", "back", "back", "r a", "r b"},
       "a\nb\nc\n"},
      {"backspace at the start does nothing",
       "a\nb\n",
       Status::Old,
       {"back", "r a", "back", "back", "r a"},
       "a\nb\n"},
      // gfortran: the first backspace after the end only steps back over the
      // end-of-file condition, so reading again meets the end again.
      {"backspace after the end of file",
       "a\nb\n",
       Status::Old,
       {"r a", "r b", "r$", "back", "r$", "back", "back", "r b"},
       "a\nb\n"},
      {"read to the end, backspace, append",
       "a\n",
       Status::Old,
       {"r a", "r$", "back", "w b"},
       "a\nb\n"},
      {"last line without a line end",
       "a\nlast",
       Status::Old,
       {"r a", "r last", "back", "r last", "r$"},
       "a\nlast"},
      {"empty records", "\n\nz\n", Status::Old, {"r ", "r ", "back", "r ", "r z", "r$"}, "\n\nz\n"},
      {"line ends CR LF, tabs become blanks",
       "x\r\n\ty\tz\r\n",
       Status::Old,
       {"r x", "r  y z", "back", "r  y z"},
       "x\r\n\ty\tz\r\n"},
  };
  for (const Script& s : cases) {
    SCOPED_TRACE(s.what);
    std::filesystem::remove("f.txt");
    if (s.before) spit("f.txt", *s.before);
    units::open(20, "f.txt", Form::Formatted, s.status);
    std::string got;
    for (const std::string& op : s.ops) {
      SCOPED_TRACE(op);
      if (op.rfind("w ", 0) == 0) {
        units::write_line(20, op.substr(2));
      } else if (op == "r$") {
        EXPECT_EQ(units::read_line(20, got), Result::End);
      } else if (op.rfind("r ", 0) == 0) {
        ASSERT_EQ(units::read_line(20, got), Result::Ok);
        EXPECT_EQ(got, op.substr(2));
      } else if (op == "rewind") {
        units::rewind(20);
      } else if (op == "back") {
        units::backspace(20);
      } else if (op.rfind("n ", 0) == 0) {
        EXPECT_EQ(units::record_number(20), std::stol(op.substr(2)));
      } else {
        FAIL() << "bad op";
      }
    }
    units::close(20);
    EXPECT_EQ(slurp("f.txt"), s.after);
  }
}

TEST_F(Units, BackspaceOverLongRecords) {
  // Records longer than the backward scan's chunk.
  std::string a(10000, 'a'), b(5000, 'b');
  units::open(20, "long.txt", Form::Formatted, Status::Replace);
  units::write_line(20, a);
  units::write_line(20, b);
  units::backspace(20);
  units::backspace(20);
  std::string got;
  ASSERT_EQ(units::read_line(20, got), Result::Ok);
  EXPECT_EQ(got, a);
  ASSERT_EQ(units::read_line(20, got), Result::Ok);
  EXPECT_EQ(got, b);
}

TEST_F(Units, ReadOnlyFileOpenedWithoutStatusIsReadable) {
  spit("ro.txt", "data\n");
  chmod("ro.txt", 0444);
  units::open(21, "ro.txt");
  std::string got;
  ASSERT_EQ(units::read_line(21, got), Result::Ok);
  EXPECT_EQ(got, "data");
  units::close(21);
  EXPECT_EQ(slurp("ro.txt"), "data\n");
}

TEST_F(Units, OpenStatusesAndFailures) {
  spit("here.txt", "keep\n");
  struct Case {
    const char* name;
    Status status;
    bool ok;
    const char* reason;
  } cases[] = {
      {"missing.txt", Status::Old, false, "No such file or directory"},
      {"here.txt", Status::New, false, "File exists"},
      {"here.txt", Status::Old, true, ""},
      {"fresh.txt", Status::New, true, ""},
      {"no_dir/x.txt", Status::Unknown, false, "No such file or directory"},
      {".", Status::Unknown, false, "Is a directory"},
      {"", Status::Unknown, false, "no file name given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(units::try_open(30, c.name, Form::Formatted, c.status), c.ok);
    EXPECT_EQ(units::is_open(30), c.ok);
    if (!c.ok) {
      EXPECT_EQ(units::open_error(), c.reason);
      std::string text = fatal_text([&] { units::open(30, c.name, Form::Formatted, c.status); });
      EXPECT_NE(text.find("\"" + std::string(c.name) + "\" on unit 30"), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
    units::close(30);
  }
  EXPECT_EQ(slurp("here.txt"), "keep\n");
  EXPECT_TRUE(exists("fresh.txt"));
  // Replace empties an existing file; trailing blanks of a name are dropped.
  units::open(30, "here.txt    ", Form::Formatted, Status::Replace);
  EXPECT_EQ(units::file_name(30), "here.txt");
  units::close(30);
  EXPECT_EQ(slurp("here.txt"), "");
}

TEST_F(Units, CloseKeepOrDeleteAndReopen) {
  units::open(31, "keep.txt");
  units::write_line(31, "k");
  units::close(31, Disp::Keep);
  EXPECT_EQ(slurp("keep.txt"), "k\n");
  units::open(31, "gone.tmp");
  units::write_line(31, "g");
  // Re-opening a unit closes its file first (and flushes it).
  units::open(31, "other.txt");
  EXPECT_EQ(slurp("gone.tmp"), "g\n");
  units::open(31, "gone.tmp", Form::Formatted, Status::Old);
  units::close(31, Disp::Delete);
  EXPECT_FALSE(exists("gone.tmp"));
  EXPECT_FALSE(units::is_open(31));
  units::close(31);  // closing a closed unit is harmless
}

TEST_F(Units, UnopenedUnitStopsTheRun) {
  std::string text = fatal_text([] { units::write_line(77, "x"); });
  EXPECT_NE(text.find("unit 77"), std::string::npos) << text;
  text = fatal_text([] {
    std::string s;
    units::read_line(78, s);
  });
  EXPECT_NE(text.find("unit 78"), std::string::npos) << text;
}

TEST_F(Units, WrongFormStopsTheRun) {
  units::open(40, "u.bin", Form::Unformatted);
  std::string text = fatal_text([] { units::write_line(40, "x"); });
  EXPECT_NE(text.find("Unit 40 (u.bin) is open for unformatted I/O, not formatted I/O"),
            std::string::npos)
      << text;
}

// gfortran, for
//   open(11, file='u.bin', form='unformatted', status='replace')
//   write(11) 1, 2.5d0
//   write(11) 'abc'
// writes these bytes.
const unsigned char kGfortranRecords[] = {
    0x0c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40,
    0x0c, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x03, 0x00, 0x00, 0x00};

TEST_F(Units, UnformattedRecordsMatchGfortranLayout) {
  units::open(11, "u.bin", Form::Unformatted, Status::Replace);
  unsigned char rec1[12];
  int32_t one = 1;
  double two_half = 2.5;
  std::memcpy(rec1, &one, 4);
  std::memcpy(rec1 + 4, &two_half, 8);
  units::write_record(11, rec1, sizeof rec1);
  units::write_record(11, "abc", 3);
  units::close(11);
  EXPECT_EQ(slurp("u.bin"),
            std::string(reinterpret_cast<const char*>(kGfortranRecords), sizeof kGfortranRecords));

  // Read back: a short buffer takes the head of a record and skips the rest.
  units::open(11, "u.bin", Form::Unformatted);
  int32_t head = 0;
  std::size_t got = 0;
  ASSERT_EQ(units::read_record(11, &head, 4, &got), Result::Ok);
  EXPECT_EQ(head, 1);
  EXPECT_EQ(got, 12u);
  char text[8] = "xxxxxxx";
  ASSERT_EQ(units::read_record(11, text, sizeof text, &got), Result::Ok);
  EXPECT_EQ(got, 3u);
  EXPECT_STREQ(text, "abcxxxx");  // a short record leaves the rest alone
  EXPECT_EQ(units::read_record(11, text, sizeof text, &got), Result::End);
  // Backspace steps over the end condition, then over one record.
  units::backspace(11);
  units::backspace(11);
  EXPECT_EQ(units::record_number(11), 1);
  ASSERT_EQ(units::read_record(11, text, sizeof text, &got), Result::Ok);
  EXPECT_EQ(got, 3u);
  // Rewind and write: the file is cut after the new record.
  units::rewind(11);
  units::write_record(11, "zz", 2);
  units::close(11);
  EXPECT_EQ(slurp("u.bin"), std::string("\x02\0\0\0zz\x02\0\0\0", 10));
}

TEST_F(Units, DamagedUnformattedRecordsAreErrorsNotEnd) {
  const std::string good("\x03\0\0\0abc\x03\0\0\0", 11);
  struct Case {
    const char* what;
    std::string bytes;
    Result second;
  } cases[] = {
      {"clean end after the record", good, Result::End},
      {"cut inside the length marker", good + std::string("\x05\0", 2), Result::Error},
      {"cut inside the data", good + std::string("\x05\0\0\0ab", 6), Result::Error},
      {"markers disagree", good + std::string("\x01\0\0\0q\x02\0\0\0", 9), Result::Error},
      {"negative length", good + std::string("\xff\xff\xff\xff", 4), Result::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit("d.bin", c.bytes);
    units::open(12, "d.bin", Form::Unformatted, Status::Old);
    char buf[16];
    EXPECT_EQ(units::read_record(12, buf, sizeof buf), Result::Ok);
    EXPECT_EQ(units::read_record(12, buf, sizeof buf), c.second);
    units::close(12);
    EXPECT_EQ(slurp("d.bin"), c.bytes);  // reading never alters the file
  }
}

TEST_F(Units, BinaryStreams) {
  units::open(27, "s9.run", Form::Binary);
  int32_t k = 7;
  double x[2] = {1.5, -2.0};
  units::write_bytes(27, &k, 4);
  units::write_bytes(27, x, sizeof x);
  units::close(27);
  EXPECT_EQ(slurp("s9.run").size(), 20u);  // no record markers

  // Opened again with no status and only read: the store survives.
  units::open(27, "s9.run", Form::Binary);
  int32_t k2 = 0;
  double y[2] = {};
  ASSERT_EQ(units::read_bytes(27, &k2, 4), Result::Ok);
  ASSERT_EQ(units::read_bytes(27, y, sizeof y), Result::Ok);
  EXPECT_EQ(k2, 7);
  EXPECT_EQ(y[1], -2.0);
  EXPECT_EQ(units::read_bytes(27, &k2, 4), Result::End);
  units::rewind(27);
  ASSERT_EQ(units::read_bytes(27, &k2, 4), Result::Ok);
  EXPECT_EQ(units::read_bytes(27, y, sizeof y + 8), Result::End);  // ends inside the item
  // Rewritten from its start, the stream is cut after the new bytes.
  units::rewind(27);
  units::write_bytes(27, &k, 4);
  units::close(27);
  EXPECT_EQ(slurp("s9.run").size(), 4u);
}

TEST_F(Units, NextFreeCounter) {
  units::set_next_free(42);
  EXPECT_EQ(units::last_free(), 42);
  EXPECT_EQ(units::next_free(), 43);
  EXPECT_EQ(units::next_free(), 44);
  EXPECT_EQ(units::last_free(), 44);
}

TEST_F(Units, MemoryUnitsAndStandardUnits) {
  EXPECT_TRUE(units::is_open(5));
  EXPECT_TRUE(units::is_open(6));
  EXPECT_FALSE(units::is_open(10));

  units::open_memory(5, "1\r\nname\twith tab\n");
  std::string got;
  ASSERT_EQ(units::read_line(5, got), Result::Ok);
  EXPECT_EQ(got, "1");
  ASSERT_EQ(units::read_line(5, got), Result::Ok);
  EXPECT_EQ(got, "name with tab");
  EXPECT_EQ(units::read_line(5, got), Result::End);

  units::open_memory(6);
  units::write_line(6, "first");
  units::write_line(6, "");
  units::write_line(6, "third");
  EXPECT_EQ(units::memory_text(6), "first\n\nthird\n");
  EXPECT_EQ(units::record_number(6), 3);

  // close_all closes files but leaves memory units connected.
  units::open(20, "res.txt");
  units::write_line(20, "r");
  units::close_all();
  EXPECT_FALSE(units::is_open(20));
  EXPECT_EQ(slurp("res.txt"), "r\n");
  EXPECT_EQ(units::memory_text(6), "first\n\nthird\n");

  // Closing a memory unit 6 gives the screen back.
  units::close(6);
  EXPECT_TRUE(units::is_open(6));
  EXPECT_EQ(units::file_name(6), "standard output");
  EXPECT_EQ(units::memory_text(6), "");
}

// The size limit of the process lowered for the life of the object, with
// SIGXFSZ ignored (as the program does), so that a write past it fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit old_ {};
  sighandler_t old_handler_;
};

TEST_F(Units, FailedWritesStopTheRunNamingTheFile) {
  // Past the file-size limit, on a full disk (/dev/full): whether the write,
  // a flush or the close meets the error, the run stops with the file's name
  // and the reason, and the unit is gone.
  struct Case {
    const char* what;
    const char* file;
    const char* reason;
    std::function<void(int)> act;
  };
  const std::string line(99, 'x');
  auto many_lines = [&](int u) {
    for (int k = 0; k < 2000; ++k) units::write_line(u, line);
  };
  const Case cases[] = {
      {"writes past the limit", "big.txt", "File too large", many_lines},
      {"full disk, writes", "/dev/full", "No space left on device", many_lines},
      {"full disk, flush", "/dev/full", "No space left on device",
       [](int u) {
         units::write_line(u, "one");
         units::flush(u);
       }},
      {"full disk, close", "/dev/full", "No space left on device",
       [](int u) {
         units::write_line(u, "one");
         units::close(u);
       }},
      {"full disk, unformatted", "/dev/full", "No space left on device",
       [](int u) {
         const std::vector<double> v(20000, 1.0);
         units::write_record(u, v.data(), v.size() * sizeof(double));
       }},
  };
  const FileSizeLimit limit(50000);
  for (const Case& c : cases) {
    const bool binary = std::string(c.what).find("unformatted") != std::string::npos;
    units::open(30, c.file, binary ? Form::Unformatted : Form::Formatted, Status::Replace);
    const std::string text = fatal_text([&] { c.act(30); });
    EXPECT_NE(
        text.find(std::string("Cannot write the file \"") + c.file + "\" (unit 30): " + c.reason),
        std::string::npos)
        << c.what << "\n"
        << text;
    EXPECT_FALSE(units::is_open(30)) << c.what;
  }
  EXPECT_LE(slurp("big.txt").size(), 50000u);
}

TEST_F(Units, AFailedLogStillLeavesTheMessageOnTheScreen) {
  const FileSizeLimit limit(1000);
  units::open(LOG, "outp.log", Form::Formatted, Status::Replace);
  units::line_buffered(LOG);
  const std::string text = fatal_text([] {
    for (int k = 0; k < 100; ++k) say(std::string(40, 'a'));
  });
  EXPECT_NE(text.find("Cannot write the file \"outp.log\" (unit 10): File too large"),
            std::string::npos)
      << text;
  EXPECT_FALSE(units::is_open(LOG));
}

// The array-size guard of the solver's routines: the layout's count against
// the array's, a negative count (a layout that overflowed) refused too.
TEST_F(Units, ShortArraysStopNamingRoutineAndArray) {
  struct Case {
    std::size_t have;
    int64_t want;
    const char* stop;  // nullptr: the array is long enough
  } cases[] = {{4, 4, nullptr},
               {4, 0, nullptr},
               {0, 0, nullptr},
               {3, 4, "NODE_DT: DT_NODE holds 3 entries, 4 are needed."},
               {8, -1, "NODE_DT: DT_NODE holds 8 entries, -1 are needed."}};
  for (const Case& c : cases) {
    const auto guard = [&] { need_entries(c.have, c.want, "NODE_DT", "DT_NODE"); };
    if (!c.stop) {
      EXPECT_NO_THROW(guard()) << c.have << " " << c.want;
      continue;
    }
    const std::string text = fatal_text(guard);
    EXPECT_NE(text.find(c.stop), std::string::npos) << text;
  }
}

TEST_F(Units, AtomicFilesHoldTheOldOrTheNewText) {
  spit("data.run", "old\n");
  auto write_new = [] {
    units::open(26, "data.run", Form::Formatted, Status::Atomic);
    units::write_line(26, "new");
  };
  // Closed: the new text replaces the old one in one step.
  write_new();
  EXPECT_EQ(slurp("data.run"), "old\n") << "the old file stays while the new one is written";
  units::close(26);
  EXPECT_EQ(slurp("data.run"), "new\n");
  EXPECT_FALSE(exists("data.run.tmp"));

  // A stop before the close, a close with Delete, a write that fails: the
  // new text is dropped and the file is the one before.
  spit("data.run", "old\n");
  write_new();
  EXPECT_TRUE(units::close_all());
  write_new();
  units::close(26, Disp::Delete);
  {
    const FileSizeLimit limit(100);
    units::open(26, "data.run", Form::Formatted, Status::Atomic);
    fatal_text([] {
      for (int k = 0; k < 10; ++k) units::write_line(26, std::string(40, 'n'));
      units::close(26);
    });
  }
  EXPECT_EQ(slurp("data.run"), "old\n");
  EXPECT_FALSE(exists("data.run.tmp"));
}

TEST_F(Units, ScratchFilesGoWhenTheRunStops) {
  units::open(20, "pl.run");
  units::set_scratch(20);
  units::write_line(20, "snapshot");
  units::open(21, "pl.res");
  units::write_line(21, "kept");
  EXPECT_TRUE(units::close_all());
  EXPECT_FALSE(exists("pl.run"));
  EXPECT_EQ(slurp("pl.res"), "kept\n");
}

// A scratch file of a fixed name: made behind its mark, read and rewound
// past it; a file of that name without the mark is a user's, refused and
// left as it was; one with the mark (an earlier run's) is made anew.
TEST_F(Units, MarkedScratchFilesAreReadPastTheirMarkAndUsersFilesRefused) {
  const char* mark = "scratch file tmp.mat";
  units::open_marked(30, "tmp.mat", mark);
  units::write_line(30, "a");
  units::write_line(30, "b");
  units::rewind(30);
  std::string l;
  ASSERT_EQ(units::read_line(30, l), Result::Ok);
  EXPECT_EQ(l, "a");
  EXPECT_EQ(units::record_number(30), 1);
  units::backspace(30);
  units::backspace(30);  // no further back than the first record
  ASSERT_EQ(units::read_line(30, l), Result::Ok);
  EXPECT_EQ(l, "a");
  units::close(30);
  EXPECT_EQ(slurp("tmp.mat"), "scratch file tmp.mat\na\nb\n");

  units::open_marked(30, "tmp.mat", mark);  // left by a run: made anew
  units::close(30);
  EXPECT_EQ(slurp("tmp.mat"), "scratch file tmp.mat\n");

  for (const char* user : {"my notes\n", "scratch file tmp.mat, no\n", "scratch file"}) {
    spit("tmp.mat", user);
    const std::string text = fatal_text([&] { units::open_marked(30, "tmp.mat", mark); });
    EXPECT_NE(text.find("The file \"tmp.mat\" of the working directory was not made by this "
                        "program,"),
              std::string::npos)
        << text;
    EXPECT_EQ(slurp("tmp.mat"), user);
    EXPECT_FALSE(units::is_open(30));
  }
  std::filesystem::create_symlink("elsewhere", "link.tmp");
  EXPECT_NE(fatal_text([&] { units::open_marked(31, "link.tmp", mark); }).find("link.tmp"),
            std::string::npos);
}

// A scratch file of the run alone: records go to and come back from a file
// that has no name in the directory, so a file of the name it reports (a
// user's) is left byte for byte, closing it with DELETE or by a stop
// removes nothing, and the directory holds no trace of it at any time.  The
// same holds where the file system makes no anonymous files and the file
// is a fresh name removed at once (a user's file of such a name stays).
TEST_F(Units, UnnamedScratchFilesLeaveTheirNamesFilesAlone) {
  struct Restore {
    ~Restore() { units::use_anonymous_files(true); }
  } restore;
  for (const bool anonymous : {true, false}) {
    SCOPED_TRACE(anonymous ? "anonymous files" : "fresh names removed at once");
    units::use_anonymous_files(anonymous);
    spit("bcds.tmp", "the user's own file\n");
    spit(".scratch-AAAAAA", "a user's file of the fallback's form\n");
    std::filesystem::create_directory("sub");
    const auto entries = [] {
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::recursive_directory_iterator("."))
        names.push_back(e.path().string());
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto before = entries();
    units::open_unnamed(23, "bcds.tmp");
    units::open_unnamed(29, "sub/case.tmp");
    units::open_unnamed(30, "frt.case", Form::Unformatted);
    units::set_scratch(23);
    EXPECT_EQ(units::file_name(23), "bcds.tmp");
    units::write_line(23, "1 2 3");
    units::write_line(23, "4 5 6");
    const double v[2] = {1.5, -2.0};
    units::write_record(30, v, sizeof v);
    units::write_line(29, "in sub");
    EXPECT_EQ(entries(), before);
    units::rewind(23);
    std::string l;
    ASSERT_EQ(units::read_line(23, l), Result::Ok);
    EXPECT_EQ(l, "1 2 3");
    units::backspace(23);
    ASSERT_EQ(units::read_line(23, l), Result::Ok);
    EXPECT_EQ(l, "1 2 3");
    units::write_line(23, "cut here");
    units::rewind(23);
    for (const char* want : {"1 2 3", "cut here"}) {
      ASSERT_EQ(units::read_line(23, l), Result::Ok);
      EXPECT_EQ(l, want);
    }
    EXPECT_EQ(units::read_line(23, l), Result::End);
    units::rewind(30);
    double back[2] = {};
    ASSERT_EQ(units::read_record(30, back, sizeof back), Result::Ok);
    EXPECT_EQ(back[1], -2.0);
    units::close(23, Disp::Delete);
    units::close(29);
    EXPECT_TRUE(units::close_all());  // unit 30 still open, as after a stop
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(slurp("bcds.tmp"), "the user's own file\n");
    EXPECT_EQ(slurp(".scratch-AAAAAA"), "a user's file of the fallback's form\n");
    // A directory that is not there: the stop names the file.
    EXPECT_NE(fatal_text([] { units::open_unnamed(31, "gone/case.tmp"); }).find("gone/case.tmp"),
              std::string::npos);
  }
}

// Until the steps begin, a failed run removes the files it created and only
// those: not the ones that were there before, not its log.
TEST_F(Units, AFailedRunRemovesTheFilesItCreatedBeforeItsSteps) {
  spit("pl.res", "earlier results\n");
  units::open(10, "outp.log", Form::Formatted, Status::Replace);
  units::set_kept(10);
  units::open(20, "case.tmp");
  units::open(21, "pl.res");
  units::open(22, "s9.case", Form::Binary);
  units::open(23, "data.case", Form::Formatted, Status::Atomic);
  units::close(22);
  units::write_line(23, "state");
  units::close(23);
  EXPECT_TRUE(units::close_all());
  units::remove_created_files();
  EXPECT_TRUE(exists("outp.log"));
  EXPECT_EQ(slurp("pl.res"), "earlier results\n");
  for (const char* f : {"case.tmp", "s9.case", "data.case", "data.case.tmp"})
    EXPECT_FALSE(exists(f)) << f;

  // Once the steps have begun, the run's files are its results.
  units::open(20, "case.tmp");
  units::keep_created_files();
  units::open(21, "view_00000001.pos");
  EXPECT_TRUE(units::close_all());
  units::remove_created_files();
  EXPECT_TRUE(exists("case.tmp"));
  EXPECT_TRUE(exists("view_00000001.pos"));
}

TEST_F(Units, ALineBufferedFileHoldsEachLineAsItIsWritten) {
  units::open(LOG, "outp.log", Form::Formatted, Status::Replace);
  units::line_buffered(LOG);
  units::write_line(LOG, "step 1");
  EXPECT_EQ(slurp("outp.log"), "step 1\n");
  units::write_line(LOG, "step 2");
  EXPECT_EQ(slurp("outp.log"), "step 1\nstep 2\n");
}

}  // namespace
}  // namespace rt
