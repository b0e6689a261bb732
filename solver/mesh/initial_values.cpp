// Initial values read back from the section file: every node starts from a
// default row, then each group's values, normalised by the reference values,
// go into the rows of its nodes (conservative variables for compressible
// flow, primitive ones for incompressible flow).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/mesh/arrays.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/read_back_input.hpp"

namespace tharsil {

namespace {

constexpr int kMaxValues = 6;  // density, three velocities, temperature, pressure

// Values one group gives per problem type; 0 for the types whose runs read
// the records themselves.
int values_of_type(int itype) {
  switch (itype) {
    case 1:
    case 2:
      return 5;
    case 4:
      return 1;
    case 5:
      return 6;
    default:
      return 0;
  }
}

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// The deck line a message names: the group's place in the section.
std::string line_of(int32_t r) {
  return "(line " + std::to_string(r + 1) + " of the initial-value section)";
}

[[noreturn]] void bad_group(const std::string& what, int32_t r, const char* hint = nullptr) {
  if (hint) rt::fatal({what, line_of(r), hint, "Program stop"});
  rt::fatal({what, line_of(r), "Program stop"});
}

// A compressible start needs a positive density and pressure; no value may
// be infinite or undefined.
void check_values(const std::string& group, int32_t r, int itype, int nv, const double* v) {
  static const char* const names[kMaxValues] = {"density",    "x-velocity",  "y-velocity",
                                                "z-velocity", "temperature", "pressure"};
  const auto name = [&](int k) {
    return nv == kMaxValues || k < 4 ? names[k] : k == 4 && nv == 5 ? "pressure" : "value";
  };
  for (int k = 0; k < nv; ++k)
    if (!std::isfinite(v[k])) bad_group(group + " gives no finite " + name(k) + ".", r);
  if (itype != 2) return;
  for (int k : {0, 4})
    if (!(v[k] > 0))
      bad_group(group + " gives the " + name(k) + " " + number_text(v[k]) + ".", r,
                "A compressible flow starts from a positive density and pressure at every node.");
}

// Stops the run at the first node (by input number) that no group reached
// (`given` is indexed by row; empty: none was).  A restarted run takes every
// node's state from the restart file instead.
void require_every_node(std::span<const int32_t> node_map, const std::vector<char>& given) {
  if (C.IREST == 1) return;
  const std::size_t last = std::min<std::size_t>(node_map.size(), std::max(C.NOMAX, 0));
  for (std::size_t n = 1; n <= last; ++n) {
    const int32_t i = node_map[n - 1];
    if (i >= 1 && i <= C.INODE && (given.empty() || !given[static_cast<std::size_t>(i)]))
      rt::fatal({"Node " + std::to_string(n) +
                     " gets no initial value: no line of the initial-value section covers it.",
                 "Give every node of the mesh its start (or start from a restart file, rest = 1).",
                 "Program stop"});
  }
}

}  // namespace

void XINIBAK(std::span<double> node_state, std::span<const int32_t> node_map, int32_t records,
             const MeshReadState& st, const FlowKind& kind) {
  const int itype = code(kind.problem);
  const int32_t inode = C.INODE;
  const int64_t kmidef = C.KMIDEF;
  const int idef = C.IDEF;
  const int idim = C.IDIM;
  if (records != 0) {
    static const rt::Format head(
        "(1X/1X,'Reading back initial conditions for gas flow'/1X,'Total number of group cards = ',I6/2X)");
    rt::say(head, {records});
  }
  if (records > 0 && !st.internal_nodes)
    rt::fatal(
        {"The initial-value section comes before the element and node sections (or the deck has none): give the mesh first.",
         "Program stop"});

  readback::need_size(node_state.size(), kmidef * inode, "NODE_STATE", "XINIBAK");
  const int nv = values_of_type(itype);
  if (nv > 0 && (idef < 1 || idef > kmidef ||
                 (C.IBURN == 1 && itype == 2 && (C.ISPIE < 1 || C.ISPIE > kmidef))))
    rt::fatal({"XINIBAK: the unknowns per node (IDEF " + std::to_string(idef) + ", ISPIE " +
                   std::to_string(C.ISPIE) + ") do not fit the row of " + std::to_string(kmidef) +
                   " words (KMIDEF).",
               "Program stop"});
  Arr1<double> q{node_state};
  const auto row = [&](int64_t i, int slot) -> double& { return q((i - 1) * kmidef + slot); };

  // Default rows.
  if (itype == 1 || itype == 5) {
    for (int32_t i = 1; i <= inode; ++i)
      for (int k = 1; k <= idef; ++k) row(i, k) = 0.0;
  } else if (itype == 2) {
    const double e0 = C.Refu * C.Refu * (0.5 * C.Redn) + C.Repr / (C.GAM - 1.0);
    for (int32_t i = 1; i <= inode; ++i) {
      row(i, 1) = C.Redn;
      for (int k = 2; k < idef; ++k) row(i, k) = 0.0;
      row(i, idef) = e0;
      if (C.IBURN == 1) row(i, C.ISPIE) = C.Redn;
    }
  }
  if (itype == 3 || itype == 4 || itype == 7) {
    const int64_t neqt = static_cast<int64_t>(inode) * idef;
    readback::need_size(node_state.size(), neqt, "NODE_STATE", "XINIBAK");
    std::fill(node_state.begin(), node_state.begin() + neqt, 0.0);
  }
  if (nv == 0) {
    // These runs read their initial values with readers of their own: the
    // records are passed over, so the next card starts on its own block.
    for (int32_t r = 0; r < records; ++r) {
      int32_t n1 = 0;
      readback::read_record(records::xini_format(), {n1}, "the XINI records");
    }
    return;
  }
  if (records == 0) return require_every_node(node_map, {});
  const std::string lead = std::string("   ") + "N1 " + "  N2  " + " " + "N3 " + "  DENSITY  ";
  if (itype == 1 || itype == 2)
    rt::say(lead + " " + "   X-VELO" + " " + "      Y-VELO" + " " + "      Z-VELO" + " " +
            " PRESSURE");
  else if (itype == 5)
    rt::say(lead + " " + "   U-VELO" + " " + "      V-VELO" + " " + "      W-VELO" + " " +
            "TEMPERATURE" + " " + " PRESSURE");

  static const rt::Format warn(
      "(1X//1X,'Please check *flcn control cards for reference values'//1X,'Refu = ',F12.6//"
      "1X,'Reft = ',F12.6/)");
  static const rt::Format echo("(2I6,I3,5E12.6)");
  static const rt::Format echo6("(E12.6)");
  const double tiny = sp(1.0e-6f);
  Arr1<const int32_t> nmap{node_map};
  // Rows a group has written: a node none reaches would start from the
  // default row, which is no start the deck gave.
  std::vector<char> given(static_cast<std::size_t>(inode) + 1, 0);

  for (int32_t r = 0; r < records; ++r) {
    int32_t n1 = 0, n2 = 0, n3 = 0;
    std::array<double, kMaxValues> v{};
    readback::read_record(records::xini_format(), {n1, n2, n3, v[0], v[1], v[2], v[3], v[4], v[5]},
                          "the XINI records");
    const std::string group = "The initial-value group " + std::to_string(n1) + " " +
                              std::to_string(n2) + " " + std::to_string(n3);
    check_values(group, r, itype, nv == 1 ? 1 : nv == 6 ? 6 : 5, v.data());
    if (std::abs(C.Refu) < tiny || C.Redn < tiny || C.Reft < tiny) rt::say(warn, {C.Refu, C.Reft});

    // Normalised values in read order: rho, u, v, w, p (types 1 and 2),
    // rho, u, v, w, T, p (type 5), the single value (type 4).
    // the heat run's single value is a temperature, stored divided by Reft
    double rho = itype == 4 ? v[0] / C.Reft : v[0] / C.Redn;
    double u = v[1] * (1.0 / C.Refu), vv = v[2] * (1.0 / C.Refu), w = v[3] * (1.0 / C.Refu);
    double t = 0.0, p = 0.0;
    const double praw = itype == 5 ? v[5] : v[4];
    if (itype == 1 || itype == 5)
      p = kind.relative_pressure ? (praw - C.Repr) / (C.Refu * C.Refu * C.Redn) : praw / C.Repr;
    else if (itype == 2)
      p = praw / (C.GAM * C.Repr);
    if (itype == 5) t = v[4] / C.Reft;
    if (idim == 2 && idef == 4) w = 0.0;

    if (itype == 4) {
      rt::say(echo, {n1, n2, n3, rho});
    } else if (itype == 5) {
      rt::say(echo, {n1, n2, n3, rho, u, vv, w, t});
      rt::say(echo6, {p});
    } else {
      rt::say(echo, {n1, n2, n3, rho, u, vv, w, p});
    }

    const double energy = rho * 0.5 * (u * u + vv * vv + w * w) + p / (C.GAM - 1.0);
    const int64_t c = readback::range_count(n1, n2, n3, group);
    if (c < 1) bad_group(group + " runs against its step and covers no node.", r);
    int64_t found = 0;
    for (int64_t k = 0; k < c; ++k) {
      const int64_t n = n1 + k * n3;
      if (n < 1 || n > C.NOMAX || n > nmap.size())
        bad_group(group + " names node " + std::to_string(n) + ", above the largest node number " +
                      std::to_string(C.NOMAX) + ".",
                  r, "Please check the node numbers of the *init section.");
      const int32_t i = nmap(n);
      if (i == 0) continue;  // a number no active node carries
      if (i > inode)
        rt::fatal(
            {"XINIBAK: node " + std::to_string(n) + " leads to row " + std::to_string(i) + ".",
             "Program stop"});
      ++found;
      given[static_cast<std::size_t>(i)] = 1;
      switch (itype) {
        case 1:
          row(i, 1) = u;
          row(i, 2) = vv;
          if (idim == 3) row(i, 3) = w;
          row(i, idef) = p;
          break;
        case 2:
          row(i, 1) = rho;
          row(i, 2) = rho * u;
          if (idef >= 4) {
            row(i, 3) = rho * vv;
            if (idef != 4) row(i, 4) = rho * w;
          }
          row(i, idef) = energy;
          break;
        case 4:
          row(i, 1) = rho;
          break;
        case 5:
          row(i, 1) = u;
          row(i, 2) = vv;
          if (idim == 3) {
            row(i, 3) = w;
            row(i, 4) = t;
          } else {
            row(i, idim + 1) = t;
          }
          row(i, idef) = p;
          break;
      }
    }
    if (found == 0)
      bad_group(
          group + " covers no node of the mesh (no node record, or no element, uses its numbers).",
          r);
  }
  require_every_node(node_map, given);
}

}  // namespace tharsil
