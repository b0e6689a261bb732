#!/usr/bin/env python3
"""Writes laminar_plate.thr: laminar flow along a flat plate (Blasius).

Air at 288 K flows at Mach 0.3 along a plate that starts at x = 0.  The
stream is thin (147 Pa, as at 40 km altitude), so that one metre of plate
has a Reynolds number of 1e4 and the boundary layer grows to 5 cm at
x = 1 m.  The box runs from x = -0.25 m (inflow) to x = 1.5 m (outflow) and
up to y = 0.25 m.  Ahead of the plate the bottom is a slip wall (face kinds
1 and 7: a wall whose no-slip condition is cleared), along the plate a
no-slip wall (kind 1 in a viscous run); inflow, top and outflow are
far-field boundaries (kind 0).  The far-field option nfar = 3 holds the
static pressure of the stream where flow leaves, so the outflow boundary may
cut the boundary layer; it lies half a metre behind x = 1 m, the end of the
part the answer is read from.  Columns of nodes crowd towards the leading
edge and rows towards the plate.  The run marches with local time steps,
the per-wave dissipation switch squared (meth = wav, npow = 2) and the
narrow entropy fix (esio = 0.001) that a wall layer needs.

All values are SI: the property section's defaults (viscosity, specific heat,
conductivity and Sutherland's constants) are those of air, and the reference
values are the free stream's, with repr = redn R reft and R = cp - cv.

    python3 make_laminar_plate.py                   # writes laminar_plate.thr here
    python3 make_laminar_plate.py run/lp --ahead 12 --along 52 --rows 52 --first 5e-4 --steps 30000
                                                    # a mesh twice as fine, in run/lp
    python3 make_laminar_plate.py --check           # is the committed deck up to date?
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # leave no cache beside the shared module
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import deck_script  # noqa: E402

GAMMA = 1.4
CV = 717.8570556640625          # the default specific heat at constant volume, J/(kg K)
GAS_R = (GAMMA - 1.0) * CV      # R = cp - cv
T0 = 288.0                      # free-stream temperature, K
MU0 = 1.8126880206768785e-05    # viscosity of air at T0 (the default), Pa s
AHEAD, BEHIND = 0.25, 1.5       # the box's extent ahead of and behind the leading edge, m


def free_stream(mach, reynolds):
    """Speed, density and pressure of the stream whose Reynolds number on one
    metre is `reynolds`."""
    u = mach * math.sqrt(GAMMA * GAS_R * T0)
    rho = reynolds * MU0 / u
    return u, rho, rho * GAS_R * T0


def deck(ahead, along, rows, first, height, mach, reynolds, steps):
    u, rho, p = free_stream(mach, reynolds)
    dx = 20.0 * first  # the columns' spacing at the leading edge
    xs = [-x for x in reversed(deck_script.stretched(ahead, dx, AHEAD))] + deck_script.stretched(along, dx, BEHIND)[1:]
    ys = deck_script.stretched(rows, first, height)
    ni = ahead + along
    node = lambda i, j: j * (ni + 1) + i + 1
    out = [
        "*titl",
        "** Laminar flat plate: written by make_laminar_plate.py, do not edit by hand.",
        "Laminar flat plate, Mach %g, Re %g per metre, %d x %d cells"
        % (mach, reynolds, ni, rows),
        "*exec",
        "anal = comp",
        "dime = 2d",
        "meth = wav",
        "visc = on",
        "loco = on",
        "file = laminar_plate",
        "*prop",
        "gam = %.1f" % GAMMA,
        "** the narrow entropy fix of a wall layer",
        "esio = 0.001",
        "*flcn",
        "iter = %d" % steps,
        "npri = %d" % steps,
        "npow = 2",
        "** far field: hold the static pressure where flow leaves",
        "nfar = 3",
        "resi = 1.0e-9",
        "** the free stream's density, pressure and temperature (SI)",
        "redn = %.8e" % rho,
        "repr = %.8e" % p,
        "reft = %.2f" % T0,
        "refl = 1.0",
        "*node",
    ]
    for j in range(rows + 1):
        for i in range(ni + 1):
            out.append("%d %.8f %.8f" % (node(i, j), xs[i], ys[j]))
    out.append("*elem")
    out += deck_script.quad_elements(ni, rows)
    out += deck_script.block_faces(ni, rows, [(0, ni - 1, 1), (0, ahead - 1, 7)],
                                   "1 wall, no-slip in a viscous run, 7 the no-slip condition cleared")
    out += [
        "*xini",
        "1 %d 1 %.8e %.8e 0.0 0.0 %.8e" % (node(ni, rows), rho, u, p),
        "*endd",
    ]
    return "\n".join(out) + "\n"


def options(parser):
    parser.add_argument("--ahead", type=int, default=6, help="cells ahead of the plate")
    parser.add_argument("--along", type=int, default=26, help="cells along the plate")
    parser.add_argument("--rows", type=int, default=26, help="cells from the plate to the top")
    parser.add_argument("--first", type=float, default=1.0e-3,
                        help="height of the first row of nodes, m")
    parser.add_argument("--height", type=float, default=0.25, help="height of the box, m")
    parser.add_argument("--mach", type=float, default=0.3)
    parser.add_argument("--reynolds", type=float, default=1e4, help="Reynolds number per metre")
    parser.add_argument("--steps", type=int, default=12000)


def make(args):
    if args.first * args.rows >= args.height:
        raise deck_script.BadOptions("--first times --rows must stay below --height")
    return deck(args.ahead, args.along, args.rows, args.first, args.height, args.mach,
                args.reynolds, args.steps)


if __name__ == "__main__":
    deck_script.main(__file__, "laminar_plate", __doc__, options, make)
