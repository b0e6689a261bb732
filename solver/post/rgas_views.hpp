// Gmsh views of the reacting-gas run, from its node auxiliary records (uold,
// LUOLD doubles per node): T, u, [v, [w]], p at IDEF, c, H, ρ, [μ, λ], then
// with Kmix 1 the mass fractions Y_1 .. Y_Nspecs; dimensionless as the solver
// keeps them.
//
// The reacting loop calls at every output, in this order:
//   GMSH_VOL_RG         the six gas views on all elements;
//   GMSH_SPC_VOL        one view per species (Kmix 1);
//   chem_surf_gmsh_out  the six gas views on the solid walls (IDIM 3);
//   GMSH_SPC_SRF        one wall view per species (IDIM 3; nothing unless Kmix 1).
// The gas views are those of the other families; the species views are
// written one species at a time, each file complete before the next is
// opened, named after the species and NDT (prefix name + "_" or name +
// "_surf_").  Values that are not finite are written as 0, with one warning
// per file.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "solver/post/gas_views.hpp"

namespace tharsil::post {

// The node auxiliary records of the run.
struct RgasRows {
  std::span<const double> uold;
  int32_t luold = 0;

  // Stops the run when a row of luold values does not reach `last`
  // (1-based position of the last value the writer reads).
  void need(int32_t last, const char* writer) const;
  // The row of node i; stops the run when uold holds no row i.
  const double* row(int32_t i) const;
};

// Position k of the buffers from one uold row r (0-based):
//   Mach |V| / c; p Repr GAM; ρ Redn; T Reft; |V| Refu; (u, v, w) Refu,
//   v and w 0 when the dimension lacks them.
void rgas_node_values(const GasScales& g, const double* r, int k, ViewBuffers& b);

// The file-name stems of the species views, one per species of `names`
// (missing names count as empty): letters, digits and "+-." kept, every
// other character "_"; an empty stem or one that begins with "." gets the
// prefix "species"; a stem whose files would be another view's (a gas view
// or a species before it) gets "_k", k the species number.
std::vector<std::string> species_file_stems(std::span<const std::string> names, int32_t nspecs);
// The species name in the title and View line: trailing blanks cut, `"` and
// `\` as "_".
std::string species_field(std::string_view name);

void GMSH_VOL_RG(std::span<const int32_t> ELEM_TABLE, RgasRows uold,
                 std::span<const double> NODE_XYZ, std::span<const int32_t> NODE_LIST);

void chem_surf_gmsh_out(std::span<const int32_t> ELEM_TABLE, std::span<const int32_t> face_elem,
                        std::span<const int32_t> face_side, std::span<const int32_t> face_type,
                        RgasRows uold, std::span<const double> NODE_XYZ,
                        std::span<const int32_t> NODE_LIST);

// SPNAMES: the species names of the run, species k at entry k - 1.
void GMSH_SPC_VOL(std::span<const int32_t> ELEM_TABLE, RgasRows uold,
                  std::span<const double> NODE_XYZ, std::span<const int32_t> NODE_LIST,
                  std::span<const std::string> SPNAMES);

void GMSH_SPC_SRF(std::span<const int32_t> ELEM_TABLE, std::span<const int32_t> face_elem,
                  std::span<const int32_t> face_side, std::span<const int32_t> face_type,
                  RgasRows uold, std::span<const double> NODE_XYZ,
                  std::span<const int32_t> NODE_LIST, std::span<const std::string> SPNAMES);

}  // namespace tharsil::post
