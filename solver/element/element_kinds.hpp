// The element routines, one per element kind: each integrates the element
// whose node coordinates are in XX, YY, ZZ into the workspace (EW) and ends
// with judge_element().  `use` says what the family's records need beyond
// the integrals every record holds.  The names are the historical ones; the
// comment says which element each is.
#pragma once
#include "solver/element/element_use.hpp"
#include "solver/element/workspace.hpp"

namespace tharsil {

// The routine of a kind of one, two and three dimensions.
using LineRoutine = void(const NodeVec& XX, const ElementUse& use);
using PlaneRoutine = void(const NodeVec& XX, const NodeVec& YY, const ElementUse& use);
using SolidRoutine = void(const NodeVec& XX, const NodeVec& YY, const NodeVec& ZZ,
                          const ElementUse& use);

// ------------------------------------------------ one-dimensional lines ---
LineRoutine ELEM_L2;    // two-node line
LineRoutine ELEM_L3;    // three-node (quadratic) line
LineRoutine ELEM_L4;    // four-node (cubic) line
LineRoutine LINE2_RAD;  // two-node line of cylindrical or spherical symmetry

// ---------------------------------------------------- two-dimensional ---
PlaneRoutine ELEM_T3;   // three-node triangle
PlaneRoutine ELEM_T6;   // six-node (quadratic) triangle
PlaneRoutine ELEM_T7;   // seven-node triangle (six and a centre bubble)
PlaneRoutine ELEM_T10;  // ten-node (cubic) triangle
PlaneRoutine ELEM_Q4;   // four-node quadrilateral
PlaneRoutine ELEM_Q5;   // five-node quadrilateral (four and a bubble)
PlaneRoutine ELEM_Q8;   // eight-node serendipity quadrilateral
PlaneRoutine ELEM_Q9;   // nine-node Lagrange quadrilateral
PlaneRoutine ELEM_Q12;  // twelve-node cubic quadrilateral

// -------------------------------------------------- three-dimensional ---
SolidRoutine Tri4d;      // four-node tetrahedron
SolidRoutine Tri5d;      // five-node pyramid
SolidRoutine tri6d;      // six-node prism
SolidRoutine ELEM_HE8;   // eight-node hexahedron
SolidRoutine tri10d;     // ten-node tetrahedron
SolidRoutine ELEM_PY13;  // 13-node pyramid
SolidRoutine Q4D15;      // 15-node prism
SolidRoutine TRI18D;     // 18-node prism
SolidRoutine ELEM_HE20;  // 20-node hexahedron
SolidRoutine ELEM_HE27;  // 27-node hexahedron

}  // namespace tharsil
