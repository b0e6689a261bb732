// Space marching of the steady supersonic flow between a slender body
// (planar, IAXIAL 0, or of revolution, IAXIAL 1) and its attached bow shock.
//
// SLAR_ENTRY -> chksla (layout of the 32 arrays, memory check) -> SLAFLO
// (body points from the card-list replay) -> slarax (start at the apex from
// the exact wedge or cone flow, march station by station with an implicit
// box scheme and a fitted shock, surface results, drag and result files).
//
// Station K (1 .. NIX) sits at body point K; station 1 is the apex, stations
// 2 .. NIX hold NIY points from the body (1) to the shock (NIY).  The state
// is dimensional in the deck's reference units: p∞ = Repr, ρ∞ = Redn,
// a∞ = √(GAM·Repr/Redn), V∞ = FMACH·a∞ along x.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "solver/common/work_layout.hpp"

namespace tharsil {

// The family's entry: layout, body and the march of a stacked-mesh run.
void SLAR_ENTRY();

inline constexpr int SLAR_ARRAYS = 32;

// The arrays of the march, IADR entries 1 .. 32 in this order.
struct SlarArrays {
  // u, v, p, ρ, a² at the NIY points: column 1 the last finished station,
  // column 2 the station being marched, column 3 a copy of column 1.
  std::span<double> UU, VV, PP, RR, SS;
  std::span<double> XX;  // u, v, p, ρ of the last finished station (IDEF columns of NIY)
  // Coefficients of the line solve of one station, per cell or point.
  std::span<double> AOM, BOM, B1OM, B2OM, QOM, GOM, F4, FOM, UTE, B41, B42, A41, A42, A1, A2;
  std::span<double> DATA;     // x, body and shock ordinate per station; the cone start's samples
  std::span<double> SILO;     // drag integrand per station
  std::span<double> CP;       // surface pressure coefficient per station
  std::span<double> VTAL;     // surface speed per station
  std::span<double> ROVS;     // 1.7894e-5 / body density per station
  std::span<double> XYZ;      // node coordinates, IDIM per node
  std::span<int32_t> NOD;     // element nodes, MAXNPE per element
  std::span<int32_t> IELTY;   // node count per element
  std::span<double> NTUU;     // ρ, ρu, ρv, E per node
  std::span<int32_t> NODCH3;  // node numbers of the node results
  std::span<double> XYBODY;   // body points, IDIM coordinates each, in reference lengths
};

// The table of the 32 arrays from NIX, NIY, IDIM, IDEF, INODE, NEM and MAXNPE.
std::array<Slice<SlarArrays>, SLAR_ARRAYS> slar_slices();
// Defaults and refusals of the deck, grid counts, report, IADR(1..33),
// address trace and memory check; returns the views.
SlarArrays slar_layout();

void chksla();
void SLAFLO(const SlarArrays& a);
// The replay of SLAFLO: every card echoed, the body points read, the
// section file, the spill file and the boundary-condition list deleted.
void slar_read_body(const SlarArrays& a);
// Fills XYBODY from the next NIX records of the section file; `records`
// is the size of the body-point block.
void SLAR_BODY(std::span<double> XYBODY, int64_t records);
void slarax(const SlarArrays& a);

// A number for a message, in its shortest form (%g).
std::string number_text(double v);

// Stops the run: the free stream is not supersonic.
[[noreturn]] void refuse_subsonic(double mach);

}  // namespace tharsil
