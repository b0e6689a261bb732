// Boundary-face groups restated for the elements of a converted mesh: a group
// of quadrilateral or hexahedron faces becomes one or two groups of triangle,
// tetrahedron, pyramid or prism faces.
#include <cstdint>
#include <string>

#include "runtime/format.hpp"
#include "runtime/message.hpp"
#include "runtime/units.hpp"
#include "solver/common/globals.hpp"
#include "solver/meshgen/meshgen.hpp"

namespace tharsil::meshgen {

int face_remap(int mode, int32_t b, int32_t l, int32_t i, int32_t nsid, FaceGroup out[2]) {
  const int sides = mode == 3 ? 4 : 6;
  if (mode < 3 || mode > 6 || nsid < 1 || nsid > sides) {
    rt::fatal({"Boundary face group " + std::to_string(b) + ", " + std::to_string(l) + ", " +
                   std::to_string(i) + " names side " + std::to_string(nsid),
               "An element of this mesh has sides 1 to " + std::to_string(sides)});
  }
  const int32_t k = nsid;
  switch (mode) {
    case 3: {
      // Quadrilateral e: triangles 2e-1 (N1 N2 N3) and 2e (N1 N3 N4).
      static constexpr int odd[4] = {1, 1, 0, 0};
      static constexpr int side[4] = {1, 2, 2, 3};
      const int32_t s = odd[k - 1] ? 1 : 0;
      out[0] = {2 * b - s, 2 * l - s, 2 * i, side[k - 1]};
      return 1;
    }
    case 4:
      // Two tetrahedra on each hexahedron face, the face triangle their face 1.
      out[0] = {12 * b - 13 + 2 * k, 12 * l - 13 + 2 * k, 12 * i, 1};
      out[1] = {12 * b - 12 + 2 * k, 12 * l - 12 + 2 * k, 12 * i, 1};
      return 2;
    case 5:
      // Pyramid 6e-6+k stands on face k, its base face 1.
      out[0] = {6 * b - 6 + k, 6 * l - 6 + k, 6 * i, 1};
      return 1;
    default: {
      // Prisms 2e-1 (N1 N2 N3 N5 N6 N7) and 2e (N1 N3 N4 N5 N7 N8).
      const FaceGroup first{2 * b - 1, 2 * l - 1, 2 * i, 0};
      const FaceGroup second{2 * b, 2 * l, 2 * i, 0};
      static constexpr int side[6] = {1, 2, 3, 4, 4, 5};
      if (k <= 2) {
        out[0] = first;
        out[1] = second;
        out[0].nsid = out[1].nsid = k;
        return 2;
      }
      out[0] = k <= 4 ? first : second;
      out[0].nsid = side[k - 1];
      return 1;
    }
  }
}

namespace {

// Write mode: the face lines to screen, log and new deck; range mode: each
// group shifted by NEM and handed to the patch side's line list.
void remap(int mode, int32_t b, int32_t l, int32_t i, int32_t nsid, int32_t npar) {
  FaceGroup g[2];
  const int n = face_remap(mode, b, l, i, nsid, g);
  if (C.IGEOF == 1 && mode != 3) {
    for (int j = 0; j < n; ++j)
      face_range_sink(g[j].first + C.NEM, g[j].last + C.NEM, g[j].inc, g[j].nsid, nsid);
    return;
  }
  static const rt::Format line("(3(I12,','),I2,',',I2)");
  for (int j = 0; j < n; ++j) {
    rt::say(line, {g[j].first, g[j].last, g[j].inc, g[j].nsid, npar});
    // The deck reader splits at blanks as at commas.
    if (mode == 6 && j == 0)
      rt::write_list(U.IGEOU, {g[j].first, g[j].last, g[j].inc, g[j].nsid, npar});
    else
      rt::write(U.IGEOU, line, {g[j].first, g[j].last, g[j].inc, g[j].nsid, npar});
  }
}

}  // namespace

void FACE_TRI(int32_t b, int32_t l, int32_t i, int32_t nsid, int32_t npar) {
  remap(3, b, l, i, nsid, npar);
}
void FACE_TET(int32_t b, int32_t l, int32_t i, int32_t nsid, int32_t npar) {
  remap(4, b, l, i, nsid, npar);
}
void FACE_PYR(int32_t b, int32_t l, int32_t i, int32_t nsid, int32_t npar) {
  remap(5, b, l, i, nsid, npar);
}
void FACE_PRI(int32_t b, int32_t l, int32_t i, int32_t nsid, int32_t npar) {
  remap(6, b, l, i, nsid, npar);
}

}  // namespace tharsil::meshgen
