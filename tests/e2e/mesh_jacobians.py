"""Opens a Gmsh mesh file and prints, per element type, the element count
and the smallest Jacobian determinant at the Gauss points
("jacobians TYPE COUNT MIN"), then the element count and the smallest
minJ/maxJ of the AnalyseMeshQuality plugin ("quality COUNT MIN").

  mesh_jacobians.py MESH
"""
import sys

import gmsh

gmsh.initialize()
gmsh.option.setNumber("General.Terminal", 0)
gmsh.open(sys.argv[1])
types, tags, _ = gmsh.model.mesh.getElements()
for t, tg in zip(types, tags):
    points, _ = gmsh.model.mesh.getIntegrationPoints(t, "Gauss2")
    _, det, _ = gmsh.model.mesh.getJacobians(t, points)
    print("jacobians", t, len(tg), min(det))
gmsh.plugin.setNumber("AnalyseMeshQuality", "JacobianDeterminant", 1)
gmsh.plugin.setNumber("AnalyseMeshQuality", "CreateView", 1)
gmsh.plugin.run("AnalyseMeshQuality")
for tag in gmsh.view.getTags():
    _, elements, data, _, _ = gmsh.view.getModelData(tag, 0)
    print("quality", len(elements), min(d[0] for d in data))
gmsh.finalize()
