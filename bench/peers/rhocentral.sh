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
openfoam_env rhocentral rhoCentralFoam blockMesh
tut=$(openfoam_tutorial rhoCentralFoam/obliqueShock)
if [ -z "$tut" ]; then
  echo "rhocentral: the obliqueShock tutorial is not installed (openfoam-examples); skipped"
  exit 0
fi

work=$(mktemp -d /tmp/rhocentral-XXXXXX)
trap 'rm -rf "$work"' EXIT
for cells in $sizes; do
  case_dir="$work/c$cells"
  cp -r "$tut" "$case_dir"
  # a compressed tutorial file is unpacked first
  find "$case_dir" -name '*.gz' -exec gunzip -f {} + 2>/dev/null || true
  mesh="$case_dir/system/blockMeshDict"
  [ -f "$mesh" ] || mesh="$case_dir/constant/polyMesh/blockMeshDict"
  # every block's cell counts scaled by the same factor, which it prints
  f=$(python3 - "$mesh" "$cells" <<'PY'
import math, re, sys
path, target = sys.argv[1], int(sys.argv[2])
text = open(path).read()
blocks = [(int(a), int(b)) for a, b in re.findall(r"hex\s*\([^)]*\)\s*\(\s*(\d+)\s+(\d+)\s+1\s*\)", text)]
total = sum(a * b for a, b in blocks) or 1
f = math.sqrt(target / total)
def scale(m):
    return "%s(%d %d 1)" % (m.group(1), max(1, round(int(m.group(2)) * f)), max(1, round(int(m.group(3)) * f)))
text = re.sub(r"(hex\s*\([^)]*\)\s*)\(\s*(\d+)\s+(\d+)\s+1\s*\)", scale, text)
open(path, "w").write(text)
print(repr(f))
PY
)
  ctl="$case_dir/system/controlDict"
  # a fixed step, the tutorial's first one shrunk with the cells so that the
  # Courant number stays the tutorial's (a finer mesh blows up otherwise),
  # STEPS steps, nothing written
  sed -i -e 's/^\( *adjustTimeStep\).*/\1 no;/' -e 's/^\( *writeControl\).*/\1 timeStep;/' \
         -e 's/^\( *writeInterval\).*/\1 100000;/' "$ctl"
  dt=$(sed -n 's/^ *deltaT *\([^;]*\);.*/\1/p' "$ctl" | head -n 1)
  dt=$(python3 -c "print(repr(float('$dt') / $f))")
  end=$(python3 -c "print(repr($dt * $STEPS))")
  sed -i -e "s/^\( *deltaT\).*/\1 $dt;/" -e "s/^\( *endTime\).*/\1 $end;/" "$ctl"
  (cd "$case_dir" && blockMesh > log.blockMesh 2>&1 && rhoCentralFoam > log.solver 2>&1) || {
    echo "rhocentral: the run of $cells cells failed; see $case_dir"; trap - EXIT; exit 1; }
  n=$(sed -n 's/^ *nCells: *\([0-9]*\).*/\1/p' "$case_dir/log.blockMesh" | head -n 1)
  # the time of all steps but the first (set-up and first-touch)
  python3 - "$case_dir/log.solver" "${n:-$cells}" <<'PY'
import re, sys
times = [float(t) for t in re.findall(r"ExecutionTime = ([0-9.eE+-]+) s", open(sys.argv[1]).read())]
cells = int(sys.argv[2])
if len(times) < 3:
    sys.exit("rhocentral: too few steps in the log")
print("%d %.4f" % (cells, 1e6 * (times[-1] - times[0]) / ((len(times) - 1) * cells)))
PY
done
