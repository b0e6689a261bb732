// The heat-conduction family: entry, work-array layout, set-up and loop.
#pragma once
#include <cstdint>
#include <span>

#include "solver/frontal_family/frontal_family.hpp"

namespace tharsil {

// The arrays of the heat and user runs: the frontal families' mesh arrays
// (the state holds IDEF values per node, then one source value per node),
// the face values after the face lists and the material table after
// NODE_DOF.
struct HeatArrays : FrontalMesh {
  std::span<double> face_val;  // value, then coefficient, of every face
  std::span<int32_t> mat_id;
  std::span<double> mat_prop;
};

// The views of the laid-out arrays by the current counts (INODE, NEM, NFACE, ...).
HeatArrays heat_arrays();

// The two runs on this frame: heat (one temperature per node, stored
// divided by Reft, with sources) and user (IDEF uncoupled unknowns var1 ..
// var9, stored as given).
enum class Conduction { Heat, User };

// The entries of the heat and user-equation families.
void HEAT_RUN();
void USER_RUN();

// Layout: IADR(1 .. 25), the store mode, LOFRNT, MEMUSE and the report.
void HEAT_ADRS();
// The same layout for the user run, after its "in usrad1" line.
void usrad1();
// Replay, checks, boundary data, coefficient store, restart, then the loop.
void HEAT_SETUP(HeatArrays a);
void USER_SETUP(HeatArrays a);
// The time loop on the frontal solver and the outputs.
void HEAT_LOOP(HeatArrays a);
void USER_LOOP(HeatArrays a);
// `per_node` unknowns at every node of an element: NODE_DOF (counts, then
// running totals), NTDOF, MAXDEF.
void node_unknowns(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
                   std::span<int32_t> node_dof, int32_t per_node);
// One unknown per node of an element, with the heat run's report.
void DOF_HEAT(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
              std::span<int32_t> node_dof);
// IDEF unknowns per node of an element, with the user and grid runs' report.
void DOF_USER(std::span<const int32_t> elem_table, std::span<const int32_t> node_list,
              std::span<int32_t> node_dof);

}  // namespace tharsil
