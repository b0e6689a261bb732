// The layout of an incompressible run's arrays in WORK (the explicit run
// lays its own arrays out after these).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "solver/common/globals.hpp"
#include "solver/frontal_family/incompressible.hpp"

namespace tharsil {

namespace {

// The mesh arrays with the words this layout gives them; the store follows.
std::vector<Slice<IncArrays>> inc_rows() {
  const int64_t n = C.INODE, bcd = C.IBCD, w = int64_t{C.NDOUB} * n;
  FrontalWords words;
  words.elem_blocks = C.IELMAT + 4;
  words.ifr = std::max(bcd == 1 ? w : IR(n), IR((bcd + 1) * n));
  words.node_last = w;
  words.node_dof = w;
  return frontal_rows<IncArrays>(words);
}

}  // namespace

// The store: MEMORY 2 recomputes; MEMORY 1 or too little room streams
// through unit 27 with a buffer fitted to the free words less three
// integers per node, held at the preset buffer so that the frontal arrays
// fit after it; otherwise every record in WORK.
void INCO_ADRS() {
  frontal_layout(inc_rows(),
                 FrontalStoreRule{.reserve = 3 * int64_t{C.INODE},
                                  .recompute = true,
                                  .fit_buffer = true,
                                  .cap_at_preset = true,
                                  .least_words = 2},
                 FrontalReport{.trace_width = 8,
                               .store_after_start = true,
                               .gap = "",
                               .silent = C.is_explicit_incompressible()});
}

IncArrays inco_arrays() {
  IncArrays a;
  frontal_views(inc_rows(), a);
  return a;
}

}  // namespace tharsil
