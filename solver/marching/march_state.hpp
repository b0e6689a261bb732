// What the march and its result steps share during one call of slarax.
#pragma once
#include <cstdint>

#include "solver/common/globals.hpp"
#include "solver/marching/slar.hpp"

namespace tharsil {

struct FreeStream {
  double rho = 0, p = 0, a = 0, v = 0;  // ρ∞, p∞, a∞, V∞ = FMACH·a∞
  double q() const { return 0.5 * rho * v * v; }
  static FreeStream from_control();
};

// Column c (1..3) of a three-column slice, point j (1..NIY).
inline double& col(std::span<double> s, int c, int j) {
  return s[static_cast<std::size_t>((c - 1) * C.NIY + (j - 1))];
}

struct StationResults {
  const SlarArrays& a;
  FreeStream fs;
  int32_t nodes = 0;  // nodes written so far

  // Station 2 from column 1 of UU, VV, PP, RR; ys2 its shock ordinate.
  void station2(double ys2);
  // Station k (3 .. NIX) from column 2, with body point (xn1, yn1), shock
  // ordinate ys and body slope slop.
  void station(int k, double xn1, double yn1, double ys, double slop);
  // Drag, apex node, station table, deck outputs, curve file.
  void finish();

 private:
  void nodes_of(int c, double x, double yb, double ys);
  void surface(int k, int c, double slope);
};

// The march of one run: the start at the apex, then one station at a time.
struct SlarMarch {
  const SlarArrays& a;
  StationResults out;
  double s_prev2 = 0, s_prev1 = 0;  // shock slopes of the last two stations
  double ys_prev = 0;               // shock ordinate of the last station
  double m1 = 0, m2 = 0;            // the remembered roots of the shock cubic

  explicit SlarMarch(const SlarArrays& arrays);
  // Entry lines, the start solution and the station-2 record.
  void start();
  // Marches station k (3 .. NIX) and records it; returns its sub-iterations.
  int station(int k);
};

}  // namespace tharsil
