#!/usr/bin/env python3
"""Writes annulus.thr: elliptic smoothing of a quarter annulus 1 <= r <= 2.

The computational mesh is n x n uniform four-node squares of the rectangle
0 <= xi <= ln 2, 0 <= eta <= pi/2; the grid section fixes its boundary nodes
at w = exp(xi + i eta).  The conformal map w = exp(xi + i eta) solves the
Laplace, orthogonality-weighted and general (Winslow) grid equations alike,
so every method moves the interior nodes there, to within the
discretisation error, which falls by four per halving of the mesh.
"""
import cmath
import math
import os
import sys

sys.dont_write_bytecode = True  # leave no cache beside the shared module
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import deck_script  # noqa: E402


def deck(n, meth):
    a, b = math.log(2.0), 0.5 * math.pi
    def node(i, j):
        return j * (n + 1) + i + 1
    out = ["*titl", "quarter annulus by elliptic smoothing", "*exec", "anal = grid", "dime = 2d",
           "file = annulus", "meth = %s" % meth, "*flcn", "iter = 30", "resi = 1.0e-10", "npri = 10",
           "*elem"]
    out += deck_script.quad_elements(n, n, material=None)
    out.append("*node")
    for j in range(n + 1):
        for i in range(n + 1):
            out.append("%d %.15f %.15f" % (node(i, j), a * i / n, b * j / n))
    out.append("*grid")
    for j in range(n + 1):
        for i in range(n + 1):
            if i in (0, n) or j in (0, n):
                w = cmath.exp(complex(a * i / n, b * j / n))
                out.append("%d %.15f %.15f" % (node(i, j), w.real, w.imag))
    out.append("*endd")
    return "\n".join(out) + "\n"


def options(parser):
    parser.add_argument("--n", type=int, default=20, help="elements along each side")
    parser.add_argument("--meth", default="gen", choices=["lap", "ort", "gen"], help="grid equations")


def make(a):
    return deck(a.n, a.meth)


if __name__ == "__main__":
    deck_script.main(__file__, "annulus", __doc__, options, make)
