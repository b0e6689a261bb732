#!/usr/bin/env python3
"""Compares a run of meridian.thr with the Taylor-Maccoll cone flow.

    python3 examples/cone/meridian/compare.py run/cone-meridian

prints the README's table (surface pressure, Mach number and Cp, shock
angle) and writes meridian_p.png, the pressure across the shock layer
against the ray angle, into the run's folder."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import exact_flows  # noqa: E402
import tharsil_results as tr  # noqa: E402

folder, deck = tr.run_folder(sys.argv, "meridian.thr")
nodes = tr.read_deck_nodes(deck)
last = tr.last_results(folder)
p, mach = last.by_node("pressure"), last.by_node("mach number")
line = sorted(nodes, key=lambda n: nodes[n][0])
xs, ps = [nodes[n][0] for n in line], [p[n] for n in line]
wall = line[0]
# the deck's free stream, and its cone: the wall node's x on the plane z = 1
MACH, HALF_ANGLE = tr.free_stream_mach(deck), math.atan(xs[0])
exact = exact_flows.ConeFlow(MACH, HALF_ANGLE)
shock = math.degrees(math.atan(tr.shock_position(xs, ps)))
cp = (p[wall] - 1) / (0.5 * 1.4 * MACH * MACH)
rows = [["surface pressure p/p_inf", "%.4f" % exact.wall_p, "%.4f" % p[wall],
         tr.percent(p[wall], exact.wall_p)],
        ["surface Mach number", "%.4f" % exact.wall_mach, "%.4f" % mach[wall],
         tr.percent(mach[wall], exact.wall_mach)],
        ["surface Cp", "%.4f" % exact.cp, "%.4f" % cp, tr.percent(cp, exact.cp)],
        ["shock angle (degrees)", "%.2f" % math.degrees(exact.beta), "%.2f" % shock,
         tr.percent(shock, math.degrees(exact.beta))]]
print(tr.table(["%d nodes" % len(line), "Taylor-Maccoll", "computed", "difference"], rows))

ray = [math.degrees(math.atan(x)) for x in xs]
tm = [(math.degrees(t), q) for t, q in exact.profile]
tm.append((tm[-1][0], 1.0))
tm.append((ray[-1], 1.0))
tr.plot_curves(folder, "meridian_p.png", "ray angle from the axis (degrees)", "p / p_inf",
               [(ray, ps, "r.-", "computed"),
                ([t for t, _ in tm], [q for _, q in tm], "k-", "Taylor-Maccoll")])
