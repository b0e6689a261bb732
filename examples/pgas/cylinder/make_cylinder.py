#!/usr/bin/env python3
"""Writes cylinder.thr: subsonic inviscid flow round a circular cylinder.

The cylinder of diameter 1 sits at the origin in a uniform stream along x of
Mach number 0.1.  The mesh is a polar (O-type) grid of four-node
quadrilaterals whose radial spacing grows with the radius, so that every cell
is nearly square; its outer circle is a far-field boundary held at the
oncoming flow and the cylinder surface a slip wall.  The run marches with local
time steps to the steady state, with the per-wave dissipation switch
(meth = wav) squared (npow = 2), which keeps the dissipation of the smooth
low-speed flow small.

The gas has gamma = 1.4, density 1.4 and pressure 1, so that its speed of
sound is 1 and its velocity equals its Mach number.

    python3 make_cylinder.py                       # writes cylinder.thr in the current directory
    python3 make_cylinder.py run/cyl --around 128 --radial 64   # a finer mesh, in run/cyl
    python3 make_cylinder.py --check               # is the committed deck up to date?
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # leave no cache beside the shared module
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import deck_script  # noqa: E402

GAMMA = 1.4
RHO, P = 1.4, 1.0
RADIUS = 0.5


def deck(around, radial, mach, steps):
    # Radii grow by the factor of the angular step: r_j = R exp(2 pi j / around).
    ratio = math.exp(2.0 * math.pi / around)
    node = lambda i, j: j * around + (i % around) + 1   # i around, j outward
    elem = lambda i, j: j * around + i + 1
    out = [
        "*titl",
        "** Cylinder: written by make_cylinder.py, do not edit by hand.",
        "Mach %g flow round a cylinder, %d x %d cells, outer radius %.1f"
        % (mach, around, radial, RADIUS * ratio ** radial),
        "*exec",
        "anal = comp",
        "dime = 2d",
        "meth = wav",
        "loco = on",
        "file = cylinder",
        "*prop",
        "gam = %.1f" % GAMMA,
        "*flcn",
        "iter = %d" % steps,
        "npri = %d" % steps,
        "npow = 2",
        "resi = 1.0e-7",
        "refl = 1.0",
        "redn = %.6f" % RHO,
        "repr = %.6f" % P,
        "*node",
    ]
    for j in range(radial + 1):
        r = RADIUS * ratio ** j
        for i in range(around):
            phi = 2.0 * math.pi * i / around
            out.append("%d %.6f %.6f" % (node(i, j), r * math.cos(phi), r * math.sin(phi)))
    out.append("*elem")
    for j in range(radial):
        for i in range(around):
            # counter-clockwise: out along the ray, round the arc, back in
            out += ["%d 1" % elem(i, j),
                    "%d %d %d %d" % (node(i, j), node(i, j + 1), node(i + 1, j + 1), node(i + 1, j))]
    out += [
        "** element groups: first, last, step, side, kind",
        "** (side 2 the outer arc, side 4 the inner arc; kinds 0 far field,",
        "**  1 wall, 10 wall whose nodes start at rest)",
        "*face",
        "%d %d 1 4 1" % (elem(0, 0), elem(around - 1, 0)),
        "%d %d 1 4 10" % (elem(0, 0), elem(around - 1, 0)),
        "%d %d 1 2 0" % (elem(0, radial - 1), elem(around - 1, radial - 1)),
        "*xini",
        "1 %d 1 %.6f %.6f 0.0 0.0 %.6f" % (node(around - 1, radial), RHO, mach, P),
        "*endd",
    ]
    return "\n".join(out) + "\n"


def options(parser):
    parser.add_argument("--around", type=int, default=96)
    parser.add_argument("--radial", type=int, default=48)
    parser.add_argument("--mach", type=float, default=0.1)
    parser.add_argument("--steps", type=int, default=12000)


def make(args):
    if args.around < 8 or args.around % 4:
        raise deck_script.BadOptions(
            "--around must be a multiple of 4 of at least 8, so that nodes lie on both axes")
    return deck(args.around, args.radial, args.mach, args.steps)


if __name__ == "__main__":
    deck_script.main(__file__, "cylinder", __doc__, options, make)
