#!/usr/bin/env python3
"""Compares a run of dusty_shock.thr with the jump of the frozen shock and
the equilibrium state of the mixture far behind it.

    python3 examples/twophase/dusty-shock/compare.py run/dusty-shock

The shock stands where the gas pressure passes the mean of p1 and the
frozen p2; the values just behind it come from a parabola through the
nodes 5 to 30 mm behind, drawn back to the shock; the equilibrium values
are those of the tenth node from the outflow.  Writes dusty_shock.png
(the gas and dust velocities and the pressure along the tube)."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import exact_flows  # noqa: E402
import tharsil_results as tr  # noqa: E402

folder, deck = tr.run_folder(sys.argv, "dusty_shock.thr")
gas = tr.last_results(folder, "pl.shock")
dust = tr.last_results(folder, "solid.shock")
nodes = tr.read_deck_nodes(deck)
order = sorted(nodes, key=lambda n: nodes[n][0])
x = [nodes[n][0] for n in order]
s = exact_flows.DustyShock(1.5)
ue, te = s.equilibrium()
pe = s.equilibrium_pressure(ue) / s.p1
p = [gas.by_node("pressure")[n] / s.p1 for n in order]
ug = [gas.by_node("ug")[n] / s.u1 for n in order]
tg = [gas.by_node("tg")[n] for n in order]
up = [dust.by_node("up")[n] / s.u1 for n in order]
tp = [dust.by_node("tp")[n] for n in order]

mid = 0.5 * (1 + s.p2)
k = next(k for k in range(len(x) - 1) if p[k] < mid <= p[k + 1])
shock = x[k] + (mid - p[k]) / (p[k + 1] - p[k]) * (x[k + 1] - x[k])


def at_shock(f):
    """The least-squares parabola through the nodes 5 to 30 mm behind, at the shock."""
    pts = [(xk - shock, fk) for xk, fk in zip(x, f) if 0.005 <= xk - shock <= 0.03]
    a = [[0.0] * 4 for _ in range(3)]
    for t, v in pts:
        b = (1.0, t, t * t)
        for i in range(3):
            for j in range(3):
                a[i][j] += b[i] * b[j]
            a[i][3] += b[i] * v
    for i in range(3):
        for r in range(i + 1, 3):
            q = a[r][i] / a[i][i]
            a[r] = [a[r][j] - q * a[i][j] for j in range(4)]
    c = [0.0] * 3
    for i in (2, 1, 0):
        c[i] = (a[i][3] - sum(a[i][j] * c[j] for j in range(i + 1, 3))) / a[i][i]
    return c[0]


e = len(x) - 10
rows = [("shock position (m)", "", "%.4f" % shock, ""),
        ("pressure just behind the shock, p2/p1", "%.4f" % s.p2, "%.4f" % at_shock(p),
         tr.percent(at_shock(p), s.p2)),
        ("gas velocity just behind the shock, u2/u1", "%.4f" % s.u2, "%.4f" % at_shock(ug),
         tr.percent(at_shock(ug), s.u2)),
        ("equilibrium pressure, pe/p1", "%.4f" % pe, "%.4f" % p[e], tr.percent(p[e], pe)),
        ("equilibrium gas velocity, ue/u1", "%.4f" % (ue / s.u1), "%.4f" % ug[e],
         tr.percent(ug[e], ue / s.u1)),
        ("equilibrium dust velocity, ue/u1", "%.4f" % (ue / s.u1), "%.4f" % up[e],
         tr.percent(up[e], ue / s.u1)),
        ("equilibrium gas temperature (K)", "%.1f" % te, "%.1f" % tg[e], tr.percent(tg[e], te)),
        ("equilibrium dust temperature (K)", "%.1f" % te, "%.1f" % tp[e], tr.percent(tp[e], te))]
print(tr.table(["", "exact", "computed", "difference"], [list(r) for r in rows]))
tr.plot_curves(folder, "dusty_shock.png", "x (m)", "p / p1 and u / u1",
               [(x, p, "k-", "gas pressure / p1"), (x, ug, "b-", "gas velocity / u1"),
                (x, up, "r-", "dust velocity / u1"),
                ([x[0], x[-1]], [pe, pe], "k:", "equilibrium pressure"),
                ([x[0], x[-1]], [ue / s.u1] * 2, "m:", "equilibrium velocity")])
