// What the families on the frontal solver (implicit and explicit
// incompressible, heat, user equations, grid smoothing) share: the mesh
// arrays and their place in WORK, the store rule, the memory report, the
// boundary flags and the time loop.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "solver/common/work_layout.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/frontal/frontal.hpp"
#include "solver/mesh/replay.hpp"

namespace tharsil {

// --------------------------------------------------------- mesh arrays ---

// The arrays every frontal family lays out, in IADR order; a family's own
// arrays stand after the face lists (`before_state`) or after NODE_DOF
// (`after_dofs`), and the coefficient store closes the layout.
struct FrontalMesh {
  std::span<int32_t> ibn;         // wall flags, then IBCD blocks, then the no-slip block
  std::span<int32_t> ifr;         // far-field flags, then IBCD blocks
  std::span<int32_t> elem_table;  // ELEM_TABLE: blocks of NEM words
  std::span<int32_t> face_elem, face_side, face_type;  // BFACE_LIST
  std::span<double> state;                             // node values, IDEF per node, then one block
  std::span<double> eq_sol;                            // the frontal solver's unknowns
  std::span<int32_t> node_list;                        // NODE_LIST
  std::span<int32_t> bc_flags;   // 1 where a node value is prescribed, IDEF per node
  std::span<int32_t> node_last;  // node use in the replay, NODE_LAST after it
  std::span<double> coord;       // IDIM per node
  std::span<int32_t> elem_map, node_map, node_inv, node_num;
  std::span<double> yavg, normals;
  std::span<int32_t> node_dof;  // unknown counts, then running totals
  std::span<double> store;      // the element coefficient store

  StoreArrays store_arrays() const {
    return {coord, node_list, elem_table, yavg, store, element_use(C)};
  }
  ReplayArrays replay_arrays() const {
    return mesh_replay_arrays(*this, coord, node_last, state, flow_kind(C));
  }
};

// The words a family gives the mesh arrays where they differ from the
// views' own (`own`: IR(count) integers, NDOUB words a double).
struct FrontalWords {
  static constexpr int64_t own = -1;
  int64_t elem_blocks = 5;  // blocks of ELEM_TABLE
  int64_t ifr = own, elem_table = own, state = own, eq_sol = own, node_last = own, coord = own,
          yavg = own, normals = own, node_dof = own;
};

// The rows of a frontal family's layout: the mesh arrays with `words`, the
// family's rows at their places (entries numbered here), and after NODE_LIST's
// flags and node-use words the NCONN words no array takes, kept so that every
// later address and the memory figures stay as the layout always had them.
template <class V>
std::vector<Slice<V>> frontal_rows(const FrontalWords& words,
                                   std::initializer_list<Slice<V>> before_state = {},
                                   std::initializer_list<Slice<V>> after_dofs = {}) {
  const int64_t n = C.INODE, e = C.NEM, dim = C.IDIM, bcd = C.IBCD, idef = C.IDEF;
  std::vector<Slice<V>> rows;
  auto add = [&](Slice<V> s, int64_t w = FrontalWords::own) {
    s.entry = static_cast<int>(rows.size()) + 1;
    if (w != FrontalWords::own) s.words = w;
    rows.push_back(s);
  };
  add(ints<V>(0, &V::ibn, (bcd + 2) * n));
  add(ints<V>(0, &V::ifr, (bcd + 1) * n), words.ifr);
  add(ints<V>(0, &V::elem_table, words.elem_blocks * e), words.elem_table);
  add(ints<V>(0, &V::face_elem, C.NFACE));
  add(ints<V>(0, &V::face_side, C.NFACE));
  add(ints<V>(0, &V::face_type, C.NFACE));
  for (const Slice<V>& s : before_state) add(s);
  add(reals<V>(0, &V::state, (idef + 1) * n), words.state);
  add(reals<V>(0, &V::eq_sol, (idef + 1) * n), words.eq_sol);
  add(ints<V>(0, &V::node_list, C.NCONN));
  add(ints<V>(0, &V::bc_flags, (idef + 1) * n));
  add(ints<V>(0, &V::node_last, 2 * n), words.node_last);
  add(Slice<V>{0, nullptr, nullptr, 0, IR(C.NCONN)});
  add(reals<V>(0, &V::coord, dim * n), words.coord);
  add(ints<V>(0, &V::elem_map, C.NEMAX));
  add(ints<V>(0, &V::node_map, C.NOMAX));
  add(ints<V>(0, &V::node_inv, C.NOMAX));
  add(ints<V>(0, &V::node_num, C.NOMAX));
  add(reals<V>(0, &V::yavg, e), words.yavg);
  add(reals<V>(0, &V::normals, 2 * dim * n), words.normals);
  add(ints<V>(0, &V::node_dof, 2 * n), words.node_dof);
  for (const Slice<V>& s : after_dofs) add(s);
  return rows;
}

// IADR entry of the coefficient store of a layout of `rows` rows, and the
// entry of the first word after it (NLAST).
constexpr int store_entry(std::size_t rows) { return static_cast<int>(rows) + 1; }
constexpr int end_entry(std::size_t rows) { return static_cast<int>(rows) + 2; }

// The views of the rows (the rows without a view apart) and of the store:
// one double when it is recomputed, else NCON (at least one).
template <class V>
void frontal_views(const std::vector<Slice<V>>& rows, V& v) {
  std::vector<Slice<V>> viewed;
  viewed.reserve(rows.size());
  for (const Slice<V>& s : rows)
    if (s.ints || s.reals) viewed.push_back(s);
  take_views<V>(viewed, v);
  const int64_t doubles = C.NSTOR == 2 ? 1 : std::max<int64_t>(C.NCON, 1);
  v.store = rt::WORK.doubles(iadr(store_entry(rows.size())), doubles);
}

// ---------------------------------------------- store and memory report ---

// How a family sizes its coefficient store (plan_store's rule): the words
// kept free above it, whether it may be recomputed per element (MEMORY 2),
// whether a streamed store's buffer is fitted to the free words or stays at
// the preset NTOL x 500 (400 in 3D) records, and whether a fitted buffer is
// held at the preset so that the frontal arrays fit after it.
struct FrontalStoreRule {
  int64_t reserve = 0;
  bool recompute = true;
  bool fit_buffer = true;
  bool cap_at_preset = false;
  int64_t least_words = 0;  // the store slice takes at least these words
};

// How the memory report reads: the width of the IADR trace, and the words
// the "store all shape function" line counts beside the store itself.
struct FrontalReport {
  int trace_width = 8;
  bool store_after_start = false;  // the store line counts the arrays before it and 1000 more
  bool short_form = false;         // the grid run's: NSTOR and the words used only
  std::string_view gap = " ";      // the line before each block of the report
  bool silent = false;             // a layout that goes on after it reports for both
};

// The layout of a frontal family: IADR of the rows and the store, NSTOR,
// NSHPBF, NCON, NEQT, NLAST, LOFRNT, MEMUSE; the memory report; the stop
// when WORK is too small.  Returns NLAST.
template <class V>
int frontal_layout(const std::vector<Slice<V>>& rows, const FrontalStoreRule& store,
                   const FrontalReport& report);
int lay_out_store(std::size_t rows, int64_t start, const FrontalStoreRule& store,
                  const FrontalReport& report);

template <class V>
int frontal_layout(const std::vector<Slice<V>>& rows, const FrontalStoreRule& store,
                   const FrontalReport& report) {
  const int64_t start = lay_out<V>(rows, end_entry(rows.size()) + 7);
  return lay_out_store(rows.size(), start, store, report);
}

// ------------------------------------------------------------- set-up ---

// The boundary flags of the nodes from the wall and far-field sides, and
// the boundary-node table when the deck asks for it (ISAVNM 1).
void frontal_boundary_flags(const FrontalMesh& m);

// ----------------------------------------------------------- the loop ---

// One family's time loop.  A step is one explicit step or one pass of the
// frontal solver.  A stop signal ends the loop when the step it came in has
// ended: `finish` writes the last outputs (the restart file among them) as
// at the end of a run, and the run stops with "Run stopped by SIGxxx after
// step N; its restart file is written." and the signal's exit status.
struct FrontalLoop {
  // NDT runs as a counted loop: no step when ITER < 1, and ITER + 1 after
  // the last when the steps run out; otherwise the first step always runs
  // and NDT stays at the last step.
  bool counted = false;
  std::function<bool()> step;             // true when the run has converged
  std::function<void(bool last)> output;  // every NPRINT-th step; last: NDT is ITER
  std::function<void()> finish;           // after the loop
};
void frontal_march(const FrontalLoop& loop);

// The step table of the implicit incompressible and grid runs: its head and
// the line of NDT, DRMAX at NODRMX, QMAX at `qmax_node`, RL2NRM at NODL2 and
// RESMAX, on the screen and then in the log.
void frontal_step_table(int32_t qmax_node);
// Banner lines, each as a list-directed line, on the screen and then in the
// log.
void frontal_banner(std::initializer_list<const char*> lines);

}  // namespace tharsil
