// Ring patches: the region between two concentric circles (circ) or two
// confocal ellipses (elli), closed or a sector.  Node rows run from the outer
// curve inward, positions along a row clockwise from the starting angle;
// both families share one grid of 1, 2 or 3 steps per cell side.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "runtime/work.hpp"
#include "solver/common/globals.hpp"
#include "solver/meshgen/meshgen.hpp"
#include "solver/meshgen/patch_grid.hpp"

namespace tharsil::meshgen {

namespace {

// The patch parameters of a ring family, screen first, then the run log.
void ring_header(bool ellipse) {
  static const rt::Format fh("(1X,A,F12.6)"), i2("(1X,A,I2)"), i4("(1X,A,I4)");
  for (int unit : {U.IOUT, U.ILOG}) {
    rt::units::write_line(unit, " ");
    const auto f = [&](std::string_view l, double v) { rt::write(unit, fh, {l, v}); };
    f("Xcenter  ----------------------------- Xcent = ", P.Xcent);
    f("Ycenter  ----------------------------- Ycent = ", P.Ycent);
    if (ellipse) {
      f("Ratio of axis length   --------------- Ratio = ", P.RATIO);
      f("Factor for stretch outward   --------- Factor= ", P.FACOUT);
    } else {
      f("Inner radius   ----------------------- Riner = ", P.Riner);
      f("Outer radius   ----------------------- Router= ", P.Router);
    }
    rt::write(unit, i2, {"Full or half circle indictor --------- Ihalf = ", P.IHALF});
    rt::write(unit, i4, {"Total degrees of angle generated ----- Angle = ", P.IDEGRE});
    rt::write(unit, i4, {"Starting location , degrees ---------- Kdegre= ", P.KDEGRE});
  }
}

void say_both(std::initializer_list<rt::Item> items) {
  rt::write_list(U.IOUT, items);
  rt::write_list(U.ILOG, items);
}

// GEOCIR, GEOSEC, circ6, circ8, fulcr8, circ12 and their elliptic
// counterparts GEOELL, ELLSEC, elli6, elli8, elli9, elli12.
void ring_patch(bool ellipse) {
  ring_header(ellipse);
  ++S.KTCON;
  const int32_t nem0 = C.NEM, inode0 = C.INODE;
  const int32_t iex = P.IEX, iey = P.IEY;
  const int idim = C.IDIM;
  const int nelty = P.NELTY;
  const bool higher = nelty >= 6 && nelty <= 12;
  const GridKind kind = grid_kind(higher ? nelty : 4);
  const int m = kind.m;
  const GridLayout grid(kind, iey, iex, P.IHALF == 0);
  const bool closed = grid.closed;
  const int64_t N = grid.nodes(), L = grid.lines();
  const int64_t generated = grid.elements();
  int64_t Q = kind.npeg * generated;
  const int64_t K2 = Q + Q % 2 + 1;
  const int64_t K3 = K2 + 2 * idim * N;
  const int64_t K4 = K3 + N + (N % 2);
  const int64_t K5 = K4 + 2 * L;
  const bool split = nelty == 3;
  check_room(K5, split ? 2 * generated : generated, N + generated);
  S.NPEG = kind.npeg;
  if (ellipse) {
    static const rt::Format ik("(1X,A,I12)");
    for (int unit : {U.IOUT, U.ILOG}) {
      rt::units::write_line(unit, " ");
      const std::pair<const char*, int64_t> ks[] = {
          {"K1   = ", 1},  {"K2   = ", K2}, {"K3   = ", K3}, {"K4   = ", K4},
          {"K5   = ", K5}, {"Knod = ", N},  {"nod  = ", Q}};
      for (const auto& [l, v] : ks) rt::write(unit, ik, {l, v});
    }
  }
  auto conn = rt::WORK.ints(1, Q);
  auto coord = rt::WORK.doubles(K2, idim * N);
  auto numbers = rt::WORK.ints(K3, N);
  auto radii = rt::WORK.doubles(K4, L);

  grid.connect(inode0, conn.data());

  // Boundary lines: s elements per cell (triangles 2), sides 1 and 3 (the
  // rays) only on the four-node sector.
  const int32_t E = iex, n = iey, s = split || kind.per_cell == 2 ? 2 : 1;
  const bool tri = s == 2;
  if (m == 1 && !closed) MBCD_RENUM(nem0 + 1, nem0 + s * E * (n - 1) + 1, s * E, 1, 1);
  MBCD_RENUM(nem0 + 1 + s * E * (n - 1), nem0 + s * E * n - (s - 1), s, 2, 2);
  if (m == 1 && !closed) MBCD_RENUM(nem0 + s * E, nem0 + s * E * n, s * E, tri ? 2 : 3, 3);
  MBCD_RENUM(nem0 + s, nem0 + s * E, s, tri ? 3 : 4, 4);

  // Angle step in degrees, radians per degree (pi / 180 to the last bit: a
  // sector of 360 degrees then ends on its first ray).
  const double D = (closed ? 360.0 : double(P.IDEGRE)) / (double(m) * iex);
  const double c = !ellipse || m == 3 ? std::numbers::pi / 180 : 0.017453292519944444;
  const int64_t B = L - 1;
  double mu0 = 0, cosh0 = 1;
  if (!ellipse) {
    double xabs = std::abs(P.Riner * c * D);
    if (P.ISTRTH == 1) {
      double q = 1;
      STRETCH_RAT(P.Router, P.Riner, xabs, static_cast<int32_t>(B), q);
      radii[0] = P.Riner;
      for (int64_t k = 1; k < B; ++k)
        radii[static_cast<std::size_t>(k)] =
            radii[static_cast<std::size_t>(k - 1)] + xabs * std::pow(q, double(k - 1));
    } else {
      const double dr = (P.Router - P.Riner) / double(B);
      for (int64_t k = 0; k < B; ++k) radii[static_cast<std::size_t>(k)] = P.Riner + double(k) * dr;
    }
    radii[static_cast<std::size_t>(B)] = P.Router;
    P.DYMIN = xabs;
    if (m == 1 && closed) {
      say_both({"IN GEOCIR, XABS=", xabs});
      say_both({"ESPN =", xabs});
    } else if (nelty == 9) {
      say_both({"In fulcr8, XABS=", xabs, " Riner=", P.Riner});
      say_both({"ESPN =", xabs, " router=", P.Router});
    }
  } else {
    mu0 = 0.5 * std::log((P.RATIO + 1) / (P.RATIO - 1));
    cosh0 = 0.5 * (std::exp(mu0) + std::exp(-mu0));
    for (int64_t i = 0; i < L; ++i)
      radii[static_cast<std::size_t>(i)] = mu0 * std::pow(P.FACOUT, double(i));
  }

  for (int64_t b = 0; b < L; ++b) {
    const double r = radii[static_cast<std::size_t>(B - b)];
    double ax = r, ay = r;  // semi-axes of the row
    if (ellipse) {
      const double ep = std::exp(r), em = std::exp(-r);
      ax = P.Riner * 0.5 * (ep + em) / cosh0;
      ay = P.Riner * 0.5 * (ep - em) / cosh0;
    }
    for (int64_t a = 0; a < grid.full; a += grid.holds(b, 1) ? 1 : m) {
      const double theta = (double(P.KDEGRE) - double(a) * D) * c;
      const int64_t k = grid.local(b, a);
      coord[static_cast<std::size_t>(idim * k)] = P.Xcent + ax * std::cos(theta);
      coord[static_cast<std::size_t>(idim * k + 1)] = P.Ycent + ay * std::sin(theta);
      numbers[static_cast<std::size_t>(k)] = inode0 + static_cast<int32_t>(k) + 1;
    }
  }
  end_patch(conn, coord, numbers, nem0, inode0, generated, split ? 2 * generated : generated, N);
}

}  // namespace

void FAM_CIRC() { ring_patch(false); }
void FAM_ELLI() { ring_patch(true); }

}  // namespace tharsil::meshgen
