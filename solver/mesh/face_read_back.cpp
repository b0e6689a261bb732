// Boundary faces, cross-section planes and periodic node pairs read back
// from the section file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/unnamed_file.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/mesh/arrays.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/read_back_input.hpp"

namespace tharsil {

namespace {

using readback::need_size;

std::string ints_text(std::span<const int32_t> v) {
  std::string s;
  for (const int32_t x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
  return s;
}

}  // namespace

void LINTBAK(const BFaceSlots& faces, std::span<const int32_t> elem_map, int32_t records,
             MeshReadState& st, const FlowKind& kind) {
  static const rt::Format head(
      "(1X/1X,'Reading element face number,side,parameter'/1X,'Total number of group for face number = ',I8/)");
  rt::say(head, {records});
  rt::say(rt::list_text({"      Begin        Last         Inc        Nsid        Npar"}));
  if (records > 0 && st.elems < C.NEM)
    rt::fatal({"The face section comes before the element section: give the elements first.",
               "Program stop"});

  const bool copy = (kind.conical && C.NPLANE > 1) || C.IMESHG == 1;
  if (copy && !rt::units::is_open(U.ILINTU))
    rt::units::open_unnamed(U.ILINTU, "lint.tmp");

  const int64_t nface = C.NFACE;
  need_size(faces.elem.size(), nface, "BFACE_LIST (elements)", "LINTBAK");
  need_size(faces.side.size(), nface, "BFACE_LIST (sides)", "LINTBAK");
  need_size(faces.type.size(), nface, "BFACE_LIST (kinds)", "LINTBAK");
  Arr1<const int32_t> emap{elem_map};
  Arr1<int32_t> fe{faces.elem}, fs{faces.side}, ft{faces.type};
  static const rt::Format echo("(6I12)");

  int64_t n = st.faces;
  for (int32_t r = 0; r < records; ++r) {
    std::array<int32_t, 6> g{};  // Begin, Last, Inc, Nsid, Npar, Npid
    readback::read_record(records::lint_format(), {g[0], g[1], g[2], g[3], g[4], g[5]},
                          "the LINT records");
    if (copy) rt::write(U.ILINTU, records::lint_format(), {g[0], g[1], g[2], g[3], g[4], g[5]});
    rt::say(echo, {g[0], g[1], g[2], g[3], g[4]});
    const int32_t begin = g[0], last = g[1], inc = g[2], nsid = g[3], npar = g[4];
    if (npar >= 2 && npar <= 9) C.IFACEF = 1;
    if (npar == 10) C.IFACER = 1;
    if (nsid == 0)
      rt::fatal({"Under *face boundary element control cards",
                 "Fatal error !, nface = 0 is illegal. ", "Program stop"});
    const std::string group = "The face group " + ints_text(std::span<const int32_t>(g.data(), 5));
    const int64_t c = readback::range_count(begin, last, inc, group);
    if (c < 1) rt::fatal({group + " runs against its step and covers no element.", "Program stop"});
    if (n + c > nface)
      rt::fatal({"Total number of boundary element = " + readback::i12(nface),
                 "Total reserve space for boundary elements = " + readback::i12(n + c),
                 group + " goes beyond the faces counted by the face sections.", "Program stop"});
    for (int64_t k = 0; k < c; ++k) {
      const int64_t number = begin + k * inc;
      const int32_t e = number >= 1 && number <= emap.size() ? emap(number) : 0;
      if (e < 1)
        rt::fatal({group + " names element " + std::to_string(number) +
                       ", which the element section does not give.",
                   "Program stop"});
      fe(n + k + 1) = e;
      fs(n + k + 1) = nsid;
      ft(n + k + 1) = npar;
    }
    n += c;
    C.MEMINP += static_cast<int32_t>(3 * c);
  }
  st.faces = static_cast<int32_t>(n);
  st.face_groups += records;

  // The last block: every face the sections counted has its entry.
  if (st.face_groups >= C.NLNREC) {
    static const rt::Format total("(//'Total number of boundary element = ',I8)");
    if (n == nface) {
      rt::say(total, {n});
    } else {
      static const rt::Format both(
          "(//'Total number of boundary element = ',I8/'Total reserve space for boundary elements = ',I8)");
      rt::say(both, {nface, n});
      rt::fatal({"The face groups give " + std::to_string(n) +
                     " faces, the face sections counted " + std::to_string(nface) + ".",
                 "Program stop"});
    }
  }
}

void PLANBAK(std::span<double> plane_factor, std::span<double> plane_zloc, int32_t records) {
  static const rt::Format head(
      "(//1X,'Reading factor and z-coordinates for each crosection'///1X,'        I',2X,'  z-location',"
      "'    xy-factor'/)");
  rt::say(head, std::span<const rt::Item>{});
  static const rt::Format echo("(I10,2X,2(E12.6,3X))");
  Arr1<double> factor{plane_factor}, zloc{plane_zloc};
  for (int32_t r = 0; r < records; ++r) {
    int32_t i = 0;
    double z = 0, f = 0;
    readback::read_record(records::plan_format(), {i, z, f}, "the PLAN records");
    rt::say(echo, {i, z, f});
    if (i < 1 || i > factor.size() || i > zloc.size())
      rt::fatal({"PLANBAK: plane " + std::to_string(i) + " lies outside the " +
                     std::to_string(std::min(factor.size(), zloc.size())) +
                     " planes of the layout.",
                 "Program stop"});
    factor(i) = f;
    zloc(i) = (C.SCALAR * z) / C.Refl;
    C.MEMINP += 2 * C.IDIM + 1;
  }
}

void PBCDBAK(std::span<int32_t> peri_pairs, std::span<const int32_t> node_map, int32_t records,
             const MeshReadState& st) {
  static const rt::Format head("(1X/1X,'Reading periodic boundary conditions'/)");
  rt::say(head, std::span<const rt::Item>{});
  rt::say(rt::list_text({"      Begin        Last         Inc"}));
  if (records > 0 && !st.internal_nodes)
    rt::fatal(
        {"The periodic section comes before the element and node sections (or the deck has none): give the mesh first.",
         "Program stop"});

  const int64_t nperi = C.NPERI;
  need_size(peri_pairs.size(), 2 * nperi, "PERI_PAIRS", "PBCDBAK");
  Arr1<int32_t> pairs{peri_pairs};
  Arr1<const int32_t> nmap{node_map};
  static const rt::Format echo("(6I12)");
  const auto mismatch = [&](int64_t c1, int64_t c2) {
    rt::fatal({"Fatal error !",
               "Total number of periodic boundary nodes  are = " +
                   rt::format_text(rt::Format("(I8)"), {c1}),
               "Total number of corresponding nodes are      = " +
                   rt::format_text(rt::Format("(I8)"), {c2}),
               "Total number of nodes predicted in reading   = " +
                   rt::format_text(rt::Format("(I8)"), {nperi}),
               "program will stop"});
  };

  int64_t c1 = 0, c2 = 0;
  for (int32_t r = 0; r < records; ++r) {
    std::array<int32_t, 6> p{};  // B1, L1, I1, B2, L2, I2
    readback::read_record(records::pbcd_format(), {p[0], p[1], p[2], p[3], p[4], p[5]},
                          "the PBCD records");
    rt::say(echo, {p[0], p[1], p[2], p[3], p[4], p[5]});
    const std::string line = "The periodic pair line " + ints_text(p);
    const int64_t m1 = std::max<int64_t>(0, readback::range_count(p[0], p[1], p[2], line));
    const int64_t m2 = std::max<int64_t>(0, readback::range_count(p[3], p[4], p[5], line));
    if (m1 != m2)
      rt::fatal({line + " pairs " + std::to_string(m1) + " nodes with " + std::to_string(m2) + ".",
                 "Both ranges must hold the same number of nodes.", "Program stop"});
    if (c1 + m1 > nperi) mismatch(c1 + m1, c2 + m2);
    for (int side = 0; side < 2; ++side) {
      const int32_t b = p[static_cast<std::size_t>(3 * side)],
                    inc = p[static_cast<std::size_t>(3 * side + 2)];
      const int64_t base = side == 0 ? c1 : nperi + c2;
      for (int64_t k = 0; k < m1; ++k) {
        const int64_t number = b + k * inc;
        const int32_t i = number >= 1 && number <= nmap.size() ? nmap(number) : 0;
        if (i < 1)
          rt::fatal(
              {line + " names node " + std::to_string(number) + ", which is no node of the mesh.",
               "Program stop"});
        pairs(base + k + 1) = i;
      }
    }
    c1 += m1;
    c2 += m2;
  }
  if (c1 != nperi || c2 != nperi) mismatch(c1, c2);
}

}  // namespace tharsil
