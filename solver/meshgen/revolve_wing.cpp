// The wing-body revolution: the body of revolution with wings cut in as thin
// slits.  The stations of a node on a wing run from the surface of one wing
// to the next; the station at a wing root lies on one face of the wing and
// an additional node on the other, which the sectors beyond the root use.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/common/work_layout.hpp"
#include "solver/meshgen/prompt.hpp"
#include "solver/meshgen/revolve.hpp"

namespace tharsil::meshgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Nodes at or below this radius count as lying on the axis and get one 3D node instead of a ring.
// node_count() and nodes() must apply the same test, because the far-face map is sized from the
// first and filled by the second.
constexpr double kAxis = 1.0e-10;

void deck(const std::string& s) { rt::units::write_line(U.IGEOU, s); }
void deck_say(const std::string& s) {
  deck(s);
  rt::say(s);
}

// A quotient formed in single precision, as the wing tables take it.
double sp_ratio(int32_t a, int32_t b) {
  // The quotient is rounded to float before it is widened, so 1/3 differs from the double value at
  // about the eighth digit. wing_sector() and wing_root() both take their angles through it, which
  // keeps a root's two faces measured from the same centre angle.
  return static_cast<double>(static_cast<float>(a) / static_cast<float>(b));
}

// One 2D node of the wing tables: its wing count and location, radius and
// the half-angles of the wing at it.
struct WingNode {
  // w is 0 for a node without wings, and a default-built WingNode stands for such a node. The
  // angles are in radians, measured from the wing's centre plane: a1 comes from the first
  // thickness and a2 from the second.
  int32_t w = 0, L = 0;
  double r = 0, t1 = 0, a1 = 0, a2 = 0;
};

// The half circle's wing roots for five or more wings: angles T2, stations
// T1 (1-based entries) and the number of wings below pi.
struct HalfRoots {
  // T2 must stay declared before T1, since the constructor sizes T1 from T2.size(). Entry 0 of
  // both is unused, and entries after the one that reaches pi stay zero.
  std::vector<double> T2;
  std::vector<int32_t> T1;
  int32_t nh = 0;
  // N counts the sectors of the half circle. With w = 6 and N = 12 the roots are at 0, pi/3, 2
  // pi/3 and pi, at stations 1, 5, 9 and 13, and nh is 4.
  HalfRoots(int32_t w, int32_t N) : T2(static_cast<std::size_t>(w) + 2), T1(T2.size()) {
    for (int32_t i = 1; i <= w + 1; ++i) {
      T2[static_cast<std::size_t>(i)] = 2.0 * (i - 1) * kPi / w;
      // The integer division comes before the doubling, so a root station is always odd: for w = 5
      // and N = 10 the second root is 2 * (10 / 5) + 1 = 5.
      T1[static_cast<std::size_t>(i)] = 2 * ((i - 1) * N / w) + 1;
      const int32_t deg = (i - 1) * 360 / w;
      if (deg >= 180) {
        T2[static_cast<std::size_t>(i)] = kPi;
        if (deg == 180) T1[static_cast<std::size_t>(i)] = N + 1;
        // A root exactly at pi counts in nh; one beyond pi does not. Five wings have roots at 0,
        // 72, 144 and 216 degrees, so the loop stops at the fourth with nh = 3 and its angle cut
        // to pi.
        nh = deg == 180 ? i : i - 1;
        break;
      }
    }
  }
};

// Station k of the sector lies at start + (k - 1 - offset) * step, so offset is the number of
// stations that precede the one at start.
struct Sector {
  double start = 0, step = 0;
  int32_t offset = 0;
};

// The sector of station k of a wing node (WING_SECTOR); `s` is left as it is
// for a station outside every case.
void wing_sector(Sector& s, int32_t k, const WingNode& n) {
  const int32_t N = C.NIX, L = n.L, w = n.w;
  const double a1 = n.a1, a2 = n.a2;
  // The divisors at the calls are integers but the numerators are double, so a zero divisor gives
  // an infinite or NaN step rather than an integer fault. nodes() tests for that after each call.
  const auto set = [&](double start, double step, int32_t offset) { s = {start, step, offset}; };
  if (C.NIY == 0) {
    // These are the centre angles of the two wings placed L stations either side of the half turn.
    // With N = 24 and L = 4 they are 8/24 and 16/24 of the circle, 120 and 240 degrees.
    const double f1 = 2 * kPi * sp_ratio(N / 2 - L, N), f2 = 2 * kPi * sp_ratio(N / 2 + L, N);
    if (w == 1) {
      set(a1, (2 * kPi - 2 * a1) / N, 0);
    } else if (w == 2 && L == 0) {
      // A root station belongs to the sector before it, hence the + 1 in the limits. With N = 16,
      // station 5 takes four steps and ends at pi/2 - a1; station 6 is already one step past pi/2
      // + a2. The point at pi/2 + a2 itself is the additional node from wing_root().
      if (k <= N / 4 + 1)
        set(0, (kPi / 2 - a1) / (N / 4), 0);
      else if (k <= 3 * N / 4 + 1)
        set(kPi / 2 + a2, (kPi - 2 * a2) / (3 * N / 4 - N / 4), N / 4);
      else if (k <= N + 1)
        set(3 * kPi / 2 + a1, (kPi / 2 - a1) / (N - 3 * N / 4), 3 * N / 4);
    } else if (w == 2) {
      if (k <= N / 2 + 1 - L)
        set(0, (f1 - a1) / (N / 2 - L), 0);
      else if (k <= N / 2 + 1 + L)
        set(f1 + a2, (f2 - f1 - 2 * a2) / (2 * L), N / 2 - L);
      else
        set(f2 + a1, (2 * kPi - f2 - a1) / (N / 2 - L), N / 2 + L);
    } else if (w == 3) {
      if (k <= N / 2 + 1 - L)
        set(a1, (f1 - 2 * a1) / (N / 2 - L), 0);
      else if (k <= N / 2 + 1 + L)
        set(f1 + a1, (f2 - f1 - 2 * a1) / (2 * L), N / 2 - L);
      else
        set(f2 + a1, (2 * kPi - f2 - 2 * a1) / (N / 2 - L), N / 2 + L);
    } else if (w == 4) {
      if (k <= N / 4 + 1)
        set(a1, (kPi / 2 - 2 * a1) / (N / 4), 0);
      else if (k <= N / 2 + 1)
        set(kPi / 2 + a1, (kPi / 2 - 2 * a1) / (N / 2 - N / 4), N / 4);
      else if (k <= 3 * N / 4 + 1)
        set(kPi + a1, (kPi / 2 - 2 * a1) / (3 * N / 4 - N / 2), N / 2);
      else
        set(3 * kPi / 2 + a1, (kPi / 2 - 2 * a1) / (N - 3 * N / 4), 3 * N / 4);
    } else if (w >= 5) {
      // The two helpers count differently: root j is at station T1(j) but at angle T2(j - 1), the
      // first root being at angle 0.
      const auto T1 = [&](int32_t i) { return (i - 1) * N / w + 1; };
      const auto T2 = [&](int32_t i) { return 2.0 * i * kPi / w; };
      // Neighbouring ranges share their root station, and the first match wins, so that station
      // ends the lower sector. With N = 20 and w = 5, station 5 is found at j = 1 and lies at 2
      // pi/5 - a1.
      for (int32_t j = 1; j <= w - 1; ++j)
        if (T1(j) <= k && k <= T1(j + 1)) {
          if (j == 1)
            set(a1, (T2(1) - 2 * a1) / (N / w), 0);
          else
            set(T2(j - 1) + a1, (T2(j) - T2(j - 1) - 2 * a1) / (N / w), T1(j) - 1);
          return;
        }
      // The last sector closes on the wing at angle 0 from below. Its end, 2 pi - a1, is no
      // station of a full circle; wing_root() supplies it as the additional node of station 1.
      if (k > T1(w)) set(T2(w - 1) + a1, (2 * kPi - T2(w - 1) - 2 * a1) / (N / w), T1(w) - 1);
    }
    return;
  }
  if (C.NIY != 1) return;
  if (w == 1) {
    set(a1, (kPi - a1) / N, 0);
  } else if (w == 2) {
    if (k <= N / 2 + 1)
      set(0, (kPi / 2 - a1) / (N / 2), 0);
    else
      set(kPi / 2 + a2, (kPi / 2 - a2) / (N - N / 2), N / 2);
  } else if (w == 3) {
    // The second wing's centre is L stations before pi: N = 12 and L = 4 give 8/12 of pi, 120
    // degrees. The stations after it run from that wing's a2 face to the plane at pi.
    const double f = kPi * sp_ratio(N - L, N);
    if (k <= N + 1 - L)
      set(a1, (f - 2 * a1) / (N - L), 0);
    else if (k <= N + 1)
      set(f + a2, (kPi - f - a2) / L, N - L);
  } else if (w == 4) {
    if (k <= N / 2 + 1)
      set(a1, (kPi / 2 - 2 * a1) / (N / 2), 0);
    else
      set(kPi / 2 + a2, (kPi / 2 - 2 * a2) / (N - N / 2), N / 2);
  } else if (w >= 5) {
    // WING_SECTOR_HALF
    const HalfRoots h(w, N);
    if (h.nh <= 0) return;
    const auto T1 = [&](int32_t i) { return h.T1[static_cast<std::size_t>(i)]; };
    const auto T2 = [&](int32_t i) { return h.T2[static_cast<std::size_t>(i)]; };
    for (int32_t j = 1; j <= h.nh - 1; ++j)
      if (T1(j) <= k && k <= T1(j + 1)) {
        set(T2(j) + a1, (T2(j + 1) - T2(j) - 2 * a1) / (T1(j + 1) - T1(j)), T1(j) - 1);
        return;
      }
    // This is reached when the last root lies short of pi, and the stations then run to pi itself.
    // For w = 5 and N = 10 the last root is station 9, leaving two steps to station 11. With a
    // root at pi, T1(nh) is N + 1 and the loop above has already taken that station.
    if (k > T1(h.nh)) {
      const double start = T2(h.nh) + a1;
      set(start, (kPi - start) / (N + 1 - T1(h.nh)), T1(h.nh) - 1);
    }
  }
}

// The angle of the additional node of station k when k is a wing root of
// the node (winnd2), and the root station printed with it.
struct Root {
  // When false, the station is no root and the other two fields carry nothing.
  bool made = false;
  double angle = 0;
  int32_t printed = 0;
};

// The root stations tested here must agree with the sector limits in wing_sector() and the far
// lists in root_sectors(). If one changes alone, a sector is joined to the wrong face of the wing
// or an additional node is left unconnected.
Root wing_root(int32_t k, const WingNode& n) {
  const int32_t N = C.NIX, L = n.L, w = n.w;
  const double a1 = n.a1, a2 = n.a2;
  const auto at = [&](double angle, int32_t printed) { return Root{true, angle, printed}; };
  if (C.NIY == 0) {
    const double f1 = 2 * kPi * sp_ratio(N / 2 - L, N), f2 = 2 * kPi * sp_ratio(N / 2 + L, N);
    if (w == 1) {
      // Station 1 lies at a1, above the wing at angle 0, so its additional node is the face below
      // it, reached from the end of the circle. At the other roots of a full circle the station is
      // on the lower-angle face and the additional node on the higher one.
      if (k == 1) return at(2 * kPi - a1, 1);
    } else if (w == 2 && L == 0) {
      if (k == N / 4 + 1) return at(kPi / 2 + a2, k);
      if (k == 3 * N / 4 + 1) return at(3 * kPi / 2 + a1, k);
    } else if (w == 2) {
      if (k == N / 2 + 1 - L) return at(f1 + a2, k);
      if (k == N / 2 + 1 + L) return at(f2 + a1, k);
    } else if (w == 3) {
      if (k == N / 2 + 1 - L) return at(f1 + a1, k);
      if (k == N / 2 + 1 + L) return at(f2 + a1, k);
      if (k == 1) return at(2 * kPi - a1, 1);
    } else if (w == 4) {
      if (k == N / 4 + 1) return at(kPi / 2 + a1, k);
      if (k == N / 2 + 1) return at(kPi + a1, k);
      if (k == 3 * N / 4 + 1) return at(3 * kPi / 2 + a1, k);
      if (k == 1) return at(2 * kPi - a1, 1);
    } else if (w >= 5) {
      if (k == 1) return at(2 * kPi - a1, 1);
      for (int32_t j = 1; j <= w - 1; ++j)
        if (k == j * N / w + 1) return at(2.0 * j * kPi / w + a1, k);
    }
    return {};
  }
  if (C.NIY != 1) return {};
  if (w == 1 && k == 1) return at(kPi / 2 + a2, 0);
  if (w == 2 && k == N / 2 + 1) return at(kPi / 2 + a2, 0);
  if (w == 3 && k == N + 1 - L) return at(kPi * sp_ratio(N - L, N) + a2, 0);
  if (w == 4 && k == N / 2 + 1) return at(kPi * sp_ratio(N / 2, N) + a2, 0);
  if (w >= 5) {
    // WING_ROOT_HALF
    const HalfRoots h(w, N);
    // The search starts at the second root and passes over a root at N + 1: the far faces of wings
    // at 0 and at pi lie outside the half body and need no node.
    for (int32_t j = 2; j <= h.nh; ++j) {
      const int32_t t = h.T1[static_cast<std::size_t>(j)];
      if (k == t && t != N + 1) return at(h.T2[static_cast<std::size_t>(j)] + a1, 0);
    }
  }
  return {};
}

// The sectors J (1-based) beside a wing root of an element with w wings at
// location L: those below a root (face on the next ring position), those
// above (face on the first), and those on the far side of a root.
struct RootSectors {
  std::vector<int32_t> below, above, far;
};

// For four wings on a full circle of 16 sectors, below is 4, 8, 12, 16, above is 1, 5, 9, 13 and
// far is 5, 9, 13, 16. Sector 16 replaces 1 in far because station 1 already lies on the face that
// sector 1 uses, while sector 16 closes the ring on the opposite face.
RootSectors root_sectors(int32_t w, int32_t L) {
  const int32_t N = C.NIX;
  RootSectors r;
  if (w == 0) return r;
  if (C.NIY == 0) {
    if (w == 1)
      r = {{N}, {1}, {N}};
    else if (w == 2 && L == 0)
      r = {{N / 4, 3 * N / 4}, {N / 4 + 1, 3 * N / 4 + 1}, {N / 4 + 1, 3 * N / 4 + 1}};
    else if (w == 2)
      r = {{N / 2 - L, N / 2 + L}, {N / 2 - L + 1, N / 2 + L + 1}, {N / 2 - L + 1, N / 2 + L + 1}};
    else if (w == 3)
      r = {{N / 2 - L, N / 2 + L, N},
           {1, N / 2 - L + 1, N / 2 + L + 1},
           {N, N / 2 - L + 1, N / 2 + L + 1}};
    else if (w == 4)
      r = {{N / 4, N / 2, 3 * N / 4, N},
           {1, N / 4 + 1, N / 2 + 1, 3 * N / 4 + 1},
           {N / 4 + 1, N / 2 + 1, 3 * N / 4 + 1, N}};
    else {
      r = {{N}, {1}, {N}};
      for (int32_t i = 2; i <= w; ++i) {
        const int32_t t = (i - 1) * N / w + 1;
        r.below.push_back(t - 1);
        r.above.push_back(t);
        r.far.push_back(t);
      }
    }
    return r;
  }
  if (w == 1)
    r = {{}, {1}, {N / 2 + 1}};
  else if (w == 2)
    r = {{N / 2}, {N / 2 + 1}, {N / 2 + 1}};
  else if (w == 3)
    r = {{N - L}, {1, N - L + 1}, {N - L + 1}};
  else if (w == 4)
    r = {{N / 2, N}, {1, N / 2 + 1}, {N / 2 + 1}};
  else {
    r.above.push_back(1);
    r.far.push_back(N);
    // The loop goes through the roots of the whole circle, so some entries are 0 or exceed N. They
    // match nothing, because elements() looks up only sectors 1 to NIX.
    for (int32_t i = 1; i <= w; ++i) {
      const int32_t t = 2 * (i - 1) * (N / w);
      r.below.push_back(t);
      r.above.push_back(t + 1);
      if (i >= 2) r.far.push_back(t + 1);
    }
  }
  return r;
}

bool holds(const std::vector<int32_t>& v, int32_t J) {
  for (int32_t x : v)
    if (x == J) return true;
  return false;
}

// The element count must suit the wings: even for a half body, a multiple
// of 4 for a full one.
void check_sector_count() {
  const bool half = C.NIY == 1;
  if (half ? C.NIX % 2 == 0 : C.NIX % 4 == 0) return;
  // The proposal is the next suitable count upward: 7 becomes 8 for a half body, 10 becomes 12 for
  // a full one. An answer of 0 accepts it.
  const int32_t proposal = half ? C.NIX / 2 * 2 + 2 : C.NIX / 4 * 4 + 4;
  static const rt::Format total("(1X,'Please change the total element number = ',I4)");
  static const rt::Format use("(1X,'or hit return key to use ',I3,' as total element number')");
  rt::say(" ");
  rt::say(total, {C.NIX});
  rt::say(half ? " into an even number " : " into an number multiply by 4 ");
  rt::say(" Please enter new element number ");
  rt::say(use, {proposal});
  const int32_t v = read_number<int32_t>("(I4)", "the number of elements in the theta direction",
                                         "Please enter an integer number");
  C.NIX = v == 0 ? proposal : v;
  static const rt::Format sectors("(1X,/,1X,'Number of elements in theta direction is = ',I3)");
  rt::say(sectors, {C.NIX});
}

// The sweep angle must be a multiple of 4 degrees.
void check_angle() {
  if (C.NKTE % 4 == 0) return;
  // Rounds up to the next multiple of 4 but not past the full or half circle: 178 gives 180, and
  // 361 on a full circle gives 360.
  const int32_t P = std::min(C.NKTE / 4 * 4 + 4, C.NIY == 0 ? 360 : 180);
  static const rt::Format f(
      "(1X,/,1X,'Total degree is KDGRE = ',I3,/,1X,'Total number of element in theta dir is, NTH = ',I3,/,1X,"
      "'Increment of angle in theta dir is not an integer',/,1X,'Cannot create wings for this run ! ',/,1X,"
      "50('*'),/,1X,'Please enter a new theta degree ',/,1X,'or hit return key to use ',I3,' as new angle',/,1X,"
      "50('*'))");
  rt::say(f, {C.NKTE, C.NIX, P});
  const int32_t v = read_number<int32_t>("(I4)", "the total angle in the theta direction",
                                         "Please enter an integer number");
  C.NKTE = v == 0 ? P : v;
  static const rt::Format g("(1X,/,1X,'Total angle in theta direction is = ',I3,' degrees')");
  rt::say(g, {C.NKTE});
}

// One run's working state. The node pass fills the table, the map and the additional nodes; the
// element pass reads them and collects the wing faces; the card writers then use those faces, so
// the passes can not be reordered.
class WingBody {
 public:
  WingBody(const UtilMesh& m, std::span<const double> wing_thickness,
           std::span<const int32_t> elem_wings)
      : m_(m), thick_(wing_thickness), ewing_(elem_wings) {}

  void run(int64_t table_at, std::span<const int32_t> node_map) {
    sweep_values(true);
    if (C.NIY == 1 && C.NKTE < 0)
      rt::fatal({"A body with wings sweeps a positive angle; the deck gives " +
                     std::to_string(C.NKTE) + " degrees.",
                 "Program stop"});
    // NIX must be settled before any table is laid out, since the element slice, the ring sizes
    // and the root stations are all computed from it.
    check_sector_count();
    // The divisibility test lets 0 through, and 2 for a half body, so the lower bound needs its
    // own test.
    if (C.NIX < 4)
      rt::fatal({"A body with wings needs four or more elements about the axis; the run has " +
                     std::to_string(C.NIX) + ".",
                 "Program stop"});
    write_type_block();
    t_.layout(table_at, m_.inode);
    // Only the first thickness column goes to the table, whose own on_wing() tests thickness
    // alone.
    t_.t1 = thick_.first(static_cast<std::size_t>(m_.inode));
    node_flags();
    int32_t knod = node_count();
    const int64_t en = int64_t(C.NIX) * m_.nem;
    const int64_t lnod = append_slice(IR(en));
    t_.elem_nodes = rt::WORK.ints(lnod, en);
    const int64_t mapat = append_slice(IR(knod));
    // The map has one entry per station node. Its size is fixed here, while knod is still the
    // station count; nodes() later raises knod by the additional nodes, which have no entry of
    // their own.
    map_ = rt::WORK.ints(mapat, knod);
    if (C.IADPRT == 1) {
      static const rt::Format f("(1X,/,1X,'Lnod  = ',I8,/,1X,'NLT   = ',I8,/,1X,'NLAST = ',I8)");
      rt::say(f, {lnod, IADR.back(), C.NLAST});
    }
    nodes(knod);
    elements();
    // knod now includes the additional nodes, which is why this call has to follow nodes().
    t_.copy_sections(knod);
    t_.faces(m_);
    // The faces are gathered by elements() in any case; IWING only decides whether their cards are
    // written.
    if (C.IWING == 1) wing_cards();
    deck_say("*boundary conditions");
    if (C.NIY == 1) t_.symmetry_cards(m_, true);
    t_.boundary_cards(m_, node_map);
    t_.output_cards();
  }

 private:
  int32_t elem_col(int c, int32_t e) const {
    // The columns are stored one after the other: with 100 elements, column 1 of element 3 is at
    // index 102.
    return ewing_[static_cast<std::size_t>(int64_t(c) * m_.nem + e - 1)];
  }
  double t1(int32_t i) const { return thick_[static_cast<std::size_t>(i - 1)]; }
  double t2(int32_t i) const { return thick_[static_cast<std::size_t>(m_.inode + i - 1)]; }

  // WB_NODE_FLAGS: the wing count and location of each node from its
  // elements, the last element winning.
  void node_flags() {
    for (int32_t e = 1; e <= m_.nem; ++e) {
      if (m_.npe(e) <= 0) continue;
      for (int k = 0; k < m_.npe(e); ++k) {
        // Count and location are taken from the same element, so they stay a matching pair. A
        // later element without wings sets a shared node back to 0.
        const auto n = static_cast<std::size_t>(m_.nodes(e)[k] - 1);
        t_.wings[n] = elem_col(0, e);
        t_.loc[n] = elem_col(1, e);
      }
    }
  }

  // WB_NODE_COUNT, with the axis test of the node generation.
  int32_t node_count() const {
    // A full circle closes on its first station and so has as many stations as sectors; an open
    // sweep needs one more.
    const int32_t d = C.NIY == 0 ? C.NIX : C.NIX + 1;
    // The sum is kept in 64 bits so that a count too large for the node numbers is seen before it
    // is narrowed.
    int64_t n = 0;
    for (int32_t i = 1; i <= m_.inode; ++i) n += m_.xyz(i)[1] > kAxis ? d : 1;
    if (n > INT32_MAX) stop_too_large(n, true);
    return static_cast<int32_t>(n);
  }

  WingNode wing_node(int32_t i) const {
    WingNode n;
    n.w = t_.wings[static_cast<std::size_t>(i - 1)];
    n.L = t_.loc[static_cast<std::size_t>(i - 1)];
    n.r = m_.xyz(i)[1];
    n.t1 = t1(i);
    // The division needs a radius off the axis; both callers have ruled out axis nodes before they
    // come here. A thickness of 0.1 at radius 1 gives about 0.0997 radians.
    n.a1 = std::atan(t1(i) / n.r);
    n.a2 = std::fabs(std::atan(t2(i) / n.r));
    // A negligible second thickness means a symmetric wing, and the first angle then serves both
    // faces.
    if (n.a2 < static_cast<double>(1.0e-7f)) n.a2 = n.a1;
    return n;
  }
  bool on_wing(int32_t i) const {
    // Both conditions are needed: the flag comes from the elements around the node, and some of
    // their nodes may have no wing thickness.
    return t_.wings[static_cast<std::size_t>(i - 1)] != 0 && t1(i) > 1.0e-25;
  }

  // WB_NODES: the station nodes to zelkor.node, then the additional nodes
  // of the wing roots; `knod` comes in as the station count.
  void nodes(int32_t& knod) {
    check_angle();
    const int unit = rt::units::next_free();
    rt::units::open(unit, "zelkor.node", rt::units::Form::Formatted, rt::units::Status::Replace);
    rt::say(rt::list_text({"zelkor.node will contain node coordinates"}));
    deck("*node coordinates");
    deck("include = zelkor.node ");
    rt::say(" ");
    rt::say(" Generating grobal node numbers and coordinates");
    // This has to precede step0, so that a full circle is divided evenly whatever angle the deck
    // gave.
    if (C.NIY == 0) C.NKTE = 360;
    const int32_t d = C.NIY == 0 ? C.NIX : C.NIX + 1;
    const double step0 = C.NKTE * kPi / static_cast<double>(static_cast<float>(180 * C.NIX));
    int32_t jnod = 0;
    std::string s;
    for (int32_t i = 1; i <= m_.inode; ++i) {
      const double* x = m_.xyz(i);
      // The stored value is the number before the node's first station, so station k has node
      // number first + k.
      t_.first[static_cast<std::size_t>(i - 1)] = jnod;
      if (x[1] <= kAxis) {
        const double p[3] = {x[0], x[1], x[1]};
        append_node_line(s, ++jnod, p, 3);
        rt::units::write_line(unit, s);
        t_.count[static_cast<std::size_t>(i - 1)] = 1;
        continue;
      }
      const WingNode n = wing_node(i);
      const bool wing = on_wing(i);
      // Nodes off the wings keep this even spacing. For a wing node it is what remains if
      // wing_sector() finds no case, and a sector set at one station carries over to the next in
      // the same way.
      Sector sec{0, step0, 0};
      for (int32_t k = 1; k <= d; ++k) {
        if (wing) {
          wing_sector(sec, k, n);
          // The negated comparison also catches NaN. With four wings the step turns negative once
          // a1 exceeds pi/4, that is when the thickness is greater than the radius; four sectors
          // with five wings make N / w zero and the step infinite.
          if (!(sec.step >= 0) || !std::isfinite(sec.step)) {
            rt::say(rt::list_text({"nh=", k, " dth=", sec.step, " th1=", sec.start}));
            rt::say(rt::list_text({"yold=", n.r, " zold=", n.t1}));
            rt::fatal(
                {"The wing at node " + std::to_string(i) +
                     " is too thick for its sector at the radius " + rt::list_text({n.r}) + ":",
                 "its stations can not run from one wing surface to the next.", "Program stop"});
          }
        }
        const double th = sec.start + (k - 1 - sec.offset) * sec.step;
        double p[3] = {x[0], n.r * std::cos(th), C.RATIO * n.r * std::sin(th)};
        // Removes the rounding residue of sin(pi) so that the last station lies exactly in the
        // symmetry plane. A node with four wings ends at pi - a2, on a wing surface, and its z
        // must be kept.
        if (k == d && std::abs(C.NKTE) == 180 && n.w < 4) p[2] = 0;
        // The same for the residue of cos(pi/2) at the end of a quarter sweep, for nodes without
        // wing thickness.
        if (k == d && std::abs(C.NKTE) == 90 && n.t1 < 1.0e-25) p[1] = 0;
        append_node_line(s, ++jnod, p, 3);
        rt::units::write_line(unit, s);
      }
      t_.count[static_cast<std::size_t>(i - 1)] = d;
    }
    static const rt::Format counts(
        "(1X,/,1X,'Number of nodes created,   JNOD = ',I8,/,1X,'Estimated number of nodes, KNOD = ',I8)");
    rt::say(counts, {jnod, knod});

    // The additional nodes, numbered after the stations.
    t_.extra_at.assign(static_cast<std::size_t>(m_.inode) + 1, 0);
    static const rt::Format set_line(
        "('** wing_set_number = ',I3,', number of wings = ',I2,', kwin_th = ',I2)");
    static const rt::Format node_fmt("(I12,1X,2(E12.6,1X),E12.6)");
    int32_t p = 0, wing_set = 0, last_w = 0;
    for (int32_t i = 1; i <= m_.inode; ++i) {
      // Marks where this node's additional nodes begin in extra. Nodes without any get an empty
      // range, and the entry written after the loop closes the last one.
      t_.extra_at[static_cast<std::size_t>(i - 1)] = static_cast<int32_t>(t_.extra.size());
      const int32_t c = t_.count[static_cast<std::size_t>(i - 1)];
      const bool wing = c > 1 && on_wing(i);
      const WingNode n = wing ? wing_node(i) : WingNode{};
      // The set number rises when the wing count differs from that of the previous wing node;
      // nodes without wings in between do not matter. Counts 2, 2, 0, 2, 4 give sets 1, 1, none,
      // 1, 2.
      if (n.w != 0 && n.w != last_w) {
        ++wing_set;
        last_w = n.w;
      }
      for (int32_t k = 1; k <= c; ++k) {
        // p repeats the numbering of the first pass, axis nodes included, so entry p - 1 belongs
        // to station node p. An entry maps to itself unless the station is a root, which lets a
        // whole sector be mapped without touching its other nodes.
        ++p;
        map_[static_cast<std::size_t>(p - 1)] = p;
        if (!wing) continue;
        const Root root = wing_root(k, n);
        if (!root.made) continue;
        ++knod;
        map_[static_cast<std::size_t>(p - 1)] = knod;
        t_.extra.push_back(knod);
        const double q[3] = {m_.xyz(i)[0], n.r * std::cos(root.angle),
                             C.RATIO * n.r * std::sin(root.angle)};
        const std::string head = "** Additional nodes on lower surface of wings";
        const std::string set = rt::format_text(set_line, {wing_set, n.w, root.printed});
        rt::units::write_line(unit, head);
        rt::units::write_line(unit, set);
        rt::say(head);
        rt::say(set);
        append_node_line(s, knod, q, 3);
        rt::units::write_line(unit, s);
        if (n.w == 1) rt::say(node_fmt, {knod, q[0], q[1], q[2]});
      }
    }
    t_.extra_at[static_cast<std::size_t>(m_.inode)] = static_cast<int32_t>(t_.extra.size());
    rt::units::close(unit);
    static const rt::Format totals(
        "(1X,/,1X,'Total number of nodes (including) wings, KNOD = ',I8,/,1X,'Number of new nodes on wings                  = ',I8)");
    rt::say(totals, {knod, knod - jnod});
    if (knod == jnod) {
      ask({"Warning ! ", "Total number of new nodes on wing surface is zero !",
           "Please check the z-coordinate of each wing surface",
           "Do you want to continue this run ?", "Please enter \"1\" for \"yes\"  ",
           "or hit return key to stop "});
      if (read_number<int32_t>("(I4)", "1 to go on without wing nodes",
                               "Please enter 1, or hit return key") != 1)
        rt::stop(1);
    }
  }

  // WB_ELEMENTS: the sectors to zelkor.elem, the far sides of the roots
  // through the additional nodes, the wing faces listed.
  void elements() {
    const int unit = rt::units::next_free();
    rt::units::open(unit, "zelkor.elem", rt::units::Form::Formatted, rt::units::Status::Replace);
    rt::say(rt::list_text({"zelkor.elem will contain element connectivity"}));
    deck("*element connectivity");
    deck("include = zelkor.elem");
    rt::say("Generating element connectivity");
    // Must come before the calls of element(), which number a second pyramid by its rank, and
    // before pairs is used in the total below.
    t_.number_second_pyramids(m_);
    WingNodes wing;
    wing.map = map_;
    wing.swap.assign(static_cast<std::size_t>(int64_t(C.NIX) * m_.nem), 0);
    for (int32_t e = 1; e <= m_.nem; ++e) {
      const int32_t w = elem_col(0, e);
      if (w == 0) continue;
      const RootSectors r = root_sectors(w, elem_col(1, e));
      const Config& c = t_.config(m_, e);
      for (int32_t J = 1; J <= C.NIX; ++J) {
        const int64_t at = int64_t(e - 1) * C.NIX + J - 1;
        wing.swap[static_cast<std::size_t>(at)] = holds(r.far, J) ? 1 : 0;
        // K = 1 looks at the sector's first ring position and K = 2 at the next. A sector between
        // two neighbouring roots can match both and then lists a face on each side.
        for (int K = 1; K <= 2; ++K) {
          if (!holds(K == 1 ? r.above : r.below, J)) continue;
          for (int k = 0; k < c.solids; ++k) {
            const int8_t f =
                c.station_face[static_cast<std::size_t>(k)][static_cast<std::size_t>(K - 1)];
            // A zero face means the solid meets the ring position in an edge or a node only, so it
            // has no area on the wing.
            if (f != 0) wall_.push_back({t_.element(e, k, J - 1), f});
          }
        }
      }
    }
    t_.write_elements(m_, unit, &wing);
    rt::units::close(unit);
    // A split element adds one more solid in each sector: 100 elements with 3 split, in 16
    // sectors, make 1600 + 48 = 1648.
    rt::say(rt::list_text(
        {"Total number of elements = ",
         static_cast<long long>(int64_t(C.NIX) * m_.nem + int64_t(C.NIX) * t_.pairs)}));
  }

  // WING_CARDS: the wing faces as walls, force faces, wall initial values
  // and, when the sweep section asks, parameter faces.
  void wing_cards() const {
    static const rt::Format wall("(I12,',',I12,',1,',I3,',1')");
    static const rt::Format force("(I12,',',I12,',1,',I3,',2')");
    static const rt::Format initial("(I12,',',I12,',1,',I3,',10')");
    static const rt::Format param("(I12,',',I12,',1,',I3,',',I2)");
    deck_say("**solid element on the wing surface");
    deck_say("**calculate aerodynamic force on the wing surface");
    // Wall and force cards alternate face by face under the shared heading; the initial and
    // parameter cards have headings of their own and so need separate passes over the same list.
    for (const auto& [e, f] : wall_) {
      rt::write(U.IGEOU, wall, {e, e, int32_t(f)});
      rt::write(U.IGEOU, force, {e, e, int32_t(f)});
    }
    deck_say("**set zero initial velocity on the wing surface");
    for (const auto& [e, f] : wall_) rt::write(U.IGEOU, initial, {e, e, int32_t(f)});
    if (C.NPARAM != 0) {
      deck_say("**set parameter value on the wing surface");
      for (const auto& [e, f] : wall_) rt::write(U.IGEOU, param, {e, e, int32_t(f), C.NPARAM});
    }
  }

  // The mesh and the two input arrays are only referred to, so they must outlive this object.
  const UtilMesh& m_;
  std::span<const double> thick_;   // t1 of every node, then t2
  std::span<const int32_t> ewing_;  // wing count of every element, then location
  RevTable t_;
  std::span<int32_t> map_;
  std::vector<std::pair<int64_t, int8_t>> wall_;  // wing faces: element, face
};

}  // namespace

// The thickness array must hold two values per node and the wing array two per element, each as
// one full column after the other. The working object lasts for this one statement; what remains
// is in WORK, the common block and the files written.
void REVOLVE_WING(const UtilMesh& m, int64_t table_at, std::span<const int32_t> node_map,
                  std::span<const double> wing_thickness, std::span<const int32_t> elem_wings) {
  WingBody(m, wing_thickness, elem_wings).run(table_at, node_map);
}

}  // namespace tharsil::meshgen
