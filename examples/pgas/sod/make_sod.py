#!/usr/bin/env python3
"""Writes sod.thr: Sod's shock tube on a line of two-node elements.

The tube 0 <= x <= 1 is closed at both ends (slip walls) and holds gas at
rest: density 1 and pressure 1 left of x = 0.5, density 0.125 and pressure
0.1 right of it.  The run marches with a fixed time step to t = 0.2, before
any wave reaches an end.

    python3 make_sod.py                        # writes sod.thr in the current directory
    python3 make_sod.py run/sod --elements 800 # a finer tube, in run/sod
    python3 make_sod.py --check                # is the committed deck up to date?
"""
import os
import sys

sys.dont_write_bytecode = True  # leave no cache beside the shared module
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import deck_script  # noqa: E402

GAMMA = 1.4
LEFT = (1.0, 0.0, 1.0)     # density, velocity, pressure
RIGHT = (0.125, 0.0, 0.1)
END_TIME = 0.2
CFL = 0.4                  # fixed step: CFL * dx / (largest wave speed, about 2)


def deck(elements):
    nodes = elements + 1
    dx = 1.0 / elements
    dt = CFL * dx / 2.0
    steps = round(END_TIME / dt)
    dt = END_TIME / steps
    middle = elements // 2 + 1          # the node at x = 0.5 takes the left state
    out = [
        "*titl",
        "** Sod's shock tube: written by make_sod.py, do not edit by hand.",
        "Sod shock tube, %d elements, t = %g" % (elements, END_TIME),
        "*exec",
        "anal = comp",
        "dime = 1d",
        "meth = gas",
        "file = sod",
        "*prop",
        "gam = %.1f" % GAMMA,
        "*flcn",
        "iter = %d" % steps,
        "npri = %d" % steps,
        "dt = %.10f" % dt,
        "resi = 1.0e-12",
        "*node",
    ]
    out += ["%d %.6f" % (i + 1, i * dx) for i in range(nodes)]
    out.append("*elem")
    for e in range(1, elements + 1):
        out += ["%d 1" % e, "%d %d" % (e, e + 1)]
    out += [
        "** the closed ends: side 1 of the first and of the last element",
        "*face",
        "1 1 1",
        "%d 1 1" % elements,
        "*xini",
        "1 %d 1 %.6f %.6f 0.0 0.0 %.6f" % (middle, LEFT[0], LEFT[1], LEFT[2]),
        "%d %d 1 %.6f %.6f 0.0 0.0 %.6f" % (middle + 1, nodes, RIGHT[0], RIGHT[1], RIGHT[2]),
        "*endd",
    ]
    return "\n".join(out) + "\n"


def options(parser):
    parser.add_argument("--elements", type=int, default=400)


def make(args):
    if args.elements < 2 or args.elements % 2:
        raise deck_script.BadOptions("--elements must be an even number of at least 2")
    return deck(args.elements)


if __name__ == "__main__":
    deck_script.main(__file__, "sod", __doc__, options, make)
