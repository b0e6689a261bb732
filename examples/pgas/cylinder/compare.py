#!/usr/bin/env python3
"""Compares a run of cylinder.thr with potential flow.

    python3 examples/pgas/cylinder/compare.py run/cylinder

prints the README's table (surface Cp against 1 - 4 sin^2(theta)) and
writes cylinder_cp.png, Cp round the cylinder, into the run's folder."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import exact_flows  # noqa: E402
import tharsil_results as tr  # noqa: E402

folder, deck = tr.run_folder(sys.argv, "cylinder.thr")
p = tr.last_results(folder).by_node("pressure")
nodes = tr.read_deck_nodes(deck)
rho0, u0, p0 = tr.first_initial_state(deck)
q = 0.5 * rho0 * u0 * u0
radius = min(math.hypot(x, y) for x, y, _ in nodes.values())
# the upper surface, theta from the front stagnation point
surface = sorted((math.atan2(y, -x), n) for n, (x, y, _) in nodes.items()
                 if abs(math.hypot(x, y) - radius) < 1e-5 * radius and y >= -1e-9)
cp = [(t, (p[n] - p0) / q) for t, n in surface]


def near(deg):
    return min(cp, key=lambda c: abs(c[0] - math.radians(deg)))[1]


angles = [0, 15, 30, 45, 60, 75, 90, 120, 150, 180]
print(tr.table(["theta (degrees)"] + [str(a) for a in angles],
               [["computed Cp"] + ["%.3f" % near(a) for a in angles],
                ["1 - 4 sin^2(theta)"] + ["%.3f" % exact_flows.cylinder_cp(math.radians(a)) for a in angles],
                ["difference"] + ["%+.3f" % (near(a) - exact_flows.cylinder_cp(math.radians(a)) + 0.0)
                                  for a in angles]]))
# the front half, both sides
front = max(abs((p[n] - p0) / q - exact_flows.cylinder_cp(math.atan2(y, -x)))
            for n, (x, y, _) in nodes.items()
            if abs(math.hypot(x, y) - radius) < 1e-5 * radius and x <= 1e-9)
print()
print(tr.table(["", "largest difference from potential flow"],
               [["front half (theta up to 90 degrees)", "%.3f" % front]]))

ts = [math.pi * k / 180 for k in range(181)]
tr.plot_curves(folder, "cylinder_cp.png", "theta from the front stagnation point (degrees)",
               "surface Cp",
               [([math.degrees(t) for t in ts], [exact_flows.cylinder_cp(t) for t in ts], "k-",
                 "potential flow"),
                ([math.degrees(t) for t, _ in cp], [c for _, c in cp], "r.", "computed")])
