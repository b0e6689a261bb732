#!/usr/bin/env python3
"""Compares a run of cavity.thr with Ghia, Ghia & Shin's centre lines.

    python3 examples/inco/cavity/compare.py run/cavity

prints the README's table and writes cavity_centre_lines.png (u on x = 0.5
and v on y = 0.5 with the published points) into the run's folder."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import exact_flows as ex  # noqa: E402
import tharsil_results as tr  # noqa: E402

folder, deck = tr.run_folder(sys.argv, "cavity.thr")
last = tr.last_results(folder)
nodes = tr.read_deck_nodes(deck)
u, v = last.by_node("x-velocity"), last.by_node("y-velocity")


def line(axis, f):
    """(position, value) along the centre line where the other coordinate is 0.5."""
    other = 1 - axis
    return sorted((c[axis], f[n]) for n, c in nodes.items() if abs(c[other] - 0.5) < 1e-6)


def at(pts, s):
    for (a, fa), (b, fb) in zip(pts, pts[1:]):
        if a <= s <= b:
            return fa + (fb - fa) * (s - a) / (b - a)
    raise ValueError("%g lies off the line" % s)


uline, vline = line(1, u), line(0, v)
us = [at(uline, y) for y in ex.GHIA_Y]
vs = [at(vline, x) for x in ex.GHIA_X]
rms = lambda a, b: math.sqrt(sum((p - q) ** 2 for p, q in zip(a, b)) / len(a))  # noqa: E731
rows = [("u on x = 0.5, RMS over the 17 points", "%.4f" % rms(us, ex.GHIA_U), "0", ""),
        ("v on y = 0.5, RMS over the 17 points", "%.4f" % rms(vs, ex.GHIA_V), "0", "")]
for name, c, e in (("u_min on x = 0.5", min(us), min(ex.GHIA_U)),
                   ("v_max on y = 0.5", max(vs), max(ex.GHIA_V)),
                   ("v_min on y = 0.5", min(vs), min(ex.GHIA_V))):
    rows.append((name, "%.4f" % c, "%.5f" % e, tr.percent(c, e)))
print(tr.table(["", "computed", "Ghia, Ghia & Shin", "difference"], [list(r) for r in rows]))

plt = tr.pyplot()
if plt:
    fig, (a, b) = plt.subplots(1, 2, figsize=(9, 4))
    a.plot([q for _, q in uline], [y for y, _ in uline], "r-", label="computed")
    a.plot(ex.GHIA_U, ex.GHIA_Y, "ko", ms=4, mfc="none", label="Ghia et al.")
    a.set_xlabel("u on x = 0.5")
    a.set_ylabel("y")
    a.legend()
    b.plot([x for x, _ in vline], [q for _, q in vline], "r-", label="computed")
    b.plot(ex.GHIA_X, ex.GHIA_V, "ko", ms=4, mfc="none", label="Ghia et al.")
    b.set_xlabel("x")
    b.set_ylabel("v on y = 0.5")
    tr.save_figure(plt, fig, folder, "cavity_centre_lines.png")
