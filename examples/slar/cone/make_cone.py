#!/usr/bin/env python3
"""Writes cone.thr: a space march (anal = slar) of Mach 2 past a straight
cone of 10 degrees half-angle and unit length, axisymmetric, started from the
Taylor-Maccoll cone flow at the apex (nfar = 1), with the marched mesh
written as the compressible deck sla.nis (grid = slar).

The cone-flow charts give the shock at 31.21 degrees, p/p_inf = 1.2925 and
Cp = 0.1045 on the surface, and the drag coefficient on the base area
equals that Cp.
"""
import argparse
import math
import os
import sys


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


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("dir", nargs="?", default=".", help="directory to write cone.thr into")
    p.add_argument("--mach", type=float, default=2.0, help="free-stream Mach number")
    p.add_argument("--deg", type=float, default=10.0, help="cone half-angle, degrees")
    p.add_argument("--nix", type=int, default=41, help="stations (body points) from apex to base")
    p.add_argument("--niy", type=int, default=21, help="points from the body to the shock")
    p.add_argument("--nfar", type=int, default=1, choices=(1, 2, 3),
                   help="cone start: 1 Runge-Kutta, 2 Kutta-Merson, 3 secant")
    p.add_argument("--check", action="store_true", help="compare with the committed deck instead")
    a = p.parse_args()
    text = deck(a.mach, a.deg, a.nix, a.niy, a.nfar)
    if a.check:
        here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cone.thr")
        with open(here) as f:
            same = f.read() == text
        print("cone.thr is what the script writes" if same else "cone.thr differs from the script")
        return 0 if same else 1
    os.makedirs(a.dir, exist_ok=True)
    with open(os.path.join(a.dir, "cone.thr"), "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
