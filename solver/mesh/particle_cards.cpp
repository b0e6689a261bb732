// The particle cards of a card replay: the particle groups of the deck into
// particle records (one particle at every node of the groups) and the traced
// groups into the traced list.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/mesh/read_back_input.hpp"
#include "solver/mesh/replay.hpp"

namespace tharsil {

namespace {

// The internal node of input number k of a group, 0 for a number no active
// node carries; a number outside the mesh stops the run.
int32_t group_node(std::span<const int32_t> node_map, int64_t k, const std::string& what) {
  if (k < 1 || k > C.NOMAX || k > static_cast<int64_t>(node_map.size()))
    rt::fatal({what + " names node " + std::to_string(k) + ", which is no node of the mesh",
               "(node numbers run from 1 to " + std::to_string(C.NOMAX) + ").", "Program stop"});
  const int32_t s = node_map[static_cast<std::size_t>(k - 1)];
  if (s < 0 || s > C.INODE)
    rt::fatal({what + ": node " + std::to_string(k) + " leads to row " + std::to_string(s) + ".",
               "Program stop"});
  return s;
}

std::string group_text(const char* kind, int32_t n1, int32_t n2, int32_t n3) {
  return std::string(kind) + " on nodes " + std::to_string(n1) + " " + std::to_string(n2) + " " +
         std::to_string(n3);
}

[[noreturn]] void too_many(const char* estimated, const char* actual, const char* space,
                           int64_t estimate, int64_t count) {
  static const rt::Format f("(A,I8)");
  rt::fatal({"Fatal error !!", rt::format_text(f, {estimated, estimate}),
             rt::format_text(f, {actual, count}), space, "Program stop !"});
}

}  // namespace

void TWOXBAK_LA(std::span<double> part_rec, std::span<const int32_t> node_map,
                std::span<const double> coord, std::span<int32_t> part_node,
                std::span<int32_t> node_part, int32_t records) {
  static const rt::Format first(
      "(1X,/,1X,'Reading back initial conditions for solid particles',/,1X,'Total number of group cards = ',I6,/,1X,' ')");
  static const rt::Format head_more(
      "(4X,'N1 ','  N2  ',1X,'N3','No. densty',1X,'Up-vel',1X,'    Vp-vel',1X,'    Wp-vel',1X,'        Tp  ',1X,'  Radius',1X,'     P-density  p-spec heat')");
  static const rt::Format head(
      "(4X,'N1 ','  N2  ',1X,'N3','Centration',1X,'Up-vel',1X,'    Vp-vel',1X,'    Wp-vel',1X,'        Tp  ')");
  static const rt::Format echo("(2I6,I3,1X,7(E10.4,1X),E10.4)");
  static const rt::Format totals(
      "(1X,/,1X,'Total particles in computational domain    = ',I8,/,1X,'Total particles estimeted from input       = ',I8,/,1X,'Final number of particles in the system    = ',I8)");
  const int32_t inode = C.INODE, idim = C.IDIM;
  const PartRecord R = part_record();
  const int64_t cap = std::min<int64_t>(C.NPART, static_cast<int64_t>(part_node.size()));
  readback::need_size(part_rec.size(), cap * R.size, "PART_REC", "TWOXBAK_LA");
  readback::need_size(node_part.size(), inode, "NODE_PART", "TWOXBAK_LA");
  readback::need_size(coord.size(), int64_t(idim) * inode, "node coordinates", "TWOXBAK_LA");
  const double half = C.DREF * 0.5;
  C.REFCON = C.Redn / (C.DENP * 4.188790003458659 * half * half * half);
  for (int32_t i = 0; i < inode; ++i) node_part[static_cast<std::size_t>(i)] = 0;
  const bool flags = C.IPRAD == 1 || C.IPDEN == 1 || C.IPCP == 1;
  if (C.NTWOX != 0) {
    rt::say(first, {C.NTWOX});
    rt::say(flags ? head_more : head, {});
  }

  int64_t m = 0;  // particles so far (stored while within the reserve)
  for (int32_t g = 0; g < records && C.NTWOX != 0; ++g) {
    int32_t n1 = 0, n2 = 0, n3 = 0, nval = 0;
    double v[8] = {};
    readback::read_record(records::twox_format(),
                          {n1, n2, n3, nval, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]},
                          "the TWOX records");
    const std::string what = group_text("The particle group", n1, n2, n3);
    if (nval < 5 || nval > 8)
      rt::fatal({what + " gives " + std::to_string(nval) + " values; a group gives 5 to 8.",
                 "Program stop"});
    double rho = C.DENP, cp = C.PARCPC, r = half;
    if (nval >= 6) r = v[5];
    if (nval >= 7) rho = v[6];
    if (nval == 8) cp = v[7];
    if (!(r > 0) || !(rho > 0) || !(cp > 0))
      rt::fatal({what + " gives a radius, material density or specific heat that is not "
                        "positive.",
                 "Program stop"});
    const double n = v[0] / (rho * 4.188790128294329 * r * r * r * C.REFCON);
    const double up = v[1] / C.Refu, vp = v[2] / C.Refu;
    const double wp = (idim == 2 && C.IDEF == 4) ? 0.0 : v[3] / C.Refu;
    const double tp = v[4] / C.Reft, rr = r / C.DREF;
    if (flags)
      rt::say(echo, {n1, n2, n3, n, up, vp, wp, tp, rr, C.DENP, cp});
    else
      rt::say(echo, {n1, n2, n3, n, up, vp, wp, tp});

    const int64_t c = readback::range_count(n1, n2, n3, what);
    for (int64_t j = 0; j < c; ++j) {
      const int32_t s = group_node(node_map, n1 + j * int64_t(n3), what);
      if (s == 0) continue;
      int64_t i = node_part[static_cast<std::size_t>(s - 1)];
      if (i == 0) {
        i = ++m;
        node_part[static_cast<std::size_t>(s - 1)] = static_cast<int32_t>(i);
        if (i <= cap) part_node[static_cast<std::size_t>(i - 1)] = s;
      }
      if (i > cap) continue;  // beyond the reserve: counted, not stored
      double* q = part_rec.data() + (i - 1) * R.size;
      const double vel[3] = {up, vp, wp};
      for (int k = 0; k < idim; ++k) q[R.vel + k] = vel[k];
      q[R.temp] = tp;
      if (R.rad >= 0) q[R.rad] = rr;
      if (R.den >= 0) q[R.den] = rho;
      if (R.cp >= 0) q[R.cp] = cp;
      q[R.num] = n;
      for (int k = 0; k < idim; ++k)
        q[R.pos + k] = coord[static_cast<std::size_t>(int64_t(s - 1) * idim + k)];
    }
  }
  if (C.NPART < m)
    too_many("Estimated number of particles from initial condition = ",
             "Actual total number of particles after re-reading    = ",
             "Reserved space for particles is not enough", C.NPART, m);
  rt::say(totals, {m, C.NPART, m});
  C.NPART = static_cast<int32_t>(m);
}

void TRACBAK(std::span<const int32_t> node_map, std::span<const double> coord,
             std::span<int32_t> trac_list, std::span<double> traj_hist,
             std::span<const int32_t> node_part, int32_t records) {
  static const rt::Format head(
      "(1X,/,1X,'Reading back, traced particles',/,10X,'N1 ','          N2 ','          N3')");
  static const rt::Format echo("(3(I12,1X))");
  static const rt::Format none("(1X,/,1X,'Non-existing particle, node number = ',I8,' ,ignored')");
  static const rt::Format totals(
      "(1X,/,1X,'Total traced particles                          = ',I8,/,1X,'Total traced particles estimeted from input     = ',I8,/,1X,'Final total number of particles had been traced = ',I8)");
  static const rt::Format table(
      "(1X,/,1X,' Marked   Grobal       x-coor       y-coor       z-coor',/)");
  static const rt::Format row("(I8,1X,I8,1X,E12.6,1X,E12.6,1X,E12.6)");
  const int32_t inode = C.INODE, idim = C.IDIM;
  const int64_t cap = std::min<int64_t>(C.NTRAC, static_cast<int64_t>(trac_list.size()));
  readback::need_size(node_part.size(), inode, "NODE_PART", "TRACBAK");
  for (int64_t j = 0; j < cap; ++j) trac_list[static_cast<std::size_t>(j)] = 0;
  std::vector<char> traced(static_cast<std::size_t>(inode), 0);
  int64_t t = 0;
  if (C.NTRGRP != 0) {
    rt::say(head, {});
    for (int32_t g = 0; g < records; ++g) {
      int32_t n1 = 0, n2 = 0, n3 = 0;
      readback::read_record(records::trac_format(), {n1, n2, n3}, "the TRAC records");
      rt::say(echo, {n1, n2, n3});
      const std::string what = group_text("The traced group", n1, n2, n3);
      const int64_t c = readback::range_count(n1, n2, n3, what);
      for (int64_t j = 0; j < c; ++j) {
        const int32_t s = group_node(node_map, n1 + j * int64_t(n3), what);
        if (s == 0) continue;
        if (node_part[static_cast<std::size_t>(s - 1)] == 0) {
          rt::say(none, {s});
          continue;
        }
        if (traced[static_cast<std::size_t>(s - 1)]) continue;
        traced[static_cast<std::size_t>(s - 1)] = 1;
        if (++t <= cap) trac_list[static_cast<std::size_t>(t - 1)] = s;
      }
    }
  }
  if (C.NTRAC < t)
    too_many("Estimated number of particles to be traced = ",
             "Actual total number of particles to be traced    = ",
             "Reserved space for particle tracing is not enough", C.NTRAC, t);
  rt::say(totals, {t, C.NTRAC, t});
  C.NTRAC = static_cast<int32_t>(t);
  rt::say(table, {});
  const int64_t entry = 2 * idim + 1;
  readback::need_size(traj_hist.size(), t * entry, "TRAJ_HIST", "TRACBAK");
  for (int64_t j = 1; j <= t; ++j) {
    const int32_t s = trac_list[static_cast<std::size_t>(j - 1)];
    double x[3] = {};
    for (int k = 0; k < idim; ++k) {
      x[k] = coord[static_cast<std::size_t>(int64_t(s - 1) * idim + k)];
      traj_hist[static_cast<std::size_t>((j - 1) * entry + k)] = x[k] * C.Refl;
    }
    rt::say(row, {j, s, x[0], x[1], x[2]});
  }
}

PartRecord part_record() {
  PartRecord r;
  const int idim = C.IDIM;
  int at = idim;
  r.vel = 0;
  r.temp = at++;
  if (C.IPRAD == 1) r.rad = at++;
  if (C.IPDEN == 1) r.den = at++;
  if (C.IPCP == 1) r.cp = at++;
  r.num = at++;
  r.pos = at;
  r.size = at + idim;
  return r;
}

bool ParticleCards::operator()(const CardBlock& b, const MeshReadState& s) {
  if (b.name != "TWOX" && b.name != "TRAC") return false;
  if (!s.internal_nodes)
    rt::fatal({"The " + std::string(b.name == "TWOX" ? "particle" : "tracing") +
                   " section comes before the element and node sections (or the deck has "
                   "none): give the mesh first.",
               "Program stop"});
  const ParticleSlices v = slices();  // INODE is the active node count now
  if (b.name == "TWOX") {
    TWOXBAK_LA(v.part_rec, v.node_map, v.coord, v.part_node, v.node_part,
               b.records >= 0 ? int32_t(b.records) : C.NTWOX);
    groups = true;
  } else {
    if (!groups)
      rt::fatal(
          {"The tracing section comes before the particle section: the traced "
           "particles are those the particle groups create, so give the particle "
           "section (*part) first.",
           "Program stop"});
    TRACBAK(v.node_map, v.coord, v.trac_list, v.traj_hist, v.node_part,
            b.records >= 0 ? int32_t(b.records) : C.NTRGRP);
  }
  return true;
}

}  // namespace tharsil
