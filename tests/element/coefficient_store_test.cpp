// Element coefficient store: record layouts, the choice of storage mode, the
// builders in memory and disk mode, the loaders and the recomputing mode,
// and the s9 file (save, shape restart, deletion).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/record_length.hpp"
#include "solver/element/coefficient_store.hpp"
#include "solver/element/workspace.hpp"
#include "tests/element/store_mesh.hpp"
#include "tests/support/fixture.hpp"

namespace tharsil {
namespace {

using store_mesh::HandMesh;
using store_mesh::mixed_mesh;

const char* kS9 = "s9.case";

class StoreTest : public testing_support::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    rt::units::open(U.ISHPU[0], kS9, rt::units::Form::Binary);
  }
  std::vector<std::string> screen_with(const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& l : screen_lines())
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
};

// The record layout of a run of these codes.
RecordLayout layout_of(int32_t idim, int32_t itype, int32_t ivsco, int32_t mono, int32_t iaxial,
                       int32_t isimpl) {
  ExecValues e;
  e.ITYPE = static_cast<Problem>(itype);
  e.MONO = static_cast<Method>(mono);
  return record_layout(element_use(e), idim, ivsco, iaxial, isimpl);
}

// The record the workspace holds now, by the run's layout.
std::vector<double> snapshot(int32_t n) {
  std::vector<double> r(static_cast<std::size_t>(record_layout(element_use(C)).length(n)));
  write_record(record_layout(element_use(C)), n, r.data());
  return r;
}

// One element pass in the run's mode, the workspace's record after each load.
std::vector<std::vector<double>> pass_records(HandMesh& h) {
  StorePass pass(h.arrays());
  pass.begin();
  std::vector<std::vector<double>> out;
  for (int32_t e = 1; e <= h.nem(); ++e) {
    pass.load(e);
    EXPECT_EQ(EW.NPE, h.table[static_cast<std::size_t>(e - 1)]);
    EXPECT_EQ(EW.IM, e);
    out.push_back(snapshot(EW.NPE));
  }
  return out;
}

// Calls item(it, at) for each item of a record of n nodes after its four
// vectors, `at` the item's first entry: one entry for VOLUME and YAVG, n x n
// for a slot.
template <class Item>
void for_each_item(const RecordLayout& lay, int64_t n, Item item) {
  int64_t at = 4 * n;
  for (int t = 0; t < lay.count; ++t) {
    const int8_t it = lay.item[static_cast<std::size_t>(t)];
    item(it, at);
    at += it < 0 ? 1 : n * n;
  }
}

// The four vectors of the element in hand onto out: from its record r where
// it lies, or (r null) from the workspace.
void add_vectors(std::vector<double>& out, const double* r, int32_t n) {
  const NodeVec* w[4] = {&EW.A1J, &EW.B1J, &EW.C1J, &EW.D1J};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < n; ++k)
      out.push_back(r ? r[c * n + k] : w[c]->v[static_cast<std::size_t>(k)]);
}

// One pass reading the matrices in place (load_vectors and slot), each
// record as the workspace and the slots give it back.
std::vector<std::vector<double>> in_place_records(HandMesh& h) {
  const RecordLayout lay = record_layout(element_use(C));
  StorePass pass(h.arrays());
  pass.begin();
  std::vector<std::vector<double>> out;
  for (int32_t e = 1; e <= h.nem(); ++e) {
    double* r = pass.load_vectors(e);
    const int32_t n = EW.NPE;
    std::vector<double> rec;
    add_vectors(rec, nullptr, n);
    for_each_item(lay, n, [&](int8_t it, int64_t) {
      if (it < 0) {
        rec.push_back(it == REC_VOLUME ? EW.VOLUME : EW.YAVG);
        return;
      }
      const double* m = r ? pass.slot(r, it) : nullptr;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
          rec.push_back(m ? m[(i - 1) * n + j - 1] : EW.SHPMAT[static_cast<std::size_t>(it)](i, j));
    });
    out.push_back(rec);
  }
  return out;
}

// One pass reading the vectors and VOLUME where the record lies (place and
// volume; the workspace in mode 2), the record's first 4 n entries and
// VOLUME of each element.
std::vector<std::vector<double>> placed_vectors(HandMesh& h) {
  StorePass pass(h.arrays());
  pass.begin();
  std::vector<std::vector<double>> out;
  for (int32_t e = 1; e <= h.nem(); ++e) {
    const double* r = pass.place(e);
    std::vector<double> v;
    add_vectors(v, r, EW.NPE);
    v.push_back(r ? pass.volume(r) : EW.VOLUME);
    out.push_back(v);
  }
  return out;
}

// The vectors and VOLUME of each element's record.
std::vector<std::vector<double>> vectors_of(const HandMesh& h,
                                            const std::vector<std::vector<double>>& records) {
  const RecordLayout lay = record_layout(element_use(C));
  std::vector<std::vector<double>> out;
  for (int32_t e = 1; e <= h.nem(); ++e) {
    const auto& r = records[static_cast<std::size_t>(e - 1)];
    const int64_t n = h.table[static_cast<std::size_t>(e - 1)];
    std::vector<double> v(r.begin(), r.begin() + 4 * n);
    for_each_item(lay, n, [&](int8_t it, int64_t at) {
      if (it == REC_VOLUME) v.push_back(r[static_cast<std::size_t>(at)]);
    });
    out.push_back(v);
  }
  return out;
}

// Builds the store in `mode` (mode 1 with a buffer of `blocks` longest
// records) and reads it back in one pass.
std::vector<std::vector<double>> records_in_mode(HandMesh& h, StoreFamily family, int mode,
                                                 int blocks = 3) {
  C.NSTOR = mode;
  if (mode == 0) h.store.assign(static_cast<std::size_t>(C.MEMTOL), -1.0);
  if (mode == 1) {
    C.NSHPBF = int64_t{blocks} * C.NTOL;
    h.store.assign(static_cast<std::size_t>(C.NSHPBF), -1.0);
  }
  if (mode == 2) h.store.assign(2, -1.0);
  reset_element_work();
  BUILD_STORE(family, h.arrays());
  reset_element_work();
  return pass_records(h);
}

// The block heads of the s9 file.
struct Head {
  int32_t k, c;
  bool operator==(const Head&) const = default;
};

std::vector<char> file_bytes(const std::string& name) {
  rt::units::flush(U.ISHPU[0]);
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Head> block_heads(const std::string& name) {
  const auto b = file_bytes(name);
  std::vector<Head> heads;
  std::size_t at = 0;
  while (at + 8 <= b.size()) {
    Head h{};
    std::memcpy(&h.k, b.data() + at, 4);
    std::memcpy(&h.c, b.data() + at + 4, 4);
    heads.push_back(h);
    at += 8 + 8 * static_cast<std::size_t>(std::max(h.c, 0));
  }
  EXPECT_EQ(at, b.size()) << "the file does not end with a whole block";
  return heads;
}

// The blocks the packing rule gives for these record lengths.
std::vector<Head> expected_heads(const std::vector<int32_t>& len, int64_t cap, int32_t last_k) {
  std::vector<Head> h;
  int32_t fill = 0;
  for (std::size_t e = 0; e < len.size(); ++e) {
    if (fill + len[e] > cap) {
      h.push_back({static_cast<int32_t>(e), fill});
      fill = 0;
    }
    fill += len[e];
  }
  h.push_back({last_k, fill});
  return h;
}

std::vector<int32_t> record_lengths(const HandMesh& h) {
  std::vector<int32_t> v;
  for (int32_t e = 0; e < h.nem(); ++e)
    v.push_back(shprec_length(h.table[static_cast<std::size_t>(e)]));
  return v;
}

// ----------------------------------------------------------------- layouts ---

TEST(RecordLayout, LengthIsTheSharedRecordLengthRuleForEveryCase) {
  for (int idim : {1, 2, 3})
    for (int itype : {1, 2, 3, 4, 5, 7, 8})
      for (int ivsco : {0, 1})
        for (int mono = 1; mono <= 7; ++mono)
          for (int iaxial : {0, 1})
            for (int isimpl : {1, 2, 3}) {
              const RecordLayout lay = layout_of(idim, itype, ivsco, mono, iaxial, isimpl);
              int matrices = 0, scalars = 0;
              for (int t = 0; t < lay.count; ++t)
                (lay.item[static_cast<std::size_t>(t)] >= 0 ? matrices : scalars)++;
              ASSERT_EQ(matrices, lay.matrices);
              ASSERT_EQ(scalars, lay.scalars);
              for (int n = 0; n <= MAXNPE; ++n)
                ASSERT_EQ(lay.length(n), shprec_length(n, idim, itype, ivsco, mono, iaxial, isimpl))
                    << "idim " << idim << " itype " << itype << " ivsco " << ivsco << " mono "
                    << mono << " iaxial " << iaxial << " isimpl " << isimpl << " n " << n;
            }
}

TEST(RecordLayout, TheWorkedCasesHaveTheirLengthsAndOrder) {
  struct Case {
    const char* what;
    int idim, itype, ivsco, mono, iaxial, isimpl, n;
    int64_t length;
    std::vector<int8_t> items;
  };
  const int8_t V = REC_VOLUME, Y = REC_YAVG;
  const std::vector<Case> cases = {
      {"2D inviscid gas T3, MONO 5", 2, 2, 0, 5, 0, 1, 3, 14, {V, Y}},
      {"the same, axisymmetric: slot 18 after YAVG", 2, 2, 0, 5, 1, 1, 3, 23, {V, Y, 18}},
      {"2D inviscid gas MONO 3", 2, 2, 0, 3, 0, 1, 4, 2 * 16 + 16 + 2, {3, 4, V, Y}},
      {"3D viscous gas tet4", 3, 2, 1, 2, 0, 1, 4, 161, {3, 4, 5, 6, 7, 8, 9, 10, 11, V}},
      {"3D viscous gas tet4, ISIMPL 2: slot 18 before VOLUME",
       3,
       2,
       1,
       2,
       0,
       2,
       4,
       177,
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 18, V}},
      {"3D inviscid gas MONO 3", 3, 2, 0, 3, 0, 1, 8, 3 * 64 + 32 + 1, {3, 4, 5, V}},
      {"3D inviscid gas MONO 4", 3, 2, 0, 4, 1, 1, 8, 3 * 64 + 32 + 1, {3, 4, 5, V}},
      {"2D axisymmetric incompressible Q9",
       2,
       1,
       0,
       3,
       1,
       1,
       9,
       1333,
       {3, 4, 6, 9, 10, 18, 16, 17, 14, 7, 8, 5, V, 12, 13, 15, 11}},
      {"2D heat T6", 2, 4, 0, 2, 0, 1, 6, 205, {3, 4, 6, 9, 10, V}},
      {"2D heat with flow planar",
       2,
       5,
       0,
       3,
       0,
       1,
       4,
       9 * 16 + 16 + 1,
       {3, 4, 6, 9, 10, V, 18, 12, 13, 15}},
      {"3D incompressible",
       3,
       1,
       0,
       3,
       0,
       1,
       4,
       16 * 16 + 16 + 1,
       {3, 4, 5, 6, 7, 8, 9, 10, 11, V, 18, 12, 13, 14, 15, 16, 17}},
      {"1D 2-node line", 1, 2, 0, 2, 0, 1, 2, 30, {18, 3, 9, 12, 0, V, Y}},
  };
  for (const auto& c : cases) {
    const RecordLayout lay = layout_of(c.idim, c.itype, c.ivsco, c.mono, c.iaxial, c.isimpl);
    EXPECT_EQ(lay.length(c.n), c.length) << c.what;
    EXPECT_EQ(std::vector<int8_t>(lay.item.begin(), lay.item.begin() + lay.count), c.items)
        << c.what;
  }
}

TEST(RecordLayout, ALoadWritesTheLayoutsEntriesAndNothingElse) {
  rt::reset_run_state();
  C.IDIM = 2;
  C.ITYPE = Problem::compressible;
  C.IVSCO = 1;
  C.ISIMPL = 2;
  const int n = 3;
  std::mt19937 g(7);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> rec(static_cast<std::size_t>(record_layout(element_use(C)).length(n)));
  for (double& v : rec) v = d(g);
  reset_element_work();
  for (auto& s : EW.SHPMAT) s.fill(42.0);
  EW.A1J.fill(42.0);
  EXPECT_EQ(read_record(record_layout(element_use(C)), n, rec.data()),
            static_cast<int64_t>(rec.size()));
  EXPECT_EQ(snapshot(n), rec);
  // entries beyond the 3-node block and slots outside the layout untouched
  EXPECT_EQ(EW.A1J(4), 42.0);
  EXPECT_EQ(EW.SHPMAT[3](4, 1), 42.0);
  EXPECT_EQ(EW.SHPMAT[3](1, 4), 42.0);
  EXPECT_EQ(EW.SHPMAT[5](1, 1), 42.0);
  // row by row: the record's second value of slot 3 is entry (1, 2)
  EXPECT_EQ(EW.SHPMAT[3](1, 2), rec[4 * n + 1]);

  // inviscid wav: vectors, VOLUME and YAVG, no slot touched
  C.IVSCO = 0;
  C.MONO = Method::wav;
  C.ISIMPL = 1;
  std::vector<double> small(static_cast<std::size_t>(record_layout(element_use(C)).length(n)), 0.5);
  ASSERT_EQ(small.size(), 14u);
  for (auto& s : EW.SHPMAT) s.fill(42.0);
  read_record(record_layout(element_use(C)), n, small.data());
  for (int s = 0; s < NSLOTS; ++s) EXPECT_EQ(EW.SHPMAT[static_cast<std::size_t>(s)](1, 1), 42.0);
  EXPECT_EQ(EW.VOLUME, 0.5);
  EXPECT_EQ(EW.YAVG, 0.5);
}

// ------------------------------------------------------------ mode choice ---

TEST_F(StoreTest, PlanChoosesTheModeBySpaceAndTheMemoryOption) {
  struct Case {
    const char* what;
    int64_t start, memtol;
    int32_t ntol, memory;
    int32_t nstor;
    int64_t nshpbf, words;
    int32_t memory_after;
  };
  const int64_t M = 400'000'000;
  const std::vector<Case> cases = {
      {"room for everything", 1'000'001, 1'000'000, 200, 0, 0, 500 * 200, 2'000'000, 0},
      {"memory option 1 forces the disk", 1'000'001, 1'000'000, 200, 1, 1,
       ((M - 1'000'001 - 1'000'000) / 400 - 1) * 200, ((M - 1'000'001 - 1'000'000) / 400 - 1) * 400,
       1},
      {"option cal recomputes", 1'000'001, 1'000'000, 200, 2, 2, 500 * 200, 2, 2},
      {"fewer than a million words left", M - 999'999, 10, 10, 0, 2, 5000, 2, 2},
      {"a store beyond four-byte sizes streams, never wraps", 1'000'001, 3'000'000'000LL, 1000, 0,
       1, ((M - 1'000'001 - 1'000'000) / 2000 - 1) * 1000,
       ((M - 1'000'001 - 1'000'000) / 2000 - 1) * 2000, 0},
      {"no elements", 1'000'001, 0, 0, 1, 1, 0, 0, 1},
  };
  for (const auto& c : cases) {
    rt::reset_run_state();
    C.MEMTOL = c.memtol;
    C.NTOL = c.ntol;
    C.MEMORY = c.memory;
    const StorePlan p = plan_store(c.start);
    EXPECT_EQ(p.nstor, c.nstor) << c.what;
    EXPECT_EQ(p.nshpbf, c.nshpbf) << c.what;
    EXPECT_EQ(p.words, c.words) << c.what;
    EXPECT_EQ(C.NSTOR, c.nstor) << c.what;
    EXPECT_EQ(C.NSHPBF, c.nshpbf) << c.what;
    EXPECT_EQ(C.NCON, c.nstor == 1 ? c.nshpbf : c.memtol) << c.what;
    EXPECT_EQ(C.MEMORY, c.memory_after) << c.what;
    if (c.nstor == 1 && c.ntol > 0) {
      EXPECT_EQ(p.nshpbf % c.ntol, 0) << c.what;
    }
  }
}

TEST_F(StoreTest, ABufferOfLessThanOneRecordIsInsufficientMemoryWithBothNumbers) {
  C.MEMTOL = 5'000'000;
  C.NTOL = 1000;
  // 1,000,000 kept free plus 3,000 words: one record fits, not the spare one
  EXPECT_THROW(plan_store(C.MAXWORDS - 1'003'000), rt::Stop);
  EXPECT_NE(screen().find("Insufficient memory"), std::string::npos);
  EXPECT_NE(screen().find("words needed = 1004000"), std::string::npos) << screen();
  EXPECT_NE(screen().find("words free   = 1003000"), std::string::npos) << screen();

  // a family without the recomputing mode cannot fall back on it
  StoreRules rules;
  rules.recompute = false;
  EXPECT_THROW(plan_store(C.MAXWORDS - 10, rules), rt::Stop);
}

// A stop names the least words the store slice runs with, so that a work
// array of that size gets past it: the whole store where it is smaller than
// the family's streaming buffer, the buffer where the deck asks for
// streaming.
TEST_F(StoreTest, TheWordsNeededAreTheLeastTheStoreRunsWith) {
  struct Case {
    const char* what;
    StoreRules rules;
    int32_t memory;
    int64_t needed;
  };
  // 38,800 doubles of 97-double records; a preset buffer of 500 records
  // (97,000 words) is larger than the whole store (77,600 words).
  const StoreRules preset{.reserve = 1000, .first_blocks = 500, .fit_buffer = false,
                          .recompute = false};
  const StoreRules fitted{.reserve = 1000, .first_blocks = 500, .fit_buffer = true,
                          .recompute = false};
  const Case cases[] = {
      {"the whole store, below a preset buffer", preset, 0, 1000 + 77'600},
      {"the preset buffer when the deck asks for streaming", preset, 1, 1000 + 97'000},
      {"two records of a fitted buffer", fitted, 0, 1000 + 2 * 97 * 2},
  };
  const int64_t M = C.MAXWORDS;
  C.MEMTOL = 38'800;
  C.NTOL = 97;
  for (const Case& c : cases) {
    C.MEMORY = c.memory;
    for (const int64_t free : {int64_t{1}, c.needed - 1}) {
      const std::size_t from = screen().size();
      EXPECT_THROW(plan_store(M - free, c.rules), rt::Stop) << c.what << ", " << free;
      EXPECT_NE(screen().find("words needed = " + std::to_string(c.needed) + " ", from),
                std::string::npos)
          << c.what << "\n" << screen().substr(from);
    }
    EXPECT_NO_THROW(plan_store(M - c.needed, c.rules)) << c.what;
  }
}

// --------------------------------------------- the three modes agree ---

struct ModeCase {
  const char* what;
  int dim, itype, ivsco, mono, iaxial, isimpl, icheck;
  StoreFamily family;
};

class ModesAgree : public StoreTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModesAgree, MemoryStreamedAndRecomputedRecordsAreIdentical) {
  const ModeCase& m = GetParam();
  C.ITYPE = Problem{m.itype};
  C.IVSCO = m.ivsco;
  C.MONO = Method{m.mono};
  C.IAXIAL = m.iaxial;
  C.ISIMPL = m.isimpl;
  C.icheck = m.icheck;
  HandMesh h = mixed_mesh(m.dim);
  h.finish();

  const auto mem = records_in_mode(h, m.family, 0);
  // the memory records are the store's own, at the positions of block 3
  int64_t p = 0;
  for (int32_t e = 1; e <= h.nem(); ++e) {
    ASSERT_EQ(h.position(e), p);
    const auto& r = mem[static_cast<std::size_t>(e - 1)];
    EXPECT_TRUE(std::equal(r.begin(), r.end(), h.store.begin() + p)) << "element " << e;
    p += static_cast<int64_t>(r.size());
  }
  EXPECT_EQ(p, C.MEMTOL);
  EXPECT_EQ(C.MEMSHP, C.MEMTOL);
  const std::vector<double> yavg_mem = h.yavg;

  const auto disk = records_in_mode(h, m.family, 1, 3);
  EXPECT_EQ(disk, mem);
  if (m.dim <= 2) {
    EXPECT_EQ(h.yavg, yavg_mem);
  }
  const int32_t last_k = m.dim == 3 ? h.nem() + 1 : h.nem();
  const auto heads = block_heads(kS9);
  EXPECT_EQ(heads, expected_heads(record_lengths(h), 3 * int64_t{C.NTOL}, last_k));
  EXPECT_GE(heads.size(), 2u);

  const auto calc = records_in_mode(h, m.family, 2);
  EXPECT_EQ(calc, mem);

  // the readers in place see the same records in every mode
  for (int mode : {0, 1, 2}) {
    records_in_mode(h, m.family, mode);
    reset_element_work();
    EXPECT_EQ(in_place_records(h), mem) << "mode " << mode;
    records_in_mode(h, m.family, mode);
    EXPECT_EQ(placed_vectors(h), vectors_of(h, mem)) << "mode " << mode;
  }

  // a second pass reads the blocks again from the start; leftovers in the
  // workspace change nothing
  C.NSTOR = 1;
  for (auto& sl : EW.SHPMAT) sl.fill(3.0);
  EW.D1J.fill(3.0);
  C.NSHPBF = 3 * int64_t{C.NTOL};
  h.store.assign(static_cast<std::size_t>(C.NSHPBF), 0.0);
  BUILD_STORE(m.family, h.arrays());
  EXPECT_EQ(pass_records(h), mem);
  EXPECT_EQ(pass_records(h), mem);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ModesAgree,
    ::testing::Values(
        ModeCase{"Line", 1, 2, 0, 2, 0, 1, 0, StoreFamily::Compressible},
        ModeCase{"LineRadial", 1, 2, 0, 2, 1, 1, 1, StoreFamily::ArtComp},
        ModeCase{"PlaneViscousGasWithMass", 2, 2, 1, 2, 0, 2, 0, StoreFamily::Compressible},
        ModeCase{"PlaneGasMono3Axial", 2, 2, 0, 3, 1, 1, 0, StoreFamily::Compressible},
        ModeCase{"PlaneHeat", 2, 4, 0, 2, 0, 1, 0, StoreFamily::Field},
        ModeCase{"PlaneFlowWithHeat", 2, 5, 0, 3, 0, 1, 0, StoreFamily::Field},
        ModeCase{"AxialIncompressible", 2, 1, 0, 3, 1, 1, 0, StoreFamily::Field},
        ModeCase{"AxialHeat", 2, 4, 0, 2, 1, 1, 0, StoreFamily::ArtComp},
        ModeCase{"SolidViscousGasWithMass", 3, 2, 1, 2, 0, 2, 0, StoreFamily::Compressible},
        ModeCase{"SolidGasMono4", 3, 2, 0, 4, 0, 1, 0, StoreFamily::Compressible},
        ModeCase{"SolidIncompressible", 3, 1, 0, 3, 0, 1, 0, StoreFamily::Field}),
    [](const auto& info) { return std::string(info.param.what); });

// --------------------------------------------------------- loaders ---

TEST_F(StoreTest, MemoryLoadersAdvanceToTheNextRecord) {
  C.ITYPE = Problem::incompressible;
  C.IAXIAL = 1;
  C.MONO = Method{3};
  HandMesh h = mixed_mesh(2);
  h.finish();
  h.store.assign(static_cast<std::size_t>(C.MEMTOL), 0.0);
  C.NSTOR = 0;
  ASSERT_TRUE(BUILD_STORE(StoreFamily::Field, h.arrays()));
  for (int32_t e = 1; e < h.nem(); ++e) {
    int64_t p = h.position(e);
    SHPLDA(element_use(C), h.store, h.table[static_cast<std::size_t>(e - 1)], p);
    EXPECT_EQ(p, h.position(e + 1));
  }
  // the disk twin takes its arguments the other way round
  int64_t p = 0;
  SHPLDA_B(element_use(C), h.store, p, h.table[0]);
  EXPECT_EQ(p, h.position(2));
  // a record reaching past the store is refused
  int64_t q = C.MEMTOL - 1;
  EXPECT_THROW(SHPLDA(element_use(C), h.store, 3, q), rt::Stop);
}

TEST_F(StoreTest, AStreamedPassReadsStrictlyInOrder) {
  HandMesh h = mixed_mesh(2);
  h.finish();
  C.NSTOR = 1;
  C.NSHPBF = 2 * int64_t{C.NTOL};
  h.store.assign(static_cast<std::size_t>(C.NSHPBF), 0.0);
  BUILD_STORE(StoreFamily::Compressible, h.arrays());
  StorePass pass(h.arrays());
  pass.begin();
  pass.load(1);
  EXPECT_THROW(pass.load(3), rt::Stop);
  EXPECT_NE(screen().find("strictly in order"), std::string::npos);
}

TEST_F(StoreTest, ABlockHeadLargerThanTheBufferStopsThePass) {
  HandMesh h = mixed_mesh(2);
  h.finish();
  C.NSTOR = 1;
  C.NSHPBF = 4 * int64_t{C.NTOL};
  h.store.assign(static_cast<std::size_t>(C.NSHPBF), 0.0);
  BUILD_STORE(StoreFamily::Compressible, h.arrays());
  C.NSHPBF = C.NTOL;  // a later run with a smaller buffer
  h.store.resize(static_cast<std::size_t>(C.NSHPBF));
  StorePass pass(h.arrays());
  pass.begin();
  EXPECT_THROW(pass.load(1), rt::Stop);
  EXPECT_NE(screen().find("does not fit the buffer"), std::string::npos);
}

// --------------------------------------------------------- builders ---

TEST_F(StoreTest, StreamedModeRefusesABufferSmallerThanOneRecord) {
  HandMesh h = mixed_mesh(3);
  h.finish();
  C.NSTOR = 1;
  C.NSHPBF = C.NTOL - 1;
  h.store.assign(static_cast<std::size_t>(C.NSHPBF), 0.0);
  EXPECT_THROW(SHPST3_DISK(h.arrays()), rt::Stop);
  EXPECT_NE(screen().find("the buffer holds " + std::to_string(C.NTOL - 1)), std::string::npos)
      << screen();
}

TEST_F(StoreTest, TwoNodeLinesFillBlocksOfThreeRecords) {
  HandMesh h;
  h.dim = 1;
  for (int e = 0; e < 10; ++e) h.add({{1.0 + e, 0, 0}, {1.5 + e, 0, 0}});
  h.finish();
  ASSERT_EQ(C.NTOL, 30);
  C.NSTOR = 1;
  C.NSHPBF = 90;
  h.store.assign(90, 0.0);
  SHP2D(h.arrays());
  EXPECT_EQ(block_heads(kS9), (std::vector<Head>{{3, 90}, {6, 90}, {9, 90}, {10, 30}}));
  EXPECT_EQ(screen_with("NO. ELEMENT,     NIM=").size(), 3u);
  EXPECT_EQ(C.MEMSHP, 300);
}

TEST_F(StoreTest, AStoreInOneBlockHasOneHead) {
  HandMesh h = mixed_mesh(3);
  h.finish();
  C.NSTOR = 1;
  C.NSHPBF = C.MEMTOL;
  h.store.assign(static_cast<std::size_t>(C.NSHPBF), 0.0);
  SHPST3_DISK(h.arrays());
  EXPECT_EQ(block_heads(kS9), (std::vector<Head>{{h.nem() + 1, static_cast<int32_t>(C.MEMTOL)}}));
  EXPECT_TRUE(screen_with("Number of element being processed").empty());
}

TEST_F(StoreTest, ProgressLinesFallOnTheQuarterAndSixthMarks) {
  struct Case {
    int dim, nem;
    std::vector<int> at;
  };
  const std::vector<Case> cases = {
      {2, 3, {1}}, {2, 12, {3, 6, 9}}, {1, 3, {1}}, {3, 3, {}}, {3, 12, {2, 4, 6, 8, 10, 12}}};
  for (const auto& c : cases) {
    rt::units::open_memory(6);
    HandMesh h;
    h.dim = c.dim;
    for (int e = 0; e < c.nem; ++e) {
      if (c.dim == 1) h.add({{1.0 + e, 0, 0}, {1.5 + e, 0, 0}});
      if (c.dim == 2) h.add(store_mesh::plane_element(store_mesh::plane_kind(3), 3.0 * e));
      if (c.dim == 3) h.add(store_mesh::solid_element(solid_kinds::tet4(), false, 3.0 * e));
    }
    h.finish();
    h.store.assign(static_cast<std::size_t>(C.MEMTOL), 0.0);
    C.NSTOR = 0;
    BUILD_STORE(StoreFamily::Compressible, h.arrays());
    const char* text = c.dim == 3 ? "processing element number =" : "Element number =";
    std::vector<int> seen;
    for (const auto& l : screen_with(text)) seen.push_back(std::stoi(l.substr(l.find('=') + 1)));
    EXPECT_EQ(seen, c.at) << "dim " << c.dim << " NEM " << c.nem;
  }
}

TEST_F(StoreTest, TheOneDimensionalProgressGoesToScreenAndLogInTwoWordings) {
  HandMesh h;
  h.dim = 1;
  for (int e = 0; e < 4; ++e) h.add({{1.0 + e, 0, 0}, {1.5 + e, 0, 0}});
  h.finish();
  h.store.assign(static_cast<std::size_t>(C.MEMTOL), 0.0);
  SHPST1_MEM(h.arrays());
  EXPECT_NE(screen().find("Element number ="), std::string::npos);
  EXPECT_EQ(log().find("Element number ="), std::string::npos);
  EXPECT_NE(log().find("Element ="), std::string::npos);
}

TEST_F(StoreTest, MemtolOneShortStopsAfterTheFinishLineWithBothNumbers) {
  for (int dim : {1, 2, 3}) {
    rt::units::open_memory(6);
    HandMesh h = mixed_mesh(dim);
    h.finish();
    const int64_t total = C.MEMTOL;
    C.MEMTOL -= 1;
    h.store.assign(static_cast<std::size_t>(C.MEMTOL), 0.0);
    C.NSTOR = 0;
    EXPECT_THROW(BUILD_STORE(StoreFamily::Compressible, h.arrays()), rt::Stop);
    const std::string s = screen();
    const auto finish = s.find("Finish finite element shape fuctions");
    const auto a = s.find("Total memory space calculated  is MEMTOL = ");
    ASSERT_NE(finish, std::string::npos);
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(finish, a);
    char want[64];
    std::snprintf(want, sizeof want, "MEMTOL = %12lld", static_cast<long long>(total - 1));
    EXPECT_NE(s.find(want), std::string::npos) << s;
    std::snprintf(want, sizeof want, "NXX = %12lld", static_cast<long long>(total));
    EXPECT_NE(s.find(want), std::string::npos) << s;
  }
}

TEST_F(StoreTest, TheDiskBuildersReportAMismatchToo) {
  HandMesh h = mixed_mesh(3);
  h.finish();
  C.MEMTOL += 1;
  C.NSTOR = 1;
  C.NSHPBF = 3 * int64_t{C.NTOL};
  h.store.assign(static_cast<std::size_t>(C.NSHPBF), 0.0);
  EXPECT_THROW(SHPST3_DISK(h.arrays()), rt::Stop);
  EXPECT_NE(screen().find("Total number space needed"), std::string::npos);
  char want[64];
  std::snprintf(want, sizeof want, "storing shape functions     = %10lld",
                static_cast<long long>(C.MEMTOL));
  EXPECT_NE(screen().find(want), std::string::npos) << screen();
}

TEST_F(StoreTest, AKindWithoutAnElementRoutineIsRefused) {
  HandMesh h;
  h.dim = 2;
  h.add(store_mesh::plane_element(store_mesh::plane_kind(10), 0.0));
  h.finish();
  h.store.assign(static_cast<std::size_t>(C.MEMTOL), 0.0);
  EXPECT_THROW(SHPST2_MEM(h.arrays()), rt::Stop);
  EXPECT_NE(screen().find("Element 1 has 10 nodes"), std::string::npos);
}

TEST_F(StoreTest, MemoryOptionDiskPrintsTheDiskBanner) {
  HandMesh h = mixed_mesh(2);
  h.finish();
  C.MEMORY = 1;  // memo=disk
  StoreRules rules;
  rules.fit_buffer = false;  // keep the starting buffer of 500 records
  const StorePlan plan = plan_store(1'000'001, rules);
  ASSERT_EQ(plan.nstor, 1);
  h.store.assign(static_cast<std::size_t>(plan.nshpbf), 0.0);
  ASSERT_TRUE(BUILD_STORE(StoreFamily::Compressible, h.arrays()));
  const auto l = screen_lines();
  const auto it = std::find(l.begin(), l.end(), " RAM memory is not large enough to contain all");
  ASSERT_NE(it, l.end()) << screen();
  ASSERT_GE(it - l.begin(), 1);
  EXPECT_EQ(*(it - 1), " ");
  const std::vector<std::string> banner(it, it + 6);
  EXPECT_EQ(banner, (std::vector<std::string>{" RAM memory is not large enough to contain all",
                                              " finite element shape functions !",
                                              " All shape functions will be stored in hard disk ",
                                              " System IO is needed and shape functions will be",
                                              " retrieved from hard disk twice for each time step",
                                              " Total cpu time is expected to be long ! "}));
  EXPECT_FALSE(screen_with(" Total space needed to store shape functions = ").empty());
}

// ------------------------------------------------------------ the s9 file ---

TEST_F(StoreTest, SaveShapeKeepsTheFileAtItsExactSize) {
  for (int mode : {0, 1}) {
    rt::units::open(U.ISHPU[0], kS9, rt::units::Form::Binary);
    HandMesh h = mixed_mesh(2);
    h.finish();
    C.ISAVSH = 1;
    records_in_mode(h, StoreFamily::Compressible, mode, 3);
    CLOSE_STORE_FILE();
    ASSERT_TRUE(exists(kS9));
    int64_t want = 8 * C.MEMTOL;
    if (mode == 1)
      want += 8 * static_cast<int64_t>(
                      expected_heads(record_lengths(h), 3 * int64_t{C.NTOL}, 0).size());
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(kS9)), want) << "mode " << mode;
  }
}

TEST_F(StoreTest, WithoutSaveTheFileIsGoneAfterTheRun) {
  for (int mode : {0, 1, 2}) {
    rt::units::open(U.ISHPU[0], kS9, rt::units::Form::Binary);
    HandMesh h = mixed_mesh(2);
    h.finish();
    C.ISAVSH = 0;
    records_in_mode(h, StoreFamily::Compressible, mode);
    CLOSE_STORE_FILE();
    EXPECT_FALSE(exists(kS9)) << "mode " << mode;
  }
}

TEST_F(StoreTest, ASavedStoreIsTakenBackWhenItFitsTheMesh) {
  for (int mode : {0, 1}) {
    rt::units::open(U.ISHPU[0], kS9, rt::units::Form::Binary);
    HandMesh h = mixed_mesh(3);
    h.finish();
    C.ISAVSH = 1;
    const auto built = records_in_mode(h, StoreFamily::Compressible, mode);
    CLOSE_STORE_FILE();

    // the next run: the shape restart reads the file instead of integrating
    rt::units::open(U.ISHPU[0], kS9, rt::units::Form::Binary);
    C.IRESSH = 1;
    std::fill(h.table.begin() + 3 * h.nem(), h.table.begin() + 4 * h.nem(), -7);
    std::fill(h.store.begin(), h.store.end(), 0.0);
    rt::units::open_memory(6);
    ASSERT_TRUE(BUILD_STORE(StoreFamily::Compressible, h.arrays()));
    EXPECT_TRUE(screen_with("shape functions").empty()) << "no builder runs";
    reset_element_work();
    EXPECT_EQ(pass_records(h), built) << "mode " << mode;
    C.IRESSH = 0;
  }
}

TEST_F(StoreTest, ASavedStoreThatDoesNotFitStopsTheRun) {
  HandMesh h = mixed_mesh(2);
  h.finish();
  C.ISAVSH = 1;
  records_in_mode(h, StoreFamily::Compressible, 0);
  CLOSE_STORE_FILE();
  const auto bytes = file_bytes(kS9);
  auto rewrite = [&](std::vector<char> b) {
    std::ofstream(kS9, std::ios::binary | std::ios::trunc)
        .write(b.data(), static_cast<std::streamsize>(b.size()));
    rt::units::open(U.ISHPU[0], kS9, rt::units::Form::Binary);
    rt::units::open_memory(6);
  };
  C.IRESSH = 1;
  C.NSTOR = 0;
  struct Case {
    const char* what;
    std::vector<char> file;
    const char* message;
  };
  std::vector<char> shorter(bytes.begin(), bytes.end() - 8), longer = bytes;
  longer.insert(longer.end(), 8, 0);
  for (const Case& c : {Case{"one double short", shorter, "holds fewer than"},
                        Case{"one double more", longer, "holds more than"}}) {
    rewrite(c.file);
    EXPECT_THROW(RESTORE_STORE(h.arrays()), rt::Stop) << c.what;
    EXPECT_NE(screen().find(c.message), std::string::npos) << c.what << screen();
  }
  // the element section's count disagrees with the mesh
  rewrite(bytes);
  C.MEMTOL += 1;
  EXPECT_THROW(RESTORE_STORE(h.arrays()), rt::Stop);
  EXPECT_NE(screen().find("MEMTOL = " + std::to_string(C.MEMTOL)), std::string::npos);
  C.MEMTOL -= 1;

  // a memory-mode file is no block sequence for the streamed mode
  rewrite(bytes);
  C.NSTOR = 1;
  C.NSHPBF = 3 * int64_t{C.NTOL};
  h.store.assign(static_cast<std::size_t>(C.NSHPBF), 0.0);
  EXPECT_THROW(RESTORE_STORE(h.arrays()), rt::Stop);
  EXPECT_NE(screen().find("cannot be used for this run"), std::string::npos);
}

}  // namespace
}  // namespace tharsil
