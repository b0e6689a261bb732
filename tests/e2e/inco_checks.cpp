#include "tests/e2e/inco_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace inco_checks {

e2e::RunResult run(const e2e::Sandbox& box, const inco_decks::Deck& d) {
  box.write(d.name + ".thr", d.text());
  return box.run(e2e::tharsil_bin(), "1\n", {{"KVEL", box.dir()}});
}

std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    try {
      std::size_t used = 0;
      const double x = std::stod(w, &used);
      if (used == w.size()) v.push_back(x);
    } catch (const std::exception&) {}
  }
  return v;
}

e2e::Snapshot last_snapshot(const e2e::Sandbox& box) {
  const auto all = e2e::read_snapshots(box.read("pl.res"));
  if (all.empty()) return {};
  return all.back();
}

std::string tail(const e2e::RunResult& r, std::size_t chars) {
  return r.screen.substr(r.screen.size() > chars ? r.screen.size() - chars : 0);
}

namespace {

// Ghia, Ghia & Shin (1982), Re 100: u on x = 0.5 and v on y = 0.5.
constexpr double kGhiaY[] = {1.0000, 0.9766, 0.9688, 0.9609, 0.9531, 0.8516, 0.7344, 0.6172, 0.5000,
                             0.4531, 0.2813, 0.1719, 0.1016, 0.0703, 0.0625, 0.0547, 0.0000};
constexpr double kGhiaU[] = {1.00000,  0.84123,  0.78871,  0.73722,  0.68717,  0.23151,
                             0.00332,  -0.13641, -0.20581, -0.21090, -0.15662, -0.10150,
                             -0.06434, -0.04775, -0.04192, -0.03717, 0.00000};
constexpr double kGhiaX[] = {1.0000, 0.9688, 0.9609, 0.9531, 0.9453, 0.9063, 0.8594, 0.8047, 0.5000,
                             0.2344, 0.2266, 0.1563, 0.0938, 0.0781, 0.0703, 0.0625, 0.0000};
constexpr double kGhiaV[] = {0.00000,  -0.05906, -0.07391, -0.08864, -0.10313, -0.16914,
                             -0.22445, -0.24533, 0.05454,  0.17527,  0.17507,  0.16077,
                             0.12317,  0.10890,  0.10091,  0.09233,  0.00000};

// Re 400 at the same points.  The v entry at x = 0.9063 is printed as
// -0.23827, out of line with its neighbours -0.22847 and -0.44993 (a
// misprint, by the flow's shape); it is left out of the v difference.
constexpr double kGhiaU400[] = {1.00000,  0.75837,  0.68439,  0.61756,  0.55892,  0.29093,
                                0.16256,  0.02135,  -0.11477, -0.17119, -0.32726, -0.24299,
                                -0.14612, -0.10338, -0.09266, -0.08186, 0.00000};
constexpr double kGhiaV400[] = {0.00000,  -0.12146, -0.15663, -0.19254, -0.22847, -0.23827,
                                -0.44993, -0.38598, 0.05186,  0.30174,  0.30203,  0.28124,
                                0.22965,  0.20920,  0.19713,  0.18360,  0.00000};
constexpr int kMisprintV400 = 5;
// Linear interpolation of the values on a line of equally spaced nodes.
double along(const std::vector<double>& f, double t) {
  const double s = t * static_cast<double>(f.size() - 1);
  const std::size_t k = std::min(static_cast<std::size_t>(s), f.size() - 2);
  const double w = s - static_cast<double>(k);
  return (1 - w) * f[k] + w * f[k + 1];
}

}  // namespace

CentreLines centre_lines(const e2e::Snapshot& s, const inco_decks::Rect& m, bool re400) {
  const double* gu = re400 ? kGhiaU400 : kGhiaU;
  const double* gv = re400 ? kGhiaV400 : kGhiaV;

  const auto u = s.by_node(s.column("x-velocity"));
  const auto v = s.by_node(s.column("y-velocity"));
  const int mid = (m.px() - 1) / 2;
  std::vector<double> uc, vc;
  for (int j = 0; j < m.py(); ++j) uc.push_back(u.at(m.node(mid, j)));
  for (int i = 0; i < m.px(); ++i) vc.push_back(v.at(m.node(i, mid)));
  // the extrema are those of the published points, the lines sampled there
  // (the lines' own extrema lie between the points, a few percent beyond)
  double su = 0, sv = 0;
  int nv = 0;
  std::vector<double> us, vs;
  for (int k = 0; k < 17; ++k) {
    us.push_back(along(uc, kGhiaY[k]));
    vs.push_back(along(vc, kGhiaX[k]));
    su += std::pow(us.back() - gu[k], 2);
    if (re400 && k == kMisprintV400) continue;
    sv += std::pow(vs.back() - gv[k], 2);
    ++nv;
  }
  return {std::sqrt(su / 17), std::sqrt(sv / nv), *std::min_element(us.begin(), us.end()),
          *std::max_element(vs.begin(), vs.end()), *std::min_element(vs.begin(), vs.end())};
}

inco_decks::Deck heated_cavity(double ra, double tem, const inco_decks::Rect& mesh) {
  constexpr double tiny = 1e-9;
  inco_decks::Deck d;
  d.name = "heated";
  d.problem = "inhe";
  d.mesh = mesh;
  d.visc = 0.71;
  // conduction CONDUT / (CV VISC) / Re = 1; CV large so that the viscous
  // heating (Eckert number over Re) is nothing
  char prop[200];
  std::snprintf(
      prop, sizeof prop,
      "con = 1.0e8\ncv = 1.0e8\ngra = %.6e\ngbe = 1.0\ntem = %.6e\nglx = 0.0\ngly = -1.0\n",
      ra * 0.71, tem);
  d.extra_prop = prop;
  d.extra_flcn = "reft = 1.0\n";
  const auto edge = [](int, int, double, double) { return true; };
  const auto zero = [](double, double) { return 0.0; };
  inco_decks::on_nodes(d, "ux", edge, zero);
  inco_decks::on_nodes(d, "vy", edge, zero);
  inco_decks::on_nodes(
      d, "te", [](int, int, double x, double) { return x < tiny || x > 1 - tiny; },
      [](double x, double) { return x < tiny ? 1.0 : 0.0; });
  d.bcds.push_back("1 0.0 pr");
  return d;
}

double hot_wall_nusselt(const e2e::Snapshot& s, const inco_decks::Rect& m) {
  const auto t = s.by_node(s.column("temperature"));
  const double h = m.x(1);
  std::vector<double> q;
  for (int j = 0; j < m.py(); ++j)
    q.push_back(-(-3 * t.at(m.node(0, j)) + 4 * t.at(m.node(1, j)) - t.at(m.node(2, j))) / (2 * h));
  double nu = 0;
  for (std::size_t k = 0; k + 2 < q.size(); k += 2) nu += h / 3 * (q[k] + 4 * q[k + 1] + q[k + 2]);
  return nu;
}

}  // namespace inco_checks
