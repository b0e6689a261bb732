#!/usr/bin/env python3
"""Compares a run of slab.thr with the exact linear profile.

    python3 examples/heat/slab/compare.py run/slab

prints the README's table: the temperature at the cooled face and the
largest difference from T(x) = T0 - (T0 - T1) x / L over the nodes."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import tharsil_results as tr  # noqa: E402

T0, T_AIR, H, K, L = 400.0, 300.0, 100.0, 50.0, 1.0  # the deck make_slab.py writes by default
folder, deck = tr.run_folder(sys.argv, "slab.thr")
t = tr.last_results(folder).by_node("Temperature")
nodes = tr.read_deck_nodes(deck)
biot = H * L / K
t1 = T_AIR + (T0 - T_AIR) / (1 + biot)
face = [t[n] for n, c in nodes.items() if abs(c[0] - L) < 1e-9]
worst = max(abs(t[n] - (T0 - (T0 - t1) * c[0] / L)) for n, c in nodes.items())
print(tr.table(["", "exact", "computed", "difference"],
               [["cooled face T1 (K), Bi = %g" % biot, "%.3f" % t1, "%.3f" % (sum(face) / len(face)),
                 "%.3f K" % (round(sum(face) / len(face) - t1, 3) + 0.0)],
                ["largest difference over the %d nodes (K)" % len(nodes), "0", "%.3f" % worst, ""]]))
