// Entry of the space-marching family, the layout of its arrays in WORK and
// the body points.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/marching/slar.hpp"
#include "solver/mesh/replay.hpp"

namespace tharsil {

namespace {

constexpr int kEntries = SLAR_ARRAYS + 1;  // IADR(33) = JLAST, the first word after the arrays

// Labels of the address trace, IADR(1..33).
constexpr std::array<const char*, kEntries> kTrace = {
    " UU(NIY*3*2)           , N1  =", " VV(NIY*3*2)           , N2  =",
    " PP(NIY*3*2)           , N3  =", " RR(NIY*3*2)           , N4  =",
    " SS(NIY*3*2)           , N5  =", " XX(NIY*4*2)           , N6  =",
    " AOM(NIY*2)            , N7  =", " BOM(NIY*2)            , N8  =",
    " B1OM(NIY*2)           , N9  =", " B2OM(NIY*2)           , N10 =",
    " QOM(NIY*3*2)          , N11 =", " GOM(NIY*2)            , N12 =",
    " F4(NIY*2)             , N13 =", " FOM(NIY*3*2)          , N14 =",
    " UTE(NIY*2)            , N15 =", " B41(NIY*2)            , N16 =",
    " B42(NIY*2)            , N17 =", " A41(NIY*2)            , N18 =",
    " A42(NIY*2)            , N19 =", " A1(NIY*2)             , N20 =",
    " A2(NIY*2)             , N21 =", " DATA(NIX*7*2)         , N22 =",
    " SILO(NIX*2)           , N23 =", " CP(NIX*2)             , N24 =",
    " VTAL(NIX*2)           , N25 =", " ROVS(NIX*2)           , N26 =",
    " XYZ(INODE*IDIM*2)     , N27 =", " NOD(NEM*NPMAX)        , N28 =",
    " IELTY(NEM)            , N29 =", " NTUU(INODE*IDEF*2)    , N30 =",
    " NODCH3(INODE)         , N31 =", " XYBODY(NIX*2*IDIM)    , N32 =",
    " END OF POINTER        , N33 =",
};

bool has_slar_card() {
  for (int k = C.ICARD1; k <= C.NCARD; ++k)
    if (card(k).compare(0, 4, "SLAR") == 0) return true;
  return false;
}

// What the march cannot run, refused before anything is laid out.
void refuse_deck() {
  if (!has_slar_card())
    rt::fatal({"A space-marching run (anal = slar) needs the body contour: the deck has no",
               "body-point section (*slar) with the apex and the points along the body.",
               "Program stop"});
  if (C.NIX < 2)
    rt::fatal({"The space march needs at least two body points (NIX >= 2); the deck gives NIX = " +
                   std::to_string(C.NIX) + ".",
               "Program stop"});
  if (C.NIY < 2)
    rt::fatal({"The space march needs at least two points across the shock layer (NIY >= 2);",
               "the deck gives NIY = " + std::to_string(C.NIY) + ".", "Program stop"});
  if (C.IDIM != 2)
    rt::fatal({"The space march runs on a planar or axisymmetric body (dime = 2d or ax),",
               "not with IDIM = " + std::to_string(C.IDIM) + ".", "Program stop"});
  if (C.IAXIAL == 1 && (C.Nfar < 1 || C.Nfar > 3))
    rt::fatal({"The cone start of an axisymmetric space march is chosen by nfar = 1, 2 or 3;",
               "the deck gives nfar = " + std::to_string(C.Nfar) + ".", "Program stop"});
  if (C.IAXIAL == 1 && C.Nfar == 3 && C.NIY < 3)
    rt::fatal({"The secant cone start (nfar = 3) needs at least three points across the layer;",
               "the deck gives NIY = " + std::to_string(C.NIY) + ".", "Program stop"});
  if (!(C.FMACH > 1.0)) refuse_subsonic(C.FMACH);
}

[[noreturn]] void insufficient(int64_t need) {
  rt::fatal({"INSUFFICIENT MEMORY TO RUN THIS PROBLEM",
             "the arrays of the march need " + std::to_string(need) +
                 " words; the work array has " + std::to_string(C.MAXWORDS) + ".",
             "Program stop"});
}

void say_report() {
  static const rt::Format f(
      "(1X,/,1X,'IDIM    = ',I5,/,1X,'IDEF    = ',I5,/,1X,'NIX     = ',I5,/,1X,'NIY     = ',I5,"
      "/,1X,'IAXIAL  = ',I5,/,1X,'INODE   = ',I5,/,1X,'NEM     = ',I5,/,1X,'FMACH   = ',ES9.3)");
  rt::say(f, {C.IDIM, C.IDEF, C.NIX, C.NIY, C.IAXIAL, C.INODE, C.NEM, C.FMACH});
}

void say_trace() {
  static const rt::Format line("(1X,A,I7)");
  for (const int unit : {U.IOUT, U.ILOG}) {
    for (int k = 1; k <= kEntries; ++k) {
      if (k == 9 || k == 17 || k == 25 || k == 33) rt::units::write_line(unit, "");
      rt::write(unit, line, {kTrace.at(static_cast<std::size_t>(k - 1)), iadr(k)});
    }
  }
}

}  // namespace

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

[[noreturn]] void refuse_subsonic(double mach) {
  rt::fatal({" MACH NUMBER BELOW 1.0",
             "The space march needs a supersonic free stream; the deck gives fmac = " +
                 number_text(mach) + ".",
             "Program stop"});
}

std::array<Slice<SlarArrays>, SLAR_ARRAYS> slar_slices() {
  using V = SlarArrays;
  const int64_t y = C.NIY, x = C.NIX, nd = C.NDOUB, n = C.INODE, e = C.NEM;
  const int64_t data = std::max((C.IDEF + 1) * x, 6 * y);  // also the cone start's samples
  return {{
      reals(1, &V::UU, 3 * y),
      reals(2, &V::VV, 3 * y),
      reals(3, &V::PP, 3 * y),
      reals(4, &V::RR, 3 * y),
      reals(5, &V::SS, 3 * y),
      reals(6, &V::XX, C.IDEF * y),
      reals(7, &V::AOM, y),
      reals(8, &V::BOM, y),
      reals(9, &V::B1OM, y),
      reals(10, &V::B2OM, y),
      reals(11, &V::QOM, 3 * y),
      reals(12, &V::GOM, y),
      reals(13, &V::F4, y),
      reals(14, &V::FOM, 3 * y),
      reals(15, &V::UTE, y),
      reals(16, &V::B41, y),
      reals(17, &V::B42, y),
      reals(18, &V::A41, y),
      reals(19, &V::A42, y),
      reals(20, &V::A1, y),
      reals(21, &V::A2, y),
      reals(22, &V::DATA, data),
      reals(23, &V::SILO, x),
      reals(24, &V::CP, x),
      reals(25, &V::VTAL, x),
      reals(26, &V::ROVS, x),
      reals(27, &V::XYZ, n * C.IDIM),
      ints(28, &V::NOD, e * C.MAXNPE).room(e * C.MAXNPE),
      ints(29, &V::IELTY, e).room(e + e % nd),
      reals(30, &V::NTUU, n * C.IDEF),
      ints(31, &V::NODCH3, n).room(n + n % nd),
      reals(32, &V::XYBODY, x * C.IDIM),
  }};
}

SlarArrays slar_layout() {
  if (C.NIX == 0) C.NIX = 101;
  if (C.NIY == 0) C.NIY = 21;
  refuse_deck();
  const int64_t nodes = int64_t{C.NIY} * (C.NIX - 1) + 1;
  const int64_t elems = int64_t{C.NIX - 1} * (C.NIY - 1);
  if (nodes > std::numeric_limits<int32_t>::max()) insufficient(nodes * C.IDEF * C.NDOUB);
  C.INODE = static_cast<int32_t>(nodes);
  C.NEM = static_cast<int32_t>(elems);
  C.MAXNPE = 4;
  C.NOMAX = C.INODE;
  say_report();

  const auto rows = slar_slices();
  const int64_t jlast = lay_out<SlarArrays>(rows, kEntries);
  C.NLAST = kEntries;
  const double mega = 4.0 * static_cast<double>(jlast) / 1048576.0;
  rt::write_list(U.IOUT, {"JLAST =", jlast});
  rt::write_list(U.IOUT, {"TOTAL MEMORY SPACE =", mega, " MEG-BYTES"});
  rt::write_list(U.ILOG, {"NLAST =", jlast});
  rt::write_list(U.ILOG, {"TOTAL MEMORY SPACE =", mega, " MEG-BYTES"});
  if (C.IADPRT == 1) say_trace();
  if (jlast > C.MAXWORDS) insufficient(jlast);

  SlarArrays a;
  take_views<SlarArrays>(rows, a);
  return a;
}

void chksla() { SLAFLO(slar_layout()); }

void SLAR_BODY(std::span<double> XYBODY, int64_t records) {
  rt::say(rt::list_text({" READING NODE DATA FROM NODE.TMP"}));
  rt::say(rt::list_text({"TOTAL NUMBER OF POINTS, NSLAR=", C.NIX}));
  if (records >= 0 && records < C.NIX)
    rt::fatal({"The body-point section (*slar) holds " + std::to_string(records) +
                   " points; the march needs NIX = " + std::to_string(C.NIX) + ".",
               "Give nix no larger than the number of body points.", "Program stop"});
  const int dim = C.IDIM;
  for (int i = 1; i <= C.NIX; ++i) {
    int32_t number = 0;
    double xyz[3] = {0, 0, 0};
    rt::read_or_stop(U.ISECT, records::slar_format(), {number, xyz[0], xyz[1], xyz[2]});
    const double r = 1.0 / C.Refl;
    for (int j = 0; j < dim; ++j) XYBODY[static_cast<std::size_t>((i - 1) * dim + j)] = xyz[j] * r;
  }
  if (XYBODY[1] != 0.0)
    rt::fatal({"The first body point is the apex and lies on the axis (y = 0);",
               "the deck gives it at y = " + number_text(XYBODY[1] * C.Refl) +
                   " (body point 1 of the *slar section).",
               "Program stop"});
  // The march goes downstream station by station, each station at the
  // body's height above the axis.
  const auto at = [&](int i, int j) { return XYBODY[static_cast<std::size_t>((i - 1) * dim + j)]; };
  for (int i = 2; i <= C.NIX; ++i) {
    if (!(at(i, 0) > at(i - 1, 0)))
      rt::fatal({"Body point " + std::to_string(i) + " of the *slar section lies at x = " +
                     number_text(at(i, 0) * C.Refl) + ", not downstream of body point " +
                     std::to_string(i - 1) + " (x = " + number_text(at(i - 1, 0) * C.Refl) + "):",
                 "the body points run in increasing x from the apex.", "Program stop"});
    if (!(at(i, 1) >= 0))
      rt::fatal({"Body point " + std::to_string(i) + " of the *slar section lies at y = " +
                     number_text(at(i, 1) * C.Refl) + ", below the axis:",
                 "the body's height (its radius) is at least 0.", "Program stop"});
  }
}

void SLAFLO(const SlarArrays& a) {
  slar_read_body(a);
  slarax(a);
}

void slar_read_body(const SlarArrays& a) {
  rt::write_list(U.IOUT, {" "});
  rt::write_list(U.IOUT, {"ENTERING SUBROUTINE SLAFLO"});
  static const rt::Format a80("(A80)");
  // Every card is echoed; only the body points are read, the blocks of the
  // other cards are passed over.
  replay_cards(ReplayArrays{}, [&](const CardBlock& b, MeshReadState&) {
    rt::write(U.IOUT, a80, {card(b.k)});
    if (b.name == "SLAR") SLAR_BODY(a.XYBODY, b.records);
    return true;
  });
  rt::units::delete_if_open(U.ISHPU[0]);
  rt::units::delete_if_open(U.IBCDU);
}

void SLAR_ENTRY() {
  rt::write_list(U.IOUT, {"call chksla"});
  chksla();
}

}  // namespace tharsil
