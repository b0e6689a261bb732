// Boundary conditions read back from "bcds.tmp": each record fixes one word
// of the node solution over a node range, or gives a component of a wall or
// far-field normal.  The prescribed value is stored in the solution itself
// and its flag in BC_FIXED, word for word.
#include <algorithm>
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/section_records.hpp"
#include "solver/mesh/arrays.hpp"
#include "solver/mesh/read_back.hpp"
#include "solver/mesh/read_back_input.hpp"

namespace tharsil {

namespace {

using readback::need_size;

// BC_FIXED flags.
constexpr int32_t kValue = 1, kFlux = 2, kGiven = 3;

// What a label does for node i: the word (1-based; by row slot or by node
// number), the normalised value and the flag; or a normal component.
struct Effect {
  enum Kind { None, Word, WallNormal, FarNormal } kind = None;
  int64_t row_slot = 0;    // row word: (i-1)*KMIDEF + row_slot
  int64_t node_block = 0;  // node word: node_block*INODE + i (when row_slot is 0)
  double value = 0;
  int32_t flag = 0;
  int component = 0;
  bool sets_bcfx2 = false, sets_bcfix = false;
  std::string why;  // when None: why the label means nothing here
};

bool starts(const std::string& label, const char* key) {
  return label.compare(0, std::char_traits<char>::length(key), key) == 0;
}

// The particle block of a compressible two-fluid record, after the ISPIE gas values.
bool particle_block(const FlowKind& record) {
  return record.record == FlowRecord::compressible && record.two_fluid;
}

Effect effect_of(const std::string& label, double v, const FlowKind& record) {
  const int t = code(record.problem);
  const bool inco = t == 1 || t == 5;
  const int64_t idef = C.IDEF;
  Effect e;
  const auto word = [&](int64_t slot, double value, int32_t flag) {
    e.kind = Effect::Word;
    e.row_slot = slot;
    e.value = value;
    e.flag = flag;
  };
  const auto node_word = [&](int64_t block, double value, int32_t flag) {
    e.kind = Effect::Word;
    e.node_block = block;
    e.value = value;
    e.flag = flag;
  };
  const double heat_flux = C.CONDUT == 0.0 ? 0.0 : C.Refl * v / (C.CONDUT * C.Reft);

  if (starts(label, "cn")) {
    const std::string l4 = label.substr(0, 4);
    const char axis = l4.size() >= 3 ? l4[2] : ' ', where = l4.size() >= 4 ? l4[3] : ' ';
    const int k = axis == 'x' ? 1 : axis == 'y' ? 2 : axis == 'z' ? 3 : 0;
    if (k == 0 || (where != 'b' && where != 'f')) {
      e.why = "a normal is given as cnxb, cnyb, cnzb (wall) or cnxf, cnyf, cnzf (far field)";
    } else if (k > C.IDIM) {
      e.why = "the run has " + std::to_string(C.IDIM) + " space dimensions";
    } else {
      e.kind = where == 'b' ? Effect::WallNormal : Effect::FarNormal;
      e.component = k;
      e.value = v;
    }
    return e;
  }
  if (particle_block(record)) {
    const int64_t sp = C.ISPIE;
    if (starts(label, "ox")) {
      if (C.IBURN == 1)
        word(sp, v / C.Redn, kValue);
      else
        e.why = "the particles do not burn (burn = on): the gas carries no oxygen";
      return e;
    }
    if (starts(label, "pd") || starts(label, "dp")) {
      word(sp + 1, v / C.Redn, kValue);
      return e;
    }
    if (starts(label, "up") || starts(label, "vp") || starts(label, "wp")) {
      const int k = label[0] == 'u' ? 1 : label[0] == 'v' ? 2 : 3;
      if (k <= C.IDIM)
        word(sp + 1 + k, v / (C.Refu * C.Redn), kValue);
      else
        e.why = "the run has no particle velocity component " + std::to_string(k);
      return e;
    }
    if (starts(label, "tp")) {
      word(sp + idef, v / (C.Reft * C.Redn), kValue);
      return e;
    }
    if (starts(label, "ra")) {
      if (C.IBURN == 1)
        word(C.KMIDEF, v / C.DREF, kValue);
      else
        e.why = "the particles do not burn (burn = on): their radius is not an unknown";
      return e;
    }
    if (starts(label, "pr") || starts(label, "st")) {
      e.why = "a gas-particle run fixes the gas energy (en) or the wall temperature (te), not " +
              std::string(starts(label, "pr") ? "the pressure" : "a stream function");
      return e;
    }
  }
  if (starts(label, "rh") || starts(label, "de")) {
    if (t == 2)
      word(1, v / C.Redn, kValue);
    else if (t == 3)
      word(1, v / C.Repr, kValue);
  } else if (starts(label, "pr")) {
    if (inco)
      word(idef,
           record.relative_pressure ? (v - C.Repr) / (C.Refu * C.Refu * C.Redn) : v / C.Repr,
           kValue);
  } else if (starts(label, "ux") || starts(label, "vy") || starts(label, "wz")) {
    const int k = label[0] == 'u' ? 1 : label[0] == 'v' ? 2 : 3;
    // the velocity must exist: in a compressible row slot k+1 must precede the energy
    if (t == 2 && k + 1 < idef)
      word(k + 1, v / (C.Redn * C.Refu), kValue);
    else if (inco && k <= C.IDIM)
      word(k, v / C.Refu, kValue);
    else if (t == 2 || inco)
      e.why = "the run has no velocity component " + std::to_string(k);
  } else if (starts(label, "en")) {
    if (t == 2) word(idef, v / (C.GAM * C.Repr), kValue);
  } else if (starts(label, "te")) {
    if (t == 2) {
      node_word(C.KMIDEF, v / C.Reft, kValue);
      e.sets_bcfx2 = true;
    } else if (t == 4) {
      word(1, v / C.Reft, kValue);
    } else if (t == 5) {
      word(C.IDIM + 1, v / C.Reft, kValue);
    }
  } else if (starts(label, "gr") || starts(label, "sour") || starts(label, "fl")) {
    if ((t == 2 || t == 5) && C.CONDUT == 0.0) {
      e.why = "the thermal conductivity (CONDUT) is zero";
    } else if (t == 2) {
      node_word(C.KMIDEF, heat_flux, kFlux);
      e.sets_bcfix = true;
    } else if (t == 4) {
      node_word(1, v, kFlux);
    } else if (t == 5) {
      node_word(C.IDIM == 3 ? idef : idef + 1, heat_flux, kFlux);
    }
  } else if (starts(label, "st")) {
    if (inco) node_word(idef, v / C.Refu, kValue);
  } else if (starts(label, "fi")) {
    if (t == 4) node_word(1, v, kGiven);
  } else if (starts(label, "var")) {
    // user equations: varK is unknown K, stored as given
    const int k = label.size() > 3 && label[3] >= '1' && label[3] <= '9' ? label[3] - '0' : 0;
    if (t == 7 && k == 0)
      e.why = "the unknowns of a user run are named var1 .. var9";
    else if (t == 7 && k > idef)
      e.why = "the run has " + std::to_string(idef) +
              " unknowns per node (equa = " + std::to_string(idef) + ")";
    else if (t == 7)
      word(k, v, kValue);
  } else {
    e.why =
        "it is no boundary-condition label (rh, de, pr, ux, vy, wz, en, te, gr, sour, fl, st, fi, cn..)";
    return e;
  }
  if (e.kind == Effect::None && e.why.empty())
    e.why = "it fixes nothing in a run of problem type " + std::to_string(t);
  return e;
}

std::string trim_right(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace

void BCDSBAK(std::span<double> node_state, std::span<int32_t> bc_fixed, std::span<int32_t> ibn,
             std::span<int32_t> ifr, std::span<const int32_t> node_map, std::span<double> normals,
             const FlowKind& record) {
  static const rt::Format head(
      "(//1X,'Total number of boundary conditions = ',I6//1X,'Normalization of boundary conditions'/)");
  static const rt::Format two_fluid_head(
      "(1X,/,1X,'Boundary conditions for two-phase flow',/,1X,'Total number of groups of boundary conditions = ',I8,/,1X,' ',/,1X,'Normalize boundary conditions')");
  const bool two_fluid = particle_block(record);
  rt::say(two_fluid ? two_fluid_head : head, {C.NBCREC});

  const int t = code(record.problem);
  if (t == 7) {
    rt::say(" Boundary conditions for user defined solver");
    rt::say(rt::list_text({"in usrbcd; idef = ", C.IDEF}));
  }
  const int64_t inode = C.INODE, kmidef = C.KMIDEF, idef = C.IDEF, idim = C.IDIM;
  const char* kName = "BCDSBAK";

  // Clear the flags (and, for viscous runs, the wall word after the rows).
  const int64_t rows = kmidef * inode;
  if (C.IVSCO == 1) {
    need_size(bc_fixed.size(), rows + inode, "BC_FIXED", kName);
    need_size(node_state.size(), rows + inode, "NODE_STATE", kName);
    rt::zero_fill(bc_fixed.first(static_cast<std::size_t>(rows + inode)));
    rt::zero_fill(node_state.subspan(static_cast<std::size_t>(rows), static_cast<std::size_t>(inode)));
  } else {
    need_size(bc_fixed.size(), rows, "BC_FIXED", kName);
    rt::zero_fill(bc_fixed.first(static_cast<std::size_t>(rows)));
  }
  Arr1<double> q{node_state};
  Arr1<int32_t> fixed{bc_fixed};
  if ((t == 1 || t == 5) && idim == 2) {
    need_size(std::min(node_state.size(), bc_fixed.size()), idef * inode + 1,
              "NODE_STATE and BC_FIXED", kName);
    q(idef * inode + 1) = 1.0;
    fixed(idef * inode + 1) = kValue;
  }

  const int64_t marks = C.IBCD == 1 ? 2 * inode : inode;
  need_size(normals.size(), 2 * idim * inode, "the normal array", kName);
  need_size(ibn.size(), marks, "IBN", kName);
  need_size(ifr.size(), marks, "IFR", kName);
  rt::zero_fill(normals.first(static_cast<std::size_t>(2 * idim * inode)));
  rt::zero_fill(ibn.first(static_cast<std::size_t>(marks)));
  rt::zero_fill(ifr.first(static_cast<std::size_t>(marks)));
  C.IBCFIX = C.IBCFX2 = 0;

  if (C.NBCREC != 0) {
    if (!rt::units::is_open(U.IBCDU))
      rt::fatal(
          {"The boundary conditions of the deck (\"bcds.tmp\") are not open.", "Program stop"});
    rt::units::rewind(U.IBCDU);
    Arr1<const int32_t> nmap{node_map};
    Arr1<double> nrm{normals};
    Arr1<int32_t> wall{ibn}, far{ifr};
    static const rt::Format record_line(
        "(1X/1X,'N1=',I7,1X,'N2=',I7,1X,'N3=',I6,1X,A16,'=',E12.6)");
    for (int32_t r = 0; r < C.NBCREC; ++r) {
      int32_t n1 = 0, n2 = 0, n3 = 0;
      double v = 0;
      std::string label;
      readback::read_record(records::bcds_format(), {n1, n2, n3, v, rt::Ref(label, 16)},
                            "the boundary-condition records", U.IBCDU);
      const std::string what = "The boundary condition \"" + trim_right(label) + "\" on nodes " +
                               std::to_string(n1) + " " + std::to_string(n2) + " " +
                               std::to_string(n3);
      const Effect e = effect_of(label, v, record);
      if (t == 7) rt::say(record_line, {n1, n2, n3, label, v});
      if (e.kind == Effect::None)
        rt::fatal({what + " means nothing here:", e.why + ".", "Program stop"});

      const int64_t c = readback::range_count(n1, n2, n3, what);
      int64_t found = 0;
      for (int64_t k = 0; k < c; ++k) {
        const int64_t n = n1 + k * n3;
        if (n > C.NOMAX) {
          rt::say(record_line, {n1, n2, n3, label, v});
          rt::fatal({"", "Fatal error !", "The bigest node number read from *node deck is",
                     "Nod-Max = " + readback::i12(C.NOMAX),
                     "While the current node number read from *boundary is",
                     "Nod-current = " + readback::i12(n), "Which is lagerst than Nodmax",
                     "Please check the node number provided in *Boundary cards",
                     "Program stop ! "});
        }
        if (n < 1 || n > nmap.size())
          rt::fatal({what + " names node " + std::to_string(n) + ", which is no node of the mesh.",
                     "Program stop"});
        const int64_t i = nmap(n);
        if (i == 0) continue;  // a number no active node carries
        if (i > inode)
          rt::fatal(
              {"BCDSBAK: node " + std::to_string(n) + " leads to row " + std::to_string(i) + ".",
               "Program stop"});
        ++found;
        switch (e.kind) {
          case Effect::WallNormal:
            wall(inode + i) = 1;
            nrm(idim * inode + idim * (i - 1) + e.component) = e.value;
            break;
          case Effect::FarNormal:
            far(inode + i) = 1;
            nrm(idim * (i - 1) + e.component) = e.value;
            break;
          case Effect::Word: {
            const int64_t w =
                e.row_slot != 0 ? (i - 1) * kmidef + e.row_slot : e.node_block * inode + i;
            if (w > static_cast<int64_t>(node_state.size()) ||
                w > static_cast<int64_t>(bc_fixed.size()))
              rt::fatal({what + " addresses word " + std::to_string(w) +
                             " of the node solution, which holds " +
                             std::to_string(std::min(node_state.size(), bc_fixed.size())) +
                             " words.",
                         "The work-array layout of this run is too small.", "Program stop"});
            q(w) = e.value;
            fixed(w) = e.flag;
            break;
          }
          case Effect::None:
            break;
        }
      }
      if (c >= 1 && found == 0)
        rt::fatal(
            {what +
                 " covers no node of the mesh (no node record, or no element, uses its numbers).",
             "Program stop"});
      if (two_fluid) {
        static const rt::Format echo("(1X,'N1=',I7,' N2=',I7,' N3=',I6,1X,A16,'=',E12.6)");
        rt::say(echo, {n1, n2, n3, label, v});
      }
      if (e.sets_bcfx2) C.IBCFX2 = 1;
      if (e.sets_bcfix) C.IBCFIX = 1;
    }
  }

  if (rt::units::is_open(U.IBCDU) && !record.conical)
    rt::units::close(U.IBCDU, rt::units::Disp::Delete);
}

}  // namespace tharsil
