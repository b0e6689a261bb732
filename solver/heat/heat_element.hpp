// The heat element: implicit Euler in time (or steady), capacity, anisotropic
// conduction, nodal sources of kind 2 and the boundary-face terms; the user
// element is the same system for each of its unknowns.
#pragma once
#include <cstdint>
#include <span>

#include "solver/heat/face_terms.hpp"
#include "solver/frontal/frontal.hpp"

namespace tharsil {

// The heat run's arrays the element routine reads.
struct HeatElementArrays {
  FaceInputs faces;
  std::span<const double> node_val;   // NODE_VAL: IDEF per node, then one source value per node
  std::span<const int32_t> bc_fixed;  // BC_FIXED: IDEF per node, then one source kind per node
  std::span<const int32_t> mat_id;    // MAT_ID: NMATP
  std::span<const double> mat_prop;   // MAT_PROP: LMATP per group
  // User run: IDEF uncoupled unknowns per node, each its own copy of the
  // conduction equation, values and face data as given, no sources.
  bool user = false;
};

// Source kind of a node with a volumetric heat source.
inline constexpr int32_t SOURCE_VOLUME = 2;

// The element routine of FRONT_HEAT: the face terms, then HEAT_ELMAT.
void ELEM_HEAT(const HeatElementArrays& a, const ElementCall& c);

// The element system of the element in hand, FEL filled.  Loads the
// element's material (FR.NELUSR) when it differs from the last one.
void HEAT_ELMAT(const HeatElementArrays& a, const ElementCall& c);

// Time step in seconds: the reader's non-dimensional DT times Refl / Refu.
double heat_step_seconds();

}  // namespace tharsil
