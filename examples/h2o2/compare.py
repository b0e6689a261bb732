#!/usr/bin/env python3
"""Reads a run of h2o2.thr: the ignition delay, the final state and its
check against equilibrium and the energy balance.

    python3 examples/h2o2/compare.py run/h2o2 [thermdat]

The ignition delay is the time at which OH reaches half its peak, the
species blocks of "spies.h2o2" interpolated in log OH.  The equilibrium
constants are those of the species data the run used (the repository's
data/thermdat unless named): for six independent reactions the quotient of
the final concentrations over Kc must be 1, and the final temperature must
be the one at which the final mixture holds the initial internal energy.
Writes h2o2_ignition.png (mass fractions against time) into the folder."""
import math
import os
import re
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import tharsil_results as tr  # noqa: E402

R = 8.314462618  # J/(mol K)
P0 = 101325.0    # the standard state of the species data, Pa
folder, deck = tr.run_folder(sys.argv[:2], "h2o2.thr")
thermdat = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "data", "thermdat")


def nasa(path, names):
    """{name: (weight g/mol, mid T, high coefficients, low coefficients)}."""
    mass = {"H": 1.00794, "O": 15.9994, "N": 14.0067, "AR": 39.948}
    with open(path) as f:
        lines = f.read().splitlines()
    out = {}
    for k, line in enumerate(lines):
        name = line[:18].split()[0] if line[:18].split() else ""
        if name not in names or len(line) < 80 or line[79] != "1":
            continue
        w = 0.0
        for e in range(4):
            sym, count = line[24 + 5 * e:26 + 5 * e].strip(), line[26 + 5 * e:29 + 5 * e].strip()
            if sym and count:
                w += mass[sym.upper()] * float(count)
        c = [float(lines[k + 1 + j // 5][15 * (j % 5):15 * (j % 5) + 15]) for j in range(14)]
        out[name] = (w, float(line[65:73]), c[:7], c[7:])
    return out


def h_rt(s, t):
    a = s[2] if t > s[1] else s[3]
    return a[0] + a[1] * t / 2 + a[2] * t * t / 3 + a[3] * t ** 3 / 4 + a[4] * t ** 4 / 5 + a[5] / t


def s_r(s, t):
    a = s[2] if t > s[1] else s[3]
    return a[0] * math.log(t) + a[1] * t + a[2] * t * t / 2 + a[3] * t ** 3 / 3 + a[4] * t ** 4 / 4 + a[6]


def cv_r(s, t):
    a = s[2] if t > s[1] else s[3]
    return a[0] + a[1] * t + a[2] * t * t + a[3] * t ** 3 + a[4] * t ** 4 - 1


def energy(y, t):
    """Internal energy of the mixture, J/kg."""
    return sum(y[k] * (h_rt(th[k], t) - 1) * R * t / th[k][0] * 1e3 for k in y)


text = open(deck).read()
step = float(re.search(r"^dt = (\S+)", text, re.M).group(1))
every = int(re.search(r"^npri = (\S+)", text, re.M).group(1))
init = re.search(r"^\*init\n(.*)$", text, re.M).group(1).split()
rho, p_init = float(init[3]), float(init[7])
blocks = tr.read_node_results(os.path.join(folder, "spies.h2o2"))
names = blocks[0].titles
th = nasa(thermdat, set(names) - {"AR"})
mole = dict(zip(*[iter(re.search(r"^\*ckin\n\S+ \S+ \S+ (.*)$", text, re.M).group(1).split())] * 2))
moles = {k.upper(): float(v) for k, v in mole.items()}
wbar = sum(moles[k] * th[k][0] for k in moles) / sum(moles.values())
t_init = p_init * wbar / (R * 1e3 * rho)
y0 = {k: moles.get(k, 0.0) * th[k][0] / (wbar * sum(moles.values())) for k in th}

times = [every * step * (k + 1) for k in range(len(blocks))]
oh = [b.by_node("OH")[2] for b in blocks]
half = 0.5 * max(oh)
k = next(k for k in range(1, len(oh)) if oh[k - 1] < half <= oh[k])
delay = times[k - 1] + (times[k] - times[k - 1]) * math.log(half / oh[k - 1]) / math.log(oh[k] / oh[k - 1])
flow = tr.last_results(folder, "pl.h2o2")
t_end, p_end = flow.by_node("temperature")[2], flow.by_node("pressure")[2]
y_end = {s: blocks[-1].by_node(s)[2] for s in th}

# the temperature at which the final mixture holds the initial energy
t_u = t_end
for _ in range(50):
    t_u -= (energy(y_end, t_u) - energy(y0, t_init)) / sum(
        y_end[s] * cv_r(th[s], t_u) * R / th[s][0] * 1e3 for s in th)
print(tr.table(["", "computed"],
               [["initial state", "%.1f K, %.0f Pa, stoichiometric hydrogen-air" % (t_init, p_init)],
                ["ignition delay (OH at half its peak)", "%.1f microseconds" % (delay * 1e6)],
                ["final temperature", "%.1f K" % t_end],
                ["final pressure", "%.0f Pa" % p_end],
                ["temperature of the initial energy in the final mixture", "%.1f K" % t_u]]))

# six independent reactions of the eight species of H and O
reactions = [("2H = H2", {"H": -2, "H2": 1}), ("2O = O2", {"O": -2, "O2": 1}),
             ("H + O = OH", {"H": -1, "O": -1, "OH": 1}), ("2H + O = H2O", {"H": -2, "O": -1, "H2O": 1}),
             ("H + O2 = HO2", {"H": -1, "O2": -1, "HO2": 1}),
             ("H2 + O2 = H2O2", {"H2": -1, "O2": -1, "H2O2": 1})]
rows = []
for name, nu in reactions:
    g = sum(v * (h_rt(th[s], t_end) - s_r(th[s], t_end)) for s, v in nu.items())
    kc = math.exp(-g) * (P0 / (R * t_end)) ** sum(nu.values())  # mol/m3
    q = 1.0
    for s, v in nu.items():
        q *= (rho * 1e3 * y_end[s] / th[s][0]) ** v
    rows.append([name, "%.3e" % kc, "%.3f" % (q / kc)])
print()
print(tr.table(["reaction at the final temperature", "Kc (mol/m3 units)", "quotient / Kc"], rows))

times_us = [t * 1e6 for t in times]
tr.plot_curves(folder, "h2o2_ignition.png", "time (microseconds)", "mass fraction",
               [(times_us, [b.by_node(s)[2] for b in blocks], style, s)
                for s, style in (("H2", "b.-"), ("O2", "g.-"), ("H2O", "k.-"), ("OH", "r.-"))]
               + [([delay * 1e6] * 2, [0, 0.25], "m--", "ignition delay")])
