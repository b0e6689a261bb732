// Result steps of the march: station table, surface values, node records,
// drag, and the result files.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/marching/march_state.hpp"
#include "solver/marching/numerics.hpp"
#include "solver/marching/sla_deck.hpp"
#include "solver/mesh/node_results.hpp"
#include "solver/post/gas_views.hpp"

namespace tharsil {

namespace {

constexpr double kRovs = 1.7893999362946725e-5;

std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }

double body_x(const SlarArrays& a, int i) { return a.XYBODY[ix(2 * i - 1)]; }
double body_y(const SlarArrays& a, int i) { return a.XYBODY[ix(2 * i)]; }

// ρ, ρu, ρv, E of node `node` from u, v, p, ρ.
void conservative(const SlarArrays& a, int32_t node, double u, double v, double p, double r) {
  double* w = a.NTUU.data() + static_cast<std::size_t>(node - 1) * static_cast<std::size_t>(C.IDEF);
  w[0] = r;
  w[1] = r * u;
  w[2] = r * v;
  w[3] = 0.5 * r * (u * u + v * v) + p / (C.GAM - 1);
}

void write_curve_file(const SlarArrays& a) {
  const int unit = U.IUCPP, nix = C.NIX;
  const std::string name = [] {
    std::string s = card(8);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }();
  rt::units::open(unit, name, rt::units::Form::Formatted, rt::units::Status::Replace);
  static const rt::Format first("(E12.6,1X,E12.6,1X,A)");
  static const rt::Format next("(E12.6,1X,E12.6,1X)");
  const char* labels[] = {";Cp", ";Body", ";Shock"};
  for (int c = 0; c < 3; ++c) {
    auto value = [&](int i) {
      return c == 0 ? a.CP[ix(i)] : a.DATA[static_cast<std::size_t>(c * nix) + ix(i)];
    };
    rt::write(unit, first, {a.DATA[0], value(1), labels[c]});
    for (int i = 2; i <= nix; ++i) rt::write(unit, next, {a.DATA[ix(i)], value(i)});
    rt::units::write_line(unit, "-99999  -99999");
  }
  rt::units::close(unit);
}

}  // namespace

void StationResults::nodes_of(int c, double x, double yb, double ys) {
  const int niy = C.NIY;
  for (int j = 1; j <= niy; ++j) {
    const int32_t node = nodes + j;
    a.XYZ[ix(2 * node - 1)] = x;
    a.XYZ[ix(2 * node)] = yb + (j - 1) * (ys - yb) / (niy - 1);
    conservative(a, node, col(a.UU, c, j), col(a.VV, c, j), col(a.PP, c, j), col(a.RR, c, j));
  }
  nodes += niy;
}

// Cp, speed and density figure at the body point of column c for station k;
// the drag integrand with the body slope.
void StationResults::surface(int k, int c, double slope) {
  const double u = col(a.UU, c, 1), v = col(a.VV, c, 1);
  a.CP[ix(k)] = (col(a.PP, c, 1) - fs.p) / fs.q();
  a.VTAL[ix(k)] = std::sqrt(u * u + v * v);
  a.ROVS[ix(k)] = kRovs / col(a.RR, c, 1);
  const double y = a.DATA[static_cast<std::size_t>(C.NIX) + ix(k)];
  a.SILO[ix(k)] = slope * (C.IAXIAL == 1 ? y : 1.0) * a.CP[ix(k)];
}

void StationResults::station2(double ys2) {
  const int nix = C.NIX;
  const double x1 = body_x(a, 1), x2 = body_x(a, 2), y2 = body_y(a, 2);
  nodes_of(1, x2, y2, ys2);
  const auto n = static_cast<std::size_t>(nix);
  a.DATA[0] = x1;
  a.DATA[n] = 0;
  a.DATA[2 * n] = 0;
  a.DATA[1] = x2;
  a.DATA[n + 1] = y2;
  a.DATA[2 * n + 1] = ys2;
  const double chord = (y2 - body_y(a, 1)) / (x2 - x1);
  const double slope2 = nix >= 3 ? (body_y(a, 3) - body_y(a, 1)) / (body_x(a, 3) - x1) : chord;
  surface(1, 1, chord);
  surface(2, 1, slope2);
}

void StationResults::station(int k, double xn1, double yn1, double ys, double slop) {
  const auto n = static_cast<std::size_t>(C.NIX);
  a.DATA[ix(k)] = xn1;
  a.DATA[n + ix(k)] = yn1;
  a.DATA[2 * n + ix(k)] = ys;
  surface(k, 2, slop);
  nodes_of(2, xn1, yn1, ys);
}

void StationResults::finish() {
  const int nix = C.NIX;
  const auto n = static_cast<std::size_t>(nix);
  const double yb = a.DATA[n + n - 1];
  const double integral =
      integrate_stations(std::span<const double>(a.DATA.data(), n), a.SILO.first(n));
  const double cd = C.IAXIAL == 1 ? 2.0 * integral / (yb * yb) : integral / yb;
  rt::say(rt::list_text({"CD=", cd}));

  const int32_t apex = nodes + 1;
  a.XYZ[ix(2 * apex - 1)] = a.DATA[0];
  a.XYZ[ix(2 * apex)] = 0.0;
  const auto idef = static_cast<std::size_t>(C.IDEF);
  std::copy_n(a.NTUU.begin(), idef, a.NTUU.begin() + static_cast<std::ptrdiff_t>(ix(apex) * idef));
  rt::say(rt::list_text({"TOTAL NODES, NTCM = ", apex}));

  static const rt::Format head("(1X,'    I ',2X,' X  ',6X,' BODY',4X,2X,'SHOCK',4X,'CP ')");
  static const rt::Format row("(1X,I5,1X,ES10.4,1X,ES10.4,1X,ES10.4,1X,ES10.4)");
  rt::say(head, {});
  for (int i = 1; i <= nix; ++i)
    rt::say(row, {i, a.DATA[ix(i)], a.DATA[n + ix(i)], a.DATA[2 * n + ix(i)], a.CP[ix(i)]});

  if (C.ISMODE == 1) {
    SLA_DECK(a.NOD, a.IELTY, a.XYZ);
    for (int32_t i = 1; i <= C.INODE; ++i) a.NODCH3[ix(i)] = i;
    NODRES_WRITE(a.NTUU, a.NODCH3, flow_kind(C));
    C.NDT = 0;
    post::GMSH_VOL_SLAR(a.IELTY, a.NTUU, a.XYZ, a.NOD);
  }
  write_curve_file(a);
}

}  // namespace tharsil
