#!/usr/bin/env python3
"""Writes annulus.thr: elliptic smoothing of a quarter annulus 1 <= r <= 2.

The computational mesh is n x n uniform four-node squares of the rectangle
0 <= xi <= ln 2, 0 <= eta <= pi/2; the grid section fixes its boundary nodes
at w = exp(xi + i eta).  The conformal map w = exp(xi + i eta) solves the
Laplace, orthogonality-weighted and general (Winslow) grid equations alike,
so every method moves the interior nodes there, to within the
discretisation error, which falls by four per halving of the mesh.
"""
import argparse
import cmath
import math
import os
import sys


def deck(n, meth):
    a, b = math.log(2.0), 0.5 * math.pi
    def node(i, j):
        return j * (n + 1) + i + 1
    out = ["*titl", "quarter annulus by elliptic smoothing", "*exec", "anal = grid", "dime = 2d",
           "file = annulus", "meth = %s" % meth, "*flcn", "iter = 30", "resi = 1.0e-10", "npri = 10",
           "*elem"]
    for q in range(n):
        for p in range(n):
            out.append("%d" % (q * n + p + 1))
            out.append("%d %d %d %d" % (node(p, q), node(p + 1, q), node(p + 1, q + 1), node(p, q + 1)))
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


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("dir", nargs="?", default=".", help="directory to write annulus.thr into")
    p.add_argument("--n", type=int, default=20, help="elements along each side")
    p.add_argument("--meth", default="gen", choices=["lap", "ort", "gen"], help="grid equations")
    p.add_argument("--check", action="store_true", help="compare with the committed deck instead")
    a = p.parse_args()
    text = deck(a.n, a.meth)
    if a.check:
        here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "annulus.thr")
        with open(here) as f:
            same = f.read() == text
        print("annulus.thr is what the script writes" if same else "annulus.thr differs from the script")
        return 0 if same else 1
    os.makedirs(a.dir, exist_ok=True)
    with open(os.path.join(a.dir, "annulus.thr"), "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
