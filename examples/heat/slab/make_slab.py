#!/usr/bin/env python3
"""Writes slab.thr: steady heat conduction through a slab 0 <= x <= 1 m of
eight-node quadrilaterals, k = 50 W/m/K, the face x = 0 held at 400 K and the
face x = 1 m cooled by convection (h = 100 W/m^2/K) to air at 300 K.

The exact answer is linear: T(x) = 400 - (400 - T1) x with
T1 = 300 + 100 / (1 + Bi), Bi = h L / k = 2, so T1 = 333.33 K.
"""
import os
import sys

sys.dont_write_bytecode = True  # leave no cache beside the shared module
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import deck_script  # noqa: E402


def deck(nx, h, k, t_air):
    cols, rows = 2 * nx + 1, 3
    def node(i, j):
        return j * cols + i + 1
    out = ["*titl", "steady slab with a convection face", "*exec", "anal = heat", "dime = 2d",
           "file = slab", "stea = on", "*prop", "ckx = %.6f" % k, "*flcn", "iter = 1",
           "resi = 1.0e-12", "*elem"]
    for e in range(nx):
        i = 2 * e
        out.append("%d" % (e + 1))
        out.append("%d %d %d %d %d %d %d %d" % (node(i, 0), node(i + 1, 0), node(i + 2, 0), node(i + 2, 1),
                                                node(i + 2, 2), node(i + 1, 2), node(i, 2), node(i, 1)))
    out.append("*node")
    for j in range(rows):
        for i in range(cols):
            if j == 1 and i % 2 == 1:
                continue  # the eight-node elements have no centre node
            out.append("%d %.12f %.12f" % (node(i, j), i / (cols - 1), 0.05 * j))
    out += ["*face", "%d %d 1 2 2 0 %.6f %.6f" % (nx, nx, t_air, h)]
    out += ["*init", "1 %d 1 350.0" % (cols * rows)]
    out += ["*bcds", "1 %d %d 400.0 temp" % (node(0, 2), cols), "*endd"]
    return "\n".join(out) + "\n"


def options(parser):
    parser.add_argument("--nx", type=int, default=20, help="elements along the slab")
    parser.add_argument("--h", type=float, default=100.0, help="heat-transfer coefficient, W/m^2/K")
    parser.add_argument("--k", type=float, default=50.0, help="conductivity, W/m/K")
    parser.add_argument("--air", type=float, default=300.0, help="air temperature, K")


def make(a):
    return deck(a.nx, a.h, a.k, a.air)


if __name__ == "__main__":
    deck_script.main(__file__, "slab", __doc__, options, make)
