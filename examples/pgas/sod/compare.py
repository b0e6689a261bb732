#!/usr/bin/env python3
"""Compares a run of sod.thr with the exact Riemann solution.

    python3 examples/pgas/sod/compare.py run/sod

prints the README's tables and writes sod_profiles.png (density, velocity
and pressure against the exact ones) into the run's folder."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import exact_flows  # noqa: E402
import tharsil_results as tr  # noqa: E402

folder, deck = tr.run_folder(sys.argv, "sod.thr")
last = tr.last_results(folder)
t = tr.step_lines(open(os.path.join(folder, "outp.log")).read())[-1][4]
nodes = tr.read_deck_nodes(deck)
order = sorted(nodes, key=lambda n: nodes[n][0])
x = [nodes[n][0] for n in order]
rho, u, p = (last.by_node(c) for c in ("density", "x-velocity", "pressure"))
exact = exact_flows.Riemann((1.0, 0.0, 1.0), (0.125, 0.0, 0.1))


def mean(f, xa, xb):
    vals = [f[n] for n, xn in zip(order, x) if xa < xn < xb]
    return sum(vals) / len(vals)


tail = 0.5 + exact.left_tail_speed() * t
contact = 0.5 + exact.u_star * t
shock = 0.5 + exact.shock_speed() * t
half = 0.5 * (exact.rho_star("right") + 0.125)
found = next(x[i - 1] + (x[i] - x[i - 1]) * (rho[order[i - 1]] - half)
             / (rho[order[i - 1]] - rho[order[i]])
             for i in range(len(x) - 1, 0, -1)
             if rho[order[i - 1]] >= half > rho[order[i]])
rows = [("pressure between the waves p*", exact.p_star, mean(p, tail + 0.03, shock - 0.03)),
        ("velocity between the waves u*", exact.u_star, mean(u, tail + 0.03, shock - 0.03)),
        ("density left of the contact", exact.rho_star("left"), mean(rho, tail + 0.03, contact - 0.03)),
        ("density right of the contact", exact.rho_star("right"), mean(rho, contact + 0.03, shock - 0.03)),
        ("shock position at t = %g" % t, shock, found)]
print(tr.table(["", "exact", "computed (%d elements)" % (len(x) - 1), "difference"],
               [[w, "%.5f" % e, "%.4f" % c, tr.percent(c, e)] for w, e, c in rows]))

# L1 errors with the trapezoidal weight of each node
l1 = [0.0, 0.0, 0.0]
for i, n in enumerate(order):
    w = 0.5 * ((x[i] - x[i - 1]) if i else 0.0) + 0.5 * ((x[i + 1] - x[i]) if i + 1 < len(x) else 0.0)
    s = exact.at((x[i] - 0.5) / t)
    for k, f in enumerate((rho, u, p)):
        l1[k] += w * abs(f[n] - s[k])
print()
print(tr.table(["L1 error at t = %g" % t, "density", "velocity", "pressure"],
               [["%d elements" % (len(x) - 1)] + ["%.4f" % e for e in l1]]))

plt = tr.pyplot()
if plt:
    fig, axes = plt.subplots(3, 1, figsize=(7, 8), sharex=True)
    xs = [i / 1000 for i in range(1001)]
    for k, (ax, f, name) in enumerate(zip(axes, (rho, u, p), ("density", "velocity", "pressure"))):
        ax.plot(xs, [exact.at((xi - 0.5) / t)[k] for xi in xs], "k-", lw=1, label="exact")
        ax.plot(x, [f[n] for n in order], "r.", ms=2, label="computed")
        ax.set_ylabel(name)
    axes[0].legend()
    axes[-1].set_xlabel("x")
    axes[0].set_title("Sod's shock tube at t = %g" % t)
    tr.save_figure(plt, fig, folder, "sod_profiles.png")
