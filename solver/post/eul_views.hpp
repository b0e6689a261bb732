// Gmsh views of the Eulerian two-fluid run: the six gas views on the gas
// block of each node record (KMIDEF doubles per node), then the particle
// views: concentration, temperature, velocity magnitude and velocity vector,
// and with burning particles (IBURN 1) the oxygen concentration and the
// particle radius.
//
// The two-phase loop calls GMSH_VOL_EU at every output step and GMSH_SRF_EU
// after it when IDIM is 3.  Each call takes ten units (twelve when burning),
// writes one complete file per view named after NDT and closes them.
//
// Gmsh reads no "NaN" or "Infinity": the particle values of a node of clean
// gas (n at or below CLEAN_GAS) are written as 0, and so is any other value
// that is not finite, with one warning per file that names it and the count.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "solver/post/gas_views.hpp"

namespace tharsil::post {

inline constexpr int PARTICLE_VIEWS = 6;

// The particle views in the order they are opened and written; the last two
// only when the particles burn.  The surface views carry the prefix "surf_".
const std::array<ViewDef, PARTICLE_VIEWS>& particle_volume_views();
const std::array<ViewDef, PARTICLE_VIEWS>& particle_surface_views();

// PVALG columns: 1 concentration, 2 temperature, 3 velocity magnitude,
// 4 oxygen concentration, 5 radius; PVECG the particle velocity.
struct ParticleBuffers {
  std::array<double, VIEW_NODES * VIEW_COLUMNS> PVALG{};
  std::array<double, 3 * VIEW_NODES> PVECG{};

  double& val(int k, int c) {
    return PVALG[static_cast<std::size_t>((c - 1) * VIEW_NODES + k - 1)];
  }
  std::span<const double> column(int c) const {
    return {PVALG.data() + static_cast<std::size_t>((c - 1) * VIEW_NODES), VIEW_NODES};
  }
  double* vec(int k) { return PVECG.data() + 3 * (k - 1); }
};

// The record layout of the two-fluid node: ISPIE gas values (oxygen last
// when burning), then n, n up, [n vp], [n wp], n Tp, [n r].
struct EulScales {
  GasScales gas;
  int32_t ispie = 0, kmidef = 0;
  bool burn = false;
  double dref = 0;
  // Stops the run when the control values do not describe such a record.
  static EulScales from_control();
};

// Position k of both buffer sets from one node record:
//   the gas views as gas_node_values on its gas block;
//   n Redn; Tp Reft; |up| Refu; (up, vp, wp) Refu; oxygen / rho Redn;
//   n r / n DREF; a node of clean gas has 0 for all but the concentration.
void eul_node_values(const EulScales& s, const double* row, int k, ViewBuffers& gas,
                     ParticleBuffers& part);

void GMSH_VOL_EU(std::span<const int32_t> ELEM_TABLE, std::span<const double> EUL_NODE,
                 std::span<const double> NODE_XYZ, std::span<const int32_t> NODE_LIST);

void GMSH_SRF_EU(std::span<const int32_t> ELEM_TABLE, std::span<const int32_t> face_elem,
                 std::span<const int32_t> face_side, std::span<const int32_t> face_type,
                 std::span<const double> EUL_NODE, std::span<const double> NODE_XYZ,
                 std::span<const int32_t> NODE_LIST);

}  // namespace tharsil::post
