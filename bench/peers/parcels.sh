#!/bin/bash
# Times the two parcel solvers of Debian's openfoam package on their tutorials
# (openfoam-examples): DPMFoam on Goldschmidt (glass beads falling through air
# in a box) and MPPICFoam on column (a settling column), one process, STEPS
# steps of the tutorial's time step, nothing written.  Each case runs twice,
# with its cloud and with the cloud switched off, so that the cloud's own
# share of a step is the difference of the two.  Prints one line per case:
# "solver parcels cells us-per-parcel-step us-per-parcel-step-of-the-cloud".
# Installs nothing: without the packages it says so and exits 0.
set -eu
STEPS=${STEPS:-100}

. "$(dirname "$0")/openfoam_env.sh"
openfoam_env parcels DPMFoam MPPICFoam blockMesh

work=$(mktemp -d /tmp/parcels-XXXXXX)
trap 'rm -rf "$work"' EXIT

# run SOLVER CASE_DIR: blockMesh and STEPS steps of the solver; prints the
# time of the steps after the first (set-up, injection, first touch) in
# seconds, their count, the parcel count and the cell count.
run() {
  local solver=$1 dir=$2
  (cd "$dir" && blockMesh > log.blockMesh 2>&1 && "$solver" > log.solver 2>&1) || {
    echo "parcels: the $solver run failed; see $dir" >&2; trap - EXIT; exit 1; }
  python3 - "$dir/log.solver" "$dir/log.blockMesh" <<'PY'
import re, sys
log = open(sys.argv[1]).read()
times = [float(t) for t in re.findall(r"ExecutionTime = ([0-9.eE+-]+) s", log)]
if len(times) < 3:
    sys.exit("parcels: too few steps in " + sys.argv[1])
parcels = re.findall(r"Current number of parcels\s*=\s*(\d+)", log)
cells = re.findall(r"nCells:\s*(\d+)", open(sys.argv[2]).read())
print("%.6f %d %s %s" % (times[-1] - times[0], len(times) - 1, parcels[-1] if parcels else 0,
                        cells[0] if cells else 0))
PY
}

printf '%-10s %8s %7s %14s %14s\n' solver parcels cells "us/parcel step" "us cloud only"
for peer in DPMFoam/Goldschmidt MPPICFoam/column; do
  solver=${peer%/*}
  tut=$(openfoam_tutorial "lagrangian/$peer")
  if [ -z "$tut" ]; then
    echo "parcels: the $peer tutorial is not installed (openfoam-examples); skipped"
    continue
  fi
  for cloud in on off; do
    dir="$work/${solver}-$cloud"
    cp -r "$tut" "$dir"
    find "$dir" -name '*.gz' -exec gunzip -f {} + 2>/dev/null || true
    ctl="$dir/system/controlDict"
    # a fixed step, STEPS steps from time 0, nothing written
    sed -i -e 's/^\( *startFrom\).*/\1 startTime;/' -e 's/^\( *writeControl\).*/\1 timeStep;/' \
           -e 's/^\( *writeInterval\).*/\1 100000;/' -e 's/^\( *adjustTimeStep\).*/\1 no;/' "$ctl"
    dt=$(sed -n 's/^ *deltaT *\([^;]*\);.*/\1/p' "$ctl" | head -n 1)
    end=$(python3 -c "print(repr(float('$dt') * $STEPS))")
    sed -i -e "s/^\( *endTime\).*/\1 $end;/" "$ctl"
    if [ "$cloud" = off ]; then
      sed -i -e '0,/^\( *\)active .*/s//\1active          false;/' \
        "$dir/constant/kinematicCloudProperties"
    fi
    eval "res_$cloud=\"\$(run \"\$solver\" \"\$dir\")\""
  done
  # seconds of the timed steps, their count, parcels, cells
  read -r t_on n_on parcels cells <<< "$res_on"
  read -r t_off n_off _ _ <<< "$res_off"
  python3 - "$solver" "$t_on" "$n_on" "$t_off" "$n_off" "$parcels" "$cells" <<'PY'
import sys
solver, cells = sys.argv[1], sys.argv[7]
on, off = float(sys.argv[2]) / int(sys.argv[3]), float(sys.argv[4]) / int(sys.argv[5])
parcels = int(sys.argv[6])
per = 1e6 / max(parcels, 1)
print("%-10s %8d %7s %14.3f %14.3f" % (solver, parcels, cells, on * per, (on - off) * per))
PY
done
