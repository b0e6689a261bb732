#!/bin/bash
# Times the explicit central-upwind solver of Debian's openfoam package on its
# obliqueShock tutorial (openfoam-examples), the mesh scaled to about each
# cell count given (default 10000 40000 160000 640000), one process, a fixed
# time step.  Prints one line per size: "cells microseconds-per-cell-step".
# Installs nothing: without the two packages it says so and exits 0.
set -eu
STEPS=${STEPS:-40}
sizes=${*:-10000 40000 160000 640000}

# The environment of the installed release, when it has one to source.
. "$(dirname "$0")/openfoam_env.sh"
openfoam_case rhocentral rhoCentralFoam/obliqueShock rhoCentralFoam blockMesh
openfoam_per_cell_step rhocentral rhoCentralFoam "$tut" $sizes
