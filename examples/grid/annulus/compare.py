#!/usr/bin/env python3
"""Compares the smoothed grid of annulus.thr with the conformal map.

    python3 examples/grid/annulus/compare.py run/annulus

The deck's nodes are (xi, eta); the map w = exp(xi + i eta) puts them on the
quarter annulus.  Prints the README's table: the largest and the RMS
distance of the nodes in "pl.annulus" from their images."""
import cmath
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import tharsil_results as tr  # noqa: E402

folder, deck = tr.run_folder(sys.argv, "annulus.thr")
moved = tr.last_results(folder, "pl.annulus")
x, y = moved.by_node(0), moved.by_node(1)
nodes = tr.read_deck_nodes(deck)
d = [abs(complex(x[n], y[n]) - cmath.exp(complex(xi, eta))) for n, (xi, eta, _) in nodes.items()]
print(tr.table(["distance from exp(xi + i eta)", "largest", "RMS"],
               [["%d nodes" % len(d), "%.2e" % max(d), "%.2e" % math.sqrt(sum(e * e for e in d) / len(d))]]))
