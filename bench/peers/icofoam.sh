#!/bin/sh
# Runs the transient incompressible solver of Debian's openfoam package on its
# cavity tutorial (openfoam-examples) made the unit lid-driven cavity at
# Re 100 (RE=400 for the other case), n x n cells for each n given (default
# 32 64 128), one process, to the steady state (END time units, default 20,
# steps of Courant number 0.5).  Prints one line per size: "n cells
# microseconds-per-cell-step seconds rms-u rms-v", the RMS differences of the
# centre lines from the published values of Ghia, Ghia & Shin (1982).
# Installs nothing: without the two packages it says so and exits 0.
set -eu
RE=${RE:-100}
END=${END:-20}
sizes=${*:-32 64 128}

. "$(dirname "$0")/openfoam_env.sh"
openfoam_env icofoam icoFoam blockMesh
tut=$(openfoam_tutorial icoFoam/cavity/cavity)
if [ -z "$tut" ]; then
  echo "icofoam: the cavity tutorial is not installed (openfoam-examples); skipped"
  exit 0
fi

work=$(mktemp -d /tmp/icofoam-XXXXXX)
trap 'rm -rf "$work"' EXIT
for n in $sizes; do
  case_dir="$work/c$n"
  cp -r "$tut" "$case_dir"
  find "$case_dir" -name '*.gz' -exec gunzip -f {} + 2>/dev/null || true
  # the unit square, n x n cells, nu = 1 / Re
  sed -i -e 's/^\( *scale\).*/\1 1;/' -e 's/^\( *convertToMeters\).*/\1 1;/' \
         -e "s/(20 20 1)/($n $n 1)/" "$case_dir/system/blockMeshDict"
  sed -i -e "s/^\( *nu \).*/\1 $(python3 -c "print(1.0 / $RE)");/" \
         -e "s/^\( *nu  *\[[^]]*\]\).*/\1 $(python3 -c "print(1.0 / $RE)");/" \
         "$case_dir/constant/transportProperties"
  ctl="$case_dir/system/controlDict"
  dt=$(python3 -c "print(0.5 / $n)")
  sed -i -e "s/^\( *deltaT\).*/\1 $dt;/" -e "s/^\( *endTime\).*/\1 $END;/" \
         -e 's/^\( *writeControl\).*/\1 runTime;/' -e "s/^\( *writeInterval\).*/\1 $END;/" \
         -e 's/^\( *writePrecision\).*/\1 10;/' "$ctl"
  (cd "$case_dir" && blockMesh > log.blockMesh 2>&1 && icoFoam > log.solver 2>&1) || {
    echo "icofoam: the run of $n x $n cells failed; see $case_dir"; trap - EXIT; exit 1; }
  python3 - "$case_dir" "$n" "$END" "$RE" <<'PY'
import os, re, sys
case, n, end, re_ = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
log = open(os.path.join(case, "log.solver")).read()
times = [float(t) for t in re.findall(r"ExecutionTime = ([0-9.eE+-]+) s", log)]
steps = len(times)
per = 1e6 * (times[-1] - times[0]) / ((steps - 1) * n * n) if steps > 2 else float("nan")
last = sorted((d for d in os.listdir(case) if re.fullmatch(r"[0-9.eE+-]+", d) and float(d) > 0),
              key=float)[-1]
text = open(os.path.join(case, last, "U")).read()
body = text[text.index("internalField"):]
count = int(re.search(r"\)\s*;|\n(\d+)\s*\n\(", body).group(1))
vals = re.findall(r"\(([^()]+)\)", body[body.index("(", body.index(str(count))):])[:count]
U = [tuple(float(v) for v in s.split()[:2]) for s in vals]
def cell(i, j):
    return U[j * n + i]
h = 1.0 / n
# u on x = 0.5 and v on y = 0.5: the two middle cell rows averaged, the walls added
uline = [(0.0, 0.0)] + [((j + 0.5) * h, 0.5 * (cell(n // 2 - 1, j)[0] + cell(n // 2, j)[0]))
                        for j in range(n)] + [(1.0, 1.0)]
vline = [(0.0, 0.0)] + [((i + 0.5) * h, 0.5 * (cell(i, n // 2 - 1)[1] + cell(i, n // 2)[1]))
                        for i in range(n)] + [(1.0, 0.0)]
def at(line, s):
    for (a, fa), (b, fb) in zip(line, line[1:]):
        if a <= s <= b:
            return fa + (fb - fa) * (s - a) / (b - a)
    return line[-1][1]
Y = [1.0, 0.9766, 0.9688, 0.9609, 0.9531, 0.8516, 0.7344, 0.6172, 0.5, 0.4531, 0.2813,
     0.1719, 0.1016, 0.0703, 0.0625, 0.0547, 0.0]
X = [1.0, 0.9688, 0.9609, 0.9531, 0.9453, 0.9063, 0.8594, 0.8047, 0.5, 0.2344, 0.2266,
     0.1563, 0.0938, 0.0781, 0.0703, 0.0625, 0.0]
GU = {100: [1.0, 0.84123, 0.78871, 0.73722, 0.68717, 0.23151, 0.00332, -0.13641, -0.20581,
            -0.21090, -0.15662, -0.10150, -0.06434, -0.04775, -0.04192, -0.03717, 0.0],
      400: [1.0, 0.75837, 0.68439, 0.61756, 0.55892, 0.29093, 0.16256, 0.02135, -0.11477,
            -0.17119, -0.32726, -0.24299, -0.14612, -0.10338, -0.09266, -0.08186, 0.0]}
GV = {100: [0.0, -0.05906, -0.07391, -0.08864, -0.10313, -0.16914, -0.22445, -0.24533, 0.05454,
            0.17527, 0.17507, 0.16077, 0.12317, 0.10890, 0.10091, 0.09233, 0.0],
      400: [0.0, -0.12146, -0.15663, -0.19254, -0.22847, None, -0.44993, -0.38598, 0.05186,
            0.30174, 0.30203, 0.28124, 0.22965, 0.20920, 0.19713, 0.18360, 0.0]}
du = [at(uline, y) - g for y, g in zip(Y, GU[re_])]
dv = [at(vline, x) - g for x, g in zip(X, GV[re_]) if g is not None]
rms = lambda d: (sum(e * e for e in d) / len(d)) ** 0.5
print("%d %d %.4f %.1f %.4f %.4f" % (n, n * n, per, times[-1], rms(du), rms(dv)))
PY
done
