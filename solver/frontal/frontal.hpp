// The frontal equation solver shared by the implicit families.
//
// Unknowns are numbered node by node, and within a node in the order of its
// unknowns; NODE_DOF holds the counts (INODE words) and then the running
// totals T(i) (INODE words), so node i owns equations T(i-1)+1 .. T(i).  The
// system is assembled element by element into a dense front; an equation
// leaves the front (eliminated, and stored when free) after the last element
// that touches it, and a back substitution over the stored equations
// overwrites the free unknowns of EQ_SOL.
//
// Road of one system: the family's unknown table, LAST_ELEM, layout stage 1,
// FRONT_INIT, FRONT_SIZE, layout stage 2, then one driver call per solve.
// All positions and equation numbers in the front lists are 1-based.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "solver/element/coefficient_store.hpp"

namespace tharsil {

// Figures of the system being solved (set by the family and the pre-pass,
// read by the layout and the drivers).  They are those of the last system
// prepared until a solve makes those of its own system current again (each
// system keeps a copy from its layout).
struct FrontFigures {
  int32_t NTDOF = 0;               // unknowns of the system
  int32_t MAXDEF = 0;              // most unknowns of one node
  int32_t MAXWAV = 0;              // widest front, plus one
  int64_t KEL = 0;                 // doubles of every stored equation record
  int64_t KELIMI = 0;              // stored equations, plus two
  int64_t KELCOR = 0;              // doubles of the in-core store block
  int32_t IFDISK = 0;              // 1 when the store spills to the frt file
  int32_t MAXNEQ = 0;              // most equations of one element
  int32_t WIDEST_STORED = 0;       // widest front at which a free equation is stored
  std::array<int64_t, 6> LFRNT{};  // LFRNT(1..6) at [0..5], WORK words
  int64_t MEMUSE = 0;              // words in use after the last layout stage
  int32_t IMATL = 0, NELUSR = 0;   // long-form drivers: material switch, element material
  int32_t LOCATION = 0;            // equation of the largest change of the last solve
};
inline FrontFigures FR;

// The element order of the elimination that FRONT_SIZE chose for a system,
// when it renumbered: its front is clearly narrower than the deck's (a
// fifth at least, and less work).  A renumbering changes only the order of
// the eliminations, so the answers are the same to rounding; elements keep
// their numbers in every message.  The records streamed from their file
// (NSTOR = 1) keep the deck's order.  A system holds its order (null for
// the deck's), so that preparing one system leaves another's solve as it
// was.
struct ElementOrder {
  std::vector<int32_t> elem;       // the element of step k at [k-1]
  std::vector<int32_t> step_last;  // per node: the last step whose element holds it
  int32_t deck_width = 0;          // widest front of the deck's order
};
using ElementOrderRef = std::shared_ptr<const ElementOrder>;
// Whether the pre-pass may renumber (the deck's order always when false).
inline bool FRONT_RENUMBER = true;

// ------------------------------------------------- tables and pre-pass ---

// NODE_LAST(n) := the highest element whose node list holds node n (0 for
// none).  ELEM_TABLE blocks 0 (node count) and 2 (start in NODE_LIST).
void LAST_ELEM(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
               std::span<int32_t> node_last);

// EQ_SOL and FIXED_EQ from the node-major start values V and flags F (IDEF
// slots per node; a flag of 1 prescribes the unknown).
void FRONT_INIT(std::span<const double> v, std::span<double> eq_sol, std::span<const int32_t> f,
                std::span<const int32_t> node_dof, std::span<int32_t> fixed_eq);

// The element order, then the symbolic element loop in it: sets MAXWAV,
// KEL, KELIMI (and MAXNEQ, WIDEST_STORED) and prints the figures, with one
// line more, the deck order's MAXWAV, when renumbered.  KHED and KEEP_POS
// are the two stage-1 scratch vectors (NTDOF entries each).  Returns the
// order, for the system's front arrays (stage 2).
[[nodiscard]] ElementOrderRef FRONT_SIZE(std::span<const int32_t> elem_table,
                                         std::span<const int32_t> node_list,
                                         std::span<const int32_t> node_last,
                                         std::span<const int32_t> node_dof,
                                         std::span<const int32_t> fixed_eq, std::span<int32_t> khed,
                                         std::span<int32_t> keep_pos);

// The node owning equation g and the unknown (1-based) it is of that node.
std::pair<int32_t, int32_t> node_of_equation(std::span<const int32_t> node_dof, int64_t g);

// ------------------------------------------------------------ layout ---

// The families whose layout members differ only in their report texts.
enum class FrontFamily { Inc, IncExplicit, Heat, User, Grid };

struct FrontScratch {
  std::span<int32_t> fixed_eq, khed, keep_pos;
};
// A system's front: its arrays in WORK and the element order of its
// elimination (null: the deck's).
struct FrontArrays {
  std::span<int32_t> fixed_eq, keep_pos, khed, mhed;
  std::span<double> front_rhs, front_mat, eq_store;
  ElementOrderRef order;
  FrontFigures figures;  // as the layout left them
};

// The two layout stages of every family's system, whose report texts name
// the family.  Stage 1 (after the unknown table): FIXED_EQ and the pre-pass
// scratch from C.LOFRNT, IADR(NLAST .. NLAST+3), MEMUSE; stops when it does
// not fit.
FrontScratch front_stage1(FrontFamily family);
// Stage 2 (after the pre-pass): the front arrays and the equation store,
// IADR(NLAST .. NLAST+7), KELCOR, IFDISK, the memory report; closes the
// spill file at once when the store fits in core; stops when it does not
// fit or a record would not fit the in-core block.  The arrays take the
// order FRONT_SIZE chose.
FrontArrays front_stage2(FrontFamily family, ElementOrderRef order);

// The preparation of a system whose unknown table NODE_DOF is filled (and
// FR.NTDOF, FR.MAXDEF set): LAST_ELEM, layout stage 1, FRONT_INIT from the
// node-major start values V and flags F into EQ_SOL, FRONT_SIZE, layout
// stage 2.  Returns the front arrays.
FrontArrays front_prepare(FrontFamily family, std::span<const int32_t> elem_table,
                          std::span<const int32_t> node_list, std::span<int32_t> node_last,
                          std::span<const int32_t> node_dof, std::span<const double> v,
                          std::span<const int32_t> f, std::span<double> eq_sol);

// The spill file "frt.<run>" (CARD_LIST record 12) on unit IFRNT: opened
// new and unformatted by the family before its first solve, closed and
// deleted at the end of the run.
void FRONT_FILE_OPEN();
void FRONT_FILE_CLOSE();

// ------------------------------------------------------------ drivers ---

// What the element routine gets: the element e, its start p in NODE_LIST,
// its NEQ equations, ELMAT (NEQ x NEQ, equation r's coefficient of unknown c
// at (r-1) NEQ + c - 1) and ELRHS to fill, the current solution.  The
// coefficient record of the element is in the workspace (EW).
struct ElementCall {
  int32_t e = 0;
  int32_t p = 0;
  int32_t neq = 0;
  std::span<double> elmat;
  std::span<double> elrhs;
  std::span<const double> eq_sol;
};

// A reference to the family's element routine (a callable taking
// const ElementCall&), which holds the family's own arrays.
class ElementRoutine {
 public:
  ElementRoutine(void (*fn)(const ElementCall&)) : fn_(fn) {}
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, ElementRoutine> &&
           !std::is_function_v<std::remove_reference_t<F>> &&
           !std::is_pointer_v<std::remove_cvref_t<F>>) ElementRoutine(F&& f)
      : obj_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, const ElementCall& c) {
          (*static_cast<std::remove_reference_t<F>*>(o))(c);
        }) {}
  void operator()(const ElementCall& c) const {
    if (fn_)
      fn_(c);
    else
      call_(obj_, c);
  }

 private:
  void (*fn_)(const ElementCall&) = nullptr;
  void* obj_ = nullptr;
  void (*call_)(void*, const ElementCall&) = nullptr;
};

// One system: the mesh and coefficient store (as the store loaders take
// them), the unknown tables, the unknown vector and the front arrays.
struct FrontSystem {
  StoreArrays geo;
  std::span<const int32_t> node_dof;
  std::span<const int32_t> node_last;
  std::span<double> eq_sol;
  FrontArrays front;
};

// One solve: EQ_SOL overwritten at the free unknowns, C.RESMAX the largest
// change.  Short form (incompressible and grid runs) and long form (heat
// and user runs, which also set IMATL, IM and NELUSR).
void FRONT_INC(const FrontSystem& s, ElementRoutine elem);
void FRONT_GRID(const FrontSystem& s, ElementRoutine elem);
void FRONT_HEAT(const FrontSystem& s, ElementRoutine elem);
void FRONT_USER(const FrontSystem& s, ElementRoutine elem);

}  // namespace tharsil
