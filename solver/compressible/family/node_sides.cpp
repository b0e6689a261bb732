#include "solver/compressible/family/node_sides.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/run_state.hpp"
#include "solver/compressible/roe_lanes.hpp"
#include "solver/compressible/time_step.hpp"

namespace tharsil::pgas {

namespace {

std::vector<double> SIDES;     // grown on the first step, reused after
std::vector<double> DIFFS;     // the nodes' diffusion of a viscous step
const double* KEPT = nullptr;  // the states whose sides SIDES holds for the residual
const rt::RunStateReset reset_kept{[] { KEPT = nullptr; }};

// The rows of SIDES from a 64-byte boundary (four planar rows three cache
// lines), `need` doubles of them; grown on the first step.
constexpr std::size_t kAlign = 8;
double* side_rows(std::size_t need) {
  if (SIDES.size() < need + kAlign) SIDES.resize(need + kAlign);
  const auto at = reinterpret_cast<std::uintptr_t>(SIDES.data());
  return SIDES.data() + (((64 - at % 64) % 64) / sizeof(double));
}

// The sides of four consecutive node states (rows of km doubles from U) into
// out, one node per lane, each lane form_side's operations in its order.
template <int NV>
inline void form_four(const double* U, int32_t km, double gam, double* out) {
  using gas::Lane;
  static_assert(gas::LANES == 4);
  auto col = [U, km](int j) { return Lane{U[j], U[km + j], U[2 * km + j], U[3 * km + j]}; };
  const Lane rho = col(0), E = col(NV + 1);
  Lane u[3] = {}, q2 = {};
  for (int k = 0; k < NV; ++k) u[k] = col(1 + k) / rho;
  for (int k = 0; k < NV; ++k) q2 += u[k] * u[k];
  const Lane p = (gam - 1.0) * (E - 0.5 * rho * q2);
  const Lane H = 0.5 * q2 + gam * p / ((gam - 1.0) * rho);
  const Lane sq = gas::lane_sqrt(rho), c = gas::lane_sqrt(gam * p / rho);
  using At = gas::SideAt<NV>;
  for (int l = 0; l < 4; ++l) {
    double* r = out + l * At::width;
    for (int k = 0; k < NV; ++k) r[At::u + k] = u[k][l];
    r[At::p] = p[l];
    r[At::H] = H[l];
    r[At::sq] = sq[l];
    r[At::c] = c[l];
  }
}

NodeSides sides_of(const double* rows, std::span<const double> state, int32_t inode, int32_t km) {
  NodeSides s;
  s.rows = rows;
  s.states = state.data();
  s.km = km;
  s.nodes = inode;
  return s;
}

template <int NV>
void form(std::span<const double> state, double* out, int32_t inode, int32_t km, double gam,
          bool threaded) {
  constexpr int w = gas::SideAt<NV>::width;
  const int32_t fours = inode / 4;
#pragma omp parallel for schedule(static) if (threaded)
  for (int32_t g = 0; g < fours; ++g)
    form_four<NV>(state.data() + int64_t(g) * 4 * km, km, gam, out + int64_t(g) * 4 * w);
  for (int32_t n = fours * 4; n < inode; ++n)
    gas::form_side<NV>(state.data() + int64_t(n) * km, gam, out + int64_t(n) * w);
}

}  // namespace

NodeSides form_node_sides(std::span<const double> state, bool threaded) {
  const int32_t inode = C.INODE, km = C.KMIDEF, idef = C.IDEF;
  KEPT = nullptr;
  if (inode <= 0) return {};
  rt::need_entries(state.size(), int64_t(inode - 1) * km + idef, "form_node_sides",
                   "the node states");
  const std::size_t need = static_cast<std::size_t>(inode) * gas::side_width(idef);
  double* rows = side_rows(need);
  gas::with_velocities(idef, [&](auto nv) {
    form<decltype(nv)::value>(state, rows, inode, km, C.GAM, threaded);
  });
  return sides_of(rows, state, inode, km);
}

std::span<const double> form_node_diffusions(std::span<const double> state,
                                             const NodeSides& sides) {
  if (!step_diffusion()) return {};  // no table to grow
  const std::size_t need = static_cast<std::size_t>(std::max(C.INODE, 0));
  if (DIFFS.size() < need) DIFFS.resize(need);
  if (!node_diffusions(state, sides, std::span<double>(DIFFS.data(), need))) return {};
  return {DIFFS.data(), need};
}

void keep_node_sides(std::span<const double> state) { KEPT = state.data(); }

NodeSides kept_node_sides(std::span<const double> state, bool threaded) {
  const int32_t inode = std::max(C.INODE, 0);
  const std::size_t need = static_cast<std::size_t>(inode) * gas::side_width(C.IDEF);
  if (KEPT == nullptr || KEPT != state.data() || SIDES.size() < need + kAlign)
    return form_node_sides(state, threaded);
  KEPT = nullptr;
  return sides_of(side_rows(need), state, inode, C.KMIDEF);
}

}  // namespace tharsil::pgas
