"""Opens view files with gmsh's Python module, as a user's script would, and
prints one line per view it made of them:

  view FILE NAME ELEMENTS VALUES MIN MAX NONFINITE

ELEMENTS the elements of every type, VALUES the node values (components
counted), MIN and MAX over the finite ones, NONFINITE the count of the rest.
A file gmsh cannot open ends the script with its error (exit status 1).

  gmsh_views.py FILE...
"""
import math
import sys

# nodes per element of gmsh's list types by their second letter
NODES = {"P": 1, "L": 2, "T": 3, "Q": 4, "S": 4, "H": 8, "I": 6, "Y": 5}


def main(files):
    import gmsh
    gmsh.initialize(["", "-v", "2"])
    gmsh.option.setNumber("General.AbortOnError", 2)
    for f in files:
        before = set(gmsh.view.getTags())
        gmsh.merge(f)
        for tag in gmsh.view.getTags():
            if tag in before:
                continue
            name = gmsh.option.getString("View[%d].Name" % gmsh.view.getIndex(tag))
            types, counts, data = gmsh.view.getListData(tag)
            elements = values = bad = 0
            lo, hi = math.inf, -math.inf
            for t, n, d in zip(types, counts, data):
                if n == 0:
                    continue
                per = len(d) // n
                coords = 3 * NODES[t[1]]
                for e in range(n):
                    for v in d[e * per + coords:(e + 1) * per]:
                        if math.isfinite(v):
                            lo, hi = min(lo, v), max(hi, v)
                        else:
                            bad += 1
                        values += 1
                elements += n
            print("view %s %s %d %d %.9g %.9g %d" % (f, name.replace(" ", "_"), elements, values,
                                                     lo, hi, bad))
    gmsh.finalize()


if __name__ == "__main__":
    main(sys.argv[1:])
