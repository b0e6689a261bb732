// The particle groups of the deck into the particle block of the two-fluid
// node records: the reference state at every node, then each group's
// concentration, velocity, temperature (and radius) over its node range.
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/mesh/read_back_input.hpp"
#include "solver/twophase/twophase.hpp"

namespace tharsil {

// Fills the particle part of each node record in two passes: a uniform reference state everywhere,
// then the group records read in turn, so where two groups cover one node the later one holds.
// C.REFCON is set here on every call, even when the deck has no groups.
void TWOXBAK_EU(std::span<double> state, std::span<const int32_t> node_map, int32_t records) {
  static const rt::Format first(
      "(1X,/,1X,'Reading back initial conditions for solid particles',/,1X,'Total number of group cards = ',I6,/,1X,' ')");
  static const rt::Format head(
      "(1X,/,4X,'N1 ','  N2  ',1X,'N3','    Centra',1X,'Ux-vel',1X,'    Vy-vel',1X,'    Wz-vel',1X,'    sol-Temp',1X,'  Radius')");
  static const rt::Format echo("(2I6,I3,1X,6(E10.4,1X))");
  const int64_t inode = C.INODE, km = C.KMIDEF, sp = C.ISPIE, idef = C.IDEF;
  readback::need_size(state.size(), km * inode, "EUL_NODE", "TWOXBAK_EU");
  if (C.NTWOX != 0) rt::say(first, {C.NTWOX});
  // 4/3 pi held in single precision, in two roundings
  const double half = C.DREF * 0.5;
  // The number of reference particles, of diameter DREF and density DENP, whose mass per unit
  // volume adds up to Redn; the groups' number densities are divided by it.
  C.REFCON = C.Redn / (C.DENP * 4.188790003458659 * half * half * half);

  // Both arguments count from 1, and a node's KMIDEF values lie together: with km = 10, at(2, 1)
  // is state[10].
  const auto at = [&](int64_t i, int64_t pos) -> double& {
    return state[static_cast<std::size_t>((i - 1) * km + pos - 1)];
  };
  // This has to come before the early return and the groups, since nodes that no group names keep
  // these values.
  for (int64_t i = 1; i <= inode; ++i) {
    at(i, sp + 1) = 1.0;
    for (int64_t k = sp + 2; k < sp + idef; ++k) at(i, k) = 0.0;
    at(i, sp + idef) = 1.0;
    if (C.IBURN == 1) at(i, km) = 1.0;
  }
  if (C.NTWOX == 0 || records == 0) return;
  rt::say(head, {});

  for (int32_t r = 0; r < records; ++r) {
    int32_t n1 = 0, n2 = 0, n3 = 0, nval = 0;
    double v[8] = {};
    readback::read_record(records::twox_format(),
                          {n1, n2, n3, nval, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]},
                          "the TWOX records");
    const std::string what = "The particle group on nodes " + std::to_string(n1) + " " +
                             std::to_string(n2) + " " + std::to_string(n3);
    if (nval < 5 || nval > 8)
      rt::fatal({what + " gives " + std::to_string(nval) + " values; a group gives 5 to 8.",
                 "Program stop"});
    const double rad = nval == 6 ? v[5] : C.DREF * 0.5;
    // Written as a negation so that NaN is refused along with zero and negative radii; the cube of
    // rad is a divisor below.
    if (!(rad > 0))
      rt::fatal(
          {what + " gives the particle radius " + std::to_string(rad) + "; a radius is positive.",
           "Program stop"});
    // Mass concentration over the mass of one particle, then over REFCON. A group with v[0] = Redn
    // and the default radius gets n very close to 1.
    const double n = v[0] / (C.DENP * 4.188790128294329 * rad * rad * rad * C.REFCON);
    const double up = v[1] / C.Refu, vp = v[2] / C.Refu, wp = v[3] / C.Refu, tp = v[4] / C.Reft;
    const double rr = C.IBURN == 1 ? rad / C.DREF : rad;
    rt::say(echo, {n1, n2, n3, n, up, vp, wp, tp, rr});

    const int64_t c = readback::range_count(n1, n2, n3, what);
    for (int64_t j = 0; j < c; ++j) {
      // n1 = 10, n3 = 5 and c = 3 give nodes 10, 15 and 20.
      const int64_t nd = n1 + j * int64_t(n3);
      if (nd < 1 || nd > C.NOMAX || nd > static_cast<int64_t>(node_map.size()))
        rt::fatal({what + " names node " + std::to_string(nd) + ", which is no node of the mesh",
                   "(node numbers run from 1 to " + std::to_string(C.NOMAX) + ").",
                   "Program stop"});
      const int64_t i = node_map[static_cast<std::size_t>(nd - 1)];
      if (i == 0) continue;  // a number no active node carries
      if (i < 1 || i > inode)
        rt::fatal(
            {"TWOXBAK_EU: node " + std::to_string(nd) + " leads to row " + std::to_string(i) + ".",
             "Program stop"});
      // Velocity, temperature and radius are stored multiplied by n, so n must be divided out to
      // get them back. Temperature sits at sp + idef, right after the velocities: with idef = 3,
      // slot sp + 3 is already temperature, hence the tests on idef.
      at(i, sp + 1) = n;
      at(i, sp + 2) = n * up;
      if (idef >= 4) at(i, sp + 3) = n * vp;
      if (idef == 5) at(i, sp + 4) = n * wp;
      at(i, sp + idef) = n * tp;
      if (C.IBURN == 1) at(i, km) = n * rr;
    }
  }
}

}  // namespace tharsil
