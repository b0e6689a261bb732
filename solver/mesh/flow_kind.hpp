// What a family's node records hold, for the shared services that read them
// (boundary flags and conditions, wall values, loads, x-y plots): the family
// says it as a parameter, the services never test the run's codes.
#pragma once

#include "solver/common/control.hpp"
#include "solver/element/element_use.hpp"

namespace tharsil {

// The flow state of a node record: the velocities and pressure of an
// incompressible flow, the conserved state of a compressible one, or none.
enum class FlowRecord { none, incompressible, compressible };

struct FlowKind {
  // The problem type: the layout of the node results file, the initial
  // values and the summary, which are the problem type's own.
  Problem problem = Problem::compressible;
  Method method = Method::gas;  // the method, as the summary prints it
  FlowRecord record = FlowRecord::none;
  bool heat = false;               // incompressible: the temperature follows the velocity
  bool relative_pressure = false;  // incompressible p held as (p - Repr) / (Refu^2 Redn), else p / Repr
  bool conical = false;            // conical marching: the cross-flow plane of a 3-D march
  bool two_fluid = false;          // Eulerian particles: their values after the ISPIE gas values
  bool one_switch = false;         // one dissipation switch per node (gas, nod, con), else Jwave
  ElementUse elements;             // what the element routines the services run build
};

// The kind of the run the execution section chose.
inline FlowKind flow_kind(const ExecValues& e) {
  FlowKind k;
  k.problem = e.ITYPE;
  k.method = e.MONO;
  if (e.ITYPE == Problem::compressible || e.ITYPE == Problem::slar)
    k.record = FlowRecord::compressible;
  else if (e.is_incompressible())
    k.record = FlowRecord::incompressible;
  k.heat = e.ITYPE == Problem::inco_heat;
  k.relative_pressure = e.relative_pressure();
  k.conical = e.is_conical();
  k.two_fluid = e.is_two_phase() && e.ILAGR == 0;
  k.one_switch = e.MONO == Method::gas || e.MONO == Method::nod || e.MONO == Method::conical;
  k.elements = element_use(e);
  return k;
}

}  // namespace tharsil
