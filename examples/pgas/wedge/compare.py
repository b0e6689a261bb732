#!/usr/bin/env python3
"""Compares a run of the Mach 2 wedge with the oblique-shock relations.

    python3 examples/pgas/wedge/compare.py run/wedge [deck]

prints the README's table (the deck is wedge.thr unless named) and writes
wedge_wall.png, the wall pressure along the ramp, into the run's folder."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import exact_flows  # noqa: E402
import tharsil_results as tr  # noqa: E402

GAMMA, RAMP = 1.4, math.radians(10.0)
folder, deck = tr.run_folder(sys.argv[:2], sys.argv[2] if len(sys.argv) > 2 else "wedge.thr")
last = tr.last_results(folder)
nodes = tr.read_deck_nodes(deck)
rho0, u0, p0 = tr.first_initial_state(deck)
mach = u0 / math.sqrt(GAMMA * p0 / rho0)
beta, p_ratio, rho_ratio, m2 = exact_flows.oblique_shock(mach, RAMP, GAMMA)
p, m, rho = (last.by_node(c) for c in ("pressure", "mach number", "density"))

# the ramp's floor away from its foot and from the outflow
wall = sorted((x, n) for n, (x, y, _) in nodes.items()
              if 0.25 <= x <= 0.9 and abs(y - x * math.tan(RAMP)) < 1e-5)
mean = lambda f, scale: sum(f[n] / scale for _, n in wall) / len(wall)  # noqa: E731

# the shock in each column over the ramp: coming down from the undisturbed
# top, where the pressure first passes halfway to p2
half = p0 * 0.5 * (1 + p_ratio)
angles = []
for col in tr.columns({n: c for n, c in nodes.items() if 0.3 <= c[0] <= 0.9}):
    col = col[::-1]
    for a, b in zip(col, col[1:]):
        if p[a] < half <= p[b]:
            ya, yb = nodes[a][1], nodes[b][1]
            y = ya + (yb - ya) * (half - p[a]) / (p[b] - p[a])
            angles.append(math.atan2(y, nodes[a][0]))
            break
shock = sum(angles) / len(angles)

rows = [("shock angle (degrees)", math.degrees(beta), math.degrees(shock), "%.2f"),
        ("pressure ratio p2/p1", p_ratio, mean(p, p0), "%.4f"),
        ("density ratio rho2/rho1", rho_ratio, mean(rho, rho0), "%.4f"),
        ("Mach number behind the shock", m2, mean(m, 1.0), "%.4f")]
print(tr.table(["", "exact", "computed", "difference"],
               [[w, f % e, f % c, tr.percent(c, e)] for w, e, c, f in rows]))

floor = sorted((x, n) for n, (x, y, _) in nodes.items() if x >= 0 and abs(y - x * math.tan(RAMP)) < 1e-5)
tr.plot_curves(folder, "wedge_wall.png", "x along the ramp", "wall pressure p / p1",
               [([x for x, _ in floor], [p[n] / p0 for _, n in floor], "r.-", "computed"),
                ([floor[0][0], floor[-1][0]], [p_ratio] * 2, "k-", "oblique-shock relations")],
               size=(7, 3.5))
