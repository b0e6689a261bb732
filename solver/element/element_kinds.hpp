// The element routines, one per element kind: each integrates the element
// whose node coordinates are in XX, YY, ZZ into the workspace (EW) and ends
// with judge_element().  `use` says what the family's records need beyond
// the integrals every record holds.  The names are the historical ones; the
// comment says which element each is.
#pragma once
#include "solver/element/element_use.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

// ------------------------------------------------ one-dimensional lines ---
void ELEM_L2(const NodeVec& XX, const ElementUse& use);    // two-node line
void ELEM_L3(const NodeVec& XX, const ElementUse& use);    // three-node (quadratic) line
void ELEM_L4(const NodeVec& XX, const ElementUse& use);    // four-node (cubic) line
void LINE2_RAD(const NodeVec& XX, const ElementUse& use);  // two-node line of cylindrical or spherical symmetry

// ---------------------------------------------------- two-dimensional ---
void ELEM_T3(const NodeVec& XX, const NodeVec& YY, const ElementUse& use);  // three-node triangle
void ELEM_T6(const NodeVec& XX, const NodeVec& YY, const ElementUse& use);  // six-node (quadratic) triangle
void ELEM_T7(const NodeVec& XX,
             const NodeVec& YY, const ElementUse& use);  // seven-node triangle (six and a centre bubble)
void ELEM_T10(const NodeVec& XX, const NodeVec& YY, const ElementUse& use);  // ten-node (cubic) triangle
void ELEM_Q4(const NodeVec& XX, const NodeVec& YY, const ElementUse& use);   // four-node quadrilateral
void ELEM_Q5(const NodeVec& XX, const NodeVec& YY, const ElementUse& use);   // five-node quadrilateral (four and a bubble)
void ELEM_Q8(const NodeVec& XX, const NodeVec& YY, const ElementUse& use);   // eight-node serendipity quadrilateral
void ELEM_Q9(const NodeVec& XX, const NodeVec& YY, const ElementUse& use);   // nine-node Lagrange quadrilateral
void ELEM_Q12(const NodeVec& XX, const NodeVec& YY, const ElementUse& use);  // twelve-node cubic quadrilateral

// -------------------------------------------------- three-dimensional ---
void Tri4d(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);      // four-node tetrahedron
void Tri5d(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);      // five-node pyramid
void tri6d(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);      // six-node prism
void ELEM_HE8(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);   // eight-node hexahedron
void tri10d(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);     // ten-node tetrahedron
void ELEM_PY13(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);  // 13-node pyramid
void Q4D15(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);      // 15-node prism
void TRI18D(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);     // 18-node prism
void ELEM_HE20(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);  // 20-node hexahedron
void ELEM_HE27(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ, const ElementUse& use);  // 27-node hexahedron

}  // namespace tharsil
