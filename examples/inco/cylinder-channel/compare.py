#!/usr/bin/env python3
"""Compares a run of cyl.thr with the benchmark of the steady flow past a
cylinder in a channel at Re 20 (Schaefer & Turek 1996, test 2D-1).

    python3 examples/inco/cylinder-channel/compare.py run/cylinder-channel

The drag and lift coefficients are the sums of the pressure part (CDX, CDY)
and the viscous part (Tx, Ty) of the cylinder's face loads in the run log;
the pressure difference between the cylinder's front and back points is
taken in the benchmark's units (density 1, mean inflow 0.2 m/s, diameter
0.1 m: 0.04 times the deck's)."""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import tharsil_results as tr  # noqa: E402

# the benchmark's ranges of its reference results
RANGES = {"C_D": (5.57, 5.59), "C_L": (0.0104, 0.0110), "dp": (0.1172, 0.1176)}
folder, deck = tr.run_folder(sys.argv, "cyl.thr")
log = open(os.path.join(folder, "outp.log")).read()


def last(key):
    return float(re.findall(re.escape(key) + r" *(\S+)", log)[-1])


p = tr.last_results(folder).by_node("Pressure")
nodes = tr.read_deck_nodes(deck)


def at(x, y):
    return p[min(nodes, key=lambda n: (nodes[n][0] - x) ** 2 + (nodes[n][1] - y) ** 2)]


got = {"C_D": last("CDX     =") + last("Tx ="), "C_L": last("CDY     =") + last("Ty ="),
       "dp": 0.04 * (at(1.5, 2.0) - at(2.5, 2.0))}
rows = []
for name, fmt in (("C_D", "%.4f"), ("C_L", "%.5f"), ("dp", "%.5f")):
    lo, hi = RANGES[name]
    v = got[name]
    where = "within" if lo <= v <= hi else "%s %s" % (tr.percent(v, lo if v < lo else hi),
                                                     "below" if v < lo else "above")
    rows.append([name, fmt % v, (fmt + " to " + fmt) % (lo, hi), where])
print(tr.table(["%d nodes" % len(nodes), "computed", "benchmark range", "difference"], rows))
