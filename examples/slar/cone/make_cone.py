#!/usr/bin/env python3
"""Writes cone.thr: a space march (anal = slar) of Mach 2 past a straight
cone of 10 degrees half-angle and unit length, axisymmetric, started from the
Taylor-Maccoll cone flow at the apex (nfar = 1), with the marched mesh
written as the compressible deck sla.nis (grid = slar).

The cone-flow charts give the shock at 31.21 degrees, p/p_inf = 1.2925 and
Cp = 0.1045 on the surface, and the drag coefficient on the base area
equals that Cp.
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # leave no cache beside the shared module
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import deck_script  # noqa: E402


def deck(mach, deg, nix, niy, nfar):
    out = ["*titl", "Mach %g past a %g degree cone" % (mach, deg), "*exec", "anal = slar", "dime = ax",
           "file = cone", "grid = slar", "*prop", "niy = %d" % niy, "*flcn", "fmac = %.6f" % mach,
           "nfar = %d" % nfar, "*slar"]
    t = math.tan(math.radians(deg))
    for i in range(nix):
        x = i / (nix - 1)
        out.append("%.12f, %.12f" % (x, x * t))
    out.append("*endd")
    return "\n".join(out) + "\n"


def options(parser):
    parser.add_argument("--mach", type=float, default=2.0, help="free-stream Mach number")
    parser.add_argument("--deg", type=float, default=10.0, help="cone half-angle, degrees")
    parser.add_argument("--nix", type=int, default=41, help="stations (body points) from apex to base")
    parser.add_argument("--niy", type=int, default=21, help="points from the body to the shock")
    parser.add_argument("--nfar", type=int, default=1, choices=(1, 2, 3),
                        help="cone start: 1 Runge-Kutta, 2 Kutta-Merson, 3 secant")


def make(a):
    return deck(a.mach, a.deg, a.nix, a.niy, a.nfar)


if __name__ == "__main__":
    deck_script.main(__file__, "cone", __doc__, options, make)
