#!/usr/bin/env python3
"""Writes wedge.thr: Mach 2 flow over a 10 degree wedge (compression ramp).

The channel runs from x = -0.5 to x = 1.0 with its top at y = 1.  The floor
is flat up to x = 0 and then rises at 10 degrees: the ramp turns the flow and
an attached oblique shock leaves its foot at the origin.  The floor is a slip
wall; inflow (left), top and outflow (right) are far-field boundaries held at
the oncoming flow.  The mesh is one block of four-node quadrilaterals whose
vertical lines follow the floor.

The gas has gamma = 1.4, density 1.4, pressure 1 and velocity 2 along x, so
that its speed of sound is 1 and its Mach number 2.

    python3 make_wedge.py                            # writes wedge.thr in the current directory
    python3 make_wedge.py run/wedge --nx 120 --ny 80 # a finer mesh, in run/wedge
    python3 make_wedge.py --check                    # is the committed deck up to date?
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # leave no cache beside the shared module
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import deck_script  # noqa: E402

GAMMA = 1.4
RHO, U, P = 1.4, 2.0, 1.0
WEDGE_DEG = 10.0
X0, X1, HEIGHT = -0.5, 1.0, 1.0


def floor(x):
    return x * math.tan(math.radians(WEDGE_DEG)) if x > 0.0 else 0.0


def deck(nx, ny, steps):
    if nx % 3:
        raise SystemExit("--nx must be a multiple of 3, so that a mesh line meets the ramp's foot at x = 0")
    node = lambda i, j: j * (nx + 1) + i + 1      # i along x, j up
    out = [
        "*titl",
        "** Mach 2 wedge: written by make_wedge.py, do not edit by hand.",
        "Mach 2 flow over a 10 degree wedge, %d x %d quadrilaterals" % (nx, ny),
        "*exec",
        "anal = comp",
        "dime = 2d",
        "meth = gas",
        "loco = on",
        "file = wedge",
        "*prop",
        "gam = %.1f" % GAMMA,
        "*flcn",
        "iter = %d" % steps,
        "npri = %d" % steps,
        "resi = 1.0e-6",
        "refl = 1.0",
        "redn = %.6f" % RHO,
        "repr = %.6f" % P,
        "*node",
    ]
    for j in range(ny + 1):
        for i in range(nx + 1):
            x = X0 + (X1 - X0) * i / nx
            yb = floor(x)
            y = yb + (HEIGHT - yb) * j / ny
            out.append("%d %.6f %.6f" % (node(i, j), x, y))
    out.append("*elem")
    out += deck_script.quad_elements(nx, ny)
    out += deck_script.block_faces(nx, ny, [(0, nx - 1, 1), (0, nx - 1, 10)],
                                   "1 wall, 10 wall whose nodes start at rest")
    out += [
        "*xini",
        "1 %d 1 %.6f %.6f 0.0 0.0 %.6f" % (node(nx, ny), RHO, U, P),
        "*endd",
    ]
    return "\n".join(out) + "\n"


def options(parser):
    parser.add_argument("--nx", type=int, default=60)
    parser.add_argument("--ny", type=int, default=40)
    parser.add_argument("--steps", type=int, default=2000)


def make(args):
    if args.nx < 3 or args.nx % 3:
        raise deck_script.BadOptions("--nx must be a multiple of 3, so that a mesh line meets the ramp's foot")
    return deck(args.nx, args.ny, args.steps)


if __name__ == "__main__":
    deck_script.main(__file__, "wedge", __doc__, options, make)
