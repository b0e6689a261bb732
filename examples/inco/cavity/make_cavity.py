#!/usr/bin/env python3
"""Writes cavity.thr: the lid-driven square cavity at Re 100, mixed method on
n x n nine-node squares (or, with --method pen, the penalty method on four-node
squares)."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import deck_script  # noqa: E402


def options(ap):
    ap.add_argument("--cells", type=int, default=20, help="squares a side (default 20)")
    ap.add_argument("--method", choices=("mix", "pen"), default="mix",
                    help="mix: mixed velocity-pressure on nine-node squares (default); "
                         "pen: penalty on four-node squares")


def deck(opt):
    n = opt.cells
    if n < 1:
        raise deck_script.BadOptions("--cells must be at least 1")
    order = 2 if opt.method == "mix" else 1
    p = order * n + 1
    node = lambda i, j: 1 + i + p * j  # noqa: E731
    lines = ["*titl",
             "** Lid-driven cavity: written by make_cavity.py, do not edit by hand.",
             f"Lid-driven cavity, Re 100, {n} x {n} {'nine' if order == 2 else 'four'}-node squares",
             "*exec", "anal = inco", "dime = 2d", "meth = " + opt.method, "file = cavity",
             "*prop", "** the lid speed 1, the side 1: Re = 1 / vis", "vis = 0.01",
             "*flcn", "iter = 200", "npri = 1", "** a large step marches to the steady state",
             "dt = 1.0e6", "resi = 1.0e-7", "redn = 1.0", "refu = 1.0", "refl = 1.0",
             "*node"]
    for j in range(p):
        for i in range(p):
            lines.append(f"{node(i, j)} {i / (p - 1):.10f} {j / (p - 1):.10f}")
    lines.append("*elem")
    e = 0
    for ey in range(n):
        for ex in range(n):
            i, j = order * ex, order * ey
            e += 1
            lines.append(f"{e} 1")
            ring = ([(i, j), (i + 1, j), (i + 2, j), (i + 2, j + 1), (i + 2, j + 2),
                     (i + 1, j + 2), (i, j + 2), (i, j + 1), (i + 1, j + 1)] if order == 2
                    else [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)])
            lines.append(" ".join(str(node(a, b)) for a, b in ring))
    lines += deck_script.lid_cavity_conditions(p, node)
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    deck_script.main(__file__, "cavity", __doc__, options, deck)
