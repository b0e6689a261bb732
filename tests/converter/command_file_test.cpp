// The command file: labels and their end, the sections and their tables,
// the "*exect" keys, the choice of the file, and the runs it refuses.
#include <string>
#include <vector>

#include "converter/run.hpp"
#include "tests/converter/talvek_fixture.hpp"

namespace {

using talvek::R;
using talvek_test::Talvek;

constexpr const char* kTet =
    "GRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nGRID,3,,0.,1.,0.\nGRID,4,,0.,0.,1.\n"
    "CTETRA,1,5,1,2,3,4\nCTRIA3,2,3,1,2,3\n";
constexpr const char* kKeys = "input = tet.nas\noutpu = tet.thr\nresu = cfdinp\ndime = 3d\n";

TEST_F(Talvek, SectionsFillTheirTablesAndEndWhereTheirRulesSay) {
  struct Case {
    const char* what;
    std::string text;
    int status;
    std::vector<std::string> screen;
    void (*check)();
  };
  const std::vector<Case> cases = {
      {"far-field ids over two lines",
       command(kKeys, "*farfield\n 12 13\n14\n"),
       0,
       {" kfar=   3 nfarst=      14", "Total number of farfield property id =            3"},
       [] {
         EXPECT_EQ(R.nfarsf, (std::vector<int32_t>{12, 13, 14}));
       }},
      {"two title lines keep the second",
       "*title\nfirst\nsecond\n*exect\n" + std::string(kKeys) + "*end\n",
       0,
       {},
       [] { EXPECT_EQ(talvek::trim_right(R.TITLE_TEXT), "second"); }},
      {"a ** line ends a wall section; the ids after it are no label",
       command(kKeys, "*wall\n3\n** walls\n4\n"),
       1,
       {"in namfnd, ach = ", "(line 11 of cmd.msh)"},
       [] {}},
      {"*END in capitals is no end label",
       command(kKeys).substr(0, command(kKeys).size() - 5) + "*END\n",
       1,
       {"The variable of following line is not defined !", " in namfnd, ach = *end"},
       [] {}},
      {"*ENDDATA ends the command file",
       command(kKeys, "*farfi\n3\n").substr(0, 0) + "*exect\n" + kKeys + "*ENDDATA\n*farfi\n3\n",
       0,
       {},
       [] { EXPECT_TRUE(R.nfarsf.empty()); }},
      {"the end of the file ends it as *end does",
       "*exect\n" + std::string(kKeys) + "*slip\n7\n",
       0,
       {"Total number of slip surface =   1"},
       [] { EXPECT_EQ(R.nslip, (std::vector<int32_t>{7})); }},
      {"a slip section without data",
       command(kKeys, "*slip\n*wall\n3\n"),
       0,
       {"Total number of slip surface =   0"},
       [] { EXPECT_EQ(R.nwalsf, (std::vector<int32_t>{3})); }},
      {"*visc passes over its lines",
       command(kKeys, "*visc\n1 2 3\nmu = 1.0\n*drag\n3 4\n"),
       0,
       {" kdrag=           2  ndrasf=           4"},
       [] {
         EXPECT_EQ(R.ndrasf, (std::vector<int32_t>{3, 4}));
       }},
      {"boundary-condition triples, names cut to 8 characters",
       command(kKeys, "*bcdsrf\nTemperature 3 300.0 u 4 0.0\n"),
       0,
       {},
       [] {
         ASSERT_EQ(R.bcd.size(), 2u);
         EXPECT_EQ(R.bcd[0].name, "temperat");
         EXPECT_EQ(R.bcd[0].id, 3);
         EXPECT_EQ(R.bcd[0].value, 300.0);
         EXPECT_EQ(R.bcd[1].name, "u");
       }},
      {"a triple without its value",
       command(kKeys, "*bcdsrf\nu 3 0\n"),
       1,
       {"A boundary-condition line gives a name, a surface id and a value", "(line 9 of cmd.msh)"},
       [] {}},
      {"an include line ends the wall section; the next line is a label",
       command(kKeys, "*wall\n5\ninclude = Walls.dat\n*slip\n8\n"),
       0,
       {},
       [] {
         EXPECT_EQ(R.nwalsf, (std::vector<int32_t>{5, 6, 7}));
         EXPECT_EQ(R.nslip, (std::vector<int32_t>{8}));
       }},
      {"an include file without its end line goes back to the command file",
       command(kKeys, "*wall\ninclude = open.dat\n9\n"),
       0,
       {},
       [] {
         EXPECT_EQ(R.nwalsf, (std::vector<int32_t>{6, 9}));
       }},
      {"an include file outside the working directory",
       command(kKeys, "*wall\ninclude = ../walls.dat\n"),
       1,
       {"The file name \"../walls.dat\" leads outside the working directory"},
       [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    write_file("cmd.msh", c.text);
    write_file("tet.nas", kTet);
    write_file("Walls.dat", "6\n7\n*\n");
    write_file("open.dat", "6\n");
    const auto out = run();
    EXPECT_EQ(out.status, c.status)
        << out.screen.substr(out.screen.size() > 2000 ? out.screen.size() - 2000 : 0);
    for (const std::string& s : c.screen)
      EXPECT_TRUE(has(out.screen, s)) << s << "\n" << out.screen;
    c.check();
  }
}

TEST_F(Talvek, SurfaceTablesStopAtTheir201stEntry) {
  std::string ids, triples;
  for (int k = 1; k <= 200; ++k) {
    ids += std::to_string(k) + (k % 20 == 0 ? "\n" : " ");
    triples += "u " + std::to_string(k) + " 0.0\n";
  }
  struct Case {
    const char* what;
    std::string rest;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"200 far-field ids fit", "*farfi\n" + ids, 0, ""},
      {"the 201st far-field id", "*farfi\n" + ids + "201\n", 1,
       "The far-field section (*farfi) lists more than 200 surface ids: id 201 does not fit,"},
      {"the 201st wall id, from a second section", "*wall\n" + ids + "*wall\n1\n", 1,
       "The wall section (*wall) lists more than 200 surface ids"},
      {"the 201st force id", "*drag\n" + ids + "1\n", 1, "The force section (*drag) lists more"},
      {"the 201st slip id", "*slip\n" + ids + "1\n", 1, "The slip section (*slip) lists more"},
      {"the 201st boundary-condition triple", "*bound\n" + triples + "v 1 1.0\n", 1,
       "The boundary-condition section (*bcdsr) holds more than 200 entries,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    write_file("cmd.msh", command(kKeys, c.rest));
    write_file("tet.nas", kTet);
    const auto out = run();
    EXPECT_EQ(out.status, c.status);
    if (!c.message.empty()) {
      EXPECT_TRUE(has(out.screen, c.message)) << out.screen.substr(out.screen.size() - 1500);
    }
  }
}

TEST_F(Talvek, ExectKeysAndValues) {
  struct Case {
    const char* what;
    std::string keys;
    void (*check)();
  };
  const std::vector<Case> cases = {
      {"gmsh_post", "resu = gmsh_post\n", [] { EXPECT_EQ(R.ioptn, 72); }},
      {"gmsh_pressure is gmsh_pre", "resu = gmsh_pressure\n", [] { EXPECT_EQ(R.ioptn, 71); }},
      {"gmshx is gmsh", "resu = gmshx\n", [] { EXPECT_EQ(R.ioptn, 7); }},
      {"results is resu; 3D is 3d", "results = hmas\ndime = 3D\n",
       [] {
         EXPECT_EQ(R.ioptn, 9);
         EXPECT_EQ(R.idim, 3);
       }},
      {"4d leaves the dimension", "dime = 2d\ndime = 4d\n", [] { EXPECT_EQ(R.idim, 2); }},
      {"scale is scal; a value without a point is its number", "scale = 2\n",
       [] { EXPECT_EQ(R.SCALAR, 2.0); }},
      {"sca is no key", "sca = 2.0\n", [] { EXPECT_EQ(R.SCALAR, 1.0); }},
      {"file names keep their case and are read whole; a repeated key replaces",
       "input = tet.nas\ninput = Long_Mesh_Name.NAS\noutput = Deck.Thr\n",
       [] {
         EXPECT_EQ(R.input_file, "Long_Mesh_Name.NAS");
         EXPECT_EQ(R.output_file, "Deck.Thr");
       }},
      {"solver and form words", "solv = comp\nform = exte\naddr = on\n",
       [] {
         EXPECT_EQ(R.icomp, 2);
         EXPECT_EQ(R.ifomt, 2);
         EXPECT_EQ(R.iadres, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    write_file("cmd.msh", "*exect\n" + c.keys + "*end\n");
    write_file("tet.nas", kTet);
    write_file("Long_Mesh_Name.NAS", kTet);
    run();
    c.check();
  }
}

TEST_F(Talvek, RunsThatConvertNothingOrWouldOverwriteAFileAreRefused) {
  struct Case {
    const char* what;
    std::string keys;
    std::string keyboard;
    std::string message;
  };
  const std::string in = "input = tet.nas\n", out = "outpu = tet.thr\n";
  const std::vector<Case> cases = {
      {"no resu", in + out, "1\n", "its \"*exect\" section needs the key resu"},
      {"an unknown resu", in + out + "resu = nastranx\n", "1\n",
       "resu = nastranx names no conversion"},
      {"cfdres", in + out + "resu = cfdres\n", "1\n", "resu = cfdres converts nothing"},
      {"no input", out + "resu = cfdinp\n", "1\n", "needs the key input."},
      {"no outpu", in + "resu = cfdinp\n", "1\n", "needs the key outpu."},
      {"outpu is the input", in + "outpu = ./tet.nas\nresu = cfdinp\n", "1\n",
       "The output file \"./tet.nas\" (key outpu) is the input file (key input);"},
      {"outpu is the command file", in + "outpu = cmd.msh\nresu = cfdinp\n", "1\n",
       "is the command file;"},
      {"outpu is the log", in + "outpu = gap.log\nresu = hmas\n", "1\n", "is the log of the run;"},
      {"outpu is a file the conversion writes", in + "outpu = nas.node\nresu = cfdinp\n", "1\n",
       "is a file this conversion writes;"},
      {"outpu outside the working directory", in + "outpu = ../tet.thr\nresu = cfdinp\n", "1\n",
       "The file name \"../tet.thr\" leads outside the working directory"},
      {"an absolute input", "input = /etc/hostname\n" + out + "resu = cfdinp\n", "1\n",
       "The file name \"/etc/hostname\" leads outside the working directory"},
      {"a missing input, the keyboard at its end", "input = none.nas\n" + out + "resu = cfdinp\n",
       "1\n", "End of keyboard input while waiting for the name of an existing file"},
      {"a missing input six times", "input = none.nas\n" + out + "resu = cfdinp\n",
       "1\na\nb\nc\nd\ne\n", "The file named \"e\" does not exist !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    write_file("cmd.msh", "*exect\n" + c.keys + "*end\n");
    write_file("tet.nas", kTet);
    const auto o = run(c.keyboard);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(has(o.screen, c.message))
        << o.screen.substr(o.screen.size() > 1500 ? o.screen.size() - 1500 : 0);
    EXPECT_EQ(read_file("tet.nas"), kTet);
    EXPECT_FALSE(exists("tet.thr"));
    EXPECT_FALSE(exists("nas.node"));
  }
}

TEST_F(Talvek, TheCommandFileIsChosenFromTheList) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string keyboard;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"a number picks the name", {"a.msh", "b.MSH", "c.thr"}, "2\n", "b.MSH"},
      {"an answer outside the list is asked again", {"a.msh", "b.msh"}, "7\n0\n?1\n1\n", "a.msh"},
      {"a name answers too, listed or not", {"a.msh", "other.cmd"}, "other.cmd\n", "other.cmd"},
      {"a missing name is asked again", {"a.msh"}, "nofile\nb.cmd\n", "b.cmd"},
      {"no command file: the name is asked", {"b.cmd"}, "b.cmd\n", "b.cmd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    for (const std::string& f : c.files) write_file(f, "*exect\n*end\n");
    write_file("b.cmd", "*exect\n*end\n");
    const auto o = run(c.keyboard);
    EXPECT_EQ(R.command_file, c.chosen) << o.screen;
    EXPECT_TRUE(has(o.screen, "its \"*exect\" section needs the key resu")) << o.screen;
  }
}

}  // namespace
