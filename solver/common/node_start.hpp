// The start of an explicit run's time loop on node arrays, shared by the
// compressible families and the explicit incompressible one.
#pragma once
#include <cstdint>
#include <span>

namespace tharsil {

// MASS_NODE := 0; RES_NODE := 0 and U_INIT := UCONS over the first IDEF
// entries of every node (entries IDEF+1..KMIDEF are left alone).  With
// far_flags (one per node), U_INIT takes only the rows of the nodes flagged
// 1, the only rows the far-field conditions read: the rest of its pages
// stay uncommitted.
void RES_ZERO(std::span<const double> UCONS, std::span<double> RES_NODE,
              std::span<double> MASS_NODE, std::span<double> U_INIT,
              std::span<const int32_t> far_flags = {});

}  // namespace tharsil
