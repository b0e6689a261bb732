// Element and node read-back: ELEM and NODE records into the element table,
// the node list, the node and element maps and the scaled coordinates, then
// the removal of nodes no element uses.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/record_length.hpp"
#include "solver/common/section_records.hpp"
#include "solver/mesh/arrays.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/read_back_input.hpp"
#include "solver/meshbase/elem_table.hpp"

namespace tharsil {

namespace {

using readback::i12;
using readback::need_size;
using topo::ElemTable;

constexpr int kMaxElemNodes = 27;
constexpr int kNodeValues = 4;

bool wing_body() { return C.IWING == 1 && C.MESHKD == 100; }

// The input number of the element at position e, for messages: the number
// whose ELEM_MAP entry leads to e (a number carried twice leads to the later
// element only).
std::string element_name(std::span<const int32_t> elem_map, int32_t e) {
  for (std::size_t n = 0; n < elem_map.size(); ++n)
    if (elem_map[n] == e) return "element " + std::to_string(n + 1);
  return "the element at position " + std::to_string(e) + " of the element records";
}

[[noreturn]] void total_mismatch(const char* what, int64_t found, int64_t given) {
  rt::fatal({"Fatal error !", std::string(what) + i12(found), "is not equal to total given length",
             "Total given length = " + i12(given), "Program stop"});
}

// Word w (0-based) of the element table, bounds checked.
int32_t& table_word(std::span<int32_t> t, int64_t w) {
  if (w < 0 || w >= static_cast<int64_t>(t.size()))
    rt::fatal({"ELEMBAK: word " + std::to_string(w + 1) + " lies outside the element table of " +
                   std::to_string(t.size()) + " words.",
               "The work-array layout of this run is too small.", "Program stop"});
  return t[static_cast<std::size_t>(w)];
}

}  // namespace

void ELEMBAK(std::span<int32_t> node_list, std::span<int32_t> elem_table,
             std::span<int32_t> elem_map, int32_t records, MeshReadState& st,
             const FlowKind& kind) {
  static const rt::Format head("(//1X,'Reading element connectivity back from tempory unit')");
  rt::say(head, std::span<const rt::Item>{});

  const int32_t nem = C.NEM;
  if (nem <= 0) rt::fatal({"The element section gives no element.", "Program stop"});
  if (records < 0 || records > nem - st.elems)
    rt::fatal({"ELEMBAK: the section file holds " + std::to_string(st.elems) + " + " +
                   std::to_string(records) + " element records, the element sections counted " +
                   std::to_string(nem) + ".",
               "Program stop"});
  const ElemTable table{elem_table, nem};
  need_size(elem_table.size(), 3LL * nem, "ELEM_TABLE", "ELEMBAK");
  Arr1<int32_t> emap{elem_map};
  if (st.elems == 0) std::fill(elem_map.begin(), elem_map.end(), 0);

  const bool material = C.IELMAT == 1 || kind.problem == Problem::heat;
  const bool wing = wing_body();
  const bool restart = C.IRESSH == 1;
  static const char* kWhat = "the ELEM records";

  // counts by kind: 2D NPE 3, 6, 7, 4, 5, 8, 9; 3D NPE 4, 5, 6, 8
  std::array<int32_t, 10> kinds{};
  std::array<int32_t, kMaxElemNodes + 6> rec{};
  const int idim = C.IDIM;
  for (int32_t r = 0; r < records; ++r) {
    const int32_t e = st.elems + r + 1;
    int32_t number = 0, npe = 0;
    readback::read_record(records::elem_format(), {number, npe, rec[0], rec[1], rec[2], rec[3]},
                          kWhat);
    if (npe < 1 || npe > kMaxElemNodes)
      rt::fatal({"ELEMBAK: element " + std::to_string(number) + " has " + std::to_string(npe) +
                     " nodes in its ELEM record (line " +
                     std::to_string(rt::units::record_number(U.ISECT)) + " of the section file).",
                 "Program stop"});
    if (npe > 1) {
      std::array<rt::Ref, kMaxElemNodes> refs{
          rec[4],  rec[5],  rec[6],  rec[7],  rec[8],  rec[9],  rec[10], rec[11], rec[12],
          rec[13], rec[14], rec[15], rec[16], rec[17], rec[18], rec[19], rec[20], rec[21],
          rec[22], rec[23], rec[24], rec[25], rec[26], rec[27], rec[28], rec[29], rec[30]};
      readback::read_record(records::elem_format(), std::span<const rt::Ref>(refs.data(), npe - 1),
                            kWhat);
    }
    // rec: the npe node numbers, material, wing 1, wing 2
    C.NPE = npe;
    if (idim == 2) {
      constexpr std::array<int, 10> slot2{-1, -1, -1, 0, 3, 4, 1, 2, 5, 6};
      if (npe <= 9 && slot2[static_cast<std::size_t>(npe)] >= 0)
        ++kinds[static_cast<std::size_t>(slot2[static_cast<std::size_t>(npe)])];
    } else if (idim == 3) {
      constexpr std::array<int, 9> slot3{-1, -1, -1, -1, 0, 1, 2, -1, 3};
      if (npe <= 8 && slot3[static_cast<std::size_t>(npe)] >= 0)
        ++kinds[static_cast<std::size_t>(slot3[static_cast<std::size_t>(npe)])];
    }

    if (number < 1 || number > emap.size())
      rt::fatal({"ELEMBAK: element number " + std::to_string(number) + " lies outside 1 .. " +
                     std::to_string(emap.size()) + " (the largest element number NEMAX is " +
                     std::to_string(C.NEMAX) + ").",
                 "Program stop"});
    table.at(ElemTable::NPE_BLOCK, e) = npe;
    emap(number) = e;

    const int32_t start =
        e == 1 ? 0
               : table.at(ElemTable::START_BLOCK, e - 1) + table.at(ElemTable::NPE_BLOCK, e - 1);
    table.at(ElemTable::START_BLOCK, e) = start;
    if (material) table.at(ElemTable::MAT_BLOCK, e) = rec[static_cast<std::size_t>(npe)];
    if (wing) {
      const int64_t base =
          static_cast<int64_t>(C.NEM4) + static_cast<int64_t>(C.IELMAT) * nem + e - 1;
      table_word(elem_table, base) = rec[static_cast<std::size_t>(npe + 1)];
      table_word(elem_table, base + nem) = rec[static_cast<std::size_t>(npe + 2)];
    }
    if (static_cast<int64_t>(start) + npe > static_cast<int64_t>(node_list.size()))
      total_mismatch("Total number of pointer = ", static_cast<int64_t>(start) + npe, C.NCONN);
    std::copy(rec.begin(), rec.begin() + npe, node_list.begin() + start);

    if (restart) {
      const int64_t prev = e == 1 ? 0
                                  : static_cast<int64_t>(table.at(ElemTable::SHP_BLOCK, e - 1)) +
                                        shprec_length(table.at(ElemTable::NPE_BLOCK, e - 1));
      if (prev > INT32_MAX)
        total_mismatch("Total number of pointer for shape function = ", prev, C.MEMTOL);
      table.at(ElemTable::SHP_BLOCK, e) = static_cast<int32_t>(prev);
    }
  }
  st.elems += records;

  static const char* const kNames2[] = {"3-node tria", "6-node tria", "7-node tria", "4-node quad",
                                        "5-node quad", "8-node quad", "9-node quad"};
  static const char* const kNames3[] = {"tetra", "pyramid", "prism", "hexahedral"};
  static const rt::Format count_line("(1X,'Total number of ',A,' = ',I8)");
  if (idim == 2 || idim == 3) {
    const int n = idim == 2 ? 7 : 4;
    for (int k = 0; k < n; ++k)
      if (kinds[static_cast<std::size_t>(k)] != 0)
        rt::say(count_line,
                {idim == 2 ? kNames2[k] : kNames3[k], kinds[static_cast<std::size_t>(k)]});
  }

  if (st.elems == nem) {
    const int64_t total = static_cast<int64_t>(table.at(ElemTable::START_BLOCK, nem)) +
                          table.at(ElemTable::NPE_BLOCK, nem);
    if (total != C.NCONN) total_mismatch("Total number of pointer = ", total, C.NCONN);
    if (restart) {
      const int64_t shp = static_cast<int64_t>(table.at(ElemTable::SHP_BLOCK, nem)) +
                          shprec_length(table.at(ElemTable::NPE_BLOCK, nem));
      if (shp != C.MEMTOL)
        total_mismatch("Total number of pointer for shape function = ", shp, C.MEMTOL);
    }
    st.elem_read = 1;
  }
  C.MEMINP += C.NPE + 2;
}

void NODEBAK(std::span<double> node_coord, std::span<int32_t> node_map, std::span<int32_t> node_inv,
             int32_t records, MeshReadState& st) {
  static const rt::Format head(
      "(//1X,'Reading node coordinates from tempory unit'/1X,'xnew=x/refl*scale'/1X,'ynew=y/refl*scale'/"
      "1X,'znew=z/refl*scale')");
  rt::say(head, std::span<const rt::Item>{});

  const int32_t inode = C.INODE;
  const int idim = C.IDIM;
  const bool wing = wing_body();
  if (records < 0 || records > inode - st.nodes)
    rt::fatal({"NODEBAK: the section file holds " + std::to_string(st.nodes) + " + " +
                   std::to_string(records) + " node records, the node sections counted " +
                   std::to_string(inode) + ".",
               "Program stop"});
  if (C.Refl == 0.0)
    rt::fatal({"The reference length Refl is zero: give it in the *flcn section.", "Program stop"});
  need_size(node_coord.size(), static_cast<int64_t>(idim + (wing ? 2 : 0)) * inode, "NODE_COORD",
            "NODEBAK");
  need_size(node_inv.size(), inode, "NODE_INV", "NODEBAK");
  need_size(node_map.size(), C.NOMAX, "NODE_MAP", "NODEBAK");
  const double scale = C.SCALAR * (1.0 / C.Refl);

  if (st.nodes == 0) {
    // The extents of all node sections, scaled once.
    std::fill(node_map.begin(), node_map.end(), 0);
    C.XMIN *= scale;
    C.XMAX *= scale;
    C.YMIN *= scale;
    C.YMAX *= scale;
    C.ZMIN *= scale;
    C.ZMAX *= scale;
    static const rt::Format xr("(1X,'XMIN = ',E12.6,1X,'XMAX = ',E12.6)");
    static const rt::Format yr("(1X,'YMIN = ',E12.6,1X,'YMAX = ',E12.6)");
    static const rt::Format zr("(1X,'ZMIN = ',E12.6,1X,'ZMAX = ',E12.6)");
    rt::say(xr, {C.XMIN, C.XMAX});
    if (idim >= 2) rt::say(yr, {C.YMIN, C.YMAX});
    if (idim == 3 || wing) rt::say(zr, {C.ZMIN, C.ZMAX});
  }

  Arr1<int32_t> nmap{node_map};
  Arr1<int32_t> inv{node_inv};
  Arr1<double> xyz{node_coord};
  for (int32_t r = 0; r < records; ++r) {
    const int32_t i = st.nodes + r + 1;
    int32_t number = 0, n = 0;
    std::array<double, kNodeValues> v{};
    readback::read_record(records::node_format(), {number, n, v[0], v[1], v[2], v[3]},
                          "the NODE records");
    if (number < 1 || number > nmap.size())
      rt::fatal({"NODEBAK: node number " + std::to_string(number) + " lies outside 1 .. " +
                     std::to_string(nmap.size()) + " (the largest node number NOMAX is " +
                     std::to_string(C.NOMAX) + ").",
                 "Program stop"});
    nmap(number) = i;
    inv(i) = number;
    for (int k = 0; k < idim; ++k)
      xyz(static_cast<int64_t>(i - 1) * idim + k + 1) =
          v[static_cast<std::size_t>(k)] * C.SCALAR * (1.0 / C.Refl);
    if (wing) {
      xyz(static_cast<int64_t>(idim) * inode + i) =
          v[static_cast<std::size_t>(idim)] * C.SCALAR * (1.0 / C.Refl);
      xyz(static_cast<int64_t>(idim + 1) * inode + i) =
          v[static_cast<std::size_t>(idim + 1)] * C.SCALAR * (1.0 / C.Refl);
    }
    C.MEMINP += 2 * idim + 1;
  }
  st.nodes += records;
  if (st.nodes == inode) st.node_read = 1;
}

void ACTIVE_NODES(std::span<int32_t> node_use, std::span<int32_t> elem_table,
                  std::span<int32_t> node_list, std::span<int32_t> node_map,
                  std::span<const int32_t> node_inv, std::span<int32_t> node_number,
                  std::span<double> node_coord, std::span<const int32_t> elem_map,
                  MeshReadState& st) {
  const int32_t inode = C.INODE;
  const int32_t nem = C.NEM;
  const int idim = C.IDIM;
  const bool wing = wing_body();
  need_size(node_use.size(), 2LL * inode, "NODE_USE", "ACTIVE_NODES");
  need_size(node_number.size(), inode, "NODE_NUMBER", "ACTIVE_NODES");
  need_size(node_inv.size(), inode, "NODE_INV", "ACTIVE_NODES");
  need_size(node_coord.size(), static_cast<int64_t>(idim + (wing ? 2 : 0)) * inode, "NODE_COORD",
            "ACTIVE_NODES");
  const ElemTable table{elem_table, nem};
  Arr1<int32_t> use{node_use};
  Arr1<int32_t> nmap{node_map};
  Arr1<const int32_t> inv{node_inv};
  Arr1<int32_t> number{node_number};
  Arr1<int32_t> list{node_list};
  Arr1<double> xyz{node_coord};
  std::fill(node_use.begin(), node_use.begin() + 2LL * inode, 0);

  // Every slot of every element: input number to record position, counted.
  // The map is always consulted, so the order and spacing of the node
  // numbers do not matter.
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t npe = table.npe(e);
    if (npe <= 0) continue;
    const int64_t start = table.start(e);
    need_size(node_list.size(), start + npe, "NODE_LIST", "ACTIVE_NODES");
    for (int32_t k = 1; k <= npe; ++k) {
      int32_t& v = list(start + k);
      const int32_t i = v >= 1 && v <= nmap.size() ? nmap(v) : 0;
      if (i < 1 || i > inode)
        rt::fatal({"The node " + std::to_string(v) + " of " + element_name(elem_map, e) +
                       " is given by no node record.",
                   "Please check the element and node sections.", "Program stop"});
      v = i;
      ++use(i);
    }
  }

  // Keep the used nodes in record order; NODE_USE(INODE + i) holds the new
  // index of record i, 0 when dropped.
  static const rt::Format inactive(
      "(//1X,'Inactive node new id number = ',I8/1X,'Inactive node input id number = ',I8)");
  int32_t j = 0;
  for (int32_t i = 1; i <= inode; ++i) {
    const int32_t n = inv(i);
    if (use(i) == 0) {
      rt::write(U.IOUT, inactive, {i, n});
      // a number carried by two records leads to the later one, which may be kept
      if (n >= 1 && n <= nmap.size() && nmap(n) == i) nmap(n) = 0;
      continue;
    }
    ++j;
    use(inode + i) = j;
    for (int k = 1; k <= idim; ++k)
      xyz(static_cast<int64_t>(j - 1) * idim + k) = xyz(static_cast<int64_t>(i - 1) * idim + k);
    nmap(n) = j;
    number(j) = n;
  }

  if (j < inode) {
    for (int32_t e = 1; e <= nem; ++e) {
      const int32_t npe = table.npe(e);
      if (npe <= 0) continue;
      const int64_t start = table.start(e);
      for (int32_t k = 1; k <= npe; ++k) list(start + k) = use(inode + list(start + k));
    }
    // The wing blocks follow the coordinates of the active nodes; each moves
    // down, block by block, so no value is overwritten before it is read.
    if (wing) {
      for (int b = 0; b < 2; ++b)
        for (int32_t i = 1; i <= inode; ++i)
          if (const int32_t k = use(inode + i); k != 0)
            xyz(static_cast<int64_t>(idim + b) * j + k) =
                xyz(static_cast<int64_t>(idim + b) * inode + i);
    }
  }

  C.INODE = j;
  st.elem_read = st.node_read = 0;
  st.internal_nodes = true;
  static const rt::Format summary(
      "(//1X,'Total number of active nodes   = ',I8/1X,'Total number of inactive nodes = ',I8/"
      "1X,'Maximum node number from input = ',I8/)");
  rt::say(summary, {j, inode - j, C.NOMAX});
}

void RENUM_ELEM(std::span<int32_t> node_list, std::span<const int32_t> elem_table,
                std::span<const int32_t> node_map, MeshReadState& st) {
  if (st.internal_nodes) return;
  const int32_t nem = C.NEM;
  need_size(elem_table.size(), 3LL * nem, "ELEM_TABLE", "RENUM_ELEM");
  Arr1<int32_t> list{node_list};
  Arr1<const int32_t> nmap{node_map};
  for (int32_t e = 1; e <= nem; ++e) {
    const int32_t npe = elem_table[static_cast<std::size_t>(e - 1)];
    if (npe <= 0) continue;
    const int64_t start = elem_table[static_cast<std::size_t>(2LL * nem + e - 1)];
    need_size(node_list.size(), start + npe, "NODE_LIST", "RENUM_ELEM");
    for (int32_t k = 1; k <= npe; ++k) {
      int32_t& v = list(start + k);
      const int32_t i = v >= 1 && v <= nmap.size() ? nmap(v) : 0;
      if (i < 1)
        rt::fatal({"The node " + std::to_string(v) + " of the element at position " +
                       std::to_string(e) + " is given by no node record.",
                   "Program stop"});
      v = i;
    }
  }
  st.internal_nodes = true;
}

}  // namespace tharsil
