# Sourced by the peer scripts: the environment of Debian's openfoam release.
#   openfoam_env NAME PROGRAM...   sets up the release's settings; without the
#                                  programs it says so (NAME: the script) and
#                                  exits 0
#   openfoam_tutorial PATH         the folder of the installed tutorial whose
#                                  path ends in PATH, or nothing

openfoam_env() {
  name=$1
  shift
  for rc in /usr/lib/openfoam/openfoam*/etc/bashrc /usr/share/openfoam/etc/bashrc /opt/openfoam*/etc/bashrc; do
    if [ -f "$rc" ]; then
      # the release's own settings; they reference unset variables
      set +u
      . "$rc" > /dev/null 2>&1 || true
      set -u
      # sourced by another shell than bash, the release's bashrc misplaces
      # the one setting the programs need: the folder holding etc/controlDict
      [ -f "${WM_PROJECT_DIR:-}/etc/controlDict" ] || {
        WM_PROJECT_DIR=$(dirname "$(dirname "$rc")"); export WM_PROJECT_DIR; }
      break
    fi
  done
  for program in "$@"; do
    if ! command -v "$program" > /dev/null 2>&1; then
      echo "$name: openfoam is not installed (apt-get install openfoam openfoam-examples); skipped"
      exit 0
    fi
  done
}

openfoam_tutorial() {
  for root in "${FOAM_TUTORIALS:-}" /usr/share/openfoam /usr/share/doc/openfoam-examples /usr/lib/openfoam; do
    [ -n "$root" ] && [ -d "$root" ] || continue
    found=$(find "$root" -type d -path "*$1" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then
      echo "$found"
      return
    fi
  done
}

#   openfoam_case NAME PATH PROGRAM...
#                                  openfoam_env NAME PROGRAM..., then tut =
#                                  the tutorial of PATH; without it says so
#                                  and exits 0
#   openfoam_per_cell_step NAME SOLVER TUTORIAL CELLS...
#                                  copies of the tutorial, every block's
#                                  cell counts scaled to about CELLS, STEPS
#                                  (default 40) fixed steps of the Courant
#                                  number of the tutorial's first, nothing
#                                  written;
#                                  one line per size: "cells
#                                  microseconds-per-cell-step" (the steps
#                                  after the first)
openfoam_case() {
  name=$1 path=$2
  shift 2
  openfoam_env "$name" "$@"
  tut=$(openfoam_tutorial "$path")
  if [ -z "$tut" ]; then
    echo "$name: the tutorial $path is not installed (openfoam-examples); skipped"
    exit 0
  fi
}

openfoam_per_cell_step() {
  name=$1 solver=$2 tut=$3
  shift 3
  work=$(mktemp -d "/tmp/$name-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  for cells in "$@"; do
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
    end=$(python3 -c "print(repr($dt * ${STEPS:-40}))")
    sed -i -e "s/^\( *deltaT\).*/\1 $dt;/" -e "s/^\( *endTime\).*/\1 $end;/" "$ctl"
    (cd "$case_dir" && blockMesh > log.blockMesh 2>&1 && "$solver" > log.solver 2>&1) || {
      echo "$name: the run of $cells cells failed; see $case_dir"; trap - EXIT; exit 1; }
    n=$(sed -n 's/^ *nCells: *\([0-9]*\).*/\1/p' "$case_dir/log.blockMesh" | head -n 1)
    # the time of all steps but the first (set-up and first-touch)
    python3 - "$case_dir/log.solver" "${n:-$cells}" "$name" <<'PY'
import re, sys
times = [float(t) for t in re.findall(r"ExecutionTime = ([0-9.eE+-]+) s", open(sys.argv[1]).read())]
cells = int(sys.argv[2])
if len(times) < 3:
    sys.exit(sys.argv[3] + ": too few steps in the log")
print("%d %.4f" % (cells, 1e6 * (times[-1] - times[0]) / ((len(times) - 1) * cells)))
PY
  done
}
