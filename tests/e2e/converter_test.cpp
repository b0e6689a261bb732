// The converter as a user runs it: talvek turns a NASTRAN file into a deck,
// and tharsil reads that deck as it stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/run_program.hpp"

namespace {

using e2e::Sandbox;

std::string talvek_bin() {
  const char* p = std::getenv("TALVEK_BIN");
  return p ? p : TALVEK_BIN_DEFAULT;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A unit cube of two hexahedra (x from 0 to 1 in two layers) with a quad on
// each outer face: far field at x = 0 and x = 1, walls elsewhere.
std::string cube() {
  std::string t = "$ two hexahedra\nBEGIN BULK\n";
  int id = 0;
  for (int iz = 0; iz < 2; ++iz)
    for (int iy = 0; iy < 2; ++iy)
      for (int ix = 0; ix < 3; ++ix)
        t += "GRID," + std::to_string(++id) + ",," + std::to_string(0.5 * ix) + "," +
             std::to_string(iy) + ".," + std::to_string(iz) + ".\n";
  t += "CHEXA,1,1,1,2,5,4,7,8\n+,11,10\nCHEXA,2,1,2,3,6,5,8,9\n+,12,11\n";
  t += "CQUAD4,10,3,1,4,10,7\nCQUAD4,11,3,3,6,12,9\n";                       // x = 0, x = 1
  t += "CQUAD4,12,4,1,2,5,4\nCQUAD4,13,4,2,3,6,5\nCQUAD4,14,4,7,8,11,10\n";  // z = 0, z = 1
  t += "CQUAD4,15,4,8,9,12,11\nENDDATA\n";
  return t;
}

const std::string kCommand =
    "*title\ntwo hexahedra\n*exect\ninput = cube.nas\noutpu = cube.thr\nresu = cfdinp\n"
    "solv = mesh\ndime = 3d\n*farfield\n3\n*wall\n4\n*end\n";

TEST(Converter, TharsilReadsTheDeckTalvekWrites) {
  Sandbox box;
  box.write("cube.nas", cube());
  box.write("cmd.msh", kCommand);
  const auto t = box.run(talvek_bin(), "1\n");
  ASSERT_EQ(t.status, 0) << t.screen;
  EXPECT_TRUE(has(t.screen, "Exit TALVEK.exe")) << t.screen;
  EXPECT_TRUE(has(box.read("gap.log"), "Total boundary elements =            6"));
  EXPECT_EQ(box.read("nas.face"),
            "       1,,, 6, 0\n       2,,, 4, 0\n       1,,, 1, 1\n       2,,, 1, 1\n"
            "       1,,, 2, 1\n       2,,, 2, 1\n");
  for (const char* scratch : {"tmp.nast", "tmp.surf", "tmp.tet", "tmp.bcd", "tmp.mat", "tmp.cnt"})
    EXPECT_FALSE(box.exists(scratch)) << scratch;
  const auto s = box.run(e2e::tharsil_bin(), "cube.thr\n", {{"KVEL", box.dir()}});
  ASSERT_EQ(s.status, 0) << s.screen;
  EXPECT_TRUE(has(s.screen, "Total number of nodes, INODE=          12")) << s.screen;
  EXPECT_TRUE(has(s.screen, "Total number of elements =        2")) << s.screen;
  EXPECT_TRUE(has(s.screen, "Total number of boundary elements =        6")) << s.screen;
  EXPECT_FALSE(has(s.screen, "*****")) << s.screen;
}

TEST(Converter, AFailedConversionLeavesADeckTharsilRefuses) {
  Sandbox box;
  std::string nas = cube();
  nas.insert(nas.find("ENDDATA"), "CQUAD4,16,4,1,2,3,6\n");  // off the mesh
  box.write("cube.nas", nas);
  box.write("cmd.msh", kCommand);
  const auto t = box.run(talvek_bin(), "1\n");
  EXPECT_EQ(t.status, 1);
  EXPECT_TRUE(has(t.screen, "The surface element in line 25 of cube.nas (nodes 1 2 3 6)"))
      << t.screen;
  EXPECT_EQ(box.read("cube.nas"), nas);
  EXPECT_FALSE(has(box.read("cube.thr"), "*enddata"));
  const auto s = box.run(e2e::tharsil_bin(), "cube.thr\n", {{"KVEL", box.dir()}});
  EXPECT_EQ(s.status, 1) << s.screen;
}

}  // namespace
