#include "tests/mesh/replay_harness.hpp"

#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/driver/deck.hpp"

namespace mesh_test {

using tharsil::C;

namespace {

// Hands out consecutive slices of WORK, doubles on odd word offsets.
struct Allocator {
  int64_t next = 1;
  std::span<int32_t> ints(int64_t n) {
    auto s = rt::WORK.ints(next, n);
    next += n;
    return s;
  }
  std::span<double> doubles(int64_t n) {
    if (next % 2 == 0) ++next;
    auto s = rt::WORK.doubles(next, n);
    next += 2 * n;
    return s;
  }
};

}  // namespace

SetupLayout lay_out_work() {
  rt::WORK.clear();
  Allocator a;
  const int64_t inode = C.INODE, nem = C.NEM;
  SetupLayout w;
  auto& r = w.arrays;
  r.elem_table = a.ints(7 * nem);  // five blocks and the two wing blocks
  r.node_list = a.ints(C.NCONN);
  r.elem_map = a.ints(C.NEMAX);
  r.node_coord = a.doubles((C.IDIM + 2) * inode);
  r.node_map = a.ints(C.NOMAX);
  r.node_inv = a.ints(inode);
  r.node_number = a.ints(inode);
  r.node_use = a.ints(2 * inode);
  r.faces = {a.ints(C.NFACE), a.ints(C.NFACE), a.ints(C.NFACE)};
  r.plane_factor = a.doubles(C.NPLANE);
  r.plane_zloc = a.doubles(C.NPLANE);
  r.peri_pairs = a.ints(2 * int64_t{C.NPERI});
  // the rows and the two words per node the boundary conditions address after them
  const int64_t words = (C.KMIDEF + 2) * inode;
  r.node_state = a.doubles(words);
  r.kind = tharsil::flow_kind(tharsil::C);
  w.bc_fixed = a.ints(words);
  w.ibn = a.ints(2 * inode);
  w.ifr = a.ints(2 * inode);
  w.normals = a.doubles(2 * C.IDIM * inode);
  return w;
}

tharsil::MeshReadState run_setup(SetupLayout& w) {
  auto& r = w.arrays;
  r.kind = tharsil::flow_kind(tharsil::C);
  tharsil::MeshReadState st = tharsil::replay_cards(r);
  tharsil::RENUM_ELEM(r.node_list, r.elem_table, r.node_map, st);
  tharsil::BCDSBAK(r.node_state, w.bc_fixed, w.ibn, w.ifr, r.node_map, w.normals, r.kind);
  return st;
}

void DeckFixture::read_deck(const std::string& text) {
  write_file("case.thr", text);
  keyboard("1\n");
  tharsil::READ_DECK();
}

}  // namespace mesh_test
