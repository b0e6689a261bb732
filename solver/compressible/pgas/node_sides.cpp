#include "solver/compressible/pgas/node_sides.hpp"

#include <algorithm>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/run_state.hpp"

namespace tharsil::pgas {

namespace {

std::vector<double> SIDES;  // grown on the first step, reused after
const double* KEPT = nullptr;  // the states whose sides SIDES holds for the residual
const rt::RunStateReset reset_kept{[] { KEPT = nullptr; }};

template <int NV>
void form(std::span<const double> state, double* out, int32_t inode, int32_t km, double gam,
          bool threaded) {
#pragma omp parallel for schedule(static) if (threaded)
  for (int32_t n = 0; n < inode; ++n)
    gas::form_side<NV>(state.data() + int64_t(n) * km, gam, out + int64_t(n) * gas::SIDE_WIDTH);
}

}  // namespace

std::span<const double> form_node_sides(std::span<const double> state, bool threaded) {
  const int32_t inode = C.INODE, km = C.KMIDEF, idef = C.IDEF;
  KEPT = nullptr;
  if (inode <= 0) return {};
  rt::need_entries(state.size(), int64_t(inode - 1) * km + idef, "form_node_sides",
                   "the node states");
  const std::size_t need = static_cast<std::size_t>(inode) * gas::SIDE_WIDTH;
  if (SIDES.size() < need) SIDES.resize(need);
  gas::with_velocities(idef, [&](auto nv) {
    form<decltype(nv)::value>(state, SIDES.data(), inode, km, C.GAM, threaded);
  });
  return {SIDES.data(), need};
}

void keep_node_sides(std::span<const double> state) { KEPT = state.data(); }

std::span<const double> kept_node_sides(std::span<const double> state, bool threaded) {
  const std::size_t need = static_cast<std::size_t>(std::max(C.INODE, 0)) * gas::SIDE_WIDTH;
  if (KEPT == nullptr || KEPT != state.data() || SIDES.size() < need)
    return form_node_sides(state, threaded);
  KEPT = nullptr;
  return {SIDES.data(), need};
}

}  // namespace tharsil::pgas
