// The element coefficient store: one record per element holding the integrals
// of its shape functions (A1J..D1J, a problem-dependent set of SHPMAT slots,
// VOLUME and, in some layouts, the element's mean coordinate YAVG), built once
// per run and served back element by element.
//
// Storage modes (C.NSTOR): 0 every record in the store slice of WORK, 1 the
// records streamed block by block through the "s9." file on unit ISHPU(1)
// (27), the slice holding one block, 2 no store at all, each load recomputing
// the element's integrals.
//
// s9 file (binary stream): mode 0 with the save option holds the whole store
// as one run of MEMTOL doubles; mode 1 holds, per block, a head of two
// four-byte integers (k = the last element of the block, c = its doubles)
// followed by the c doubles, records never split between blocks.
//
// Arrays are taken as spans: ELEM_TABLE in blocks of NEM words (block 0 node
// count, 2 start pointer into NODE_LIST, 3 record position in mode 0),
// NODE_LIST with local node k of an element with start s at NODE_LIST(s + k),
// NODE_COORDS with IDIM doubles per node.  Positions in the store count from 0.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "solver/common/globals.hpp"
#include "solver/element/element_use.hpp"

namespace tharsil {

// ------------------------------------------------------------ the record ---

// The items of a record after its four vectors: a SHPMAT slot (0..18, n x n
// block written row by row), VOLUME or YAVG (the element's mean x in one
// dimension, the YAVG word of the two-dimensional compressible layouts).
inline constexpr int8_t REC_VOLUME = -1;
inline constexpr int8_t REC_YAVG = -2;

struct RecordLayout {
  std::array<int8_t, 24> item{};
  int32_t count = 0;     // items in use
  int32_t matrices = 0;  // slots among them
  int32_t scalars = 0;   // VOLUME and YAVG words
  constexpr int64_t length(int32_t n) const {
    return 4 * int64_t{n} + int64_t{matrices} * n * n + scalars;
  }
};

// The layout of the records of a family's use, by IDIM, IVSCO, IAXIAL and
// ISIMPL.  Its length agrees with shprec_length() for every node count.
RecordLayout record_layout(const ElementUse& use, int32_t idim, int32_t ivsco, int32_t iaxial,
                           int32_t isimpl);
RecordLayout record_layout(const ElementUse& use, const Control& c = C);

// The element in hand (EW, n nodes) written as a record at out[0..L-1];
// returns L.
int64_t write_record(const RecordLayout& lay, int32_t n, double* out);
// Zeros in every workspace entry a record of n nodes carries (YAVG apart),
// so that a record holds what the element routine wrote and nothing the
// previous element left (the plane kinds that leave D1J alone, the line
// kinds and slots 0 and 12).
void clear_record(const RecordLayout& lay, int32_t n);
// The record at rec[0..L-1] loaded into the workspace: vectors 1..n, the
// (i, j <= n) entries of the layout's slots, VOLUME and YAVG; returns L.
int64_t read_record(const RecordLayout& lay, int32_t n, const double* rec);

// -------------------------------------------------- choosing the mode ---

// The family's rule for the store: reserve = words kept free above the
// store (1,000,000 for the perfect-gas family), first_blocks = records of
// the starting buffer (500 x NTOL), fit_buffer = size the mode-1 buffer to
// the free space (otherwise keep the starting buffer), recompute = whether
// the family offers mode 2.
struct StoreRules {
  int64_t reserve = 1'000'000;
  int64_t first_blocks = 500;
  bool fit_buffer = true;
  bool recompute = true;
};

struct StorePlan {
  int32_t nstor = 0;
  int64_t nshpbf = 0;  // doubles in the mode-1 buffer
  int64_t ncon = 0;    // doubles reserved for the store
  int64_t words = 0;   // WORK words of the store slice
};

// Decides NSTOR for a store slice starting at WORK word `start`, from
// MEMTOL, NTOL, NDOUB, MAXWORDS and MEMORY (0 free choice, 1 disk, 2
// recompute; set to 2 when fewer than `reserve` words remain).  Sets C.NSTOR,
// C.NSHPBF, C.NCON (and C.MEMORY when forced).  All sizes are 64-bit; a store
// that cannot get even a one-record buffer stops the run with the words
// needed and the words free.
StorePlan plan_store(int64_t start, const StoreRules& rules = {});

// ------------------------------------------------------------ builders ---

struct StoreArrays {
  std::span<const double> coords;      // NODE_COORDS, IDIM doubles per node
  std::span<const int32_t> node_list;  // NODE_LIST
  std::span<int32_t> elem_table;       // ELEM_TABLE, NEM words per block (blocks 0, 2, 3)
  // ELEM_YAVG, NEM doubles (one and two dimensions); empty where nothing
  // reads it (the compressible records carry the mean themselves)
  std::span<double> elem_yavg;
  std::span<double> store;             // SHPSTORE: MEMTOL doubles (mode 0), NSHPBF (mode 1)
  ElementUse use;                      // what the family's records hold
};

// Memory mode: records into `store`, positions into ELEM_TABLE block 3; the
// total checked against MEMTOL (a mismatch stops the run with both numbers);
// with ISAVSH the store is written to unit 27.
void SHPST1_MEM(const StoreArrays& a);  // one dimension
void SHPST2_MEM(const StoreArrays& a);  // two dimensions, planar layouts and every ITYPE 2 run
void SHPSTA_MEM(const StoreArrays& a);  // two dimensions, axisymmetric non-compressible layouts
void SHPST3_MEM(const StoreArrays& a);  // three dimensions

// Disk mode: records packed into blocks of at most NSHPBF doubles and written
// to unit 27; `store` is the block buffer.
void SHP2D(const StoreArrays& a);        // one dimension
void SHPST2_DISK(const StoreArrays& a);  // two dimensions
void SHPSTA_DISK(const StoreArrays& a);  // two dimensions, axisymmetric non-compressible
void SHPST3_DISK(const StoreArrays& a);  // three dimensions

// The set-up families, as the choice of builder tells them apart.
enum class StoreFamily {
  Compressible,  // PGAS, TURB, RGAS, EUL, LAG set-ups
  Conical,       // conical marching
  Field,         // GRID, HEAT, USER, PEN set-ups
  ArtComp,       // artificial compressibility
};

// The set-up's store step: with IRESSH set, the saved store is checked and
// taken back (RESTORE_STORE); otherwise the builder of (family, IDIM, IAXIAL,
// NSTOR) runs, or none (mode 2, or a dimension the family does not serve).
// Returns false when no builder applies.
bool BUILD_STORE(StoreFamily family, const StoreArrays& a);

// The set-up's notes around the store: the words of the input data, then the
// recompute notice (NSTOR 2) or BUILD_STORE between its two notes (with an
// empty line inside the closing one when `spaced`).
void build_store_noted(StoreFamily family, const StoreArrays& a, bool spaced);
// Its two halves, for set-ups that flag the boundary nodes in between: the
// words of the input data; the rest from "Finishing process of input data".
void say_input_memory();
void build_store_finishing(StoreFamily family, const StoreArrays& a, bool spaced);
// The note of mode 2: the coefficients are computed again in every step.
void say_recompute_notice();

// Takes back the store saved by an earlier run on unit 27 (shape restart):
// mode 0 reads the one run of MEMTOL doubles into `store` and writes the
// record positions into ELEM_TABLE block 3; mode 1 walks the block sequence.
// Either way the file must hold exactly what the current mesh and layout
// need (length, block heads within the buffer, each block's records whole);
// otherwise the run stops with a message.
void RESTORE_STORE(const StoreArrays& a);

// End of run: unit 27 closed, and deleted unless the deck asked to save the
// shape functions (ISAVSH = 1).
void CLOSE_STORE_FILE();

// ------------------------------------------------------------- loaders ---

// Mode 0 (store, n = NPE, p in and out) and their mode-1 twins (store, p, n):
// the record at store[p..] into the workspace; p advanced past it.  The
// record must lie inside `store` (checked).
// `use` is the family's, as in its store arrays.
void SHPLD1(const ElementUse& use, std::span<const double> store, int32_t n,
            int64_t& p);  // one dimension
void SHPLD2(const ElementUse& use, std::span<const double> store, int32_t n,
            int64_t& p);  // two dimensions, planar / conserved
void SHPLDA(const ElementUse& use, std::span<const double> store, int32_t n,
            int64_t& p);  // two dimensions, axisymmetric
void SHPLD3(const ElementUse& use, std::span<const double> store, int32_t n,
            int64_t& p);  // three dimensions
void SHPLD1_B(const ElementUse& use, std::span<const double> store, int64_t& p, int32_t n);
void SHPLD2_B(const ElementUse& use, std::span<const double> store, int64_t& p, int32_t n);
void SHPLDA_B(const ElementUse& use, std::span<const double> store, int64_t& p, int32_t n);
void SHPLD3_B(const ElementUse& use, std::span<const double> store, int64_t& p, int32_t n);

// Mode 2: gathers the element with start s and runs its element routine.
// Reads C.NPE (the caller sets it), IDIM, IAXIAL, icheck.  YAVG is left as a
// loaded record would leave it: the mean x in one dimension, the mean y in
// two (set before the routine), 0 in three.
void SHPCALC(const ElementUse& use, std::span<const double> coords,
             std::span<const int32_t> node_list, int32_t s);

// One element pass of a step in the run's mode: begin() before element 1
// (mode 1 rewinds unit 27), then load(e) for e = 1..NEM in order, each once
// (mode 1 refuses any other order).  load() sets NPE (C and EW) and EW.IM
// and leaves the element's integrals in the workspace.  No allocation, no
// formatted I/O.
class StorePass {
 public:
  explicit StorePass(const StoreArrays& a) : a_(a) {}
  void begin();
  void load(int32_t e);
  // As load(e) for a reader of the matrices in place: the vectors, VOLUME and
  // YAVG into the workspace, the slots left in the record, which is returned
  // (slot() finds them).  Null, with the whole element in the workspace as
  // load(e) leaves it, in mode 2 and for a layout with slots 0 to 2 (which
  // the kernels' own derivative routines write in the workspace).
  double* load_vectors(int32_t e);
  // As load(e) with nothing copied, for a reader of the vectors and VOLUME
  // alone: the record where it lies (vectors at [0], [n], [2n], [3n], n =
  // C.NPE; volume() reads VOLUME), or null in mode 2 with the element in the
  // workspace.
  double* place(int32_t e) { return locate(e); }
  double volume(const double* rec) const;
  // Slot s of the record rec of the element in hand (C.NPE nodes), entry
  // (i, j), 1-based, at [(i - 1) n + j - 1]; null when the layout lacks it.
  double* slot(double* rec, int s) const {
    if (s < 0 || s >= kSlotsAt || slot_m_[static_cast<std::size_t>(s)] < 0) return nullptr;
    const int64_t n = C.NPE;
    return rec + 4 * n + slot_m_[static_cast<std::size_t>(s)] * n * n +
           slot_s_[static_cast<std::size_t>(s)];
  }

 private:
  static constexpr int kSlotsAt = 24;
  double* locate(int32_t e);
  StoreArrays a_;
  RecordLayout lay_{};
  // the place of each slot, VOLUME and YAVG in the record as the matrices
  // (-1: absent) and the scalars before it
  std::array<int16_t, kSlotsAt> slot_m_{}, slot_s_{};
  int16_t vol_m_ = -1, vol_s_ = 0, yavg_m_ = -1, yavg_s_ = 0;
  bool whole_ = true;
  int32_t mode_ = 0, nem_ = 0, last_ = 0;
  int32_t k_ = 0;  // mode 1: last element of the block in the buffer
  int64_t c_ = 0;  // mode 1: doubles of that block
  int64_t p_ = 0;  // mode 1: next record in the block
};

// ---------------------------------------------------- element routines ---

// Runs the element routine of the element in hand (dim, n nodes, EW.XX..ZZ
// filled) for the family's use: the builders' and SHPCALC's table; ten- and
// twelve-node plane kinds only with `plane_subsets` (ELMSTRESS).  Returns
// false, running nothing, for a node count without a routine.
bool run_element_routine(int32_t dim, int32_t n, const ElementUse& use, bool plane_subsets = false);

}  // namespace tharsil
