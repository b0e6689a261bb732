#!/bin/bash
# Times the laminar reacting solver of Debian's openfoam package on its
# counterFlowFlame2D tutorial (openfoam-examples: methane and air, five
# species, one global reaction), the mesh scaled to about each cell count
# given (default 10000 40000 160000), one process, a fixed time step.
# Prints one line per size: "cells microseconds-per-cell-step".
# Installs nothing: without the two packages it says so and exits 0.
set -eu
STEPS=${STEPS:-40}
sizes=${*:-10000 40000 160000}

. "$(dirname "$0")/openfoam_env.sh"
openfoam_case reactingfoam reactingFoam/laminar/counterFlowFlame2D reactingFoam blockMesh
openfoam_per_cell_step reactingfoam reactingFoam "$tut" $sizes
