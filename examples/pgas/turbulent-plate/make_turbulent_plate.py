#!/usr/bin/env python3
"""Writes turbulent_plate.thr: k-epsilon flow along a flat plate.

Air at 288 K flows at Mach 0.2 along a plate of length 1 m that lies on the
bottom of the box 0 <= x <= 1, 0 <= y <= 0.05; the density is chosen so that
the Reynolds number of the plate is 1e7.  The plate is a no-slip wall (face
kind 1 in a viscous run); inflow (left), top and outflow (right) are far-field
boundaries held at the oncoming flow.  The rows of nodes are stretched from
the plate so that the first row lies at y+ of about 50, where the log-law
wall function of the k-epsilon model holds.  The run marches with local time
steps and the narrow entropy fix (esio = 0.001) that a wall layer needs.

All values are SI: the property section's defaults (viscosity, specific heat,
conductivity and Sutherland's constants) are those of air, and the reference
values are the free stream's, with repr = redn R reft.

    python3 make_turbulent_plate.py                       # writes turbulent_plate.thr here
    python3 make_turbulent_plate.py run/tp --rows 32      # more rows, in run/tp
    python3 make_turbulent_plate.py --check               # is the committed deck up to date?
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # leave no cache beside the shared module
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import deck_script  # noqa: E402

T0 = 288.0                      # free-stream temperature, K
MU0 = 1.8126880206768785e-05    # viscosity of air at T0 (the default), Pa s
GAS_R = 287.0                   # gas constant of the reference state, J/(kg K)
LENGTH = 1.0                    # plate length, m


def free_stream(mach, reynolds):
    """Speed, density and pressure of the stream of the given Mach number whose
    Reynolds number on the plate is `reynolds`."""
    u = mach * math.sqrt(1.4 * GAS_R * T0)
    rho = reynolds * MU0 / (u * LENGTH)
    return u, rho, rho * GAS_R * T0


def deck(along, count, first, height, mach, reynolds, steps):
    u, rho, p = free_stream(mach, reynolds)
    ys = deck_script.stretched(count, first, height)
    node = lambda i, j: j * (along + 1) + i + 1
    elem = lambda i, j: j * along + i + 1
    out = [
        "*titl",
        "** Turbulent flat plate: written by make_turbulent_plate.py, do not edit by hand.",
        "Turbulent flat plate, Mach %g, Re %g, %d x %d cells" % (mach, reynolds, along, count),
        "*exec",
        "anal = comp",
        "dime = 2d",
        "file = turbulent_plate",
        "turb = on",
        "visc = on",
        "loco = on",
        "*prop",
        "gam = 1.4",
        "** the narrow entropy fix of a wall layer",
        "esio = 0.001",
        "** a Courant number below the default 0.95, at which the march of",
        "** this wall layer is not stable",
        "cfl = 0.8",
        "*flcn",
        "iter = %d" % steps,
        "npri = 100000000",
        "dt = 0.001",
        "resi = 1.0e-14",
        "** the free stream's density, pressure and temperature (SI)",
        "redn = %.10e" % rho,
        "repr = %.10e" % p,
        "reft = %.4f" % T0,
        "refl = 1.0",
        "*elem",
    ]
    out += deck_script.quad_elements(along, count, material=None)
    out.append("*node")
    for j in range(count + 1):
        for i in range(along + 1):
            out.append("%d %.12f %.12f" % (node(i, j), LENGTH * i / along, ys[j]))
    last_row = elem(0, count - 1)
    out += [
        "** element groups: first, last, step, side, kind",
        "** (sides 1 bottom, 2 right, 3 top, 4 left; kinds 0 far field,",
        "**  1 wall, no-slip in a viscous run)",
        "*lint",
        "1 %d 1 1 1" % along,
        "%d %d %d 2 0" % (along, along * count, along),
        "%d %d 1 3 0" % (last_row, along * count),
        "1 %d %d 4 0" % (last_row, along),
        "*init",
        "1 %d 1 %.10f %.10f %.10f %.10f %.10f" % (node(along, count), rho, u, 0.0, 0.0, p),
        "*endd",
    ]
    return "\n".join(out) + "\n"


def options(parser):
    parser.add_argument("--along", type=int, default=40, help="cells along the plate")
    parser.add_argument("--rows", type=int, default=24, help="cells across the layer")
    parser.add_argument("--first", type=float, default=1.3e-4,
                        help="height of the first row of nodes, m (y+ 30 to 100)")
    parser.add_argument("--height", type=float, default=0.05, help="height of the box, m")
    parser.add_argument("--mach", type=float, default=0.2)
    parser.add_argument("--reynolds", type=float, default=1e7)
    parser.add_argument("--steps", type=int, default=20000)


def make(args):
    if args.first * args.rows >= args.height:
        raise deck_script.BadOptions("--first times --rows must stay below --height")
    return deck(args.along, args.rows, args.first, args.height, args.mach, args.reynolds,
                args.steps)


if __name__ == "__main__":
    deck_script.main(__file__, "turbulent_plate", __doc__, options, make)
