// Characteristic far-field states.  With the outward normal f, the normal
// speeds of the exterior and interior states une and uni and their sound
// speeds ce and ci, the Riemann invariants R- = une - 2ce/(g-1) (carried in
// from outside) and R+ = uni + 2ci/(g-1) (carried out from inside) fix the
// boundary normal speed (R+ + R-)/2 and sound speed (g-1)(R+ - R-)/4 of a
// subsonic node; supersonic nodes take the upwind state whole.
#include "solver/mesh/far_field.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/node_loops.hpp"
#include "solver/mesh/arrays.hpp"
#include "solver/meshbase/int_field.hpp"

namespace tharsil {

namespace {

const double kMinDensity = sp(1e-16f);
const double kMinSpeed2 = sp(1e-6f);

struct Flow {
  double rho = 0, u = 0, v = 0, w = 0, p = 0;
};

// Primitive state of a conservative record; v and w only where IDEF has them.
inline Flow primitive(const double* r, int32_t idef, double g1) {
  Flow s;
  s.rho = r[0];
  s.u = r[1] / s.rho;
  if (idef >= 4) s.v = r[2] / s.rho;
  if (idef >= 5) s.w = r[3] / s.rho;
  s.p = (r[idef - 1] - 0.5 * s.rho * (s.u * s.u + s.v * s.v + s.w * s.w)) * g1;
  return s;
}

[[noreturn]] void bad_node(const char* routine, int32_t i, int32_t n, int32_t inode) {
  rt::fatal({std::string(routine) + ": far-field list entry " + std::to_string(i) + " holds node " +
                 std::to_string(n) + ", which is not one of the " + std::to_string(inode) +
                 " nodes of the mesh.",
             "Program stop"});
}

[[noreturn]] void exterior_density_stop(int32_t n, int32_t m, double rho, double gam) {
  static const rt::Format f(
      "(1X,/,1X,'Fatal error, gas density value is negative !',/,"
      "1X,'Farfield node number              =',A,/,"
      "1X,'Interior point number             =',A,/,"
      "1X,'Density value at farfield         =',E12.6,/,"
      "1X,'Gas ratio of specific heat, gamma =',E12.6,/,1X,'Program will stop !!')");
  rt::say(f, {int_field(n, 12), int_field(m, 12), rho, gam});
  rt::stop(1);
}

[[noreturn]] void interior_state_stop(int32_t n, const Flow& e, int32_t m, const Flow& i) {
  static const rt::Format f(
      "(1X,/,1X,'The value of density or pressure is negative !',/,"
      "1X,'---------------------------------------------',/,"
      "1X,'Farfield node number     =',A,/,"
      "1X,'Density value            =',E12.6,/,1X,'UX velocity              =',E12.6,/,"
      "1X,'VY velocity              =',E12.6,/,1X,'WZ velocity              =',E12.6,/,"
      "1X,'pressure value           =',E12.6,/,"
      "1X,'---------------------------------------------',/,"
      "1X,'Interior point number    =',A,/,"
      "1X,'Density value            =',E12.6,/,1X,'UX velocity              =',E12.6,/,"
      "1X,'VY velocity              =',E12.6,/,1X,'WZ velocity              =',E12.6,/,"
      "1X,'pressure value           =',E12.6,/,"
      "1X,'---------------------------------------------',/,1X,'Program will stop !!')");
  rt::say(f, {int_field(n, 12), e.rho, e.u, e.v, e.w, e.p, int_field(m, 12), i.rho, i.u, i.v, i.w,
              i.p});
  rt::stop(1);
}

[[noreturn]] void particle_stop(int32_t n, int32_t m, double rho, double t) {
  static const rt::Format f(
      "(1X,/,1X,'In subroutine solfar',/,"
      "1X,'Particle concentration or temperature less than zero',/,"
      "1X,'Boundary point = ',A,/,1X,'Interior point = ',A,/,"
      "1X,'Particle concentration at interior point = ',E12.6,/,"
      "1X,'Particle temperature   at interior point = ',E12.6)");
  rt::say(f, {int_field(n, 8), int_field(m, 8), rho, t});
  rt::stop(1);
}

// Checks the list against the mesh once per call; the loops then index freely.
void check_list(const char* routine, std::span<const int32_t> list, int32_t nfrnod, int32_t inode) {
  need_size(list, 2 * int64_t(nfrnod), routine, "far-field list");
  for (int32_t i = 1; i <= nfrnod; ++i) {
    const int32_t n = list[i - 1], m = list[nfrnod + i - 1];
    if (n < 1 || n > inode) bad_node(routine, i, n, inode);
    if (m < 0 || m > inode) bad_node(routine, nfrnod + i, m, inode);
  }
}

// True when the list's nodes rise strictly and no entry's partner is
// another entry's node: then every entry writes a node of its own and reads
// only nodes no entry writes, and the entries may run in any order.
bool independent_entries(std::span<const int32_t> list, int32_t nfrnod) {
  const int32_t* nodes = list.data();
  for (int32_t i = 1; i < nfrnod; ++i)
    if (nodes[i] <= nodes[i - 1]) return false;
  for (int32_t i = 0; i < nfrnod; ++i) {
    const int32_t m = list[nfrnod + i];
    if (m <= 0 || m == nodes[i]) continue;
    if (std::binary_search(nodes, nodes + nfrnod, m)) return false;
  }
  return true;
}

// The list FAR_PARTNER made last, with whether its entries are independent.
struct KeptList {
  std::vector<int32_t> entries;
  int32_t nfrnod = -1;
  bool independent = false;
};
KeptList kept;

// The first entry of a loop whose update is refused (0: none), joined in
// list order.
struct FirstRefused {
  int32_t entry = 0;
  void join(const FirstRefused& later) {
    if (entry == 0) entry = later.entry;
  }
};

}  // namespace

void keep_far_list(std::span<const int32_t> far_list, int32_t nfrnod) {
  const int32_t n = std::max(nfrnod, 0);
  need_size(far_list, 2 * int64_t(n), "keep_far_list", "far-field list");
  kept.entries.assign(far_list.begin(), far_list.begin() + 2 * std::ptrdiff_t(n));
  kept.nfrnod = n;
  kept.independent = independent_entries(far_list, n);
}

// The list is compared whole with the copy: it is the caller's, who may
// change it in place, and no stamp kept here would see that.  The compare
// is one memcmp: some 5k instructions a call for 4,796 entries, against
// some 2.7 M for their update.
bool far_entries_independent(std::span<const int32_t> far_list, int32_t nfrnod) {
  if (nfrnod == kept.nfrnod && far_list.size() >= kept.entries.size() &&
      std::equal(kept.entries.begin(), kept.entries.end(), far_list.begin()))
    return kept.independent;
  return independent_entries(far_list, nfrnod);
}

void FAR_CHAR(std::span<double> U, std::span<const double> normals, std::span<const int32_t> fixed,
              std::span<const double> ustart, std::span<const int32_t> far_list, int32_t nfrnod,
              const FlowKind& kind) {
  if (nfrnod <= 0) return;
  const int32_t inode = C.INODE, km = C.KMIDEF, idef = C.IDEF, idim = C.IDIM;
  const int64_t words = int64_t(inode) * km;
  need_size(U, words, "FAR_CHAR", "node solution");
  need_size(ustart, words, "FAR_CHAR", "start solution");
  need_size(fixed, words, "FAR_CHAR", "fixed-value flags");
  need_size(normals, int64_t(inode) * idim, "FAR_CHAR", "far-field normals");
  if (idef < 3 || idef > km || idim < 1 || idim > 3) {
    rt::fatal({"FAR_CHAR: node records of " + std::to_string(km) + " values in " +
                   std::to_string(idim) + " dimensions cannot hold IDEF = " + std::to_string(idef) +
                   " flow variables.",
               "Program stop"});
  }
  check_list("FAR_CHAR", far_list, nfrnod, inode);

  const int32_t nfar = C.Nfar;
  const bool conical = kind.conical;
  const bool keep_v = idim != 1;
  const bool keep_w = idim == 3 || conical;
  const double gam = C.GAM, g1 = gam - 1;
  const double two_g1 = 2 / g1;
  const double rho_exp = 2 / (1 - gam);      // density ratio from the sound-speed ratio
  const double p_exp = 2 * gam / (1 - gam);  // pressure ratio from the sound-speed ratio
  const double entropy_exp = 1 / gam;        // density ratio from the pressure ratio
  const double speed_exp = g1 / (2 * gam);   // sound-speed ratio from the pressure ratio

  // Entry i of the list; false, before it writes, where the serial loop
  // stops (with `report`, the stop).
  auto entry = [&]<bool report>(int32_t i) {
    const int32_t n = far_list[i - 1];
    const int32_t partner = far_list[nfrnod + i - 1];
    const int32_t m = partner > 0 ? partner : n;
    double* r = U.data() + int64_t(n - 1) * km;
    const int32_t* f = fixed.data() + int64_t(n - 1) * km;

    bool all_fixed = true;
    for (int32_t k = 0; k < idef; ++k) all_fixed = all_fixed && f[k] == 1;
    if (all_fixed) return true;

    const double* nrm = normals.data() + int64_t(n - 1) * idim;
    const double fx = nrm[0];
    const double fy = idim >= 2 ? nrm[1] : 0.0;
    const double fz = (idim == 3 && !conical) ? nrm[2] : 0.0;

    const double* ext = ustart.data() + int64_t(n - 1) * km;
    if (!(ext[0] >= kMinDensity)) {
      if constexpr (report) exterior_density_stop(n, m, ext[0], gam);
      return false;
    }
    const Flow e = primitive(ext, idef, g1);
    const Flow in = primitive(U.data() + int64_t(m - 1) * km, idef, g1);
    if (!(in.rho >= 0) || !(in.p >= 0)) {
      if constexpr (report) interior_state_stop(n, e, m, in);
      return false;
    }

    const double une = e.u * fx + e.v * fy + e.w * fz;
    const double uni = in.u * fx + in.v * fy + in.w * fz;
    const double un = (nfar == 3 && uni > 0) ? uni : une;
    const double ce = std::sqrt(gam * e.p / e.rho);
    const double ci = std::sqrt(gam * in.p / in.rho);
    const double rminus = une - two_g1 * ce;
    const double rplus = uni + two_g1 * ci;

    Flow b;
    // Speed S along the direction of the velocity (u, v, w), zero for a
    // velocity too small to have one.
    auto along = [&](double s, const Flow& q) {
      const double q2 = q.u * q.u + q.v * q.v + q.w * q.w;
      if (q2 > kMinSpeed2) {
        const double scale = s / std::sqrt(q2);
        b.u = q.u * scale;
        b.v = keep_v ? q.v * scale : 0.0;
        b.w = keep_w ? q.w * scale : 0.0;
      } else {
        b.u = b.v = b.w = 0;
      }
    };
    if (un >= 0) {
      if (un >= ci || (nfar != 2 && nfar != 3)) {
        b = in;  // supersonic outflow; subsonic outflow with the interior state
      } else {
        const double qi2 = in.u * in.u + in.v * in.v + in.w * in.w;
        const double vt2 = std::fabs(qi2 - uni * uni);
        double ub;
        if (nfar == 2) {
          ub = 0.5 * (rplus + rminus);
          const double ratio = ci / (0.25 * g1 * (rplus - rminus));
          b.rho = in.rho * std::pow(ratio, rho_exp);
          b.p = in.p * std::pow(ratio, p_exp);
        } else {
          const double pr = e.p / in.p;
          b.rho = in.rho * std::pow(pr, entropy_exp);
          ub = uni + two_g1 * ci * (1 - std::pow(pr, speed_exp));
          b.p = e.p;
        }
        along(std::sqrt(ub * ub + vt2), in);
      }
    } else if (-un >= ce) {
      b = e;  // supersonic inflow
    } else {
      const double qe2 = e.u * e.u + e.v * e.v + e.w * e.w;
      const double vt2 = std::fabs(qe2 - une * une);
      const double ub = 0.5 * (rplus + rminus);
      const double ratio = ce / (0.25 * g1 * (rplus - rminus));
      b.rho = e.rho * std::pow(ratio, rho_exp);
      b.p = e.p * std::pow(ratio, p_exp);
      along(std::sqrt(ub * ub + vt2), e);
    }

    if (f[0] == 0) r[0] = b.rho;
    if (f[1] == 0) r[1] = b.rho * b.u;
    if (idef >= 4 && f[2] == 0) r[2] = b.rho * b.v;
    if (idef >= 5 && f[3] == 0) r[3] = b.rho * b.w;
    if (f[idef - 1] == 0) {
      const double rho = r[0];
      const double u = r[1] / rho;
      const double v = idef >= 4 ? r[2] / rho : 0.0;
      const double w = idef >= 5 ? r[3] / rho : 0.0;
      r[idef - 1] = 0.5 * rho * (u * u + v * v + w * w) + b.p / g1;
    }
    return true;
  };
  // The entries in threads where each writes its own node and reads no
  // node another writes; otherwise in list order.
  // A refused entry stops the run: that of the first, as the serial loop.
  if (node_ranges(nfrnod) > 1 && far_entries_independent(far_list, nfrnod)) {
    const FirstRefused f =
        join_node_ranges(nfrnod, FirstRefused{}, [&](int32_t first, int32_t last) {
          for (int32_t i = first; i <= last; ++i)
            if (!entry.operator()<false>(i)) return FirstRefused{i};
          return FirstRefused{};
        });
    if (f.entry != 0) entry.operator()<true>(f.entry);
    return;
  }
  for (int32_t i = 1; i <= nfrnod; ++i) entry.operator()<true>(i);
}

void solfar(std::span<double> U, std::span<const double> normals, std::span<const int32_t> fixed,
            std::span<const double> ustart, std::span<const int32_t> far_list, int32_t nfrnod) {
  if (nfrnod <= 0) return;
  const int32_t inode = C.INODE, km = C.KMIDEF, idef = C.IDEF, idim = C.IDIM;
  const int32_t np = C.ISPIE;  // particle unknowns, after the first ISPIE of a node
  const int64_t words = int64_t(inode) * km;
  need_size(U, words, "solfar", "node solution");
  need_size(ustart, words, "solfar", "start solution");
  need_size(fixed, words, "solfar", "fixed-value flags");
  need_size(normals, int64_t(inode) * idim, "solfar", "far-field normals");
  if (idef < 3 || np < idef || 2 * int64_t(np) > km || idim < 1 || idim > 3) {
    rt::fatal({"solfar: node records of " + std::to_string(km) +
                   " values cannot hold two phases of " + std::to_string(np) +
                   " unknowns with IDEF = " + std::to_string(idef) + ".",
               "Program stop"});
  }
  check_list("solfar", far_list, nfrnod, inode);

  for (int32_t i = 1; i <= nfrnod; ++i) {
    const int32_t n = far_list[i - 1];
    const int32_t partner = far_list[nfrnod + i - 1];
    const int32_t m = partner > 0 ? partner : n;
    const double* nrm = normals.data() + int64_t(n - 1) * idim;
    const double fx = nrm[0];
    const double fy = idim >= 2 ? nrm[1] : 0.0;
    const double fz = idim == 3 ? nrm[2] : 0.0;

    const double* ext = ustart.data() + int64_t(n - 1) * km + np;  // exterior particle block
    double flux = ext[1] * fx;
    if (idef >= 4) flux += ext[2] * fy;
    if (idef >= 5) flux += ext[3] * fz;
    const double upn = flux / ext[0];

    double* to = U.data() + int64_t(n - 1) * km + np;
    const int32_t* f = fixed.data() + int64_t(n - 1) * km + np;
    const double* from = ext;
    if (upn >= 0) {
      from = U.data() + int64_t(m - 1) * km + np;
      const double rho = from[0];
      const double t = from[idef - 1] / rho;
      if (!(rho >= 0) || !(t >= 0)) particle_stop(n, m, rho, t);
    }
    for (int32_t k = 0; k < np; ++k) {
      if (f[k] == 0) to[k] = from[k];
    }
  }
}

}  // namespace tharsil
