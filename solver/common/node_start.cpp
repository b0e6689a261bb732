#include "solver/common/node_start.hpp"

#include <cstdint>

#include "runtime/message.hpp"
#include "solver/common/globals.hpp"

namespace tharsil {

void RES_ZERO(std::span<const double> UCONS, std::span<double> RES_NODE,
              std::span<double> MASS_NODE, std::span<double> U_INIT,
              std::span<const int32_t> far_flags) {
  const int32_t inode = C.INODE, idef = C.IDEF, kmidef = C.KMIDEF;
  if (inode <= 0) return;
  const int64_t need = int64_t(inode - 1) * kmidef + idef;
  rt::need_entries(MASS_NODE.size(), inode, "RES_ZERO", "MASS_NODE");
  for (auto size : {UCONS.size(), RES_NODE.size(), U_INIT.size()})
    rt::need_entries(size, need, "RES_ZERO", "a nodal array");
  const bool every = far_flags.empty();
  if (!every) rt::need_entries(far_flags.size(), inode, "RES_ZERO", "the far-field flags");
  for (int32_t n = 0; n < inode; ++n) MASS_NODE[n] = 0.0;
  for (int32_t n = 0; n < inode; ++n)
    for (int32_t j = 0; j < idef; ++j) {
      const int64_t i = int64_t(n) * kmidef + j;
      RES_NODE[i] = 0.0;
      if (every || far_flags[n] == 1) U_INIT[i] = UCONS[i];
    }
}

}  // namespace tharsil
