// Node results files: the latest snapshot of the solution at the nodes in
// "pl." + run name (unit IRESU), every snapshot of the run gathered in
// "pl.res" (unit NRESF), and the artificial-viscosity file "pl.qter".
//
// The node results file: "NODE RESULTS FILE"; the count line (2I8,E15.6,2I8)
// holding INODE, 0, 0.0, INODE and NVAL (node count in columns 1-8, value
// count in columns 40-47); the format line; the column titles; one record
// (I8,1X,7(E13.7,1X)) per node in internal order, led by its input number.
// Integers too wide for their fields are written in full after a blank (see
// int_field.hpp), and the readers here split such lines on blanks.
#pragma once
#include <cstdint>
#include <span>

#include "solver/mesh/flow_kind.hpp"

namespace tharsil {

// Values per node record and whether the file has titles and records, by
// ITYPE and NDIM1.
struct NodeResultsLayout {
  int32_t NVAL = 5;
  bool records = false;
};
NodeResultsLayout node_results_layout(int32_t itype, int32_t ndim1);

// Writes the snapshot of W (IDEF doubles per node; for ITYPE 1 and 5 with
// NDIM1 = 2 followed by one stream-function value per node) in physical
// units, then appends it to "pl.res" (made with the records where a node's
// values fill one line: the text PLRES_COPY would read back from the file).
// node_number: input number of each node; kind: the run's problem type (the
// file's layout) and pressure form.
void NODRES_WRITE(std::span<const double> W, std::span<const int32_t> node_number,
                  const FlowKind& kind);

// The head of a node results file on `unit`, rewound: "NODE RESULTS FILE",
// the count line of INODE and `nval`, the format line and the column titles
// `title` (none when null or empty).
void write_results_head(int unit, int32_t nval, const char* title);
// A node's conserved gas state w (idef = 3 to 5 values: ρ, ρu, [ρv], [ρw],
// E) as it is stored: the velocity (v and w 0 where the state has none),
// q² = u² + v² + w², p = (γ-1)(E - ½ρq²), the Mach number √(ρq²/(γp)) and
// the temperature γp/ρ.  The node results and the gas views both read it.
struct GasRecord {
  double rho, u, v, w, q2, p, mach, t;
};
GasRecord gas_record(const double* w, int32_t idef, double gam);

// The gas values of a node record from the node's conserved state w (IDEF
// values): density, `ndim` velocity components, pressure, Mach number and
// temperature, in the deck's units when `dim`, else as stored, into v;
// returns how many.
int gas_record_values(const double* w, int32_t ndim, bool dim, double* v);

// Appends the snapshot in the node results file to "pl.res": the first line,
// "1ST RESULT", the titles, (2I8) node count and NVAL, then per node its
// number and five values a line.  A file without titles (no records) adds
// nothing.
void PLRES_COPY();

// Writes "pl.qter": NVAL values per node (1 for the one-switch methods of
// `kind`, else Jwave) as stored, each node led by its number (the internal
// index when the input numbers are 1..INODE).
void QTER_WRITE(std::span<const double> values, std::span<const int32_t> node_number,
                const FlowKind& kind);

}  // namespace tharsil
