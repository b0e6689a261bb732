#!/bin/sh
# Runs the diffusion solver of Debian's openfoam package on the plate of
# bench/heat.cpp: the unit square in n x n cells for each n given (default
# 100 200 400), 300 K with the left side held at 400 K, the other sides
# insulated, alpha = 1e-5 m^2/s, STEPS steps (default 20) of 1 s, one process.
# Prints one line per size: "n cells microseconds-per-cell-step erfc-error",
# the largest difference from T = 300 + 100 erfc(x / (2 sqrt(alpha t))) at
# the cell centres after the last step.
# With STEADY=1 it solves the steady plate of bench/user_grid.cpp instead:
# the left side held at 1, the right side at 0, the others insulated, one
# steady-state solve (PCG to 1e-10); the line gives the microseconds per
# cell of that solve (case set-up included), the solver's iterations and the
# largest difference from the exact T = 1 - x.
# Installs nothing: without the package it says so and exits 0.
set -eu
STEPS=${STEPS:-20}
STEADY=${STEADY:-0}
if [ "$STEADY" = 1 ]; then
  STEPS=1 ddt=steadyState cold="type fixedValue; value uniform 0;" hot=1 start=0
else
  ddt=Euler cold="type zeroGradient;" hot=400 start=300
fi
sizes=${*:-100 200 400}

. "$(dirname "$0")/openfoam_env.sh"
openfoam_env laplacianfoam laplacianFoam blockMesh

head='FoamFile { version 2.0; format ascii; class dictionary; object'
work=$(mktemp -d /tmp/laplacianfoam-XXXXXX)
trap 'rm -rf "$work"' EXIT
for n in $sizes; do
  c="$work/c$n"
  mkdir -p "$c/system" "$c/constant" "$c/0"
  cat > "$c/system/blockMeshDict" <<EOF
$head blockMeshDict; }
scale 1;
vertices ((0 0 0) (1 0 0) (1 1 0) (0 1 0) (0 0 0.01) (1 0 0.01) (1 1 0.01) (0 1 0.01));
blocks (hex (0 1 2 3 4 5 6 7) ($n $n 1) simpleGrading (1 1 1));
boundary (
  hot { type patch; faces ((0 4 7 3)); }
  cold { type patch; faces ((2 6 5 1)); }
  sides { type wall; faces ((1 5 4 0) (3 7 6 2)); }
  frontAndBack { type empty; faces ((0 3 2 1) (4 5 6 7)); }
);
EOF
  cat > "$c/system/controlDict" <<EOF
$head controlDict; }
application laplacianFoam; startFrom startTime; startTime 0; stopAt endTime;
endTime $STEPS; deltaT 1; writeControl runTime; writeInterval $STEPS; purgeWrite 0;
writeFormat ascii; writePrecision 12; writeCompression off; timeFormat general;
timePrecision 6; runTimeModifiable false;
EOF
  cat > "$c/system/fvSchemes" <<EOF
$head fvSchemes; }
ddtSchemes { default $ddt; } gradSchemes { default Gauss linear; }
divSchemes { default none; } laplacianSchemes { default Gauss linear corrected; }
interpolationSchemes { default linear; } snGradSchemes { default corrected; }
EOF
  cat > "$c/system/fvSolution" <<EOF
$head fvSolution; }
solvers { T { solver PCG; preconditioner DIC; tolerance 1e-10; relTol 0; } }
SIMPLE { nNonOrthogonalCorrectors 0; }
EOF
  cat > "$c/constant/transportProperties" <<EOF
$head transportProperties; }
DT DT [0 2 -1 0 0 0 0] 1e-05;
EOF
  cat > "$c/0/T" <<EOF
FoamFile { version 2.0; format ascii; class volScalarField; object T; }
dimensions [0 0 0 1 0 0 0];
internalField uniform $start;
boundaryField {
  hot { type fixedValue; value uniform $hot; }
  cold { $cold }
  sides { type zeroGradient; }
  frontAndBack { type empty; }
}
EOF
  (cd "$c" && blockMesh > log.blockMesh 2>&1 && laplacianFoam > log.solver 2>&1) || {
    echo "laplacianfoam: the run of $n x $n cells failed; see $c"; trap - EXIT; exit 1; }
  python3 - "$c" "$n" "$STEPS" "$STEADY" <<'PY'
import math, os, re, sys
case, n, steps, steady = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
log = open(os.path.join(case, "log.solver")).read()
times = [float(t) for t in re.findall(r"ExecutionTime = ([0-9.eE+-]+) s", log)]
# every step but the first (set-up and first touch); one step: that one
per = 1e6 * ((times[-1] - times[0]) / (len(times) - 1) if len(times) > 1 else times[0]) / (n * n)
text = open(os.path.join(case, str(steps), "T")).read()
body = text[text.index("internalField"):]
count = int(re.search(r"nonuniform List<scalar>\s*(\d+)", body).group(1))
vals = [float(v) for v in body[body.index("(") + 1:].split(")")[0].split()][:count]
if steady:
    its = re.findall(r"Solving for T, .*No Iterations (\d+)", log)
    err = max(abs(vals[j * n + i] - (1 - (i + 0.5) / n)) for j in range(n) for i in range(n))
    print("%d %d %.4f %s %.3g" % (n, n * n, per, its[0] if its else "?", err))
    sys.exit(0)
s = 2 * math.sqrt(1e-5 * steps)
err = max(abs(vals[j * n + i] - 300 - 100 * math.erfc((i + 0.5) / n / s))
          for j in range(n) for i in range(n))
print("%d %d %.4f %.3f" % (n, n * n, per, err))
PY
done
