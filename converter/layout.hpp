// The import layout of the work array: seventeen integer arrays located by
// IADR, each rounded to an even number of words, and the memory report.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace talvek {

// Arrays of the layout, in order (1-based, as IADR numbers them).
enum Array : int {
  ELEM_TABLE = 1,       // 5 blocks of nem words: node count, -, start pointer, id, -
  ELEM_NODES = 2,       // node indices of the volume elements
  SURF_WORK = 3,        // one word per surface element
  SURF_ID = 4,          // surface id
  SURF_NPE = 5,         // node count
  SURF_NODES = 6,       // node ids, nface_vtx_max slots each
  SURF_FAR = 7,         // far-field flag
  SURF_WALL = 8,        // wall flag
  SURF_DRAG = 9,        // force-integration flag
  SURF_SLIP = 10,       // slip flag
  NODE_ELEM_PTR = 11,   // node-element adjacency counters, 3 per node
  NODE_ELEM_LIST = 12,  // node-element adjacency list
  NODE_MATERIAL = 13,   // material id of each node
  SWITCH_1 = 14,        // three arrays of the property-id switch count (reserved)
  SWITCH_2 = 15,
  SWITCH_3 = 16,
  GRID_INDEX = 17,  // node index of each grid id 0..max_id
  ARRAYS = 17,
};

// IADR(1..ARRAYS+1): array k runs from IADR(k) to IADR(k+1) - 1.
extern std::array<int64_t, ARRAYS + 2> IADR;
extern int64_t Memend;

// The rounded length of n words: the smallest multiple of NDOUB above n.
int64_t rounded(int64_t n);

// Lays out the arrays from the counts of the import, checks the memory
// (MESAG1) and prints the report.
void ADRES_NEW();
// Prints the pointer table when asked; stops when the layout does not fit.
void MESAG1();

// Array k as integers, its full length.
std::span<int32_t> array(Array k);

}  // namespace talvek
