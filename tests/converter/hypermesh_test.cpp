// HyperMesh ASCII to a deck: components as material numbers and surface
// ids, the deck header of 2D and 3D runs, and refused records.
#include <string>
#include <vector>

#include "converter/run.hpp"
#include "tests/converter/talvek_fixture.hpp"

namespace {

using talvek_test::Talvek;

// Two hexahedra side by side (x from 0 to 2) in components 5 and 7, and the
// x = 2 face of the second in component 7.
std::string two_hexahedra() {
  std::string t = "*filetype(ASCII)\n*version(2.1)\nBEGIN DATA\nBEGIN NODES\n";
  // Ids run fastest in x, then y, then z: the node at (x, y, z) gets 1 + x + 3y + 6z, so (2, 1, 1)
  // becomes 1 + 2 + 3 + 6 = 12. The connectivity below and the node line expected in hyp.node
  // depend on this order.
  for (int iz = 0; iz < 2; ++iz)
    for (int iy = 0; iy < 2; ++iy)
      for (int ix = 0; ix < 3; ++ix)
        t += "*node(" + std::to_string(1 + ix + 3 * iy + 6 * iz) + "," + std::to_string(ix) +
             ".0," + std::to_string(iy) + ".0," + std::to_string(iz) + ".0,0,0,0,0,0)\n";
  // The two elements share nodes 2, 5, 8 and 11. The quad names 3, 6, 12 and 9, a face that
  // belongs to the second element alone.
  return t +
         "END NODES\nBEGIN COMPONENTS\n*component(5,\"left\",0,11)\n*hexa8(1,208,1,2,5,4,7,8,11,10)\n"
         "*component(7,\"right\",0,11)\n*hexa8(2,208,2,3,6,5,8,9,12,11)\n*quad4(3,1,3,6,12,9)\n"
         "END COMPONENTS\nENDDATA\n";
}

// The dimension is left out, so each test appends its own dime line.
const std::string kKeys = "input = mesh.hm\noutpu = mesh.thr\nresu = hmas\n";

TEST_F(Talvek, ComponentsBecomeMaterialsAndSurfaceIds) {
  write_file("mesh.hm", two_hexahedra());
  write_file("cmd.msh", command(kKeys + "dime = 3d\n", "*wall\n7\n"));
  const auto out = run();
  ASSERT_EQ(out.status, 0) << out.screen;
  const std::string elem = read_file("hyp.elem");
  EXPECT_TRUE(
      has(elem, "**component(5,\"left\",0,11)\n       1, 5, 1\n       1,       2,       5,"))
      << elem;
  EXPECT_TRUE(has(elem, "**component(7,\"right\",0,11)\n       2, 7, 1\n")) << elem;
  EXPECT_TRUE(has(read_file("hyp.node"), "      12,2.0,1.0,1.0\n"));
  // Surface id 7 comes from the component that holds the quad. The line gives element 2, its face
  // 4, and the 1 that *wall writes.
  EXPECT_EQ(read_file("nas.face"), "       2,,, 4, 1\n");
  const std::string deck = read_file("mesh.thr");
  // The three expected lines are 9 + 27 + 16 = 52 characters, newlines included. Change the count
  // together with the text.
  EXPECT_EQ(deck.substr(0, 52), "**begin \nsolver = compressible flow\ndimension = 3d \n");
  EXPECT_TRUE(has(deck,
                  "*type \n1   ,  4, 1\n2   ,  4, 4\n3   ,  4, 7\n4   ,  4, 9\n*node coordinates \n"
                  "include = hyp.node\n"))
      << deck;
  EXPECT_TRUE(has(deck, "*face of boundary\ninclude = nas.face\n*enddata\n")) << deck;
}

TEST_F(Talvek, TwoDimensionalRecordsWriteATwoDimensionalHeader) {
  // These records come without the BEGIN and END lines of the 3D mesh. The PLOTEL segment follows
  // component 3 and carries no component number of its own, yet *farfi finds it under 3.
  write_file("mesh.hm",
             "*node(1,0.0,0.0,0.0,0,0,0,0,0)\n*node(2,1.0,0.0,0.0,0,0,0,0,0)\n"
             "*node(3,1.0,1.0,0.0,0,0,0,0,0)\n*node(4,0.0,1.0,0.0,0,0,0,0,0)\n"
             "*component(3,\"plate\",0,11)\n*quad4(1,1,1,2,3,4)\nPLOTEL  9       1       2\n");
  write_file("cmd.msh", command(kKeys + "dime = 2d\n", "*farfi\n3\n"));
  const auto out = run();
  ASSERT_EQ(out.status, 0) << out.screen;
  const std::string deck = read_file("mesh.thr");
  EXPECT_TRUE(has(deck, "dimension = 2d \n")) << deck;
  EXPECT_TRUE(has(deck, "*type \n1   ,  2, 1\n2   ,  2, 10\n*node")) << deck;
  // Segment 1-2 is edge 1 of quad 1, and the last column is 0 for *farfi where *wall gives 1.
  EXPECT_EQ(read_file("nas.face"), "       1,,, 1, 0\n");
}

TEST_F(Talvek, BadRecordsStopNamingTheLine) {
  struct Case {
    const char* what;
    std::string record;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a hexahedron of seven nodes", "*hexa8(3,208,1,2,3,4,5,6,7)\n",
       "The record in line 24 of mesh.hm has 7 node ids; a hexa8 record has 8:"},
      {"a node without a point", "*node(13,1,2.0,3.0,0,0,0,0,0)\n",
       "The record in line 24 of mesh.hm is a node record without its id and three coordinates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    std::string hm = two_hexahedra();
    // Inserting before END COMPONENTS keeps the bad record inside component 7, after complete
    // nodes and elements.
    hm.insert(hm.find("END COMPONENTS"), c.record);
    write_file("mesh.hm", hm);
    write_file("cmd.msh", command(kKeys + "dime = 3d\n"));
    const auto out = run();
    EXPECT_EQ(out.status, 1);
    EXPECT_TRUE(has(out.screen, c.message)) << out.screen.substr(out.screen.size() - 800);
  }
}

}  // namespace
