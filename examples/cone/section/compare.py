#!/usr/bin/env python3
"""Compares a run of section.thr, and of the stacked deck geo.section after
it, with the Taylor-Maccoll cone flow.

    python3 examples/cone/section/compare.py run/cone-section

prints the README's table (the surface pressure round the cone and the
shock angle of the cross-section; with the three-dimensional run, the
surface pressure along the cone) and writes section_p.png, the surface
pressure plane by plane, into the run's folder."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import exact_flows  # noqa: E402
import tharsil_results as tr  # noqa: E402

folder, deck = tr.run_folder(sys.argv, "section.thr")
nodes = tr.read_deck_nodes(deck)
zs = [z for z, _ in tr.read_deck_planes(deck)]
last = tr.last_results(folder)
p = last.by_node("pressure")
stacked = len(last.nodes) == len(nodes) * len(zs)  # the 3D run of geo.section
if not stacked and len(last.nodes) != len(nodes):
    raise SystemExit("%s: pl.res holds %d nodes, neither the cross-section's %d nor the "
                     "stacked deck's %d" % (folder, len(last.nodes), len(nodes),
                                            len(nodes) * len(zs)))
# rays from the axis: the nodes of equal angle, from the wall out
rays = {}
for n, (x, y, _) in nodes.items():
    rays.setdefault(round(math.atan2(y, x), 6), []).append((math.hypot(x, y), n))
rays = [sorted(r) for r in rays.values()]
wall = [r[0][1] for r in rays]
# the deck's free stream, and its cone: the wall's radius on the plane z = 1
MACH, HALF_ANGLE = tr.free_stream_mach(deck), math.atan(rays[0][0][0])
exact = exact_flows.ConeFlow(MACH, HALF_ANGLE)
tm_p, tm_beta = exact.wall_p, math.degrees(exact.beta)
surface = sum(p[n] for n in wall) / len(wall)
shocks = [math.degrees(math.atan(tr.shock_position([q for q, _ in r], [p[n] for _, n in r])))
          for r in rays]
beta = sum(shocks) / len(shocks)
worst = max(shocks, key=lambda b: abs(b - tm_beta))
rows = [["cross-section: surface p/p_inf, mean of %d nodes" % len(wall), "%.4f" % tm_p,
         "%.4f" % surface, tr.percent(surface, tm_p)],
        ["cross-section: shock angle (degrees), mean of %d rays" % len(rays),
         "%.2f" % tm_beta, "%.2f" % beta, tr.percent(beta, tm_beta)],
        ["cross-section: shock angle, farthest ray", "%.2f" % tm_beta, "%.2f" % worst,
         tr.percent(worst, tm_beta)]]
inode = len(nodes)
along = [[p[k * inode + n] for n in wall] for k in range(len(zs))] if stacked else []
if stacked:
    # every plane the 3D run solves, the outflow plane's wall included
    inner = [v for k in range(1, len(zs)) for v in along[k]]
    mean = sum(inner) / len(inner)
    far = max(inner, key=lambda v: abs(v - tm_p))
    outflow = sum(along[-1]) / len(along[-1])
    what = "3D run: surface p/p_inf, z %.1f to %.1f" % (zs[1], zs[-1])
    rows += [[what + ", mean", "%.4f" % tm_p, "%.4f" % mean, tr.percent(mean, tm_p)],
             [what + ", farthest", "%.4f" % tm_p, "%.4f" % far, tr.percent(far, tm_p)],
             ["3D run: surface p/p_inf on the outflow plane z %.1f, mean" % zs[-1], "%.4f" % tm_p,
              "%.4f" % outflow, tr.percent(outflow, tm_p)]]
print(tr.table(["", "Taylor-Maccoll", "computed", "difference"], rows))

if stacked:
    curves = [(zs, [sum(a) / len(a) for a in along], "r.-", "computed, mean round the cone"),
              (zs, [min(a) for a in along], "r:", "lowest and highest"),
              (zs, [max(a) for a in along], "r:", None),
              ([zs[0], zs[-1]], [tm_p] * 2, "k-", "Taylor-Maccoll")]
    tr.plot_curves(folder, "section_p.png", "z along the cone", "surface p / p_inf", curves)
