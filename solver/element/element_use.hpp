// What a family's element records need: the family says it as a parameter
// (through its store arrays, or to the element routine it runs), the element
// routines and the store never test the run's codes.  element_use() is the
// one translation from the execution section's codes.
#pragma once

#include "solver/common/control.hpp"

namespace tharsil {

// The second pass of the element kinds that carry pressure terms.
enum class PressurePass : int8_t {
  none,        // slots 12 to 17 cleared
  penalty,     // the penalty terms of the reduced rule
  mixed,       // the mixed pressure-velocity terms
  consistent,  // the mixed terms made into consistent penalty matrices
};

struct ElementUse {
  // The conserved state of a compressible family: the mean-radius D1J and no
  // radius weight in axisymmetric runs, no pressure pass, the compressible
  // record items.
  bool conserved = false;
  // Velocity and pressure of the frontal flow problems (with or without heat):
  // the penalty and pressure terms of the three-dimensional kinds and the
  // record slots that hold them.
  bool incompressible = false;
  // The explicit incompressible methods: the three-node triangle's penalty in
  // its main pass, the four-node quadrilateral's axisymmetric slot weights.
  bool explicit_flow = false;
  // Two Gauss points per direction on the pyramids, three otherwise.
  bool coarse_pyramids = false;
  // The one-switch gas dissipation: per-node length scales DX, DY, DZ and the
  // scaled derivatives of slots 0 to 2 (linear kinds).
  bool nodal_scales = false;
  // The averaged dissipation methods of an inviscid run: slots 3 and 4 (and
  // 5 in three dimensions) in the record.
  bool dissipation_slots = false;
  PressurePass pressure = PressurePass::none;  // of the non-conserved records
};

// The use the execution section's problem type and method ask for.
inline ElementUse element_use(const ExecValues& e) {
  ElementUse u;
  u.conserved = e.is_compressible();
  u.incompressible = e.is_incompressible();
  u.explicit_flow = e.is_explicit_incompressible();
  u.coarse_pyramids = e.ITYPE == Problem::incompressible;
  u.nodal_scales = u.conserved && e.MONO == Method::gas;
  u.dissipation_slots = u.conserved && (e.MONO == Method::res || e.MONO == Method::nod);
  if (!u.conserved) {
    if (e.MONO == Method::pen)
      u.pressure = PressurePass::penalty;
    else if (e.MONO == Method::mix)
      u.pressure = PressurePass::mixed;
    else if (e.MONO == Method::con)
      u.pressure = PressurePass::consistent;
  }
  return u;
}

}  // namespace tharsil
