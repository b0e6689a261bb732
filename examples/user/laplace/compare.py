#!/usr/bin/env python3
"""Compares a run of laplace.thr with the harmonic function exp(x) sin(y).

    python3 examples/user/laplace/compare.py run/laplace

prints the README's table: the largest and RMS nodal difference over the
interior nodes and the value at the centre."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import tharsil_results as tr  # noqa: E402

folder, deck = tr.run_folder(sys.argv, "laplace.thr")
u = tr.last_results(folder).by_node(0)  # var1
nodes = tr.read_deck_nodes(deck)
inner = [n for n, (x, y, _) in nodes.items() if 0 < x < 1 and 0 < y < 1]
d = [u[n] - math.exp(nodes[n][0]) * math.sin(nodes[n][1]) for n in inner]
centre = min(nodes, key=lambda n: math.hypot(nodes[n][0] - 0.5, nodes[n][1] - 0.5))
side = round(math.sqrt(len(nodes))) - 1
print(tr.table(["%d x %d four-node squares" % (side, side), "computed", "exp(x) sin(y)", "difference"],
               [["u at (0.5, 0.5)", "%.6f" % u[centre], "%.6f" % (math.exp(0.5) * math.sin(0.5)),
                 "%.1e" % (u[centre] - math.exp(0.5) * math.sin(0.5))],
                ["largest difference over the %d interior nodes" % len(inner), "", "",
                 "%.1e" % max(abs(e) for e in d)],
                ["RMS difference", "", "", "%.1e" % math.sqrt(sum(e * e for e in d) / len(d))]]))
