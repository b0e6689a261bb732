#!/usr/bin/env python3
"""Compares a run of wall.thr with the exact profile of a thick cylinder's
wall, T(r) = Ti - (Ti - To) ln(r / ri) / ln(ro / ri).

    python3 examples/heat/cylinder-wall/compare.py run/cylinder-wall

prints the README's table and draws T(r) against the exact profile (and
the straight line a plane wall would take) into wall_profile.png in the
run's folder."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import tharsil_results as tr  # noqa: E402

RI, RO, TI, TO = 0.1, 0.3, 400.0, 300.0  # the deck make_wall.py writes by default
folder, deck = tr.run_folder(sys.argv, "wall.thr")
t = tr.last_results(folder).by_node("Temperature")
nodes = tr.read_deck_nodes(deck)


def exact(r):
    return TI - (TI - TO) * math.log(r / RI) / math.log(RO / RI)


rm = 0.5 * (RI + RO)
middle = [t[n] for n, c in nodes.items() if abs(c[1] - rm) < 1e-9]
worst = max(abs(t[n] - exact(c[1])) for n, c in nodes.items())
mean = sum(middle) / len(middle)
print(tr.table(["", "exact", "computed", "difference"],
               [["T at mid-wall r = %g m (K)" % rm, "%.3f" % exact(rm), "%.3f" % mean,
                 "%.3f K" % (round(mean - exact(rm), 3) + 0.0)],
                ["largest difference over the %d nodes (K)" % len(nodes), "0", "%.3f" % worst, ""]]))

line = sorted((c[1], t[n]) for n, c in nodes.items() if c[0] == 0.0)
rs = [RI + (RO - RI) * k / 100 for k in range(101)]
tr.plot_curves(folder, "wall_profile.png", "radius r (m)", "T (K)",
               [([r for r, _ in line], [v for _, v in line], "ro", "computed"),
                (rs, [exact(r) for r in rs], "k-", "ln r profile"),
                ([RI, RO], [TI, TO], "k:", "a plane wall's")])
